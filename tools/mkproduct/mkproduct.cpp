// mkproduct PRODUCT OUTDIR [TEMPLATE.in ...]: what the build makes of a product file.
//   OUTDIR/producttables.h, producttables.cpp  MAIN's tables
//   OUTDIR/productinfo.h                       the names the resource scripts use
//   OUTDIR/producttext.cpp                     the file itself, for mkdisks
//   OUTDIR/NAME for each TEMPLATE NAME.in      @NAME@, @SHORT@, @VERSION4@ replaced
// A product file that is refused stops the build with "PRODUCT:LINE: why".
// Everything written is ASCII: other characters are octal escapes of their code page
// 1252 byte, so no compiler's character set changes them.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "productfile.h"

namespace fs = std::filesystem;

namespace {

// A C string literal; with `rc`, as a resource script writes one ("" for a quote).
std::string Quoted(const std::string& text, bool rc = false) {
  std::string out = "\"";
  for (const char c : text) {
    const unsigned char u = static_cast<unsigned char>(c);
    if (c == '"') out += rc ? "\"\"" : "\\\"";
    else if (c == '\\') out += "\\\\";
    else if (c == '\n') out += "\\n";
    else if (u < 0x20 || u >= 0x7F || c == '?') {
      char octal[8];
      std::snprintf(octal, sizeof octal, "\\%03o", u);
      out += octal;
    } else {
      out += c;
    }
  }
  return out + "\"";
}

std::string Colour(const int rgb[3]) {
  char text[16];
  std::snprintf(text, sizeof text, "0x00%02X%02X%02X", rgb[2], rgb[1], rgb[0]);
  return text;
}

std::string Joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += (text.empty() ? "" : "\n") + line;
  return text;
}

// "2.0" as the four numbers of a version resource.
std::vector<std::string> FourNumbers(const std::string& version) {
  std::vector<std::string> parts;
  std::stringstream in(version);
  for (std::string part; std::getline(in, part, '.');) parts.push_back(std::to_string(std::stoi(part)));
  while (parts.size() < 4) parts.push_back("0");
  return parts;
}

std::string Logo(const char* name, const ProductLogo& logo) {
  const std::string detail = logo.detail == "SLOGAN" ? "kSlogan" : logo.detail == "FEATURES" ? "kFeatures" : "\"\"";
  std::ostringstream out;
  out << "const LogoSet " << name << "LogoSet = {" << Quoted(logo.text) << ", " << Quoted(logo.font) << ", " << detail
      << ", " << Quoted(logo.detailFont) << "};\n";
  out << "const LogoStyle " << name << "LogoStyle = {" << logo.size << ", " << Colour(logo.colour) << ", "
      << logo.flags[0] << ", " << logo.flags[1] << ", " << logo.detailSize << ", " << Colour(logo.detailColour) << ", "
      << logo.detailFlags[0] << ", " << logo.detailFlags[1] << "};\n";
  return out.str();
}

std::string TablesHeader(const Product& p) {
  std::ostringstream out;
  out << "// Made by mkproduct from " << Quoted(p.path) << ": change that file, not this one.\n#pragma once\n\n"
      << "constexpr int kComponentCount = " << p.components.size() << ";\n"
      << "constexpr int kIconCount = " << p.icons.size() << ";\n"
      << "constexpr int kGuessCount = " << p.guesses.size() << ";\n";
  return out.str();
}

std::string Tables(const Product& p) {
  std::ostringstream out;
  out << "// Made by mkproduct from " << Quoted(p.path) << ": change that file, not this one.\n"
      << "#include \"products.h\"\n\n";
  const std::pair<const char*, const std::string*> strings[] = {
      {"ProductName", &p.name},          {"SetupTitle", &p.setupTitle},
      {"BoxTitle", &p.boxTitle},         {"OptionsTitle", &p.optionsTitle},
      {"DestinationTitle", &p.destinationTitle}, {"LogFileName", &p.logFile},
      {"FinalFile", &p.finalFile},       {"HtmlHelpFile", &p.htmlHelp},
      {"DefaultFolder", &p.folder},
      {"ProductVersion", &p.version}};
  for (const auto& [name, value] : strings) out << "const char " << name << "[] = " << Quoted(*value) << ";\n";
  out << "const bool AllowDowngrade = " << (p.allowDowngrade ? "true" : "false") << ";\n";
  out << "\nnamespace {\nconst char kSlogan[] = " << Quoted(p.slogan) << ";\nconst char kFeatures[] = "
      << Quoted(Joined(p.features)) << ";\n}  // namespace\n\n";
  out << Logo("Init", p.init) << Logo("Choice", p.choice) << Logo("Copy", p.copy);
  out << "\nComponentEntry ComponentTable[kComponentCount] = {\n";
  for (const ProductComponent& c : p.components) {
    out << "    {0, 0, " << Quoted(c.section) << ", " << Quoted(c.folder) << ", " << Quoted(c.description) << ", "
        << Quoted(c.descriptionFr) << "},\n";
  }
  out << "};\nconst uint16_t ComponentDefaults[kComponentCount] = {";
  for (const ProductComponent& c : p.components) out << (c.selected ? "kComponentSelected, " : "0, ");
  out << "};\n\n";
  // An empty table still needs one element; the counts say how many are in use.
  out << "const IconEntry IconTable[] = {\n";
  for (const ProductIcon& i : p.icons) {
    out << "    {" << Quoted(i.file) << ", " << Quoted(i.group) << ", " << Quoted(i.title) << ", " << Quoted(i.description)
        << ", " << Quoted(i.groupFr) << ", " << Quoted(i.titleFr) << ", " << Quoted(i.descriptionFr) << "},\n";
  }
  if (p.icons.empty()) out << "    {},\n";
  out << "};\n\nconst DestinationGuess DestinationGuesses[] = {\n";
  for (const ProductGuess& g : p.guesses) {
    out << "    {" << Quoted(g.profile) << ", " << Quoted(g.extension) << ", " << Quoted(g.section) << ", "
        << Quoted(g.key) << ", " << g.drop << ", " << Quoted(g.tail) << "},\n";
  }
  if (p.guesses.empty()) out << "    {},\n";
  out << "};\n";
  return out.str();
}

