// MAIN.EXE under Wine with the recording engine beside it: the exact trace of engine
// calls for each way in and for the install run's paths, read back from the engine's
// trace file. The main window's paints (SHOWMAINWINDOW) are left out: how often the
// window is painted is the window system's business.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "robot.h"
#include "e2esupport.h"
#include "testfiles.h"

namespace {

std::vector<std::string> Lines(const std::string& text, bool paints = false) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (paints || line.compare(0, 15, "SHOWMAINWINDOW(") != 0) lines.push_back(line);
  }
  return lines;
}


// The calls of a start-up that reaches the engine, with the engine's first answer.
std::vector<std::string> SetUpCalls(int language, const std::string& source, const std::string& staging) {
  return {"CENTERDIALOGBOX(window \"Lexiloom 2.0\")",
          "SETUPINITIALIZE(" + std::to_string(language) + ", \"" + source + "\", \"" + staging + "\")",
          "SETUPSETTITLE(\"Lexiloom 2.0 - Installation\")",
          "SETPATTERNBRUSHSTANDARD(45)",
          "SETUPSETBEEPMODE(1)",
          "SETVERIFYMODE(1)",
          "SETTEXTLOGO(\"Lexiloom 2.0\", \"Arial\", 54, 0x00C0C0C0, 1, 1)",
          "SETTEXTDETAIL(\"MFC strings with super powers!\", \"Times New Roman\", 26, 0x00808000, 1, 1)",
          "SETLOGOTYPE(1)"};
}

// The destination dialog's first showing: centred, the default destination looked for,
// the sizes asked.
const std::vector<std::string> kDestinationDefaults = {
    "CENTERDIALOGBOX(window \"Lexiloom 2.0\xA9\")", "DOESFILEEXIST(\"VB.INI\", 0)", "DOESFILEEXIST(\"TCW.INI\", 0)",
    "DOESFILEEXIST(\"MSVC.INI\", 0)", "GETSECTIONSIZE(\"MAIN\")", "GETSECTIONSIZE(\"DOS\")"};

// Abort in the destination dialog, confirmed.
std::string AbortAtOnce(int language) {
  return "dialog 106\npress cancel\nbox Lexiloom 2.0 | question | yesno/no | owned | " +
         std::string(language == 1 ? "Etes vous certain de vouloir{n}abandonner l' installation?"
                                   : "Are you sure you wish to abort{n}the installation program?") +
         "\npress yes\nend 0\n";
}

class MainStartup : public ::testing::Test {
 protected:
  void SetUp() override {
    CopyFileA((ProgramDir() + "MAIN.EXE").c_str(), (dir_ / "MAIN.EXE").c_str(), FALSE);
    CopyFileA((ProgramDir() + "recorder\\INSTENG.DLL").c_str(), (dir_ / "INSTENG.DLL").c_str(), FALSE);
    SetLanguage("ENU");
  }
  void TearDown() override { SetLanguage("ENU"); }

  // Runs MAIN.EXE with `tail` after its name under `scenario`; the trace it left.
  // With `paints`, the main window's paints stay in.
  std::vector<std::string> Trace(const std::string& tail, const std::string& scenario = "end 0\n",
                                 const std::string& answers = "", bool paints = false) {
    WriteBytes(dir_ / "ANSWERS.INI", "[Answers]\r\n" + answers);
    Robot robot;
    const bool ran = robot.Load(scenario) && robot.Run("\"" + dir_.path() + "MAIN.EXE\"" + tail, dir_.path());
    if (!ran) ADD_FAILURE() << robot.Failure() << "\ntranscript:\n" << robot.Transcript();
    return Lines(ReadBytes(dir_ / "TRACE.TXT"), paints);
  }

  TempDir dir_;
};

std::vector<std::string> Then(std::vector<std::string> calls, const std::vector<std::string>& more) {
  calls.insert(calls.end(), more.begin(), more.end());
  return calls;
}

TEST_F(MainStartup, ANormalStartInEnglishAndFrench) {
  const struct {
    const char* language;
    int id;
  } cases[] = {{"ENU", 0}, {"fra", 1}, {"Fra", 1}, {"FRANCAIS", 1}, {"FRC", 0}, {"", 0}};
  for (const auto& c : cases) {
    DeleteFileA((dir_ / "TRACE.TXT").c_str());
    SetLanguage(c.language);
    EXPECT_EQ(Then(Then(SetUpCalls(c.id, "A:\\", "C:\\WINDOWS\\~SETUPS\\"), kDestinationDefaults),
                   {"DELETESYSTEMDIR()"}),
              Trace(" A:\\ C:\\WINDOWS\\~SETUPS\\", AbortAtOnce(c.id)))
        << c.language;
  }
}

TEST_F(MainStartup, AnEngineThatIsNotReadyEndsTheProgram) {
  EXPECT_EQ(Then(SetUpCalls(0, "A:\\", "C:\\W\\"), {"DELETESYSTEMDIR()"}),
            Trace(" A:\\ C:\\W\\", "end 0\n", "SETUPINITIALIZE=0\r\n"));
}

