#include "manifest.h"

#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unordered_map>

#include "filenames.h"
#include "productcheck.h"
#include "productidentity.h"
#include "textline.h"

namespace fs = std::filesystem;

namespace {

// A host path from a manifest path ("\" or "/" separated) under `base`.
std::string Under(const std::string& base, const std::string& relative) {
  std::string p = relative;
  for (char& c : p) {
    if (c == '\\') c = '/';
  }
  return (fs::path(base) / p).lexically_normal().string();
}

// A DOS name: at most 8 characters, then at most a dot and 3, no blank.
bool IsShortName(const std::string& name) {
  const size_t dot = name.find('.');
  const std::string base = name.substr(0, dot), extension = dot == std::string::npos ? "" : name.substr(dot + 1);
  return !base.empty() && base.size() <= 8 && extension.size() <= 3 && extension.find('.') == std::string::npos &&
         name.find(' ') == std::string::npos;
}

// Whether `path` (normal form) lies inside `root` (normal form).
bool IsWithin(const std::string& path, const std::string& root) {
  const fs::path relative = fs::path(path).lexically_relative(root);
  return !relative.empty() && *relative.begin() != "..";
}

// Why `text` (a manifest's UTF-8) cannot be written in code page 1252, the disks' and
// the programs' own, from where its conversion failed.
std::string Unconvertible(const std::string& text, const Cp1252Failure& failure) {
  if (failure.notUtf8) {
    char why[96];
    std::snprintf(why, sizeof why, "the byte 0x%02X at column %zu is not UTF-8: save the manifest as UTF-8",
                  static_cast<unsigned char>(text[failure.at]), failure.at + 1);
    return why;
  }
  return "\"" + text.substr(failure.at, failure.length) + "\" at column " + std::to_string(failure.at + 1) +
         " is a character that code page 1252 lacks (the disks and the programs use it): write it without";
}

bool Number(const std::string& s, unsigned long long* value) {
  if (s.empty() || s.find_first_not_of("0123456789") != std::string::npos || s.size() > 12) return false;
  *value = std::stoull(s);
  return true;
}

}  // namespace

