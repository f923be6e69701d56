// MAIN's resource and message numbers.
#pragma once
#include <windows.h>

constexpr int IDI_MAIN = 2;
constexpr int IDD_INIT = 101;
constexpr int IDD_MAINWINDOW = 103;
constexpr int IDD_OPTIONS = 104;
constexpr int IDD_LANGDIR = 105;
constexpr int IDC_INITTEXT = 116;

// The language and destination dialog (105).
constexpr int IDC_ENGLISH = 102;
constexpr int IDC_FRENCH = 103;
constexpr int IDC_DESTINATION = 106;
constexpr int IDC_PROMPT = 107;
constexpr int IDC_EARLIER = 108;  // made only for an update (langdirdlg.cpp)
constexpr int IDC_LANGUAGEGROUP = 117;

// The options dialog (104): slot k has check box 120 + k and size text 150 + k.
constexpr int IDCHANGEPATH = 36;
constexpr int IDC_CHANGEPATH = 3;
constexpr int IDC_CHOICEGROUP = 110;
constexpr int IDC_SIZELABEL = 111;
constexpr int IDC_SPACELABEL = 112;
constexpr int IDC_SPACE = 118;
constexpr int IDC_TOTAL = 119;
constexpr int IDC_FIRSTCHECK = 120;
constexpr int IDC_FIRSTSIZE = 150;
constexpr int kOptionSlots = 15;

constexpr UINT WM_SETUPINIT = WM_USER + 73;  // 0x449
constexpr UINT WM_SETUPRUN = WM_USER + 80;   // 0x450
constexpr UINT WM_ENGINEQUERY = WM_USER + 383;  // 1407: answered 1, nothing else
