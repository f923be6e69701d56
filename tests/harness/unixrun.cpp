// unixrun COMMAND...: starts a native (Unix) program under Wine and exits. Test programs
// start native programs through it, never themselves: under Wine a process that has
// started one could, now and then, create no window afterwards ("invalid handle"),
// and every dialog it then showed failed.
#include <windows.h>

#include <cstring>
#include <string>

int main() {
  const char* line = GetCommandLineA();
  // The command line after this program's own name (quoted or not).
  if (*line == '"') {
    line = std::strchr(line + 1, '"');
    line = line ? line + 1 : "";
  } else {
    while (*line && *line != ' ') ++line;
  }
  while (*line == ' ') ++line;
  std::string command = line;
  if (command.empty()) return 2;
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (!CreateProcessA(nullptr, &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process)) return 1;
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return 0;
}
