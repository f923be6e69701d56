// The SZDD encoder before it worked in pieces, kept as the benchmark's anchor.
#pragma once
#include <string>

std::string ReferenceSzddEncode(const std::string& data, char lastChar = 0);
