// What the end-to-end tests share: the language setting of the prefix and the
// Windows directory.
#pragma once
#include <string>

// HKCU\Control Panel\International sLanguage, which Wine serves as WIN.INI
// [intl] sLanguage ("ENU", "FRA", ...).
void SetLanguage(const char* value);

// The Windows directory, without a trailing backslash.
std::string WindowsDir();
