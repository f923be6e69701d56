// The 27 functions through which MAIN drives the engine. Each one is a thin entry
// that runs its work through NoThrow (SETLOGOTYPE has no work): no C++ exception
// ever reaches MAIN.
#include <windows.h>

#include <cstring>
#include <set>
#include <string>

#define INSTENG_API extern "C"
#include "insteng.h"

#include "association.h"
#include "change.h"
#include "background.h"
#include "cleanup.h"
#include "copyrun.h"
#include "repair.h"
#include "setuplog.h"
#include "uninstallentry.h"
#include "update.h"
#include "engine.h"
#include "errormode.h"
#include "filenames.h"
#include "folderrights.h"
#include "guard.h"
#include "keptengine.h"
#include "paths.h"
#include "productidentity.h"
#include "script.h"
#include "shortcuts.h"
#include "textline.h"
#include "uiutil.h"

namespace {

// MAIN may pass null for a text: it becomes an empty one here, since building a std::string from
// null is undefined.
std::string Text(const char* s) { return s ? s : ""; }

// A returned string stays valid until the next call of the same function.
const char* Keep(std::string* slot, std::string value) {
  *slot = std::move(value);
  return slot->c_str();
}

// Any non-zero flag switches its effect on, unlike the beep and verify modes, where only 1 does.
BackgroundText MakeText(const char* text, const char* font, int16_t size, COLORREF colour, int16_t flag1,
                        int16_t flag2) {
  BackgroundText out;
  out.text = Text(text);
  out.font = Text(font);
  out.size = size;
  out.colour = colour;
  out.shadow = flag1 != 0;
  out.italic = flag2 != 0;
  return out;
}

}  // namespace

// Starts from a blank state: title, texts, modes, log path and queue set before this call are
// lost, so MAIN's other settings have to come after it. Any language but 1 is taken as English.
INSTENG_API int16_t WINAPI SETUPINITIALIZE(int16_t languageId, const char* sourceDir, const char* stagingDir) {
  return NoThrow([&]() -> int16_t {
    // Lives inside the work, so MAIN's own error mode is back before the call returns, by an
    // exception as well.
    const QuietDriveErrors quiet;
    Engine() = EngineState();
    Engine().language = languageId == 1 ? 1 : 0;
    return LoadScript(Text(sourceDir), Text(stagingDir)) ? 1 : 0;
  }, int16_t{0}, "SETUPINITIALIZE");
}

// Changes the language alone; the script and the queue stay as they are.
INSTENG_API void WINAPI SETUPSETLANGUAGE(int16_t languageId) {
  NoThrow([&] { Engine().language = languageId == 1 ? 1 : 0; return 0; }, 0, "SETUPSETLANGUAGE");
}

INSTENG_API void WINAPI SETUPSETTITLE(const char* title) {
  NoThrow([&] { Engine().title = Text(title); return 0; }, 0, "SETUPSETTITLE");
}

INSTENG_API void WINAPI SETPATTERNBRUSHSTANDARD(int16_t pattern) {
  NoThrow([&] { Engine().pattern = pattern; return 0; }, 0, "SETPATTERNBRUSHSTANDARD");
}

INSTENG_API void WINAPI SETUPSETBEEPMODE(int16_t mode) {
  NoThrow([&] { Engine().beep = mode == 1; return 0; }, 0, "SETUPSETBEEPMODE");
}

INSTENG_API void WINAPI SETVERIFYMODE(int16_t mode) {
  NoThrow([&] { Engine().verify = mode == 1; return 0; }, 0, "SETVERIFYMODE");
}

INSTENG_API void WINAPI SETTEXTLOGO(const char* text, const char* font, int16_t size, COLORREF colour,
                                   int16_t flag1, int16_t flag2) {
  NoThrow([&] { Engine().logo = MakeText(text, font, size, colour, flag1, flag2); return 0; }, 0, "SETTEXTLOGO");
}

