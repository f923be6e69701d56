/*
 * Reads the text of SETUP.INF into a SetupInf and holds the rules for the names, paths, keys and
 * times in it. ParseSetupInf goes through the lines once, with the current section as its state,
 * and hands the lines of file sections to ParseFile. Checks that need the whole script (format,
 * uninstaller, disk numbers) come after the last line, because sections may stand in any order.
 * After a failure the output can hold a part of the script, so it counts only when the result is
 * true.
 */
#include "setupinf.h"

#include "crc32.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <set>

#include "filenames.h"
#include "journalrecord.h"
#include "pathchars.h"
#include "textline.h"

namespace {

// More disks than any product ships on; disk numbers above it are refused.
constexpr uint64_t kMaxDisks = 999;

// Gives one part more than there are delimiters, empty ones included, so ParseFile can insist on
// exactly six fields.
std::vector<std::string> Split(const std::string& s, char delimiter) {
  std::vector<std::string> parts;
  size_t start = 0;
  for (;;) {
    const size_t at = s.find(delimiter, start);
    parts.push_back(TrimLine(s.substr(start, at == std::string::npos ? std::string::npos : at - start)));
    if (at == std::string::npos) return parts;
    start = at + 1;
  }
}

bool ParseNumber(const std::string& s, uint64_t* value) {
  // Fifteen digits fit 64 bits, so the conversion cannot overflow. Signs and blanks, which
  // strtoull would take, are refused here, and `value` stays untouched.
  if (s.empty() || s.size() > 15 || s.find_first_not_of("0123456789") != std::string::npos) return false;
  *value = std::strtoull(s.c_str(), nullptr, 10);
  return true;
}

// The parts of a path at "\", as they are (no trimming).
std::vector<std::string> PathParts(const std::string& path) {
  std::vector<std::string> parts;
  size_t start = 0;
  for (;;) {
    const int found = NextSeparator(path.c_str(), start);
    const size_t at = found < 0 ? std::string::npos : static_cast<size_t>(found);
    // Kept untrimmed, unlike in Split, so that IsSafeRelativePath can see and refuse blanks at the
    // ends of a part.
    parts.push_back(path.substr(start, at == std::string::npos ? std::string::npos : at - start));
    if (at == std::string::npos) return parts;
    start = at + 1;
  }
}

// `month` indexes the table and must be 1 to 12. February has 29 days in 2000 (divisible by 400)
// but 28 in 1900.
int DaysInMonth(int year, int month) {
  static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return month == 2 && leap ? 29 : kDays[month - 1];
}

}  // namespace

bool IsSectionName(const std::string& name) {
  if (name.empty()) return false;
  // Taken as unsigned, so that bytes from 0x80 up pass instead of comparing as negative numbers.
  for (unsigned char c : name) {
    if (c < 0x20 || c == 0x7F || c == '[' || c == ']') return false;
  }
  return true;
}

// Unlike a section name, the text may be empty or hold brackets.
bool IsScriptText(const std::string& text) {
  for (unsigned char c : text) {
    if (c < 0x20 || c == 0x7F) return false;
  }
  return true;
}

bool IsScriptTime(const std::string& t) {
  if (t.size() != 15 || t[8] != 'T') return false;
  for (size_t i = 0; i < t.size(); ++i) {
    if (i != 8 && !std::isdigit(static_cast<unsigned char>(t[i]))) return false;
  }
  // Reads the digits at fixed places: "19940228T235959" gives 1994, 2, 28, then 23, 59, 59. The
  // loop above has made sure that they are digits.
  auto field = [&t](size_t at, size_t n) { return std::atoi(t.substr(at, n).c_str()); };
  const int year = field(0, 4), month = field(4, 2), day = field(6, 2);
  // The month is tested before DaysInMonth is called, which relies on it.
  return year >= 1980 && month >= 1 && month <= 12 && day >= 1 && day <= DaysInMonth(year, month) &&
         field(9, 2) < 24 && field(11, 2) < 60 && field(13, 2) < 60;
}

