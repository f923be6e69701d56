// The destination MAIN proposes: from the development environments installed (the
// product file's guesses; Lexiloom's: Visual Basic's VB.INI with the FRM association,
// Turbo C++'s TCW.INI with PRJ, Visual C++'s MSVC.INI with its Path1), each later one
// winning, else the Windows drive's root and DefaultFolder (LXLM20\).
//
// A source whose text is shorter than the characters the guess drops from it (5, 10 or
// 3), or whose result does not fit DestinationDir, counts as not found.
#pragma once
#include <cstddef>
#include <cstdint>

// Fills DestinationDir.
void ProposeDestination();

// The prompt of the destination dialog in that language, with the product's name:
// "Please, give the directory in which you want to install NAME and click on OK"
// in `out` of `size` bytes (cut when it does not fit).
void ComposePrompt(int16_t languageId, const char* productName, char* out, size_t size);
