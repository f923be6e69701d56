// A stand-in UNSQZ library whose expand call answers 10 (another success code) after
// copying the file, to show that SETUP counts 10 as success.
#include <windows.h>

#include <cstdint>
#include <string>

extern "C" __declspec(dllexport) int16_t WINAPI XX6(const char*) { return 1; }

extern "C" __declspec(dllexport) int16_t WINAPI XXX5(int16_t, const char* source, const char* name,
                                                    const char* dir, int16_t, int16_t) {
  const std::string destination = std::string(dir) + "\\" + name;
  return CopyFileA(source, destination.c_str(), FALSE) ? 10 : 1;
}
