// Whose an installed product's folders are. The engine and the uninstaller run with
// administrator rights in folders that other users of the computer may have made
// (folders made under C:\ give every signed-in user "Modify"): they act only in a folder
// that nobody but SYSTEM, the administrators, TrustedInstaller and the installing account
// itself can change, reached through folders nobody else can remove or rename, each
// held open (shared without delete: no one can rename it away) for as long as it is
// used. Plain C style, without exceptions: UNINSTAL.EXE uses it too.
#pragma once
#include <windows.h>

// Every folder the engine makes: SYSTEM and administrators full control, users read and
// execute, inherited by everything below, nothing inherited from above (Program Files').
constexpr char kProtectedFolderSddl[] = "D:PAI(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;0x1200a9;;;BU)";

// SECURITY_ATTRIBUTES with a descriptor of kProtectedFolderSddl, made once and kept for
// the process; nullptr when it cannot be made.
SECURITY_ATTRIBUTES* ProtectedFolderSecurity();

enum FolderRights {
  kRightsAdministrators,  // nobody else can change it
  kRightsOthersMayChange,  // others may write, add or delete in it, or change its DACL or owner
  kRightsOthersMayRemove,  // others may remove or rename what it holds (a folder on the way)
  kRightsNoPermissions,   // its volume keeps no permissions (FAT, exFAT, some shares)
  kRightsUnreadable,      // its owner or DACL cannot be read
};

constexpr int kMaxHeldFolders = 64;

// Folders held open, shared with readers and writers only (see HoldChain).
struct HeldChain {
  HANDLE folders[kMaxHeldFolders];
  int ends[kMaxHeldFolders];  // folder i is the path's first ends[i] characters
  int count;
  int reached;  // the length of the path held: folder[0..reached) ends in a backslash
  int from;     // where the chain starts (HoldChain's `from`)
  char path[MAX_PATH];  // the folder last asked for
};

enum ChainEnd { kChainWhole, kChainMissing, kChainLink, kChainFailed };

// Holds every folder of `folder` ("X:\A\B\", with its backslash) from its first `from`
// characters (a folder with its backslash; 3 for the drive root) down: the first is
// taken as its path leads, those below it must be plain. kChainWhole when all of them
// are held; else it stops at the first that does not exist (kChainMissing), is a link
// (kChainLink: `reached` then ends past the link's name, without its backslash) or
// cannot be opened (kChainFailed), holding those above it.
ChainEnd HoldChain(const char* folder, int from, HeldChain* chain);
// HoldChain for a chain that holds another folder already (or nothing: count 0): the
// folders the two paths share, byte for byte from the same `from`, stay held, the
// others are let go. A walk over a folder's files holds each folder once; what is held
// is held all along, so nothing on the way can change in between.
ChainEnd MoveChain(const char* folder, int from, HeldChain* chain);
void ReleaseChain(HeldChain* chain);

// A chain let go of when it goes out of scope.
struct ScopedChain {
  HeldChain chain = {};
  ~ScopedChain() { ReleaseChain(&chain); }
};

// The rights on what `chain` holds of `folder`: every folder of it lets nobody else
// remove or rename what it holds, and, when the chain is whole, its last (the folder
// itself) lets nobody else change it. A volume that keeps no permissions fails.
// `named` (MAX_PATH) gets the folder the verdict is about, without its backslash (the
// drive root keeps it).
FolderRights JudgeChain(const char* folder, const HeldChain& chain, char* named);

// The rights on one folder open with READ_CONTROL: `whole` asks whether others may
// change it (also through rights its children inherit), else only whether they may
// remove or rename what it holds, or it.
FolderRights JudgeFolder(HANDLE folder, bool whole);

// Whether `handle`, open on `path` with FILE_FLAG_OPEN_REPARSE_POINT, is a plain folder
// (`folder`) or a plain file: no link by its handle or by its name (Wine gives a link's
// handle the attributes of what it leads to; with its folders held, the name cannot
// change in between). `link` (may be nullptr) tells whether it is a link.
bool IsPlain(HANDLE handle, const char* path, bool folder, bool* link);

// Deletes the file or empty folder `handle` is open on (opened with DELETE, and
// FILE_WRITE_ATTRIBUTES when `plain`: a read-only file has its attributes cleared
// then, and is deleted all the same): the name that
// goes is the one of what was opened and checked, whatever became of its path. False,
// with the error, when it cannot (ERROR_DIR_NOT_EMPTY, a file in use).
bool DeleteThrough(HANDLE handle, bool plain);