namespace {

bool IsEngineOwnName(const std::string& name) {
  const std::string u = UpperAscii(name);
  // Compared in capitals, since Windows file names ignore case: "setup.log" is the same file.
  if (u == "SETUP.LOG" || u == "~SETUP.JNL") return true;
  for (const char* prefix : {"~LX", "~LB", "~LG", "~LC"}) {
    if (IsEngineTempName(name, prefix)) return true;
  }
  return false;
}

bool ParseMethod(const std::string& s, PackMethod* method) {
  const std::string u = UpperAscii(s);
  if (u == "NONE") *method = PackMethod::None;
  else if (u == "SZDD") *method = PackMethod::Szdd;
  else if (u == "UNSQZ") *method = PackMethod::Unsqz;
  else return false;
  return true;
}

// One file line of a component section; the reason in `why` when it is refused.
bool ParseFile(const std::string& key, const std::string& value, InfFile* file, std::string* why) {
  file->destination = key;
  // The comma operator sets the reason first and then makes false the result; the refusals below
  // do the same.
  if (!IsSafeRelativePath(key)) return *why = "the destination \"" + key + "\" is not a safe relative path", false;
  if (!IsInstallablePath(key)) return *why = "the destination \"" + key + "\" is a name Setup keeps for itself", false;
  // The fields are disk, name on the disk, method, size, time and CRC, as in
  // "1,APP.EX_,SZDD,5120,19940228T120000,0A1B2C3D". A comma inside a name would make a seventh
  // field and refuse the line.
  const std::vector<std::string> f = Split(value, ',');
  if (f.size() != 6) return *why = "a file line has six fields after \"=\"", false;
  uint64_t disk = 0, crc = 0;
  // Checked before it is narrowed: a huge number must not wrap into a small one.
  if (!ParseNumber(f[0], &disk) || disk == 0 || disk > kMaxDisks) {
    return *why = "bad disk number \"" + f[0] + "\"", false;
  }
  file->disk = static_cast<int>(disk);
  file->diskName = f[1];
  if (!IsSafeRelativePath(f[1])) return *why = "the disk name \"" + f[1] + "\" is not a safe relative path", false;
  if (!ParseMethod(f[2], &file->method)) return *why = "unknown method \"" + f[2] + "\"", false;
  if (!ParseNumber(f[3], &file->size)) return *why = "bad size \"" + f[3] + "\"", false;
  file->time = f[4];
  if (!IsScriptTime(f[4])) return *why = "bad time \"" + f[4] + "\" (YYYYMMDDTHHMMSS)", false;
  // Exactly eight hexadecimal digits are 32 bits, so the narrowing below loses nothing.
  if (f[5].size() != 8 || f[5].find_first_not_of("0123456789abcdefABCDEF") != std::string::npos) {
    return *why = "bad CRC \"" + f[5] + "\" (8 hexadecimal digits)", false;
  }
  crc = std::strtoull(f[5].c_str(), nullptr, 16);
  file->crc = static_cast<uint32_t>(crc);
  return true;
}

}  // namespace

// The pointer leads into `sections` and is good only until that vector changes.
const InfSection* SetupInf::Find(const std::string& name) const {
  for (const InfSection& section : sections) {
    if (UpperAscii(section.name) == UpperAscii(name)) return &section;
  }
  return nullptr;
}

bool IsSafeRelativePath(const std::string& path) {
  // A NUL would cut the path short wherever it is used as a C string.
  if (path.empty() || path.size() > 240 || path.find('\0') != std::string::npos) return false;
  // A leading, trailing or doubled "\" shows up as an empty part, so a rooted path is refused as
  // well.
  for (const std::string& part : PathParts(path)) {
    if (part.empty() || TrimLine(part) != part || !IsBareFileName(part.c_str())) return false;
  }
  return true;
}

bool IsInstallablePath(const std::string& path) {
  if (!IsSafeRelativePath(path)) return false;
  // Folders are tested like the file itself: a folder named SETUP.LOG would stand where the log
  // has to go.
  for (const std::string& part : PathParts(path)) {
    if (IsEngineOwnName(part)) return false;
  }
  return true;
}

namespace {

// [Component NAME] and [Icon FILE]: what the product file says (infproduct.h), no files.
bool IsProductSection(const std::string& name) {
  const std::string u = UpperAscii(name);
  // The blank belongs to the prefix: [Components] is still an ordinary file section.
  return u.rfind("COMPONENT ", 0) == 0 || u.rfind("ICON ", 0) == 0;
}

}  // namespace

// Stricter than the parser, which asks only for IsSectionName and so takes a file section with "="
// or a comma in its name.
bool IsComponentName(const std::string& name) {
  const std::string u = UpperAscii(name);
  return IsSectionName(name) && u != "SETUP" && u != "DISKS" && u != UpperAscii(kUninstallSection) &&
         !IsProductSection(name) && name.find_first_of("=;,") == std::string::npos;
}

bool IsUninstallKey(const std::string& key) {
  if (key.empty() || key.size() > 100 || TrimLine(key) != key) return false;
  for (const char c : key) {
    // A backslash separates keys in a registry path, so it would turn one entry into a key and a
    // subkey.
    if (static_cast<unsigned char>(c) < 0x20 || c == '\\' || c == 0x7F) return false;
  }
  return true;
}

// These words must stay the ones ParseMethod knows, or a written script could not be read back.
const char* PackMethodName(PackMethod method) {
  switch (method) {
    case PackMethod::Szdd: return "SZDD";
    case PackMethod::Unsqz: return "UNSQZ";
    default: return "NONE";
  }
}

