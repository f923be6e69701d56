#include "productfile.h"

#include <algorithm>
#include <fstream>
#include <map>
#include <sstream>

#include "filenames.h"
#include "productidentity.h"
#include "setupinf.h"
#include "textline.h"

namespace {

// Code page 1252's characters 0x80 to 0x9F (0: not a character of the page).
constexpr unsigned kHighControls[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

bool ToCp1252(unsigned code, char* out) {
  if (code < 0x80 || (code >= 0xA0 && code <= 0xFF)) {
    *out = static_cast<char>(code);
    return true;
  }
  for (unsigned i = 0; i < 32; ++i) {
    if (kHighControls[i] && kHighControls[i] == code) {
      *out = static_cast<char>(0x80 + i);
      return true;
    }
  }
  return false;
}

bool IsNumber(const std::string& s, int lowest, int highest, int* value) {
  if (s.empty() || s.size() > 6 || s.find_first_not_of("0123456789") != std::string::npos) return false;
  *value = std::stoi(s);
  return *value >= lowest && *value <= highest;
}

// "A,B,C" as exactly `count` numbers from `lowest` to `highest`.
bool Numbers(const std::string& s, int count, int lowest, int highest, int* values) {
  const std::vector<std::string> parts = SplitAt(s, ',');
  if (static_cast<int>(parts.size()) != count) return false;
  for (int i = 0; i < count; ++i) {
    if (!IsNumber(TrimLine(parts[i]), lowest, highest, &values[i])) return false;
  }
  return true;
}

bool IsAssemblyName(const std::string& s) {
  return !s.empty() && s.size() <= 40 &&
         s.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789_-") == std::string::npos;
}

bool IsShortFileName(const std::string& name) {
  const size_t dot = name.find('.');
  const size_t base = dot == std::string::npos ? name.size() : dot;
  return IsBareFileName(name.c_str()) && base >= 1 && base <= 8 && (dot == std::string::npos || name.size() - dot - 1 <= 3) &&
         name.find(' ') == std::string::npos;
}

// One section's Key=Value lines, each with its line number.
struct Entry {
  std::string value;
  int line = 0;
};
struct Section {
  std::string name;  // as written
  int line = 0;
  std::multimap<std::string, Entry> entries;  // upper-case key
  std::vector<Entry> lines;                   // [Features]: the lines as they are
};

class Reader {
 public:
  Reader(const std::string& name, std::string* error) : name_(name), error_(error) {}

  bool Fail(int line, const std::string& why) {
    *error_ = name_ + (line ? ":" + std::to_string(line) : std::string()) + ": " + why;
    return false;
  }

  bool Split(const std::string& text, std::vector<Section>* sections) {
    int number = 0;
    for (std::string line : SplitLines(text)) {
      ++number;
      std::string converted;
      if (!Utf8ToCp1252(line, &converted)) {
        return Fail(number, "not UTF-8, or a character code page 1252 lacks (the programs' texts are in it)");
      }
      line = TrimLine(converted);
      if (line.empty() || line[0] == ';') continue;
      // The texts end up in C strings and resource scripts: a NUL would end one early.
      for (const char c : line) {
        if ((static_cast<unsigned char>(c) < 0x20 && c != '\t') || c == 0x7F) {
          return Fail(number, "a line holds a control character");
        }
      }
      const bool feature = !sections->empty() && UpperAscii(sections->back().name) == "FEATURES" && line.rfind("[]", 0) == 0;
      if (line[0] == '[' && !feature) {
        if (line.back() != ']') return Fail(number, "a section header is [Name]");
        sections->push_back({TrimLine(line.substr(1, line.size() - 2)), number, {}, {}});
        continue;
      }
      if (sections->empty()) return Fail(number, "a line before any section");
      Section& section = sections->back();
      if (UpperAscii(section.name) == "FEATURES") {
        section.lines.push_back({line, number});
        continue;
      }
      const size_t equals = line.find('=');
      if (equals == std::string::npos) return Fail(number, "a line is Key=Value");
      const std::string key = UpperAscii(TrimLine(line.substr(0, equals)));
      section.entries.insert({key, {TrimLine(line.substr(equals + 1)), number}});
    }
    return true;
  }

  // Takes the value of `key` (required or not); a key given twice, or one the section
  // does not know, is refused by `Finish`.
  bool Take(Section& section, const char* key, bool required, std::string* value, int* line = nullptr) {
    const auto range = section.entries.equal_range(key);
    if (range.first == range.second) {
      if (!required) return true;
      return Fail(section.line, "[" + section.name + "] lacks " + Name(key) + "=");
    }
    if (std::next(range.first) != range.second) {
      return Fail(std::next(range.first)->second.line, Name(key) + "= comes twice in [" + section.name + "]");
    }
    *value = range.first->second.value;
    if (line) *line = range.first->second.line;
    if (required && value->empty()) return Fail(range.first->second.line, Name(key) + "= is empty");
    section.entries.erase(range.first);
    return true;
  }

  bool Finish(const Section& section) {
    if (section.entries.empty()) return true;
    const auto& first = *section.entries.begin();
    return Fail(first.second.line, "[" + section.name + "] knows no key " + Name(first.first.c_str()));
  }

 private:
  // Keys are written as a vendor writes them; messages name them in that form.
  static std::string Name(const char* upper) {
    static const std::map<std::string, std::string> names = {
        {"DETAILFONT", "DetailFont"}, {"DETAILSIZE", "DetailSize"}, {"DETAILCOLOUR", "DetailColour"},
        {"DETAILFLAGS", "DetailFlags"}, {"SETUPTITLE", "SetupTitle"}, {"BOXTITLE", "BoxTitle"},
        {"OPTIONSTITLE", "OptionsTitle"}, {"DESTINATIONTITLE", "DestinationTitle"}, {"LOGFILE", "LogFile"},
        {"FINALFILE", "FinalFile"}, {"HTMLHELP", "HtmlHelp"}, {"DESCRIPTIONFR", "DescriptionFr"}, {"GROUPFR", "GroupFr"},
        {"TITLEFR", "TitleFr"}};
    const auto at = names.find(upper);
    if (at != names.end()) return at->second;
    std::string word = upper;
    for (size_t i = 1; i < word.size(); ++i) word[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(word[i])));
    return word;
  }

  std::string name_;
  std::string* error_;
};

bool ReadLogo(Reader& r, Section& s, ProductLogo* logo) {
  std::string size, colour, flags, detailSize, detailColour, detailFlags;
  if (!r.Take(s, "TEXT", false, &logo->text) || !r.Take(s, "FONT", false, &logo->font) ||
      !r.Take(s, "SIZE", false, &size) || !r.Take(s, "COLOUR", false, &colour) || !r.Take(s, "FLAGS", false, &flags) ||
      !r.Take(s, "DETAIL", false, &logo->detail) || !r.Take(s, "DETAILFONT", false, &logo->detailFont) ||
      !r.Take(s, "DETAILSIZE", false, &detailSize) || !r.Take(s, "DETAILCOLOUR", false, &detailColour) ||
      !r.Take(s, "DETAILFLAGS", false, &detailFlags)) {
    return false;
  }
  if (!r.Finish(s)) return false;
  const std::string detail = UpperAscii(logo->detail);
  if (detail != "" && detail != "SLOGAN" && detail != "FEATURES") {
    return r.Fail(s.line, "[" + s.name + "] Detail= is Slogan, Features or nothing");
  }
  logo->detail = detail;
  if (logo->text.empty()) return true;  // no logo, and no detail with it
  const auto Check = [&](const std::string& value, bool ok, const char* what) {
    return ok || r.Fail(s.line, "[" + s.name + "] " + what + " (\"" + value + "\")");
  };
  if (!Check(logo->font, !logo->font.empty(), "needs Font=") ||
      !Check(size, IsNumber(size, 1, 200, &logo->size), "Size= is a point size from 1 to 200") ||
      !Check(colour, Numbers(colour, 3, 0, 255, logo->colour), "Colour= is red,green,blue from 0 to 255") ||
      !Check(flags, Numbers(flags, 2, 0, 1, logo->flags), "Flags= is two flags, 0 or 1")) {
    return false;
  }
  if (detail.empty()) return true;
  return Check(logo->detailFont, !logo->detailFont.empty(), "needs DetailFont=") &&
         Check(detailSize, IsNumber(detailSize, 1, 200, &logo->detailSize), "DetailSize= is a point size from 1 to 200") &&
         Check(detailColour, Numbers(detailColour, 3, 0, 255, logo->detailColour),
               "DetailColour= is red,green,blue from 0 to 255") &&
         Check(detailFlags, Numbers(detailFlags, 2, 0, 1, logo->detailFlags), "DetailFlags= is two flags, 0 or 1");
}

bool ReadFeatures(Reader& r, const Section& s, Product* out) {
  if (s.lines.size() > kMostFeatureLines) {
    return r.Fail(s.lines[kMostFeatureLines].line, "more than " + std::to_string(kMostFeatureLines) +
                                                       " feature lines: the logo has room for seven");
  }
  for (size_t i = 0; i < s.lines.size(); ++i) {
    const std::string& line = s.lines[i].value;
    if (line.rfind("[] ", 0) != 0 || line.size() < 4) return r.Fail(s.lines[i].line, "a feature line begins with \"[] \"");
    const bool last = i + 1 == s.lines.size();
    if (!last && line.back() != ',') return r.Fail(s.lines[i].line, "every feature line but the last ends with \",\"");
    if (last && line.back() == ',') return r.Fail(s.lines[i].line, "the last feature line ends without \",\"");
    out->features.push_back(line);
  }
  return true;
}

bool ReadGuess(Reader& r, bool association, const Entry& entry, ProductGuess* guess) {
  std::vector<std::string> parts = SplitAt(entry.value, ',');
  for (std::string& part : parts) part = TrimLine(part);
  const size_t n = parts.size();
  if (n != (association ? 4u : 5u) || !IsBareFileName(parts[0].c_str()) || parts[1].empty() ||
      (!association && parts[2].empty()) || !IsNumber(parts[n - 2], 0, 150, &guess->drop) ||
      !IsSafeRelativePath(parts[n - 1])) {
    return r.Fail(entry.line, association ? "Association= is PROFILE,EXTENSION,DROPPED,APPENDED"
                                          : "Profile= is PROFILE,SECTION,KEY,DROPPED,APPENDED");
  }
  guess->profile = parts[0];
  if (association) guess->extension = parts[1];
  else guess->section = parts[1], guess->key = parts[2];
  guess->tail = parts[n - 1];
  return true;
}

bool ReadDestination(Reader& r, Section& s, Product* out) {
  int line = 0;
  if (!r.Take(s, "FOLDER", true, &out->folder, &line)) return false;
  if (!IsSafeRelativePath(out->folder) || out->folder.find('\\') != std::string::npos || out->folder.size() > 100) {
    return r.Fail(line, "Folder= is one folder name (\"" + out->folder + "\")");
  }
  // The guesses in the file's order: each later one that finds something wins.
  std::map<int, std::pair<bool, Entry>> byLine;
  for (const auto& [key, entry] : s.entries) {
    if (key == "ASSOCIATION" || key == "PROFILE") byLine[entry.line] = {key == "ASSOCIATION", entry};
  }
  for (const auto& [at, guess] : byLine) {
    out->guesses.emplace_back();
    if (!ReadGuess(r, guess.first, guess.second, &out->guesses.back())) return false;
  }
  s.entries.erase("ASSOCIATION");
  s.entries.erase("PROFILE");
  return r.Finish(s);
}

bool ReadComponent(Reader& r, Section& s, Product* out) {
  ProductComponent component;
  component.section = TrimLine(s.name.substr(10));
  component.line = s.line;
  if (!IsComponentName(component.section)) return r.Fail(s.line, "\"" + component.section + "\" cannot name a component");
  for (const ProductComponent& other : out->components) {
    if (UpperAscii(other.section) == UpperAscii(component.section)) {
      return r.Fail(s.line, "[" + s.name + "] comes twice (see line " + std::to_string(other.line) + ")");
    }
  }
  std::string selected;
  int line = 0;
  if (!r.Take(s, "FOLDER", false, &component.folder, &line) || !r.Take(s, "DESCRIPTION", true, &component.description) ||
      !r.Take(s, "DESCRIPTIONFR", true, &component.descriptionFr) || !r.Take(s, "SELECTED", false, &selected) ||
      !r.Finish(s)) {
    return false;
  }
  const std::string& folder = component.folder;
  if (!folder.empty() && (folder.back() != '\\' || !IsSafeRelativePath(folder.substr(0, folder.size() - 1)) ||
                          !IsInstallablePath(folder.substr(0, folder.size() - 1)))) {
    return r.Fail(line, "Folder= is a folder below the destination ending with \"\\\", or nothing (\"" + folder + "\")");
  }
  if (UpperAscii(selected) != "YES" && UpperAscii(selected) != "NO" && !selected.empty()) {
    return r.Fail(s.line, "[" + s.name + "] Selected= is yes or no");
  }
  component.selected = UpperAscii(selected) == "YES";
  if (out->components.size() == kMostComponents) {
    return r.Fail(s.line, "more than " + std::to_string(kMostComponents) + " components: the options dialog has 15 rows");
  }
  out->components.push_back(component);
  return true;
}

bool ReadIcon(Reader& r, Section& s, Product* out) {
  ProductIcon icon;
  icon.file = TrimLine(s.name.substr(5));
  icon.line = s.line;
  if (!IsSafeRelativePath(icon.file) || !IsInstallablePath(icon.file)) {
    return r.Fail(s.line, "\"" + icon.file + "\" is no file of the destination");
  }
  return r.Take(s, "GROUP", true, &icon.group) && r.Take(s, "TITLE", true, &icon.title) &&
         r.Take(s, "DESCRIPTION", false, &icon.description) && r.Take(s, "GROUPFR", true, &icon.groupFr) &&
         r.Take(s, "TITLEFR", true, &icon.titleFr) && r.Take(s, "DESCRIPTIONFR", false, &icon.descriptionFr) &&
         r.Finish(s) && (out->icons.push_back(icon), true);
}

bool ReadProductSection(Reader& r, Section& s, Product* out) {
  int nameLine = 0, shortLine = 0, versionLine = 0, logLine = 0, sloganLine = 0, idLine = 0, downgradeLine = 0;
  std::string downgrade;
  if (!r.Take(s, "NAME", true, &out->name, &nameLine) || !r.Take(s, "SHORT", true, &out->shortName, &shortLine) ||
      !r.Take(s, "VERSION", true, &out->version, &versionLine) || !r.Take(s, "PUBLISHER", true, &out->publisher) ||
      !r.Take(s, "COPYRIGHT", true, &out->copyright) || !r.Take(s, "SETUPTITLE", true, &out->setupTitle) ||
      !r.Take(s, "BOXTITLE", true, &out->boxTitle) || !r.Take(s, "OPTIONSTITLE", true, &out->optionsTitle, &out->optionsTitleLine) ||
      !r.Take(s, "DESTINATIONTITLE", true, &out->destinationTitle, &out->destinationTitleLine) || !r.Take(s, "LOGFILE", true, &out->logFile, &logLine) ||
      !r.Take(s, "FINALFILE", false, &out->finalFile, &out->finalFileLine) ||
      !r.Take(s, "HTMLHELP", false, &out->htmlHelp, &out->htmlHelpLine) ||
      !r.Take(s, "SLOGAN", false, &out->slogan, &sloganLine) || !r.Take(s, "ID", false, &out->id, &idLine) ||
      !r.Take(s, "DOWNGRADE", false, &downgrade, &downgradeLine) || !r.Finish(s)) {
    return false;
  }
  // The icon question holds the name in 160 bytes; the uninstall entry is named so.
  if (!IsUninstallKey(out->name)) return r.Fail(nameLine, "Name= is 1 to 100 characters, no \"\\\"");
  if (!IsAssemblyName(out->shortName)) {
    return r.Fail(shortLine, "Short= is one word of letters, digits, \"-\" and \"_\" (at most 40)");
  }
  if (!IsDottedVersion(out->version)) return r.Fail(versionLine, "Version= is 1 to 4 numbers separated by dots (2.0)");
  if (out->id.empty()) out->id = DefaultIdentity(out->name, out->version);
  if (!IsUninstallKey(out->id)) return r.Fail(idLine, "Id= is 1 to 100 characters, no \"\\\"");
  if (UpperAscii(downgrade) != "YES" && UpperAscii(downgrade) != "NO" && !downgrade.empty()) {
    return r.Fail(downgradeLine, "Downgrade= is yes or no");
  }
  out->allowDowngrade = UpperAscii(downgrade) == "YES";
  if (!IsShortFileName(out->logFile)) return r.Fail(logLine, "LogFile= is a file name (8.3, no folder)");
  if (!out->finalFile.empty() && !IsSafeRelativePath(out->finalFile)) {
    return r.Fail(out->finalFileLine, "FinalFile= is a file of the destination, or nothing");
  }
  if (!out->htmlHelp.empty()) {
    const auto Ends = [](const std::string& name, const char* extension) {
      return name.size() > 4 && UpperAscii(name.substr(name.size() - 4)) == extension;
    };
    if (!IsSafeRelativePath(out->htmlHelp) || !Ends(out->htmlHelp, ".CHM")) {
      return r.Fail(out->htmlHelpLine, "HtmlHelp= is a .CHM file of the destination, or nothing");
    }
    // MAIN opens a final file as help when its name ends in HLP, as it is written.
    if (out->finalFile.size() < 4 || out->finalFile.compare(out->finalFile.size() - 4, 4, ".HLP") != 0) {
      return r.Fail(out->htmlHelpLine, "HtmlHelp= stands in for the help file FinalFile= names: FinalFile= is a .HLP");
    }
  }
  if (out->slogan.size() > kSloganRoom) {
    return r.Fail(sloganLine, "the slogan has " + std::to_string(out->slogan.size()) +
                                  " characters: one line under the logo holds 30");
  }
  return true;
}

}  // namespace

