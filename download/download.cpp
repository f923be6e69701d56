// DOWNLOAD.EXE: the whole set of disks in one program (formats/downloadset.h), which a
// user downloads and runs. Elevated (its manifest asks), it runs from a download folder
// where a page may have saved anything beside it, so before anything else it keeps
// every DLL but the system's out (it imports only KnownDLLs, and the search is cut to
// the system directory); then it reads its set from its file, once, hashing as it
// unpacks into a new folder only administrators can change, and keeps it only when it
// hashes to the seal inside its own image (formats/downloadset.h: the name it was
// started by may name another file by now); runs DISK1\SETUP.EXE there (every disk
// beside the others, as on a CD), waits for all that SETUP started, and removes the
// folder. Every folder and file is made and removed through the handles of the folders
// above it (download/unpack.h); the folders of killed runs go at the next run.
//   DOWNLOAD.EXE                 installs
//   DOWNLOAD.EXE /extract DIR    unpacks the disks into DIR (new; only administrators
//                                may change it), to give a later repair or change its
//                                disks, and says where they are; an existing DIR is
//                                refused in words, and /extract alone says how it is used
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
#include "heldfiles.h"
#include "installguard.h"
#include "productinfo.h"
#include "setupinf.h"
#include "linktag.h"
#include "systemdll.h"
#include "unpack.h"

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

// The seal mkdisks writes into this image before it is signed; zeros as built.
__attribute__((section(".lxseal"), used)) const unsigned char kSeal[kSealBytes] = {'L', 'X', 'D', 'L',
                                                                                   'S', 'E', 'A', 'L'};

// The seal as the image mapped at the start holds it (not as the compiler knew it).
bool OwnSeal(SetTrailer* seal) {
  const unsigned char* bytes = kSeal;
  asm("" : "+r"(bytes));
  return ReadSetSeal(bytes, seal);
}

// Where the sealed part starts in `file`: before the trailer, which must say what the
// seal says. Only a place: the bytes found there are taken only if they hash to the seal.
bool LocatePart(HANDLE file, const SetTrailer& seal, uint64_t* start) {
  LARGE_INTEGER size;
  unsigned char headers[kSetHeaders];
  DWORD read = 0;
  uint64_t end = 0;
  if (!GetFileSizeEx(file, &size) || !ReadFile(file, headers, sizeof headers, &read, nullptr) ||
      !SetPartEnd(headers, read, static_cast<uint64_t>(size.QuadPart), &end)) {
    return false;
  }
  unsigned char bytes[kSetTrailer];
  SetTrailer trailer;
  if (end < kSetTrailer + seal.partSize || !ReadAt(file, end - kSetTrailer, bytes, kSetTrailer) ||
      !ReadSetTrailer(bytes, &trailer) || trailer.partSize != seal.partSize) {
    return false;
  }
  *start = end - kSetTrailer - seal.partSize;
  return true;
}

void SayAbout(const char* english, const char* french, const char* folder, UINT icon = MB_ICONSTOP) {
  char text[512 + MAX_PATH];
  wsprintfA(text, French() ? french : english, folder);
  MessageBoxA(nullptr, text, LX_PRODUCT_NAME, MB_OK | icon | MB_SETFOREGROUND);
}

void SayNoFolder(DWORD error) {
  Say("Setup cannot make a folder to unpack its files in (error %lu).",
      "L'installation ne peut pas cr\xE9"
      "er de dossier o\xF9 d\xE9"
      "compresser ses fichiers (erreur %lu).",
      error);
}

PSECURITY_DESCRIPTOR Protected() {
  SECURITY_ATTRIBUTES* security = ProtectedFolderSecurity();
  return security ? security->lpSecurityDescriptor : nullptr;
}

// For the installation, a new folder of the Windows directory (held as `windows`) with
// the protected DACL, named ~LXDL and eight hexadecimal digits: another name when one
// stands there already, never one taken over, so no leftover ever stops a run.
bool NewUnpackFolder(HANDLE windows, const std::wstring& windowsPath, Made* made) {
  if (windows == INVALID_HANDLE_VALUE) {
    SayNoFolder(GetLastError());
    return false;
  }
  LARGE_INTEGER now;
  QueryPerformanceCounter(&now);
  DWORD name = static_cast<DWORD>(now.QuadPart) ^ (GetCurrentProcessId() << 16) ^ GetTickCount();
  for (int tries = 0; tries < 64 && Protected(); ++tries, name = name * 1103515245u + 12345u) {
    wchar_t leaf[16];
    wsprintfW(leaf, L"~LXDL%08X", name);
    made->root = MakeFolderIn(windows, leaf, Protected());
    if (made->root != INVALID_HANDLE_VALUE) {
      made->parent = windows;
      made->rootName = leaf;
      made->path = windowsPath + L"\\" + leaf;
      made->removeAtRestart = true;
      return true;
    }
    if (GetLastError() != ERROR_ALREADY_EXISTS) break;
  }
  SayNoFolder(GetLastError());
  return false;
}

