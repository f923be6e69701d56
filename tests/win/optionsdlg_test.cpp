// The options dialog against the recording engine, read back from its window: rows,
// sizes, the total against the free space, "Change path", French, and the layout.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <functional>
#include <utility>

#include "mainres.h"
#include "msgboxscript.h"
#include "dialogfit.h"
#include "optionsdlg.h"
#include "products.h"
#include "session.h"
#include "testfiles.h"
#include "textroom.h"

namespace {

// Control ids run in row order from one base for the check boxes and another for the sizes, so row
// 1's check box is IDC_FIRSTCHECK + 1 and its size is IDC_FIRSTSIZE + 1.
int Check(int row) { return IDC_FIRSTCHECK + row; }
int Size(int row) { return IDC_FIRSTSIZE + row; }

// Reads the control's own WS_VISIBLE bit. IsWindowVisible would also need every parent window to
// be visible.
bool Shown(HWND dialog, int id) { return (GetWindowLongA(GetDlgItem(dialog, id), GWL_STYLE) & WS_VISIBLE) != 0; }
bool Ticked(HWND dialog, int row) { return IsDlgButtonChecked(dialog, Check(row)) == BST_CHECKED; }
// BM_CLICK acts as a user's click: the box changes and the dialog gets its BN_CLICKED. BM_SETCHECK
// would change the tick without telling the dialog, and the sizes would stay as they were.
void Click(HWND dialog, int row) { SendDlgItemMessageA(dialog, Check(row), BM_CLICK, 0, 0); }

// The dialog takes its input from globals and from the engine's answers, and writes ticks back to
// ComponentTable. SetUp therefore puts language, destination and both rows back before each test:
// 120 K ticked, 80 K unticked, 1000 K free.
class Options : public ::testing::Test {
 protected:
  void SetUp() override {
    LanguageId = 0;
    std::strcpy(DestinationDir, "C:\\LXLM20\\");
    // As the destination dialog leaves the table the first time.
    ComponentTable[0].Flags = kComponentSelected;
    ComponentTable[0].SizeK = 120;
    ComponentTable[1].Flags = 0;
    ComponentTable[1].SizeK = 80;
    FreeSpace(1000);
  }
  // The answer is tied to the argument "3", the drive number the dialog asks about for a
  // destination on C:. With a destination on another drive this answer would not apply.
  void FreeSpace(int32_t k) { engine_.Answer("ASKFORDRIVESPACE", "3", std::to_string(k)); }

  // Runs the dialog; `action` sees it once it is shown, and ends it. Message boxes
  // go to `boxes` (the fixture's script when none is given).
  INT_PTR Run(std::function<void(HWND)> action, MessageBoxScript* boxes = nullptr) {
    (boxes ? *boxes : boxes_).OnDialog(std::move(action));
    // Each run builds a new dialog object, so ticks can pass from one run to the next only through
    // ComponentTable.
    COptionsDlg dialog;
    return dialog.DoModal();
  }

