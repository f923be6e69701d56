// What SETUP and MAIN check before they write anything: that they run with
// administrator rights, and that no other installation runs.
//
// One installation at a time: the guard is a named kernel object that stands as long
// as a handle to it is open. SETUP makes it and, when it starts MAIN, gives MAIN a
// handle of its own, so that it stands until the last of them ends (MAIN, started by
// SETUP alone, does not look at it); a repair takes it too. Only administrators and
// SYSTEM may open it. Where the system has private namespaces (Vista and later) it
// lives in one whose boundary is the Administrators SID and (Windows 7 on) the high
// integrity level, which no other user, nor an unelevated program, can make;
// elsewhere (XP, and Wine, which has none) under a global name, and one that another
// user made first is a squatter: the run then stops and says so, for it would hold no
// guard.
#pragma once
#include <windows.h>

// Whether the process's token holds the Administrators group enabled: an administrator
// on XP, an elevated one from Vista on. Not with UAC off as a standard user, nor as a
// limited user on XP.
bool HasAdministratorRights();

// Takes the guard for the life of the process: Taken; Running when another
// installation holds it; Squatted when its name is held by somebody else's object.
enum class GuardTaken { Taken, Running, Squatted };
GuardTaken TakeInstallationGuard();

// Lets go of the guard taken (the single download takes it only while it removes what
// killed runs left, which no installation may be using then).
void ReleaseInstallationGuard();

// Gives the started `process` (MAIN) a handle to the guard.
void HandInstallationGuard(HANDLE process);

// Marks `window` (a top-level window of SETUP or MAIN) as the running installation's.
void MarkInstallationWindow(HWND window);

// Brings the running installation's marked window, or the box it shows, to the front:
// false when no window is marked yet.
bool BringInstallationForward();

// What SETUP and MAIN say when they end for want of rights, and what a second SETUP
// says while the first has no window yet. Code page 1252.
extern const char kNoRightsEnglish[], kNoRightsFrench[];
extern const char kAlreadyRunningEnglish[], kAlreadyRunningFrench[];
extern const char kGuardSquattedEnglish[], kGuardSquattedFrench[];