TEST_F(MainStartup, WithoutArgumentsOnlyTheMessageAndTheCleanUp) {
  const std::string scenario =
      "box Lexiloom 2.0 | stop | ok | none | This program cannot be launched directly.{n}SETUP.EXE must be used to "
      "to this.{n}\npress ok\nend 0\n";
  EXPECT_EQ(std::vector<std::string>{"DELETESYSTEMDIR()"}, Trace("", scenario));
}

TEST_F(MainStartup, ATooLongDirectoryIsRefusedNotCut) {
  const std::string scenario =
      "box Lexiloom 2.0 | stop | ok | none | A directory on the command line is longer than 159 characters.{n}"
      "SETUP.EXE must be used to start this program.{n}\npress ok\nend 0\n";
  EXPECT_EQ(std::vector<std::string>{"DELETESYSTEMDIR()"}, Trace(" A:\\ C:\\" + std::string(158, 'D'), scenario));
}

TEST_F(MainStartup, CommandLineCases) {
  const struct {
    std::string tail;
    const char* source;
    const char* staging;
  } cases[] = {
      {"A:\\ C:\\W\\", "A:\\", "C:\\W\\"},         // no blank after the name
      {" A:\\ C:\\W\\", "A:\\", "C:\\W\\"},        // the separating blank
      {" A:\\  C:\\W\\", "A:\\", ""},              // two blanks between the paths
      {" ", "", ""},                               // one blank only: not empty
      {"  C:\\W\\", "", "C:\\W\\"},                // two blanks then one path
      {" A:\\ C:\\W\\ D:\\X\\", "A:\\", "C:\\W\\"},  // a third token is ignored
      {" A:\\ C:\\W\\ ", "A:\\", "C:\\W\\"},       // a trailing blank
  };
  for (const auto& c : cases) {
    DeleteFileA((dir_ / "TRACE.TXT").c_str());
    EXPECT_EQ(Then(Then(SetUpCalls(0, c.source, c.staging), kDestinationDefaults), {"DELETESYSTEMDIR()"}),
              Trace(c.tail, AbortAtOnce(0)))
        << '"' << c.tail << '"';
  }
}

TEST_F(MainStartup, AnEarlyCloseIsRefusedWhileTheEngineIsBeingSetUp) {
  std::vector<std::string> expected = SetUpCalls(0, "A:\\", "C:\\W\\");
  // The box beeps and stays: the set-up goes on, and the box closes only at its end.
  expected.insert(expected.begin() + 2, {"note: WM_CLOSE sent", "MessageBeep(0xFFFF)"});
  expected = Then(expected, kDestinationDefaults);
  expected.push_back("DELETESYSTEMDIR()");
  EXPECT_EQ(expected, Trace(" A:\\ C:\\W\\", AbortAtOnce(0), "CloseDuringInit=1\r\n"));
}

const char kChoiceLogo[] =
    "SETTEXTLOGO(\"Lexiloom 2.0\", \"Arial\", 54, 0x00C0C0C0, 1, 1)\n"
    "SETTEXTDETAIL(\"MFC strings with super powers!\", \"Times New Roman\", 26, 0x00808000, 1, 1)\nSETLOGOTYPE(1)";
const char kOptionsShown[] =
    "CENTERDIALOGBOX(window \"Lexiloom 2.0 - Installation options\")\nGETDRIVENUMBER(\"C:\\LXLM20\\\")\n"
    "ASKFORDRIVESPACE(3)";
// OK: asked once to decide whether to reshape the text, once to accept it.
const char kDestinationAccepted[] =
    "ISFILENAME(\"C:\\LXLM20\\\", 1, 2)\nISFILENAME(\"C:\\LXLM20\\\", 1, 2)\nGIVETHEHAND()";

// A trace written as lines joined by "\n".
std::vector<std::string> Calls(std::initializer_list<std::string> pieces) {
  std::vector<std::string> out;
  for (const std::string& piece : pieces) {
    for (const std::string& line : Lines(piece)) out.push_back(line);
  }
  return out;
}

const char kFullRun[] =
    "dialog 106\npress ok\ndialog 118\npress ok\n"
    "box Lexiloom 2.0 | question | yesno/yes | owned | Do you wish to install the Lexiloom 2.0 icons?\npress yes\n"
    "box Lexiloom 2.0 | question | yesno/yes | owned | The installation is complete.{n}Do you want to have a look "
    "at{n}the help file now?\npress no\nend 0\n";
const char kFullRunAnswers[] =
    "DOESFILEEXIST C:\\LXLM20\\LXLM.HLP=1\r\nDOESFILEEXIST C:\\LXLM20\\LXLM.CHM=1\r\n"
    "DOESFILEEXIST C:\\LXLM20\\READ.ME=1\r\nGETSECTIONSIZE MAIN=24\r\nGETSECTIONSIZE DOS=16\r\n";