unsigned UnicodeOf(unsigned char cp1252) {
  if (cp1252 >= 0x80 && cp1252 < 0xA0 && kHighControls[cp1252 - 0x80]) return kHighControls[cp1252 - 0x80];
  return cp1252;
}

bool Utf8ToCp1252(const std::string& utf8, std::string* out, Cp1252Failure* failure) {
  out->clear();
  const auto Fail = [&](size_t at, size_t length, bool notUtf8) {
    if (failure) *failure = {at, length, notUtf8};
    return false;
  };
  for (size_t i = 0; i < utf8.size();) {
    const unsigned char lead = static_cast<unsigned char>(utf8[i]);
    unsigned code = lead;
    size_t length = 1;
    if (lead >= 0xC2 && lead <= 0xDF) code = lead & 0x1F, length = 2;
    else if (lead >= 0xE0 && lead <= 0xEF) code = lead & 0x0F, length = 3;
    else if (lead >= 0xF0 && lead <= 0xF4) code = lead & 0x07, length = 4;
    else if (lead >= 0x80) return Fail(i, 1, true);
    if (i + length > utf8.size()) return Fail(i, 1, true);
    for (size_t k = 1; k < length; ++k) {
      const unsigned char next = static_cast<unsigned char>(utf8[i + k]);
      if ((next & 0xC0) != 0x80) return Fail(i, 1, true);
      code = code << 6 | (next & 0x3F);
    }
    if (length == 3 && code < 0x800) return Fail(i, 1, true);  // an overlong form
    char c = 0;
    // Four-byte characters lie beyond the page anyway.
    if (length == 4 || !ToCp1252(code, &c)) return Fail(i, length, false);
    *out += c;
    i += length;
  }
  return true;
}

