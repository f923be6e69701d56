// What SETUP.INF keeps of the product file for a change of the installation later
// (docs/setup-inf.md): each component's section, its folder below the destination and
// its description, in [Component NAME]; each Start-menu item, in [Icon FILE]. Plain C
// style, fixed buffers: the uninstaller reads them from the script the installation
// keeps; mkdisks writes them (formats/setupinf.h, WriteSetupInf). The engine's reader
// passes over these sections: they hold no files.
#pragma once
#include <cstddef>

constexpr int kInfMostComponents = 15;  // the options dialog's rows
constexpr int kInfMostIcons = 32;
constexpr size_t kInfPath = 260, kInfName = 128, kInfText = 600;

struct InfProductComponent {
  char section[kInfName];
  char folder[kInfPath];  // "" the destination itself, else ending with "\"
  char description[2][kInfText];  // English, French
};

// An item for `file` (relative to the destination); an empty English description makes
// a plain item; `htmlHelp` the .CHM it opens instead where Windows has no WinHelp viewer.
struct InfProductIcon {
  char file[kInfPath];
  char group[2][kInfName];
  char title[2][kInfName];
  char description[2][kInfText];
  char htmlHelp[kInfPath];
};

struct InfProduct {
  int components;
  InfProductComponent component[kInfMostComponents];
  int icons;
  InfProductIcon icon[kInfMostIcons];
};

// The value in the language (0 English, 1 French): a French value the same as the
// English one is left out of the script.
template <size_t N>
const char* InLanguage(const char (&value)[2][N], int language) {
  return language == 1 && value[1][0] ? value[1] : value[0];
}

// Reads the sections from a script's `length` bytes; false for one that names a folder
// or file that is no path below the destination (every part a bare file name), a
// value too long for its buffer or with a control character, a section given twice or
// more of them than the buffers hold.
bool ReadInfProduct(const char* text, size_t length, InfProduct* out);

// Whether `path` is a path below the destination: parts separated by "\", each a bare
// file name (filenames.h); with `folder`, "" or ending with "\".
bool IsInfProductPath(const char* path, bool folder);
