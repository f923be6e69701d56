// DOWNLOAD.EXE: the whole set of disks in one program (formats/downloadset.h), which a
// user downloads and runs. Elevated (its manifest asks), it runs from a download folder
// where a page may have saved anything beside it, so before anything else it keeps
// every DLL but the system's out (it imports only KnownDLLs, and the search is cut to
// the system directory); then it reads itself through one handle that shuts writers
// out, checks the set's SHA-256, unpacks it into a new folder only administrators can
// change, runs DISK1\SETUP.EXE there (every disk beside the others, as on a CD), waits
// for all that SETUP started, and removes the folder.
//   DOWNLOAD.EXE                 installs
//   DOWNLOAD.EXE /extract DIR    unpacks the disks into DIR (new; only administrators
//                                may change it), to give a later repair its disks
// A damaged or cut download runs nothing and says so.
#include <windows.h>
// After windows.h, which it needs.
#include <tlhelp32.h>

#include <cwchar>
#include <set>
#include <string>
#include <vector>

#include "downloadset.h"
#include "folderrights.h"
#include "productinfo.h"
#include "setupinf.h"
#include "systemdll.h"

namespace {

bool French() {
  char language[4] = "";
  GetProfileStringA("intl", "sLanguage", "", language, sizeof language);
  CharUpperA(language);
  return lstrcmpA(language, "FRA") == 0;
}

void Say(const char* english, const char* french, DWORD error = 0) {
  char text[512];
  wsprintfA(text, French() ? french : english, error);
  MessageBoxA(nullptr, text, LX_PRODUCT_NAME, MB_OK | MB_ICONSTOP | MB_SETFOREGROUND);
}

void SayDamaged() {
  Say("This setup program is damaged or incomplete: nothing was installed.\nDownload it again.",
      "Ce programme d'installation est endommag\xE9 ou incomplet : rien n'a \xE9t\xE9 install\xE9.\n"
      "T\xE9l\xE9"
      "chargez-le \xE0 nouveau.");
}

bool ReadAt(HANDLE file, uint64_t at, void* out, DWORD size) {
  LARGE_INTEGER where;
  where.QuadPart = static_cast<LONGLONG>(at);
  DWORD read = 0;
  return SetFilePointerEx(file, where, nullptr, FILE_BEGIN) && ReadFile(file, out, size, &read, nullptr) &&
         read == size;
}

// Where the set's part starts in the program's file, and its trailer.
bool LocatePart(HANDLE file, uint64_t* start, SetTrailer* trailer) {
  LARGE_INTEGER size;
  unsigned char headers[kSetHeaders];
  DWORD read = 0;
  uint64_t end = 0;
  if (!GetFileSizeEx(file, &size) || !ReadFile(file, headers, sizeof headers, &read, nullptr) ||
      !SetPartEnd(headers, read, static_cast<uint64_t>(size.QuadPart), &end)) {
    return false;
  }
  unsigned char bytes[kSetTrailer];
  if (end < kSetTrailer || !ReadAt(file, end - kSetTrailer, bytes, kSetTrailer) || !ReadSetTrailer(bytes, trailer) ||
      trailer->partSize > end - kSetTrailer) {
    return false;
  }
  *start = end - kSetTrailer - trailer->partSize;
  return true;
}

// The part read in order. The handle shuts writers out: the unpacking (the second pass)
// reads what the check (the first) hashed.
class Part {
 public:
  Part(HANDLE file, uint64_t start, uint64_t size) : file_(file), at_(start), left_(size) {}
  bool Read(void* out, uint64_t size) {
    if (size > left_) return false;
    for (char* to = static_cast<char*>(out); size > 0;) {
      const DWORD piece = static_cast<DWORD>(size < (1u << 20) ? size : (1u << 20));
      if (!ReadAt(file_, at_, to, piece)) return false;
      at_ += piece, left_ -= piece, size -= piece, to += piece;
    }
    return true;
  }
  uint64_t left() const { return left_; }

