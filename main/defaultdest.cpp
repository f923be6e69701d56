#include "defaultdest.h"

#include <windows.h>

#include <cstring>
#include <initializer_list>

#include "insteng.h"
#include "products.h"

namespace {

// Drops `drop` characters from the end of `text`, appends `tail`, lets the engine make
// a directory name of it and stores it upper-cased; false (nothing stored) when the
// text is shorter than `drop` or a result does not fit.
bool TakeSource(const char* text, size_t drop, const char* tail) {
  const size_t length = std::strlen(text);
  if (length == 0 || length < drop) return false;
  char working[kMainDirSize];
  const size_t kept = length - drop;
  if (kept + std::strlen(tail) >= sizeof working) return false;
  std::memcpy(working, text, kept);
  std::strcpy(working + kept, tail);
  const char* formatted = FORMATFILENAMEVALID(working, 1);
  if (!formatted || std::strlen(formatted) >= kMainDirSize) return false;
  std::strcpy(DestinationDir, formatted);
  CharUpperA(DestinationDir);
  return true;
}

void FromGuess(const DestinationGuess& guess) {
  if (!DOESFILEEXIST(guess.Profile, 0)) return;
  if (*guess.Key) {
    char value[98] = "";
    GetPrivateProfileStringA(guess.Section, guess.Key, "", value, sizeof value, guess.Profile);
    TakeSource(value, guess.Drop, guess.Tail);
    return;
  }
  const char* association = GETWINFILEASSOCIATION(guess.Extension);
  if (association) TakeSource(association, guess.Drop, guess.Tail);
}

}  // namespace

void ProposeDestination() {
  DestinationDir[0] = '\0';
  for (int i = 0; i < kGuessCount; ++i) FromGuess(DestinationGuesses[i]);
  if (DestinationDir[0]) return;
  char windows[178] = "";
  const UINT length = GetWindowsDirectoryA(windows, sizeof windows);
  if (length < 3 || length >= sizeof windows) windows[0] = '\0';
  windows[3] = '\0';
  // The product file keeps the folder short enough for the root, itself and "\".
  std::strcpy(DestinationDir, windows);
  std::strncat(DestinationDir, DefaultFolder, kMainDirSize - 6);
  std::strcat(DestinationDir, "\\");
}

void ComposePrompt(int16_t languageId, const char* productName, char* out, size_t size) {
  const char* first = languageId == 1 ? "Indiquer le répertoire ou vous souhaitez installer "
                                       : "Please, give the directory in which you want to install ";
  const char* last = languageId == 1 ? " et cliquer sur OK:" : " and click on OK";
  if (size == 0) return;
  out[0] = '\0';
  for (const char* piece : {first, productName, last}) {
    std::strncat(out, piece, size - 1 - std::strlen(out));
  }
}
