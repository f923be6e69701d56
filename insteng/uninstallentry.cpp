#include "uninstallentry.h"

#include <windows.h>

#include "engine.h"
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

}  // namespace

std::string UninstallKeyPath(const std::string& key) {
  return "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\" + key;
}

bool RegisterUninstall(const std::string& folder, uint64_t bytes) {
  const EngineState& engine = Engine();
  const SetupInf& script = engine.script;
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
  if (!script.version.empty()) ok = SetText(key, "DisplayVersion", script.version) && ok;
  if (!script.publisher.empty()) ok = SetText(key, "Publisher", script.publisher) && ok;
  RegCloseKey(key);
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
