// Program Manager groups and items, as the Start menu has them: a group is a folder
// under the user's Start-menu Programs folder, an item a shortcut in it, named by its
// title, with the description as its comment. A group or title that is not a bare file
// name (a path, a device name, a reserved character) makes nothing: no shortcut is
// ever written outside its group.
#pragma once
#include <string>

bool MakeGroup(const std::string& group);
bool MakeShortcut(const std::string& group, const std::string& target, const std::string& title,
                  const std::string& description);
// The group's folder, with a trailing backslash; empty when the name cannot be one.
std::string GroupFolder(const std::string& group);
