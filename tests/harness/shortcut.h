// A shortcut file read back as the shell reads it.
#pragma once
#include <string>

// The target, comment and arguments of the shortcut file `link`; false when it cannot be read.
bool ReadShortcut(const std::string& link, std::string* target, std::string* comment, std::string* arguments = nullptr);
