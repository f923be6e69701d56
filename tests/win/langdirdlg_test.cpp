// The language and destination dialog against the recording engine, read back from
// its window: the default destination, the language texts, the field and OK.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <functional>

#include "dialogfit.h"
#include "langdirdlg.h"
#include "mainres.h"
#include "msgboxscript.h"
#include "products.h"
#include "readername.h"
#include "session.h"
#include "testfiles.h"

namespace {

// Each showing runs the dialog modally against scripted engine answers, and a callback reads or
// changes the controls while the window exists. Answers are keyed by engine function and argument
// and must be in place before the dialog runs; the engine's trace then shows which calls were made
// and in what order. LanguageId, DestinationDir and ComponentTable are globals that carry the
// state from one showing to the next, so the fixture puts them back before every test.
const char kPromptEn[] = "Please, give the directory in which you want to install Lexiloom 2.0 and click on OK";
const char kPromptFr[] = "Indiquer le répertoire ou vous souhaitez installer Lexiloom 2.0 et cliquer sur OK:";

// Ends in a backslash so that a file name can be appended. Its first three characters are the root
// of the Windows drive: "C:\WINDOWS\" gives "C:\".
std::string WindowsDir() {
  char dir[MAX_PATH];
  GetWindowsDirectoryA(dir, sizeof dir);
  return std::string(dir) + "\\";
}

class LangDir : public ::testing::Test {
 protected:
  void SetUp() override {
    LanguageId = 0;
    // An empty destination is what makes the next showing a first one, which works out a default
    // and asks for the sizes.
    DestinationDir[0] = '\0';
    // Clears each row's first two values and keeps its section, subdirectory and descriptions,
    // which the dialog still needs.
    for (ComponentEntry& row : ComponentTable) row = {0, 0, row.Section, row.SubDir, row.DescriptionEn, row.DescriptionFr};
    engine_.Answer("GETSECTIONSIZE", "MAIN", "120").Answer("GETSECTIONSIZE", "DOS", "80");
  }
  // The file lies in the real Windows directory, so a Path1 left behind would change the default
  // destination in a later test.
  void TearDown() override { DeleteFileA((WindowsDir() + "MSVC.INI").c_str()); }

  // Runs the dialog; `action` sees it once it is shown, and ends it.
  INT_PTR Run(std::function<void(HWND)> action) {
    // The callback has to end the dialog itself, or DoModal would not return.
    boxes_.OnDialog(std::move(action));
    CLangDirDlg dialog;
    return dialog.DoModal();
  }
  // Runs the dialog to read its field as it first comes up, then Abort.
  std::string ProposedDestination() {
    std::string shown;
    Run([&](HWND dialog) {
      shown = ItemText(dialog, IDC_DESTINATION);
      PressButton(dialog, IDCANCEL);
    });
    return shown;
  }

