// The set's part of the program's file, unpacked into a folder held open: every folder
// and file made relative to the handles of the folders above it (safety/heldfiles.h),
// so nothing a path leads to elsewhere is written or deleted; and the folders that
// killed runs left in the Windows directory, removed at the next run.
#pragma once
#include <windows.h>

#include <string>
#include <vector>

#include "downloadset.h"

// What was made under the folder `root` (held from its making to its removal), in order:
// removed last first.
struct Made {
  std::wstring path;           // the folder's path, for SETUP and for a restart's removal
  bool removeAtRestart = false;  // what cannot go now goes at the next restart
  HANDLE parent = INVALID_HANDLE_VALUE;  // held by the caller
  std::wstring rootName;                 // in the parent
  HANDLE root = INVALID_HANDLE_VALUE;
  static constexpr size_t kRoot = ~static_cast<size_t>(0);
  struct Folder {
    std::string name;  // below the root, code page 1252: "DISK2\INCLUDE"
    HANDLE held;
    size_t parent;  // in folders, or kRoot
    std::wstring leaf;
  };
  std::vector<Folder> folders;
  struct File {
    size_t folder;  // in folders, or kRoot
    std::wstring name;
  };
  std::vector<File> files;
};

// `size` bytes of `file` from `at`.
bool ReadAt(HANDLE file, uint64_t at, void* out, DWORD size);

// Every file of the part of `file` (the program's own, at `start`) into `made`, each a
// new file there, hashed as it is read: true only when the whole part hashes to
// `seal`'s SHA-256 (then what was written is what mkdisks sealed). `*error` gets the
// system's error of a file not written, 0 when the part is no sound set.
bool Unpack(HANDLE file, uint64_t start, const SetTrailer& seal, Made* made, DWORD* error);

// What was made goes, the root last (its handles closed); what cannot go now goes at the
// next restart where `made.removeAtRestart`.
void RemoveMade(Made* made);

// What was made stays; its handles are closed.
void KeepMade(Made* made);

// The unpack folders of killed runs (~LXDL... of the Windows directory `windows`, held)
// that no running download holds and that are the administrators' alone, removed.
void RemoveLeftovers(HANDLE windows);

// Whether `name` is one of the names the downloads give their unpack folders.
bool IsUnpackFolderName(const wchar_t* name);
