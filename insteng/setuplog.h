// SETUP.LOG: what the copy did to each file and how the run ended (docs/setup-log.md).
#pragma once
#include <windows.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

enum class FileAction { Copied, KeptNewer, Skipped, Failed, RolledBack };
enum class RunOutcome { Complete, Incomplete, Cancelled, Failed };

class SetupLog {
 public:
  // The journal of an interrupted run was found and that run undone; `refused` are the
  // journal's lines that were not acted on.
  void Recovered(const std::string& journal, const std::vector<std::string>& refused);
  void Section(const std::string& name, const std::string& target);
  void File(FileAction action, uint64_t size, uint32_t crc, const std::string& path);
  // After a rollback every copied file is a rolled-back one.
  void RolledBack();
  // Writes the whole log with the outcome into a new file made by `makeTemp` in the
  // log's folder (the journal's, so that a run killed meanwhile leaves nothing behind),
  // then replaces an older log with it in one step; false when it cannot be written.
  using MakeTemp = std::function<HANDLE(const std::string& folder, std::string* path)>;
  bool Write(const std::string& path, const std::string& product, RunOutcome outcome,
             const MakeTemp& makeTemp) const;

 private:
  std::string recovered_;
  std::vector<std::string> refused_;
  struct Entry {
    bool section;
    FileAction action;
    uint64_t size;
    uint32_t crc;
    std::string name;  // the section's name, or the file's path
    std::string target;
  };
  std::vector<Entry> entries_;
};
