#include "installation.h"

#include <sddl.h>
#include <shlobj.h>

#include "filefacts.h"
#include "filenames.h"
#include "linktag.h"
#include "logrecords.h"

const char kUninstallRoot[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";
const char kHelperFolder[] = "~LXCLEAN";
namespace {
constexpr char kHelperAcl[] = "D:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)";
}  // namespace


int Language = 0;  // 0 English, 1 French (the installation's)
char Product[256] = "";

const char* Tr(const char* english, const char* french) { return Language == 1 ? french : english; }
bool Repairing = false;
bool Changing = false;
const char* Caption() {
  if (Changing) return Tr("Change", "Modification");
  return Repairing ? Tr("Repair", "R\xE9paration") : Tr("Uninstall", "D\xE9sinstallation");
}

int Tell(const char* text, UINT flags) { return MessageBoxA(nullptr, text, Caption(), flags | MB_SETFOREGROUND); }

bool IsPlainFolder(const char* path) {
  const DWORD attributes = GetFileAttributesA(path);
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) &&
         !IsLinkAt(path, attributes);
}

// The whole file, read through no link, into memory of the process heap.
char* ReadWhole(const char* path, DWORD limit, DWORD* length, FILETIME* written) {
  HANDLE file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT,
                            nullptr);
  if (file == INVALID_HANDLE_VALUE) return nullptr;
  BY_HANDLE_FILE_INFORMATION info;
  char* data = nullptr;
  if (GetFileInformationByHandle(file, &info) && !IsLinkOpen(file, info.dwFileAttributes) &&
      info.nFileSizeHigh == 0 && info.nFileSizeLow <= limit) {
    data = static_cast<char*>(HeapAlloc(GetProcessHeap(), 0, info.nFileSizeLow + 1));
    DWORD got = 0;
    if (data && (!ReadFile(file, data, info.nFileSizeLow, &got, nullptr) || got != info.nFileSizeLow)) {
      HeapFree(GetProcessHeap(), 0, data);
      data = nullptr;
    }
    *length = info.nFileSizeLow;
    if (written) *written = info.ftLastWriteTime;
  }
  CloseHandle(file);
  return data;
}

// CRC-32 (zlib's), by a table made at the first call: the files are small, and the
// program stays small without zlib's larger tables.
DWORD Crc32Update(DWORD crc, const char* data, DWORD length) {
  static DWORD table[256];
  if (!table[1]) {
    for (DWORD n = 0; n < 256; ++n) {
      DWORD c = n;
      for (int k = 0; k < 8; ++k) c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      table[n] = c;
    }
  }
  for (DWORD i = 0; i < length; ++i) crc = table[(crc ^ static_cast<unsigned char>(data[i])) & 0xFF] ^ (crc >> 8);
  return crc;
}



// WINDIR\~LXCLEAN\ (SYSTEM and administrators only), without the copies that earlier
// runs of ours and of the clean-up helper left (removelater.h).
namespace {
HANDLE firstProcess = nullptr, firstDone = nullptr;
}  // namespace

void SetFirstProcess(HANDLE first, HANDLE done) {
  firstProcess = first;
  firstDone = done;
}

void LetFirstProcessGo() {
  if (firstDone) SetEvent(firstDone);
  if (firstProcess) WaitForSingleObject(firstProcess, 60000);
}

bool PrepareHelperFolder(char* folder) {
  char windows[MAX_PATH];
  const UINT length = GetWindowsDirectoryA(windows, MAX_PATH);
  if (length == 0 || length + 12 >= MAX_PATH) return false;
  wsprintfA(folder, "%s%s%s", windows, windows[length - 1] == '\\' ? "" : "\\", kHelperFolder);
  PSECURITY_DESCRIPTOR acl = nullptr;
  if (!ConvertStringSecurityDescriptorToSecurityDescriptorA(kHelperAcl, SDDL_REVISION_1, &acl, nullptr)) return false;
  SECURITY_ATTRIBUTES security = {sizeof security, acl, FALSE};
  if (!CreateDirectoryA(folder, &security)) SetFileSecurityA(folder, DACL_SECURITY_INFORMATION, acl);
  LocalFree(acl);
  if (!IsPlainFolder(folder)) return false;
  lstrcatA(folder, "\\");
  char pattern[MAX_PATH + 16];
  wsprintfA(pattern, "%s~L*", folder);  // earlier uninstallers' copies, and the clean-up helper's
  WIN32_FIND_DATAA found;
  HANDLE find = FindFirstFileA(pattern, &found);
  if (find != INVALID_HANDLE_VALUE) {
    do {
      char old[MAX_PATH + 16];
      wsprintfA(old, "%s%s", folder, found.cFileName);
      SetFileAttributesA(old, FILE_ATTRIBUTE_NORMAL);
      DeleteFileA(old);
    } while (FindNextFileA(find, &found));
    FindClose(find);
  }
  return true;
}


