#!/usr/bin/env python3
"""Writes docs/compatibility.md from the import tables of the shipped programs of both
Windows trees (run by hand after a change to what they import; the test
tests/compat/check-imports.sh then holds every build to it).
    tools/compat-table.py [BUILD]   (default: build)
The oldest Windows of each function is Microsoft's "Minimum supported client"; functions
it does not name fall to Windows 2000 (the classic Win32 API), and a new one that is not
as old must be added to NEWER before the table is written."""
import collections
import subprocess
import sys

BUILD = sys.argv[1] if len(sys.argv) > 1 else "build"
TREES = [("win-x86", "i686", "x86"), ("win", "x86_64", "x64")]
PROGRAMS = ["SETUP.EXE", "UNSQZ.DLL", "MAIN.EXE", "INSTENG.DLL", "UNINSTAL.EXE", "DOWNLOAD.EXE"]
XP = "Windows XP"
X64 = "Windows XP (x64 Edition: the first 64-bit Windows)"
NEWER = {  # function: its oldest Windows, where that is not Windows 2000
    "GetModuleHandleExA": XP, "GetModuleHandleExW": XP, "GetFileAttributesExA": XP, "CreateSemaphoreW": XP,
    "ConvertStringSecurityDescriptorToSecurityDescriptorA": XP, "GetTokenInformation": XP,
    "OpenProcessToken": XP, "SHGetFolderPathA": XP, "SetFileSecurityA": XP, "GetModuleHandleW": XP,
    "RtlCaptureContext": XP, "RtlLookupFunctionEntry": X64, "RtlUnwindEx": X64, "RtlVirtualUnwind": X64,
    "__C_specific_handler": X64, "ConvertStringSidToSidA": XP, "EqualSid": XP, "GetAce": XP, "IsValidSid": XP,
    "GetSecurityInfo": XP, "GetVolumeInformationA": XP, "NtSetInformationFile": XP, "RtlNtStatusToDosError": XP,
}
BY_DLL = {
    "MSVCRT.DLL": "Windows XP (msvcrt.dll of XP)",
    "COMCTL32.DLL": "Windows 2000 (Comctl32.dll 4.70 or later; the page's floor is Vista, the oldest it still lists)",
}

