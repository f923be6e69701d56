#include "textroom.h"

#include "productfile.h"

namespace {

// The check boxes' font (MAIN's dialog font, 8 points, in its normal weight), 0x20 to
// 0xFF; written by the test named in textroom.h.
const unsigned char kWidths[224] = {
#include "textroom.inc"
};

// The caption font (the system's; Wine's default theme), 0x20 to 0xFF.
const unsigned char kCaptionWidths[224] = {
#include "captionroom.inc"
};

int Width(const unsigned char* table, const std::string& cp1252) {
  int width = 0;
  for (const char c : cp1252) {
    const unsigned char u = static_cast<unsigned char>(c);
    width += u >= 0x20 ? table[u - 0x20] : 0;
  }
  return width;
}

// What of `text` shows in `room` pixels: its start, character by character.
std::string Shown(const unsigned char* table, const std::string& text, int room) {
  size_t fits = 0;
  for (int used = 0; fits < text.size(); ++fits) {
    const unsigned char u = static_cast<unsigned char>(text[fits]);
    used += u >= 0x20 ? table[u - 0x20] : 0;
    if (used > room) break;
  }
  return text.substr(0, fits);
}

}  // namespace

int CheckBoxCharWidth(unsigned char c) { return c >= 0x20 ? kWidths[c - 0x20] : 0; }
int CheckBoxTextWidth(const std::string& cp1252) { return Width(kWidths, cp1252); }
int CaptionCharWidth(unsigned char c) { return c >= 0x20 ? kCaptionWidths[c - 0x20] : 0; }
int CaptionTextWidth(const std::string& cp1252) { return Width(kCaptionWidths, cp1252); }

std::vector<std::string> TextsTooWide(const Product& p) {
  std::vector<std::string> problems;
  const auto Check = [&](int line, const std::string& what, const std::string& text, const unsigned char* table,
                         int room, const char* where) {
    const int width = Width(table, text);
    if (width <= room) return;
    problems.push_back(p.path + ":" + std::to_string(line) + ": " + what + "=" + text + " is " + std::to_string(width) +
                       " pixels wide in " + where + ", which shows " + std::to_string(room) + " (\"" +
                       Shown(table, text, room) + "\"): shorten it");
  };
  for (const ProductComponent& c : p.components) {
    Check(c.line, "[Component " + c.section + "] Description", c.description, kWidths, kCheckBoxTextRoom,
          "the options dialog's check box");
    Check(c.line, "[Component " + c.section + "] DescriptionFr", c.descriptionFr, kWidths, kCheckBoxTextRoom,
          "the options dialog's check box");
  }
  Check(p.optionsTitleLine, "OptionsTitle", p.optionsTitle, kCaptionWidths, kOptionsCaptionRoom,
        "the options dialog's caption");
  Check(p.destinationTitleLine, "DestinationTitle", p.destinationTitle, kCaptionWidths, kDestinationCaptionRoom,
        "the destination dialog's caption");
  return problems;
}
