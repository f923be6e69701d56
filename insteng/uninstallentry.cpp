#include "uninstallentry.h"

#include <windows.h>

#include "engine.h"
#include "filenames.h"
#include "setupinf.h"

namespace {

// The entry's Language is an LCID, as Windows reads the value.
constexpr DWORD kEnglishLcid = 1033, kFrenchLcid = 1036;

bool SetText(HKEY key, const char* name, const std::string& value) {
  return RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                        static_cast<DWORD>(value.size() + 1)) == ERROR_SUCCESS;
}

bool SetNumber(HKEY key, const char* name, DWORD value) {
  return RegSetValueExA(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value) ==
         ERROR_SUCCESS;
}

// Today as the entry gives it, YYYYMMDD, in the machine's own time.
std::string Today() {
  SYSTEMTIME now;
  GetLocalTime(&now);
  char text[16];
  wsprintfA(text, "%04u%02u%02u", now.wYear, now.wMonth, now.wDay);
  return text;
}

constexpr size_t kLongestFolder = 159;  // MAIN's directory buffers

// The single download's file name, as its user ran it (the download tells SETUP in
// LXDOWNLOAD), when the disks were those it unpacked for this run into a ~LXDL folder
// of the Windows directory, which go with the run: a later repair or change names it.
// Empty otherwise, or when it is no plain file name.
std::string DownloadName(const std::string& source) {
  char windows[MAX_PATH], name[128];
  const UINT length = GetWindowsDirectoryA(windows, MAX_PATH);
  if (!length || length >= MAX_PATH - 8) return "";
  std::string prefix = windows;
  if (prefix.back() != '\\') prefix += '\\';
  prefix += "~LXDL";
  if (source.size() <= prefix.size() || lstrcmpiA(source.substr(0, prefix.size()).c_str(), prefix.c_str()) != 0) return "";
  const DWORD size = GetEnvironmentVariableA("LXDOWNLOAD", name, sizeof name);
  if (!size || size >= sizeof name || !IsBareFileName(name)) return "";
  for (const char* at = name; *at; ++at) {
    if (static_cast<unsigned char>(*at) < 0x20) return "";
  }
  return name;
}

// A REG_SZ value of at most `most` characters; empty when there is none.
std::string TextValue(HKEY key, const char* name, size_t most) {
  char value[512];
  DWORD type = 0, size = sizeof value - 1;
  if (RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(value), &size) != ERROR_SUCCESS ||
      type != REG_SZ) {
    return "";
  }
  value[size] = '\0';
  const std::string text = value;
  return text.size() <= most ? text : "";
}

// The entry `name`, when it is one of this setup's with a folder MAIN can take.
bool ReadEntry(const std::string& name, EarlierInstallation* out) {
  HKEY key;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, UninstallKeyPath(name).c_str(), 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) {
    return false;
  }
  const std::string location = TextValue(key, "InstallLocation", kLongestFolder - 1);
  const std::string command = TextValue(key, "UninstallString", 500);
  out->key = name;
  out->folder = location + "\\";
  out->version = TextValue(key, "DisplayVersion", 60);
  out->product = TextValue(key, "DisplayName", 200);
  RegCloseKey(key);
  const std::string ours = "\"" + out->folder + kUninstallerName + "\" \"" + name + "\"";
  return location.size() >= 3 && location[1] == ':' && location[2] == '\\' && lstrcmpiA(command.c_str(), ours.c_str()) == 0;
}

}  // namespace

EarlierInstallation FindEarlier(const SetupInf& script) {
  EarlierInstallation found;
  if (script.uninstallKey.empty()) return found;
  if (ReadEntry(script.uninstallKey, &found)) return found;
  // An entry of the product's name of then: "IDENTITY VERSION", of that version.
  HKEY root;
  const std::string all = UninstallKeyPath("");
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, all.substr(0, all.size() - 1).c_str(), 0, KEY_ENUMERATE_SUB_KEYS, &root) !=
      ERROR_SUCCESS) {
    return {};
  }
  const std::string prefix = script.uninstallKey + " ";
  char name[256];
  for (DWORD i = 0;; ++i) {
    DWORD size = sizeof name;
    if (RegEnumKeyExA(root, i, name, &size, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
    const std::string key = name;
    EarlierInstallation entry;
    if (key.compare(0, prefix.size(), prefix) == 0 && ReadEntry(key, &entry) && !entry.version.empty() &&
        key == prefix + entry.version) {
      found = entry;
      break;
    }
  }
  RegCloseKey(root);
  return found.key.empty() ? EarlierInstallation{} : found;
}

std::string UninstallKeyPath(const std::string& key) {
  return "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\" + key;
}

bool RegisterUninstall(const std::string& folder, uint64_t bytes, const EarlierInstallation& earlier) {
  const EngineState& engine = Engine();
  const SetupInf& script = engine.script;
  // An entry of an earlier version in this folder under the product's name of then is
  // replaced by this one: one entry, whose uninstaller removes both (the log carries
  // the earlier version's lines).
  HKEY key;
  if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, UninstallKeyPath(script.uninstallKey).c_str(), 0, nullptr, 0,
                      KEY_SET_VALUE, nullptr, &key, nullptr) != ERROR_SUCCESS) {
    return false;
  }
  const std::string uninstaller = folder + kUninstallerName;
  const std::string location = folder.substr(0, folder.size() - 1);
  bool ok = SetText(key, "DisplayName", script.product) && SetText(key, "InstallLocation", location) &&
            SetText(key, "UninstallString", "\"" + uninstaller + "\" \"" + script.uninstallKey + "\"") &&
            SetText(key, "DisplayIcon", uninstaller) && SetText(key, "InstallDate", Today()) &&
            SetNumber(key, "EstimatedSize", static_cast<DWORD>((bytes + 1023) / 1024)) &&
            // Change (ModifyPath) repairs the installation: docs/repair.md.
            SetText(key, "ModifyPath", "\"" + uninstaller + "\" /repair \"" + script.uninstallKey + "\"") &&
            SetNumber(key, "NoModify", 0) && SetNumber(key, "NoRepair", 1) &&
            SetNumber(key, "Language", engine.language == 1 ? kFrenchLcid : kEnglishLcid);
  // Where the disks were: the repair looks for them there first.
  const std::string& source = engine.sourceDir;
  if (source.size() > 1) ok = SetText(key, "InstallSource", source.substr(0, source.size() - 1)) && ok;
  // A repair's disks are given by the administrator: the installation's origin stays.
  if (!engine.repair.on) {
    const std::string download = DownloadName(source);
    if (!download.empty()) ok = SetText(key, "DownloadName", download) && ok;
    else RegDeleteValueA(key, "DownloadName");
  }
  if (!script.version.empty()) ok = SetText(key, "DisplayVersion", script.version) && ok;
  if (!script.publisher.empty()) ok = SetText(key, "Publisher", script.publisher) && ok;
  RegCloseKey(key);
  if (ok && !earlier.key.empty() && earlier.key != script.uninstallKey && lstrcmpiA(earlier.folder.c_str(), folder.c_str()) == 0) {
    RegDeleteKeyA(HKEY_LOCAL_MACHINE, UninstallKeyPath(earlier.key).c_str());
  }
  return ok;
}

void RegisterGroup(const std::string& folder) {
  const EngineState& engine = Engine();
  if (!engine.registered) return;
  HKEY key;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, UninstallKeyPath(engine.script.uninstallKey).c_str(), 0, KEY_SET_VALUE, &key) !=
      ERROR_SUCCESS) {
    return;
  }
  SetText(key, "StartMenuGroup", folder);
  RegCloseKey(key);
}
