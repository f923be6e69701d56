// Points a module's imports of one system function at a replacement, for as long as
// the object lives, so that a test can make a system call fail as Windows would, with
// no hook in the product. The module's other imports, and every other module, are left
// as they are.
#pragma once
#include <windows.h>

#include <vector>

class ImportPatch {
 public:
  // Every import slot of `module` that holds `dll`'s `function` is made to hold
  // `replacement`.
  ImportPatch(HMODULE module, const char* dll, const char* function, const void* replacement);
  // The slots get the system's function back.
  ~ImportPatch();
  ImportPatch(const ImportPatch&) = delete;
  ImportPatch& operator=(const ImportPatch&) = delete;

  // How many slots were changed (0 when the module imports no such function).
  size_t count() const { return slots_.size(); }
  // The system's own function.
  FARPROC original() const { return original_; }

 private:
  static void Set(ULONG_PTR* slot, ULONG_PTR value);
  FARPROC original_ = nullptr;
  std::vector<ULONG_PTR*> slots_;
};