bool ParseSetupInf(const std::string& text, SetupInf* out, std::string* error) {
  *out = SetupInf();
  std::string section;
  bool product = false;  // in a section of the product file's, which holds no files
  // Kept for the whole text: [Setup] may be opened again, but a key given earlier still cannot be
  // repeated.
  std::set<std::string> setupKeys;
  std::set<std::string> destinations;  // of the last file section, in capitals
  int number = 0, format = 0;
  auto fail = [&](const std::string& why) {
    *error = "line " + std::to_string(number) + ": " + why;
    return false;
  };
  for (const std::string& raw : SplitLines(text)) {
    // Blank and comment lines count too, so that the number in a message is the line's place in
    // the text.
    ++number;
    const std::string line = TrimLine(raw);
    if (line.empty() || line[0] == ';') continue;
    if (line[0] == '[') {
      if (line.back() != ']' || line.size() < 3) return fail("a section header is [Name]");
      // "[ ]" passes the length test, but trimmed it is empty and is refused next.
      section = TrimLine(line.substr(1, line.size() - 2));
      if (!IsSectionName(section)) return fail("a section name is printable and not empty");
      const std::string u = UpperAscii(section);
      product = IsProductSection(section);
      if (u != "SETUP" && u != "DISKS" && !product) {
        if (out->Find(section)) return fail("section [" + section + "] comes twice");
        out->sections.push_back({section, {}});
        destinations.clear();
      }
      continue;
    }
    if (product) continue;  // the uninstaller's to read (infproduct.h)
    const size_t equals = line.find('=');
    if (equals == std::string::npos) return fail("a line has the form key=value");
    if (section.empty()) return fail("a line before any section");
    // Only the first "=" divides the line: "Product=A=B" has the value "A=B".
    const std::string key = TrimLine(line.substr(0, equals)), value = TrimLine(line.substr(equals + 1));
    const std::string u = UpperAscii(section);
    if (u == "SETUP") {
      // An unknown key is accepted without effect, but not twice.
      if (!setupKeys.insert(UpperAscii(key)).second) return fail("\"" + key + "\" comes twice in [Setup]");
      // Stays 0 when the key is missing and becomes -1 for another value; both are refused after
      // the loop.
      if (UpperAscii(key) == "FORMAT") format = value == "1" ? 1 : -1;
      if (UpperAscii(key) == "PRODUCT") out->product = value;
      if (UpperAscii(key) == "VERSION") out->version = value;
      if (UpperAscii(key) == "PUBLISHER") out->publisher = value;
      if ((UpperAscii(key) == "DISKSIZE" && !ParseNumber(value, &out->diskSize)) ||
          (UpperAscii(key) == "CLUSTERSIZE" && !ParseNumber(value, &out->clusterSize))) {
        return fail("bad " + key + " \"" + value + "\"");
      }
      if (UpperAscii(key) == "UNINSTALL") {
        if (!IsUninstallKey(value)) return fail("\"" + value + "\" cannot name an uninstall entry");
        out->uninstallKey = value;
      }
    } else if (u == "DISKS") {
      const std::vector<std::string> f = Split(value, ',');
      uint64_t disk = 0;
      // The next disk must be one more than those read, which keeps disk N at disks[N - 1].
      if (!ParseNumber(key, &disk) || disk != out->disks.size() + 1) {
        return fail("disks are numbered 1, 2, ... in order");
      }
      if (f.size() < 2 || !IsBareFileName(f[0].c_str())) return fail("a disk is N=FOLDER,LABEL");
      // The label is all that follows the first comma, not f[1], so it may hold commas:
      // "DISK1,Tools, Samples" has the label "Tools, Samples".
      out->disks.push_back({f[0], value.substr(value.find(',') + 1)});
    } else {
      InfFile file;
      std::string why;
      if (!ParseFile(key, value, &file, &why)) return fail(why);
      if (!destinations.insert(UpperAscii(file.destination)).second) return fail("\"" + key + "\" comes twice");
      // The last section is the current one: the header of a file section appends it, and lines of
      // other sections do not get here.
      out->sections.back().files.push_back(file);
    }
  }
  if (format != 1) {
    *error = "not a SETUP.INF of format 1 ([Setup] Format=1)";
    return false;
  }
  if (!out->uninstallKey.empty()) {
    const InfSection* uninstall = out->Find(kUninstallSection);
    // Only the destination is put in capitals, so kUninstallerName itself has to be in capitals.
    if (!uninstall || uninstall->files.size() != 1 || UpperAscii(uninstall->files[0].destination) != kUninstallerName) {
      *error = std::string("[Setup] Uninstall= needs a section [") + kUninstallSection + "] with " + kUninstallerName +
               " alone";
      return false;
    }
  }
  for (const InfSection& s : out->sections) {
    for (const InfFile& f : s.files) {
      // ParseFile could only hold the number against kMaxDisks, as [Disks] may follow the files
      // that name its disks.
      if (f.disk < 1 || f.disk > static_cast<int>(out->disks.size())) {
        *error = "[" + s.name + "] \"" + f.destination + "\" is on disk " + std::to_string(f.disk) +
                 ", which [Disks] does not declare";
        return false;
      }
    }
  }
  return true;
}