bool Unchanged(HANDLE file, const LogRecord& record) {
  FileFacts facts;
  if (!QueryFacts(file, &facts) || facts.size != record.size) return false;
  static char block[64 << 10];
  DWORD sum = 0xFFFFFFFFu, got = 0, total = 0;
  Sha256 hash;
  Sha256Begin(&hash);
  while (ReadFile(file, block, sizeof block, &got, nullptr) && got > 0) {
    if (record.hashed) Sha256Update(&hash, block, got);
    else sum = Crc32Update(sum, block, got);
    total += got;
  }
  if (total != record.size) return false;
  if (!record.hashed) return (sum ^ 0xFFFFFFFFu) == record.crc;
  unsigned char digest[kSha256Bytes];
  Sha256End(&hash, digest);
  for (int i = 0; i < kSha256Bytes; ++i) {
    if (digest[i] != record.sha[i]) return false;
  }
  return true;
}


namespace {

bool ProgramsFolder(int which, char* out) {
  out[0] = '\0';
  if (FAILED(SHGetFolderPathA(nullptr, which, nullptr, SHGFP_TYPE_CURRENT, out))) return false;
  if (lstrlenA(out) + 2 >= MAX_PATH) return false;
  if (out[lstrlenA(out) - 1] != '\\') lstrcatA(out, "\\");
  return true;
}


// The group the entry names, when it lies directly in a Programs folder of the Start
// menu (the user's or all users').
void ReadGroup(HKEY handle, Entry* entry) {
  char group[MAX_PATH];
  DWORD type = 0, size = MAX_PATH - 2;
  entry->group[0] = '\0';
  if (RegQueryValueExA(handle, "StartMenuGroup", nullptr, &type, reinterpret_cast<BYTE*>(group), &size) !=
          ERROR_SUCCESS ||
      type != REG_SZ) {
    return;
  }
  group[size < MAX_PATH ? size : MAX_PATH - 1] = '\0';
  char programs[MAX_PATH];
  const int folders[2] = {CSIDL_PROGRAMS, CSIDL_COMMON_PROGRAMS};
  for (const int which : folders) {
    if (ProgramsFolder(which, programs) && IsDirectlyIn(group, programs)) {
      wsprintfA(entry->group, "%s\\", group);
      lstrcpynA(entry->programs, programs, MAX_PATH + 1);
      return;
    }
  }
}

}  // namespace

