// The recording engine: an INSTENG.DLL with the engine's 27 exports that appends every
// call and its arguments to TRACE.TXT beside itself and answers from ANSWERS.INI beside
// itself, so that MAIN's calls can be checked one by one.
//
// A test that runs beside others gives them a folder of its own in the environment
// variable LX_RECORDER_DIR (with a trailing backslash): TRACE.TXT and ANSWERS.INI are
// then there.
//
// ANSWERS.INI, section [Answers]: a key "FUNCTION ARGUMENT" answers that call, a key
// "FUNCTION" any other; without one the defaults below apply. CloseDuringInit=1 makes
// SETUPINITIALIZE send WM_CLOSE to the last window given to CENTERDIALOGBOX, with the
// program's MessageBeep recorded too ("MessageBeep(0xFFFF)").
#include <windows.h>

#include <cstdarg>
#include <cstdio>
#include <string>

#define INSTENG_API extern "C"
#include "importpatch.h"
#include "insteng.h"

namespace {

// The folder from the environment is put before the name as it stands, hence its trailing
// backslash. When the value does not fit, the call returns the size needed, which is not below
// MAX_PATH, and the DLL's own folder is used.
std::string Beside(const char* name) {
  char path[MAX_PATH];
  const DWORD length = GetEnvironmentVariableA("LX_RECORDER_DIR", path, MAX_PATH);
  if (length > 0 && length < MAX_PATH) return std::string(path) + name;
  HMODULE self = nullptr;
  // Looks the module up by an address inside it, which gives this DLL and not the program that
  // loaded it. The reference count is left alone, so there is nothing to free.
  GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                     reinterpret_cast<LPCSTR>(&Beside), &self);
  GetModuleFileNameA(self, path, MAX_PATH);
  std::string dir = path;
  return dir.substr(0, dir.find_last_of('\\') + 1) + name;
}

// Opens and closes the file for each line, so the trace is complete on disk even if the program
// ends right after. A line longer than 2047 characters is cut, and one that cannot be written is
// dropped without a word to the caller.
void Record(const char* format, ...) {
  char line[2048];
  va_list args;
  va_start(args, format);
  vsnprintf(line, sizeof line, format, args);
  va_end(args);
  FILE* trace = std::fopen(Beside("TRACE.TXT").c_str(), "ab");
  if (!trace) return;
  std::fprintf(trace, "%s\r\n", line);
  std::fclose(trace);
}

// Looks for the key with the argument first, then for the function alone, then takes the fallback.
std::string Answer(const std::string& function, const std::string& argument, const std::string& fallback) {
  const std::string ini = Beside("ANSWERS.INI");
  char value[512];
  // Stands for a missing key. An empty default would not do, since a key with nothing after its
  // "=" is an answer too: the empty string.
  const char kMissing[] = "\x01";
  GetPrivateProfileStringA("Answers", (function + " " + argument).c_str(), kMissing, value, sizeof value, ini.c_str());
  if (std::string(value) != kMissing) return value;
  GetPrivateProfileStringA("Answers", function.c_str(), kMissing, value, sizeof value, ini.c_str());
  if (std::string(value) != kMissing) return value;
  return fallback;
}

// The fallback goes through text like any answer. Base 0 also takes "0x10" as 16 and "010" as 8;
// an answer that is no number gives 0, not the fallback.
long Number(const std::string& function, const std::string& argument, long fallback) {
  return std::strtol(Answer(function, argument, std::to_string(fallback)).c_str(), nullptr, 0);
}

// A window as the trace shows it: its caption.
std::string Window(HWND window) {
  char caption[256] = "";
  if (window) GetWindowTextA(window, caption, sizeof caption);
  return window ? std::string("window \"") + caption + "\"" : "no window";
}

// Keeps a null pointer away from %s and std::string. A call with a null argument is therefore
// answered by the key "FUNCTION (null)".
const char* Text(const char* s) { return s ? s : "(null)"; }

// The last dialog given to CENTERDIALOGBOX; SETUPINITIALIZE sends it WM_CLOSE when asked to.
HWND Centred = nullptr;
// Holds the text behind the pointer that GETWINFILEASSOCIATION and FORMATFILENAMEVALID return. The
// next call of either replaces it, so a caller must copy the text before that.
std::string Returned;

