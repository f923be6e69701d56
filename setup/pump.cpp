/*
 * Empties the thread's queue without waiting, offering each message to `dialog` first.
 */
#include "setupglobals.h"

void PumpWaitMessages(HWND dialog) {
  MSG msg;
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (dialog && IsDialogMessageA(dialog, &msg)) continue;
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
}