INSTENG_API void WINAPI SETTEXTDETAIL(const char* text, const char* font, int16_t size, COLORREF colour,
                                     int16_t flag1, int16_t flag2) {
  NoThrow([&] { Engine().detail = MakeText(text, font, size, colour, flag1, flag2); return 0; }, 0,
          "SETTEXTDETAIL");
}

// Type 1, the only one, is a logo text over a detail text.
INSTENG_API void WINAPI SETLOGOTYPE(int16_t) {}  // nothing to do, nothing that throws

INSTENG_API void WINAPI SHOWMAINWINDOW(HWND window) {
  NoThrow([&] { ShowBackground(window); return 0; }, 0, "SHOWMAINWINDOW");
}

INSTENG_API void WINAPI CENTERDIALOGBOX(HWND dialog) {
  NoThrow([&] { CentreOnScreen(dialog); return 0; }, 0, "CENTERDIALOGBOX");
}

INSTENG_API void WINAPI GIVETHEHAND(void) {
  NoThrow([&] { RunPendingMessages(); return 0; }, 0, "GIVETHEHAND");
}

// Mode 0 takes a bare name and looks in the Windows folder; mode 1 takes a path that names its
// drive or share. A relative path gives 0 in both, so the answer does not hang on the current
// folder. Any other mode gives 0.
INSTENG_API int16_t WINAPI DOESFILEEXIST(const char* name, int16_t mode) {
  return NoThrow([&]() -> int16_t {
    const QuietDriveErrors quiet;
    if (!name) return 0;
    if (mode == 0) return IsBareFileName(name) && IsFile(WindowsDir() + name) ? 1 : 0;
    if (mode == 1) return (DriveOf(name) || IsUncPath(name)) && IsFile(name) ? 1 : 0;
    return 0;
  }, int16_t{0}, "DOESFILEEXIST");
}

INSTENG_API const char* WINAPI GETWINFILEASSOCIATION(const char* extension) {
  static std::string result;
  // The slot is static because the pointer handed to MAIN must outlive this call. After an
  // exception MAIN gets an empty literal instead, never null.
  return NoThrow([&] { return Keep(&result, FileAssociation(Text(extension))); }, "", "GETWINFILEASSOCIATION");
}

INSTENG_API const char* WINAPI FORMATFILENAMEVALID(const char* path, int16_t) {
  static std::string result;
  return NoThrow([&] { return Keep(&result, MakeDestinationValid(Text(path))); }, "", "FORMATFILENAMEVALID");
}

INSTENG_API int16_t WINAPI ISFILENAME(const char* path, int16_t, int16_t) {
  return NoThrow([&]() -> int16_t {
    const QuietDriveErrors quiet;
    return IsUsableDestination(Text(path)) ? 1 : 0;
  }, int16_t{0}, "ISFILENAME");
}

// In the same unit as ASKFORDRIVESPACE, which subtracts one such size from the free room, so MAIN
// can compare the two.
INSTENG_API int32_t WINAPI GETSECTIONSIZE(const char* section) {
  return NoThrow([&] { return SectionSizeK(Text(section)); }, int32_t{0}, "GETSECTIONSIZE");
}

INSTENG_API int16_t WINAPI GETDRIVENUMBER(const char* path) {
  return NoThrow([&] { return DriveOf(path); }, int16_t{0}, "GETDRIVENUMBER");
}

INSTENG_API int32_t WINAPI ASKFORDRIVESPACE(int16_t drive) {
  return NoThrow([&] {
    const QuietDriveErrors quiet;
    const int32_t free = FreeKilobytes(drive);
    // The uninstaller goes into the destination too, unasked for: its room is kept.
    const int32_t reserved = Engine().script.uninstallKey.empty() ? 0 : SectionSizeK(kUninstallSection);
    // With 5000 free and 300 reserved the answer is 4700; with 200 free it is 0, not -100. A zero
    // or negative value from FreeKilobytes passes through unchanged, so it is not mistaken for a
    // drive that is merely too full.
    return free > reserved ? free - reserved : (free > 0 ? 0 : free);
  }, int32_t{0}, "ASKFORDRIVESPACE");
}

INSTENG_API void WINAPI SETLOGFILE(const char* path) {
  NoThrow([&] { Engine().logPath = Text(path); return 0; }, 0, "SETLOGFILE");
}

