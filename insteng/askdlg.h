// The engine's two questions during the copy, in one dialog template: the disk
// prompt (label, a path field, Retry and Cancel) and the file error (what went wrong,
// Retry, Ignore and Cancel).
#pragma once
#include <windows.h>

#include <string>

enum class Choice { Retry, Ignore, Cancel };

// Asks for the disk with that label (beeping in beep mode). Retry gives the folder the
// user typed in `folder` (which shows the last one tried at first) with a trailing
// backslash; false for Cancel. With `notThere` the prompt first says that the folder
// shown (the one the user gave last) does not hold the disk.
bool AskForDisk(HWND owner, const std::string& label, std::string* folder, bool notThere = false);

// Tells what went wrong with a file and asks what to do.
Choice AskAboutFile(HWND owner, const std::string& problem);

// Tells why a destination cannot be used, before anything is copied, and asks Retry or
// Cancel (the file-error dialog without Ignore).
Choice AskAboutDestination(HWND owner, const std::string& problem);
