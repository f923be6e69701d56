// The bootstrap's arithmetic and string building: no Windows calls, host-tested.
#pragma once
#include <cstddef>
#include <cstdint>

// The staging directory under `windowsDir` (no trailing backslash): the Windows
// directory, a backslash unless it is a drive root, and "~SETUPS". 1, or 0 with `out`
// empty when it does not fit `size` bytes.
int MakeStagingPath(const char* windowsDir, char* out, size_t size);

// MAIN's command line: StagingDir "MAIN.EXE", a blank, SourceDir, a blank, StagingDir.
// 1, or 0 with `out` empty when it does not fit `size` bytes.
int BuildMainCommandLine(const char* sourceDir, const char* stagingDir, char* out, size_t size);

// One edge of a window centred on another: outer extent / 2 + (inner low - inner high)
// / 2, each half a signed 16-bit division that truncates toward zero.
int16_t CenterEdge(int32_t outerLow, int32_t outerHigh, int32_t innerLow, int32_t innerHigh);
