// Which reparse points are links. A name surrogate (junction, mount point, symbolic
// link, a WSL link) stands for another place, so the installer acts through none; other
// tags keep the data where the name is, to be fetched or assembled on reading (cloud
// placeholders, deduplicated, compressed or archived files), and are files and folders
// like any other. A socket (AF_UNIX) is no name surrogate but is no place for a file
// either. A tag that cannot be read (0, which no reparse point carries; Wine gives it
// for its Unix links) counts as a link.
#pragma once
#include <cstdint>

constexpr uint32_t kReparseTagNameSurrogate = 0x20000000;
constexpr uint32_t kReparseTagAfUnix = 0x80000023;

constexpr bool IsLinkTag(uint32_t tag) {
  return tag == 0 || (tag & kReparseTagNameSurrogate) != 0 || tag == kReparseTagAfUnix;
}
