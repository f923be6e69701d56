#include "shortcuts.h"

#include <windows.h>
#include <objbase.h>
#include <shlobj.h>

#include <cstdio>
#include <set>
#include <vector>

#include "crc32.h"
#include "engine.h"
#include "filenames.h"
#include "paths.h"
#include "setuplog.h"
#include "textline.h"
#include "uninstallentry.h"

namespace {

// The shell's link object; the GUID library is not linked for one constant.
const CLSID kShellLink = {0x00021401, 0, 0, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};


class Com {
 public:
  Com() : ok_(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) {}
  ~Com() {
    if (ok_) CoUninitialize();
  }

 private:
  bool ok_;
};

// What the installation made in the Start menu goes on record in its log, for the
// uninstaller: a group it created, and each shortcut as it was written.
void Record(const std::string& line) {
  const EngineState& engine = Engine();
  if (!engine.logPath.empty()) SetupLog::Add(engine.logPath, engine.script.product, line + "\r\n");
}

// The log's line of the shortcut `link` as it is now; empty when it cannot be read.
std::string ShortcutLine(const std::string& link) {
  std::string bytes;
  if (!ReadWholeFile(link, 1 << 20, &bytes)) return "";
  char crc[9];
  Crc32Text(Crc32(bytes), crc);
  return "SHORTCUT\t" + std::to_string(bytes.size()) + "\t" + crc + "\t" + link;
}

void RecordShortcut(const std::string& link) {
  const std::string line = ShortcutLine(link);
  if (!line.empty()) Record(line);
}

// A file that no program opens (READ.ME) is opened by Notepad, from the Windows
// directory, with the file as its argument; anything else as it is.
void SetTarget(IShellLinkA* shell, const std::string& target) {
  char program[MAX_PATH] = "";
  const auto found = reinterpret_cast<INT_PTR>(FindExecutableA(target.c_str(), nullptr, program));
  char notepad[MAX_PATH];
  const UINT length = GetWindowsDirectoryA(notepad, MAX_PATH - 13);
  if (found != SE_ERR_NOASSOC || length == 0 || length >= MAX_PATH - 13) {
    shell->SetPath(target.c_str());
    return;
  }
  lstrcatA(notepad, notepad[length - 1] == '\\' ? "notepad.exe" : "\\notepad.exe");
  shell->SetPath(notepad);
  shell->SetArguments(("\"" + target + "\"").c_str());
}

// Deletes the shortcut `link` while it is what the log's `line` recorded (as made);
// whether it is gone now (so its line goes).
bool RemoveAsMade(const std::string& link, const std::string& line) {
  if (ShortcutLine(link) == line && DeleteFileA(link.c_str())) return true;
  return GetFileAttributesA(link.c_str()) == INVALID_FILE_ATTRIBUTES && GetLastError() == ERROR_FILE_NOT_FOUND;
}

// An update's group takes the place of the earlier version's: once per installation,
// at its first group, the shortcuts the log has directly in another group of the same
// Programs folder go while they are as made, and that group's folder when it is then
// empty; their lines go. A shortcut the user changed stays, with its line.
void ReplaceEarlierGroups(const std::string& folder) {
  EngineState& engine = Engine();
  if (!engine.registered || engine.groupsReplaced) return;
  engine.groupsReplaced = true;
  std::vector<std::string> lines;
  if (!SetupLog::Read(engine.logPath, engine.script.product, &lines)) return;
  const std::string programs = UpperAscii(DirectoryOf(folder.substr(0, folder.size() - 1)));
  std::vector<std::string> groups;
  for (const std::string& line : lines) {
    const std::vector<std::string> f = SplitAt(line, '\t');
    if (f.size() == 2 && f[0] == "GROUP" && UpperAscii(f[1] + "\\") != UpperAscii(folder) &&
        UpperAscii(DirectoryOf(f[1])) == programs && IsDirectory(f[1] + "\\") && !IsLink(f[1])) {
      groups.push_back(f[1]);
    }
  }
  std::set<std::string> gone;
  for (const std::string& line : lines) {
    const std::vector<std::string> f = SplitAt(line, '\t');
    if (f.size() != 4 || f[0] != "SHORTCUT") continue;
    for (const std::string& group : groups) {
      if (UpperAscii(DirectoryOf(f[3])) != UpperAscii(group + "\\") || IsLink(f[3])) continue;
      // Still as made: its line is the one the setup wrote.
      if (RemoveAsMade(f[3], line)) gone.insert(f[3]);
    }
  }
  for (const std::string& group : groups) {
    if (RemoveDirectoryA(group.c_str())) gone.insert(group);
  }
  if (!gone.empty()) SetupLog::Add(engine.logPath, engine.script.product, "", gone);
}

}  // namespace

