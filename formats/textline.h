// Small helpers for the INI-like texts that the tools and the engine read.
#pragma once
#include <cctype>
#include <string>

// The text without blanks, TABs and CRs at either end.
inline std::string TrimLine(const std::string& s) {
  const size_t first = s.find_first_not_of(" \t\r");
  if (first == std::string::npos) return "";
  return s.substr(first, s.find_last_not_of(" \t\r") - first + 1);
}

// ASCII upper case, for comparing names without regard to case.
inline std::string UpperAscii(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}
