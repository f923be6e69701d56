#include "setupglobals.h"

int16_t LanguageId = 0;
HWND WaitDlgWindow = nullptr;
char SourceDir[kDirBufferSize] = "";
char StagingDir[kDirBufferSize] = "";
UINT InitialErrorMode = 0;