std::string GroupFolder(const std::string& group) {
  if (!IsBareFileName(group.c_str())) return "";
  char programs[MAX_PATH];
  // The entry is the machine's: so is the group, seen by every user, also by the one
  // who installed through another account's elevation.
  if (FAILED(SHGetFolderPathA(nullptr, CSIDL_COMMON_PROGRAMS | CSIDL_FLAG_CREATE, nullptr, SHGFP_TYPE_CURRENT,
                              programs))) {
    return "";
  }
  std::string folder = programs;
  if (folder.back() != '\\') folder += '\\';
  return folder + group + "\\";
}

bool MakeGroup(const std::string& group) {
  const std::string folder = GroupFolder(group);
  if (folder.empty()) return false;
  const bool made = CreateDirectoryA(folder.c_str(), nullptr) != 0;
  if (made) Record("GROUP\t" + folder.substr(0, folder.size() - 1));
  if (!made && !IsDirectory(folder)) return false;
  ReplaceEarlierGroups(folder);
  RegisterGroup(folder.substr(0, folder.size() - 1));
  return true;
}

bool MakeShortcut(const std::string& group, const std::string& target, const std::string& title,
                  const std::string& description) {
  if (!IsBareFileName(title.c_str()) || !MakeGroup(group)) return false;
  const std::string link = GroupFolder(group) + title + ".lnk";
  Com com;
  IShellLinkA* shell = nullptr;
  if (FAILED(CoCreateInstance(kShellLink, nullptr, CLSCTX_INPROC_SERVER, __uuidof(IShellLinkA),
                              reinterpret_cast<void**>(&shell)))) {
    return false;
  }
  SetTarget(shell, target);
  shell->SetWorkingDirectory(DirectoryOf(target).c_str());
  if (!description.empty()) shell->SetDescription(description.c_str());
  IPersistFile* file = nullptr;
  bool saved = false;
  if (SUCCEEDED(shell->QueryInterface(__uuidof(IPersistFile), reinterpret_cast<void**>(&file)))) {
    WCHAR wide[MAX_PATH];
    saved = MultiByteToWideChar(CP_ACP, 0, link.c_str(), -1, wide, MAX_PATH) > 0 && SUCCEEDED(file->Save(wide, TRUE));
    file->Release();
  }
  shell->Release();
  if (saved) RecordShortcut(link);
  return saved;
}

void RemoveShortcutsAndFolders(const std::set<std::string>& links, const std::string& root) {
  const EngineState& engine = Engine();
  std::vector<std::string> lines;
  if (!SetupLog::Read(engine.logPath, engine.script.product, &lines)) return;
  std::set<std::string> wanted, gone;
  for (const std::string& link : links) wanted.insert(UpperAscii(link));
  std::vector<std::string> folders;
  for (const std::string& line : lines) {
    const std::vector<std::string> f = SplitAt(line, '\t');
    if (f.size() == 4 && f[0] == "SHORTCUT" && wanted.count(UpperAscii(f[3])) && !IsLink(f[3])) {
      if (RemoveAsMade(f[3], line)) gone.insert(f[3]);
    }
    const bool inside = f.size() == 2 && f[0] == "FOLDER" && f[1].size() + 1 > root.size() &&
                        UpperAscii(f[1] + "\\").compare(0, root.size(), UpperAscii(root)) == 0 && UpperAscii(f[1] + "\\") != UpperAscii(root);
    if (inside || (f.size() == 2 && f[0] == "GROUP")) folders.push_back(f[1]);
  }
  // The log has each folder after the one that holds it: the deepest go first.
  for (auto folder = folders.rbegin(); folder != folders.rend(); ++folder) {
    if (!IsLink(*folder) && RemoveDirectoryA(folder->c_str())) gone.insert(*folder);
  }
  if (!gone.empty()) SetupLog::Add(engine.logPath, engine.script.product, "", gone);
}
