/*
 * Composes texts in bounded buffers and shows them through one message box call. The language is
 * looked up anew at each Tr call, so LanguageId must be set before the first message.
 */
#include "messages.h"

#include <cstring>
#include <initializer_list>

#include "setupglobals.h"
#include "tempbuf.h"
#include "toolkit.h"

const char* Tr(const char* english, const char* french) { return LanguageId == 1 ? french : english; }

int SetupMessage(const char* text, UINT buttons, HWND owner, const char* caption) {
  return MessageBoxA(owner, text, caption, buttons | MB_ICONSTOP);
}

bool SetupAsks(const char* text) { return SetupMessage(text, MB_YESNO) == IDYES; }

bool JoinText(char* out, size_t size, const char* a, const char* b, const char* c, const char* d,
              const char* e, const char* f) {
  if (!CopyBounded(out, size, a)) return false;
  for (const char* piece : {b, c, d, e, f}) {
    // A null piece is skipped, not taken as the end; one that does not fit discards the pieces
    // already joined.
    if (piece && !AppendBounded(out, size, piece)) {
      out[0] = '\0';
      return false;
    }
  }
  return true;
}

int RefusePath(const char* english, const char* french, const char* path) {
  // The 64 spare bytes take the closing sentence, at most 32 characters, and the NUL.
  TempBuffer text(std::strlen(Tr(english, french)) + std::strlen(path) + 64);
  if (text.ok()) {
    JoinText(text.get(), text.size(), Tr(english, french), path,
             Tr("\n\nSetup cannot go on from there.", "\n\nSetup ne peut pas continuer."));
    SetupMessage(text.get(), MB_OK);
  }
  return 0;
}
