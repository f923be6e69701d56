// mkdisks --images: each disk of a set also as a floppy image (DISK1.IMG, ... beside
// the DISKn folders), FAT12 in the smallest floppy format that holds the manifest's disk
// size (360 KB, 720 KB, 1.2 MB or 1.44 MB), the disk's label as its volume label (as
// much of it as a FAT label takes), made with Debian's mtools (mformat, mcopy). The
// files keep their times, and the images' own dates are the manifest's time: the same
// set gives the same bytes. An image is written under a temporary name and renamed
// into place once whole.
#pragma once
#include <ostream>
#include <string>

#include "diskcheck.h"

// Writes the images of the set in `outDir`; false with the reason in `error`.
bool WriteImages(const std::string& outDir, unsigned long long diskSize, const std::string& time,
                 std::ostream& progress, std::string* error);

// --iso: the whole set as one CD image, DISKS.ISO beside the DISKn folders (ISO 9660
// with Joliet names, no Rock Ridge: Windows reads neither owners nor modes), made with
// Debian's xorriso; `product`, as much of it as an ISO volume identifier holds, is its
// label. The files keep their times and the image's dates are the manifest's time: the
// same set gives the same bytes. Written under a temporary name, renamed once whole.
bool WriteIso(const std::string& outDir, const std::string& product, const std::string& time, std::ostream& progress,
              std::string* error);

// An ISO 9660 volume identifier for `product`: upper case, letters, digits and "_" for
// the rest, at most 32 characters.
std::string IsoLabel(const std::string& product);

// The FAT volume label for a disk's label: upper case, only what a label may hold, at
// most 11 characters; a longer one keeps its start and ends with the disk's number.
std::string VolumeLabel(const std::string& label, int disk);

// --check of an image instead of a set's folder: a floppy image (with DISK2.IMG, ...
// beside DISK1.IMG, as --images writes them; another name is the one disk of a set) or
// a CD image, read back (mtools, xorriso) into a private temporary folder and checked
// there as a set's folder is (CheckDisks); what cannot be read is said in `report`.
bool CheckImages(const std::string& image, const CheckLimits& limits, std::ostream& report);
