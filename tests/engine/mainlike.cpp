/*
 * Makes a popup window whose client and frame painting both go to SHOWMAINWINDOW, and pumps the
 * calling thread's messages so that it can happen.
 */
#include "mainlike.h"

#include "insteng.h"

namespace {

LRESULT CALLBACK MainLikeProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_PAINT:
    case WM_NCPAINT:
      SHOWMAINWINDOW(window);
      return 0;
    case WM_ERASEBKGND:
      // Nonzero tells Windows the background needs no more erasing.
      return 1;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

}  // namespace

HWND MakeMainLikeWindow() {
  WNDCLASSA type = {};
  type.lpfnWndProc = MainLikeProc;
  type.lpszClassName = "MainLike";
  // Fails on a second call, when the class is already registered; creation still works.
  RegisterClassA(&type);
  return CreateWindowExA(0, "MainLike", "", WS_POPUP, 10, 10, 300, 120, nullptr, nullptr, nullptr, nullptr);
}

void Settle(int rounds) {
  for (int i = 0; i < rounds; ++i) {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
    // Messages arriving during the last sleep stay queued.
    Sleep(10);
  }
}
