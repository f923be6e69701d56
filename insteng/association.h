// What Windows associates with a file extension, in the form of WIN.INI's
// [Extensions] section: the program's command with "^.EXT" standing for the file
// ("C:\VB\VB.EXE ^.FRM"). WIN.INI is asked first, then the registry's class of the
// extension (its shell "open" command, with "%1" written as "^.EXT", or "^.EXT"
// appended when the command names no file). Empty when nothing is associated.
#pragma once
#include <string>

std::string FileAssociation(const std::string& extension);
