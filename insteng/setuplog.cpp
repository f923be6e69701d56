#include "setuplog.h"

#include <windows.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <set>
#include <string_view>

#include "crc32.h"
#include "folderrights.h"
#include "journal.h"
#include "quietretry.h"
#include "paths.h"
#include "textline.h"

namespace {

const char* ActionName(FileAction action) {
  switch (action) {
    case FileAction::Copied: return "COPIED";
    case FileAction::KeptNewer: return "KEPTNEWER";
    case FileAction::Skipped: return "SKIPPED";
    case FileAction::Failed: return "FAILED";
    case FileAction::RolledBack: return "ROLLEDBACK";
    case FileAction::Engine: return "ENGINE";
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

std::vector<std::string> Fields(const std::string& line) { return SplitAt(line, '\t'); }

bool IsFileAction(const std::string& word) {
  return word == "COPIED" || word == "KEPTNEWER" || word == "SKIPPED" || word == "FAILED" || word == "ROLLEDBACK";
}

// A file line of either form as a line of this one: ACTION, size, CRC-32, SHA-256 (or
// "-" where the first form had none), path.
std::string InThisForm(const std::vector<std::string>& f) {
  if (f.size() == 4 && IsFileAction(f[0])) return f[0] + "\t" + f[1] + "\t" + f[2] + "\t-\t" + f[3];
  std::string line = f[0];
  for (size_t i = 1; i < f.size(); ++i) line += "\t" + f[i];
  return line;
}

std::string Header(const std::string& product) { return "; " + product + " setup log\r\n"; }

// The lines of the log of `product` at `path`, without their CR LF; false when there is
// none (or it is a link, or another product's).
bool ReadLog(const std::string& path, const std::string& product, std::vector<std::string>* lines) {
  std::string text;
  if (IsLink(path) || !ReadWholeFile(path, kLongestRecord, &text) || text.compare(0, Header(product).size(), Header(product))) {
    return false;
  }
  lines->clear();
  for (size_t start = 0; start < text.size();) {
    const size_t end = text.find("\r\n", start);
    if (end == std::string::npos) break;  // a last line without its end is not whole
    lines->push_back(text.substr(start, end - start));
    start = end + 2;
  }
  return true;
}

// How much of a log is written at a time.
constexpr size_t kLogPiece = 256 << 10;

// Writes what `write` puts into its file as the file `path` in one step (through a
// temporary file of `makeTemp`); false when it could not.
bool ReplaceWith(const std::string& path, const SetupLog::MakeTemp& makeTemp, const std::function<bool(HANDLE)>& write);

// Appends `text` to `file` and empties it; false when it was not written whole.
bool Put(HANDLE file, std::string* text) {
  DWORD written = 0;
  const bool ok = WriteFile(file, text->data(), static_cast<DWORD>(text->size()), &written, nullptr) &&
                  written == text->size();
  text->clear();
  return ok;
}

// The file made by `write`, closed.
bool WriteWhole(HANDLE file, const std::function<bool(HANDLE)>& write) {
  if (file == INVALID_HANDLE_VALUE) return false;
  const bool ok = write(file);
  CloseHandle(file);
  return ok;
}

}  // namespace

void SetupLog::Recovered(const std::string& journal, const std::vector<std::string>& refused) {
  recovered_ = journal;
  refused_ = refused;
}

void SetupLog::Section(const std::string& name, const std::string& target) {
  entries_.push_back({true, FileAction::Copied, 0, 0, false, name + "\t" + target, {}});
}

void SetupLog::File(FileAction action, uint64_t size, uint32_t crc, const unsigned char* sha, const std::string& path) {
  entries_.push_back({false, action, size, crc, sha != nullptr, path, {}});
  if (sha) std::memcpy(entries_.back().sha, sha, kSha256Bytes);
}

void SetupLog::RolledBack() {
  dropped_.clear();  // put back with the rest
  for (Entry& entry : entries_) {
    const bool made = entry.action == FileAction::Copied || entry.action == FileAction::Engine;
    if (!entry.section && made) entry.action = FileAction::RolledBack;
  }
}

void SetupLog::Folders(const std::vector<std::string>& made) { folders_ = made; }

bool SetupLog::CarryEarlier(const std::string& path, const std::string& product, const std::string& earlier) {
  std::vector<std::string> lines;
  if (!ReadLog(path, product, &lines) && (earlier.empty() || !ReadLog(path, earlier, &lines))) return false;
  for (const std::string& line : lines) {
    const std::vector<std::string> f = Fields(line);
    const bool file = (f.size() == 4 || f.size() == 5) && (f[0] == "COPIED" || f[0] == "KEPTNEWER");
    const bool other = (f.size() == 4 && f[0] == "SHORTCUT") || (f.size() == 5 && f[0] == "ENGINE") ||
                       (f.size() == 2 && (f[0] == "FOLDER" || f[0] == "GROUP"));
    if (file || other) earlier_.push_back(InThisForm(f));
  }
  return true;
}

bool SetupLog::ReadRecords(const std::string& path, const std::string& product, std::map<std::string, Record>* records) {
  std::vector<std::string> lines;
  if (!ReadLog(path, product, &lines)) return false;
  static const std::pair<const char*, FileAction> kActions[] = {
      {"COPIED", FileAction::Copied}, {"KEPTNEWER", FileAction::KeptNewer}, {"SKIPPED", FileAction::Skipped},
      {"FAILED", FileAction::Failed}, {"ROLLEDBACK", FileAction::RolledBack}};
  for (const std::string& line : lines) {
    const std::vector<std::string> f = Fields(line);
    if ((f.size() != 4 && f.size() != 5) || f[2].size() != 8) continue;
    for (const auto& [name, action] : kActions) {
      if (f[0] != name) continue;
      Record record = {action, std::strtoull(f[1].c_str(), nullptr, 10),
                       static_cast<uint32_t>(std::strtoul(f[2].c_str(), nullptr, 16)), f.back(), false, {}};
      record.hashed = f.size() == 5 && Sha256Parse(f[3].data(), f[3].size(), record.sha);
      (*records)[UpperAscii(f.back())] = record;
    }
  }
  return true;
}

bool SetupLog::ReadSections(const std::string& path, const std::string& product, std::set<std::string>* sections) {
  std::vector<std::string> lines;
  if (!ReadLog(path, product, &lines)) return false;
  for (const std::string& line : lines) {
    const std::vector<std::string> f = Fields(line);
    if (f.size() == 3 && f[0] == "SECTION") sections->insert(UpperAscii(f[1]));
  }
  return true;
}

uint64_t SetupLog::InstalledBytes() const {
  uint64_t bytes = 0;
  for (const Entry& entry : entries_) {
    if (!entry.section && (entry.action == FileAction::Copied || entry.action == FileAction::Engine)) bytes += entry.size;
  }
  for (const std::string& line : earlier_) {
    const std::vector<std::string> f = Fields(line);
    if (f[0] == "COPIED" || f[0] == "ENGINE") bytes += std::strtoull(f[1].c_str(), nullptr, 10);
  }
  return bytes;
}

bool SetupLog::Read(const std::string& path, const std::string& product, std::vector<std::string>* lines) {
  return ReadLog(path, product, lines);
}

bool SetupLog::Add(const std::string& path, const std::string& product, const std::string& lines,
                   const std::set<std::string>& gone) {
  // The log's folder is held from the drive root down while the log is read and
  // rewritten: nobody can put another folder in its place in between.
  ScopedChain held;
  if (HoldChain(DirectoryOf(path).c_str(), 3, &held.chain) != kChainWhole) return false;
  std::vector<std::string> old;
  if (!ReadLog(path, product, &old) || old.empty()) return false;
  if (old.back() != "RESULT\tCOMPLETE" && old.back() != "RESULT\tINCOMPLETE") return false;
  // A shortcut or group made again (an update's, over the earlier version's) keeps one
  // line, the new one: the uninstaller judges it by that.
  std::set<std::string> added;
  for (const std::string& each : gone) added.insert(UpperAscii(each));
  for (const std::string& line : SplitLines(lines)) {
    const std::vector<std::string> f = Fields(TrimLine(line));
    if (f.size() >= 2) added.insert(UpperAscii(f.back()));
  }
  std::string text;
  for (size_t i = 0; i + 1 < old.size(); ++i) {
    const std::vector<std::string> f = Fields(old[i]);
    const bool again = (f[0] == "SHORTCUT" || f[0] == "GROUP") && added.count(UpperAscii(f.back()));
    if (!again) text += old[i] + "\r\n";
  }
  text += lines + old.back() + "\r\n";
  const auto makeTemp = [](const std::string& folder, std::string* temp) { return CreateUniqueFile(folder, "~LX", temp); };
  return ReplaceWith(path, makeTemp, [&text](HANDLE file) { return Put(file, &text); });
}

bool SetupLog::Write(const std::string& path, const std::string& product, RunOutcome outcome,
                     const MakeTemp& makeTemp) const {
  std::string text = Header(product) + "LOG\t2\r\n";
  if (!recovered_.empty()) text += "RECOVERED\t" + recovered_ + "\r\n";
  for (std::string line : refused_) {
    // The line as it was, its fields shown apart by blanks: the log keeps its own form.
    for (char& c : line) c = static_cast<unsigned char>(c) < 0x20 ? ' ' : c;
    text += "IGNORED\t" + line + "\r\n";
  }
  text += EarlierLines();
  // Written a piece at a time: a log of 100,000 files is 12 MB, never held whole.
  return ReplaceWith(path, makeTemp, [&](HANDLE file) {
    const auto add = [&](std::initializer_list<std::string_view> parts) {
      for (const std::string_view part : parts) text += part;
      return text.size() < kLogPiece || Put(file, &text);
    };
    for (const Entry& entry : entries_) {
      char crc[9], sha[kSha256Digits + 1] = "-";
      Crc32Text(entry.crc, crc);
      if (entry.hashed) Sha256Text(entry.sha, sha);
      const bool ok = entry.section ? add({"SECTION\t", entry.name, "\r\n"})
                                    : add({ActionName(entry.action), "\t", std::to_string(entry.size), "\t", crc,
                                           "\t", sha, "\t", entry.name, "\r\n"});
      if (!ok) return false;
    }
    for (const std::string& folder : folders_) {
      if (!add({"FOLDER\t", folder, "\r\n"})) return false;
    }
    return add({"RESULT\t", OutcomeName(outcome), "\r\n"}) && Put(file, &text);
  });
}

// What an earlier installation into this folder left on record, but the files this
// run copied anew (and the folders it made again).
std::string SetupLog::EarlierLines() const {
  if (earlier_.empty()) return "";
  // The run's paths, by view into its entries: no second copy of every path.
  std::vector<std::string_view> copied;
  for (const Entry& entry : entries_) {
    const bool made = entry.action == FileAction::Copied || entry.action == FileAction::Engine;
    if (!entry.section && (made || repairing_)) copied.push_back(entry.name);
  }
  std::sort(copied.begin(), copied.end());
  const auto isCopied = [&](const std::string& path) { return std::binary_search(copied.begin(), copied.end(), path); };
  const std::set<std::string> folders(folders_.begin(), folders_.end());
  std::string earlier;
  for (const std::string& line : earlier_) {
    const std::vector<std::string> f = Fields(line);
    const bool file = f.size() >= 4 && (isCopied(f.back()) || dropped_.count(f.back()));
    if (file || (f.size() == 2 && f[0] == "FOLDER" && folders.count(f[1]))) continue;
    earlier += line + "\r\n";
  }
  return earlier.empty() ? "" : "EARLIER\r\n" + earlier;
}

namespace {

bool ReplaceWith(const std::string& path, const SetupLog::MakeTemp& makeTemp, const std::function<bool(HANDLE)>& write) {
  const std::string folder = DirectoryOf(path);
  if (folder.size() < 3) return false;
  // Never written through a link; a link standing at the log's own name is replaced,
  // not followed.
  if (IsLink(folder.substr(0, folder.size() - 1))) return false;
  std::string temp;
  if (WriteWhole(makeTemp(folder, &temp), write) &&
      Quietly([&] { return MoveFileExA(temp.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING) != 0; })) {
    return true;
  }
  const DWORD error = GetLastError();
  if (!temp.empty()) RemoveFile(temp);
  SetLastError(error);
  return false;
}

}  // namespace
