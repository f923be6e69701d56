/*
 * Loads the staged SETUP.INF into the shared engine state, where SectionSizeK later looks sections
 * up, so LoadScript has to succeed first.
 */
#include "script.h"

#include <windows.h>

#include <climits>

#include "engine.h"
#include "paths.h"
#include "texts.h"

namespace {

void Complain(const std::string& text) {
  MessageBoxA(GetActiveWindow(), text.c_str(), Caption().c_str(), MB_OK | MB_ICONSTOP);
}

}  // namespace

std::string WithBackslash(std::string dir) {
  if (!dir.empty() && dir.back() != '\\') dir += '\\';
  return dir;
}

bool LoadScript(const std::string& sourceDir, const std::string& stagingDir) {
  EngineState& engine = Engine();
  // Reset before anything can fail: a failed load leaves `ready` false and no sections of an
  // earlier script behind.
  engine.ready = false;
  engine.script = SetupInf();
  engine.sourceDir = WithBackslash(sourceDir);
  engine.stagingDir = WithBackslash(stagingDir);
  const std::string path = engine.stagingDir + "SETUP.INF";
  std::string text, error;
  if (!ReadWholeFile(path, kLongestRecord, &text)) {
    Complain(Say(Msg::ScriptUnreadable, {path}));
    return false;
  }
  SetupInf script;
  if (!ParseSetupInf(text, &script, &error)) {
    Complain(Say(Msg::ScriptDamaged, {path, error}));
    return false;
  }
  engine.script = std::move(script);
  engine.scriptText = std::move(text);
  engine.diskDirs.assign(engine.script.disks.size(), "");
  engine.ready = true;
  return true;
}

int32_t SectionSizeK(const std::string& section) {
  const InfSection* found = Engine().script.Find(section);
  if (!found) return 0;
  uint64_t total = 0;
  // 1 byte counts as 1 K, 1024 as 1 and 1025 as 2; an empty file adds 0.
  for (const InfFile& file : found->files) total += (file.size + 1023) / 1024;
  // Compared while still 64-bit, so a huge sum becomes 143165576 rather than being cut off by the
  // cast.
  return total > kLargestSectionK ? kLargestSectionK : static_cast<int32_t>(total);
}