  RecorderSession engine_;
  MessageBoxScript boxes_;
};

TEST_F(Options, TheFirstShowingHasTwoRowsTheTotalAndTheFreeSpace) {
  std::vector<std::string> texts;
  Run([&](HWND dialog) {
    char caption[128];
    GetWindowTextA(dialog, caption, sizeof caption);
    texts = {caption, ItemText(dialog, Check(0)), ItemText(dialog, Size(0)), ItemText(dialog, Check(1)),
             ItemText(dialog, Size(1)), ItemText(dialog, IDC_TOTAL), ItemText(dialog, IDC_SPACE),
             ItemText(dialog, IDC_CHOICEGROUP), ItemText(dialog, IDOK), ItemText(dialog, IDCANCEL),
             ItemText(dialog, IDC_CHANGEPATH)};
    EXPECT_TRUE(Ticked(dialog, 0));
    EXPECT_FALSE(Ticked(dialog, 1));
    // Rows past the two in use must have both their check box and their size hidden, up to the
    // last slot.
    for (int row = 0; row < kOptionSlots; ++row) {
      EXPECT_EQ(row < 2, Shown(dialog, Check(row))) << row;
      EXPECT_EQ(row < 2, Shown(dialog, Size(row))) << row;
    }
    EXPECT_EQ(GetDlgItem(dialog, Check(0)), GetFocus());
    PressButton(dialog, IDCANCEL);
  });
  const std::vector<std::string> expected = {"Lexiloom 2.0 - Installation options", "Main files.", "120 K",
                                             "DOS version.", "0 K", "120 K", "1000 K", "Make your choice ", "Go",
                                             "Abort", "Change path"};
  EXPECT_EQ(expected, texts);
  const std::string trace = engine_.Trace();
  // The drive number has to be worked out from the destination before the space is asked for, so
  // the two calls are matched as one string, in that order.
  EXPECT_NE(std::string::npos, trace.find("GETDRIVENUMBER(\"C:\\LXLM20\\\")\r\nASKFORDRIVESPACE(3)\r\n"));
}

// A screen reader going through the dialog meets each component's size right after its
// check box, and each total after its label.
TEST_F(Options, AScreenReaderReadsEachSizeWithItsCheckBox) {
  std::vector<std::string> read;
  Run([&](HWND dialog) {
    for (int row = 0; row < 2; ++row) {
      read.push_back(ItemText(dialog, Check(row)));
      read.push_back(ItemText(dialog, GetDlgCtrlID(GetWindow(GetDlgItem(dialog, Check(row)), GW_HWNDNEXT))));
    }
    for (const int total : {IDC_TOTAL, IDC_SPACE}) {
      read.push_back(ItemText(dialog, GetDlgCtrlID(GetWindow(GetDlgItem(dialog, total), GW_HWNDPREV))));
      read.push_back(ItemText(dialog, total));
    }
    PressButton(dialog, IDCANCEL);
  });
  const std::vector<std::string> expected = {"Main files.", "120 K", "DOS version.", "0 K",
                                             "Your configuration size:", "120 K", "Available space on drive:",
                                             "1000 K"};
  EXPECT_EQ(expected, read);
}

// The advance widths of code page 1252's characters 0x20 to 0xFF in `font`, as a table
// textroom.cpp includes; `same` stays true while each is `expected`'s.
std::string WidthTable(HFONT font, int (*expected)(unsigned char), bool* same) {
  HDC dc = GetDC(nullptr);
  HGDIOBJ old = SelectObject(dc, font);
  std::string table;
  for (int c = 0x20; c <= 0xFF; ++c) {
    const char one[2] = {static_cast<char>(c), '\0'};
    SIZE size = {};
    GetTextExtentPoint32A(dc, one, 1, &size);
    *same = *same && size.cx == expected(static_cast<unsigned char>(c));
    table += std::to_string(size.cx) + (c == 0xFF ? "\n" : (c - 0x20) % 16 == 15 ? ",\n" : ", ");
  }
  SelectObject(dc, old);
  ReleaseDC(nullptr, dc);
  return table;
}

// What mkdisks measures a component's description by (tools/mkdisks/textroom.h): the
// check boxes' font's advance widths and the room beside the box, as this dialog has
// them (when they differ, the table to put in textroom.inc is printed). A description
// as wide as the room fits by the dialog's own measure; one character more does not.
TEST_F(Options, TheCheckBoxesRoomIsTheTableMkdisksMeasuresBy) {
  std::string table, fitting, over;
  int room = 0;
  bool same = true;
  Run([&](HWND dialog) {
    HWND box = GetDlgItem(dialog, Check(0));
    table = WidthTable(reinterpret_cast<HFONT>(SendMessageA(box, WM_GETFONT, 0, 0)), &CheckBoxCharWidth, &same);
    RECT client;
    GetClientRect(box, &client);
    room = client.right - (GetSystemMetrics(SM_CXMENUCHECK) + 4);
    std::string text;
    while (CheckBoxTextWidth(text + "e") <= kCheckBoxTextRoom) text += "e";
    SetDlgItemTextA(dialog, Check(0), text.c_str());
    fitting = TextsThatDoNotFit(dialog);
    SetDlgItemTextA(dialog, Check(0), (text + "W").c_str());
    over = TextsThatDoNotFit(dialog);
    PressButton(dialog, IDCANCEL);
  });
  EXPECT_TRUE(same) << "tools/mkdisks/textroom.inc:\n" << table;
  EXPECT_EQ(room, kCheckBoxTextRoom);
  EXPECT_EQ("", fitting);
  EXPECT_NE(std::string::npos, over.find(std::to_string(Check(0)) + ": needs")) << over;
}

INT_PTR CALLBACK PlainDialog(HWND, UINT message, WPARAM, LPARAM) { return message == WM_INITDIALOG; }

// The caption bar's pixels of caption text (active or not) on the screen: the leftmost
// and rightmost columns, or -1.
std::pair<int, int> CaptionTextColumns(HWND dialog) {
  RECT w;
  GetWindowRect(dialog, &w);
  const int top = w.top + GetSystemMetrics(SM_CYDLGFRAME), height = GetSystemMetrics(SM_CYCAPTION) - 1;
  const COLORREF active = GetSysColor(COLOR_CAPTIONTEXT), inactive = GetSysColor(COLOR_INACTIVECAPTIONTEXT);
  HDC screen = GetDC(nullptr);
  int left = -1, right = -1;
  for (int x = w.left; x < w.right; ++x) {
    for (int y = top; y < top + height; ++y) {
      const COLORREF c = GetPixel(screen, x, y);
      if (c != active && c != inactive) continue;
      if (left < 0) left = x;
      right = x;
    }
  }
  ReleaseDC(nullptr, screen);
  return {left, right};
}

void ShowCaption(HWND dialog, const std::string& text) {
  SetWindowTextA(dialog, text.c_str());
  RedrawWindow(dialog, nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE | RDW_UPDATENOW);
  for (int i = 0; i < 20; ++i) {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
    Sleep(10);
  }
}

// What mkdisks measures OptionsTitle= and DestinationTitle= by (tools/mkdisks/
// textroom.h): the caption font's advance widths (the table to put in captionroom.inc
// is printed when they differ), and each dialog's caption room, read back from the
// screen: from where a caption's text starts to where a long one is cut.
TEST(Captions, TheCaptionsRoomIsTheTableMkdisksMeasuresBy) {
  NONCLIENTMETRICSA metrics = {};
  metrics.cbSize = sizeof metrics;
  ASSERT_TRUE(SystemParametersInfoA(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0));
  HFONT font = CreateFontIndirectA(&metrics.lfCaptionFont);
  bool same = true;
  const std::string table = WidthTable(font, &CaptionCharWidth, &same);
  DeleteObject(font);
  EXPECT_TRUE(same) << "tools/mkdisks/captionroom.inc:\n" << table;
  for (const auto& [id, room] : {std::pair<int, int>{104, kOptionsCaptionRoom}, {105, kDestinationCaptionRoom}}) {
    SCOPED_TRACE(id);
    HWND dialog = CreateDialogParamA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(id), nullptr, PlainDialog, 0);
    ASSERT_TRUE(dialog);
    ShowCaption(dialog, "IIII");
    const int start = CaptionTextColumns(dialog).first;
    ShowCaption(dialog, std::string(80, 'W'));
    const int cut = CaptionTextColumns(dialog).second + 1;
    ASSERT_GT(start, 0);
    EXPECT_NEAR(room, cut - start, 2) << "from " << start << " to " << cut;
    DestroyWindow(dialog);
  }
}