 private:
  HANDLE file_;
  uint64_t at_, left_;
};

bool PartIsWhole(HANDLE file, uint64_t start, const SetTrailer& trailer) {
  Part part(file, start, trailer.partSize);
  Sha256 hash;
  Sha256Begin(&hash);
  std::vector<char> piece(1 << 20);
  while (part.left() > 0) {
    const uint64_t size = part.left() < piece.size() ? part.left() : piece.size();
    if (!part.Read(piece.data(), size)) return false;
    Sha256Update(&hash, piece.data(), static_cast<size_t>(size));
  }
  unsigned char digest[kSha256Bytes];
  Sha256End(&hash, digest);
  return memcmp(digest, trailer.sha256, kSha256Bytes) == 0;
}

std::wstring Wide(const std::string& cp1252) {
  std::wstring wide(cp1252.size() + 1, L'\0');
  const int length = MultiByteToWideChar(1252, 0, cp1252.c_str(), -1, &wide[0], static_cast<int>(wide.size()));
  wide.resize(length > 0 ? length - 1 : 0);
  return wide;
}

// What was made in the folder, in order: removed last first.
struct Made {
  std::wstring root;
  std::vector<std::wstring> files, folders;
};

bool MakeFoldersFor(const std::string& name, Made* made) {
  for (size_t slash = name.find('\\'); slash != std::string::npos; slash = name.find('\\', slash + 1)) {
    const std::wstring folder = made->root + L"\\" + Wide(name.substr(0, slash));
    if (CreateDirectoryW(folder.c_str(), nullptr))
      made->folders.push_back(folder);
    else if (GetLastError() != ERROR_ALREADY_EXISTS)
      return false;
  }
  return true;
}

// Every file of the part into `made->root`, each a new file there; false on a part that
// is not a set (its hash was sound: a set mkdisks did not write) or a file not written.
bool Unpack(HANDLE file, uint64_t start, const SetTrailer& trailer, Made* made, DWORD* error) {
  Part part(file, start, trailer.partSize);
  std::vector<char> piece(1 << 20);
  *error = 0;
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
    if (!part.Read(&name[0], head.nameLength) || !IsSafeRelativePath(name) || head.size > part.left()) return false;
    const std::wstring path = made->root + L"\\" + Wide(name);
    if (!MakeFoldersFor(name, made)) return *error = GetLastError(), false;
    HANDLE out = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (out == INVALID_HANDLE_VALUE) return *error = GetLastError(), false;
    made->files.push_back(path);
    for (uint64_t left = head.size; left > 0;) {
      const DWORD size = static_cast<DWORD>(left < piece.size() ? left : piece.size());
      DWORD written = 0;
      if (!part.Read(piece.data(), size) || !WriteFile(out, piece.data(), size, &written, nullptr) || written != size) {
        *error = GetLastError();
        CloseHandle(out);
        return false;
      }
      left -= size;
    }
    if (!CloseHandle(out)) return *error = GetLastError(), false;
  }
  return true;
}

// What was made goes; what cannot go now (a file still open) goes at the next restart.
void RemoveMade(const Made& made) {
  for (auto file = made.files.rbegin(); file != made.files.rend(); ++file) {
    if (!DeleteFileW(file->c_str())) MoveFileExW(file->c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT);
  }
  for (auto folder = made.folders.rbegin(); folder != made.folders.rend(); ++folder) {
    if (!RemoveDirectoryW(folder->c_str())) MoveFileExW(folder->c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT);
  }
  if (!RemoveDirectoryW(made.root.c_str())) MoveFileExW(made.root.c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT);
}

// A new folder with the protected DACL (administrators and the system only): `wanted`,
// or for the installation one of the Windows directory's (~LXDL1, ~LXDL2, ...) that
// does not exist yet: one that does is never taken over.
bool NewFolder(const std::wstring& wanted, std::wstring* folder) {
  SECURITY_ATTRIBUTES* security = ProtectedFolderSecurity();
  if (!security) return false;
  SECURITY_ATTRIBUTES wide = *security;
  if (!wanted.empty()) {
    *folder = wanted;
    return CreateDirectoryW(folder->c_str(), &wide) != 0;
  }
  wchar_t windows[MAX_PATH];
  const UINT length = GetWindowsDirectoryW(windows, MAX_PATH);
  if (length == 0 || length >= MAX_PATH - 20) return false;
  for (int n = 1; n < 1000; ++n) {
    *folder = std::wstring(windows) + (windows[length - 1] == L'\\' ? L"" : L"\\") + L"~LXDL" + std::to_wstring(n);
    if (CreateDirectoryW(folder->c_str(), &wide)) return true;
    if (GetLastError() != ERROR_ALREADY_EXISTS) return false;
  }
  return false;
}

