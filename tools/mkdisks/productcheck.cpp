#include "productcheck.h"

#include <filesystem>
#include <map>
#include <set>
#include <utility>
#include <vector>

#include "filebytes.h"
#include "textline.h"
#include "textroom.h"

namespace fs = std::filesystem;

extern const char kBuiltProductPath[];
extern const char kBuiltProductText[];

namespace {

const ProductComponent* Offered(const Product& product, const std::string& section) {
  for (const ProductComponent& component : product.components) {
    if (UpperAscii(component.section) == UpperAscii(section)) return &component;
  }
  return nullptr;
}

// The value of the manifest (given at `line`), or the product's when the manifest has
// none.
bool Agree(Manifest* m, const char* key, int line, std::string* value, const std::string& product, std::string* error) {
  if (value->empty()) *value = product;
  if (*value == product) return true;
  *error = m->path + ":" + std::to_string(line) + ": [Product] " + key + "=" + *value + ", and the product file " +
           m->product.path + " says " + product;
  return false;
}

// Each file of the destination (with the components' folders) from one component only;
// `placed` gets them all.
bool OneSourceForEachFile(Manifest* m, bool own, std::set<std::string>* names, std::string* error) {
  std::map<std::string, std::pair<const ManifestComponent*, int>> placed;
  for (const ManifestComponent& component : m->components) {
    const ProductComponent* offered = Offered(m->product, component.section);
    const std::string folder = offered ? offered->folder : "";
    for (const ManifestFile& file : component.files) {
      const auto [at, fresh] = placed.insert({UpperAscii(folder + file.destination), {&component, file.line}});
      names->insert(at->first);
      if (fresh) continue;
      const std::string why = m->path + ":" + std::to_string(file.line) + ": " + folder + file.destination +
                              " is in [Component " + at->second.first->section + "] too (line " +
                              std::to_string(at->second.second) +
                              "): installed into one folder, the second replaces the first";
      if (own) {
        *error = why;
        return false;
      }
      m->warnings.push_back(why);
    }
  }
  return true;
}

// The final file, its HTML Help and every icon's file installed by some component.
bool InstallsWhatIsOffered(const Manifest* m, const std::set<std::string>& placed, std::string* error) {
  const auto Installed = [&](const std::string& name) { return placed.count(UpperAscii(name)) > 0; };
  if (!m->product.finalFile.empty() && !Installed(m->product.finalFile)) {
    *error = m->product.path + ":" + std::to_string(m->product.finalFileLine) + ": the final file " +
             m->product.finalFile + " is installed by no component of " + m->path;
    return false;
  }
  if (!m->product.htmlHelp.empty() && !Installed(m->product.htmlHelp)) {
    *error = m->product.path + ":" + std::to_string(m->product.htmlHelpLine) + ": the HTML Help file " +
             m->product.htmlHelp + " is installed by no component of " + m->path;
    return false;
  }
  for (const ProductIcon& icon : m->product.icons) {
    if (Installed(icon.file)) continue;
    *error = m->product.path + ":" + std::to_string(icon.line) + ": [Icon " + icon.file +
             "] is for a file no component of " + m->path + " installs";
    return false;
  }
  return true;
}

bool SameComponents(Manifest* m, bool own, std::string* error) {
  for (const ManifestComponent& component : m->components) {
    if (Offered(m->product, component.section)) continue;
    if (own) {
      *error = m->path + ":" + std::to_string(component.line) + ": [Component " + component.section +
               "] is no component of the product file " + m->product.path + ": MAIN would never install it";
      return false;
    }
    m->warnings.push_back(m->path + ": [Component " + component.section +
                          "] is no component this build of MAIN offers (" + m->product.path +
                          "): it is never installed");
  }
  for (const ProductComponent& offered : m->product.components) {
    bool there = false;
    for (const ManifestComponent& component : m->components) {
      there = there || UpperAscii(component.section) == UpperAscii(offered.section);
    }
    if (there) continue;
    if (own) {
      *error = m->product.path + ":" + std::to_string(offered.line) + ": MAIN offers the component " +
               offered.section + ", which " + m->path + " lacks: choosing it makes the installation fail";
      return false;
    }
    m->warnings.push_back(m->path + ": MAIN offers the component " + offered.section +
                          ", which the manifest lacks: choosing it makes the installation fail");
  }
  return true;
}

// The value of the version resource's string `key` in a program's bytes, in code page
// 1252 ("" when it has none): the String block (length, value length in characters,
// type 1, the key in UTF-16 and its NUL, padded to 4 bytes, then the value).
std::string VersionString(const std::string& image, const std::string& key) {
  std::string wide;
  for (const char c : key) wide += std::string{c, '\0'};
  wide += std::string(2, '\0');
  const auto Word = [&](size_t at) {
    return static_cast<unsigned>(static_cast<unsigned char>(image[at])) |
           static_cast<unsigned>(static_cast<unsigned char>(image[at + 1])) << 8;
  };
  for (size_t at = image.find(wide); at != std::string::npos; at = image.find(wide, at + 1)) {
    if (at < 6 || Word(at - 2) != 1) continue;
    const size_t characters = Word(at - 4), value = at - 6 + ((6 + wide.size() + 3) & ~size_t{3});
    if (characters == 0 || value + 2 * characters > image.size()) continue;
    std::string text;
    for (size_t i = 0; i + 1 < characters; ++i) {
      const unsigned code = Word(value + 2 * i);
      char c = '?';
      for (unsigned b = 1; b < 256; ++b) {
        if (UnicodeOf(static_cast<unsigned char>(b)) == code) c = static_cast<char>(b);
      }
      text += c;
    }
    return text;
  }
  return "";
}

}  // namespace

