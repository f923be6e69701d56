// What the end-to-end tests share: the language setting of the prefix, the Windows
// directory and SETUP's test disks.
#pragma once
#include <string>

// HKCU\Control Panel\International sLanguage, which Wine serves as WIN.INI
// [intl] sLanguage ("ENU", "FRA", ...).
void SetLanguage(const char* value);

// The Windows directory, without a trailing backslash.
std::string WindowsDir();

// A piece of SETUP's test disks that the build made (make-disk-fixtures.sh).
std::string DiskPiece(const std::string& name);

// Makes the folder `disk` (with its backslash) a SETUP disk without its SETUP.LST:
// SETUP.EXE, SETUP.INF, UNSQZ.XXX, the command-line probe as MAIN.EX_ and the helper
// DLL as HELPER.DL_ (both packed for the library). False when a file cannot be written.
bool MakeSetupDisk(const std::string& disk);

// The first steps of the entry's Change (ModifyPath) for a repair: the change window of
// the installation's kept engine (321, its text), and Repair... (324) pressed there.
constexpr char kToTheRepair[] = "dialog 321\npress 324\n";
