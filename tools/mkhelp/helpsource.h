// The text a help file is made from (demo/help/LXLM.TXT):
//   TITLE=Lexiloom 2.0 Help        the help file's title, first
//   [contents] Contents            a topic: its context name, then its title
//   any text                       a line of the topic, as it is (blanks kept)
//   >lxstring LxString ...         a line that jumps to the topic "lxstring"
//   ;                              at the start of a line: a comment
// The first topic is the contents. Lines end with LF or CR LF; the text is code page 1252.
#pragma once
#include <string>

#include "winhelp.h"

// false with `error` ("LINE: reason") when the text is not of that form.
bool ReadHelpSource(const std::string& text, HelpDocument* out, std::string* error);
