// The class library on a real dialog under Wine: modal runs and their results, message
// maps (private messages, control notifications, window messages, base and derived
// maps), default processing, exceptions, dialog colours and the application's life.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "classlib.h"
#include "classlib_test_res.h"
#include "ctl3d.h"
#include "importpatch.h"
#include "msgboxscript.h"
#include "systemanswers.h"
#include "systemdll.h"

namespace {

// Small dialogs run modally while a callback queued on a MessageBoxScript before DoModal works on
// the open window. The dialogs note what reaches them in a log or in counters, and the tests
// compare these and the result of DoModal once the run is over. The script also answers the
// message boxes that handlers open and keeps what each showed. Further tests take an application
// through its start-up outcomes with AfxWinMain, split command lines, call the Ctl3d functions and
// run RestrictDllSearch with one system function hidden behind a replaced import.
constexpr UINT WM_PROBE = WM_USER + 18;

// Its log holds the order in which handlers ran and outlives the window, so a test can read it
// after DoModal. The flags below are read when a message arrives, so a callback can change them
// while the dialog is open.
class CProbeDlg : public CDialog {
 public:
  CProbeDlg() : CDialog(IDD_PROBE) {}
  std::vector<std::string> log;
  bool refuseClose = false;
  // Makes OnAsk throw before it opens its box or ends the dialog, so the dialog is still open
  // afterwards.
  bool throwOnAsk = false;

