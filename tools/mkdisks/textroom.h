// The room a product's texts have in the windows that show them, measured as those
// windows measure them: the options dialog's check boxes (a component's Description=
// and DescriptionFr=), in the font MAIN draws them with. The widths are a table of that
// font's advance widths at 96 DPI, code page 1252's characters 0x20 to 0xFF, taken
// under Wine (`Options.TheCheckBoxesRoomIsTheTableMkdisksMeasuresBy` holds the table to
// the dialog's own measurement and prints a new one when the font changes). A text
// wider than its room is cut at the window's edge.
#pragma once
#include <string>
#include <vector>

struct Product;

constexpr int kCheckBoxTextRoom = 135;  // pixels beside the box of an options dialog row
// Pixels of caption text: the dialog's width less its frames and the text's indent.
constexpr int kOptionsCaptionRoom = 379, kDestinationCaptionRoom = 377;

// The width in pixels of `cp1252` in the check boxes' font (a control character: none).
int CheckBoxTextWidth(const std::string& cp1252);
// The advance width of code page 1252's character `c` (0x20 to 0xFF) in that font.
int CheckBoxCharWidth(unsigned char c);
// The same in the caption font.
int CaptionTextWidth(const std::string& cp1252);
int CaptionCharWidth(unsigned char c);

// Each component description of `p` too wide for its check box, and each caption too
// wide for its dialog, as "FILE:LINE: ..." with the fix.
std::vector<std::string> TextsTooWide(const Product& p);
