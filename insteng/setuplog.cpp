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
#include "handle.h"
#include "journal.h"
#include "quietretry.h"
#include "paths.h"
#include "textline.h"

namespace {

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

// Each line as the record's reader takes it (kRecordNone for one it does not), in the
// form its LOG line gives; the lines must outlive what is returned.
std::vector<RecordLine> Parsed(const std::vector<std::string>& lines) {
  std::vector<RecordLine> parsed(lines.size());
  int form = 0;
  for (size_t i = 0; i < lines.size(); ++i) {
    ParseRecordLine(lines[i].data(), static_cast<int>(lines[i].size()), form, &parsed[i]);
    if (parsed[i].kind == kRecordForm) form = static_cast<int>(parsed[i].size);
  }
  return parsed;
}

// The line of `record` as this engine writes it, without its CR LF ("" when it has none).
std::string Formatted(const RecordLine& record) {
  std::string line(static_cast<size_t>(record.textLength + record.targetLength + 200), '\0');
  const int length = FormatRecordLine(record, line.data(), static_cast<int>(line.size()));
  line.resize(length >= 2 ? static_cast<size_t>(length - 2) : 0);
  return line;
}

std::string Header(const std::string& product) { return "; " + product + " setup log\r\n"; }

// The lines of the log of `product` at `path`, without their CR LF; false when there is
// none (or it is a link, or another product's).
// The whole lines of `text` (without their CR LF) when it is the log of `product`.
bool SplitLog(const std::string& text, const std::string& product, std::vector<std::string>* lines) {
  if (text.compare(0, Header(product).size(), Header(product))) return false;
  lines->clear();
  for (size_t start = 0; start < text.size();) {
    const size_t end = text.find("\r\n", start);
    if (end == std::string::npos) break;  // a last line without its end is not whole
    lines->push_back(text.substr(start, end - start));
    start = end + 2;
  }
  return true;
}

bool ReadLog(const std::string& path, const std::string& product, std::vector<std::string>* lines) {
  std::string text;
  return !IsLink(path) && ReadWholeFile(path, kLongestRecord, &text) && SplitLog(text, product, lines);
}

// Puts `lines` before the last line (RESULT, ending the text) of the log open as `file`,
// its text `text`, in place: one write of them and that line again, over it (a run
// killed in the write leaves a last line without its end, which no reader takes; the
// next icon then writes the log anew).
bool InsertBeforeLast(HANDLE file, const std::string& text, const std::string& lines) {
  const size_t end = text.rfind("\r\n", text.size() - 3);
  const size_t at = end == std::string::npos ? 0 : end + 2;
  const std::string tail = lines + text.substr(at);
  LARGE_INTEGER offset;
  offset.QuadPart = static_cast<LONGLONG>(at);
  DWORD written = 0;
  return SetFilePointerEx(file, offset, nullptr, FILE_BEGIN) &&
         WriteFile(file, tail.data(), static_cast<DWORD>(tail.size()), &written, nullptr) && written == tail.size();
}

// How much of a log is written at a time.
constexpr size_t kLogPiece = 256 << 10;

// Writes what `write` puts into its file as the file `path` in one step (through a
// temporary file of `makeTemp`); false when it could not.
bool ReplaceWith(const std::string& path, const SetupLog::MakeTemp& makeTemp, const std::function<bool(HANDLE)>& write,
                 const SetupLog::Place& place = nullptr);

// Appends `text` to `file` and empties it; false when it was not written whole.
bool Put(HANDLE file, std::string* text) {
  DWORD written = 0;
  const bool ok = WriteFile(file, text->data(), static_cast<DWORD>(text->size()), &written, nullptr) &&
                  written == text->size();
  text->clear();
  return ok;
}

// The file made by `write`, closed (also when `write` throws: its temporary file can go).
bool WriteWhole(HANDLE file, const std::function<bool(HANDLE)>& write) {
  if (file == INVALID_HANDLE_VALUE) return false;
  struct Closing {
    HANDLE file;
    ~Closing() { CloseHandle(file); }
  } closing{file};
  return write(file);
}

}  // namespace

void SetupLog::Recovered(const std::string& journal, const std::vector<std::string>& refused) {
  recovered_ = journal;
  refused_ = refused;
}

void SetupLog::Section(const std::string& name, const std::string& target) {
  entries_.push_back({true, kRecordSection, 0, 0, false, false, 0, name + "\t" + target, {}});
}

void SetupLog::File(RecordKind kind, uint64_t size, uint32_t crc, const unsigned char* sha, const std::string& path,
                    const uint64_t* time) {
  entries_.push_back({false, kind, size, crc, sha != nullptr, time != nullptr, time ? *time : 0, path, {}});
  if (sha) std::memcpy(entries_.back().sha, sha, kSha256Bytes);
}

namespace {

// A line of this run that puts the vendor's bytes (or a kept engine's) where it names.
bool Writes(RecordKind kind) { return kind == kRecordVendor || kind == kRecordEngine || kind == kRecordBeside; }

}  // namespace

