#include "winhelp.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <set>
#include <utility>

namespace {

// |TOPIC is cut into blocks of 4 KB, each with a 12-byte header; an uncompressed file's
// positions (TOPICPOS) count in the 4084 data bytes of each block.
constexpr size_t kBlock = 4096;
constexpr size_t kBlockHeader = 12;
constexpr size_t kBlockData = kBlock - kBlockHeader;
constexpr size_t kLinkHeader = 21;  // a TOPICLINK before its two data parts
constexpr size_t kMaxLine = 2000;
constexpr uint8_t kTopicHeader = 2, kDisplay = 0x20;
constexpr uint16_t kTitleFont = 0, kTextFont = 1;

class Bytes {
 public:
  void U8(uint8_t v) { data_ += static_cast<char>(v); }
  void U16(uint16_t v) { U8(v & 0xFF), U8(v >> 8); }
  void U32(uint32_t v) { U16(v & 0xFFFF), U16(v >> 16); }
  void Zstring(const std::string& s) { data_ += s, U8(0); }
  void Put(const std::string& s) { data_ += s; }
  void PadTo(size_t size) { data_.resize(std::max(size, data_.size()), '\0'); }
  void Set32(size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) data_[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
  }
  size_t size() const { return data_.size(); }
  const std::string& str() const { return data_; }