  RecorderSession engine_;
  MessageBoxScript boxes_;
};

TEST_F(LangDir, TheDefaultDestinationComesFromTheLastEnvironmentFound) {
  const struct {
    const char* name;
    bool vb, tcw, msvc;
    const char* path1;   // MSVC.INI's Path1, nullptr for none
    const char* frm;     // the FRM association
    std::string expected;
  } cases[] = {
      {"none", false, false, false, nullptr, "C:\\VB\\VB.EXE ^.FRM", WindowsDir().substr(0, 3) + "LXLM20\\"},
      {"VB", true, false, false, nullptr, "c:\\vb\\vb.exe ^.frm", "C:\\VB\\VB.EXE LXLM20\\"},
      {"VB, TCW", true, true, false, nullptr, "C:\\VB\\VB.EXE ^.FRM", "C:\\TCWIN\\BIN\\TCWLXLM20\\"},
      {"all, Path1", true, true, true, "C:\\MSVC\\BIN", "C:\\VB\\VB.EXE ^.FRM", "C:\\MSVC\\MFC\\LXLM20\\"},
      {"all, no Path1", true, true, true, nullptr, "C:\\VB\\VB.EXE ^.FRM", "C:\\TCWIN\\BIN\\TCWLXLM20\\"},
      {"VB too short", true, false, false, nullptr, "C:\\V", WindowsDir().substr(0, 3) + "LXLM20\\"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The round before left its default here, and a stored destination would be shown again
    // instead of a new one being worked out.
    DestinationDir[0] = '\0';
    engine_.Answer("DOESFILEEXIST", "VB.INI", c.vb ? "1" : "0")
        .Answer("DOESFILEEXIST", "TCW.INI", c.tcw ? "1" : "0")
        .Answer("DOESFILEEXIST", "MSVC.INI", c.msvc ? "1" : "0")
        .Answer("GETWINFILEASSOCIATION", "FRM", c.frm)
        .Answer("GETWINFILEASSOCIATION", "PRJ", "C:\\TCWIN\\BIN\\TCW.EXE ^.PRJ");
    // Removes the Path1 of an earlier row, since "all, no Path1" comes after the row that writes
    // one.
    DeleteFileA((WindowsDir() + "MSVC.INI").c_str());
    if (c.path1) WritePrivateProfileStringA("Microsoft Visual C++", "Path1", c.path1, "MSVC.INI");
    engine_.ClearTrace();
    EXPECT_EQ(c.expected, ProposedDestination());
    // The default is stored as soon as the dialog comes up: it is there although
    // ProposedDestination leaves with Cancel.
    EXPECT_EQ(c.expected, DestinationDir);
    if (c.path1) {
      // The engine is given the directory without its closing backslash, while the field shows it
      // with one.
      EXPECT_NE(std::string::npos, engine_.Trace().find("FORMATFILENAMEVALID(\"C:\\MSVC\\MFC\\LXLM20\", 1)"));
    }
  }
}

TEST_F(LangDir, TheFirstShowingAsksTheSizesAndSelectsTheMainFilesOnly) {
  // Selected beforehand, so that the 0 expected further down shows that the first showing cleared
  // it.
  ComponentTable[1].Flags = kComponentSelected;
  std::string caption, group, prompt, abort;
  Run([&](HWND dialog) {
    char text[128];
    GetWindowTextA(dialog, text, sizeof text);
    caption = text;
    group = ItemText(dialog, IDC_LANGUAGEGROUP);
    prompt = ItemText(dialog, IDC_PROMPT);
    abort = ItemText(dialog, IDCANCEL);
    EXPECT_EQ(prompt, ReaderName(GetDlgItem(dialog, IDC_DESTINATION)));  // what a screen reader calls the field
    EXPECT_EQ(static_cast<UINT>(BST_CHECKED), IsDlgButtonChecked(dialog, IDC_ENGLISH));
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(dialog, IDOK)));
    EXPECT_EQ(GetDlgItem(dialog, IDC_DESTINATION), GetFocus());
    // EM_GETSEL packs the start of the selection in the low word and its end in the high word, so
    // 0 and the length of the text mean that the whole field is selected.
    const DWORD selection = static_cast<DWORD>(SendDlgItemMessageA(dialog, IDC_DESTINATION, EM_GETSEL, 0, 0));
    EXPECT_EQ(0u, LOWORD(selection));
    EXPECT_EQ(ItemText(dialog, IDC_DESTINATION).size(), HIWORD(selection));  // all of it selected
    EXPECT_EQ(0, GetWindowLongA(dialog, GWL_STYLE) & WS_SYSMENU);
    PressButton(dialog, IDCANCEL);
  });
  EXPECT_EQ("Lexiloom 2.0\xA9", caption);
  EXPECT_EQ("Your language ", group);
  EXPECT_EQ(kPromptEn, prompt);
  EXPECT_EQ("&Abort", abort);
  EXPECT_EQ(120, ComponentTable[0].SizeK);
  EXPECT_EQ(80, ComponentTable[1].SizeK);
  EXPECT_EQ(kComponentSelected, ComponentTable[0].Flags);
  EXPECT_EQ(0, ComponentTable[1].Flags);

  // Once a destination is stored, it is shown and sizes and selection stay.
  std::strcpy(DestinationDir, "D:\\KEPT\\");
  // The same flag as before, but this time it must survive, because the destination is no longer
  // empty.
  ComponentTable[1].Flags = kComponentSelected;
  engine_.ClearTrace();
  EXPECT_EQ("D:\\KEPT\\", ProposedDestination());
  EXPECT_EQ(std::string::npos, engine_.Trace().find("GETSECTIONSIZE"));
  EXPECT_EQ(kComponentSelected, ComponentTable[1].Flags);
}