// Where Windows has no WinHelp viewer (Vista on), the help's item and the offer are for
// the .CHM that stands in for it, once the copy installed it.
TEST_F(MainStartup, AFullRunCallsTheEngineInOrder) {
  const bool winHelp = LOBYTE(LOWORD(GetVersion())) < 6;
  const std::string chm = winHelp ? "" : "\nDOESFILEEXIST(\"C:\\LXLM20\\LXLM.CHM\", 1)";
  const std::string help = winHelp ? "LXLM.HLP" : "LXLM.CHM";
  const std::vector<std::string> expected = Then(
      Then(SetUpCalls(0, "A:\\", "C:\\W\\"), kDestinationDefaults),
      Calls({kDestinationAccepted, kChoiceLogo, kOptionsShown,
             "GETDRIVENUMBER(\"C:\\LXLM20\\\")\nASKFORDRIVESPACE(3)\n"
             "SETTEXTLOGO(\"Lexiloom 2.0\", \"Arial\", 52, 0x00808000, 1, 1)",
             "SETTEXTDETAIL(\"" + std::string("[] Fast searching and splitting,\n") + "[] Safe with any buffer size,\n" +
                 "[] Lists, sorting and joining,\n[] Formatting that grows as needed,\n[] A DOS version included,\n" +
                 "[] Samples for every routine,\n[] And lots more...\", \"Arial\", 22, 0x00800000, 1, 0)",
             "SETLOGOTYPE(1)\nSETLOGFILE(\"C:\\LXLM20\\SETUP.LOG\")\nADDSECTIONTOCOPYLIST(\"MAIN\", \"C:\\LXLM20\\\")\n"
             "GOSETUP(window \"Lexiloom 2.0\", 1)\nDOESFILEEXIST(\"C:\\LXLM20\\LXLM.HLP\", 1)" + chm,
             "ADDITEMTOPROGMAN(\"Lexiloom 2.0\", \"C:\\LXLM20\\" + help + "\", \"Lexiloom Help\", \"This Windows help file "
             "will give you a complete description and source code samples for each Lexiloom routine.\")",
             "SHOWPROGMANGROUP(\"Lexiloom 2.0\")\nDOESFILEEXIST(\"C:\\LXLM20\\READ.ME\", 1)",
             "ADDITEMTOPROGMAN(\"Lexiloom 2.0\", \"C:\\LXLM20\\READ.ME\", \"READ ME\", \"The READ.ME file is a Lexiloom 2.0 "
             "abstract and give some basic informations...\")",
             "SHOWPROGMANGROUP(\"Lexiloom 2.0\")\nDOESFILEEXIST(\"C:\\LXLM20\\LXLM.HLP\", 1)" + chm +
                 "\nDELETESYSTEMDIR()"}));
  EXPECT_EQ(expected, Trace(" A:\\ C:\\W\\", kFullRun, kFullRunAnswers));
}

// The main window is painted at once after each logo set of the run (the choice's and
// the copy's), before anything else reaches the engine.
TEST_F(MainStartup, EachLogoSetOfTheRunIsPaintedAtOnce) {
  const std::vector<std::string> trace = Trace(" A:\\ C:\\W\\", kFullRun, kFullRunAnswers, true);
  std::vector<std::string> afterSets;
  bool running = false;
  for (size_t i = 0; i + 1 < trace.size(); ++i) {
    running = running || trace[i] == "GIVETHEHAND()";
    if (running && trace[i] == "SETLOGOTYPE(1)") afterSets.push_back(trace[i + 1]);
  }
  EXPECT_EQ(std::vector<std::string>(2, "SHOWMAINWINDOW(window \"Lexiloom 2.0\")"), afterSets);
}

TEST_F(MainStartup, TheAbortAndChangePathLoops) {
  const std::string abortNo =
      "box Lexiloom 2.0 | question | yesno/no | owned | Are you sure you wish to abort{n}the installation program?\n";
  const std::string scenario = "dialog 106\npress cancel\n" + abortNo + "press no\n" +  // destination again
                               "dialog 106\npress ok\ndialog 118\npress cancel\n" + abortNo + "press no\n" +
                               "dialog 118\npress 3\n" +                // Change path
                               "dialog 106\npress ok\ndialog 118\npress cancel\n" + abortNo + "press yes\nend 0\n";
  const std::vector<std::string> expected =
      Then(Then(Then(SetUpCalls(0, "A:\\", "C:\\W\\"), kDestinationDefaults), kDestinationDefaults),
           Calls({kDestinationAccepted, kChoiceLogo, kOptionsShown,           // options, aborted, No
                  kChoiceLogo, kOptionsShown,                                 // options again, Change path
                  "CENTERDIALOGBOX(window \"Lexiloom 2.0\xA9\")",           // the stored destination
                  kDestinationAccepted, kChoiceLogo, kOptionsShown, "DELETESYSTEMDIR()"}));
  EXPECT_EQ(expected, Trace(" A:\\ C:\\W\\", scenario));
}

}  // namespace
