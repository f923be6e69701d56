// The UI robot: drives the real programs from outside, the way a user would. It starts
// a program, watches the top-level windows of that program and of every process it
// starts, reads message boxes and dialogs back from their controls, answers and types
// as a scenario says, and fails with a transcript as soon as what appears differs.
//
// The controls that scenarios wait for and read (docs/vendor-guide.md): 106 and 107,
// MAIN's destination and its prompt (102, 103: English, French); 118, 119, 120 + k and
// 150 + k, MAIN's options dialog (3: Change path); 311, the text of the engine's
// questions, the file error and the disk prompt (312: the prompt's folder; 4: Retry);
// 301 to 304, its progress dialog; 1000, SETUP's wait dialog.
//
// A scenario is a text file (UTF-8), one step a line; "#" starts a comment line.
//   box CAPTION | ICON | BUTTONS[/DEFAULT] | OWNER | TEXT
//        wait for the next message box and compare it: ICON is stop, question,
//        exclamation, information or none; BUTTONS ok, okcancel, yesno, yesnocancel,
//        retrycancel or abortretryignore, DEFAULT the default button's name; OWNER is
//        none or owned; TEXT is the whole text
//   press BUTTON     press a button (ok, cancel, yes, no, abort, retry, ignore, or a
//                    control id) of the current box or dialog; a box must then close
//   dialog ID        wait for a dialog (not a message box) that has control ID
//   item ID TEXT     control ID of a shown dialog reads TEXT (waited for)
//   type ID TEXT     put TEXT into control ID of the current dialog
//   click ID         click control ID (a button or check box) of the current dialog
//   call NAME        run the action NAME that the caller registered
//   shot NAME        save a screenshot of the screen as NAME.png (when the caller
//                    gave a folder)
//   hold ID NAME     for a dialog that is up for a moment only: as soon as a dialog
//                    with control ID shows, painted, hold its program still, save
//                    the screen as NAME.png, and let it go on; not seeing it within 5 seconds
//                    is only noted
//   hold ID NAME FROM TO   the same, at a moment when control ID reads a number from
//                    FROM to TO (a percentage, say)
//   window TEXT      wait for a top-level window of any kind (another program's main
//                    window, say) of the window class TEXT or whose caption starts
//                    with TEXT; it is current. A message box coming up instead fails
//   close            close the current window, and wait until it has gone
//   disk DRIVE FOLDER  change the disk in DRIVE (A:): from now on the drive shows
//                    FOLDER, as when a user puts another disk in (under Wine: the
//                    drive's link in the prefix's dosdevices; unixrun.exe beside
//                    the robot starts the native ln)
//   timeout SECONDS  how long later steps wait (30 unless set)
//   end CODE         wait until every process of the tree has ended; the first one's
//                    exit code must be CODE, and no box may come up meanwhile
// In texts, {n} is a line break and {NAME} the value the caller defined for NAME.
#pragma once
#include <windows.h>

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

struct RobotStep {
  std::string verb;
  std::vector<std::string> fields;  // box: caption, icon, buttons, owner, text
  std::string argument;             // press, dialog, item, type, click, call, shot, end
  std::string text;                 // item, type
  int line = 0;
};

// What a message box shows, read from its window.
struct BoxView {
  std::string caption, icon, buttons, defaultButton, owner, text;
  std::string Describe() const;
};

class Robot {
 public:
  Robot();
  ~Robot();

  void Define(const std::string& name, const std::string& value) { defines_[name] = value; }
  void OnCall(const std::string& name, std::function<void()> action) { calls_[name] = std::move(action); }
  void SetShotFolder(const std::string& folder) { shots_ = folder; }

  // Parses a scenario; false with the reason in Failure().
  bool Load(const std::string& scenario);
  // Starts `commandLine` in `folder` and runs the loaded steps. False with the reason
  // in Failure(); every process of the tree still running then is ended.
  bool Run(const std::string& commandLine, const std::string& folder);

  const std::string& Transcript() const { return transcript_; }
  const std::string& Failure() const { return failure_; }

  // Reads a message box from outside its process; false when `window` is none.
  static bool ReadBox(HWND window, BoxView* view);

 private:
  bool Step(const RobotStep& step);
  bool WaitBox(const RobotStep& step);
  bool Press(const RobotStep& step);
  bool WaitDialog(const RobotStep& step);
  bool WaitWindow(const RobotStep& step);
  bool Close(const RobotStep& step);
  bool ChangeDisk(const RobotStep& step);
  bool CheckItem(const RobotStep& step);
  bool Hold(const RobotStep& step);
  bool WaitEnd(const RobotStep& step);
  bool Fail(const RobotStep& step, const std::string& why);
  // A wait that ran out: the failure names what the programs show and the window in
  // front, which may be what was in the way.
  bool TimedOut(const RobotStep& step, const std::string& why);
  void Note(const std::string& line);

  // The shown top-level dialog-class windows of the tree, message boxes when `boxes`.
  // The shown top-level windows of the tree; Windows keeps the dialogs (or only the
  // message boxes) among them.
  std::vector<HWND> TreeWindows();
  std::vector<HWND> Windows(bool boxes);
  void RefreshTree();
  bool TreeRunning();
  void EndTree();

  std::string Expand(const std::string& text) const;

  std::map<std::string, std::string> defines_;
  std::map<std::string, std::function<void()>> calls_;
  std::vector<RobotStep> steps_;
  std::string shots_;
  std::string transcript_;
  std::string failure_;
  DWORD timeoutMs_ = 30000;
  HANDLE root_ = nullptr;
  DWORD rootId_ = 0;
  // The processes of the tree, held by handle: process ids are used again as soon as a
  // process ends, and an id alone would then name somebody else's program.
  struct Member {
    DWORD id;
    HANDLE handle;
    ULONGLONG created;
  };
  std::vector<Member> tree_;
  bool Running(const Member& member) const;
  bool InTree(DWORD id) const;
  std::set<HWND> seenBoxes_;
  HWND current_ = nullptr;
};

// UTF-8 and the wide strings that windows hold.
std::wstring Widen(const std::string& utf8);
std::string Narrow(const std::wstring& wide);
