// mkhelp SOURCE.TXT OUT.HLP: a Windows help file from its text (see helpsource.h).
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "helpsource.h"
#include "winhelp.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: mkhelp SOURCE.TXT OUT.HLP\n");
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  if (!in) {
    std::fprintf(stderr, "mkhelp: %s cannot be read\n", argv[1]);
    return 1;
  }
  HelpDocument document;
  std::string error;
  std::string bytes;
  if (!ReadHelpSource(text.str(), &document, &error) || (bytes = WriteWinHelp(document, &error)).empty()) {
    std::fprintf(stderr, "mkhelp: %s:%s\n", argv[1], error.c_str());
    return 1;
  }
  // Written under another name first: a failed run leaves the old file whole.
  const std::string out = argv[2], temp = out + ".tmp";
  std::ofstream file(temp, std::ios::binary);
  file << bytes;
  file.close();
  if (!file || std::rename(temp.c_str(), out.c_str()) != 0) {
    std::remove(temp.c_str());
    std::fprintf(stderr, "mkhelp: %s cannot be written\n", out.c_str());
    return 1;
  }
  return 0;
}
