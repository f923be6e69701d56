#include "classlib.h"
#include "guard.h"

namespace {
const char kObjectProp[] = "Classlib.Object";
}  // namespace

const MessageMap* CCmdTarget::GetThisMessageMap() {
  static const MsgMapEntry entries[] = {{0, 0, 0, nullptr}};
  static const MessageMap map = {nullptr, entries};
  return &map;
}

const MessageMap* CCmdTarget::GetMessageMap() const { return GetThisMessageMap(); }

const MsgMapEntry* FindMessageEntry(const MessageMap* map, UINT message, WPARAM wParam) {
  for (; map; map = map->base) {
    for (const MsgMapEntry* entry = map->entries; entry->thunk; ++entry) {
      if (entry->message != message) continue;
      if (message != WM_COMMAND) return entry;
      if (entry->id == LOWORD(wParam) && entry->code == HIWORD(wParam)) return entry;
    }
  }
  return nullptr;
}

CWnd* CWnd::FromHandle(HWND window) {
  return window ? static_cast<CWnd*>(GetPropA(window, kObjectProp)) : nullptr;
}

LRESULT CWnd::SendMessage(UINT message, WPARAM wParam, LPARAM lParam) const {
  return ::SendMessageA(m_hWnd, message, wParam, lParam);
}

BOOL CWnd::PostMessage(UINT message, WPARAM wParam, LPARAM lParam) const {
  return ::PostMessageA(m_hWnd, message, wParam, lParam);
}

HWND CWnd::GetDlgItem(int id) const { return ::GetDlgItem(m_hWnd, id); }

void CWnd::SetDlgItemText(int id, const char* text) const { ::SetDlgItemTextA(m_hWnd, id, text); }

void CWnd::Attach(HWND window) {
  m_hWnd = window;
  SetPropA(window, kObjectProp, this);
  m_defaultProc = reinterpret_cast<WNDPROC>(SetWindowLongPtrA(
      window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&CWnd::StaticWindowProc)));
}

void CWnd::Detach() {
  RemovePropA(m_hWnd, kObjectProp);
  m_hWnd = nullptr;
}

LRESULT CWnd::Default() {
  return CallWindowProcA(m_defaultProc, m_hWnd, m_current.message, m_current.wParam,
                         m_current.lParam);
}

LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  // Handlers may run nested modal loops: the outer message is restored on every way out.
  struct Restore {
    CurrentMessage& slot;
    CurrentMessage saved;
    ~Restore() { slot = saved; }
  } restore{m_current, m_current};
  m_current = {message, wParam, lParam};
  const MsgMapEntry* entry = FindMessageEntry(GetMessageMap(), message, wParam);
  return entry ? entry->thunk(this, wParam, lParam) : Default();
}

LRESULT CALLBACK CWnd::StaticWindowProc(HWND window, UINT message, WPARAM wParam,
                                        LPARAM lParam) {
  CWnd* self = FromHandle(window);
  if (!self) return DefWindowProcA(window, message, wParam, lParam);
  // A handler that throws: the message counts as handled.
  const LRESULT result = NoThrow([&] { return self->WindowProc(message, wParam, lParam); },
                                 LRESULT{0}, "classlib: exception in a message handler\n");
  if (message == WM_NCDESTROY) self->Detach();
  return result;
}
