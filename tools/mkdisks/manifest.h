// The disk manifest that a vendor writes for mkdisks: an INI-like text.
//
//   ; comments start with ";"
//   [Product]
//   Name=Lexiloom 2.0
//   Label=Lexiloom 2.0 - Disk %d   the disk's label, %d its number
//   DiskSize=1457664               bytes a disk holds; 0 is one disk without limit
//   ClusterSize=512                a file takes whole clusters of this size
//   Time=19940601T120000           every file's time (UTC); else each file's own
//   Programs=../build/win-x86/bin  where SETUP.EXE, UNSQZ.DLL and [System] files are
//   Source=product                 the product tree
//   ProductFile=lexiloom.product   the product file MAIN is built from: the manifest
//                                  is held against it (tools/mkdisks/productcheck.h);
//                                  Name, Version and Publisher may then be left out
//   Version=2.0                    what Add/Remove Programs shows (optional)
//   Publisher=...                  the same (optional)
//   SourcesOutside=yes             files may come from outside Source (and
//                                  programs:NAME from outside Programs); else
//                                  such a file is refused
//   Uninstall=no                   no entry in Add/Remove Programs and no
//                                  uninstaller (default yes: the entry is named
//                                  after the product, and UNINSTAL.EXE from
//                                  Programs goes on disk 1 as section [Uninstall])
//   [System]                       what SETUP stages (SETUP.LST), one name a line;
//   MAIN.EXE                       custom controls (.VBX) included
//   [Component MAIN]               one section of SETUP.INF
//   Method=SZDD                    SZDD, UNSQZ or NONE
//   LXLM.HLP                       a destination path, taken from Source
//   LIB\LXLM.LIB=programs:LXLM.LIB a destination and where the file comes from:
//                                  a path under Source, or programs:NAME
// Paths in the manifest are relative to the manifest's folder.
#pragma once
#include <string>
#include <vector>

#include "productfile.h"
#include "setupinf.h"
#include "signing.h"

struct ManifestFile {
  std::string destination;  // "\"-separated, relative
  std::string source;       // a full host path
  int line = 0;
};

struct ManifestComponent {
  std::string section;
  int line = 0;        // its header's
  int methodLine = 0;  // its Method= line's, 0 when it has none
  PackMethod method = PackMethod::Szdd;
  std::vector<ManifestFile> files;
};

struct Manifest {
  std::string path;
  std::string name;
  std::string label = "Disk %d";
  unsigned long long diskSize = 1457664;
  unsigned long long clusterSize = 512;
  std::string time;  // empty: each file's own
  std::string programs;
  std::string source;
  std::string version;
  std::string publisher;
  // The key of the Add/Remove Programs entry, which the product's versions share (Id=;
  // the product file's, else DefaultIdentity of the name and version).
  std::string id;
  int nameLine = 0, versionLine = 0, publisherLine = 0, idLine = 0;  // where they were given
  std::string productFile;  // empty: the product this mkdisks was built with
  int productFileLine = 0;
  Product product;          // what the manifest was held against
  bool uninstall = true;
  bool sourcesOutside = false;
  bool allowX64 = false;  // --allow-x64: programs for x86-64 Windows only
  SignOptions sign;       // --sign: the programs signed before they are packed
  // What may be meant but looks wrong: "FILE:LINE: why", for the vendor to read.
  std::vector<std::string> warnings;
  std::vector<ManifestFile> system;  // bare names, sources in Programs (or Source)
  std::vector<ManifestComponent> components;
};

// Reads a manifest; false with "FILE:LINE: reason" in `error`. `programs`, when not
// empty, replaces the manifest's Programs folder.
bool ReadManifest(const std::string& path, const std::string& programs, Manifest* out, std::string* error);
