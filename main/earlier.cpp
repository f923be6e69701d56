/*
 * Asks the engine DLL, through exports looked up by name, about an installation already there.
 * Earlier() keeps its first answer and IsEarlierFolder compares against it, while the other two
 * questions go to the engine at each call. A missing export gives a default answer, not an error.
 */
#include "earlier.h"

#include <windows.h>

#include <cstring>

#include "products.h"

namespace {

FARPROC EngineExport(const char* name) {
  // Finds the DLL only if it is already loaded, and takes no reference to it.
  const HMODULE engine = GetModuleHandleA("INSTENG.DLL");
  return engine ? GetProcAddress(engine, name) : nullptr;
}

}  // namespace

const EarlierState& Earlier() {
  static EarlierState state;
  static bool asked = false;
  if (!asked) {
    asked = true;
    const auto find = reinterpret_cast<FindEarlierFunction>(EngineExport("FINDEARLIER"));
    if (find) state.found = find(LogFileName, state.folder, state.version);
    // Drops anything the lookup wrote to the buffers, so folder and version are empty when nothing
    // was found.
    if (state.found == kNoEarlier) state = EarlierState{};
  }
  return state;
}

EarlierSection EarlierHasSection(const char* section) {
  const auto has = reinterpret_cast<EarlierSectionFunction>(EngineExport("EARLIERSECTION"));
  const int16_t answer = has ? has(section) : 0;
  // Any other answer, or no export, counts as LeftOut.
  return answer == 1 ? EarlierSection::Installed : answer == 2 ? EarlierSection::New : EarlierSection::LeftOut;
}

bool IsEarlierFolder(const char* folder) {
  const EarlierState& earlier = Earlier();
  if (earlier.found == kNoEarlier) return true;
  // The same folder with or without its final backslash.
  const size_t a = std::strlen(folder), b = std::strlen(earlier.folder);
  // "C:\APP\" (7) and "C:\APP" (6) both give 6; testing the length first keeps an empty string
  // from being read at index -1.
  const size_t x = a && folder[a - 1] == '\\' ? a - 1 : a, y = b && earlier.folder[b - 1] == '\\' ? b - 1 : b;
  return x == y && CompareStringA(LOCALE_INVARIANT, NORM_IGNORECASE, folder, static_cast<int>(x), earlier.folder,
                                  static_cast<int>(y)) == CSTR_EQUAL;
}

bool LeftAsItWas() {
  const auto left = reinterpret_cast<LeftAsItWasFunction>(EngineExport("LEFTASITWAS"));
  return left && left() == 1;
}
