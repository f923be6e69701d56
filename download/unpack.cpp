/*
 * Unpacks the sealed part of a file into folders and files made through held handles, and can
 * remove them again. Unpack reads entry after entry through Part, which hashes what it reads, and
 * records in Made what it creates. The hash is compared only at the end, so nothing unpacked may
 * be used before Unpack returns true. Afterwards RemoveMade undoes the record, also that of a
 * failed run, or KeepMade closes the handles and leaves the files. RemoveLeftovers stands apart
 * and clears folders of earlier runs.
 */
#include "unpack.h"

#include "folderrights.h"
#include "heldfiles.h"
#include "setupinf.h"

bool ReadAt(HANDLE file, uint64_t at, void* out, DWORD size) {
  LARGE_INTEGER where;
  where.QuadPart = static_cast<LONGLONG>(at);
  DWORD read = 0;
  // A short read, as at the end of the file, counts as a failure.
  return SetFilePointerEx(file, where, nullptr, FILE_BEGIN) && ReadFile(file, out, size, &read, nullptr) &&
         read == size;
}

namespace {

// The part read once, in order, every byte hashed as it goes: what is unpacked is what
// the hash is taken of, whatever anybody does to the file meanwhile.
class Part {
 public:
  Part(HANDLE file, uint64_t start, uint64_t size) : file_(file), at_(start), left_(size) { Sha256Begin(&hash_); }
  bool Read(void* out, uint64_t size) {
    // Tested before any reading, so left_ cannot wrap below zero and nothing past the part is
    // read.
    if (size > left_) return false;
    for (char* to = static_cast<char*>(out); size > 0;) {
      // Pieces of at most 1 MiB fit a DWORD whatever the 64-bit size: 2.5 MiB is read as 1, 1 and
      // 0.5.
      const DWORD piece = static_cast<DWORD>(size < (1u << 20) ? size : (1u << 20));
      if (!ReadAt(file_, at_, to, piece)) return false;
      Sha256Update(&hash_, to, piece);
      at_ += piece, left_ -= piece, size -= piece, to += piece;
    }
    return true;
  }
  uint64_t left() const { return left_; }
  // The rest read too; whether all of it hashes to `sha256`.
  bool HashesTo(const unsigned char* sha256) {
    char rest[4096];
    while (left_ > 0) {
      if (!Read(rest, left_ < sizeof rest ? left_ : sizeof rest)) return false;
    }
    unsigned char digest[kSha256Bytes];
    Sha256End(&hash_, digest);
    return memcmp(digest, sha256, kSha256Bytes) == 0;
  }

 private:
  HANDLE file_;
  uint64_t at_, left_;
  Sha256 hash_;
};

std::wstring Wide(const std::string& cp1252) {
  // The extra character takes the terminating null, which the -1 below includes in the returned
  // length; a failed conversion gives an empty string.
  std::wstring wide(cp1252.size() + 1, L'\0');
  const int length = MultiByteToWideChar(1252, 0, cp1252.c_str(), -1, &wide[0], static_cast<int>(wide.size()));
  wide.resize(length > 0 ? length - 1 : 0);
  return wide;
}

HANDLE HeldOf(const Made& made, size_t folder) {
  return folder == Made::kRoot ? made.root : made.folders[folder].held;
}

// The folder of `made` that holds the file `name` ("DISK2\INCLUDE\LXLM.H_"), each folder
// on the way made and held in the one above it; false when one cannot be made.
bool FolderFor(const std::string& name, Made* made, size_t* folder) {
  *folder = Made::kRoot;
  // For "DISK2\INCLUDE\LXLM.H_" the passes see "DISK2", then "DISK2\INCLUDE"; the file's own name
  // is never taken for a folder.
  for (size_t slash = name.find('\\'); slash != std::string::npos; slash = name.find('\\', slash + 1)) {
    const std::string path = name.substr(0, slash);
    // kRoot serves here as "not found yet".
    size_t found = Made::kRoot;
    for (size_t i = 0; i < made->folders.size(); ++i) {
      if (made->folders[i].name == path) found = i;
    }
    if (found == Made::kRoot) {
      const size_t start = path.rfind('\\') == std::string::npos ? 0 : path.rfind('\\') + 1;
      const std::wstring leaf = Wide(path.substr(start));
      HANDLE held = MakeFolderIn(HeldOf(*made, *folder), leaf.c_str(), nullptr);
      if (held == INVALID_HANDLE_VALUE) return false;
      // A parent is recorded before its children, and RemoveMade relies on that when it walks the
      // list backwards.
      made->folders.push_back({path, held, *folder, leaf});
      found = made->folders.size() - 1;
    }
    *folder = found;
  }
  return true;
}

bool WriteAll(HANDLE out, Part* part, uint64_t size, std::vector<char>* piece, DWORD* error) {
  for (uint64_t left = size; left > 0;) {
    const DWORD chunk = static_cast<DWORD>(left < piece->size() ? left : piece->size());
    DWORD written = 0;
    // A failed read leaves *error at the 0 that Unpack set, which WinMain reports as a damaged
    // download rather than a system error.
    if (!part->Read(piece->data(), chunk)) return false;
    if (!WriteFile(out, piece->data(), chunk, &written, nullptr) || written != chunk) {
      return *error = GetLastError(), false;
    }
    left -= chunk;
  }
  return true;
}

bool Sweep(const wchar_t* name, DWORD attributes, void* windows) {
  if (!(attributes & FILE_ATTRIBUTE_DIRECTORY) || !IsUnpackFolderName(name)) return true;
  // A running download holds its folder shared without delete: this open fails then.
  HANDLE folder = OpenToDeleteIn(static_cast<HANDLE>(windows), name, true);
  if (folder == INVALID_HANDLE_VALUE) return true;
  // The name alone is not enough: the tree is deleted only when the folder's rights are judged to
  // be the administrators'.
  if (JudgeFolder(folder, true) == kRightsAdministrators) DeleteTree(folder);
  CloseHandle(folder);
  return true;
}

}  // namespace