bool ReadEntry(const char* key, Entry* entry) {
  lstrcpynA(entry->key, key, sizeof entry->key);
  char path[400];
  wsprintfA(path, "%s%s", kUninstallRoot, key);
  HKEY handle;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, path, 0, KEY_QUERY_VALUE, &handle) != ERROR_SUCCESS) return false;
  DWORD type = 0, size = MAX_PATH - 1;
  bool ok = RegQueryValueExA(handle, "InstallLocation", nullptr, &type, reinterpret_cast<BYTE*>(entry->root), &size) ==
                ERROR_SUCCESS &&
            type == REG_SZ && size > 3;
  if (ok) {
    entry->root[size] = '\0';
    const int length = lstrlenA(entry->root);
    if (entry->root[length - 1] != '\\') lstrcatA(entry->root, "\\");
    wsprintfA(entry->log, "%sSETUP.LOG", entry->root);
    lstrcpynA(entry->drive, entry->root, 4);
  }
  DWORD language = 0;
  size = sizeof language;
  if (RegQueryValueExA(handle, "Language", nullptr, &type, reinterpret_cast<BYTE*>(&language), &size) == ERROR_SUCCESS &&
      type == REG_DWORD) {
    // An LCID (French: 1036, any French locale); entries of earlier versions held 1.
    Language = language == 1 || PRIMARYLANGID(LANGIDFROMLCID(language)) == LANG_FRENCH ? 1 : 0;
  }
  size = sizeof Product - 1;
  if (RegQueryValueExA(handle, "DisplayName", nullptr, &type, reinterpret_cast<BYTE*>(Product), &size) !=
          ERROR_SUCCESS ||
      type != REG_SZ) {
    lstrcpynA(Product, key, sizeof Product);
  }
  ReadGroup(handle, entry);
  size = MAX_PATH - 1;
  entry->source[0] = '\0';
  if (RegQueryValueExA(handle, "InstallSource", nullptr, &type, reinterpret_cast<BYTE*>(entry->source), &size) ==
          ERROR_SUCCESS &&
      type == REG_SZ && size > 1 && size < MAX_PATH - 1) {
    entry->source[size] = '\0';
    if (entry->source[lstrlenA(entry->source) - 1] != '\\') lstrcatA(entry->source, "\\");
  } else {
    entry->source[0] = '\0';
  }
  size = sizeof entry->download - 1;
  if (RegQueryValueExA(handle, "DownloadName", nullptr, &type, reinterpret_cast<BYTE*>(entry->download), &size) !=
          ERROR_SUCCESS ||
      type != REG_SZ || size >= sizeof entry->download) {
    size = 0;
  }
  entry->download[size] = '\0';
  if (!IsBareFileName(entry->download)) entry->download[0] = '\0';
  RegCloseKey(handle);
  // Only a canonical folder that is no drive's root.
  char withoutSlash[MAX_PATH + 1];
  lstrcpynA(withoutSlash, entry->root, lstrlenA(entry->root));
  return ok && lstrlenA(entry->root) > 3 && IsInside(withoutSlash, entry->root, true);
}


void TellUnreadableLog(const Entry& entry) {
  char message[800];
  if (Repairing) {
    wsprintfA(message, Tr("The record of the installation (%s) cannot be read: nothing was repaired.",
                          "Le journal de l'installation (%s) ne peut pas \xEAtre lu : rien n'a \xE9t\xE9 r\xE9par\xE9."),
              entry.log);
  } else {
    wsprintfA(message, Tr("The record of the installation (%s) cannot be read: nothing was removed.",
                          "Le journal de l'installation (%s) ne peut pas \xEAtre lu : rien n'a \xE9t\xE9 supprim\xE9."),
              entry.log);
  }
  Tell(message, MB_OK | MB_ICONSTOP);
}

bool FindEntry(const char* key, Entry* entry) {
  if (ReadEntry(key, entry)) return true;
  char text[600];
  wsprintfA(text, Tr("The installation of %s cannot be found on this computer.",
                     "L'installation de %s est introuvable sur cet ordinateur."),
            Product[0] ? Product : key);
  Tell(text, MB_OK | MB_ICONSTOP);
  return false;
}

// The installation's folder must be the administrators' (as the engine made it): the
// uninstaller acts in no folder that others can change. Held from the drive root down
// while the removal runs; false, with the user told, when it is not the administrators'.
bool HoldInstallation(const Entry& entry, HeldChain* chain) {
  const ChainEnd end = HoldChain(entry.root, 3, chain);
  char named[MAX_PATH];
  if (end != kChainWhole || JudgeChain(entry.root, *chain, named) == kRightsAdministrators) return true;
  ReleaseChain(chain);
  char text[1200];
  if (Repairing) {
    wsprintfA(text,
              Tr("Other users of this computer can change the folder %s, where %s is installed: the repair changes "
                 "nothing there. Let only administrators change that folder, then run the repair again.",
                 "D'autres utilisateurs de cet ordinateur peuvent modifier le dossier %s, o\xF9 %s est install\xE9 : la "
                 "r\xE9paration n'y change rien. Ne laissez que les administrateurs modifier ce dossier, puis relancez "
                 "la r\xE9paration."),
              named, Product);
  } else {
    wsprintfA(text,
              Tr("Other users of this computer can change the folder %s, where %s is installed: the uninstall removes "
                 "nothing there. Let only administrators change that folder, then run the uninstall again.",
                 "D'autres utilisateurs de cet ordinateur peuvent modifier le dossier %s, o\xF9 %s est install\xE9 : la "
                 "d\xE9sinstallation n'y supprime rien. Ne laissez que les administrateurs modifier ce dossier, puis "
                 "relancez la d\xE9sinstallation."),
              named, Product);
  }
  Tell(text, MB_OK | MB_ICONSTOP);
  return false;
}

