#include "fileplan.h"

namespace {

// The user's, kept: with this version beside it unless the vendor's file is the one the
// user had been given already.
FileStep KeepUsers(bool scriptSame, bool mayPutBeside) {
  return scriptSame || !mayPutBeside ? FileStep::KeepUser : FileStep::KeepBeside;
}

}  // namespace

FileStep PlanScriptFile(const RecordLine* record, const FileOnDisk& disk, bool scriptSame, bool mayPutBeside) {
  if (!disk.exists) return FileStep::Write;
  if (disk.scriptBytes) return FileStep::TakeAsIs;
  switch (record ? record->kind : kRecordNone) {
    case kRecordVendor:
    case kRecordBeside:
      // As installed: replaced whatever its date; changed since: the user's.
      return disk.asRecorded ? FileStep::Write : KeepUsers(scriptSame, mayPutBeside);
    case kRecordUser: return KeepUsers(scriptSame, mayPutBeside);
    case kRecordKeptNewer:
      // Never the vendor's: kept while newer, and never overwritten when older.
      return disk.age == FileAge::Newer ? FileStep::KeepNewer : KeepUsers(false, mayPutBeside);
    default:
      // Unknown (or what a run could not install there): the newer rule.
      return disk.age == FileAge::Newer ? FileStep::KeepNewer : FileStep::Write;
  }
}

BesideStep PlanBesideFile(const RecordLine* beside, const FileOnDisk& disk, bool refresh) {
  if (!disk.exists) return refresh ? BesideStep::Write : BesideStep::Forget;
  if (refresh && disk.scriptBytes) return BesideStep::TakeAsIs;
  // (A log written before the BESIDE state has the copy as COPIED.)
  const bool offered = beside && (beside->kind == kRecordBeside || beside->kind == kRecordVendor) && disk.asRecorded;
  if (!offered) return BesideStep::KeepUser;
  return refresh ? BesideStep::Write : BesideStep::Carry;
}

DroppedStep PlanDroppedFile(const RecordLine& record, const FileOnDisk& disk) {
  switch (record.kind) {
    case kRecordVendor:
    case kRecordBeside:
      if (!disk.exists) return DroppedStep::Forget;
      return disk.asRecorded ? DroppedStep::Remove : DroppedStep::KeepUser;
    case kRecordUser:
    case kRecordKeptNewer: return disk.exists ? DroppedStep::Leave : DroppedStep::Forget;
    case kRecordSkipped:
    case kRecordFailed:
    case kRecordRolledBack: return DroppedStep::Forget;
    default: return DroppedStep::Leave;
  }
}

FileLook JudgeForRepair(const RecordLine& record, const FileOnDisk& disk) {
  if (record.kind != kRecordVendor) return FileLook::NotJudged;
  if (!disk.exists) return FileLook::Missing;
  if (disk.asRecorded) return FileLook::Whole;
  // Other bytes with the time the engine gave the file: nobody wrote it, it decayed.
  return record.timed && disk.timeRecorded ? FileLook::Damaged : FileLook::Changed;
}

bool UninstallRemoves(const RecordLine& record, const FileOnDisk& disk) {
  const bool vendors = record.kind == kRecordVendor || record.kind == kRecordBeside || record.kind == kRecordEngine ||
                       record.kind == kRecordShortcut;
  return vendors && disk.exists && disk.asRecorded;
}