 protected:
  BOOL OnInitDialog() override {
    CDialog::OnInitDialog();
    log.push_back("init");
    // Posted, not sent: it waits in the queue until messages are fetched, so "init" always comes
    // before "probe 7 9" in the log.
    PostMessage(WM_PROBE, 7, 9);
    return TRUE;
  }
  LRESULT OnProbe(WPARAM wParam, LPARAM lParam) {
    log.push_back("probe " + std::to_string(wParam) + " " + std::to_string(lParam));
    // A dialog procedure's own return value mostly says just whether a message was handled. An odd
    // number such as 1234 shows that the handler's result is carried all the way back to
    // SendMessage.
    return 1234;
  }
  void OnAsk() {
    if (throwOnAsk) throw std::runtime_error("handler failed");
    const int answer = MessageBoxA(m_hWnd, "Do it?", "Setup", MB_YESNO | MB_ICONSTOP);
    // 77 and 55 are not the numbers of standard buttons, so the result of DoModal tells which
    // answer the box gave and that this line ended the dialog.
    EndDialog(answer == IDYES ? 77 : 55);
  }
  void OnEditChange() { log.push_back("change"); }
  void OnClose() {
    if (refuseClose) {
      log.push_back("refused");
      return;
    }
    // Default processing turns WM_CLOSE in a dialog into the Cancel command. The refusal above
    // returns before this call, which is what keeps the window open.
    Default();
  }
  void OnDestroy() {
    // Default processing comes first here, and "destroy" is logged after it as the last entry of a
    // run.
    Default();
    log.push_back("destroy");
  }

  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CProbeDlg, CDialog)
  ON_MESSAGE(WM_PROBE, OnProbe)
  ON_BN_CLICKED(IDC_ASK, OnAsk)
  ON_EN_CHANGE(IDC_EDIT, OnEditChange)
  ON_WM_CLOSE()
  ON_WM_DESTROY()
END_MESSAGE_MAP()

// A derived dialog: its own entry wins, the base class's entries still work, and the
// base's OK command reaches its OnOK override.
class CDerivedDlg : public CProbeDlg {
 protected:
  // Returns without logging, so a missing "probe" entry in the log shows that the base handler was
  // not run as well.
  LRESULT OnProbe(WPARAM, LPARAM) { return 5678; }
  void OnOK() override { EndDialog(99); }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CDerivedDlg, CProbeDlg)
  ON_MESSAGE(WM_PROBE, OnProbe)
END_MESSAGE_MAP()

TEST(Dialog, OkEndsTheModalRunAndMessagesReachTheirHandlers) {
  CProbeDlg dialog;
  LRESULT sent = 0;
  MessageBoxScript script;
  script.OnDialog([&](HWND window) {
    // SendMessage returns after the handler has run, so the result is in hand before the button
    // ends the dialog.
    sent = SendMessageA(window, WM_PROBE, 1, 2);
    // Setting the text makes the edit control send EN_CHANGE to its parent at once, which gives
    // the "change" entry.
    SetDlgItemTextA(window, IDC_EDIT, "typed");
    PressButton(window, IDOK);
  });
  EXPECT_EQ(IDOK, dialog.DoModal());
  EXPECT_EQ(1234, sent);
  EXPECT_EQ((std::vector<std::string>{"init", "probe 7 9", "probe 1 2", "change", "destroy"}),
            dialog.log);
  // The object outlives its window, so the handle has to be cleared when the modal run is over.
  EXPECT_EQ(nullptr, dialog.m_hWnd);
  EXPECT_EQ(0u, script.Unused());
}

TEST(Dialog, CloseIsTheCancelCommandUnlessTheHandlerRefusesIt) {
  CProbeDlg dialog;
  MessageBoxScript script;
  script.OnDialog([&](HWND window) {
    dialog.refuseClose = true;
    SendMessageA(window, WM_CLOSE, 0, 0);
    EXPECT_TRUE(IsWindow(window));
    dialog.refuseClose = false;
    // Posted, so that this callback has returned before the dialog closes. The flag is cleared
    // first because the handler reads it when the message is handled.
    PostMessageA(window, WM_CLOSE, 0, 0);
  });
  EXPECT_EQ(IDCANCEL, dialog.DoModal());
  // Entry 2 follows "init" and "probe 7 9": the posted probe has been handled before the callback
  // sends WM_CLOSE.
  EXPECT_EQ("refused", dialog.log.at(2));
}

TEST(Dialog, AMessageBoxFromAHandlerIsReadBackAndAnswered) {
  CProbeDlg dialog;
  HWND shown = nullptr;
  MessageBoxScript script;
  script.OnDialog([&](HWND window) {
    shown = window;
    PressButton(window, IDC_ASK);
  });
  // Queued before DoModal, because the box opens inside the modal run and must find its answer
  // waiting.
  script.Answer(IDYES);
  EXPECT_EQ(77, dialog.DoModal());
  ASSERT_EQ(1u, script.Boxes().size());
  const SeenBox& box = script.Boxes()[0];
  EXPECT_EQ(shown, box.owner);
  EXPECT_EQ("Setup", box.caption);
  EXPECT_EQ("Do it?", box.text);
  // The one style value given to MessageBoxA is kept in parts: MB_YESNO is 4 and MB_ICONSTOP is
  // 16, so 20 is read back as buttons 4 and icon 16.
  EXPECT_EQ(static_cast<UINT>(MB_YESNO), box.buttons);
  EXPECT_EQ(static_cast<UINT>(MB_ICONSTOP), box.icon);
  // With no MB_DEFBUTTON flag in the style, the first button is the default one, here Yes.
  EXPECT_EQ(IDYES, box.defaultButton);
  EXPECT_TRUE(box.expected);
}

TEST(Dialog, AnUnexpectedMessageBoxIsRecordedAndCancelled) {
  CProbeDlg dialog;
  MessageBoxScript script;
  script.OnDialog([](HWND window) { PressButton(window, IDC_ASK); });
  EXPECT_EQ(55, dialog.DoModal());
  ASSERT_EQ(1u, script.Boxes().size());
  EXPECT_FALSE(script.Boxes()[0].expected);
  // A Yes/No box has no Cancel button, so turning it down counts as No, and OnAsk then ends the
  // dialog with 55.
  EXPECT_EQ(IDNO, script.Boxes()[0].answer);
}

TEST(Dialog, AnExceptionInAHandlerDoesNotCrossIntoWindows) {
  CProbeDlg dialog;
  dialog.throwOnAsk = true;
  MessageBoxScript script;
  script.OnDialog([](HWND window) {
    PressButton(window, IDC_ASK);
    // The dialog must still react after the handler has thrown: IDOK as the result shows that the
    // modal loop went on.
    PressButton(window, IDOK);
  });
  EXPECT_EQ(IDOK, dialog.DoModal());
  EXPECT_TRUE(script.Boxes().empty());
}

TEST(Dialog, DerivedMapsWinAndBaseEntriesStillWork) {
  CDerivedDlg dialog;
  LRESULT sent = 0;
  MessageBoxScript script;
  script.OnDialog([&](HWND window) {
    sent = SendMessageA(window, WM_PROBE, 0, 0);
    SetDlgItemTextA(window, IDC_EDIT, "x");
    PressButton(window, IDOK);
  });
  // The result is 99 and not IDOK because the OK entry inherited from the base calls OnOK
  // virtually.
  EXPECT_EQ(99, dialog.DoModal());
  EXPECT_EQ(5678, sent);
  EXPECT_EQ((std::vector<std::string>{"init", "change", "destroy"}), dialog.log);  // no base probe
}

TEST(Dialog, CanRunModallyAgain) {
  CProbeDlg dialog;
  MessageBoxScript script;
  // Dialog callbacks are used up in the order they were queued, one for each modal run.
  script.OnDialog([](HWND window) { PressButton(window, IDOK); });
  script.OnDialog([](HWND window) { PressButton(window, IDCANCEL); });
  EXPECT_EQ(IDOK, dialog.DoModal());
  EXPECT_EQ(IDCANCEL, dialog.DoModal());
}

// WM_PAINT and WM_NCPAINT through the map: the handlers paint, nothing else does.
class CPaintDlg : public CDialog {
 public:
  CPaintDlg() : CDialog(IDD_PROBE) {}
  int paints = 0;
  int ncPaints = 0;

