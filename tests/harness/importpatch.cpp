/*
 * Overwrites entries of a loaded module's import address table: the constructor looks up the
 * function's address and replaces each slot that holds it, and the destructor writes that address
 * back.
 */
#include "importpatch.h"

ImportPatch::ImportPatch(HMODULE module, const char* dll, const char* function, const void* replacement)
    : original_(GetProcAddress(GetModuleHandleA(dll), function)) {
  if (!original_) return;
  auto* base = reinterpret_cast<BYTE*>(module);
  auto* dos = reinterpret_cast<IMAGE_DOS_HEADER*>(base);
  auto* nt = reinterpret_cast<IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
  const IMAGE_DATA_DIRECTORY& imports = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
  if (!imports.VirtualAddress) return;
  for (auto* d = reinterpret_cast<IMAGE_IMPORT_DESCRIPTOR*>(base + imports.VirtualAddress); d->Name; ++d) {
    for (auto* slot = reinterpret_cast<IMAGE_THUNK_DATA*>(base + d->FirstThunk); slot->u1.Function; ++slot) {
      // Matching goes by resolved address, so the import may be by name or by ordinal.
      if (reinterpret_cast<FARPROC>(slot->u1.Function) != original_) continue;
      auto* where = reinterpret_cast<ULONG_PTR*>(&slot->u1.Function);
      Set(where, reinterpret_cast<ULONG_PTR>(replacement));
      slots_.push_back(where);
    }
  }
}

ImportPatch::~ImportPatch() {
  for (ULONG_PTR* slot : slots_) Set(slot, reinterpret_cast<ULONG_PTR>(original_));
}

void ImportPatch::Set(ULONG_PTR* slot, ULONG_PTR value) {
  DWORD old;
  // The slot's page may be read-only, and a plain write would then fault; the former protection
  // returns afterwards.
  VirtualProtect(slot, sizeof *slot, PAGE_READWRITE, &old);
  *slot = value;
  VirtualProtect(slot, sizeof *slot, old, &old);
}
