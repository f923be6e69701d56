// The HTML Help project writer, and the demo product's .CHM: what mkhelp compiles with
// chmcmd, read back with chmls (Debian's fp-utils), as the pages the topics make.
#include "htmlhelp.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "helpsource.h"

extern char** environ;

namespace {

std::string FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// A program by name from PATH, its output to /dev/null; its exit status, or -1.
int RunProgram(std::vector<std::string> args) {
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(&a[0]);
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  pid_t child = 0;
  const int spawned = posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  int status = 0;
  if (spawned != 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

std::map<std::string, std::string> Project(const std::string& text) {
  HelpDocument d;
  std::string error;
  EXPECT_TRUE(ReadHelpSource(text, &d, &error)) << error;
  std::map<std::string, std::string> files;
  for (auto& [name, bytes] : HtmlHelpProject(d, "LXLM", "LXLM.CHM", &error)) files[name] = bytes;
  EXPECT_FALSE(files.empty()) << error;
  return files;
}

TEST(HtmlHelp, TopicsBecomePagesWithTheirColumnsAndLinks) {
  const auto files = Project(
      "TITLE=Probe Help\n[Contents] Probe & more\nA  <b>  column\n>Second Go on\n"
      "[second] Second\nline\n");
  ASSERT_EQ(1u, files.count("contents.htm"));
  const std::string& first = files.at("contents.htm");
  EXPECT_NE(std::string::npos, first.find("charset=windows-1252"));
  EXPECT_NE(std::string::npos, first.find("<title>Probe &amp; more</title>"));
  EXPECT_NE(std::string::npos,
            first.find("<pre>\r\nA  &lt;b&gt;  column\r\n<a href=\"second.htm\">Go on</a>\r\n</pre>"));
  const std::string& project = files.at("LXLM.hhp");
  EXPECT_NE(std::string::npos, project.find("Compiled file=LXLM.CHM\r\n"));
  EXPECT_NE(std::string::npos, project.find("Default topic=contents.htm\r\n"));
  EXPECT_NE(std::string::npos, project.find("[FILES]\r\ncontents.htm\r\nsecond.htm\r\n"));
  EXPECT_NE(std::string::npos, files.at("LXLM.hhc")
                                   .find("<param name=\"Name\" value=\"Second\"><param name=\"Local\" "
                                         "value=\"second.htm\">"));
  HelpDocument d;
  std::string error;
  ASSERT_TRUE(ReadHelpSource("TITLE=The \"Probe\"\n[a] A\n", &d, &error));
  EXPECT_TRUE(HtmlHelpProject(d, "LXLM", "LXLM.CHM", &error).empty());
  EXPECT_EQ("the title holds a double quote, which an HTML Help project cannot carry", error);
}

// The demo product's .CHM holds the pages its text makes now (remake it with
// build/host/bin/mkhelp demo/help/LXLM.TXT demo/product/LXLM.HLP demo/product/LXLM.CHM),
// and mkhelp compiles the same: a .CHM carries the time it was made, so the pages are
// compared, each taken out of the file as a help viewer takes it.
TEST(HtmlHelp, TheDemoHtmlHelpFileHoldsTheTopicsOfItsText) {
  const auto files = Project(FileBytes(DEMO_DIR "/help/LXLM.TXT"));
  char folder[] = "/tmp/htmlhelp_test.XXXXXX";
  ASSERT_TRUE(mkdtemp(folder));
  const std::string made = std::string(folder) + "/LXLM.CHM";
  ASSERT_EQ(0, RunProgram({MKHELP, DEMO_DIR "/help/LXLM.TXT", std::string(folder) + "/LXLM.HLP", made}));
  for (const std::string& chm : {std::string(DEMO_DIR "/product/LXLM.CHM"), made}) {
    for (const auto& [name, bytes] : files) {
      if (name == "LXLM.hhp") continue;  // compiled into the file's system data, not kept
      const std::string out = std::string(folder) + "/" + name;
      ASSERT_EQ(0, RunProgram({"chmls", "extract", chm, "/" + name, out}))
          << "chmls (fp-utils) extract " << chm << " " << name;
      EXPECT_TRUE(FileBytes(out) == bytes) << chm << ": " << name;
      unlink(out.c_str());
    }
  }
  for (const char* name : {"LXLM.HLP", "LXLM.CHM"}) unlink((std::string(folder) + "/" + name).c_str());
  rmdir(folder);
}

}  // namespace