TEST_F(Options, TickingAndUntickingComesBackToTheSameTotal) {
  std::vector<std::string> seen;
  // Each look joins both row sizes and the total: 120+80 gives 200, unticking row 1 gives 120, and
  // unticking row 0 as well gives 0. An unticked row shows 0 K, not its table size.
  auto look = [&seen](HWND dialog) {
    seen.push_back(ItemText(dialog, Size(0)) + "|" + ItemText(dialog, Size(1)) + "|" + ItemText(dialog, IDC_TOTAL));
  };
  Run([&](HWND dialog) {
    Click(dialog, 1);
    look(dialog);
    Click(dialog, 1);
    look(dialog);
    Click(dialog, 0);
    look(dialog);
    PressButton(dialog, IDCANCEL);
  });
  EXPECT_EQ((std::vector<std::string>{"120 K|80 K|200 K", "120 K|0 K|120 K", "0 K|0 K|0 K"}), seen);
  EXPECT_EQ(0, ComponentTable[0].Flags);  // every click writes the row's flag
  EXPECT_EQ(0, SelectedSize);
}

// The selection needs 120 K: 120 free is enough, 119 is not. With nothing ticked the need is 0,
// which fits in 0 but not in -1, so the comparison has to be signed.
TEST_F(Options, GoPassesWhenTheSelectionFitsAndRefusesOneKTooLittle) {
  const struct {
    int32_t free;
    bool untickAll;
    INT_PTR result;
  } cases[] = {{120, false, IDOK}, {119, false, IDCANCEL}, {0, true, IDOK}, {-1, true, IDCANCEL}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.free);
    // Called again for each case because a case that unticks row 0 leaves its flag cleared in
    // ComponentTable, and the next case would start with nothing selected.
    SetUp();
    FreeSpace(c.free);
    // A script of its own for each case, so the box count below covers this case alone. An answer
    // is queued only where a refusal is expected.
    MessageBoxScript boxes;
    if (c.result == IDCANCEL) boxes.Answer(IDOK);
    const INT_PTR result = Run(
        [&](HWND dialog) {
          if (c.untickAll) Click(dialog, 0);
          // SendMessage returns only after the dialog has handled Go, including any message box it
          // shows, so the refusal is over before the next line runs.
          SendMessageA(dialog, WM_COMMAND, IDOK, 0);
          PressButton(dialog, IDCANCEL);  // only reached when Go kept the dialog open
        },
        &boxes);
    EXPECT_EQ(c.result, result);
    ASSERT_EQ(c.result == IDCANCEL ? 1u : 0u, boxes.Boxes().size());
    if (c.result == IDCANCEL) {
      EXPECT_EQ("There is not enough free space\nto install selected files.\n\nPlease, change your selection or the "
                "destination directory.",
                boxes.Boxes()[0].text);
      EXPECT_EQ("Lexiloom 2.0", boxes.Boxes()[0].caption);
      EXPECT_EQ(static_cast<UINT>(MB_ICONEXCLAMATION), boxes.Boxes()[0].icon);
    }
  }
}

