// Which processor a Windows program (a PE image) is made for, read from its header.
#pragma once
#include <cstdint>
#include <string>

// NotAProgram covers a failed header check, Other a valid header with another machine code.
enum class PeArch { NotAProgram, X86, X64, Other };

inline PeArch ArchitectureOf(const std::string& image) {
  const auto byte = [&](size_t at) { return static_cast<uint32_t>(static_cast<unsigned char>(image[at])); };
  // At least 64 bytes are needed before the four offset bytes at 0x3C can be read, and `size() -
  // 6` below cannot wrap.
  if (image.size() < 0x40 || image[0] != 'M' || image[1] != 'Z') return PeArch::NotAProgram;
  const uint32_t header = byte(0x3C) | byte(0x3D) << 8 | byte(0x3E) << 16 | byte(0x3F) << 24;
  // The limit leaves room for the four signature bytes and the two machine bytes after them.
  if (header > image.size() - 6 || image.compare(header, 4, std::string("PE\0\0", 4)) != 0) return PeArch::NotAProgram;
  switch (byte(header + 4) | byte(header + 5) << 8) {
    case 0x014C: return PeArch::X86;
    case 0x8664: return PeArch::X64;
    default: return PeArch::Other;
  }
}

inline const char* ArchitectureName(PeArch arch) {
  switch (arch) {
    case PeArch::X86: return "x86";
    case PeArch::X64: return "x86-64";
    case PeArch::Other: return "another processor";
    default: return "no processor";
  }
}
