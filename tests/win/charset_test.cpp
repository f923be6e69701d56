// The programs' texts reach Windows as code page 1252 bytes.
#include <gtest/gtest.h>

#include <cstring>

#include "msgboxscript.h"

namespace {

TEST(Charset, AccentedTextsAreCp1252Bytes) {
  // In UTF-8 the accented letter would take two bytes and the length would be 25.
  const char* text = "Copie du fichier système";
  EXPECT_EQ(24u, std::strlen(text));  // one byte for è
  EXPECT_EQ('\xE8', text[21]);

  HWND window = CreateWindowA("STATIC", text, 0, 0, 0, 100, 20, nullptr, nullptr,
                              GetModuleHandleA(nullptr), nullptr);
  ASSERT_TRUE(window);
  wchar_t wide[64] = L"";
  // Reading back in UTF-16 shows how Windows understood the byte: one character, U+00E8.
  GetWindowTextW(window, wide, 64);
  EXPECT_STREQ(L"Copie du fichier syst\u00e8me", wide);
  DestroyWindow(window);
}

TEST(Charset, AMessageBoxShowsTheAccentedText) {
  MessageBoxScript script;
  // The answer is queued first, because MessageBoxA does not return until its box is closed.
  script.Answer(IDOK);
  MessageBoxA(nullptr, "Echec du transfert de fichier système.", "Setup", MB_OK | MB_ICONSTOP);
  ASSERT_EQ(1u, script.Boxes().size());
  EXPECT_EQ("Echec du transfert de fichier syst\xE8me.", script.Boxes()[0].text);
}

}  // namespace