 private:
  std::string data_;
};

// The compressed numbers of display records: even = one unit, odd = two.
void CompressedU16(Bytes& out, uint16_t v) {
  if (v < 0x80) return out.U8(static_cast<uint8_t>(v << 1));
  out.U8(static_cast<uint8_t>(((v & 0x7F) << 1) | 1));
  out.U8(static_cast<uint8_t>(v >> 7));
}
void CompressedU32(Bytes& out, uint32_t v) {
  if (v < 0x8000) return out.U16(static_cast<uint16_t>(v << 1));
  out.U16(static_cast<uint16_t>(((v & 0x7FFF) << 1) | 1));
  out.U16(static_cast<uint16_t>(v >> 15));
}

// An internal file: its 9-byte header, then its bytes.
std::string InternalFile(const std::string& content, uint8_t flags = 0) {
  Bytes out;
  out.U32(static_cast<uint32_t>(content.size() + 9));
  out.U32(static_cast<uint32_t>(content.size()));
  out.U8(flags);
  out.Put(content);
  return out.str();
}

// A B+ tree of one leaf page holding `entries` (already sorted and encoded).
std::string OneLeafTree(uint16_t flags, uint16_t pageSize, const std::string& structure,
                        const std::vector<std::string>& entries) {
  Bytes out;
  out.U16(0x293B);
  out.U16(flags);
  out.U16(pageSize);
  std::string format = structure;
  format.resize(16, '\0');
  out.Put(format);
  out.U16(0);       // must be zero
  out.U16(0);       // page splits
  out.U16(0);       // root page
  out.U16(0xFFFF);  // must be -1
  out.U16(1);       // pages
  out.U16(1);       // levels
  out.U32(static_cast<uint32_t>(entries.size()));
  Bytes page;
  size_t used = 8;
  for (const std::string& e : entries) used += e.size();
  page.U16(static_cast<uint16_t>(pageSize - used));
  page.U16(static_cast<uint16_t>(entries.size()));
  page.U16(0xFFFF);  // no previous page
  page.U16(0xFFFF);  // no next page
  for (const std::string& e : entries) page.Put(e);
  page.PadTo(pageSize);
  out.Put(page.str());
  return out.str();
}

bool IsContextName(const std::string& name) {
  if (name.empty()) return false;
  return std::all_of(name.begin(), name.end(), [](char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == '.';
  });
}

// Where a record lies: its TOPICPOS (which gives its block) and the characters of
// display records before it in that block (which make its TOPICOFFSET).
struct Placed {
  uint32_t pos = 0;
  uint32_t chars = 0;
  uint32_t block() const { return static_cast<uint32_t>((pos - kBlockHeader) / kBlockData); }
};

struct Record {
  uint8_t type = 0;
  const HelpTopic* topic = nullptr;
  const HelpLine* line = nullptr;  // display records
  uint16_t font = 0;
  size_t topicIndex = 0;
  Placed at;
};

// The LinkData2 of a line and its formatting commands: before every command comes one
// string of LinkData2 (most of them empty).
std::string LineStrings(const HelpLine& line) {
  std::string s;
  s += '\0';  // before the font
  if (!line.jump.empty()) s += '\0';  // before the jump
  s += line.text + '\0';             // before the hotspot's end, or the paragraph's
  if (!line.jump.empty()) s += '\0';  // before the paragraph's end
  s += '\0';                          // before the end of the record
  return s;
}

std::string LineData1(const HelpLine& line, uint16_t font, uint32_t target) {
  const std::string strings = LineStrings(line);
  Bytes out;
  CompressedU32(out, static_cast<uint32_t>(strings.size()));  // topic size
  CompressedU16(out, static_cast<uint16_t>(strings.size()));  // topic length: characters
  out.U8(0);                                                  // paragraph info: unknowns,
  out.U8(0x80);                                               // biased by 0x80
  out.U16(0);                                                 // id
  out.U16(0);                                                 // no further fields
  out.U8(0x80);
  out.U16(font);
  if (!line.jump.empty()) {
    out.U8(0xE3);  // topic jump, to the hash of a name
    out.U32(target);
  }
  if (!line.jump.empty()) out.U8(0x89);  // hotspot ends
  out.U8(0x82);                          // paragraph ends
  out.U8(0xFF);
  return out.str();
}

uint32_t Offset(const Placed& at) { return at.block() * 0x8000 + at.chars; }

std::string SystemFile(const std::string& title, uint32_t contents) {
  Bytes system;
  system.U16(0x036C);
  system.U16(21);  // Windows 3.1
  system.U16(1);
  system.U32(0);  // no date: the same file every time
  system.U16(0);  // not compressed, 4 KB topic blocks
  auto record = [&](uint16_t type, const std::string& data) {
    system.U16(type);
    system.U16(static_cast<uint16_t>(data.size()));
    system.Put(data);
  };
  record(1, title + '\0');
  Bytes offset;
  offset.U32(contents);
  record(3, offset.str());
  return system.str();
}

// Two fonts: the titles' (bold 12-point Arial) and the text's (10-point Courier New).
std::string FontFile() {
  const char* faces[] = {"Arial", "Courier New"};
  constexpr size_t kFace = 32;
  Bytes font;
  font.U16(2);
  font.U16(2);
  font.U16(8);
  font.U16(static_cast<uint16_t>(8 + 2 * kFace));
  for (const char* face : faces) {
    std::string name = face;
    name.resize(kFace, '\0');
    font.Put(name);
  }
  const struct {
    uint8_t attributes, halfPoints, family;
    uint16_t face;
  } descriptors[] = {{1, 24, 3, 0}, {0, 20, 1, 1}};  // bold swiss, modern
  for (const auto& d : descriptors) {
    font.U8(d.attributes);
    font.U8(d.halfPoints);
    font.U8(d.family);
    font.U16(d.face);
    for (int i = 0; i < 6; ++i) font.U8(0);  // black on the window's colour
  }
  return font.str();
}

// Each topic's name hash and offset, in the order of the hashes.
std::string ContextFile(const HelpDocument& document, const std::vector<uint32_t>& topicOffset) {
  std::vector<std::pair<int32_t, uint32_t>> contexts;
  for (size_t i = 0; i < document.topics.size(); ++i) {
    contexts.push_back({WinHelpHash(document.topics[i].name), topicOffset[i]});
  }
  std::sort(contexts.begin(), contexts.end());
  std::vector<std::string> entries;
  for (const auto& [hash, offset] : contexts) {
    Bytes e;
    e.U32(static_cast<uint32_t>(hash));
    e.U32(offset);
    entries.push_back(e.str());
  }
  return OneLeafTree(0x0002, 0x0800, "L4", entries);
}

// The 16-byte header, the internal files (named in sorted order), then the directory
// that finds them.
std::string Assemble(const std::vector<std::pair<std::string, std::string>>& files) {
  Bytes out;
  out.U32(0x00035F3F);
  out.U32(0);  // directory start, set below
  out.U32(0xFFFFFFFF);
  out.U32(0);  // file size, set below
  std::vector<std::string> directory;
  for (const auto& [name, bytes] : files) {
    Bytes e;
    e.Zstring(name);
    e.U32(static_cast<uint32_t>(out.size()));
    directory.push_back(e.str());
    out.Put(bytes);
  }
  out.Set32(4, static_cast<uint32_t>(out.size()));
  out.Put(InternalFile(OneLeafTree(0x0402, 0x0400, "z4", directory), 4));
  out.Set32(12, static_cast<uint32_t>(out.size()));
  return out.str();
}


}  // namespace

