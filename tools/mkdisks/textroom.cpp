#include "textroom.h"

#include "productfile.h"

namespace {

// The check boxes' font (MAIN's dialog font, 8 points, in its normal weight), 0x20 to
// 0xFF; written by the test named in textroom.h.
const unsigned char kWidths[224] = {
#include "textroom.inc"
};

}  // namespace

int CheckBoxCharWidth(unsigned char c) { return c >= 0x20 ? kWidths[c - 0x20] : 0; }

int CheckBoxTextWidth(const std::string& cp1252) {
  int width = 0;
  for (const char c : cp1252) width += CheckBoxCharWidth(static_cast<unsigned char>(c));
  return width;
}

std::vector<std::string> TextsTooWide(const Product& p) {
  std::vector<std::string> problems;
  for (const ProductComponent& c : p.components) {
    for (const auto& [key, text] : {std::pair<const char*, const std::string*>{"Description", &c.description},
                                    {"DescriptionFr", &c.descriptionFr}}) {
      const int width = CheckBoxTextWidth(*text);
      if (width <= kCheckBoxTextRoom) continue;
      // What fits: the text's start, character by character.
      size_t fits = 0;
      for (int used = 0; fits < text->size(); ++fits) {
        used += CheckBoxCharWidth(static_cast<unsigned char>((*text)[fits]));
        if (used > kCheckBoxTextRoom) break;
      }
      problems.push_back(p.path + ":" + std::to_string(c.line) + ": [Component " + c.section + "] " + key + "=" +
                         *text + " is " + std::to_string(width) + " pixels wide in the options dialog, whose " +
                         "check box shows " + std::to_string(kCheckBoxTextRoom) + " (\"" + text->substr(0, fits) +
                         "\"): shorten it");
    }
  }
  return problems;
}