// Waits until no process descends from `root` (which has ended): those it started, and
// theirs. Asked again until a look finds none.
void WaitForDescendants(DWORD root) {
  for (;;) {
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE) return;
    std::vector<PROCESSENTRY32W> all;
    PROCESSENTRY32W entry = {};
    entry.dwSize = sizeof entry;
    for (BOOL more = Process32FirstW(snapshot, &entry); more; more = Process32NextW(snapshot, &entry))
      all.push_back(entry);
    CloseHandle(snapshot);
    std::set<DWORD> tree = {root};
    for (bool grew = true; grew;) {
      grew = false;
      for (const PROCESSENTRY32W& p : all) {
        if (tree.count(p.th32ParentProcessID) && tree.insert(p.th32ProcessID).second) grew = true;
      }
    }
    tree.erase(root);
    if (tree.empty()) return;
    for (const DWORD id : tree) {
      HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, id);
      if (process) WaitForSingleObject(process, INFINITE), CloseHandle(process);
    }
  }
}

// SETUP ends once MAIN runs: what it started is waited for through a job, or, where the
// program already runs in a job Windows will not nest (before Windows 8), through the
// processes that descend from SETUP.
void RunAndWait(const std::wstring& disk1) {
  const std::wstring program = disk1 + L"\\SETUP.EXE";
  std::wstring command = L"\"" + program + L"\"";
  STARTUPINFOW start = {};
  start.cb = sizeof start;
  PROCESS_INFORMATION process = {};
  if (!CreateProcessW(program.c_str(), &command[0], nullptr, nullptr, FALSE, CREATE_SUSPENDED, nullptr, disk1.c_str(),
                      &start, &process)) {
    Say("Setup cannot start (error %lu).", "L'installation ne peut pas d\xE9marrer (erreur %lu).", GetLastError());
    return;
  }
  HANDLE job = CreateJobObjectW(nullptr, nullptr);
  const bool inJob = job && AssignProcessToJobObject(job, process.hProcess);
  ResumeThread(process.hThread);
  CloseHandle(process.hThread);
  WaitForSingleObject(process.hProcess, INFINITE);
  CloseHandle(process.hProcess);
  for (JOBOBJECT_BASIC_ACCOUNTING_INFORMATION info = {};
       inJob && QueryInformationJobObject(job, JobObjectBasicAccountingInformation, &info, sizeof info, nullptr) &&
       info.ActiveProcesses > 0;) {
    Sleep(200);
  }
  if (!inJob) WaitForDescendants(process.dwProcessId);
  if (job) CloseHandle(job);
}

// "/extract DIR" after the program's name (quoted or not): DIR, else empty.
std::wstring ExtractFolder() {
  const wchar_t* at = GetCommandLineW();
  if (*at == L'"') {
    for (++at; *at && *at != L'"'; ++at) {
    }
    if (*at) ++at;
  } else {
    while (*at && *at != L' ' && *at != L'\t') ++at;
  }
  while (*at == L' ' || *at == L'\t') ++at;
  if (_wcsnicmp(at, L"/extract", 8) != 0) return L"";
  at += 8;
  while (*at == L' ' || *at == L'\t') ++at;
  std::wstring folder = at;
  if (folder.size() >= 2 && folder.front() == L'"' && folder.back() == L'"')
    folder = folder.substr(1, folder.size() - 2);
  while (!folder.empty() && (folder.back() == L' ' || folder.back() == L'\\')) folder.pop_back();
  return folder;
}

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  RestrictDllSearch();
  wchar_t self[MAX_PATH];
  const DWORD selfLength = GetModuleFileNameW(nullptr, self, MAX_PATH);
  if (selfLength == 0 || selfLength >= MAX_PATH) return 1;
  HANDLE file =
      CreateFileW(self, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  uint64_t start = 0;
  SetTrailer trailer;
  if (file == INVALID_HANDLE_VALUE || !LocatePart(file, &start, &trailer) || !PartIsWhole(file, start, trailer)) {
    SayDamaged();
    if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
    return 1;
  }
  const std::wstring extractTo = ExtractFolder();
  const bool extract = !extractTo.empty();
  Made made;
  DWORD error = 0;
  if (!NewFolder(extractTo, &made.root)) {
    error = GetLastError();
    Say("Setup cannot make a folder to unpack its files in (error %lu).",
        "L'installation ne peut pas cr\xE9"
        "er de dossier o\xF9 d\xE9"
        "compresser ses fichiers (erreur %lu).",
        error);
    CloseHandle(file);
    return 1;
  }
  const bool unpacked = Unpack(file, start, trailer, &made, &error);
  CloseHandle(file);
  if (!unpacked) {
    if (error) {
      Say("Setup cannot unpack its files (error %lu).",
          "L'installation ne peut pas d\xE9"
          "compresser ses fichiers (erreur %lu).",
          error);
    } else {
      SayDamaged();
    }
    RemoveMade(made);
    return 1;
  }
  if (extract) return 0;
  RunAndWait(made.root + L"\\DISK1");
  RemoveMade(made);
  return 0;
}
