/*
 * Copies pixels off the screen with GDI and packs the whole screen into a PNG file. A save takes
 * the screen size, has ScreenPixels read the area into top-down 32-bit values, turns these into
 * scanlines, deflates them and wraps the result in chunks. The file is opened only after
 * compression has succeeded, so a failure there leaves an existing file as it was.
 */
#include "screenshot.h"

#include <windows.h>
#include <zlib.h>

#include <cstdio>

namespace {

void Put32(std::string* out, uint32_t value) {
  // High byte first, as PNG wants its numbers: 640 is written as 00 00 02 80.
  for (int shift = 24; shift >= 0; shift -= 8) out->push_back(static_cast<char>(value >> shift));
}

void Chunk(std::string* png, const char* type, const std::string& data) {
  // The length counts the data alone, while the checksum also covers the four type letters; IEND
  // thus has length 0 but still a checksum.
  Put32(png, static_cast<uint32_t>(data.size()));
  const std::string body = std::string(type, 4) + data;
  png->append(body);
  Put32(png, static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(body.data()), body.size())));
}

// The screen's pixels, top row first, as PNG scanlines (filter 0, RGB).
std::string Scanlines(int width, int height) {
  const std::vector<DWORD> pixels = ScreenPixels({0, 0, width, height});
  std::string rows;
  rows.reserve((width * 3 + 1) * height);
  for (int y = 0; y < height; ++y) {
    rows.push_back('\0');
    for (int x = 0; x < width; ++x) {
      const DWORD pixel = pixels[static_cast<size_t>(y) * width + x];
      rows.push_back(static_cast<char>(pixel >> 16));
      rows.push_back(static_cast<char>(pixel >> 8));
      rows.push_back(static_cast<char>(pixel));
    }
  }
  return rows;
}

}  // namespace

std::vector<DWORD> ScreenPixels(const RECT& area) {
  const int width = area.right - area.left, height = area.bottom - area.top;
  HDC screen = GetDC(nullptr);
  HDC memory = CreateCompatibleDC(screen);
  HBITMAP bitmap = CreateCompatibleBitmap(screen, width, height);
  HGDIOBJ old = SelectObject(memory, bitmap);
  BitBlt(memory, 0, 0, width, height, screen, area.left, area.top, SRCCOPY);
  // GetDIBits requires that the bitmap is not selected into a device context, so the old one goes
  // back first.
  SelectObject(memory, old);
  // The negative height asks for the top row first; 32-bit rows need no padding.
  BITMAPINFOHEADER header{sizeof header, width, -height, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  std::vector<DWORD> pixels(static_cast<size_t>(width) * height);
  GetDIBits(memory, bitmap, 0, height, pixels.data(), reinterpret_cast<BITMAPINFO*>(&header), DIB_RGB_COLORS);
  DeleteObject(bitmap);
  DeleteDC(memory);
  ReleaseDC(nullptr, screen);
  for (DWORD& pixel : pixels) pixel &= 0xFFFFFF;
  return pixels;
}

bool SaveScreenPng(const std::string& path) {
  const int width = GetSystemMetrics(SM_CXSCREEN), height = GetSystemMetrics(SM_CYSCREEN);
  const std::string rows = Scanlines(width, height);
  uLongf packedSize = compressBound(rows.size());
  std::string packed(packedSize, '\0');
  if (compress2(reinterpret_cast<Bytef*>(&packed[0]), &packedSize, reinterpret_cast<const Bytef*>(rows.data()),
                rows.size(), 9) != Z_OK) {
    return false;
  }
  // compress2 has replaced the capacity in packedSize with the length really used.
  packed.resize(packedSize);
  std::string png = "\x89PNG\r\n\x1a\n";
  std::string header;
  Put32(&header, width);
  Put32(&header, height);
  // The explicit length keeps the zero bytes, at which a plain literal would end.
  header += std::string("\x08\x02\x00\x00\x00", 5);  // 8 bits, RGB, deflate, no filter choice, no interlace
  Chunk(&png, "IHDR", header);
  Chunk(&png, "IDAT", packed);
  Chunk(&png, "IEND", "");
  FILE* out = std::fopen(path.c_str(), "wb");
  if (!out) return false;
  const bool written = std::fwrite(png.data(), 1, png.size(), out) == png.size();
  // fclose runs even after a short write, and its result counts because buffered bytes may fail
  // only then.
  return std::fclose(out) == 0 && written;
}
