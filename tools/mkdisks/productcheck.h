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

// With a product file of its own, the manifest's MAIN.EXE must be built from it: the
// product name in its version resource is the file's (a stock MAIN on another
// product's disks shows Lexiloom's titles). A MAIN without one is not judged.
bool MainIsTheProducts(const Manifest& manifest, std::string* error);
