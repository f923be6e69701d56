// Program Manager groups and items, as the Start menu has them: a group is a folder
// under the user's Start-menu Programs folder, an item a shortcut in it, named by its
// title, with the description as its comment. A group or title that is not a bare file
// name (a path, a device name, a reserved character) makes nothing: no shortcut is
// ever written outside its group.
#pragma once
#include <set>
#include <string>

bool MakeGroup(const std::string& group);
bool MakeShortcut(const std::string& group, const std::string& target, const std::string& title,
                  const std::string& description);
// The group's folder, with a trailing backslash; empty when the name cannot be one.
std::string GroupFolder(const std::string& group);
// After a change of the installation's components: each shortcut of `links` that the
// log has goes while it is as made, and its line (one already gone, its line only);
// then the folders on record inside `root` (not `root` itself) and the groups on record
// that are empty now, deepest first (the log names a folder after the one that holds
// it), with their lines.
void RemoveShortcutsAndFolders(const std::set<std::string>& links, const std::string& root);