 protected:
  void OnPaint() {
    PAINTSTRUCT ps;
    // BeginPaint marks the window as painted. Without it Windows would keep sending WM_PAINT, and
    // the test's GetUpdateRect check would still find an area to draw.
    BeginPaint(m_hWnd, &ps);
    EndPaint(m_hWnd, &ps);
    ++paints;
  }
  void OnNcPaint() { ++ncPaints; }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CPaintDlg, CDialog)
  ON_WM_PAINT()
  ON_WM_NCPAINT()
END_MESSAGE_MAP()

TEST(Dialog, PaintMessagesReachTheirHandlers) {
  CPaintDlg dialog;
  int paintsBefore = 0;
  int ncPaintsBefore = 0;
  MessageBoxScript script;
  script.OnDialog([&](HWND window) {
    // Showing the dialog may already have painted it, so the counts are taken here and the test
    // looks at the difference.
    paintsBefore = dialog.paints;
    ncPaintsBefore = dialog.ncPaints;
    // RDW_UPDATENOW has the painting done before the call returns, and RDW_FRAME with
    // RDW_INVALIDATE adds WM_NCPAINT. Each counter must therefore rise by exactly one.
    RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_FRAME | RDW_UPDATENOW);
    EXPECT_FALSE(GetUpdateRect(window, nullptr, FALSE));
    PressButton(window, IDOK);
  });
  EXPECT_EQ(IDOK, dialog.DoModal());
  EXPECT_EQ(paintsBefore + 1, dialog.paints);
  EXPECT_EQ(ncPaintsBefore + 1, dialog.ncPaints);
}

// Reads the colour back from the brush handle that a WM_CTLCOLOR message returned. The field holds
// a colour for solid brushes, not for patterned ones.
COLORREF BrushColor(LRESULT brush) {
  LOGBRUSH info{};
  GetObjectA(reinterpret_cast<HBRUSH>(brush), sizeof info, &info);
  return info.lbColor;
}

// Asks a window for its colours the way a static control does.
void ExpectColors(HWND window, COLORREF background, COLORREF text) {
  HDC dc = GetDC(window);
  for (UINT request : {WM_CTLCOLORDLG, WM_CTLCOLORSTATIC, WM_CTLCOLORBTN}) {
    // A marker colour that no test expects: if a request leaves the text colour alone, the
    // comparison below fails instead of passing on the colour of the request before.
    SetTextColor(dc, RGB(1, 2, 3));
    const LRESULT brush = SendMessageA(window, request, reinterpret_cast<WPARAM>(dc),
                                       reinterpret_cast<LPARAM>(window));
    ASSERT_NE(0, brush) << request;
    EXPECT_EQ(background, BrushColor(brush)) << request;
    EXPECT_EQ(text, GetTextColor(dc)) << request;
  }
  ReleaseDC(window, dc);
}

