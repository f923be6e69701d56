// Globals that the whole of SETUP shares.
#pragma once
#include <windows.h>

#include <cstdint>

// Directory strings live in fixed buffers of this size (119 characters and the NUL).
constexpr size_t kDirBufferSize = 120;

extern int16_t LanguageId;           // 1 French, 0 English; set once by the wait dialog
extern HWND WaitDlgWindow;           // the wait dialog, for the message pump of the copies
extern UINT InitialErrorMode;        // the error mode SETUP was started with, for MAIN
extern char SourceDir[kDirBufferSize];
extern char StagingDir[kDirBufferSize];

// Lets the wait dialog and the rest of the system repaint and react while a long copy
// runs: processes every waiting message and returns as soon as the queue is empty.
void PumpWaitMessages(HWND dialog);
