#include "bootcalc.h"

#include <cstring>

#include "tempbuf.h"
#include "toolkit.h"

int MakeStagingPath(const char* windowsDir, char* out, size_t size) {
  if (!CopyBounded(out, size, windowsDir)) return 0;
  if (std::strlen(windowsDir) > 3 && !AppendBounded(out, size, "\\")) return out[0] = '\0', 0;
  if (!AppendBounded(out, size, "~SETUPS")) return out[0] = '\0', 0;
  return 1;
}

int BuildMainCommandLine(const char* sourceDir, const char* stagingDir, char* out, size_t size) {
  const char* pieces[] = {stagingDir, "MAIN.EXE", " ", sourceDir, " ", stagingDir};
  out[0] = '\0';
  for (const char* piece : pieces) {
    if (!AppendBounded(out, size, piece)) return out[0] = '\0', 0;
  }
  return 1;
}

int16_t CenterEdge(int32_t outerLow, int32_t outerHigh, int32_t innerLow, int32_t innerHigh) {
  const int16_t outerHalf = static_cast<int16_t>(static_cast<int16_t>(outerHigh - outerLow) / 2);
  const int16_t innerHalf = static_cast<int16_t>(static_cast<int16_t>(innerLow - innerHigh) / 2);
  return static_cast<int16_t>(outerHalf + innerHalf);
}