TEST_F(Options, EveryNumberIsShownWholeWithItsSign) {
  ComponentTable[1].Flags = kComponentSelected;
  // A negative size is added like any other: 120 + -5 gives the 115 K expected in the total.
  ComponentTable[1].SizeK = -5;
  FreeSpace(2147483647);
  std::vector<std::string> seen;
  Run([&](HWND dialog) {
    seen = {ItemText(dialog, Size(1)), ItemText(dialog, IDC_TOTAL), ItemText(dialog, IDC_SPACE)};
    PressButton(dialog, IDCANCEL);
  });
  EXPECT_EQ((std::vector<std::string>{"-5 K", "115 K", "2147483647 K"}), seen);
  char text[24];
  // Written as a subtraction because 2147483648 does not fit an int, and the minus sign is applied
  // only after the literal is read.
  SizeText(-2147483647 - 1, text);
  EXPECT_STREQ("-2147483648 K", text);
}

// 32-bit sums wrap the same way on the first showing and on a click (the first
// showing's was a signed overflow).
TEST_F(Options, ASumThatOverflowsWrapsOnTheFirstShowingAsOnAClick) {
  ComponentTable[0].Flags = ComponentTable[1].Flags = kComponentSelected;
  ComponentTable[0].SizeK = 2147483647;
  ComponentTable[1].SizeK = 1;
  std::vector<std::string> seen;
  // With both rows ticked, 2147483647 + 1 wraps to -2147483648. Unticking row 1 must bring back
  // 2147483647, and ticking it again must wrap to the same value as the first showing.
  Run([&](HWND dialog) {
    seen.push_back(ItemText(dialog, IDC_TOTAL));
    Click(dialog, 1);
    seen.push_back(ItemText(dialog, IDC_TOTAL));
    Click(dialog, 1);
    seen.push_back(ItemText(dialog, IDC_TOTAL));
    PressButton(dialog, IDCANCEL);
  });
  EXPECT_EQ((std::vector<std::string>{"-2147483648 K", "2147483647 K", "-2147483648 K"}), seen);
}

