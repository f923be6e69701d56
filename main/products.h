// MAIN's product configuration: the product strings, the component and icon tables,
// the logo sets, and the run-time state that its dialogs share. The values are the
// product file's (demo/lexiloom.product unless the build is given another): the build
// makes producttables.cpp and the counts of producttables.h of it.
#pragma once
#include <windows.h>

#include <cstddef>
#include <cstdint>

#include "producttables.h"

// Directory strings of MAIN: 159 characters and the NUL.
constexpr size_t kMainDirSize = 160;

struct ComponentEntry {
  uint16_t Flags;  // bit 0: selected for installation
  int32_t SizeK;   // from GETSECTIONSIZE; 0 until the destination dialog fills it
  const char* Section;  // SETUP.INF section; empty: the row is not in use
  const char* SubDir;   // appended to DestinationDir; empty: DestinationDir itself
  const char* DescriptionEn;
  const char* DescriptionFr;
};
constexpr uint16_t kComponentSelected = 0x0001;

struct IconEntry {
  const char* File;  // relative to DestinationDir; the item is made only if it exists
  const char* GroupEn;
  const char* TitleEn;
  const char* DescriptionEn;  // also decides, in both languages, how the item is made
  const char* GroupFr;
  const char* TitleFr;
  const char* DescriptionFr;
};

struct LogoSet {
  const char* LogoText;
  const char* LogoFont;
  const char* DetailText;
  const char* DetailFont;
};

// The sizes, colours and flags with which a logo set is shown.
struct LogoStyle {
  int16_t LogoSize;
  COLORREF LogoColour;
  int16_t LogoFlag1, LogoFlag2;
  int16_t DetailSize;
  COLORREF DetailColour;
  int16_t DetailFlag1, DetailFlag2;
};

extern const char ProductName[];
extern const char SetupTitle[];
extern const char BoxTitle[];
extern const char OptionsTitle[];
extern const char DestinationTitle[];
extern const char LogFileName[];
extern const char FinalFile[];
// The .CHM that stands in for FinalFile, a .HLP, and its Start menu item where Windows
// has no WinHelp viewer; empty: none.
extern const char HtmlHelpFile[];
extern const char ProductVersion[];
// Whether the setup installs over a newer version of the product (Downgrade=yes).
extern const bool AllowDowngrade;

extern const LogoSet InitLogoSet, ChoiceLogoSet, CopyLogoSet;
extern const LogoStyle InitLogoStyle, ChoiceLogoStyle, CopyLogoStyle;

// kComponentCount rows (1 to 15), and the selection each starts with (Flags' bit 0).
extern ComponentEntry ComponentTable[kComponentCount];
extern const uint16_t ComponentDefaults[kComponentCount];
// kIconCount rows (perhaps none: then one unused row).
extern const IconEntry IconTable[];

// A guess at the destination from a development environment: when the profile file
// exists, the association of Extension (or, with a Key, that value of Section in the
// profile), less its last Drop characters, followed by Tail.
struct DestinationGuess {
  const char* Profile;
  const char* Extension;
  const char* Section;
  const char* Key;  // empty: the association
  size_t Drop;
  const char* Tail;
};
// kGuessCount rows, each later one that finds something winning (perhaps none: then
// one unused row).
extern const DestinationGuess DestinationGuesses[];
// The folder under the Windows drive's root when no guess finds anything.
extern const char DefaultFolder[];

// Shared run-time state.
extern int16_t LanguageId;   // 0 English, 1 French
extern int16_t EngineReady;  // what SETUPINITIALIZE answered
extern int32_t SelectedSize; // K
extern char SourceDir[kMainDirSize];
extern char StagingDir[kMainDirSize];
extern char DestinationDir[kMainDirSize];

// Hands a logo set to the engine: nothing at all when its logo text is empty; else the
// logo, the detail when its text is not empty, and the logo type 1.
void ShowLogoSet(const LogoSet& set, const LogoStyle& style);
