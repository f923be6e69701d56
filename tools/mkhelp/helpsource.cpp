#include "helpsource.h"

#include "textline.h"

bool ReadHelpSource(const std::string& text, HelpDocument* out, std::string* error) {
  *out = HelpDocument();
  int number = 0;
  auto fail = [&](const std::string& why) {
    *error = std::to_string(number) + ": " + why;
    return false;
  };
  for (std::string line : SplitLines(text)) {
    ++number;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty() && line[0] == ';') continue;
    if (line.rfind("TITLE=", 0) == 0) {
      if (!out->topics.empty() || !out->title.empty()) return fail("TITLE= comes once, first");
      out->title = line.substr(6);
      continue;
    }
    if (!line.empty() && line[0] == '[') {
      const size_t close = line.find(']');
      if (close == std::string::npos || close + 1 >= line.size() || line[close + 1] != ' ') {
        return fail("a topic starts \"[name] Title\"");
      }
      out->topics.push_back({line.substr(1, close - 1), line.substr(close + 2), {}});
      continue;
    }
    if (out->topics.empty()) {
      if (line.empty()) continue;
      return fail("text before the first topic");
    }
    HelpLine entry;
    if (!line.empty() && line[0] == '>') {
      const size_t blank = line.find(' ');
      if (blank == std::string::npos || blank == 1) return fail("a jump is \">name text\"");
      entry.jump = line.substr(1, blank - 1);
      entry.text = line.substr(blank + 1);
    } else {
      entry.text = line;
    }
    out->topics.back().lines.push_back(entry);
  }
  // Blank lines at a topic's end show nothing.
  for (HelpTopic& topic : out->topics) {
    while (!topic.lines.empty() && topic.lines.back().text.empty() && topic.lines.back().jump.empty()) {
      topic.lines.pop_back();
    }
  }
  if (out->title.empty()) return number = 0, fail("no TITLE= line");
  if (out->topics.empty()) return number = 0, fail("no topic");
  return true;
}
