// SETUPINITIALIZE's work: the staged SETUP.INF read with formats/setupinf.
#pragma once
#include <climits>
#include <cstdint>
#include <string>

// Reads `stagingDir` + SETUP.INF into the engine; false after telling the user why.
bool LoadScript(const std::string& sourceDir, const std::string& stagingDir);

// The most GETSECTIONSIZE answers for one section: MAIN adds up the sizes of its
// fifteen rows as signed 32-bit numbers, and fifteen of these still fit.
constexpr int32_t kLargestSectionK = INT32_MAX / 15;

// A section's size in K, each file rounded up to whole K (at most kLargestSectionK);
// 0 for an unknown section.
int32_t SectionSizeK(const std::string& section);

// `dir` with one trailing backslash (empty stays empty).
std::string WithBackslash(std::string dir);
