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

bool WriteWhole(HANDLE file, const std::string& text) {
  if (file == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  const bool ok = WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr) &&
                  written == text.size();
  CloseHandle(file);
  return ok;
}

}  // namespace

void SetupLog::Recovered(const std::string& journal, const std::vector<std::string>& refused) {
  recovered_ = journal;
  refused_ = refused;
}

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

bool SetupLog::Write(const std::string& path, const std::string& product, RunOutcome outcome,
                     const MakeTemp& makeTemp) const {
  std::string text = "; " + product + " setup log\r\nLOG\t1\r\n";
  if (!recovered_.empty()) text += "RECOVERED\t" + recovered_ + "\r\n";
  for (std::string line : refused_) {
    // The line as it was, its fields shown apart by blanks: the log keeps its own form.
    for (char& c : line) c = static_cast<unsigned char>(c) < 0x20 ? ' ' : c;
    text += "IGNORED\t" + line + "\r\n";
  }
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
  // Never written through a link; a link standing at the log's own name is replaced,
  // not followed.
  if (IsLink(folder.substr(0, folder.size() - 1))) return false;
  std::string temp;
  if (WriteWhole(makeTemp(folder, &temp), text) &&
      MoveFileExA(temp.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING)) {
    return true;
  }
  const DWORD error = GetLastError();
  if (!temp.empty()) RemoveFile(temp);
  SetLastError(error);
  return false;
}