void SetupLog::RolledBack() {
  dropped_.clear();  // put back with the rest
  folders_.clear();  // removed with the rest
  for (Entry& entry : entries_) {
    if (!entry.section && Writes(entry.kind)) entry.kind = kRecordRolledBack;
  }
}

void SetupLog::Folders(const std::vector<std::string>& made) { folders_ = made; }

bool SetupLog::CarryEarlier(const std::string& path, const std::string& product, const std::string& earlier) {
  std::vector<std::string> lines;
  earlier_.clear();  // read once per log written: a run may write its log twice
  if (!ReadLog(path, product, &lines) && (earlier.empty() || !ReadLog(path, earlier, &lines))) return false;
  // Every state goes on as it was, in this form: what a run of form 1 or 2 did not know
  // (a hash, a time) is "-".
  for (const RecordLine& record : Parsed(lines)) {
    const bool file = record.kind == kRecordVendor || record.kind == kRecordUser || record.kind == kRecordBeside ||
                      record.kind == kRecordKeptNewer || record.kind == kRecordEngine;
    const bool other = record.kind == kRecordShortcut || record.kind == kRecordFolder || record.kind == kRecordGroup;
    if (file || other) earlier_.push_back(Formatted(record));
  }
  return true;
}

RecordLine SetupLog::Record::Line() const {
  RecordLine line = {};
  line.kind = kind;
  line.size = size;
  line.crc = crc;
  line.hashed = hashed;
  std::memcpy(line.sha, sha, kSha256Bytes);
  line.timed = timed;
  line.time = time;
  line.text = path.c_str();
  line.textLength = static_cast<int>(path.size());
  return line;
}

bool SetupLog::ReadRecords(const std::string& path, const std::string& product, std::map<std::string, Record>* records) {
  std::vector<std::string> lines;
  if (!ReadLog(path, product, &lines)) return false;
  for (const RecordLine& line : Parsed(lines)) {
    if (!IsFileRecord(line.kind) || line.kind == kRecordEngine) continue;
    Record record = {line.kind, line.size, line.crc, std::string(line.text, line.textLength), line.hashed, {},
                     line.timed, line.time};
    std::memcpy(record.sha, line.sha, kSha256Bytes);
    (*records)[UpperAscii(record.path)] = record;
  }
  return true;
}

bool SetupLog::ReadSections(const std::string& path, const std::string& product, std::set<std::string>* sections) {
  std::vector<std::string> lines;
  if (!ReadLog(path, product, &lines)) return false;
  for (const RecordLine& line : Parsed(lines)) {
    if (line.kind == kRecordSection) sections->insert(UpperAscii(std::string(line.text, line.textLength)));
  }
  return true;
}

bool SetupLog::ReadKept(const std::string& path, const std::string& product, const std::string& kept,
                        std::string* bytes) {
  std::vector<std::string> lines;
  if (!ReadLog(path, product, &lines)) return false;
  for (const RecordLine& line : Parsed(lines)) {
    if (line.kind != kRecordEngine || UpperAscii(std::string(line.text, line.textLength)) != UpperAscii(kept)) continue;
    if (IsLink(kept) || !ReadWholeFile(kept, 64 << 20, bytes) || bytes->size() != line.size) return false;
    unsigned char sha[kSha256Bytes];
    Sha256Of(bytes->data(), bytes->size(), sha);
    return std::memcmp(sha, line.sha, kSha256Bytes) == 0;
  }
  return false;
}

uint64_t SetupLog::InstalledBytes() const {
  // What lies in the installation's folders as its own: also the user's files it keeps.
  const auto counts = [](RecordKind kind) { return Writes(kind) || kind == kRecordUser; };
  uint64_t bytes = 0;
  for (const Entry& entry : entries_) {
    if (!entry.section && counts(entry.kind)) bytes += entry.size;
  }
  // The earlier lines as the log goes on with them: not those of files this run gave a
  // state to, or removed (each file counts once).
  std::vector<std::string> earlier = SplitLines(EarlierLines());
  for (std::string& line : earlier) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
  }
  if (earlier.empty()) return bytes;
  earlier.front() = "LOG\t3";  // in place of EARLIER
  for (const RecordLine& line : Parsed(earlier)) {
    if (counts(line.kind)) bytes += line.size;
  }
  return bytes;
}

bool SetupLog::Read(const std::string& path, const std::string& product, std::vector<std::string>* lines) {
  return ReadLog(path, product, lines);
}

