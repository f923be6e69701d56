// The smallest program DOWNLOAD.EXE's readers take: a PE32 head with one section, the
// seal's (formats/downloadset.h), holding the seal of a program as built (zeros). The
// host tests and the fuzz target put sets after it.
#pragma once
#include <string>

inline std::string SealedProgram() {
  std::string image(0x240, '\0');
  image[0] = 'M', image[1] = 'Z', image[0x3C] = 0x40;
  image.replace(0x40, 4, std::string("PE\0\0", 4));
  image[0x40 + 6] = 1;        // one section
  image[0x40 + 20] = '\xE0';  // PE32's optional header
  image[0x40 + 24] = 0x0B, image[0x40 + 25] = 0x01;
  const size_t section = 0x40 + 24 + 0xE0;
  image.replace(section, 7, ".lxseal");
  image[section + 16] = 48;    // its raw size
  image[section + 21] = 0x02;  // and where it is: 0x200
  image.replace(0x200, 8, "LXDLSEAL");
  return image;
}
