// A screenshot of the whole screen as a PNG file (what a user sees under Xvfb).
#pragma once
#include <string>

bool SaveScreenPng(const std::string& path);