TEST(DialogColors, ReachOurDialogsAndTheSystemsMessageBoxes) {
  CWinApp app("Probe");
  for (const auto& colors : {std::pair<COLORREF, COLORREF>{RGB(192, 192, 192), RGB(0, 0, 0)},
                             std::pair<COLORREF, COLORREF>{RGB(255, 0, 0), RGB(0, 0, 255)}}) {
    // The grey and black pair goes through the call without arguments, which checks that its
    // defaults are RGB(192, 192, 192) and RGB(0, 0, 0). The red and blue pair passes its values.
    if (colors.first == RGB(192, 192, 192)) {
      app.SetDialogBkColor();
    } else {
      app.SetDialogBkColor(colors.first, colors.second);
    }
    CProbeDlg dialog;
    MessageBoxScript script;
    script.OnDialog([&](HWND window) {
      ExpectColors(window, colors.first, colors.second);
      PressButton(window, IDC_ASK);
    });
    // The callback asks the box for its colours while it is still on the screen, before Yes closes
    // it.
    script.Answer(IDYES, [&](HWND box) { ExpectColors(box, colors.first, colors.second); });
    EXPECT_EQ(77, dialog.DoModal());
    EXPECT_EQ(0u, script.Unused());
  }
  AfxResetDialogColors();
}

// Under a high-contrast theme the dialogs and message boxes keep the theme's colours.
TEST(DialogColors, LeaveAHighContrastThemesColours) {
  CWinApp app("Probe");
  // Red and blue are set first, so that finding the theme's colours below means these were passed
  // over.
  app.SetDialogBkColor(RGB(255, 0, 0), RGB(0, 0, 255));
  const HighContrastAnswer contrast(GetModuleHandleA(nullptr));
  ASSERT_EQ(1u, contrast.count());
  const COLORREF face = GetSysColor(COLOR_3DFACE), text = GetSysColor(COLOR_WINDOWTEXT);
  CProbeDlg dialog;
  MessageBoxScript script;
  script.OnDialog([&](HWND window) {
    ExpectColors(window, face, text);
    PressButton(window, IDC_ASK);
  });
  script.Answer(IDYES, [&](HWND box) { ExpectColors(box, face, text); });
  EXPECT_EQ(77, dialog.DoModal());
  EXPECT_EQ(0u, script.Unused());
  AfxResetDialogColors();
}

// Logs the start and the end of the application's life, with InitInstance taking the way out that
// the constructor was given.
class CProbeApp : public CWinApp {
 public:
  enum class Start { Succeed, Refuse, Throw, RunDialog };
  explicit CProbeApp(Start start) : CWinApp("Probe"), start_(start) {}
  std::vector<std::string> log;

  BOOL InitInstance() override {
    log.push_back("init");
    if (start_ == Start::Throw) throw std::runtime_error("start-up failed");
    if (start_ == Start::RunDialog) {
      CProbeDlg dialog;
      MessageBoxScript script;
      script.OnDialog([](HWND window) { PostMessageA(window, WM_CLOSE, 0, 0); });
      // A posted WM_CLOSE ends the dialog as Cancel, and IDCANCEL is 2, hence "dialog 2" in the
      // expected log.
      log.push_back("dialog " + std::to_string(dialog.DoModal()));
    }
    return start_ != Start::Refuse;
  }
  int ExitInstance() override {
    log.push_back("exit");
    return CWinApp::ExitInstance();
  }

 private:
  Start start_;
};

// Start-up that succeeds, is refused, throws or runs a dialog leads to ExitInstance each time. A
// refusal still gives exit code 0, while an exception gives -1.
TEST(WinApp, ExitInstanceRunsOnEveryWayOutAndTheLoopEndsWithoutAMainWindow) {
  const struct {
    CProbeApp::Start start;
    int exitCode;
    std::vector<std::string> log;
  } cases[] = {
      {CProbeApp::Start::Succeed, 0, {"init", "exit"}},
      {CProbeApp::Start::Refuse, 0, {"init", "exit"}},
      {CProbeApp::Start::Throw, -1, {"init", "exit"}},
      {CProbeApp::Start::RunDialog, 0, {"init", "dialog 2", "exit"}},
  };
  for (const auto& c : cases) {
    CProbeApp app(c.start);
    // Constructing the object makes it the current application. Each one is destroyed at the end
    // of its round, which is why AfxGetApp gives null after the loop.
    EXPECT_EQ(&app, AfxGetApp());
    EXPECT_EQ(c.exitCode, AfxWinMain(GetModuleHandleA(nullptr)));
    EXPECT_EQ(c.log, app.log);
    EXPECT_STREQ("Probe", app.m_pszAppName);
  }
  EXPECT_EQ(nullptr, AfxGetApp());
}