HEAD = """# What the shipped programs need of Windows

Every function that SETUP.EXE, UNSQZ.DLL, MAIN.EXE, INSTENG.DLL, UNINSTAL.EXE and DOWNLOAD.EXE
(the single download's program) import from a system DLL,
for both architectures (x86: the disks' programs; x64: the x86-64 build), with the oldest
Windows that exports it, from Microsoft's documentation ("Minimum supported client"; where a
page names only the oldest Windows it still documents and the DLL version that brought the
function, the DLL version is what counts). The C and C++ run time that MinGW-w64 links in
statically (libgcc, libstdc++, with the win32 thread model: the posix model's winpthread
imports `GetTickCount64`, absent before Vista) are part of the programs, so what they import
is listed too. Built with `_WIN32_WINNT` and `WINVER` 0x0501 and PE operating-system and
subsystem versions 5.1, the programs start on Windows XP SP3 and every later Windows, 32- or
64-bit. What newer Windows offers and they use is looked up at run time with `GetProcAddress`
and has a fallback:

| looked up at run time | where | fallback |
|---|---|---|
| `SetDefaultDllDirectories` (Windows 8; 7 and Vista with KB2533623) | SETUP (classlib/systemdll.h) | `SetDllDirectoryA("")` (XP SP1), and every DLL the programs load themselves by its full path |
| `InitializeProcThreadAttributeList`, `UpdateProcThreadAttribute`, `DeleteProcThreadAttributeList` (Vista) | INSTENG, the clean-up helper's start | the helper inherits MAIN's inheritable handles (MAIN makes none but the two it hands over) |
| `GetTokenInformation` with `TokenElevation` (Vista) | MAIN, the final offer | not elevated: the offer starts as before |
| Dynamic annotation, `IAccPropServices` (oleacc 2.0: XP SP2 and later), through `CoCreateInstance` | INSTENG, the background's texts for screen readers | no annotation: the window's accessible name stays its caption |
| `AssignProcessToJobObject` of a process in a job already (nested jobs: Windows 8) | DOWNLOAD, waiting for the installation | it waits for the processes that descend from SETUP |
| `InitCommonControls`, `InitCommonControlsEx` (COMCTL32, no KnownDLL: loaded by its full path in the system directory, never imported) | INSTENG's progress dialog, UNINSTAL | none needed: every Windows has them |

What else depends on the Windows the programs run on:

- The help: WinHelp's viewer comes with Windows up to XP and Server 2003; Vista to 8.1 have
  it only as a separate download, and the `winhlp32.exe` of Windows 10 and 11 only says the
  format is no longer supported, so a viewer found on the disk proves nothing. MAIN asks
  `GetVersion`: from 6.0 (Vista) on, the final offer and the help's Start menu item are for
  the product's HTML Help file (`HtmlHelp=` of the product file, opened by `hh.exe`, which
  every Windows from XP SP3 has); before, for the .HLP. A product without a .CHM offers the
  .HLP everywhere.
- DPI: SETUP, MAIN, UNINSTAL and DOWNLOAD declare themselves aware of the system's DPI in
  their manifests (`dpiAware`, Vista's setting, and `dpiAwareness` `system`, Windows 10's,
  which wins there); XP ignores both. Their dialogs grow with the dialog font; the
  background scales its texts and margins from 96 DPI (`GetDeviceCaps(LOGPIXELSY)`).
- High contrast (`SPI_GETHIGHCONTRAST`, every Windows from 2000): while it is on, the dialogs
  and message boxes keep the theme's colours and the background is the theme's window colour
  with its window text.
- Code pages: the programs are ANSI programs of code page 1252. On a system whose code page
  is a double-byte one (932, 936, 949, 950) a path is walked character by character
  (`IsDBCSLeadByte`, formats/pathchars.h): the second byte of a character, which may be that
  of "\\" or "|", is never taken for a separator or a reserved character, so a destination
  such as `C:\\ソフト\\` is installed into as typed. A character the system's code page lacks
  reaches MAIN as "?": the destination is refused with a message, never reshaped. Tested
  under Wine with the code pages 932 and 1251 (`CodePage932.*`, `CodePage1251.*`).

`tests/compat/check-imports.sh` reads the import tables and headers of the built programs
(`objdump -p`) in each Windows tree and fails on an import this table does not list, on one it
lists as newer than Windows XP, and on a header version above 5.1 (ctest:
`Compatibility.ShippedProgramsStartOnWindowsXp`). `tools/compat-table.py` writes the table
again from both trees.

| DLL | function | oldest Windows | imported by |
|---|---|---|---|
"""


def imports(tree, arch, program):
    dump = subprocess.run([f"{arch}-w64-mingw32-objdump", "-p", f"{BUILD}/{tree}/bin/{program}"],
                          capture_output=True, text=True, check=True).stdout
    dll = None
    for line in dump.splitlines():
        if "DLL Name:" in line:
            dll = line.split()[-1].upper()
        elif dll and line.startswith("\t") and "Hint/Ord" not in line:
            fields = line.split()
            if len(fields) == 3 and fields[1].isdigit():
                yield dll, fields[2]


rows = collections.defaultdict(set)
for tree, arch, name in TREES:
    for program in PROGRAMS:
        for dll, function in imports(tree, arch, program):
            if dll != "INSTENG.DLL":
                rows[(dll, function)].add(f"{program} {name}")
# What follows the table (what the user meets on each Windows) is kept as it is.
TAIL_HEADING = "\n## What the user meets on each Windows\n"
with open("docs/compatibility.md") as old:
    text = old.read()
tail = text[text.index(TAIL_HEADING):] if TAIL_HEADING in text else ""
with open("docs/compatibility.md", "w") as out:
    out.write(HEAD)
    for (dll, function), users in sorted(rows.items()):
        oldest = BY_DLL.get(dll) or NEWER.get(function, "Windows 2000")
        out.write(f"| {dll} | `{function}` | {oldest} | {', '.join(sorted(users))} |\n")
    out.write(tail)
print(f"docs/compatibility.md: {len(rows)} functions")
