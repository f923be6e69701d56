// The engine's state between MAIN's calls: one MAIN, one thread, one installation.
#pragma once
#include <windows.h>

#include <set>
#include <string>
#include <vector>

#include "setupinf.h"

// A text of the installation background and how it is drawn (see background.cpp).
struct BackgroundText {
  std::string text;
  std::string font;
  int size = 0;          // character height in pixels
  COLORREF colour = 0;
  bool shadow = false;   // first flag
  bool italic = false;   // second flag
};

struct QueuedSection {
  std::string section;
  std::string target;  // with a trailing backslash
};

struct EngineState {
  int language = 0;       // 0 English, 1 French
  bool ready = false;     // SETUPINITIALIZE read a sound script
  std::string sourceDir;  // disk 1, with a trailing backslash
  std::string stagingDir;
  std::string scriptText;  // SETUP.INF's bytes as read: what an installation keeps of it
  SetupInf script;
  std::vector<std::string> diskDirs;  // where each disk was last found, "" unknown

  std::string title;
  int pattern = 0;
  BackgroundText logo, detail;
  bool placed = false;  // the main window already covers the work area

  bool beep = false;
  bool verify = false;
  std::string logPath;
  std::vector<QueuedSection> queue;
  std::string group;  // the current Start-menu group
  bool groupsReplaced = false;  // the earlier version's groups were dealt with after the last GOSETUP
  bool registered = false;  // the last GOSETUP wrote the entry in Add/Remove Programs
  bool leftAsItWas = false;  // ... or was stopped and left its folder as it was (LEFTASITWAS)
  std::set<std::string> earlierSections;  // FINDEARLIER: the sections its log names, capitals
  bool earlierScriptKnown = false;         // ... and its kept script was read:
  std::set<std::string> earlierScript;     // the sections it had, capitals
  // A repair (REPAIRSETUP, engine/repair.h): only these files (full paths, capitals)
  // are put back; every other file of the queue keeps the line the log had for it.
  struct Repair {
    bool on = false;
    std::set<std::string> chosen;
  } repair;
  // A change of the installation's components (CHANGESETUP, engine/change.h), section
  // names in capitals: only the added sections' files are written, the removed ones'
  // go as the rules for a dropped file say, and every other file keeps its line.
  struct Change {
    bool on = false;
    std::set<std::string> added, removed;
  } change;
};

EngineState& Engine();
// INSTENG.DLL itself: its resources and its own path.
HINSTANCE EngineModule();
std::string EnginePath();