// Stands in for MessageBeep, so it must keep its signature and calling convention. It makes no
// sound.
BOOL WINAPI RecordedBeep(UINT type) {
  Record("MessageBeep(0x%X)", type);
  return TRUE;
}

// Points the program's import of user32's MessageBeep at RecordedBeep.
void RecordBeeps() {
  // Static, so the import is patched on the first call only and the patch outlives this function.
  // It concerns the imports of the EXE, not those of other DLLs.
  static ImportPatch patch(GetModuleHandleA(nullptr), "user32.dll", "MessageBeep",
                           reinterpret_cast<const void*>(&RecordedBeep));
}

}  // namespace

INSTENG_API int16_t WINAPI SETUPINITIALIZE(int16_t languageId, const char* sourceDir, const char* stagingDir) {
  Record("SETUPINITIALIZE(%d, \"%s\", \"%s\")", languageId, Text(sourceDir), Text(stagingDir));
  // Needs an earlier CENTERDIALOGBOX; without a dialog the setting does nothing. The beeps are
  // caught before the message goes out, because the program may beep while handling it.
  if (Number("CloseDuringInit", "", 0) && Centred) {
    RecordBeeps();
    Record("note: WM_CLOSE sent");
    // Returns once the dialog has handled the message; the loop below then delivers what that left
    // in the queue, before the program gets its answer.
    SendMessageA(Centred, WM_CLOSE, 0, 0);
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
  }
  return static_cast<int16_t>(Number("SETUPINITIALIZE", "", 1));
}

INSTENG_API void WINAPI SETUPSETLANGUAGE(int16_t languageId) { Record("SETUPSETLANGUAGE(%d)", languageId); }
INSTENG_API void WINAPI SETUPSETTITLE(const char* title) { Record("SETUPSETTITLE(\"%s\")", Text(title)); }
INSTENG_API void WINAPI SETPATTERNBRUSHSTANDARD(int16_t pattern) { Record("SETPATTERNBRUSHSTANDARD(%d)", pattern); }
INSTENG_API void WINAPI SETUPSETBEEPMODE(int16_t mode) { Record("SETUPSETBEEPMODE(%d)", mode); }
INSTENG_API void WINAPI SETVERIFYMODE(int16_t mode) { Record("SETVERIFYMODE(%d)", mode); }

// The colour is traced as the raw COLORREF, whose low byte is red: RGB(255, 0, 0) shows as
// 0x000000FF.
INSTENG_API void WINAPI SETTEXTLOGO(const char* text, const char* font, int16_t size, COLORREF colour,
                                   int16_t flag1, int16_t flag2) {
  Record("SETTEXTLOGO(\"%s\", \"%s\", %d, 0x%08lX, %d, %d)", Text(text), Text(font), size, colour, flag1, flag2);
}

INSTENG_API void WINAPI SETTEXTDETAIL(const char* text, const char* font, int16_t size, COLORREF colour,
                                     int16_t flag1, int16_t flag2) {
  Record("SETTEXTDETAIL(\"%s\", \"%s\", %d, 0x%08lX, %d, %d)", Text(text), Text(font), size, colour, flag1, flag2);
}

INSTENG_API void WINAPI SETLOGOTYPE(int16_t type) { Record("SETLOGOTYPE(%d)", type); }
INSTENG_API void WINAPI SHOWMAINWINDOW(HWND window) { Record("SHOWMAINWINDOW(%s)", Window(window).c_str()); }

INSTENG_API void WINAPI CENTERDIALOGBOX(HWND dialog) {
  Centred = dialog;
  Record("CENTERDIALOGBOX(%s)", Window(dialog).c_str());
}

INSTENG_API void WINAPI GIVETHEHAND(void) { Record("GIVETHEHAND()"); }

// The answer is 0 for each name that ANSWERS.INI does not mention.
INSTENG_API int16_t WINAPI DOESFILEEXIST(const char* name, int16_t mode) {
  Record("DOESFILEEXIST(\"%s\", %d)", Text(name), mode);
  return static_cast<int16_t>(Number("DOESFILEEXIST", Text(name), 0));
}