bool ParseProduct(const std::string& text, const std::string& name, Product* out, std::string* error) {
  *out = Product();
  out->path = name;
  Reader r(name, error);
  std::vector<Section> sections;
  if (!r.Split(text, &sections)) return false;
  std::map<std::string, int> seen;
  bool product = false, destination = false;
  for (Section& s : sections) {
    const std::string u = UpperAscii(s.name);
    const bool many = u.rfind("COMPONENT ", 0) == 0 || u.rfind("ICON ", 0) == 0;
    if (!many && !seen.insert({u, s.line}).second) {
      return r.Fail(s.line, "[" + s.name + "] comes twice (see line " + std::to_string(seen[u]) + ")");
    }
    bool ok = true;
    if (u == "PRODUCT") ok = ReadProductSection(r, s, out), product = true;
    else if (u == "FEATURES") ok = ReadFeatures(r, s, out);
    else if (u == "LOGO INIT") ok = ReadLogo(r, s, &out->init);
    else if (u == "LOGO CHOICE") ok = ReadLogo(r, s, &out->choice);
    else if (u == "LOGO COPY") ok = ReadLogo(r, s, &out->copy);
    else if (u == "DESTINATION") ok = ReadDestination(r, s, out), destination = true;
    else if (u.rfind("COMPONENT ", 0) == 0) ok = ReadComponent(r, s, out);
    else if (u.rfind("ICON ", 0) == 0) ok = ReadIcon(r, s, out);
    else {
      return r.Fail(s.line, "unknown section [" + s.name +
                                "] (Product, Features, Logo Init, Logo Choice, Logo Copy, Destination, Component NAME, "
                                "Icon FILE)");
    }
    if (!ok) return false;
  }
  if (!product) return r.Fail(0, "no [Product] section");
  if (!destination) return r.Fail(0, "no [Destination] section");
  if (out->components.empty()) return r.Fail(0, "no [Component NAME] section: MAIN would offer nothing");
  for (const ProductLogo* logo : {&out->init, &out->choice, &out->copy}) {
    if (logo->text.empty()) continue;
    if (logo->detail == "SLOGAN" && out->slogan.empty()) return r.Fail(0, "a logo shows the slogan, and Slogan= is empty");
    if (logo->detail == "FEATURES" && out->features.empty()) return r.Fail(0, "a logo shows the features, and [Features] is empty");
  }
  return true;
}

bool ReadProduct(const std::string& path, Product* out, std::string* error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    *error = path + ": cannot be read";
    return false;
  }
  std::ostringstream text;
  text << in.rdbuf();
  return ParseProduct(text.str(), path, out, error);
}
