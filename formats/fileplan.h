// What a run does with each file, decided from the record (setuprecord.h), the script
// and what is on the disk: the one set of rules of the install, the update, the repair
// and the uninstall. Plain C style, no allocation: the uninstaller decides by it too.
//
// The rules users expect, by the record's states:
// - an install or update replaces only the vendor's bytes as installed (whatever their
//   date); a file the user changed, or one the record calls the user's, stays as it is,
//   and this version's file goes beside it as NAME.NEW, refreshed by a later update and
//   not written when the vendor's file did not change between the versions;
// - a file the record does not know is replaced unless it is newer than the script's
//   (by more than FAT's 2 seconds), and taken as installed when it holds the script's
//   bytes;
// - a file the earlier version installed that this one no longer has goes only while it
//   is as installed;
// - a repair judges only the vendor's files: missing, whole, damaged (other bytes, the
//   time the engine gave it) or changed (other bytes, another time, or no time on
//   record), and never overwrites the user's;
// - an uninstall removes the vendor's bytes as installed and keeps (and names) the rest.
#pragma once
#include <stdint.h>

#include "setuprecord.h"
#include "writetime.h"

// What is at a file's path now.
struct FileOnDisk {
  bool exists;        // a plain file (a folder or link there counts as one that differs)
  bool scriptBytes;   // it holds the script's file (its size and CRC-32, then its hash)
  bool asRecorded;    // it holds what the record's line says (its SHA-256; form 1: CRC)
  bool timeRecorded;  // its last-write time is the line's, within FAT's 2 seconds
  FileAge age;        // against the script's time
};

// What an install or update does at a scripted file's path.
enum class FileStep {
  Write,       // write the script's file there (what stands there is set aside)
  TakeAsIs,    // it holds the script's file already: on record as the vendor's
  KeepNewer,   // a newer file that is not the vendor's: kept, on record as such
  KeepUser,    // the user's: kept, on record as theirs; nothing put beside it
  KeepBeside,  // the user's: kept, on record as theirs, this version's planned beside it
};

// `record` the path's line (null when the record does not know it); `scriptSame`
// whether the script's size and CRC-32 are those of the vendor's file the record last
// had for it (installed, or put beside a kept one): the vendor's file did not change
// between the versions; `mayPutBeside` false for a NAME.NEW itself. A NAME.NEW is
// planned by the same rule, with its BESIDE line.
FileStep PlanScriptFile(const RecordLine* record, const FileOnDisk& disk, bool scriptSame, bool mayPutBeside);

// What an install or update does at NAME.NEW beside a file kept as the user's: `beside`
// its line (null when the record does not know it); `refresh` when the kept file's step
// was KeepBeside (this version's goes there), else the copy offered earlier stays.
enum class BesideStep {
  Write,     // this version's file written there
  TakeAsIs,  // it holds this version's file already
  Carry,     // the copy an earlier version offered stays, with its line
  KeepUser,  // the user changed it, or made it: theirs, nothing written
  Forget,    // gone (the user removed the copy offered): its line goes
};
BesideStep PlanBesideFile(const RecordLine* beside, const FileOnDisk& disk, bool refresh);

// What an update does with a file on record that this version's script no longer has.
enum class DroppedStep { Remove, KeepUser, Forget, Leave };
// Remove: as installed, it goes (its line too); KeepUser: changed, it stays, named, on
// record as the user's; Forget: gone already, its line goes; Leave: not the vendor's
// (the user's, one kept as newer, a NAME.NEW whose file is kept): stays with its line.
DroppedStep PlanDroppedFile(const RecordLine& record, const FileOnDisk& disk);

// How a repair finds a file on record.
enum class FileLook { Whole, Missing, Damaged, Changed, NotJudged };
FileLook JudgeForRepair(const RecordLine& record, const FileOnDisk& disk);

// Whether an uninstall removes the file of `record` (its vendor's bytes as installed,
// an engine file or a shortcut as made); the others stay and are named when they exist.
bool UninstallRemoves(const RecordLine& record, const FileOnDisk& disk);
