// What MAIN offers to open at the end of an installation (the help file, or the
// program) must not run with the installer's administrator rights: it is opened
// through the desktop's own shell, whose process runs as the signed-in user and
// starts it with that user's rights (the shell's IShellDispatch2::ShellExecute, reached
// through the desktop window's view). Where MAIN is not elevated, or there is no such
// shell (no desktop, a system without the interfaces), it is not started: the caller
// says where the file is. Where MAIN is not elevated, the caller starts it itself.
#pragma once

// True when this process runs elevated (Vista and later); false on older systems and
// when it cannot be told.
bool RunsElevated();

// Opens `file` (a document with its associated program, or a program) in `directory`
// through the desktop's shell; false when that cannot be done.
bool OpenThroughDesktop(const char* file, const char* directory);
