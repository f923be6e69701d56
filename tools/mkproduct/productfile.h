// The product file: every value MAIN is built with (its titles, logo sets, components,
// icons and proposed destination) and the names the five programs carry, in one
// INI-like text a vendor writes (demo/lexiloom.product shows every line). mkproduct
// makes MAIN's tables of it at build time; mkdisks holds a manifest against it.
//
// The file is UTF-8; every text is kept in code page 1252, the programs' own, and a
// character that page lacks is refused with its line. Rules the windows need (the
// slogan on one line of the logo, the feature list's form, the options dialog's 15
// rows) are checked here, each refusal "FILE:LINE: why".
#pragma once
#include <string>
#include <vector>

struct ProductLogo {
  std::string text, font, detail, detailFont;  // detail: the slogan, the features or ""
  int size = 0, detailSize = 0;
  int colour[3] = {0, 0, 0}, detailColour[3] = {0, 0, 0};  // red, green, blue
  int flags[2] = {0, 0}, detailFlags[2] = {0, 0};
};

struct ProductComponent {
  std::string section, folder, description, descriptionFr;
  bool selected = false;
  int line = 0;
};

struct ProductIcon {
  std::string file, group, title, description, groupFr, titleFr, descriptionFr;
  int line = 0;
};

// A guess at the destination from a development environment: when `profile` exists,
// the association of `extension` (or, with `key`, that value of `section` in the
// profile), less its last `drop` characters, followed by `tail`.
struct ProductGuess {
  std::string profile, extension, section, key, tail;
  int drop = 0;
};

struct Product {
  std::string path;
  std::string name, shortName, version, publisher, copyright;
  // What its versions share: the key of its Add/Remove Programs entry (Id=; by default
  // the name less a final " VERSION", formats/productidentity.h).
  std::string id;
  bool allowDowngrade = false;  // Downgrade=yes: installs over a newer version too
  std::string setupTitle, boxTitle, optionsTitle, destinationTitle, logFile, finalFile;
  // HtmlHelp=: the .CHM that stands in for the final file, a .HLP, and its Start menu
  // item where Windows has no WinHelp viewer (Vista on); empty: the .HLP everywhere.
  std::string htmlHelp;
  std::string slogan;
  std::vector<std::string> features;
  ProductLogo init, choice, copy;
  std::string folder;  // the default destination's folder under the Windows drive's root
  std::vector<ProductGuess> guesses;
  std::vector<ProductComponent> components;
  std::vector<ProductIcon> icons;
  int finalFileLine = 0, htmlHelpLine = 0, optionsTitleLine = 0, destinationTitleLine = 0;
};

// The options dialog's rows.
constexpr size_t kMostComponents = 15;
// The slogan's room: one line under the logo.
constexpr size_t kSloganRoom = 30;
// The feature list's room under the logo while the files are copied.
constexpr size_t kMostFeatureLines = 7;

// Reads a product file's text; false with "NAME:LINE: why" in `error`. `name` is what
// the messages call the file.
bool ParseProduct(const std::string& text, const std::string& name, Product* out, std::string* error);

// Reads a product file from disk.
bool ReadProduct(const std::string& path, Product* out, std::string* error);

// Where a text failed to convert: the bytes of its first character that did (`length`
// of them from `at`), and whether they are no UTF-8 at all, or a character the page lacks.
struct Cp1252Failure {
  size_t at = 0, length = 0;
  bool notUtf8 = false;
};

// The text in code page 1252 (one byte a character); false for text that is not UTF-8
// or holds a character the page lacks, with where in `failure` when asked.
bool Utf8ToCp1252(const std::string& utf8, std::string* out, Cp1252Failure* failure = nullptr);

// The Unicode character of a code page 1252 byte.
unsigned UnicodeOf(unsigned char cp1252);