bool SetupLog::Add(const std::string& path, const std::string& product, const std::string& lines,
                   const std::set<std::string>& gone) {
  // The log's folder is held from the drive root down while the log is read and
  // written: nobody can put another folder in its place in between. The log itself is
  // read and written through one handle, opened through no link.
  ScopedChain held;
  if (HoldChain(DirectoryOf(path).c_str(), 3, &held.chain) != kChainWhole) return false;
  Handle file(CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                          FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  BY_HANDLE_FILE_INFORMATION info;
  if (!file.ok() || !GetFileInformationByHandle(file.get(), &info) ||
      (info.dwFileAttributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY)) || info.nFileSizeHigh ||
      info.nFileSizeLow > kLongestRecord) {
    return false;
  }
  std::string text(info.nFileSizeLow, '\0');
  DWORD got = 0;
  std::vector<std::string> old;
  if (!ReadFile(file.get(), text.data(), info.nFileSizeLow, &got, nullptr) || got != info.nFileSizeLow ||
      !SplitLog(text, product, &old) || old.empty()) {
    return false;
  }
  if (old.back() != "RESULT\tCOMPLETE" && old.back() != "RESULT\tINCOMPLETE") return false;
  // A shortcut or group made again (an update's, over the earlier version's) keeps one
  // line, the new one: the uninstaller judges it by that.
  std::set<std::string> added;
  for (const std::string& each : gone) added.insert(UpperAscii(each));
  for (const std::string& line : SplitLines(lines)) {
    const std::vector<std::string> f = Fields(TrimLine(line));
    if (f.size() >= 2) added.insert(UpperAscii(f.back()));
  }
  std::string kept;
  bool again = false;
  for (size_t i = 0; i + 1 < old.size(); ++i) {
    const std::vector<std::string> f = Fields(old[i]);
    const bool made = (f[0] == "SHORTCUT" || f[0] == "GROUP" || f[0] == "FOLDER") && added.count(UpperAscii(f.back()));
    again = again || made;
    if (!made) kept += old[i] + "\r\n";
  }
  // What is new goes in where it stands, in one write: a log of 100,000 files is not
  // written again for each icon. (A log with other names, hard links, is replaced: it is
  // never written through.)
  const std::string last = old.back() + "\r\n";
  const bool endsWhole = text.size() >= last.size() && text.compare(text.size() - last.size(), last.size(), last) == 0;
  if (!again && endsWhole && info.nNumberOfLinks == 1) return InsertBeforeLast(file.get(), text, lines);
  file.Close();
  kept += lines + old.back() + "\r\n";
  const auto makeTemp = [](const std::string& folder, std::string* temp) { return CreateUniqueFile(folder, "~LX", temp); };
  return ReplaceWith(path, makeTemp, [&kept](HANDLE out) { return Put(out, &kept); });
}

bool SetupLog::Write(const std::string& path, const std::string& product, RunOutcome outcome,
                     const MakeTemp& makeTemp, const Place& place) const {
  std::string text = Header(product) + "LOG\t3\r\n";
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
      RecordLine line = {};
      line.kind = entry.kind;
      line.size = entry.size;
      line.crc = entry.crc;
      line.hashed = entry.hashed;
      std::memcpy(line.sha, entry.sha, kSha256Bytes);
      line.timed = entry.timed;
      line.time = entry.time;
      line.text = entry.name.c_str();
      line.textLength = static_cast<int>(entry.name.size());
      if (entry.section) {
        // The section's name, then its folder.
        const size_t tab = entry.name.find('\t');
        line.textLength = static_cast<int>(tab);
        line.target = entry.name.c_str() + tab + 1;
        line.targetLength = static_cast<int>(entry.name.size() - tab - 1);
      }
      char formatted[3 * MAX_PATH];
      const int length = FormatRecordLine(line, formatted, sizeof formatted);
      if (length <= 0 || !add({std::string_view(formatted, static_cast<size_t>(length))})) return false;
    }
    for (const std::string& folder : folders_) {
      if (!add({"FOLDER\t", folder, "\r\n"})) return false;
    }
    return add({"RESULT\t", OutcomeName(outcome), "\r\n"}) && Put(file, &text);
  }, place);
}

// What an earlier installation into this folder left on record, but the files this
// run copied anew (and the folders it made again).
std::string SetupLog::EarlierLines() const {
  if (earlier_.empty()) return "";
  // The run's paths, by view into its entries: no second copy of every path.
  std::vector<std::string_view> copied;
  for (const Entry& entry : entries_) {
    // A path this run gave a state to: its earlier line goes (a repair's: every one).
    const bool stated = Writes(entry.kind) || entry.kind == kRecordUser || entry.kind == kRecordKeptNewer;
    if (!entry.section && (stated || repairing_)) copied.push_back(entry.name);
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

bool ReplaceWith(const std::string& path, const SetupLog::MakeTemp& makeTemp, const std::function<bool(HANDLE)>& write,
                 const SetupLog::Place& place) {
  const std::string folder = DirectoryOf(path);
  if (folder.size() < 3) return false;
  // Never written through a link; a link standing at the log's own name is replaced,
  // not followed.
  if (IsLink(folder.substr(0, folder.size() - 1))) return false;
  std::string temp;
  if (!WriteWhole(makeTemp(folder, &temp), write)) {
    // (removed below)
  } else if (place) {
    return place(temp, path);  // it removes the temporary file when it cannot
  } else if (Quietly([&] { return MoveFileExA(temp.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING) != 0; })) {
    return true;
  }
  const DWORD error = GetLastError();
  if (!temp.empty()) RemoveFile(temp);
  SetLastError(error);
  return false;
}

}  // namespace