bool ReadManifest(const std::string& path, const std::string& programs, Manifest* out, std::string* error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    *error = path + ": cannot be read";
    return false;
  }
  *out = Manifest();
  out->path = path;
  const std::string base = fs::path(path).parent_path().string();
  std::string line, section;
  int number = 0;
  auto fail = [&](const std::string& why) {
    *error = path + (number ? ":" + std::to_string(number) : std::string()) + ": " + why;
    return false;
  };
  // The manifest is UTF-8: what goes onto the disks (names, labels, destinations) is
  // written there in code page 1252; the host's own paths (sources) stay as they are.
  std::string why;
  auto toDisk = [&](const std::string& text, std::string* converted) {
    Cp1252Failure failure;
    if (Utf8ToCp1252(text, converted, &failure)) return true;
    why = Unconvertible(text, failure);
    return false;
  };
  // A component is closed at the next header or the end: false, with its header's line
  // in `at`, when it got no file.
  const auto NoFilesIn = [](const ManifestComponent& component, int* at) {
    if (!component.files.empty()) return true;
    *at = component.line;
    return false;
  };
  std::vector<std::pair<ManifestFile, std::string>> pending;  // component files before Source is known
  // Each component's destinations, upper-cased, with their lines: a set of 100,000 files
  // is read in a second (comparing each with all before it took minutes).
  std::vector<std::unordered_map<std::string, int>> destinations;
  while (std::getline(in, line)) {
    ++number;
    if (number == 1 && line.rfind("\xEF\xBB\xBF", 0) == 0) line.erase(0, 3);  // Notepad's mark of UTF-8
    line = TrimLine(line);
    if (line.empty() || line[0] == ';') continue;
    if (line[0] == '[') {
      if (line.back() != ']') return fail("a section header is [Name]");
      if (!toDisk(TrimLine(line.substr(1, line.size() - 2)), &section)) return fail(why);
      const std::string u = UpperAscii(section);
      if (u.rfind("COMPONENT ", 0) == 0) {
        if (!out->components.empty() && !NoFilesIn(out->components.back(), &number)) {
          return fail("[Component " + out->components.back().section + "] has no files: it would be offered and install nothing");
        }
        ManifestComponent component;
        component.section = TrimLine(section.substr(10));
        component.line = number;
        const std::string name = UpperAscii(component.section);
        for (const ManifestComponent& other : out->components) {
          if (UpperAscii(other.section) == name) return fail("[Component " + component.section + "] comes twice");
        }
        if (!IsComponentName(component.section)) {
          return fail("\"" + component.section + "\" cannot name a component");
        }
        out->components.push_back(component);
        destinations.emplace_back();
      } else if (u != "PRODUCT" && u != "SYSTEM") {
        return fail("unknown section [" + section + "] (Product, System or Component NAME)");
      }
      continue;
    }
    const std::string u = UpperAscii(section);
    const size_t equals = line.find('=');
    const std::string written = TrimLine(line.substr(0, equals));  // UTF-8
    std::string value = equals == std::string::npos ? "" : TrimLine(line.substr(equals + 1));
    if (section.empty()) return fail("a line before any section");
    std::string key;
    if (!toDisk(written, &key)) return fail(why);
    if (u == "PRODUCT") {
      const std::string k = UpperAscii(key);
      if (equals == std::string::npos) return fail("a [Product] line is Key=Value");
      if (!IsScriptText(value)) return fail("a [Product] value holds a control character");
      const bool hostPath = k == "PROGRAMS" || k == "SOURCE" || k == "PRODUCTFILE";
      if (!hostPath && !toDisk(std::string(value), &value)) return fail(why);
      if (k == "NAME") out->name = value, out->nameLine = number;
      else if (k == "LABEL") {
        out->label = value;
        if (value.find("%d") == std::string::npos) {
          out->warnings.push_back(path + ":" + std::to_string(number) + ": the label has no %d: every disk gets the same one");
        }
      }
      else if (k == "TIME") {
        if (!IsScriptTime(value)) return fail("bad time \"" + value + "\" (YYYYMMDDTHHMMSS, UTC, a time that exists)");
        out->time = value;
      }
      else if (k == "PROGRAMS") out->programs = Under(base, value);
      else if (k == "SOURCE") out->source = Under(base, value);
      else if (k == "PRODUCTFILE" && !value.empty()) out->productFile = Under(base, value), out->productFileLine = number;
      else if (k == "VERSION") out->version = value, out->versionLine = number;
      else if (k == "ID") out->id = value, out->idLine = number;
      else if (k == "PUBLISHER") out->publisher = value, out->publisherLine = number;
      else if (k == "SOURCESOUTSIDE" && (UpperAscii(value) == "YES" || UpperAscii(value) == "NO")) {
        out->sourcesOutside = UpperAscii(value) == "YES";
        continue;
      } else if (k == "UNINSTALL" && (UpperAscii(value) == "YES" || UpperAscii(value) == "NO")) {
        out->uninstall = UpperAscii(value) == "YES";
        continue;
      }
      else if (k == "DISKSIZE" && Number(value, &out->diskSize)) continue;
      else if (k == "DISKSIZE") {
        return fail("DiskSize=" + value + " is no number of bytes: give the bytes a disk holds for files (1457664 for "
                    "a 1.44 MB floppy, 362496 for a 360 KB one), or 0 for one disk of no limit (a CD)");
      }
      else if (k == "CLUSTERSIZE" && Number(value, &out->clusterSize) && out->clusterSize > 0) continue;
      else return fail("bad [Product] line \"" + line + "\"");
      continue;
    }
    if (u == "SYSTEM") {
      if (equals != std::string::npos || !IsBareFileName(key.c_str()) || key.size() > 12) {
        return fail("\"" + key + "\" is not a system file name (8.3, no folder)");
      }
      out->system.push_back({key, "", number});
      continue;
    }
    ManifestComponent& component = out->components.back();
    if (UpperAscii(key) == "METHOD") {
      if (component.methodLine) {
        return fail("Method= comes twice in [Component " + component.section + "] (see line " +
                    std::to_string(component.methodLine) + ")");
      }
      component.methodLine = number;
      const std::string m = UpperAscii(value);
      if (m == "SZDD") component.method = PackMethod::Szdd;
      else if (m == "UNSQZ") component.method = PackMethod::Unsqz;
      else if (m == "NONE") component.method = PackMethod::None;
      else return fail("unknown method \"" + value + "\" (SZDD, UNSQZ or NONE)");
      continue;
    }
    // A key misspelt (Methd=SZDD) would read as a file named so, taken from "SZDD".
    const std::string v = UpperAscii(value);
    if (equals != std::string::npos && key.find_first_of(".\\") == std::string::npos &&
        (v == "SZDD" || v == "UNSQZ" || v == "NONE")) {
      return fail("unknown key \"" + key + "\" (a component has Method=)");
    }
    // A comma would split the disk name field of the file's line in SETUP.INF.
    if (!IsSafeRelativePath(key) || key.find(',') != std::string::npos) {
      return fail("\"" + key + "\" is not a valid destination on a disk");
    }
    if (!IsInstallablePath(key)) return fail("\"" + key + "\" is a name Setup keeps for itself in the destination");
    const auto [earlier, fresh] = destinations[out->components.size() - 1].insert({UpperAscii(key), number});
    if (!fresh) {
      return fail("\"" + key + "\" comes twice in [Component " + component.section + "] (see line " +
                  std::to_string(earlier->second) + ")");
    }
    for (const std::string& part : SplitAt(key, '\\')) {
      if (!IsShortName(part)) {
        out->warnings.push_back(path + ":" + std::to_string(number) + ": \"" + part +
                                "\" is no 8.3 name: the product's DOS version and DOS tools cannot use it");
        break;
      }
    }
    component.files.push_back({key, "", number});
    pending.push_back({component.files.back(), equals == std::string::npos ? written : value});
  }
  if (!out->components.empty() && !NoFilesIn(out->components.back(), &number)) {
    return fail("[Component " + out->components.back().section + "] has no files: it would be offered and install nothing");
  }
  if (!programs.empty()) out->programs = programs;
  number = 0;
  if (!HoldAgainstProduct(out, error)) return false;
  if (out->name.empty()) return fail("[Product] Name= is missing");
  if (out->id.empty()) out->id = DefaultIdentity(out->name, out->version);
  if (out->uninstall && !IsUninstallKey(out->id)) return fail("\"" + out->id + "\" cannot name an uninstall entry");
  if (out->programs.empty()) out->programs = base;
  if (out->source.empty()) out->source = base;
  // Sources are resolved once Programs and Source are known, wherever they stood.
  size_t next = 0;
  for (ManifestComponent& component : out->components) {
    for (ManifestFile& file : component.files) {
      const std::string& from = pending[next++].second;
      const bool program = from.rfind("programs:", 0) == 0;
      const std::string& root = program ? out->programs : out->source;
      file.source = Under(root, program ? from.substr(9) : from);
      if (!out->sourcesOutside && !IsWithin(file.source, fs::path(root).lexically_normal().string())) {
        number = file.line;
        return fail("\"" + from + "\" lies outside " + (program ? "Programs" : "Source") +
                    " ([Product] SourcesOutside=yes allows it)");
      }
    }
  }
  // The uninstaller comes first, so that it lies on disk 1 and is copied first.
  if (out->uninstall) {
    ManifestComponent uninstaller;
    uninstaller.section = kUninstallSection;
    uninstaller.files.push_back({kUninstallerName, Under(out->programs, kUninstallerName), 0});
    out->components.insert(out->components.begin(), uninstaller);
  }
  for (ManifestFile& file : out->system) {
    file.source = Under(out->programs, file.destination);
    if (!fs::exists(file.source)) file.source = Under(out->source, file.destination);
  }
  return ProgramsAreTheProducts(*out, error);
}
