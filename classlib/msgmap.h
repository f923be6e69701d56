// Message maps: a static table per class that maps a message, or a control id with a
// notification code, to a member handler. A class's table is searched first, then
// its base class's, and a message that no table names gets the default processing.
#pragma once
#include <windows.h>

class CCmdTarget;

// Every handler is reached through one plain function type; the templates below
// adapt the member functions to it.
using MsgThunk = LRESULT (*)(CCmdTarget* target, WPARAM wParam, LPARAM lParam);

struct MsgMapEntry {
  UINT message;  // WM_COMMAND for control notifications
  UINT id;       // control id (WM_COMMAND only)
  UINT code;     // notification code (WM_COMMAND only)
  MsgThunk thunk;  // nullptr ends the table
};

struct MessageMap {
  const MessageMap* base;  // nullptr at the root
  const MsgMapEntry* entries;
};

// Finds the entry for a message in `map` and its bases; nullptr when none has one.
const MsgMapEntry* FindMessageEntry(const MessageMap* map, UINT message, WPARAM wParam);

template <class T, LRESULT (T::*F)(WPARAM, LPARAM)>
LRESULT MessageThunk(CCmdTarget* target, WPARAM wParam, LPARAM lParam) {
  return (static_cast<T*>(target)->*F)(wParam, lParam);
}

template <class T, void (T::*F)()>
LRESULT VoidThunk(CCmdTarget* target, WPARAM, LPARAM) {
  (static_cast<T*>(target)->*F)();
  return 0;
}

#define DECLARE_MESSAGE_MAP()                          \
 public:                                               \
  static const MessageMap* GetThisMessageMap();        \
  const MessageMap* GetMessageMap() const override;

#define BEGIN_MESSAGE_MAP(theClass, baseClass)                                   \
  const MessageMap* theClass::GetMessageMap() const { return GetThisMessageMap(); } \
  const MessageMap* theClass::GetThisMessageMap() {                              \
    using ThisClass [[maybe_unused]] = theClass;                                 \
    using TheBaseClass = baseClass;                                              \
    static const MsgMapEntry entries[] = {

#define END_MESSAGE_MAP()                                                  \
  {0, 0, 0, nullptr}};                                                     \
  static const MessageMap map = {TheBaseClass::GetThisMessageMap(), entries}; \
  return &map;                                                             \
  }

// A private message: LRESULT handler(WPARAM, LPARAM).
#define ON_MESSAGE(message, handler) \
  {message, 0, 0, &MessageThunk<ThisClass, &ThisClass::handler>},

// A command or a control notification: void handler().
#define ON_COMMAND(id, handler) {WM_COMMAND, id, 0, &VoidThunk<ThisClass, &ThisClass::handler>},
#define ON_BN_CLICKED(id, handler) \
  {WM_COMMAND, id, BN_CLICKED, &VoidThunk<ThisClass, &ThisClass::handler>},
#define ON_EN_CHANGE(id, handler) \
  {WM_COMMAND, id, EN_CHANGE, &VoidThunk<ThisClass, &ThisClass::handler>},
#define ON_EN_MAXTEXT(id, handler) \
  {WM_COMMAND, id, EN_MAXTEXT, &VoidThunk<ThisClass, &ThisClass::handler>},

// Window messages with their conventional handler names: void OnXxx().
#define ON_WM_DESTROY() {WM_DESTROY, 0, 0, &VoidThunk<ThisClass, &ThisClass::OnDestroy>},
#define ON_WM_CLOSE() {WM_CLOSE, 0, 0, &VoidThunk<ThisClass, &ThisClass::OnClose>},
#define ON_WM_PAINT() {WM_PAINT, 0, 0, &VoidThunk<ThisClass, &ThisClass::OnPaint>},
#define ON_WM_NCPAINT() {WM_NCPAINT, 0, 0, &VoidThunk<ThisClass, &ThisClass::OnNcPaint>},