// With the longest numbers (every size and the free space -2147483648 K), in both
// languages, every text fits its control in its own font; the three push buttons keep
// the bold dialog font, the rest get the normal-weight copy.
TEST_F(Options, EveryTextFitsAndOnlyThePushButtonsAreBold) {
  for (int language : {0, 1}) {
    SCOPED_TRACE(language);
    LanguageId = language;
    ComponentTable[0].SizeK = -2147483647 - 1;
    ComponentTable[0].Flags = kComponentSelected;
    FreeSpace(-2147483647 - 1);
    std::string misfits;
    std::vector<LONG> weights;
    Run([&](HWND dialog) {
      // Fit and font weights are taken while the dialog is open, since its controls and their
      // fonts are gone once Run returns.
      misfits = TextsThatDoNotFit(dialog);
      for (int id : {IDOK, IDCANCEL, IDC_CHANGEPATH, Check(0), Size(0), IDC_CHOICEGROUP, IDC_SIZELABEL, IDC_TOTAL,
                     IDC_SPACELABEL, IDC_SPACE}) {
        weights.push_back(FontWeight(dialog, id));
      }
      PressButton(dialog, IDCANCEL);
    });
    EXPECT_EQ("", misfits);
    // Weights stand in the order of the ids above: the three push buttons first at 700, then the
    // seven others at 400.
    EXPECT_EQ((std::vector<LONG>{700, 700, 700, 400, 400, 400, 400, 400, 400, 400}), weights);
  }
}

// The keyboard: Esc is Abort and Enter is Go, from the focused check box.
TEST_F(Options, EscAbortsAndEnterGoes) {
  EXPECT_EQ(IDCANCEL, Run([](HWND dialog) { PressKey(dialog, VK_ESCAPE); }));
  // Go succeeds here because nothing was clicked in the run before: 120 K is still selected and
  // 1000 K is free.
  EXPECT_EQ(IDOK, Run([](HWND dialog) { PressKey(dialog, VK_RETURN); }));
}

TEST_F(Options, FrenchTexts) {
  LanguageId = 1;
  std::vector<std::string> seen;
  Run([&](HWND dialog) {
    char caption[128];
    GetWindowTextA(dialog, caption, sizeof caption);
    seen = {caption,
            ItemText(dialog, IDC_CHOICEGROUP),
            ItemText(dialog, IDC_SIZELABEL),
            ItemText(dialog, IDC_SPACELABEL),
            ItemText(dialog, IDC_CHANGEPATH),
            ItemText(dialog, IDOK),
            ItemText(dialog, IDCANCEL),
            ItemText(dialog, Check(0)),
            ItemText(dialog, Check(1))};
    PressButton(dialog, IDCANCEL);
  });
  // The caption is the same as in English. An ampersand marks a button's access key and is part of
  // the text read back.
  EXPECT_EQ((std::vector<std::string>{"Lexiloom 2.0 - Installation options", "Installer... ",
                                      "Taille de la sélection:", "Espace disponible:", "&Répertoire...", "OK",
                                      "Aba&ndonner", "Fichiers principaux.", "Version DOS."}),
            seen);
}

