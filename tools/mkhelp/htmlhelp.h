// The same topics as an HTML Help project (what Windows Vista to 11 open: they have no
// WinHelp viewer): one page a topic (NAME.htm, the title and its lines in a fixed-pitch
// block, a jump line a link), the contents (.hhc) and index (.hhk) listing every topic
// by its title, and the project (.hhp) that chmcmd (Debian's fp-utils) compiles into
// the .CHM. The text stays code page 1252, which every page says.
#pragma once
#include <string>
#include <utility>
#include <vector>

#include "winhelp.h"

// Each file of the project, by name; the project is `base`.hhp and compiles into
// `chmName`. The document is one WriteWinHelp accepts (names, jumps and lengths are
// checked there); empty with `error` set when its title holds a double quote (the
// project file cannot carry it).
std::vector<std::pair<std::string, std::string>> HtmlHelpProject(const HelpDocument& document, const std::string& base,
                                                                 const std::string& chmName, std::string* error);
