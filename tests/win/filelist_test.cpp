// The list stage's messages, read back from the real message boxes, in both languages.
#include <gtest/gtest.h>

#include "filelist.h"
#include "listreader.h"
#include "msgboxscript.h"
#include "setupglobals.h"
#include "testfiles.h"
#include "toolkit.h"

namespace {

// One SETUP.LST content with the box it must produce.
struct ListCase {
  const char* list;  // nullptr: no SETUP.LST at all
  int16_t language;
  const char* caption;
  const char* text;
};

const ListCase kRefusedLists[] = {
    {nullptr, 0, "Setup", "Can' t find SETUP.LST system file."},
    {nullptr, 1, "Setup", "Impossible de localiser le fichier système SETUP.LST."},
    {"[Files]", 0, "Setup fatal error",
     "Error during SETUP.LST interpretation process.\nFile is empty or there is no [Files] section."},
    {"x=A.DLL\n", 1, "Setup erreur fatale",
     "Impossible de lire le fichier SETUP.LST.\nLe fichier est peut être vide\nou ne contient pas de section [Files]."},
    {"[Files]\nF=..\\..\\WIN.INI\n", 0, "Setup fatal error",
     "Error during SETUP.LST interpretation process.\nThis entry is not a plain file name and cannot be installed:\n..\\..\\WIN.INI"},
    {"[Files]\nF=CON.DLL\n", 1, "Setup erreur fatale",
     "Impossible de lire le fichier SETUP.LST.\nCette entrée n' est pas un simple nom de fichier\net ne peut pas être installée:\nCON.DLL"},
    {"[Files]\nF=LONGERNAME.DLL\n", 0, "Setup fatal error",
     "Error during SETUP.LST interpretation process.\nThis file name is longer than 12 characters:\nLONGERNAME.DLL"},
};

TEST(ReadSystemFileList, RefusedListsAreToldInTheirLanguage) {
  for (const ListCase& c : kRefusedLists) {
    TempDir dir;
    // ReadSystemFileList takes its folder from this global, so it must point at the new folder
    // before the call.
    CopyBounded(StagingDir, sizeof StagingDir, dir.path().c_str());
    LanguageId = c.language;
    if (c.list) WriteBytes(dir / "SETUP.LST", c.list);
    // The answer has to be queued before the call, because a message box holds up the thread until
    // it is closed.
    MessageBoxScript script;
    script.Answer(IDOK);
    EXPECT_EQ(0, ReadSystemFileList()) << c.text;
    // Stops here if no box came, since the next line reads the first one.
    ASSERT_EQ(1u, script.Boxes().size()) << c.text;
    const SeenBox& box = script.Boxes()[0];
    EXPECT_EQ(c.caption, box.caption);
    EXPECT_EQ(c.text, box.text);
    EXPECT_EQ(static_cast<UINT>(MB_OK), box.buttons);
    EXPECT_EQ(static_cast<UINT>(MB_ICONSTOP), box.icon);
    EXPECT_EQ(nullptr, box.owner);
    EXPECT_EQ(0, SystemFileCount);
  }
  // The language is a global that outlives this test, and the French rows change it.
  LanguageId = 0;
}

TEST(ReadSystemFileList, AUsableListIsReadSilently) {
  TempDir dir;
  CopyBounded(StagingDir, sizeof StagingDir, dir.path().c_str());
  // The second entry has spaces around its equals sign; they must not end up in the stored name,
  // which is compared exactly below.
  WriteBytes(dir / "SETUP.LST", "[Files]\r\nFile1=MAIN.EXE\r\nFile2 = GRID.VBX\r\n");
  // No answer is queued, because a good list must not show a box.
  MessageBoxScript script;
  EXPECT_EQ(1, ReadSystemFileList());
  EXPECT_TRUE(script.Boxes().empty());
  ASSERT_EQ(2, SystemFileCount);
  EXPECT_STREQ("GRID.VBX", SystemFileList[1]);
}

}  // namespace