TEST_F(Options, ChangePathStoresTheTicksAndTheNextShowingHasThem) {
  EXPECT_EQ(IDCHANGEPATH, Run([](HWND dialog) {
              Click(dialog, 1);
              PressButton(dialog, IDC_CHANGEPATH);
            }));
  EXPECT_EQ(kComponentSelected, ComponentTable[0].Flags);
  EXPECT_EQ(kComponentSelected, ComponentTable[1].Flags);
  std::string total;
  bool both = false;
  MessageBoxScript again;
  again.OnDialog([&](HWND dialog) {
    total = ItemText(dialog, IDC_TOTAL);
    both = Ticked(dialog, 0) && Ticked(dialog, 1);
    PressButton(dialog, IDOK);
  });
  // This second dialog starts from the table alone, so a total of 200 K (120 + 80) shows that the
  // tick on row 1 was stored when the first one closed.
  COptionsDlg dialog;
  EXPECT_EQ(IDOK, dialog.DoModal());
  EXPECT_EQ("200 K", total);
  EXPECT_TRUE(both);
}

TEST_F(Options, TheLayoutShrinksTheTemplateToTwoRowsByWindowArithmetic) {
  // The template's places and sizes (x, y, cx, cy in dialog units) in pixels, mapped
  // as the dialog manager maps them: each number on its own.
  const int ids[4] = {IDC_SIZELABEL, IDC_TOTAL, IDC_SPACELABEL, IDC_SPACE};
  RECT summary[4] = {{10, 186, 72, 10}, {84, 187, 47, 10}, {10, 195, 74, 11}, {85, 196, 46, 10}};
  RECT group = {5, 3, 132, 180}, check = {10, 16, 76, 10}, client = {0, 0, 191, 209};
  RECT frame{}, shownGroup{}, shownSummary[4]{};
  POINT origin{};
  Run([&](HWND dialog) {
    // These RECTs hold x, y, width and height, not edges. MapDialogRect scales left and right by
    // the horizontal unit and top and bottom by the vertical one, so a width is rounded by itself.
    // From here on, right is a width and bottom a height.
    for (RECT* r : {&group, &check, &client, &summary[0], &summary[1], &summary[2], &summary[3]}) {
      MapDialogRect(dialog, r);
    }
    for (int i = 0; i < 4; ++i) {
      GetWindowRect(GetDlgItem(dialog, ids[i]), &shownSummary[i]);
      // GetWindowRect gives screen coordinates. The two points of the RECT are turned into client
      // coordinates to compare with the template's places.
      MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&shownSummary[i]), 2);
    }
    GetWindowRect(GetDlgItem(dialog, IDC_CHOICEGROUP), &shownGroup);
    GetWindowRect(dialog, &frame);
    ClientToScreen(dialog, &origin);
    PressButton(dialog, IDCANCEL);
  });
  const int h = check.bottom;  // the check box's height
  // The distance from the window's corner to its client area: the left border across, the top
  // border and caption down. The summary controls are expected to be shifted by this much.
  const int borderX = origin.x - frame.left, borderY = origin.y - frame.top;
  EXPECT_EQ(group.bottom - 9 * h - 12, shownGroup.bottom - shownGroup.top);
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(ids[i]);
    EXPECT_EQ(summary[i].left + borderX, shownSummary[i].left);
    EXPECT_EQ(summary[i].top + borderY - 10 * (h + 2), shownSummary[i].top);
    EXPECT_EQ(summary[i].right, shownSummary[i].right - shownSummary[i].left);
  }
  RECT outer = {0, 0, client.right, client.bottom};
  AdjustWindowRectEx(&outer, WS_POPUP | WS_CAPTION | DS_MODALFRAME, FALSE, WS_EX_DLGMODALFRAME);
  // The three amounts differ. For a check box 20 pixels high the group loses 192, the summary
  // moves up 220 less the top border and caption, and the window loses 180.
  EXPECT_EQ(outer.bottom - outer.top - 10 * (h - 2), frame.bottom - frame.top);
}

}  // namespace
