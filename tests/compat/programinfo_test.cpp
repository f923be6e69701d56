// What Windows reads in the shipped programs before it runs them: the version resource
// (Properties, the elevation prompt) and, for the programs, the Terminal Server flag
// (without it a terminal server gives them a private Windows directory and WIN.INI).
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

namespace {

// Windows 7's (the headers show it for Vista and later only); Wine has it too.
using QuerySettings = BOOL(WINAPI*)(DWORD, HANDLE, PCWSTR, PCWSTR, PWSTR, SIZE_T, SIZE_T*);
const auto QueryActCtxSettings =
    reinterpret_cast<QuerySettings>(GetProcAddress(GetModuleHandleA("kernel32.dll"), "QueryActCtxSettingsW"));

std::string Value(const std::vector<char>& info, const char* name) {
  char* text = nullptr;
  UINT length = 0;
  const std::string path = std::string("\\StringFileInfo\\040904E4\\") + name;
  if (!VerQueryValueA(info.data(), path.c_str(), reinterpret_cast<void**>(&text), &length) || !text) return "";
  return std::string(text, length && !text[length - 1] ? length - 1 : length);
}

bool TerminalServerAware(const char* program) {
  HMODULE image = LoadLibraryExA(program, nullptr, LOAD_LIBRARY_AS_DATAFILE);
  if (!image) return false;
  const auto* base = reinterpret_cast<const BYTE*>(reinterpret_cast<ULONG_PTR>(image) & ~static_cast<ULONG_PTR>(3));
  const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
  const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
  const bool aware = (nt->OptionalHeader.DllCharacteristics & IMAGE_DLLCHARACTERISTICS_TERMINAL_SERVER_AWARE) != 0;
  FreeLibrary(image);
  return aware;
}

TEST(Compatibility, EveryShippedProgramSaysWhatItIsAndWhoMadeIt) {
  const struct {
    const char* name;
    const char* description;
    DWORD type;
  } programs[] = {
      {"SETUP.EXE", "Lexiloom 2.0 Setup", VFT_APP},
      {"MAIN.EXE", "Lexiloom 2.0 Setup application", VFT_APP},
      {"UNINSTAL.EXE", "Lexiloom 2.0 Uninstall", VFT_APP},
      {"INSTENG.DLL", "Lexiloom setup engine", VFT_DLL},
      {"UNSQZ.DLL", "Lexiloom decompression library", VFT_DLL},
  };
  for (const auto& program : programs) {
    SCOPED_TRACE(program.name);
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeA(program.name, &ignored);
    ASSERT_GT(size, 0u) << "no version resource";
    std::vector<char> info(size);
    ASSERT_TRUE(GetFileVersionInfoA(program.name, 0, size, info.data()));
    EXPECT_EQ("Lexiloom Software", Value(info, "CompanyName"));
    EXPECT_EQ(program.description, Value(info, "FileDescription"));
    EXPECT_EQ("2.0.0.0", Value(info, "FileVersion"));
    EXPECT_EQ("Lexiloom 2.0", Value(info, "ProductName"));
    EXPECT_EQ("2.0", Value(info, "ProductVersion"));
    EXPECT_EQ(program.name, Value(info, "OriginalFilename"));
    EXPECT_EQ("Copyright \xA9 2026 Lexiloom Software", Value(info, "LegalCopyright"));
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    ASSERT_TRUE(VerQueryValueA(info.data(), "\\", reinterpret_cast<void**>(&fixed), &length));
    EXPECT_EQ(0x00020000u, fixed->dwFileVersionMS);
    EXPECT_EQ(program.type, fixed->dwFileType);
    if (program.type == VFT_APP) {
      EXPECT_TRUE(TerminalServerAware(program.name));
    }
  }
}

// Each program's manifest, read into an activation context as Windows reads it, says
// the program is aware of the system's DPI (Vista's setting, and Windows 10's, which
// wins there): Windows then does not stretch its windows into a blur.
TEST(Compatibility, EveryProgramIsAwareOfTheSystemsDpi) {
  for (const char* program : {"SETUP.EXE", "MAIN.EXE", "UNINSTAL.EXE"}) {
    SCOPED_TRACE(program);
    char path[MAX_PATH];
    ASSERT_TRUE(GetFullPathNameA(program, MAX_PATH, path, nullptr));
    ACTCTXA request{};
    request.cbSize = sizeof request;
    request.dwFlags = ACTCTX_FLAG_RESOURCE_NAME_VALID;
    request.lpSource = path;
    request.lpResourceName = MAKEINTRESOURCEA(1);
    HANDLE context = CreateActCtxA(&request);
    ASSERT_NE(INVALID_HANDLE_VALUE, context);
    ASSERT_TRUE(QueryActCtxSettings);
    const auto Setting = [&](const wchar_t* space, const wchar_t* name) {
      wchar_t value[64] = L"";
      SIZE_T written = 0;
      if (!QueryActCtxSettings(0, context, space, name, value, 64, &written)) return std::wstring(L"(none)");
      return std::wstring(value);
    };
    EXPECT_TRUE(Setting(L"http://schemas.microsoft.com/SMI/2005/WindowsSettings", L"dpiAware") == L"true");
    EXPECT_TRUE(Setting(L"http://schemas.microsoft.com/SMI/2016/WindowsSettings", L"dpiAwareness") == L"system");
    ReleaseActCtx(context);
  }
}

}  // namespace
