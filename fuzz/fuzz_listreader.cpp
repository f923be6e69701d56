// The SETUP.LST reader on any file: counting, the section search and the scan stay
// inside their buffers, and a list it takes holds only bare names of at most 12
// characters, at most 60 of them.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "filenames.h"
#include "listreader.h"
#include "scratchdir.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string path = ScratchDir() + "/fuzz-setup-lst-" + std::to_string(getpid());
  FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return 0;
  std::fwrite(data, 1, size, file);
  std::fclose(file);
  CountLines(path.c_str());
  const int32_t header = FindSection(path.c_str(), "[Files]");
  ReadLine(path.c_str(), header + 1);
  const ListScan scan = ScanSystemFileList(path.c_str(), header);
  if (scan.problem == ListProblem::Ok) {
    if (SystemFileCount > kMaxSystemFiles) std::abort();
    for (int i = 0; i < SystemFileCount; ++i) {
      if (std::strlen(SystemFileList[i]) > 12 || !IsBareFileName(SystemFileList[i])) std::abort();
    }
  }
  return 0;
}
