// A Windows help file (WinHelp 3.1 format, uncompressed) from plain topics: what the
// demo product ships as its help file. Each topic is a title and lines of text, shown in
// a fixed-pitch font so that columns stay aligned; a line may jump to another topic.
//
// The file is the WinHelp internal file system (a header, internal files, a B+ tree
// directory) holding |SYSTEM (version 3.1, title, contents topic), |FONT (two fonts:
// the titles' and the text's), |CONTEXT (a hash per topic name) and |TOPIC (4 KB
// blocks of topic headers and one display record per line).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct HelpLine {
  std::string text;
  std::string jump;  // the name of the topic it jumps to, or empty
};

struct HelpTopic {
  std::string name;  // its context name: letters, digits, "_" and "."
  std::string title;
  std::vector<HelpLine> lines;
};

struct HelpDocument {
  std::string title;
  std::vector<HelpTopic> topics;  // the first one is the contents
};

// The help file's bytes; empty with `error` set when the document cannot be written (no
// topic, a bad or repeated name, a jump to no topic, a line too long).
std::string WriteWinHelp(const HelpDocument& document, std::string* error);

// The hash WinHelp gives a context name (|CONTEXT, jumps by name).
int32_t WinHelpHash(const std::string& name);
