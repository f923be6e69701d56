// SETUP.INF, the engine's script (docs/setup-inf.md): the disks, and per component
// section the files with their disk, name on the disk, destination, packing, size,
// time and CRC-32. The reader is what the engine uses; mkdisks writes it.
#pragma once
#include <cstdint>
#include <string>

#include "crc32.h"
#include <vector>

enum class PackMethod { None, Szdd, Unsqz };

struct InfFile {
  std::string destination;  // relative to the component's target directory
  int disk = 1;
  std::string diskName;     // relative to the disk's folder
  PackMethod method = PackMethod::None;
  uint64_t size = 0;        // expanded
  std::string time;         // last write, UTC, YYYYMMDDTHHMMSS
  uint32_t crc = 0;         // CRC-32 of the expanded content
};

struct InfDisk {
  std::string folder;  // DISK1, ...
  std::string label;
};

struct InfSection {
  std::string name;
  std::vector<InfFile> files;
};

struct SetupInf {
  std::string product;
  // The installation's entry in Add/Remove Programs (empty: none), and what it shows.
  // Its uninstaller is the section kUninstallSection, installed into the log's folder.
  std::string uninstallKey;
  std::string version;
  std::string publisher;
  // What the disks were made for (mkdisks --check reads them; the engine does not):
  // bytes a disk holds (0: no limit, or not recorded) and the cluster size.
  uint64_t diskSize = 0;
  uint64_t clusterSize = 0;
  std::vector<InfDisk> disks;  // disk N is disks[N - 1]
  std::vector<InfSection> sections;

  // The component section of that name (any case), or nullptr.
  const InfSection* Find(const std::string& name) const;
};

// A section name the writer can write back and the reader takes: printable characters
// (no control character), no brackets, not empty.
bool IsSectionName(const std::string& name);

// A name a component's section can have: a section name, not one the script keeps for
// itself (Setup, Disks, Uninstall, and those that begin with "Component " or "Icon "),
// no "=", ";" or ",".
bool IsComponentName(const std::string& name);

// A value the writer can put on one line that the reader reads back whole (a name, a
// label, a version): no control character.
bool IsScriptText(const std::string& text);

// A time as the script gives it, YYYYMMDDTHHMMSS, that exists (from 1980 on):
// 19940231T000000 does not.
bool IsScriptTime(const std::string& time);

// The section that holds the uninstaller, UNINSTAL.EXE.
constexpr char kUninstallSection[] = "Uninstall";
constexpr char kUninstallerName[] = "UNINSTAL.EXE";

// A name that can be a key under the registry's Uninstall key: printable ASCII or code
// page 1252, 1 to 100 characters, no backslash, no blank at either end.
bool IsUninstallKey(const std::string& key);

// Parses a script; false with "line N: reason" in `error` for a malformed or unsafe one.
bool ParseSetupInf(const std::string& text, SetupInf* out, std::string* error);

// The script's text (CR LF lines), in the order of `inf`; then, when given, the product
// file's components and icons for a change later (infproduct.h). (setupinfwrite.cpp:
// mkdisks writes scripts, the engine only reads them.)
struct InfProduct;
std::string WriteSetupInf(const SetupInf& inf, const InfProduct* product = nullptr);

// A relative path that stays where it is put: "\"-separated parts, each a bare file
// name (no ".", "..", drive or device), none empty, none with blanks or TABs at
// either end, not absolute.
bool IsSafeRelativePath(const std::string& path);

// A safe relative path none of whose parts is a name the engine keeps for itself in a
// target folder: its log SETUP.LOG, its journal ~SETUP.JNL, and its temporary and
// backup names (~LX, ~LB, ~LG and ~LC followed by four hexadecimal digits and .TMP).
bool IsInstallablePath(const std::string& path);


const char* PackMethodName(PackMethod method);
