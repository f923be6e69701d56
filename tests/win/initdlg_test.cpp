// MAIN's first box against the recording engine: its text, read back from the window
// and measured in its own font, in both languages.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "dialogfit.h"
#include "initdlg.h"
#include "mainres.h"
#include "msgboxscript.h"
#include "session.h"

namespace {

void SetLanguage(const char* value) { WriteProfileStringA("intl", "sLanguage", value); }

// The box closes itself once the engine is set up, before a test's own messages come:
// it is looked at as it is destroyed, with everything the set-up wrote into it.
struct Seen {
  std::string misfits = "not seen", text;
  LONG weight = 0;
} Last;

LRESULT CALLBACK LookBeforeDestroy(int code, WPARAM wParam, LPARAM lParam) {
  const HWND window = reinterpret_cast<HWND>(wParam);
  if (code == HCBT_DESTROYWND && !GetParent(window) && GetDlgItem(window, IDC_INITTEXT)) {
    Last.misfits = TextsThatDoNotFit(window);
    Last.text = ItemText(window, IDC_INITTEXT);
    Last.weight = FontWeight(window, IDC_INITTEXT);
  }
  return CallNextHookEx(nullptr, code, wParam, lParam);
}

TEST(InitDialog, ItsTextFitsInBothLanguagesInTheNormalWeight) {
  RecorderSession engine;
  HHOOK hook = SetWindowsHookExA(WH_CBT, &LookBeforeDestroy, nullptr, GetCurrentThreadId());
  for (const char* language : {"ENU", "FRA"}) {
    SCOPED_TRACE(language);
    SetLanguage(language);
    Last = Seen{};
    CInitDlg dialog;
    dialog.DoModal();
    EXPECT_EQ("", Last.misfits);
    EXPECT_EQ(language[0] == 'F' ? "Initialisation, veuillez patienter..." : "Initialization, please wait...",
              Last.text);
    EXPECT_EQ(400, Last.weight);
  }
  UnhookWindowsHookEx(hook);
  SetLanguage("ENU");
}

}  // namespace
