// Screenshots: the whole screen as a PNG file (what a user sees under Xvfb), and the
// pixels of a part of it for tests that look at the screen.
#pragma once
#include <windows.h>

#include <string>
#include <vector>

bool SaveScreenPng(const std::string& path);

// The screen's pixels in `area`, top row first, as 32-bit DIBs hold them: 0x00RRGGBB.
std::vector<DWORD> ScreenPixels(const RECT& area);
