// The product file: read into code page 1252 with the file's order kept, and every rule
// MAIN's windows need refused with the file's name and line.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "productfile.h"

namespace {

// A small product with every required line; line numbers in the comments.
const std::string kProbe =
    "[Product]\n"                          // 1
    "Name=Probe 1.0\n"                     // 2
    "Short=Probe\n"                        // 3
    "Version=1.0\n"                        // 4
    "Publisher=Probe Makers\n"             // 5
    "Copyright=(c) Probe Makers\n"         // 6
    "SetupTitle=Probe 1.0 - Setup\n"       // 7
    "BoxTitle=Probe 1.0\n"                 // 8
    "OptionsTitle=Probe 1.0 - Options\n"   // 9
    "DestinationTitle=Probe 1.0 \xC2\xA9\n"  // 10
    "LogFile=SETUP.LOG\n"                  // 11
    "FinalFile=READ.ME\n"                  // 12
    "Slogan=Probing made easy!\n"          // 13
    "[Destination]\n"                      // 14
    "Folder=PROBE\n"                       // 15
    "Profile=P.INI,Paths,Home,3,PROBE\n"   // 16
    "Association=A.INI,PRB,5,PROBE\n"      // 17
    "[Component MAIN]\n"                   // 18
    "Description=Main files.\n"            // 19
    "DescriptionFr=Fichiers principaux.\n" // 20
    "Selected=yes\n"                       // 21
    "[Component DOS]\n"                    // 22
    "Folder=DOS\\\n"                       // 23
    "Description=DOS version.\n"           // 24
    "DescriptionFr=Version DOS.\n"         // 25
    "[Icon READ.ME]\n"                     // 26
    "Group=Probe\n"                        // 27
    "Title=Read me\n"                      // 28
    "GroupFr=Probe\n"                      // 29
    "TitleFr=Lisez-moi \xE2\x82\xAC\n";    // 30

std::string Replaced(const std::string& line, const std::string& with) {
  std::string text = kProbe;
  const size_t at = text.find(line + "\n");
  EXPECT_NE(std::string::npos, at) << line;
  return text.replace(at, line.size() + 1, with);
}

TEST(ProductFile, ReadsEveryValueInCodePage1252AndTheGuessesInTheFilesOrder) {
  Product p;
  std::string error;
  ASSERT_TRUE(ParseProduct(kProbe + "[Features]\n[] One,\n[] And more...\n[Logo Copy]\nText=Probe\nFont=Arial\n"
                                    "Size=52\nColour=0,128,255\nFlags=1,0\nDetail=features\nDetailFont=Arial\n"
                                    "DetailSize=22\nDetailColour=0,0,128\nDetailFlags=1,1\n",
                           "probe.product", &p, &error))
      << error;
  EXPECT_EQ("Probe 1.0 \xA9", p.destinationTitle);
  EXPECT_EQ("Lisez-moi \x80", p.icons.at(0).titleFr);
  ASSERT_EQ(2u, p.guesses.size());
  EXPECT_EQ("P.INI", p.guesses[0].profile);
  EXPECT_EQ("Home", p.guesses[0].key);
  EXPECT_EQ(3, p.guesses[0].drop);
  EXPECT_EQ("PRB", p.guesses[1].extension);
  ASSERT_EQ(2u, p.components.size());
  EXPECT_TRUE(p.components[0].selected);
  EXPECT_FALSE(p.components[1].selected);
  EXPECT_EQ("DOS\\", p.components[1].folder);
  EXPECT_EQ((std::vector<std::string>{"[] One,", "[] And more..."}), p.features);
  EXPECT_EQ("FEATURES", p.copy.detail);
  EXPECT_EQ(255, p.copy.colour[2]);
  EXPECT_TRUE(p.init.text.empty());  // no [Logo Init]: no logo then
  // The identity its versions share: the name less its version, unless it gives one.
  EXPECT_EQ("Probe", p.id);
  EXPECT_FALSE(p.allowDowngrade);
  ASSERT_TRUE(ParseProduct(Replaced("Version=1.0", "Version=1.0\nId=Probe Tools\nDowngrade=yes\n"), "probe.product", &p,
                           &error))
      << error;
  EXPECT_EQ("Probe Tools", p.id);
  EXPECT_TRUE(p.allowDowngrade);
}

TEST(ProductFile, MistakesAreRefusedWithTheirLine) {
  const std::string sixteen = [] {
    std::string more;
    for (int i = 0; i < 14; ++i) more += "[Component C" + std::to_string(i) + "]\nDescription=x\nDescriptionFr=x\n";
    return more;
  }();
  const struct {
    std::string text, error;
  } cases[] = {
      {Replaced("Slogan=Probing made easy!", "Slogan=Probing made easy for all of us!!\n"),
       ":13: the slogan has 33 characters: one line under the logo holds 30"},
      {Replaced("Short=Probe", "Short=Probe Tools\n"),
       ":3: Short= is one word of letters, digits, \"-\" and \"_\" (at most 40)"},
      {Replaced("Short=Probe", ""), ":1: [Product] lacks Short="},
      {Replaced("Version=1.0", "Version=1.0.0.0.0\n"), ":4: Version= is 1 to 4 numbers separated by dots (2.0)"},
      {Replaced("BoxTitle=Probe 1.0", "BoxTitle=Probe 1.0\nName=Probe 2.0\n"), ":9: Name= comes twice in [Product]"},
      {Replaced("BoxTitle=Probe 1.0", "BoxTitle=Probe 1.0\nColour=1\n"), ":9: [Product] knows no key Colour"},
      {Replaced("BoxTitle=Probe 1.0", "BoxTitle=\n"), ":8: BoxTitle= is empty"},
      {Replaced("LogFile=SETUP.LOG", "LogFile=LOGS\\SETUP.LOG\n"), ":11: LogFile= is a file name (8.3, no folder)"},
      {Replaced("FinalFile=READ.ME", "FinalFile=PROBE.HLP\nHtmlHelp=PROBE.HLP\n"),
       ":13: HtmlHelp= is a .CHM file of the destination, or nothing"},
      {Replaced("FinalFile=READ.ME", "FinalFile=PROBE.HLP\nHtmlHelp=..\\PROBE.CHM\n"),
       ":13: HtmlHelp= is a .CHM file of the destination, or nothing"},
      {Replaced("FinalFile=READ.ME", "FinalFile=READ.ME\nHtmlHelp=PROBE.CHM\n"),
       ":13: HtmlHelp= stands in for the help file FinalFile= names: FinalFile= is a .HLP"},
      {Replaced("Folder=PROBE", "Folder=C:\\PROBE\n"), ":15: Folder= is one folder name (\"C:\\PROBE\")"},
      {Replaced("Association=A.INI,PRB,5,PROBE", "Association=A.INI,PRB,PROBE\n"),
       ":17: Association= is PROFILE,EXTENSION,DROPPED,APPENDED"},
      {Replaced("Folder=DOS\\", "Folder=DOS\n"),
       ":23: Folder= is a folder below the destination ending with \"\\\", or nothing (\"DOS\")"},
      {Replaced("Folder=DOS\\", "Folder=..\\\n"),
       ":23: Folder= is a folder below the destination ending with \"\\\", or nothing (\"..\\\")"},
      {Replaced("Selected=yes", "Selected=sometimes\n"), ":18: [Component MAIN] Selected= is yes or no"},
      {kProbe + "[Component Setup]\nDescription=x\nDescriptionFr=x\n", ":31: \"Setup\" cannot name a component"},
      {kProbe + "[Component main]\nDescription=x\nDescriptionFr=x\n", ":31: [Component main] comes twice (see line 18)"},
      {kProbe + sixteen, ":70: more than 15 components: the options dialog has 15 rows"},
      {kProbe + "[Icon ..\\BOOT.INI]\nGroup=x\nTitle=x\nGroupFr=x\nTitleFr=x\n",
       ":31: \"..\\BOOT.INI\" is no file of the destination"},
      {kProbe + "[Features]\nFast,\n", ":32: a feature line begins with \"[] \""},
      {kProbe + "[Features]\n[] Fast" + std::string(1, '\0') + "er\n", ":32: a line holds a control character"},
      {Replaced("BoxTitle=Probe 1.0", "BoxTitle=Probe\x7F 1.0\n"), ":8: a line holds a control character"},
      {kProbe + "[Icon A\x01.TXT]\nGroup=x\nTitle=x\nGroupFr=x\nTitleFr=x\n", ":31: a line holds a control character"},
      {kProbe + "[Features]\n[] Fast\n[] Safe\n", ":32: every feature line but the last ends with \",\""},
      {kProbe + "[Features]\n[] Fast,\n", ":32: the last feature line ends without \",\""},
      {kProbe + "[Features]\n[] 1,\n[] 2,\n[] 3,\n[] 4,\n[] 5,\n[] 6,\n[] 7,\n[] 8\n",
       ":39: more than 7 feature lines: the logo has room for seven"},
      {kProbe + "[Logo Copy]\nText=Probe\nFont=Arial\nSize=52\nColour=300,0,0\nFlags=1,1\n",
       ":31: [Logo Copy] Colour= is red,green,blue from 0 to 255 (\"300,0,0\")"},
      {kProbe + "[Logo Copy]\nText=Probe\nFont=Arial\nSize=52\nColour=0,0,0\nFlags=1,1\nDetail=Features\n"
                "DetailFont=Arial\nDetailSize=22\nDetailColour=0,0,0\nDetailFlags=1,0\n",
       ": a logo shows the features, and [Features] is empty"},
      {kProbe + "[Logo Copy]\nText=Probe\nDetail=Picture\n", ":31: [Logo Copy] Detail= is Slogan, Features or nothing"},
      {kProbe + "[Logos]\n", ":31: unknown section [Logos] (Product, Features, Logo Init, Logo Choice, Logo Copy, "
                            "Destination, Component NAME, Icon FILE)"},
      {Replaced("Title=Read me", "Title=Read me \xA9\n"),
       ":28: not UTF-8, or a character code page 1252 lacks (the programs' texts are in it)"},
      {Replaced("Title=Read me", "Title=Read me \xC4\x80\n"),
       ":28: not UTF-8, or a character code page 1252 lacks (the programs' texts are in it)"},
      {Replaced("[Destination]", "[Target]\n"), ":14: unknown section [Target] (Product, Features, Logo Init, Logo "
                                                "Choice, Logo Copy, Destination, Component NAME, Icon FILE)"},
      {"[Product]\nName=X\n", ":1: [Product] lacks Short="},
      {Replaced("Version=1.0", "Version=1.0\nId=Probe\\Tools\n"), ":5: Id= is 1 to 100 characters, no \"\\\""},
      {Replaced("Version=1.0", "Version=1.0\nDowngrade=maybe\n"), ":5: Downgrade= is yes or no"},
  };
  for (const auto& c : cases) {
    Product p;
    std::string error;
    EXPECT_FALSE(ParseProduct(c.text, "probe.product", &p, &error)) << c.error;
    EXPECT_EQ("probe.product" + c.error, error);
  }
}

// The product file's path goes into the generated code only as a C string: a folder
// whose name holds a line break and code adds no line to it.
TEST(ProductFile, ItsPathBecomesNoCode) {
  namespace fs = std::filesystem;
  const fs::path folder = fs::path(testing::TempDir()) / "p\nint planted = 1;\n";
  fs::create_directories(folder);
  std::ofstream(folder / "probe.product", std::ios::binary) << kProbe;
  const fs::path out = fs::path(testing::TempDir()) / "mkproduct-out";
  const std::string command = std::string("'") + MKPRODUCT + "' \"$IN\" '" + out.string() + "'";
  ASSERT_EQ(0, setenv("IN", (folder / "probe.product").c_str(), 1));
  ASSERT_EQ(0, std::system(command.c_str())) << command;
  int files = 0;
  for (const auto& entry : fs::directory_iterator(out)) {
    std::ifstream in(entry.path(), std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    ++files;
    EXPECT_EQ(std::string::npos, text.str().find("\nint planted")) << entry.path();
  }
  EXPECT_GE(files, 4);
  fs::remove_all(folder);
  fs::remove_all(out);
}

}  // namespace
