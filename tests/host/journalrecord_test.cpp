// The journal's lines: what a recovery acts on is only what the engine could have
// written for a journal kept in that folder.
#include <gtest/gtest.h>

#include <string>

#include "journalrecord.h"

namespace {

// Feeds journal text to ReadJournal and checks both of its results: the entries it returns and the
// lines it hands back as refused. One test makes its text with JournalLine to prove the round
// trip; the others build lines by hand with Line, so they can hold what a writer should not
// produce. The folder passed as the second argument decides which paths are allowed. The tests
// share no state but this root, whose trailing backslash keeps C:\LXLM200 from passing as a part
// of C:\LXLM20.
const char kRoot[] = "C:\\LXLM20\\";

// Joins the fields with tabs in the order tag, attributes, backup, path; JournalEntry puts the
// path before the backup. An empty backup still keeps its tab. No line end is added, so each
// caller decides whether the line is complete.
std::string Line(const char* tag, const std::string& backup, const std::string& path, const char* attributes = "0") {
  return std::string(tag) + "\t" + attributes + "\t" + backup + "\t" + path;
}

TEST(Journal, WhatTheEngineWritesIsReadBackInOrder) {
  // LXSTR.H has a Created and a Made entry, and both must come back: reading does not merge them.
  // Only the Aside entry has attributes other than 0, so it alone would show that field being
  // dropped.
  const JournalEntry written[] = {
      {JournalKind::Folder, "C:\\LXLM20", "", 0},
      {JournalKind::Folder, "C:\\LXLM20\\INCLUDE", "", 0},
      {JournalKind::Temp, "C:\\LXLM20\\INCLUDE\\~LX00AF.TMP", "", 0},
      {JournalKind::Created, "C:\\LXLM20\\INCLUDE\\LXSTR.H", "", 0},
      {JournalKind::Made, "C:\\LXLM20\\INCLUDE\\LXSTR.H", "", 0},
      {JournalKind::Created, "C:\\LXLM20\\INCLUDE\\LXIO.H", "C:\\LXLM20\\INCLUDE\\~LX00AF.TMP", 0},
      {JournalKind::Aside, "C:\\LXLM20\\READ.ME", "C:\\LXLM20\\~LB1234.TMP", 0x21},
      {JournalKind::Committed, "", "", 0},
  };
  std::string text;
  // Nothing is put between the lines, so JournalLine must end each one itself.
  for (const JournalEntry& entry : written) text += JournalLine(entry);
  std::vector<std::string> refused;
  const std::vector<JournalEntry> read = ReadJournal(text, kRoot, &refused);
  EXPECT_TRUE(refused.empty());
  // Stops the test on a wrong count, as the loop below indexes `written` by the size of `read`.
  ASSERT_EQ(8u, read.size());
  for (size_t i = 0; i < read.size(); ++i) {
    EXPECT_EQ(written[i].kind, read[i].kind) << i;
    EXPECT_EQ(written[i].path, read[i].path) << i;
    EXPECT_EQ(written[i].backup, read[i].backup) << i;
    EXPECT_EQ(written[i].attributes, read[i].attributes) << i;
  }
}

// The lines a planted journal held, and others of their kind: none is acted on.
TEST(Journal, LinesThatReachOutsideTheFolderTreeAreRefused) {
  // Some of these paths begin with the root and still must fail. Windows drops a trailing dot or
  // blank, so "X.TXT." would reach X.TXT. The last path has 10 + 250 = 260 characters, which
  // leaves no room for the terminating null within MAX_PATH.
  const std::string lines[] = {
      Line("CREATED", "", "C:\\OTHER\\VICTIM.TXT"),
      Line("CREATED", "", "C:\\LXLM20\\..\\OTHER\\VICTIM.TXT"),
      Line("CREATED", "", "C:\\LXLM20\\.\\X.TXT"),
      Line("CREATED", "", "D:\\LXLM20\\X.TXT"),
      Line("CREATED", "", "\\\\SERVER\\SHARE\\LXLM20\\X.TXT"),
      Line("CREATED", "", "\\\\?\\C:\\LXLM20\\X.TXT"),
      Line("CREATED", "", "C:\\LXLM20\\X.TXT:STREAM"),
      Line("CREATED", "", "C:\\LXLM20\\NUL"),
      Line("CREATED", "", "C:\\LXLM20\\COM\xB9"),
      Line("CREATED", "", "C:\\LXLM20\\X.TXT."),
      Line("CREATED", "", "C:\\LXLM20\\SUB \\X.TXT"),
      Line("CREATED", "", "C:\\LXLM20/X.TXT"),
      Line("CREATED", "", "C:\\LXLM20\\\\X.TXT"),
      Line("CREATED", "", "C:\\LXLM20"),
      Line("CREATED", "", "C:\\LXLM200\\X.TXT"),  // a sibling whose name begins the same
      Line("FOLDER", "", "C:\\OTHER"),
      Line("FOLDER", "", "C:"),
      Line("FOLDER", "", "C:\\LXLM20\\..\\OTHER"),
      // A backup must be ~LBxxxx.TMP beside its own file.
      Line("ASIDE", "C:\\WINDOWS\\SYSTEM32\\EVIL.DLL", "C:\\LXLM20\\X.DLL"),
      Line("ASIDE", "C:\\LXLM20\\EVIL.DLL", "C:\\WINDOWS\\SYSTEM32\\DRIVERS\\ETC\\HOSTS"),
      Line("ASIDE", "C:\\LXLM20\\~LB1234.TMP", "C:\\WINDOWS\\SYSTEM32\\DRIVERS\\ETC\\HOSTS"),
      Line("ASIDE", "C:\\LXLM20\\PLANTED.TXT", "C:\\LXLM20\\X.DLL"),
      Line("ASIDE", "C:\\LXLM20\\SUB\\~LB1234.TMP", "C:\\LXLM20\\X.DLL"),
      Line("ASIDE", "C:\\LXLM20\\~LB12345.TMP", "C:\\LXLM20\\X.DLL"),
      // A created file's temporary file must be ~LXxxxx.TMP beside it.
      Line("CREATED", "C:\\LXLM20\\~LB1234.TMP", "C:\\LXLM20\\X.DLL"),
      Line("CREATED", "C:\\LXLM20\\SUB\\~LX1234.TMP", "C:\\LXLM20\\X.DLL"),
      Line("CREATED", "C:\\WINDOWS\\~LX1234.TMP", "C:\\LXLM20\\X.DLL"),
      Line("MADE", "", "C:\\OTHER\\X.DLL"),
      Line("MADE", "C:\\LXLM20\\~LX1234.TMP", "C:\\LXLM20\\X.DLL"),
      // A temporary file must be ~LXxxxx.TMP.
      Line("TEMP", "", "C:\\WINDOWS\\WIN.INI"),
      Line("TEMP", "", "C:\\LXLM20\\READ.ME"),
      Line("TEMP", "", "C:\\LXLM20\\~LBAAAA.TMP"),
      // Not lines at all.
      Line("COMMITTED", "", "C:\\WINDOWS\\WIN.INI"),
      Line("DELETE", "", "C:\\LXLM20\\X.TXT"),
      Line("CREATED", "", "C:\\LXLM20\\X.TXT", "-1"),
      Line("CREATED", "", "C:\\LXLM20\\X.TXT", "99999999999"),
      Line("CREATED", "", "C:\\LXLM20\\X.TXT\tC:\\WINDOWS\\WIN.INI"),
      "CREATED\tC:\\LXLM20\\X.TXT",
      "CREATED C:\\LXLM20\\X.TXT",
      Line("CREATED", "", "C:\\LXLM20\\" + std::string(250, 'A')),
  };
  for (const std::string& line : lines) {
    std::vector<std::string> refused;
    // The line end is complete here, so a refusal can come only from what the line says.
    EXPECT_TRUE(ReadJournal(line + "\r\n", kRoot, &refused).empty()) << line;
    // A refused line is reported exactly as it stood, without its CR LF.
    EXPECT_EQ(std::vector<std::string>{line}, refused);
  }
}

// The final case is the opposite: the file's path begins with the given root letter for letter,
// but the root itself contains "..", so matching the beginning is not enough.
TEST(Journal, InsideTheTreeAnyCaseAndTheFoldersLeadingToItAreAccepted) {
  const std::string lines[] = {
      Line("CREATED", "", "c:\\lxlm20\\Sub\\Deep\\x.txt"),
      Line("FOLDER", "", "C:\\LXLM20\\SUB"),
      Line("ASIDE", "c:\\LXLM20\\SUB\\~lbabcd.tmp", "C:\\LXLM20\\SUB\\X.DLL", "33"),
  };
  for (const std::string& line : lines) {
    std::vector<std::string> refused;
    EXPECT_EQ(1u, ReadJournal(line + "\r\n", kRoot, &refused).size()) << line;
    EXPECT_TRUE(refused.empty());
  }
  // A folder above the journal's: the run made it to reach its own.
  std::vector<std::string> refused;
  // C:\APPS is not below C:\APPS\LXLM20\, but leads to it; C:\OTHER, refused above, does not.
  EXPECT_EQ(1u, ReadJournal(Line("FOLDER", "", "C:\\APPS") + "\r\n", "C:\\APPS\\LXLM20\\", &refused).size());
  // A journal whose own folder is no canonical one allows nothing.
  EXPECT_TRUE(ReadJournal(Line("CREATED", "", "C:\\A\\..\\X.TXT") + "\r\n", "C:\\A\\..\\", &refused).empty());
}

// NOTMADE withdraws the earlier entry for the same path, whether CREATED or ASIDE, and is neither
// returned nor refused. For B.TXT it names the file, not its backup. An entry left standing would
// have a recovery undo a change that never happened.
TEST(Journal, AChangeThatFailedIsTakenBack) {
  const std::string text = Line("CREATED", "", "C:\\LXLM20\\A.TXT") + "\r\n" +
                           Line("ASIDE", "C:\\LXLM20\\~LB0001.TMP", "C:\\LXLM20\\B.TXT") + "\r\n" +
                           Line("NOTMADE", "", "C:\\LXLM20\\A.TXT") + "\r\n" +
                           Line("NOTMADE", "", "C:\\LXLM20\\B.TXT") + "\r\n";
  std::vector<std::string> refused;
  EXPECT_TRUE(ReadJournal(text, kRoot, &refused).empty());
  EXPECT_TRUE(refused.empty());
}

TEST(Journal, ALastLineCutShortIsNeverActedOn) {
  // Cut inside its path, the line would name another file of the folder.
  const std::string whole = Line("CREATED", "", "C:\\LXLM20\\A.TXT") + "\r\n";
  // README.TX is a well-formed path inside the root, so only the missing line end can give the cut
  // away.
  const std::string cut = Line("CREATED", "", "C:\\LXLM20\\README.TX");
  std::vector<std::string> refused;
  const std::vector<JournalEntry> entries = ReadJournal(whole + cut, kRoot, &refused);
  ASSERT_EQ(1u, entries.size());
  EXPECT_EQ("C:\\LXLM20\\A.TXT", entries[0].path);
  EXPECT_EQ(std::vector<std::string>{cut}, refused);
  // A CR without its LF does not complete the line either. `refused` was already filled by the
  // call above, so only the entries are counted here.
  EXPECT_EQ(1u, ReadJournal(whole + cut + "\r", kRoot, &refused).size());
}

}  // namespace