INSTENG_API const char* WINAPI GETWINFILEASSOCIATION(const char* extension) {
  Record("GETWINFILEASSOCIATION(\"%s\")", Text(extension));
  Returned = Answer("GETWINFILEASSOCIATION", Text(extension), "");
  return Returned.c_str();
}

INSTENG_API const char* WINAPI FORMATFILENAMEVALID(const char* path, int16_t mode) {
  Record("FORMATFILENAMEVALID(\"%s\", %d)", Text(path), mode);
  // The default answer is the path with one backslash at its end: C:\APP gets one, and a path that
  // already ends in one stays as it is.
  std::string formatted = Text(path);
  if (formatted.empty() || formatted.back() != '\\') formatted += '\\';
  Returned = Answer("FORMATFILENAMEVALID", Text(path), formatted);
  return Returned.c_str();
}

INSTENG_API int16_t WINAPI ISFILENAME(const char* path, int16_t mode, int16_t kind) {
  Record("ISFILENAME(\"%s\", %d, %d)", Text(path), mode, kind);
  return static_cast<int16_t>(Number("ISFILENAME", Text(path), 1));
}

INSTENG_API int32_t WINAPI GETSECTIONSIZE(const char* section) {
  Record("GETSECTIONSIZE(\"%s\")", Text(section));
  return static_cast<int32_t>(Number("GETSECTIONSIZE", Text(section), 0));
}

INSTENG_API int16_t WINAPI GETDRIVENUMBER(const char* path) {
  Record("GETDRIVENUMBER(\"%s\")", Text(path));
  // Clearing bit 0x20 turns a small letter into its capital: 'c' becomes 'C' and gives 3. A null
  // or empty path gives 0.
  const int letter = path && *path ? (*path & ~0x20) - 'A' + 1 : 0;
  return static_cast<int16_t>(Number("GETDRIVENUMBER", Text(path), letter));
}

// The drive number is the argument in the key, so "ASKFORDRIVESPACE 3" answers for C: as
// GETDRIVENUMBER counts it.
INSTENG_API int32_t WINAPI ASKFORDRIVESPACE(int16_t drive) {
  Record("ASKFORDRIVESPACE(%d)", drive);
  return static_cast<int32_t>(Number("ASKFORDRIVESPACE", std::to_string(drive), 100000));
}

INSTENG_API void WINAPI SETLOGFILE(const char* path) { Record("SETLOGFILE(\"%s\")", Text(path)); }

INSTENG_API void WINAPI ADDSECTIONTOCOPYLIST(const char* section, const char* targetDir) {
  Record("ADDSECTIONTOCOPYLIST(\"%s\", \"%s\")", Text(section), Text(targetDir));
}

// Copies nothing: the sections listed before are only in the trace, and the answer is 1 unless
// scripted.
INSTENG_API int16_t WINAPI GOSETUP(HWND window, int16_t mode) {
  Record("GOSETUP(%s, %d)", Window(window).c_str(), mode);
  return static_cast<int16_t>(Number("GOSETUP", "", 1));
}

INSTENG_API void WINAPI ADDITEMTOPROGMAN(const char* group, const char* path, const char* title,
                                        const char* description) {
  Record("ADDITEMTOPROGMAN(\"%s\", \"%s\", \"%s\", \"%s\")", Text(group), Text(path), Text(title), Text(description));
}

INSTENG_API void WINAPI ADDPROGMANGROUP(const char* group) { Record("ADDPROGMANGROUP(\"%s\")", Text(group)); }
INSTENG_API void WINAPI SHOWPROGMANGROUP(const char* group) { Record("SHOWPROGMANGROUP(\"%s\")", Text(group)); }

INSTENG_API void WINAPI ADDPROGMANITEM(const char* path, const char* title) {
  Record("ADDPROGMANITEM(\"%s\", \"%s\")", Text(path), Text(title));
}

INSTENG_API void WINAPI DELETESYSTEMDIR(void) { Record("DELETESYSTEMDIR()"); }
