// mkhelp SOURCE.TXT OUT.HLP [OUT.CHM]: a Windows help file from its text (see
// helpsource.h), and the same topics as an HTML Help file, compiled by chmcmd (Debian's
// fp-utils), when OUT.CHM is given.
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "helpsource.h"
#include "htmlhelp.h"
#include "winhelp.h"

namespace {

std::string ReadAll(const std::string& path, bool* ok) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  *ok = static_cast<bool>(in);
  return text.str();
}

bool WriteAll(const std::string& path, const std::string& bytes) {
  std::ofstream file(path, std::ios::binary);
  file << bytes;
  file.close();
  return static_cast<bool>(file);
}

// Written under another name first: a failed run leaves the old file whole.
bool Replace(const std::string& out, const std::string& bytes) {
  const std::string temp = out + ".tmp";
  if (WriteAll(temp, bytes) && std::rename(temp.c_str(), out.c_str()) == 0) return true;
  std::remove(temp.c_str());
  std::fprintf(stderr, "mkhelp: %s cannot be written\n", out.c_str());
  return false;
}

// chmcmd run in `folder` on `project` (no shell between: the names are arguments).
bool Compile(const std::string& folder, const std::string& project) {
  const pid_t child = fork();
  if (child < 0) return false;
  if (child == 0) {
    if (chdir(folder.c_str()) == 0) {
      // Its progress on our standard error: standard output stays the build's.
      dup2(2, 1);
      execlp("chmcmd", "chmcmd", "--no-html-scan", project.c_str(), static_cast<char*>(nullptr));
    }
    std::perror("mkhelp: chmcmd (Debian's fp-utils) cannot be run");
    _exit(127);
  }
  int status = 0;
  return waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The project's name inside the file (its #SYSTEM keeps it): OUT.CHM's, when that is a
// plain word.
std::string ProjectName(const std::string& out) {
  const size_t slash = out.rfind('/');
  std::string name = out.substr(slash == std::string::npos ? 0 : slash + 1);
  name = name.substr(0, name.rfind('.'));
  for (const char c : name) {
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_' && c != '-') return "help";
  }
  return name.empty() ? "help" : name;
}

// The HTML Help file of `document` into `out`, made in a private temporary folder.
bool MakeHtmlHelp(const HelpDocument& document, const std::string& out) {
  std::string error;
  const std::string base = ProjectName(out), compiled = base + ".chm";
  const auto files = HtmlHelpProject(document, base, compiled, &error);
  if (files.empty()) return std::fprintf(stderr, "mkhelp: %s: %s\n", out.c_str(), error.c_str()), false;
  const char* tmp = std::getenv("TMPDIR");
  std::string folder = std::string(tmp && *tmp ? tmp : "/tmp") + "/mkhelp.XXXXXX";
  if (!mkdtemp(&folder[0])) return std::perror("mkhelp: a temporary folder"), false;
  bool ok = true;
  for (const auto& [name, bytes] : files) ok = ok && WriteAll(folder + "/" + name, bytes);
  std::string chm;
  ok = ok && Compile(folder, base + ".hhp");
  if (ok) chm = ReadAll(folder + "/" + compiled, &ok);
  for (const auto& file : files) std::remove((folder + "/" + file.first).c_str());
  std::remove((folder + "/" + compiled).c_str());
  rmdir(folder.c_str());
  if (!ok || chm.empty()) return std::fprintf(stderr, "mkhelp: %s cannot be compiled\n", out.c_str()), false;
  return Replace(out, chm);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3 && argc != 4) {
    std::fprintf(stderr, "usage: mkhelp SOURCE.TXT OUT.HLP [OUT.CHM]\n");
    return 2;
  }
  bool read = false;
  const std::string text = ReadAll(argv[1], &read);
  if (!read) {
    std::fprintf(stderr, "mkhelp: %s cannot be read\n", argv[1]);
    return 1;
  }
  HelpDocument document;
  std::string error;
  std::string bytes;
  if (!ReadHelpSource(text, &document, &error) || (bytes = WriteWinHelp(document, &error)).empty()) {
    std::fprintf(stderr, "mkhelp: %s:%s\n", argv[1], error.c_str());
    return 1;
  }
  if (!Replace(argv[2], bytes)) return 1;
  return argc == 4 && !MakeHtmlHelp(document, argv[3]) ? 1 : 0;
}
