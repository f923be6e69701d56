#include "unelevated.h"

#include <windows.h>
// After windows.h, which they need.
#include <exdisp.h>
#include <shldisp.h>
#include <shlobj.h>

namespace {

// TokenElevation (20) and its one-DWORD answer, named here: the headers of the oldest
// Windows the programs start on do not have them.
constexpr TOKEN_INFORMATION_CLASS kTokenElevation = static_cast<TOKEN_INFORMATION_CLASS>(20);

// One COM interface, released on every way out.
template <class T>
class Com {
 public:
  ~Com() {
    if (p_) p_->Release();
  }
  T** out() { return &p_; }
  void** raw() { return reinterpret_cast<void**>(&p_); }
  T* operator->() const { return p_; }
  explicit operator bool() const { return p_ != nullptr; }

 private:
  T* p_ = nullptr;
};

// A BSTR from an ANSI text, freed on every way out.
class Text {
 public:
  explicit Text(const char* text) {
    wchar_t wide[MAX_PATH * 2];
    if (MultiByteToWideChar(CP_ACP, 0, text, -1, wide, MAX_PATH * 2)) value_ = SysAllocString(wide);
  }
  ~Text() { SysFreeString(value_); }
  BSTR get() const { return value_; }

 private:
  BSTR value_ = nullptr;
};

VARIANT Variant(BSTR text) {
  VARIANT v;
  VariantInit(&v);
  if (text) {
    v.vt = VT_BSTR;
    v.bstrVal = text;
  }
  return v;
}

// The desktop's shell dispatch: from the shell windows, the desktop, its browser, its
// view, the view's background object and its application.
bool DesktopShell(Com<IShellDispatch2>* shell) {
  Com<IShellWindows> windows;
  if (FAILED(CoCreateInstance(CLSID_ShellWindows, nullptr, CLSCTX_LOCAL_SERVER, IID_IShellWindows, windows.raw()))) {
    return false;
  }
  VARIANT desktop, empty;
  VariantInit(&desktop);
  VariantInit(&empty);
  desktop.vt = VT_I4;
  desktop.lVal = CSIDL_DESKTOP;
  long window = 0;
  Com<IDispatch> found;
  Com<IServiceProvider> provider;
  Com<IShellBrowser> browser;
  Com<IShellView> view;
  Com<IDispatch> background, application;
  Com<IShellFolderViewDual> folderView;
  return windows->FindWindowSW(&desktop, &empty, SWC_DESKTOP, &window, SWFO_NEEDDISPATCH, found.out()) == S_OK &&
         found && SUCCEEDED(found->QueryInterface(IID_IServiceProvider, provider.raw())) &&
         SUCCEEDED(provider->QueryService(SID_STopLevelBrowser, IID_IShellBrowser, browser.raw())) &&
         SUCCEEDED(browser->QueryActiveShellView(view.out())) &&
         SUCCEEDED(view->GetItemObject(SVGIO_BACKGROUND, IID_IDispatch, background.raw())) &&
         SUCCEEDED(background->QueryInterface(IID_IShellFolderViewDual, folderView.raw())) &&
         SUCCEEDED(folderView->get_Application(application.out())) &&
         SUCCEEDED(application->QueryInterface(IID_IShellDispatch2, shell->raw()));
}

}  // namespace

bool RunsElevated() {
  HANDLE token = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return false;
  DWORD elevated = 0, size = 0;
  const bool known = GetTokenInformation(token, kTokenElevation, &elevated, sizeof elevated, &size) != 0;
  CloseHandle(token);
  return known && elevated != 0;
}

bool OpenThroughDesktop(const char* file, const char* directory) {
  const HRESULT init = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  bool opened = false;
  {
    Com<IShellDispatch2> shell;
    const Text name(file), folder(directory), verb("open");
    if (name.get() && DesktopShell(&shell)) {
      VARIANT none;
      VariantInit(&none);
      VARIANT show;
      VariantInit(&show);
      show.vt = VT_I4;
      show.lVal = SW_SHOWNORMAL;
      opened = SUCCEEDED(shell->ShellExecute(name.get(), none, Variant(folder.get()), Variant(verb.get()), show));
    }
  }
  if (SUCCEEDED(init)) CoUninitialize();
  return opened;
}
