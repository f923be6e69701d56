#include "classlib.h"
#include "guard.h"

namespace {
CWinApp* TheApp = nullptr;
}  // namespace

CWinApp::CWinApp(const char* appName) : m_pszAppName(appName) { TheApp = this; }

CWinApp::~CWinApp() {
  if (TheApp == this) TheApp = nullptr;
}

CWinApp* AfxGetApp() { return TheApp; }

HINSTANCE AfxGetInstanceHandle() {
  return TheApp && TheApp->m_hInstance ? TheApp->m_hInstance : GetModuleHandleA(nullptr);
}

BOOL CWinApp::InitInstance() { return TRUE; }

int CWinApp::ExitInstance() { return m_exitCode; }

int CWinApp::Run() {
  if (!m_pMainWnd) PostQuitMessage(0);
  MSG msg{};
  while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
  m_exitCode = static_cast<int>(msg.wParam);
  return ExitInstance();
}

const char* CommandTail(const char* commandLine) {
  const char* p = commandLine;
  if (*p == '"') {
    ++p;
    while (*p && *p != '"') ++p;
    if (*p == '"') ++p;
  } else {
    while (*p && *p != ' ' && *p != '\t') ++p;
  }
  return p;
}

int AfxWinMain(HINSTANCE instance) {
  CWinApp* app = AfxGetApp();
  if (!app) return -1;
  app->m_hInstance = instance;
  app->m_lpCmdLine = CommandTail(GetCommandLineA());
  // ExitInstance runs on every way out, an exception from start-up included.
  constexpr int kFailed = -1000;
  const int code = NoThrow([app] { return app->InitInstance() ? app->Run() : app->ExitInstance(); },
                           kFailed, "classlib: exception during start-up\n");
  if (code != kFailed) return code;
  NoThrow([app] { return app->ExitInstance(); }, 0, "classlib: exception in ExitInstance\n");
  return -1;
}
