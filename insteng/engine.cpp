/*
 * Keeps one shared state, built on first use, and finds the module that holds this code.
 */
#include "engine.h"

EngineState& Engine() {
  static EngineState state;
  return state;
}

HINSTANCE EngineModule() {
  HMODULE self = nullptr;
  GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                     reinterpret_cast<LPCSTR>(&EngineModule), &self);
  return self;
}

std::string EnginePath() {
  char path[MAX_PATH + 1] = "";
  const DWORD length = GetModuleFileNameA(EngineModule(), path, sizeof path);
  // A length equal to the buffer means a cut path, returned as empty.
  return length > 0 && length < sizeof path ? path : "";
}
