#include "setuplog.h"

#include <windows.h>


#include "journal.h"
#include "paths.h"

namespace {

const char* ActionName(FileAction action) {
  switch (action) {
    case FileAction::Copied: return "COPIED";
    case FileAction::KeptNewer: return "KEPTNEWER";
    case FileAction::Skipped: return "SKIPPED";
    case FileAction::Failed: return "FAILED";
    case FileAction::RolledBack: return "ROLLEDBACK";
  }
  return "";
}

const char* OutcomeName(RunOutcome outcome) {
  switch (outcome) {
    case RunOutcome::Complete: return "COMPLETE";
    case RunOutcome::Incomplete: return "INCOMPLETE";
    case RunOutcome::Cancelled: return "CANCELLED";
    case RunOutcome::Failed: return "FAILED";
  }
  return "";
}

bool WriteWhole(const std::string& path, const std::string& text) {
  HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  const bool ok = WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr) &&
                  written == text.size();
  CloseHandle(file);
  return ok;
}

}  // namespace

void SetupLog::Recovered(const std::string& journal) { recovered_ = journal; }

void SetupLog::Section(const std::string& name, const std::string& target) {
  entries_.push_back({true, FileAction::Copied, 0, 0, name, target});
}

void SetupLog::File(FileAction action, uint64_t size, uint32_t crc, const std::string& path) {
  entries_.push_back({false, action, size, crc, path, ""});
}

void SetupLog::RolledBack() {
  for (Entry& entry : entries_) {
    if (!entry.section && entry.action == FileAction::Copied) entry.action = FileAction::RolledBack;
  }
}

bool SetupLog::Write(const std::string& path, const std::string& product, RunOutcome outcome) const {
  std::string text = "; " + product + " setup log\r\nLOG\t1\r\n";
  if (!recovered_.empty()) text += "RECOVERED\t" + recovered_ + "\r\n";
  for (const Entry& entry : entries_) {
    if (entry.section) {
      text += "SECTION\t" + entry.name + "\t" + entry.target + "\r\n";
      continue;
    }
    char crc[9] = "";
    for (int digit = 0; digit < 8; ++digit) crc[digit] = "0123456789ABCDEF"[(entry.crc >> (28 - 4 * digit)) & 15];
    text += std::string(ActionName(entry.action)) + "\t" + std::to_string(entry.size) + "\t" + crc + "\t" +
            entry.name + "\r\n";
  }
  text += std::string("RESULT\t") + OutcomeName(outcome) + "\r\n";

  const std::string folder = DirectoryOf(path);
  if (folder.size() < 3) return false;
  for (size_t slash = folder.find('\\', 3); slash != std::string::npos; slash = folder.find('\\', slash + 1)) {
    CreateDirectoryA(folder.substr(0, slash).c_str(), nullptr);
  }
  char temp[MAX_PATH];
  if (!GetTempFileNameA(folder.c_str(), "~LG", 0, temp)) return false;
  if (WriteWhole(temp, text) && MoveFileExA(temp, path.c_str(), MOVEFILE_REPLACE_EXISTING)) return true;
  RemoveFile(temp);
  return false;
}