// For /extract, the new folder `wanted` with the protected DACL, made in the folder above
// it, which is held from the drive root down in `chain` and judged as a destination's
// folders are: nobody else may remove or rename what they hold. False once said why.
bool NewExtractFolder(const std::wstring& wanted, HeldChain* chain, Made* made) {
  wchar_t full[MAX_PATH];
  const DWORD length = GetFullPathNameW(wanted.c_str(), MAX_PATH, full, nullptr);
  const wchar_t* slash = length > 0 && length < MAX_PATH ? wcsrchr(full, L'\\') : nullptr;
  char above[MAX_PATH], folder[MAX_PATH], named[MAX_PATH];
  BOOL lossy = FALSE;
  // The folders are held by their names in the system's code page, as the engine holds
  // them: a name that code page cannot spell is no folder a repair could be given.
  if (!slash || !slash[1] ||
      !WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, full, -1, folder, MAX_PATH - 1, nullptr, &lossy) || lossy) {
    SayNoFolder(ERROR_BAD_PATHNAME);
    return false;
  }
  lstrcatA(folder, "\\");
  lstrcpynA(above, folder, WideCharToMultiByte(CP_ACP, 0, full, static_cast<int>(slash - full) + 1, nullptr, 0,
                                               nullptr, nullptr) + 1);
  const ChainEnd end = HoldChain(above, 3, chain);
  if (end == kChainLink) {
    lstrcpynA(named, above, chain->reached + 1);
    SayAbout("The folder %s is a link to another place: Setup unpacks nothing through a link. Choose another folder.",
             "Le dossier %s est un lien vers un autre endroit : l'installation ne d\xE9"
             "compresse rien \xE0 travers un lien. Choisissez un autre dossier.",
             named);
    return false;
  }
  if (end != kChainWhole) {
    SayNoFolder(end == kChainMissing ? ERROR_PATH_NOT_FOUND : ERROR_BAD_PATHNAME);
    return false;
  }
  switch (JudgeChain(folder, *chain, named)) {
    case kRightsAdministrators:
      break;
    case kRightsNoPermissions:
      SayAbout("The drive of %s keeps no permissions (FAT, exFAT, or a network drive of that kind): Setup unpacks "
               "nothing there. Choose a folder on an NTFS drive; the disks can be copied anywhere afterwards.",
               "Le lecteur de %s ne conserve aucune autorisation (FAT, exFAT, ou un lecteur r\xE9seau de ce type) : "
               "l'installation n'y d\xE9"
               "compresse rien. Choisissez un dossier sur un lecteur NTFS ; les disques pourront ensuite \xEAtre "
               "copi\xE9s n'importe o\xF9.",
               named);
      return false;
    case kRightsUnreadable:
      SayAbout("Setup cannot read who may change the folder %s.",
               "L'installation ne peut pas lire qui peut modifier le dossier %s.", named);
      return false;
    default:
      SayAbout("Other users of this computer can remove or rename folders in %s: Setup unpacks nothing there. "
               "Choose a folder that only administrators can change.",
               "D'autres utilisateurs de cet ordinateur peuvent supprimer ou renommer des dossiers dans %s : "
               "l'installation n'y d\xE9"
               "compresse rien. Choisissez un dossier que seuls les administrateurs peuvent modifier.",
               named);
      return false;
  }
  made->parent = chain->folders[chain->count - 1];
  made->rootName = slash + 1;
  made->root = MakeFolderIn(made->parent, slash + 1, Protected());
  if (made->root == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    if (error != ERROR_ALREADY_EXISTS && error != ERROR_FILE_EXISTS) {
      SayNoFolder(error);
      return false;
    }
    folder[lstrlenA(folder) - 1] = '\0';
    SayAbout("%s exists already: Setup unpacks its disks only into a new folder, which it makes. Give the name of a "
             "folder that does not exist yet.",
             "%s existe d\xE9j\xE0 : l'installation ne d\xE9"
             "compresse ses disques que dans un nouveau dossier, qu'elle cr\xE9"
             "e. Indiquez le nom d'un dossier qui n'existe pas encore.",
             folder);
    return false;
  }
  made->path = full;
  return true;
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
void RunAndWait(const std::wstring& disk1, const wchar_t* self) {
  const std::wstring program = disk1 + L"\\SETUP.EXE";
  // The name this program has, which the entry keeps: a repair or change later, whose
  // disks went with this run's folder, asks for them by it.
  const wchar_t* leaf = wcsrchr(self, L'\\');
  SetEnvironmentVariableW(L"LXDOWNLOAD", leaf ? leaf + 1 : self);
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

// Whether "/extract" follows the program's name (quoted or not), and the folder after it
// (perhaps empty) in `folder`.
bool ExtractFolder(std::wstring* folder) {
  const wchar_t* at = GetCommandLineW();
  if (*at == L'"') {
    for (++at; *at && *at != L'"'; ++at) {
    }
    if (*at) ++at;
  } else {
    while (*at && *at != L' ' && *at != L'\t') ++at;
  }
  while (*at == L' ' || *at == L'\t') ++at;
  if (_wcsnicmp(at, L"/extract", 8) != 0 || (at[8] && at[8] != L' ' && at[8] != L'\t')) return false;
  at += 8;
  while (*at == L' ' || *at == L'\t') ++at;
  *folder = at;
  if (folder->size() >= 2 && folder->front() == L'"' && folder->back() == L'"') *folder = folder->substr(1, folder->size() - 2);
  while (!folder->empty() && (folder->back() == L' ' || folder->back() == L'\\')) folder->pop_back();
  return true;
}

std::string Ansi(const std::wstring& text) {
  char bytes[2 * MAX_PATH];
  if (!WideCharToMultiByte(CP_ACP, 0, text.c_str(), -1, bytes, sizeof bytes, nullptr, nullptr)) bytes[0] = '\0';
  return bytes;
}

// "/extract" with no folder: how it is used, with the name this program has now.
void SayHowToExtract(const wchar_t* self) {
  const wchar_t* leaf = wcsrchr(self, L'\\');
  const std::string name = Ansi(leaf ? leaf + 1 : self);
  SayAbout("To unpack the disks of " LX_PRODUCT_NAME " into a new folder, for a repair or a change of the "
           "installation later, start this program as:\n%s /extract FOLDER",
           "Pour d\xE9"
           "compresser les disques de " LX_PRODUCT_NAME " dans un nouveau dossier, pour une r\xE9paration ou une "
           "modification ult\xE9rieure de l'installation, lancez ce programme ainsi :\n%s /extract DOSSIER",
           name.c_str(), MB_ICONINFORMATION);
}

// Where the disks went, and which folder a repair or a change wants.
void SayExtracted(const std::wstring& folder) {
  const std::string path = Ansi(folder);
  char text[512 + 3 * MAX_PATH];
  wsprintfA(text,
            French() ? "Les disques de " LX_PRODUCT_NAME " sont dans %s (DISK1, DISK2, ...). Quand une r\xE9paration "
                       "ou une modification de l'installation demande la disquette 1, indiquez %s\\DISK1."
                     : "The disks of " LX_PRODUCT_NAME " are in %s (DISK1, DISK2, ...). When a repair or a change of "
                       "the installation asks for disk 1, give %s\\DISK1.",
            path.c_str(), path.c_str());
  MessageBoxA(nullptr, text, LX_PRODUCT_NAME, MB_OK | MB_ICONINFORMATION | MB_SETFOREGROUND);
}

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  RestrictDllSearch();
  FollowOnlyAdministratorsJunctions();
  SetTrailer seal;
  wchar_t self[MAX_PATH], windowsPath[MAX_PATH];
  const DWORD selfLength = GetModuleFileNameW(nullptr, self, MAX_PATH);
  const UINT windowsLength = GetWindowsDirectoryW(windowsPath, MAX_PATH);
  if (selfLength == 0 || selfLength >= MAX_PATH || windowsLength == 0 || windowsLength >= MAX_PATH - 20) return 1;
  if (windowsPath[windowsLength - 1] == L'\\') windowsPath[windowsLength - 1] = L'\0';
  // The name only finds bytes: what they must hash to is in the image itself.
  HANDLE file =
      CreateFileW(self, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  uint64_t start = 0;
  if (!OwnSeal(&seal) || file == INVALID_HANDLE_VALUE || !LocatePart(file, seal, &start)) {
    SayDamaged();
    if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
    return 1;
  }
  // What killed runs left goes while no installation runs (one might read its disks
  // from a folder a killed download left).
  HANDLE windows = HoldFolderAt(windowsPath);
  if (windows != INVALID_HANDLE_VALUE && TakeInstallationGuard() == GuardTaken::Taken) {
    RemoveLeftovers(windows);
    ReleaseInstallationGuard();
  }
  std::wstring extractTo;
  const bool extract = ExtractFolder(&extractTo);
  if (extract && extractTo.empty()) {
    CloseHandle(file);
    if (windows != INVALID_HANDLE_VALUE) CloseHandle(windows);
    SayHowToExtract(self);
    return 1;
  }
  HeldChain chain = {};
  Made made;
  const bool folder =
      extract ? NewExtractFolder(extractTo, &chain, &made) : NewUnpackFolder(windows, windowsPath, &made);
  DWORD error = 0;
  const bool unpacked = folder && Unpack(file, start, seal, &made, &error);
  CloseHandle(file);
  if (folder && !unpacked) {
    if (error) {
      Say("Setup cannot unpack its files (error %lu).",
          "L'installation ne peut pas d\xE9"
          "compresser ses fichiers (erreur %lu).",
          error);
    } else {
      SayDamaged();
    }
  }
  if (unpacked && extract) {
    KeepMade(&made);
    SayExtracted(made.path);
  } else {
    if (unpacked) RunAndWait(made.path + L"\\DISK1", self);
    RemoveMade(&made);
  }
  ReleaseChain(&chain);
  if (windows != INVALID_HANDLE_VALUE) CloseHandle(windows);
  return unpacked ? 0 : 1;
}