// Only queues: neither the section nor the folder is checked until the run starts. The backslash
// is added now because the run expects every queued target to end with one.
INSTENG_API void WINAPI ADDSECTIONTOCOPYLIST(const char* section, const char* targetDir) {
  NoThrow([&] {
    Engine().queue.push_back({Text(section), WithBackslash(Text(targetDir))});
    return 0;
  }, 0, "ADDSECTIONTOCOPYLIST");
}

// An exception in the run gives MAIN the same 0 as a run that did not put every file in place.
INSTENG_API int16_t WINAPI GOSETUP(HWND window, int16_t) {
  return NoThrow([&] {
    const QuietDriveErrors quiet;
    return RunCopy(window);
  }, int16_t{0}, "GOSETUP");
}

INSTENG_API int16_t WINAPI REPAIRSETUP(HWND window, const char* chosen) {
  return NoThrow([&] {
    std::set<std::string> files;
    // The list is a run of null-ended strings closed by an empty one: "A\0B\0\0" gives A and B.
    // Each step skips a string and its null. A null pointer or an empty list leaves the set empty.
    for (const char* at = chosen; at && *at; at += std::strlen(at) + 1) files.insert(at);
    const QuietDriveErrors quiet;
    return RunRepair(window, files);
  }, int16_t{0}, "REPAIRSETUP");
}

INSTENG_API int16_t WINAPI CHANGESETUP(HWND owner, const char* links) {
  return NoThrow([&] {
    const QuietDriveErrors quiet;
    std::set<std::string> gone;
    // Same list form as in REPAIRSETUP; without the closing empty string the walk would run past
    // the buffer.
    for (const char* at = links; at && *at; at += std::strlen(at) + 1) gone.insert(at);
    return RunChange(owner, gone);
  }, int16_t{0}, "CHANGESETUP");
}

INSTENG_API int16_t WINAPI RECOVERSETUP(HWND window, const char* folder, int16_t language) {
  return NoThrow([&] {
    // Sets the language itself and needs no script read first; the rest of the engine's state is
    // left alone.
    Engine().language = language == 1 ? 1 : 0;
    const std::string named = Text(folder);
    // A folder that is not written as a destination gives 0 before any journal is looked for.
    if (!IsDestinationSyntax(named)) return int16_t{0};
    const QuietDriveErrors quiet;
    return RecoverInterrupted(window, named);
  }, int16_t{0}, "RECOVERSETUP");
}

