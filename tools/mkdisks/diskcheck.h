// mkdisks --check: a set of disks verified as the installation will read it. DISK1's
// SETUP.LST by SETUP's own reader, SETUP.INF by the engine's; SETUP.EXE and UNSQZ.XXX
// on disk 1, and each system file (in its compressed name form or plain); every file
// of the script on its disk, expanded, with its size and CRC-32; with a disk size, no
// disk over it (whole clusters, a cluster for each folder); the programs (SETUP.EXE,
// the system files that are programs, UNINSTAL.EXE) all for x86, or with allowX64 all
// for x86-64, reported as "programs: x86"; each program's signature: a damaged one is a
// problem, unsigned ones are named ("unsigned: ..."), and with a signer an unsigned
// program, or one whose chain does not lead to it, is a problem.
#pragma once
#include <ostream>
#include <string>

// Sizes left 0 are the ones the set was made for (DISK1's SETUP.INF records them; a set
// that records none: no size check, 512-byte clusters).
struct CheckLimits {
  unsigned long long diskSize = 0;
  unsigned long long clusterSize = 0;
  bool allowX64 = false;  // programs for x86-64 are no problem
  std::string signer;     // a CA certificate (PEM): every program signed, by a chain to it
};

// What the folder `disk` takes on a disk: every file in whole clusters of `cluster`
// bytes, and a cluster for every folder in it.
unsigned long long DiskBytesUsed(const std::string& disk, unsigned long long cluster);

// Checks the set in `dir` (its DISK1, DISK2, ... folders): a line per problem and a
// one-line summary per disk to `report`; true when there was no problem.
bool CheckDisks(const std::string& dir, const CheckLimits& limits, std::ostream& report);

// Whether every file in the disk folders of the set in `dir` is one its DISK1's
// SETUP.INF or SETUP.LST names (or SETUP's own): mkdisks' mark on a set it made.
// False too when there is no set there to read.
bool HoldsOnlyItsFiles(const std::string& dir);
