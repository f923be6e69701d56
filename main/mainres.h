// MAIN's resource and message numbers.
#pragma once
#include <windows.h>

constexpr int IDI_MAIN = 2;
constexpr int IDD_INIT = 101;
constexpr int IDD_MAINWINDOW = 103;
constexpr int IDC_INITTEXT = 116;

constexpr UINT WM_SETUPINIT = WM_USER + 73;  // 0x449
constexpr UINT WM_SETUPRUN = WM_USER + 80;   // 0x450