// Tells MAIN how the installed version compares with the script's, and fills the sets
// EARLIERSECTION answers from. `folder` and `version` must have room for kEarlierFolderSize and
// kEarlierVersionSize characters.
INSTENG_API int16_t WINAPI FINDEARLIER(const char* logName, char* folder, char* version) {
  return NoThrow([&] {
    EngineState& engine = Engine();
    // What an earlier call found is dropped first, so no early return leaves stale sections behind
    // for EARLIERSECTION.
    engine.earlierSections.clear();
    engine.earlierScript.clear();
    engine.earlierScriptKnown = false;
    if (folder) *folder = '\0';
    if (version) *version = '\0';
    const EarlierInstallation earlier = engine.ready ? FindEarlier(engine.script) : EarlierInstallation{};
    // The sizes count the closing null, so a text of exactly that length does not fit either. It
    // is reported as no earlier installation, because a folder cut short would name another place.
    if (earlier.key.empty() || !folder || !version || earlier.folder.size() >= kEarlierFolderSize ||
        earlier.version.size() >= kEarlierVersionSize) {
      return int16_t{kNoEarlier};
    }
    lstrcpynA(folder, earlier.folder.c_str(), kEarlierFolderSize);
    lstrcpynA(version, earlier.version.c_str(), kEarlierVersionSize);
    // Its log is read only where only administrators can change it, its folders held from
    // the drive root down while it is read: a log another user could write is no record.
    const std::string log = Text(logName);
    ScopedChain held;
    char named[MAX_PATH];
    // The order matters: a bare name keeps the log inside the earlier folder, and the rights are
    // judged only once the whole chain is held, so that what was judged is still there when it is
    // read.
    if (IsBareFileName(log.c_str()) && HoldChain(earlier.folder.c_str(), 3, &held.chain) == kChainWhole &&
        JudgeChain(earlier.folder.c_str(), held.chain, named) == kRightsAdministrators) {
      // The installed product's name is tried first, then the script's. Whichever was tried last
      // is also the one ReadKept gets below.
      std::string product = earlier.product;
      if (!SetupLog::ReadSections(earlier.folder + log, product, &engine.earlierSections)) {
        product = engine.script.product;
        SetupLog::ReadSections(earlier.folder + log, product, &engine.earlierSections);
      }
      // The script it ran, as it kept it: which components it had at all.
      std::string bytes, error;
      SetupInf script;
      if (SetupLog::ReadKept(earlier.folder + log, product, earlier.folder + kKeptFolder + "SETUP.INF", &bytes) &&
          ParseSetupInf(bytes, &script, &error)) {
        // Set only when the kept script was both read and parsed. Otherwise EARLIERSECTION cannot
        // tell a new section from one left out, and does not answer 2.
        engine.earlierScriptKnown = true;
        for (const InfSection& section : script.sections) engine.earlierScript.insert(UpperAscii(section.name));
      }
    }
    // Compared even when the log could not be used: MAIN then learns of the installation but finds
    // no sections in it.
    const int order = CompareVersions(earlier.version, engine.script.version);
    return int16_t{order < 0 ? kOlderInstalled : order == 0 ? kSameInstalled : kNewerInstalled};
  }, int16_t{kNoEarlier}, "FINDEARLIER");
}

INSTENG_API int16_t WINAPI LEFTASITWAS(void) { return Engine().leftAsItWas ? 1 : 0; }

// Answers from what FINDEARLIER stored: 1 when the log names the section, 2 when the earlier
// script had no such section at all, 0 when it had it without installing it or when that script is
// unknown. Names are compared in capitals, as they were stored.
INSTENG_API int16_t WINAPI EARLIERSECTION(const char* section) {
  return NoThrow([&] {
    const EngineState& engine = Engine();
    const std::string name = UpperAscii(Text(section));
    if (engine.earlierSections.count(name)) return int16_t{1};
    return int16_t{engine.earlierScriptKnown && !engine.earlierScript.count(name) ? 2 : 0};
  }, int16_t{0}, "EARLIERSECTION");
}

// Takes its group from the argument and leaves the current one, which ADDPROGMANITEM uses,
// unchanged.
INSTENG_API void WINAPI ADDITEMTOPROGMAN(const char* group, const char* path, const char* title,
                                        const char* description) {
  NoThrow([&] { return MakeShortcut(Text(group), Text(path), Text(title), Text(description)); }, false,
          "ADDITEMTOPROGMAN");
}

INSTENG_API void WINAPI ADDPROGMANGROUP(const char* group) {
  NoThrow([&] {
    // Stored before the group is made, so later ADDPROGMANITEM calls go to it whatever MakeGroup
    // returns.
    Engine().group = Text(group);
    return MakeGroup(Engine().group);
  }, false, "ADDPROGMANGROUP");
}

// Only makes the group current for ADDPROGMANITEM; it creates nothing.
INSTENG_API void WINAPI SHOWPROGMANGROUP(const char* group) {
  NoThrow([&] { Engine().group = Text(group); return 0; }, 0, "SHOWPROGMANGROUP");
}

// Needs ADDPROGMANGROUP or SHOWPROGMANGROUP before it: the group is the one they named last.
INSTENG_API void WINAPI ADDPROGMANITEM(const char* path, const char* title) {
  NoThrow([&] { return MakeShortcut(Engine().group, Text(path), Text(title), ""); }, false, "ADDPROGMANITEM");
}

INSTENG_API void WINAPI DELETESYSTEMDIR(void) {
  NoThrow([&] { RemoveStagingDirLater(); return 0; }, 0, "DELETESYSTEMDIR");
}
