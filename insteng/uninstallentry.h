// The installation's entry in Add/Remove Programs, the key named after the script's
// Uninstall key under HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall
// (docs/uninstall.md). Made when
// an installation ends complete, and made again by every later one into the same
// folder; its uninstaller, UNINSTAL.EXE, lies in the log's folder.
#pragma once
#include <cstdint>
#include <string>

struct SetupInf;

// The registry path of the entry, under HKEY_LOCAL_MACHINE.
std::string UninstallKeyPath(const std::string& key);

// The Start-menu group folder (without its backslash) that the installation registered
// by the last GOSETUP made: the one group its uninstaller may act in ("StartMenuGroup").
void RegisterGroup(const std::string& folder);

// An installation of the script's product that Add/Remove Programs has: the entry
// keyed by the script's identity, else one made before identities existed, keyed by
// the product's name of then (identity, a blank, its DisplayVersion) and made by this
// setup (its UninstallString runs UNINSTAL.EXE with that key). Its folder is a drive's
// path that MAIN's buffers hold; anything else is no installation of ours.
struct EarlierInstallation {
  std::string key;      // empty: none
  std::string folder;   // InstallLocation, with its backslash
  std::string version;  // DisplayVersion, perhaps empty
  std::string product;  // DisplayName: the product's name its log was written with
};
EarlierInstallation FindEarlier(const SetupInf& script);

// Writes the entry for an installation into `folder` (with its backslash) holding
// `bytes`, in the place of `earlier` (FindEarlier's, as the run found it) when that one
// is in the same folder under another key; false when the registry refused it (the
// user is no administrator).
bool RegisterUninstall(const std::string& folder, uint64_t bytes, const EarlierInstallation& earlier);