std::string Info(const Product& p) {
  const std::vector<std::string> v = FourNumbers(p.version);
  std::ostringstream out;
  out << "// Made by mkproduct from " << Quoted(p.path) << ": change that file, not this one.\n"
      << "#define LX_COMPANY " << Quoted(p.publisher, true) << "\n"
      << "#define LX_PRODUCT_NAME " << Quoted(p.name, true) << "\n"
      << "#define LX_SHORT_NAME " << Quoted(p.shortName, true) << "\n"
      << "#define LX_VERSION " << v[0] << ", " << v[1] << ", " << v[2] << ", " << v[3] << "\n"
      << "#define LX_VERSION_TEXT \"" << v[0] << "." << v[1] << "." << v[2] << "." << v[3] << "\"\n"
      << "#define LX_PRODUCT_VERSION_TEXT " << Quoted(p.version, true) << "\n"
      << "#define LX_COPYRIGHT " << Quoted(p.copyright, true) << "\n"
      // What Properties and the elevation prompt call each program.
      << "#define LX_SETUP_DESCRIPTION " << Quoted(p.name + " Setup", true) << "\n"
      << "#define LX_MAIN_DESCRIPTION " << Quoted(p.name + " Setup application", true) << "\n"
      << "#define LX_UNINSTALL_DESCRIPTION " << Quoted(p.name + " Uninstall", true) << "\n"
      << "#define LX_ENGINE_DESCRIPTION " << Quoted(p.shortName + " setup engine", true) << "\n"
      << "#define LX_UNSQZ_DESCRIPTION " << Quoted(p.shortName + " decompression library", true) << "\n";
  return out.str();
}

std::string Text(const Product& p, const std::string& text) {
  std::ostringstream out;
  out << "// Made by mkproduct: the product file MAIN was built from, for mkdisks.\n"
      << "extern const char kBuiltProductPath[] = " << Quoted(p.path) << ";\n"
      << "extern const char kBuiltProductText[] =\n";
  // The bytes as they are in the file (UTF-8), a line a literal: the reader converts them.
  for (size_t start = 0; start < text.size();) {
    const size_t newline = text.find('\n', start);
    const size_t end = newline == std::string::npos ? text.size() : newline + 1;
    out << "    " << Quoted(text.substr(start, end - start)) << "\n";
    start = end;
  }
  out << "    \"\";\n";
  return out.str();
}

std::string Replaced(std::string text, const Product& p) {
  const std::vector<std::string> v = FourNumbers(p.version);
  // XML: the manifests are UTF-8 and hold the names as text.
  auto Xml = [](const std::string& cp1252) {
    std::string out;
    for (const char c : cp1252) {
      const unsigned char u = static_cast<unsigned char>(c);
      if (c == '&') out += "&amp;";
      else if (c == '<') out += "&lt;";
      else if (c == '>') out += "&gt;";
      else if (c == '"') out += "&quot;";
      else if (u >= 0x80) out += "&#" + std::to_string(UnicodeOf(u)) + ";";
      else out += c;
    }
    return out;
  };
  const std::pair<std::string, std::string> fields[] = {
      {"@NAME@", Xml(p.name)}, {"@SHORT@", p.shortName}, {"@VERSION4@", v[0] + "." + v[1] + "." + v[2] + "." + v[3]}};
  for (const auto& [field, value] : fields) {
    for (size_t at = text.find(field); at != std::string::npos; at = text.find(field, at + value.size())) {
      text.replace(at, field.size(), value);
    }
  }
  return text;
}

bool Write(const fs::path& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
  out.close();
  if (out) return true;
  std::fprintf(stderr, "mkproduct: %s cannot be written\n", path.string().c_str());
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: mkproduct PRODUCT OUTDIR [TEMPLATE.in ...]\n");
    return 2;
  }
  Product product;
  std::string error;
  if (!ReadProduct(argv[1], &product, &error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  std::ifstream in(argv[1], std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  const fs::path out = argv[2];
  std::error_code ignored;
  fs::create_directories(out, ignored);
  bool ok = Write(out / "producttables.h", TablesHeader(product)) && Write(out / "producttables.cpp", Tables(product)) &&
            Write(out / "productinfo.h", Info(product)) && Write(out / "producttext.cpp", Text(product, text.str()));
  for (int i = 3; ok && i < argc; ++i) {
    std::ifstream templ(argv[i], std::ios::binary);
    std::ostringstream body;
    body << templ.rdbuf();
    const fs::path name = fs::path(argv[i]).stem();  // NAME.in gives NAME
    ok = templ && Write(out / name, Replaced(body.str(), product));
    if (!templ) std::fprintf(stderr, "mkproduct: %s cannot be read\n", argv[i]);
  }
  return ok ? 0 : 1;
}
