// SETUP.INF: what the writer writes the reader reads back; bad scripts name their line.
#include <gtest/gtest.h>

#include <string>

#include <cstring>

#include "infproduct.h"
#include "setupinf.h"

namespace {

SetupInf Sample() {
  SetupInf inf;
  inf.product = "Lexiloom 2.0";
  inf.version = "2.0";
  inf.publisher = "Lexiloom Software";
  inf.uninstallKey = "Lexiloom 2.0";
  inf.disks = {{"DISK1", "Lexiloom 2.0 - Disk 1"}, {"DISK2", "Lexiloom 2.0 - Disk 2"}};
  inf.sections = {
      {"MAIN",
       {{"LXLM.HLP", 1, "LXLM.HL_", PackMethod::Szdd, 52311, "19940601T120000", 0x8A1F03C2},
        {"INCLUDE\\LXSTR.H", 1, "INCLUDE\\LXSTR.H_", PackMethod::Szdd, 10294, "19940601T120000", 0xC1D2E3}}},
      {"DOS", {{"DOS\\LXDOS.LIB", 2, "DOS\\LXDOS.LIB", PackMethod::None, 0, "20261222T235959", 0}}},
      {"Uninstall", {{"UNINSTAL.EXE", 1, "UNINSTAL.EX_", PackMethod::Szdd, 30000, "19940601T120000", 0x1234}}}};
  return inf;
}

TEST(SetupInf, WhatIsWrittenIsReadBack) {
  const SetupInf inf = Sample();
  const std::string text = WriteSetupInf(inf);
  SetupInf back;
  std::string error;
  ASSERT_TRUE(ParseSetupInf(text, &back, &error)) << error;
  EXPECT_EQ(WriteSetupInf(back), text);
  EXPECT_EQ("Lexiloom 2.0", back.product);
  EXPECT_EQ("Lexiloom 2.0", back.uninstallKey);
  EXPECT_EQ("Lexiloom Software", back.publisher);
  EXPECT_EQ("2.0", back.version);
  ASSERT_EQ(2u, back.disks.size());
  EXPECT_EQ("Lexiloom 2.0 - Disk 2", back.disks[1].label);
  ASSERT_NE(nullptr, back.Find("main"));
  EXPECT_EQ(0xC1D2E3u, back.Find("MAIN")->files[1].crc);
  EXPECT_EQ(PackMethod::None, back.Find("Dos")->files[0].method);
  EXPECT_EQ(nullptr, back.Find("SETUP"));
  EXPECT_NE(std::string::npos, text.find("LXLM.HLP=1,LXLM.HL_,SZDD,52311,19940601T120000,8A1F03C2\r\n"));
}

TEST(SetupInf, MalformedOrUnsafeScriptsNameTheLine) {
  const std::string head = "[Setup]\nFormat=1\n[Disks]\n1=DISK1,Disk 1\n[MAIN]\n";
  const struct {
    std::string text;
    const char* error;
  } cases[] = {
      {head + "..\\WIN.INI=1,A.DL_,SZDD,1,19940601T120000,00000000\n", "line 6: the destination"},
      {head + "C:\\X.DLL=1,A.DL_,SZDD,1,19940601T120000,00000000\n", "line 6: the destination"},
      {head + "\\X.DLL=1,A.DL_,SZDD,1,19940601T120000,00000000\n", "line 6: the destination"},
      {head + "A\\\\X.DLL=1,A.DL_,SZDD,1,19940601T120000,00000000\n", "line 6: the destination"},
      {head + "SUB\\CON=1,A.DL_,SZDD,1,19940601T120000,00000000\n", "line 6: the destination"},
      {head + "X.DLL=1,..\\A.DL_,SZDD,1,19940601T120000,00000000\n", "line 6: the disk name"},
      {head + "X.DLL=1,A.DL_,ZIP,1,19940601T120000,00000000\n", "line 6: unknown method"},
      {head + "X.DLL=1,A.DL_,SZDD,-1,19940601T120000,00000000\n", "line 6: bad size"},
      {head + "X.DLL=1,A.DL_,SZDD,1,19941301T120000,00000000\n", "line 6: bad time"},
      {head + "X.DLL=1,A.DL_,SZDD,1,19940601T120000,0000000G\n", "line 6: bad CRC"},
      {head + "X.DLL=0,A.DL_,SZDD,1,19940601T120000,00000000\n", "line 6: bad disk number"},
      // 2^32 + 1 would wrap to disk 1 in an int
      {head + "X.DLL=4294967297,A.DL_,SZDD,1,19940601T120000,00000000\n", "line 6: bad disk number"},
      {head + "[ ]\n", "line 6: a section name is printable and not empty"},
      {head + "X.DLL=1,A.DL_,SZDD,1,19940601T120000\n", "line 6: a file line has six fields"},
      {head + "X.DLL=1,A.DL_,SZDD,1,19940601T120000,00000000\nx.dll=1,B.DL_,SZDD,1,19940601T120000,00000000\n",
       "line 7: \"x.dll\" comes twice"},
      {head + "no equals sign\n", "line 6: a line has the form key=value"},
      {"X=1\n" + head, "line 1: a line before any section"},
      {"[Setup]\nFormat=1\n[Disks]\n2=DISK2,Disk 2\n", "line 4: disks are numbered"},
      {"[Setup]\nFormat=1\n[Disks]\n1=..,Disk 1\n", "line 4: a disk is N=FOLDER,LABEL"},
      {head + "X.DLL=2,A.DL_,SZDD,1,19940601T120000,00000000\n", "[MAIN] \"X.DLL\" is on disk 2"},
      {"[Setup]\nFormat=2\n", "not a SETUP.INF of format 1"},
      {head + "[MAIN]\n", "line 6: section [MAIN] comes twice"},
      // Names that pass a trimmed check but are not what they look like.
      {head + "A \\B.TXT=1,A.DL_,SZDD,1,19940601T120000,00000000\n", "line 6: the destination"},
      {head + "A\t\\B.TXT=1,A.DL_,SZDD,1,19940601T120000,00000000\n", "line 6: the destination"},
      {head + "COM\xB9.TXT=1,A.DL_,SZDD,1,19940601T120000,00000000\n", "line 6: the destination"},
      // The engine's own files and names are never a product's.
      {head + "~SETUP.JNL=1,A.DL_,SZDD,1,19940601T120000,00000000\n", "line 6: the destination \"~SETUP.JNL\" is a name"},
      {head + "setup.log=1,A.DL_,SZDD,1,19940601T120000,00000000\n", "line 6: the destination \"setup.log\" is a name"},
      {head + "SUB\\~LX1A2B.TMP=1,A.DL_,SZDD,1,19940601T120000,00000000\n", "line 6: the destination"},
      {head + "~LBFFFF.TMP\\X.TXT=1,A.DL_,SZDD,1,19940601T120000,00000000\n", "line 6: the destination"},
      // A time that does not exist, and a key given twice.
      {head + "X.DLL=1,A.DL_,SZDD,1,19940231T000000,00000000\n", "line 6: bad time"},
      {head + "X.DLL=1,A.DL_,SZDD,1,19930229T000000,00000000\n", "line 6: bad time"},
      {"[Setup]\nFormat=2\nFormat=1\n", "line 3: \"Format\" comes twice in [Setup]"},
      // The uninstall entry: a name the registry takes as one key, and its uninstaller.
      {"[Setup]\nFormat=1\nUninstall=A\\B\n", "line 3: \"A\\B\" cannot name an uninstall entry"},
      {"[Setup]\nFormat=1\nUninstall=\n", "line 3: \"\" cannot name an uninstall entry"},
      {"[Setup]\nFormat=1\nUninstall=X\n" + head.substr(17), "[Setup] Uninstall= needs a section [Uninstall]"},
      {"[Setup]\nFormat=1\nUninstall=X\n" + head.substr(17) + "[Uninstall]\nEVIL.EXE=1,A.DL_,SZDD,1,19940601T120000,00000000\n",
       "[Setup] Uninstall= needs a section [Uninstall]"},
  };
  for (const auto& c : cases) {
    SetupInf inf;
    std::string error;
    EXPECT_FALSE(ParseSetupInf(c.text, &inf, &error)) << c.text;
    EXPECT_EQ(0u, error.find(c.error)) << error;
  }
}

// What the product file says, for a change later: written after the files, passed over
// by the engine's reader (no section of files), read back by the uninstaller's.
TEST(SetupInf, TheProductsComponentsAndIconsAreReadBackByTheirOwnReader) {
  static InfProduct product = {};
  product.components = 2;
  std::strcpy(product.component[0].section, "MAIN");
  std::strcpy(product.component[0].description[0], "Main files, all of them.");
  std::strcpy(product.component[0].description[1], "Fichiers principaux.");
  std::strcpy(product.component[1].section, "DOS");
  std::strcpy(product.component[1].folder, "DOS\\");
  product.icons = 1;
  InfProductIcon& icon = product.icon[0];
  std::strcpy(icon.file, "LXLM.HLP");
  std::strcpy(icon.group[0], "Lexiloom 2.0");
  std::strcpy(icon.title[1], "Aide Lexiloom");
  std::strcpy(icon.description[0], "Help = samples; more.");
  std::strcpy(icon.htmlHelp, "LXLM.CHM");
  const std::string text = WriteSetupInf(Sample(), &product);
  SetupInf inf;
  std::string error;
  ASSERT_TRUE(ParseSetupInf(text, &inf, &error)) << error;
  EXPECT_EQ(WriteSetupInf(Sample()), WriteSetupInf(inf));
  static InfProduct back;
  ASSERT_TRUE(ReadInfProduct(text.data(), text.size(), &back));
  ASSERT_EQ(2, back.components);
  EXPECT_STREQ("DOS\\", back.component[1].folder);
  EXPECT_STREQ("Main files, all of them.", back.component[0].description[0]);
  EXPECT_STREQ("Fichiers principaux.", back.component[0].description[1]);
  ASSERT_EQ(1, back.icons);
  EXPECT_STREQ("Aide Lexiloom", back.icon[0].title[1]);
  EXPECT_STREQ("Help = samples; more.", back.icon[0].description[0]);
  EXPECT_STREQ("LXLM.CHM", back.icon[0].htmlHelp);

  // Refused: a folder or file that is no path below the destination, a section twice, a
  // value too long or with a control character.
  const std::string kCases[] = {
      "[Component MAIN]\nFolder=..\\\n", "[Component MAIN]\nFolder=SUB\n", "[Component MAIN]\nFolder=C:\\X\\\n",
      "[Component MAIN]\nFolder=CON\\\n", "[Component MAIN]\n[Component main]\n", "[Icon ..\\WIN.INI]\n",
      "[Icon A\\]\n", "[Icon X.TXT]\nTitle=A\x01\n", "[Icon X.TXT]\nHtmlHelp=\\X.CHM\n",
      "[Component MAIN]\nDescription=" + std::string(kInfText, 'x') + "\n",
  };
  for (const std::string& bad : kCases) EXPECT_FALSE(ReadInfProduct(bad.data(), bad.size(), &back)) << bad;
  // A section name the product's sections keep for themselves is no component's.
  EXPECT_FALSE(IsComponentName("Component MAIN"));
  EXPECT_FALSE(IsComponentName("icon X"));
}

TEST(SetupInf, LeapDaysAndTheEngineLikeNamesThatAreNotItsOwnAreFine) {
  const std::string text = "[Setup]\nFormat=1\n[Disks]\n1=DISK1,Disk 1\n[MAIN]\n"
                           "A.TXT=1,A.TX_,SZDD,1,20000229T000000,00000000\n"
                           "~LX12.TMP=1,B.TX_,SZDD,1,19960229T235959,00000000\n"
                           "SETUP.LOG.TXT=1,C.TX_,SZDD,1,19940601T120000,00000000\n";
  SetupInf inf;
  std::string error;
  EXPECT_TRUE(ParseSetupInf(text, &inf, &error)) << error;
}

TEST(SetupInf, Crc32IsTheUsualOne) {
  EXPECT_EQ(0xCBF43926u, Crc32("123456789"));
  EXPECT_EQ(0u, Crc32(""));
}

}  // namespace