// The tail starts right behind the program's name, so "MAIN.EXE  C:\W\" keeps both blanks. A
// quoted name ends at its closing quote, not at the blank inside it, and a line with just a name
// has an empty tail.
TEST(WinApp, CommandTailKeepsTheSeparatingBlank) {
  const struct {
    const char* line;
    const char* tail;
  } cases[] = {
      {"C:\\WINDOWS\\~SETUPS\\MAIN.EXE A:\\ C:\\WINDOWS\\~SETUPS\\", " A:\\ C:\\WINDOWS\\~SETUPS\\"},
      {"MAIN.EXE  C:\\W\\", "  C:\\W\\"},
      {"\"C:\\Program Files\\MAIN.EXE\" A:\\", " A:\\"},
      {"MAIN.EXE", ""},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_STREQ(c.tail, CommandTail(c.line)) << c.line;
}

TEST(Ctl3d, CallsReachTheSystemLibrary) {
  HINSTANCE instance = GetModuleHandleA(nullptr);
  EXPECT_TRUE(Ctl3dRegister(instance));
  EXPECT_TRUE(Ctl3dAutoSubclass(instance));
  EXPECT_TRUE(Ctl3dAvailable());  // Wine ships CTL3D32.DLL
  // What the system library answers for a dialog is its own business; the dialog works.
  CProbeDlg dialog;
  MessageBoxScript script;
  script.OnDialog([&](HWND window) {
    Ctl3dSubclassDlg(window, CTL3D_ALL);
    PressButton(window, IDOK);
  });
  EXPECT_EQ(IDOK, dialog.DoModal());
  EXPECT_TRUE(Ctl3dUnregister(instance));
}

}  // namespace

using GetProc = FARPROC(WINAPI*)(HMODULE, LPCSTR);
// Set by the test once the import is replaced. The replacement calls through it, so it must be
// filled before RestrictDllSearch looks up a function.
GetProc RealGetProcAddress = nullptr;

FARPROC WINAPI WithoutSetDefaultDllDirectories(HMODULE module, LPCSTR name) {
  // GetProcAddress also takes an ordinal in place of a name. The high word is then zero and the
  // value is no string, so it must not be compared.
  if (HIWORD(name) && lstrcmpA(name, "SetDefaultDllDirectories") == 0) return nullptr;
  return RealGetProcAddress(module, name);
}

// Where the system cannot cut the DLL search to its own directory (XP), the DLLs its own
// load by name later are loaded from the system directory first: a DLL of one of those
// names beside the program is then never the one a request by name finds.
TEST(SystemDlls, WithoutSetDefaultDllDirectoriesTheSystemsOwnAreLoadedFirst) {
  ImportPatch patch(GetModuleHandleA(nullptr), "kernel32.dll", "GetProcAddress",
                    reinterpret_cast<const void*>(&WithoutSetDefaultDllDirectories));
  ASSERT_GT(patch.count(), 0u);
  RealGetProcAddress = reinterpret_cast<GetProc>(patch.original());
  RestrictDllSearch();
  char system[MAX_PATH];
  const UINT length = GetSystemDirectoryA(system, MAX_PATH);
  int loaded = 0;
  for (int i = 0; i < kLoadedByNameCount; ++i) {
    const std::string there = std::string(system, length) + "\\" + kLoadedByName[i];
    if (GetFileAttributesA(there.c_str()) == INVALID_FILE_ATTRIBUTES) continue;  // not in this system
    // GetModuleHandleA finds modules that are already loaded and loads none itself, so a null here
    // means that RestrictDllSearch did not bring the DLL in.
    HMODULE module = GetModuleHandleA(kLoadedByName[i]);
    ASSERT_NE(nullptr, module) << kLoadedByName[i];
    char path[MAX_PATH];
    GetModuleFileNameA(module, path, MAX_PATH);
    // The full path is compared, without regard to case, because a module of the right name could
    // have come from another directory.
    EXPECT_EQ(0, lstrcmpiA(there.c_str(), path)) << path;
    ++loaded;
  }
  // DLLs this system lacks are skipped above. This floor of 11 keeps the test from passing when
  // nearly all of them were.
  EXPECT_GT(loaded, 10);
}
