// The small application and dialog class library that SETUP and MAIN are written
// against: an application object, a thin window and dialog class, message maps and
// the program-wide dialog colours.
#pragma once
#include <windows.h>

#include "msgmap.h"

// Root of everything that has a message map.
class CCmdTarget {
 public:
  virtual ~CCmdTarget() = default;
  static const MessageMap* GetThisMessageMap();
  virtual const MessageMap* GetMessageMap() const;
};

// A window of the program. Its messages go through the message map first; anything
// the map does not handle gets the window's default processing.
class CWnd : public CCmdTarget {
 public:
  HWND m_hWnd = nullptr;

  // The object attached to a window of this library, nullptr for any other window.
  static CWnd* FromHandle(HWND window);

  LRESULT SendMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const;
  BOOL PostMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const;
  HWND GetDlgItem(int id) const;
  void SetDlgItemText(int id, const char* text) const;

 protected:
  // The default processing of the message being handled now.
  LRESULT Default();

  // Dispatches one message; no C++ exception leaves it.
  virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);

  // Attaches the object to an existing window and routes its messages through
  // WindowProc, keeping the window's own procedure as the default processing.
  void Attach(HWND window);

 private:
  static LRESULT CALLBACK StaticWindowProc(HWND, UINT, WPARAM, LPARAM);
  void Detach();

  WNDPROC m_defaultProc = nullptr;
  struct CurrentMessage {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
  } m_current{};
};

// A modal dialog built on a dialog resource of the program.
class CDialog : public CWnd {
 public:
  explicit CDialog(UINT templateId, CWnd* parent = nullptr);

  // Runs the dialog modally: its result, or -1 when it could not be created.
  virtual INT_PTR DoModal();
  void EndDialog(int result);

 protected:
  virtual BOOL OnInitDialog();  // TRUE lets Windows set the focus
  virtual void OnOK();          // ends the dialog with IDOK
  virtual void OnCancel();      // ends the dialog with IDCANCEL (Esc, Close, WM_CLOSE)
  virtual void DoDataExchange() {}

  UINT m_templateId;
  CWnd* m_parent;

 private:
  static INT_PTR CALLBACK StaticDialogProc(HWND, UINT, WPARAM, LPARAM);

  DECLARE_MESSAGE_MAP()
};

// The application object: exactly one global instance per program.
class CWinApp : public CCmdTarget {
 public:
  explicit CWinApp(const char* appName = nullptr);
  ~CWinApp() override;

  virtual BOOL InitInstance();
  virtual int ExitInstance();  // the program's exit code
  // The message loop; it ends at once when there is no main window.
  virtual int Run();

  // From now on every dialog-class window of the program, its message boxes
  // included, has this background and text colour.
  void SetDialogBkColor(COLORREF background = RGB(192, 192, 192), COLORREF text = RGB(0, 0, 0));

  const char* m_pszAppName;
  HINSTANCE m_hInstance = nullptr;
  // What the program was given after its own name, the separating blank included.
  const char* m_lpCmdLine = "";
  CWnd* m_pMainWnd = nullptr;

 protected:
  int m_exitCode = 0;
};

CWinApp* AfxGetApp();
HINSTANCE AfxGetInstanceHandle();

// The program's life: InitInstance, then the message loop when it succeeded, then
// ExitInstance, whose result is the exit code. WinMain of a program calls it.
int AfxWinMain(HINSTANCE instance);

// The command tail of a full command line: everything after the program's name
// (quoted or not), the separating blank included.
const char* CommandTail(const char* commandLine);

// Removes the program-wide dialog colours again (tests that run several programs'
// worth of dialogs in one process use it).
void AfxResetDialogColors();
// Whether a high-contrast theme is on: then the dialog colours, and the engine's
// background, are the theme's (asked each time: the user may switch it at any moment).
bool HighContrastOn();
