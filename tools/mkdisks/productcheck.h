// A manifest held against the product MAIN is built from: the product file the manifest
// names ([Product] ProductFile=), else the one this mkdisks was built with.
//
// With a product file of its own every mismatch is an error: a name, version or
// publisher that differs (one the manifest leaves out is the product's), a component
// one side has and the other lacks, two components writing one file of the
// destination, and a final file or an icon's file that no component installs. Held
// against the built-in product, only the components are compared, as warnings: such a
// manifest may well be for another build of MAIN.
#pragma once
#include <string>

#include "manifest.h"

bool HoldAgainstProduct(Manifest* manifest, std::string* error);

// The five programs the disks carry (SETUP.EXE, UNSQZ.DLL, UNINSTAL.EXE, and MAIN.EXE
// and INSTENG.DLL where [System] lists them) must be built from the product the manifest
// is held against, its own product file or the one this mkdisks was built with: the
// product name and version in their version resources are the product's (a stock MAIN
// on another product's disks shows Lexiloom's titles; a stock uninstaller names
// Lexiloom in its window). A program without a version resource is not judged.
bool ProgramsAreTheProducts(const Manifest& manifest, std::string* error);
