// The help file writer and its source reader: the file read back through its own
// structures (directory, |SYSTEM, |CONTEXT, |TOPIC's linked records across blocks),
// refusals, and the demo product's help file made from its text.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "helpsource.h"
#include "winhelp.h"

namespace {

// Reads four bytes, low byte first: 3F 5F 03 00 give 0x00035F3F. Each byte passes through uint8_t,
// because a plain char of 0x80 or more would be sign-extended and set the bits above it.
uint32_t U32(const std::string& b, size_t at) {
  return static_cast<uint8_t>(b[at]) | static_cast<uint8_t>(b[at + 1]) << 8 |
         static_cast<uint32_t>(static_cast<uint8_t>(b[at + 2])) << 16 |
         static_cast<uint32_t>(static_cast<uint8_t>(b[at + 3])) << 24;
}
uint16_t U16(const std::string& b, size_t at) {
  return static_cast<uint16_t>(static_cast<uint8_t>(b[at]) | static_cast<uint8_t>(b[at + 1]) << 8);
}

// A help file taken apart the way a help program reads it.
struct ReadBack {
  std::map<std::string, std::string> files;  // internal file -> its bytes
  std::map<int32_t, uint32_t> contexts;      // hash -> topic offset
  struct Link {
    // 2 for a topic's header record and 0x20 for its title and lines, as the first test expects.
    uint8_t type;
    // Number of the 4096-byte block of |TOPIC that holds the record, counted from 0.
    uint32_t block;
    // The end of the record, from the offset its header gives to its last byte; the texts are in
    // it.
    std::string data2;
  };
  std::vector<Link> links;
  // Stays empty when the whole file was read; otherwise it names the first check that failed.
  std::string failure;
};

// The entries of a one-page B+ tree: the page after its 38-byte header.
std::string LeafPage(const std::string& tree, uint16_t* entries) {
  const uint16_t pageSize = U16(tree, 4);
  *entries = U16(tree, 38 + 2);
  // The page starts with an 8-byte header of its own, so its entries begin at 46 and take up
  // pageSize - 8 bytes at most.
  return tree.substr(38 + 8, pageSize - 8);
}

// Follows the file's own offsets from the header to the directory, from there to the internal
// files, then along the topic records. At the first mismatch it returns what was read so far, with
// the failure set.
ReadBack Read(const std::string& hlp) {
  ReadBack r;
  if (U32(hlp, 0) != 0x00035F3F || U32(hlp, 12) != hlp.size()) return r.failure = "header", r;
  const size_t dir = U32(hlp, 4);
  // An internal file has 9 bytes of header before its data, with the data's size 4 bytes in. The
  // directory is stored the same way.
  const std::string tree = hlp.substr(dir + 9, U32(hlp, dir + 4));
  uint16_t count = 0;
  std::string page = LeafPage(tree, &count);
  // An entry is a name, its NUL and a 4-byte offset, so entries vary in length and can only be
  // walked in order: "|TOPIC" takes 6 + 1 + 4 = 11 bytes.
  for (size_t at = 0; count-- > 0;) {
    const std::string name = page.c_str() + at;
    at += name.size() + 1;
    const uint32_t offset = U32(page, at);
    at += 4;
    // The first number of a file header is the space taken with the header, the second the data
    // alone; they must differ by exactly those 9 bytes.
    if (U32(hlp, offset) != U32(hlp, offset + 4) + 9) return r.failure = "file header of " + name, r;
    r.files[name] = hlp.substr(offset + 9, U32(hlp, offset + 4));
  }
  page = LeafPage(r.files["|CONTEXT"], &count);
  for (size_t i = 0; i < count; ++i) r.contexts[static_cast<int32_t>(U32(page, 8 * i))] = U32(page, 8 * i + 4);

  const std::string& topic = r.files["|TOPIC"];
  // Positions count 4084 record bytes for each 4096-byte block and start at 12. Position 4096 is
  // therefore block 4084 / 4084 = 1, offset 0 in it, and is found at byte 4096 + 12 = 4108. The
  // chain ends at 0xFFFFFFFF, which is also the first record's backward link.
  for (uint32_t pos = 12, previous = 0xFFFFFFFF; pos != 0xFFFFFFFF;) {
    const uint32_t block = (pos - 12) / 4084, inBlock = (pos - 12) % 4084;
    const size_t at = block * 4096 + 12 + inBlock;
    const uint32_t size = U32(topic, at), data1 = U32(topic, at + 16);
    if (inBlock + size > 4084) return r.failure = "a record crosses a block", r;
    if (U32(topic, at + 8) != previous) return r.failure = "a broken backward link", r;
    // The number at 16 counts from the start of the record, so it is where the second part begins
    // and what must be taken off the size.
    r.links.push_back({static_cast<uint8_t>(topic[at + 20]), block, topic.substr(at + data1, size - data1)});
    previous = pos;
    pos = U32(topic, at + 12);
  }
  return r;
}

// Two topics that jump to each other: "contents" has one line, "other" has `lines` numbered lines
// and then "Back". Changing this shifts the record indexes the first test uses.
HelpDocument Sample(size_t lines) {
  HelpDocument d{"Sample Help", {{"contents", "Contents", {{"Go to the other", "other"}}}, {"other", "Other", {}}}};
  for (size_t i = 0; i < lines; ++i) d.topics[1].lines.push_back({"line " + std::to_string(i) + " of the text", ""});
  d.topics[1].lines.push_back({"Back", "contents"});
  return d;
}

TEST(WinHelp, ReadsBackTopicsLinesAndContextsAcrossBlocks) {
  std::string error;
  const std::string hlp = WriteWinHelp(Sample(400), &error);  // about 12 KB of records
  ASSERT_FALSE(hlp.empty()) << error;
  const ReadBack r = Read(hlp);
  ASSERT_EQ("", r.failure);
  EXPECT_EQ(4u, r.files.size());
  EXPECT_EQ(21, U16(r.files.at("|SYSTEM"), 2));  // Windows 3.1
  EXPECT_NE(std::string::npos, r.files.at("|SYSTEM").find("Sample Help"));

  // Headers, titles and lines in order; the text strings as written.
  ASSERT_EQ(3u + (2 + 400 + 1), r.links.size());  // header, title, lines; twice
  EXPECT_EQ(2, r.links[0].type);
  // The length is given because the text holds NULs; without it the string would stop at the first
  // one.
  EXPECT_EQ(std::string("Contents\0", 9), r.links[0].data2);
  EXPECT_EQ(0x20, r.links[1].type);
  EXPECT_EQ(std::string("\0Contents\0\0", 11), r.links[1].data2);
  // A line with a jump has one more NUL on each side of its text than a plain line: 2 + 15 + 3 =
  // 20 bytes.
  EXPECT_EQ(std::string("\0\0Go to the other\0\0\0", 20), r.links[2].data2);
  EXPECT_EQ(2, r.links[3].type);
  EXPECT_EQ(std::string("\0line 399 of the text\0\0", 23), r.links[r.links.size() - 2].data2);
  EXPECT_LT(1u, r.links.back().block);

  // Each name's hash finds the block of its topic's header.
  ASSERT_EQ(2u, r.contexts.size());
  // A topic offset divided by 0x8000 gives the number of the block.
  EXPECT_EQ(0u, r.contexts.at(WinHelpHash("contents")) / 0x8000);
  EXPECT_EQ(r.links[3].block, r.contexts.at(WinHelpHash("other")) / 0x8000);
  EXPECT_EQ(WinHelpHash("OTHER"), WinHelpHash("other"));  // names ignore case
  EXPECT_EQ(1, WinHelpHash(""));
}

TEST(WinHelp, DocumentsThatCannotBeWrittenAreRefused) {
  const struct {
    const char* why;
    void (*spoil)(HelpDocument&);
  } cases[] = {
      {"no topic", [](HelpDocument& d) { d.topics.clear(); }},
      {"a name with a blank", [](HelpDocument& d) { d.topics[1].name = "the other"; }},
      {"an empty name", [](HelpDocument& d) { d.topics[1].name = ""; }},
      {"a name twice", [](HelpDocument& d) { d.topics[1].name = "CONTENTS"; }},
      {"a jump to no topic", [](HelpDocument& d) { d.topics[0].lines[0].jump = "nowhere"; }},
      {"a line too long", [](HelpDocument& d) { d.topics[1].lines[0].text = std::string(3000, 'x'); }},
  };
  for (const auto& c : cases) {
    // A fresh document for each case, so that one case's damage cannot cause the next one's
    // refusal.
    HelpDocument d = Sample(3);
    c.spoil(d);
    std::string error;
    // A refusal shows in two ways, an empty result and a message, and both are checked.
    EXPECT_EQ("", WriteWinHelp(d, &error)) << c.why;
    EXPECT_NE("", error) << c.why;
  }
}

TEST(HelpSource, TopicsLinesJumpsAndMistakes) {
  HelpDocument d;
  std::string error;
  ASSERT_TRUE(ReadHelpSource("; a comment\r\nTITLE=T\r\n\r\n[contents] Contents\r\n  indented\r\n>other Go\r\n\r\n"
                             "[other] Other\r\nlast\r\n\r\n\r\n",
                             &d, &error))
      << error;
  EXPECT_EQ("T", d.title);
  ASSERT_EQ(2u, d.topics.size());
  EXPECT_EQ("contents", d.topics[0].name);
  EXPECT_EQ("Contents", d.topics[0].title);
  ASSERT_EQ(2u, d.topics[0].lines.size());  // the blank line at its end dropped
  EXPECT_EQ("  indented", d.topics[0].lines[0].text);
  EXPECT_EQ("other", d.topics[0].lines[1].jump);
  EXPECT_EQ("Go", d.topics[0].lines[1].text);
  EXPECT_EQ(1u, d.topics[1].lines.size());

  // The number before the colon is the line of the mistake, counted from 1, or 0 when something is
  // missing from the source as a whole.
  const struct {
    const char* text;
    const char* error;
  } bad[] = {
      {"[contents] Contents\n", "0: no TITLE= line"},
      {"TITLE=T\n", "0: no topic"},
      {"TITLE=T\ntext\n", "2: text before the first topic"},
      {"TITLE=T\n[contents]\n", "2: a topic starts \"[name] Title\""},
      {"TITLE=T\n[a] A\n>b\n", "3: a jump is \">name text\""},
      {"TITLE=T\n[a] A\nTITLE=U\n", "3: TITLE= comes once, first"},
  };
  // `d` still holds the title and topics of the good source, so the first two cases also check
  // that these do not count for the next one.
  for (const auto& b : bad) {
    EXPECT_FALSE(ReadHelpSource(b.text, &d, &error)) << b.text;
    EXPECT_EQ(b.error, error) << b.text;
  }
}

// Binary, so that "\r\n" and the bytes of a help file come through unchanged. A file that cannot
// be opened reads as empty.
std::string FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// The demo product's help file is what mkhelp makes of its text: remake it with
// build/host/bin/mkhelp demo/help/LXLM.TXT demo/product/LXLM.HLP after a change.
TEST(WinHelp, TheDemoHelpFileIsMadeFromItsText) {
  HelpDocument d;
  std::string error;
  ASSERT_TRUE(ReadHelpSource(FileBytes(DEMO_DIR "/help/LXLM.TXT"), &d, &error)) << error;
  const std::string made = WriteWinHelp(d, &error);
  ASSERT_FALSE(made.empty()) << error;
  // Compared inside EXPECT_TRUE, so a mismatch does not print two binary files.
  EXPECT_TRUE(made == FileBytes(DEMO_DIR "/product/LXLM.HLP"));
}

}  // namespace