bool Unpack(HANDLE file, uint64_t start, const SetTrailer& seal, Made* made, DWORD* error) {
  Part part(file, start, seal.partSize);
  std::vector<char> piece(1 << 20);
  *error = 0;
  // A tail shorter than an entry head holds no entry, but HashesTo still reads and hashes it.
  while (part.left() >= kSetEntryHead) {
    unsigned char headBytes[kSetEntryHead];
    SetEntryHead head;
    if (!part.Read(headBytes, kSetEntryHead)) return false;
    if (!ReadSetEntryHead(headBytes, &head)) {
      // The padding: zeros to the end.
      for (unsigned char b : headBytes)
        if (b) return false;
      break;
    }
    std::string name(head.nameLength, '\0');
    // The name is checked before any folder is made from it, and an entry that claims more bytes
    // than remain creates no file.
    if (!part.Read(&name[0], head.nameLength) || !IsSafeRelativePath(name) || head.size > part.left()) return false;
    size_t folder;
    if (!FolderFor(name, made, &folder)) return *error = GetLastError(), false;
    const size_t slash = name.rfind('\\');
    const std::wstring leaf = Wide(slash == std::string::npos ? name : name.substr(slash + 1));
    HANDLE out = MakeFileIn(HeldOf(*made, folder), leaf.c_str());
    if (out == INVALID_HANDLE_VALUE) return *error = GetLastError(), false;
    // Recorded before the contents are written, so RemoveMade also finds a file that was cut
    // short.
    made->files.push_back({folder, leaf});
    const bool written = WriteAll(out, &part, head.size, &piece, error);
    // The file is closed in either case, but a close error is reported only if writing succeeded,
    // so it cannot replace the earlier cause.
    if (!CloseHandle(out) && written) return *error = GetLastError(), false;
    if (!written) return false;
  }
  return part.HashesTo(seal.sha256);
}

void RemoveMade(Made* made) {
  // Files go before folders, because a folder must be empty to be deleted and the files are opened
  // through its held handle.
  for (auto file = made->files.rbegin(); file != made->files.rend(); ++file) {
    const bool inRoot = file->folder == Made::kRoot;
    HANDLE entry = OpenToDeleteIn(HeldOf(*made, file->folder), file->name.c_str(), false);
    const bool gone = entry != INVALID_HANDLE_VALUE && DeleteThrough(entry, true);
    if (entry != INVALID_HANDLE_VALUE) CloseHandle(entry);
    // What cannot be deleted now is scheduled by full path in the same order: files, inner
    // folders, outer folders, root.
    if (!gone && made->removeAtRestart) {
      std::wstring path = made->path + L"\\";
      if (!inRoot) path += Wide(made->folders[file->folder].name) + L"\\";
      MoveFileExW((path + file->name).c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT);
    }
  }
  // Last made first: a folder's own are gone, the one above it is still held.
  for (auto folder = made->folders.rbegin(); folder != made->folders.rend(); ++folder) {
    // The folder's own handle is closed first, as it is held without delete sharing and would
    // block the deletion.
    CloseHandle(folder->held);
    if (!DeleteFolderIn(HeldOf(*made, folder->parent), folder->leaf.c_str()) && made->removeAtRestart) {
      MoveFileExW((made->path + L"\\" + Wide(folder->name)).c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT);
    }
  }
  made->folders.clear();
  made->files.clear();
  // No root means none was made, or an earlier call already dealt with it.
  if (made->root == INVALID_HANDLE_VALUE) return;
  CloseHandle(made->root);
  made->root = INVALID_HANDLE_VALUE;
  // The parent handle stays open, since WinMain closes it, directly or through the chain.
  if (!DeleteFolderIn(made->parent, made->rootName.c_str()) && made->removeAtRestart) {
    MoveFileExW(made->path.c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT);
  }
}

// Leaves path as it is, because WinMain shows it to the user afterwards.
void KeepMade(Made* made) {
  for (const Made::Folder& folder : made->folders) CloseHandle(folder.held);
  made->folders.clear();
  made->files.clear();
  if (made->root != INVALID_HANDLE_VALUE) CloseHandle(made->root);
  made->root = INVALID_HANDLE_VALUE;
}

// Takes 1 to 16 upper-case hexadecimal digits after a prefix in either case: "~lxdl00C0FFEE"
// passes, "~LXDL" and "~LXDL12G" do not.
bool IsUnpackFolderName(const wchar_t* name) {
  if (_wcsnicmp(name, L"~LXDL", 5) != 0 || !name[5]) return false;
  int digits = 0;
  for (const wchar_t* at = name + 5; *at; ++at, ++digits) {
    const bool hex = (*at >= L'0' && *at <= L'9') || (*at >= L'A' && *at <= L'F');
    if (!hex || digits == 16) return false;
  }
  return true;
}

// The pattern only preselects; Sweep tests the exact name, and gets the handle as its context to
// open the folder in.
void RemoveLeftovers(HANDLE windows) { ListIn(windows, L"~LXDL*", &Sweep, windows); }