int32_t WinHelpHash(const std::string& name) {
  if (name.empty()) return 1;
  uint32_t hash = 0;
  for (const char c : name) {
    int value = 0;
    if (c >= '1' && c <= '9') value = c - '0';
    else if (c == '0') value = 0x0A;
    else if (c >= 'A' && c <= 'Z') value = 0x11 + (c - 'A');
    else if (c >= 'a' && c <= 'z') value = 0x11 + (c - 'a');
    else if (c == '.') value = 0x0C;
    else if (c == '_') value = 0x0D;
    hash = hash * 43 + static_cast<uint32_t>(value);
  }
  return static_cast<int32_t>(hash);
}

std::string WriteWinHelp(const HelpDocument& document, std::string* error) {
  if (document.topics.empty()) return *error = "no topic", std::string();
  std::map<std::string, size_t> byName;
  std::set<int32_t> hashes;
  for (size_t i = 0; i < document.topics.size(); ++i) {
    const HelpTopic& topic = document.topics[i];
    if (!IsContextName(topic.name)) return *error = "\"" + topic.name + "\" is no topic name", std::string();
    if (!byName.emplace(topic.name, i).second || !hashes.insert(WinHelpHash(topic.name)).second) {
      return *error = "the topic name \"" + topic.name + "\" is used twice", std::string();
    }
  }
  // Each topic: its header, its title as a first line in the title font, its lines.
  std::vector<HelpLine> titles(document.topics.size());
  std::vector<Record> records;
  for (size_t i = 0; i < document.topics.size(); ++i) {
    const HelpTopic& topic = document.topics[i];
    titles[i].text = topic.title;
    if (topic.title.size() > kMaxLine) return *error = "the title of \"" + topic.name + "\" is too long", std::string();
    records.push_back({kTopicHeader, &topic, nullptr, 0, i, {}});
    records.push_back({kDisplay, &topic, &titles[i], kTitleFont, i, {}});
    for (const HelpLine& line : topic.lines) {
      if (line.text.size() > kMaxLine) return *error = "a line of \"" + topic.name + "\" is too long", std::string();
      if (!line.jump.empty() && !byName.count(line.jump)) {
        return *error = "\"" + topic.name + "\" jumps to the unknown topic \"" + line.jump + "\"", std::string();
      }
      records.push_back({kDisplay, &topic, &line, kTextFont, i, {}});
    }
  }

  // First pass: the sizes (which no position changes) and so the places. A record never
  // crosses a block: the rest of a block too small for it stays empty.
  auto sizeOf = [&](const Record& r) {
    if (r.type == kTopicHeader) return kLinkHeader + 28 + r.topic->title.size() + 1;
    return kLinkHeader + LineData1(*r.line, r.font, 0).size() + LineStrings(*r.line).size();
  };
  uint32_t block = 0, used = 0, chars = 0;
  for (Record& r : records) {
    const size_t size = sizeOf(r);
    if (used + size > kBlockData) ++block, used = 0, chars = 0;
    r.at = {static_cast<uint32_t>(block * kBlockData + used + kBlockHeader), chars};
    used += static_cast<uint32_t>(size);
    if (r.type == kDisplay) chars += static_cast<uint32_t>(LineStrings(*r.line).size());
  }
  std::vector<uint32_t> topicOffset(document.topics.size()), topicRecord(document.topics.size());
  for (size_t i = 0; i < records.size(); ++i) {
    if (records[i].type != kTopicHeader) continue;
    topicOffset[records[i].topicIndex] = Offset(records[i].at);
    topicRecord[records[i].topicIndex] = static_cast<uint32_t>(i);
  }

  // Second pass: the records' bytes, linked both ways.
  const uint32_t none = 0xFFFFFFFF;
  std::vector<Bytes> blocks(block + 1);
  for (size_t i = 0; i < records.size(); ++i) {
    Record& r = records[i];
    Bytes data1;
    std::string data2;
    if (r.type == kTopicHeader) {
      const size_t t = r.topicIndex;
      const size_t end = t + 1 < document.topics.size() ? topicRecord[t + 1] : records.size();
      uint32_t topicSize = 0;
      for (size_t k = i; k < end; ++k) topicSize += static_cast<uint32_t>(sizeOf(records[k]));
      data1.U32(topicSize);
      data1.U32(none);  // no browse sequence
      data1.U32(none);
      data1.U32(static_cast<uint32_t>(t));
      data1.U32(none);  // no non-scrolling region
      data1.U32(i + 1 < end ? records[i + 1].at.pos : none);
      data1.U32(t + 1 < document.topics.size() ? records[topicRecord[t + 1]].at.pos : none);
      data2 = r.topic->title + '\0';
    } else {
      // A jump names its topic by the hash of its name, which |CONTEXT finds.
      const uint32_t target = r.line->jump.empty() ? 0 : static_cast<uint32_t>(WinHelpHash(r.line->jump));
      data1.Put(LineData1(*r.line, r.font, target));
      data2 = LineStrings(*r.line);
    }
    Bytes& out = blocks[r.at.block()];
    out.PadTo((r.at.pos - kBlockHeader) % kBlockData);
    out.U32(static_cast<uint32_t>(kLinkHeader + data1.size() + data2.size()));
    out.U32(static_cast<uint32_t>(data2.size()));
    out.U32(i > 0 ? records[i - 1].at.pos : none);
    out.U32(i + 1 < records.size() ? records[i + 1].at.pos : none);
    out.U32(static_cast<uint32_t>(kLinkHeader + data1.size()));
    out.U8(r.type);
    out.Put(data1.str());
    out.Put(data2);
  }
  Bytes topicFile;
  uint32_t lastLink = none, lastHeader = none;
  size_t next = 0;
  for (uint32_t b = 0; b <= block; ++b) {
    uint32_t first = none;
    const uint32_t lastLinkBefore = lastLink, lastHeaderBefore = lastHeader;
    for (; next < records.size() && records[next].at.block() == b; ++next) {
      if (first == none) first = records[next].at.pos;
      lastLink = records[next].at.pos;
      if (records[next].type == kTopicHeader) lastHeader = records[next].at.pos;
    }
    topicFile.U32(lastLinkBefore);
    topicFile.U32(first);
    topicFile.U32(lastHeaderBefore == none ? 0 : lastHeaderBefore);
    Bytes& data = blocks[b];
    if (b < block) data.PadTo(kBlockData);
    topicFile.Put(data.str());
  }

  const std::vector<std::pair<std::string, std::string>> files = {
      {"|CONTEXT", InternalFile(ContextFile(document, topicOffset))},
      {"|FONT", InternalFile(FontFile())},
      {"|SYSTEM", InternalFile(SystemFile(document.title, topicOffset[0]))},
      {"|TOPIC", InternalFile(topicFile.str())},
  };
  error->clear();
  return Assemble(files);
}
