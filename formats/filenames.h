// File-name rules shared by SETUP, the engine and the disk builder. Plain C strings:
// SETUP uses them too, and it carries no C++ string code.
#pragma once
#include <cstddef>

// The compressed name form under which a file may lie on a disk: with an extension of
// exactly three characters its last character becomes "_" (MAIN.EXE -> MAIN.EX_);
// without an extension "._" is appended (README -> README._); with an extension of
// any other length "_" is appended (A.B -> A.B_). The extension is field 2 at ".": one
// leading dot is no delimiter and a trailing dot opens no field. 1, or 0 with `out`
// empty when the result does not fit `size` bytes.
int CompressedName(const char* name, char* out, size_t size);

// True for a bare file name that is safe to write anywhere: not empty, no drive, no
// backslash or slash, not "." or "..", no wildcard, control or reserved character
// (*?<>|:"), no trailing dot or blank, and no device name (CON, PRN, AUX, NUL,
// COM0-COM9, LPT0-LPT9, COM and LPT with a superscript 1, 2 or 3 of code page 1252,
// CONIN$, CONOUT$, CLOCK$, also with an extension, in any case).
// On a double-byte code page the second byte of a character is no character of its own
// (pathchars.h).
bool IsBareFileName(const char* name);