TEST_F(LangDir, SwitchingTheLanguageChangesTheGroupThePromptAndAbortOnly) {
  std::vector<std::string> seen;
  // Joins six texts with bars, in the order caption, group, prompt, Cancel button, OK button and
  // destination, so that one comparison covers what changes and what stays.
  auto look = [&seen](HWND dialog) {
    char caption[64];
    GetWindowTextA(dialog, caption, sizeof caption);
    seen.push_back(std::string(caption) + "|" + ItemText(dialog, IDC_LANGUAGEGROUP) + "|" +
                   ItemText(dialog, IDC_PROMPT) + "|" + ItemText(dialog, IDCANCEL) + "|" + ItemText(dialog, IDOK) +
                   "|" + ItemText(dialog, IDC_DESTINATION));
  };
  Run([&](HWND dialog) {
    // Typed text that is not the default: it has to come through both switches unchanged.
    SetDlgItemTextA(dialog, IDC_DESTINATION, "D:\\TYPED\\");
    // BM_CLICK acts like a mouse click, so the dialog gets the button's notification; merely
    // setting the check mark would not send it.
    SendDlgItemMessageA(dialog, IDC_FRENCH, BM_CLICK, 0, 0);
    look(dialog);
    SendDlgItemMessageA(dialog, IDC_ENGLISH, BM_CLICK, 0, 0);
    look(dialog);
    PressButton(dialog, IDCANCEL);
  });
  ASSERT_EQ(2u, seen.size());
  EXPECT_EQ(std::string("Lexiloom 2.0\xA9|Votre langage |") + kPromptFr + "|&Abandonner|OK|D:\\TYPED\\", seen[0]);
  EXPECT_EQ(std::string("Lexiloom 2.0\xA9|Your language |") + kPromptEn + "|&Abort|OK|D:\\TYPED\\", seen[1]);
  EXPECT_EQ(0, LanguageId);
  const std::string trace = engine_.Trace();
  // The engine is told of each switch, French as 1 and then English as 0.
  EXPECT_LT(trace.find("SETUPSETLANGUAGE(1)"), trace.find("SETUPSETLANGUAGE(0)"));
}

// In both languages every text fits its control, drawn in the control's own font; the
// buttons keep the bold dialog font, the other controls get the normal-weight copy.
TEST_F(LangDir, EveryTextFitsAndOnlyTheButtonsAreBold) {
  for (int language : {0, 1}) {
    SCOPED_TRACE(language);
    // Set before the dialog is created, so it comes up in this language without a click on a
    // language button.
    LanguageId = language;
    std::string misfits;
    std::vector<LONG> weights;
    Run([&](HWND dialog) {
      misfits = TextsThatDoNotFit(dialog);
      // The order matches the weights expected below: first the two buttons at 700, then the five
      // other controls at 400.
      for (int id : {IDOK, IDCANCEL, IDC_DESTINATION, IDC_LANGUAGEGROUP, IDC_ENGLISH, IDC_FRENCH, IDC_PROMPT}) {
        weights.push_back(FontWeight(dialog, id));
      }
      PressButton(dialog, IDCANCEL);
    });
    EXPECT_EQ("", misfits);
    EXPECT_EQ((std::vector<LONG>{700, 700, 400, 400, 400, 400, 400}), weights);
  }
}

TEST_F(LangDir, TypedLettersAreUpperCaseAndAnEmptyFieldDisablesOk) {
  std::string typed;
  bool enabledWhenEmpty = true, enabledAgain = false;
  Run([&](HWND dialog) {
    HWND field = GetDlgItem(dialog, IDC_DESTINATION);
    // Replacing the text sends a change notification at once, so the state of OK can be read on
    // the next line.
    SetWindowTextA(field, "");
    enabledWhenEmpty = IsWindowEnabled(GetDlgItem(dialog, IDOK));
    // Characters go in as WM_CHAR, the way the keyboard delivers them, since upper-casing is a
    // matter of input. The cast keeps a byte above 127 from turning into a negative number.
    for (char c : std::string("d:\\mine")) SendMessageA(field, WM_CHAR, static_cast<unsigned char>(c), 0);
    typed = ItemText(dialog, IDC_DESTINATION);
    enabledAgain = IsWindowEnabled(GetDlgItem(dialog, IDOK));
    PressButton(dialog, IDCANCEL);
  });
  EXPECT_EQ("D:\\MINE", typed);
  EXPECT_FALSE(enabledWhenEmpty);
  EXPECT_TRUE(enabledAgain);
}

// "Q:\BAD" is refused, reshaped to "Q:\BAD\" and refused again, so a box appears and the dialog
// stays open. "C:\GOOD" is refused as typed too, but "C:\GOOD\" is accepted and stored, and the
// dialog ends with OK.
TEST_F(LangDir, OkStoresWhatTheEngineAcceptsAfterReshapingAndRefusesTheRest) {
  engine_.Answer("ISFILENAME", "Q:\\BAD", "0")
      .Answer("FORMATFILENAMEVALID", "Q:\\BAD", "Q:\\BAD\\")
      .Answer("ISFILENAME", "Q:\\BAD\\", "0")
      .Answer("ISFILENAME", "C:\\GOOD", "0")
      .Answer("ISFILENAME", "C:\\GOOD\\", "1");
  std::string afterRefusal, stored;
  boxes_.Answer(IDOK);
  const INT_PTR result = Run([&](HWND dialog) {
    SetDlgItemTextA(dialog, IDC_DESTINATION, "Q:\\BAD");
    SendMessageA(dialog, WM_COMMAND, IDOK, 0);  // the box comes and is answered in here
    afterRefusal = ItemText(dialog, IDC_DESTINATION);
    // Copied now, because the accepted directory overwrites DestinationDir before the run is over.
    stored = DestinationDir;
    SetDlgItemTextA(dialog, IDC_DESTINATION, "C:\\GOOD");
    PressButton(dialog, IDOK);
  });
  EXPECT_EQ(IDOK, result);
  EXPECT_EQ("Q:\\BAD\\", afterRefusal);  // the reshaped text stays in the field
  EXPECT_EQ(WindowsDir().substr(0, 3) + "LXLM20\\", stored);  // unchanged by the refusal
  EXPECT_STREQ("C:\\GOOD\\", DestinationDir);
  ASSERT_EQ(1u, boxes_.Boxes().size());
  const SeenBox& box = boxes_.Boxes()[0];
  EXPECT_EQ("Directory name is not valid.\nIf you want to use sub directories\nthey must exist.\n", box.text);
  EXPECT_EQ("Lexiloom 2.0", box.caption);
  EXPECT_EQ(static_cast<UINT>(MB_ICONEXCLAMATION), box.icon);
  EXPECT_EQ(static_cast<UINT>(MB_OK), box.buttons);
}

