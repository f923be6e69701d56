// MAIN.EXE's start-up under Wine with the recording engine beside it: the exact trace
// of engine calls for each way in, read back from the engine's trace file.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "robot.h"
#include "testfiles.h"

namespace {

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

void SetLanguage(const char* value) {
  HKEY key;
  if (RegCreateKeyExA(HKEY_CURRENT_USER, "Control Panel\\International", 0, nullptr, 0, KEY_SET_VALUE, nullptr,
                      &key, nullptr) != ERROR_SUCCESS) {
    return;
  }
  RegSetValueExA(key, "sLanguage", 0, REG_SZ, reinterpret_cast<const BYTE*>(value),
                 static_cast<DWORD>(strlen(value) + 1));
  RegCloseKey(key);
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

class MainStartup : public ::testing::Test {
 protected:
  void SetUp() override {
    CopyFileA((ProgramDir() + "MAIN.EXE").c_str(), (dir_ / "MAIN.EXE").c_str(), FALSE);
    CopyFileA((ProgramDir() + "recorder\\INSTENG.DLL").c_str(), (dir_ / "INSTENG.DLL").c_str(), FALSE);
    SetLanguage("ENU");
  }
  void TearDown() override { SetLanguage("ENU"); }

  // Runs MAIN.EXE with `tail` after its name under `scenario`; the trace it left.
  std::vector<std::string> Trace(const std::string& tail, const std::string& scenario = "end 0\n",
                                 const std::string& answers = "") {
    WriteBytes(dir_ / "ANSWERS.INI", "[Answers]\r\n" + answers);
    Robot robot;
    const bool ran = robot.Load(scenario) && robot.Run("\"" + dir_.path() + "MAIN.EXE\"" + tail, dir_.path());
    if (!ran) ADD_FAILURE() << robot.Failure() << "\ntranscript:\n" << robot.Transcript();
    return Lines(ReadBytes(dir_ / "TRACE.TXT"));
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
    EXPECT_EQ(Then(SetUpCalls(c.id, "A:\\", "C:\\WINDOWS\\~SETUPS\\"), {"DELETESYSTEMDIR()"}),
              Trace(" A:\\ C:\\WINDOWS\\~SETUPS\\"))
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
    EXPECT_EQ(Then(SetUpCalls(0, c.source, c.staging), {"DELETESYSTEMDIR()"}), Trace(c.tail)) << '"' << c.tail << '"';
  }
}

TEST_F(MainStartup, AnEarlyCloseIsRefusedWhileTheEngineIsBeingSetUp) {
  std::vector<std::string> expected = SetUpCalls(0, "A:\\", "C:\\W\\");
  // The box beeps and stays: the set-up goes on, and the box closes only at its end.
  expected.insert(expected.begin() + 2, {"note: WM_CLOSE sent", "MessageBeep(0xFFFF)"});
  expected.push_back("DELETESYSTEMDIR()");
  EXPECT_EQ(expected, Trace(" A:\\ C:\\W\\", "end 0\n", "CloseDuringInit=1\r\n"));
}

}  // namespace