bool ProgramsAreTheProducts(const Manifest& m, std::string* error) {
  // SETUP.EXE, UNSQZ.DLL, UNINSTAL.EXE and DOWNLOAD.EXE come from Programs; MAIN.EXE and INSTENG.DLL
  // wherever [System] takes them from.
  std::vector<std::pair<std::string, int>> programs = {{(fs::path(m.programs) / "SETUP.EXE").string(), 0},
                                                       {(fs::path(m.programs) / "UNSQZ.DLL").string(), 0}};
  if (m.uninstall) programs.push_back({(fs::path(m.programs) / "UNINSTAL.EXE").string(), 0});
  // The single download's program (--exe), where the build made one.
  programs.push_back({(fs::path(m.programs) / "DOWNLOAD.EXE").string(), 0});
  for (const ManifestFile& file : m.system) {
    const std::string name = UpperAscii(file.destination);
    if (name == "MAIN.EXE" || name == "INSTENG.DLL") programs.push_back({file.source, file.line});
  }
  for (const auto& [path, line] : programs) {
    std::string image;
    if (!ReadFileBytes(path, &image)) continue;  // a missing one is named where it is packed
    const std::string name = VersionString(image, "ProductName"), version = VersionString(image, "ProductVersion");
    if (name.empty() || (name == m.product.name && (version.empty() || version == m.product.version))) continue;
    const auto Named = [](const std::string& product, const std::string& itsVersion) {
      return "\"" + product + "\"" + (itsVersion.empty() ? "" : " " + itsVersion);
    };
    *error = (line ? m.path + ":" + std::to_string(line) + ": " : std::string()) + path + " is a program of " +
             Named(name, version) + ", not of " + m.product.path + " (" + Named(m.product.name, m.product.version) +
             "): build the programs from it (LX_PRODUCT)" +
             (m.productFile.empty() ? ", or name the product file they were built from (ProductFile=)" : "");
    return false;
  }
  return true;
}

bool HoldAgainstProduct(Manifest* m, std::string* error) {
  const bool own = !m->productFile.empty();
  std::string failed;
  // A product file that is not there is the manifest's mistake, named at its line.
  std::error_code missing;
  if (own && !fs::is_regular_file(m->productFile, missing)) {
    *error = m->path + ":" + std::to_string(m->productFileLine) + ": the product file " + m->productFile +
             " cannot be read";
    return false;
  }
  if (own ? !ReadProduct(m->productFile, &m->product, &failed)
          : !ParseProduct(kBuiltProductText, kBuiltProductPath, &m->product, &failed)) {
    *error = failed;
    return false;
  }
  if (own && (!Agree(m, "Name", m->nameLine, &m->name, m->product.name, error) ||
              !Agree(m, "Version", m->versionLine, &m->version, m->product.version, error) ||
              !Agree(m, "Publisher", m->publisherLine, &m->publisher, m->product.publisher, error) ||
              !Agree(m, "Id", m->idLine, &m->id, m->product.id, error))) {
    return false;
  }
  // Texts cut by their windows: errors for the product file the manifest names, warnings
  // for the one mkdisks was built with.
  const std::vector<std::string> wide = TextsTooWide(m->product);
  if (own && !wide.empty()) return *error = wide.front(), false;
  m->warnings.insert(m->warnings.end(), wide.begin(), wide.end());
  std::set<std::string> placed;
  return OneSourceForEachFile(m, own, &placed, error) && SameComponents(m, own, error) &&
         (!own || InstallsWhatIsOffered(m, placed, error));
}