TEST_F(LangDir, TheFieldGivesAtMost159CharactersAndEscAborts) {
  // 3 + 200 = 203 characters, 44 more than the field gives.
  const std::string longer = "C:\\" + std::string(200, 'A');
  engine_.Answer("ISFILENAME", "", "0");
  boxes_.Answer(IDOK);
  const INT_PTR result = Run([&](HWND dialog) {
    // The length limit of an edit control binds typing and pasting, not text set by the program,
    // so the field can hold all 203 characters and the cut has to come when it is read.
    SetDlgItemTextA(dialog, IDC_DESTINATION, longer.c_str());
    engine_.ClearTrace();
    SendMessageA(dialog, WM_COMMAND, IDOK, 0);
    PressKey(dialog, VK_ESCAPE);  // the dialog has no system menu: Esc is its Abort
  });
  EXPECT_EQ(IDCANCEL, result);
  // Position 0 means that this is the first engine call after the trace was cleared, made with
  // exactly the first 159 characters.
  EXPECT_EQ(0u, engine_.Trace().find("ISFILENAME(\"" + longer.substr(0, 159) + "\", 1, 2)"));
}

// A character the system's code page lacks comes as "?": the directory is refused as it
// is, never reshaped into another one, and the engine is not asked about it.
TEST_F(LangDir, ACharacterTheCodePageLacksIsRefusedNotDropped) {
  // One answer for the one box this refusal opens.
  boxes_.Answer(IDOK);
  std::string field;
  const INT_PTR result = Run([&](HWND dialog) {
    SetDlgItemTextA(dialog, IDC_DESTINATION, "C:\\??\\LXLM20\\");
    engine_.ClearTrace();
    SendMessageA(dialog, WM_COMMAND, IDOK, 0);
    field = ItemText(dialog, IDC_DESTINATION);
    PressKey(dialog, VK_ESCAPE);
  });
  EXPECT_EQ(IDCANCEL, result);
  EXPECT_EQ("C:\\??\\LXLM20\\", field);
  // The field is unchanged and the trace has no ISFILENAME call for this text, so the refusal came
  // from the dialog's own check.
  EXPECT_EQ(std::string::npos, engine_.Trace().find("ISFILENAME(\"C:\\??")) << engine_.Trace();
  ASSERT_EQ(1u, boxes_.Boxes().size());
  EXPECT_EQ("The directory name holds a character that Windows cannot give Setup in this language (it shows as "
            "?).\nChoose a name without it.",
            boxes_.Boxes()[0].text);
}

// Typed or pasted, a directory longer than the field's 159 characters is stopped at the
// limit, and the limit is said once.
TEST_F(LangDir, TypingPastTheLimitIsStoppedThereAndSaidOnce) {
  boxes_.Answer(IDOK);
  std::string field;
  const INT_PTR result = Run([&](HWND dialog) {
    SetDlgItemTextA(dialog, IDC_DESTINATION, "");
    const std::string pasted = "C:\\" + std::string(200, 'A');
    // EM_REPLACESEL inserts as a paste does and respects the limit: of the 203 characters, 159 go
    // in.
    SendDlgItemMessageA(dialog, IDC_DESTINATION, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(pasted.c_str()));
    // A second attempt on the full field. One box in all shows that the message is not repeated.
    SendDlgItemMessageA(dialog, IDC_DESTINATION, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>("B"));
    field = ItemText(dialog, IDC_DESTINATION);
    PressKey(dialog, VK_ESCAPE);
  });
  EXPECT_EQ(IDCANCEL, result);
  EXPECT_EQ(159u, field.size());
  ASSERT_EQ(1u, boxes_.Boxes().size());
  EXPECT_EQ("A directory name has at most 159 characters.", boxes_.Boxes()[0].text);
}

}  // namespace
