// SETUPINITIALIZE's work: the staged SETUP.INF read with formats/setupinf.
#pragma once
#include <cstdint>
#include <string>

// Reads `stagingDir` + SETUP.INF into the engine; false after telling the user why.
bool LoadScript(const std::string& sourceDir, const std::string& stagingDir);

// A section's size in K, each file rounded up to whole K; 0 for an unknown section.
int32_t SectionSizeK(const std::string& section);

// `dir` with one trailing backslash (empty stays empty).
std::string WithBackslash(std::string dir);
