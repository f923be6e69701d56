/*
 * Starts a program and works it through its windows, as a text scenario says. Load turns the text
 * into steps and must come before Run, which starts the program and hands the steps to Step one by
 * one until one fails. Steps that look for windows poll those of the whole process tree, so
 * programs started by the first one are served too. current_ carries the window one step found to
 * the steps that act on it, and seenBoxes_ keeps a message box from being taken twice. The
 * transcript records what happened, failure_ why it stopped.
 */
#include "robot.h"

#include "screenshot.h"

#include <tlhelp32.h>

#include <cctype>
#include <climits>
#include <cstdio>
#include <sstream>

namespace {

// The id of the text in a system message box. Having a control with this id is what tells a
// message box from other dialogs throughout.
constexpr int kMessageBoxTextId = 0xFFFF;
constexpr DWORD kPollMs = 20;

const struct {
  const char* name;
  int id;
} kButtonNames[] = {{"ok", IDOK},         {"cancel", IDCANCEL}, {"abort", IDABORT},
                    {"retry", IDRETRY},   {"ignore", IDIGNORE}, {"yes", IDYES},
                    {"no", IDNO}};

const char* ButtonName(int id) {
  for (const auto& b : kButtonNames) {
    if (b.id == id) return b.name;
  }
  return "?";
}

// A name that is not in the table is read as a number, so "press 100" reaches control 100 of an
// ordinary dialog. Text that is no number gives 0.
int ButtonId(const std::string& name) {
  for (const auto& b : kButtonNames) {
    if (name == b.name) return b.id;
  }
  return std::atoi(name.c_str());
}

// Looks at the window's own style bit. IsWindowVisible would also ask whether its parents are
// visible.
bool Shown(HWND window) { return (GetWindowLongW(window, GWL_STYLE) & WS_VISIBLE) != 0; }

// Asks with WM_GETTEXT, because GetWindowText does not fetch the text of a control in another
// process. A program that is hung or takes longer than 2 seconds leaves the text empty instead of
// blocking the robot.
std::string TextOf(HWND window) {
  wchar_t text[4096] = L"";
  DWORD_PTR copied = 0;
  SendMessageTimeoutW(window, WM_GETTEXT, 4096, reinterpret_cast<LPARAM>(text), SMTO_ABORTIFHUNG,
                      2000, &copied);
  return Narrow(text);
}

bool IsDialogClass(HWND window) {
  // The system's dialog class has the name compared below. A longer class name is cut to 15
  // characters here and still does not match.
  wchar_t name[16] = L"";
  GetClassNameW(window, name, 16);
  return lstrcmpW(name, L"#32770") == 0;
}

std::string Trim(const std::string& s) {
  const size_t first = s.find_first_not_of(" \t\r");
  if (first == std::string::npos) return "";
  const size_t last = s.find_last_not_of(" \t\r");
  return s.substr(first, last - first + 1);
}

// Icons are handles of the process that loaded them: a box's icon is recognised by
// its pixels on the screen, compared with the system icons where they are opaque.
constexpr int kIconSize = 32;

// 32-bit top-down pixels of a bitmap (or of the screen when `bitmap` is null).
std::vector<DWORD> Pixels(HDC dc, HBITMAP bitmap) {
  std::vector<DWORD> pixels(kIconSize * kIconSize);
  BITMAPINFO bmi{};
  // The negative height asks for rows from the top down, so the pixel at x, y is at index y * 32 +
  // x.
  bmi.bmiHeader = {sizeof(BITMAPINFOHEADER), kIconSize, -kIconSize, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  GetDIBits(dc, bitmap, 0, kIconSize, pixels.data(), &bmi, DIB_RGB_COLORS);
  return pixels;
}

// Compares only the pixels where the icon is opaque, since the box's background shows through the
// others.
bool LooksLike(const std::vector<DWORD>& shown, HICON icon) {
  ICONINFO info{};
  if (!GetIconInfo(icon, &info)) return false;
  HDC dc = GetDC(nullptr);
  const std::vector<DWORD> color = Pixels(dc, info.hbmColor);
  const std::vector<DWORD> mask = Pixels(dc, info.hbmMask);
  ReleaseDC(nullptr, dc);
  // GetIconInfo makes new bitmaps for its caller, so both must be deleted here; the icon itself is
  // left alone.
  DeleteObject(info.hbmColor);
  DeleteObject(info.hbmMask);
  // An icon without an alpha channel has 0 in the top byte of every pixel. Its mask then tells
  // what is opaque: black there means drawn.
  bool alpha = false;
  for (DWORD p : color) alpha |= (p >> 24) != 0;
  int considered = 0, same = 0;
  for (size_t i = 0; i < color.size(); ++i) {
    const bool opaque = alpha ? (color[i] >> 24) == 0xFF : (mask[i] & 0xFFFFFF) == 0;
    if (!opaque) continue;
    ++considered;
    int distance = 0;
    for (int shift : {0, 8, 16}) distance += abs(static_cast<int>((color[i] >> shift) & 0xFF) -
                                                 static_cast<int>((shown[i] >> shift) & 0xFF));
    // The differences of the three colours are added up: 15 in each makes 45 and passes, 16 in
    // each makes 48 and does not.
    if (distance < 48) ++same;
  }
  // At least nine in ten opaque pixels must agree, 720 of 800 for instance. An icon with 50 opaque
  // pixels or fewer proves nothing and never matches.
  return considered > 50 && same * 10 >= considered * 9;
}

// Takes the first visible icon control of the box. "none" means it has no such control, "unknown"
// that its pixels match no system icon, which WaitBox takes as a reason to look again.
std::string IconName(HWND box) {
  static const struct {
    int id;
    const char* name;
  } kIcons[] = {{32513, "stop"}, {32514, "question"}, {32515, "exclamation"}, {32516, "information"}};
  for (HWND child = GetWindow(box, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    if ((GetWindowLongW(child, GWL_STYLE) & SS_TYPEMASK) != SS_ICON || !Shown(child)) continue;
    // Read from the screen: the box goes in front of every other window first. Asked
    // without waiting: a window of another thread is moved by that thread, and waiting
    // for it can block the robot for good.
    SetWindowPos(box, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_ASYNCWINDOWPOS);
    RECT where;
    GetWindowRect(child, &where);
    const std::vector<DWORD> shown = ScreenPixels({where.left, where.top, where.left + kIconSize, where.top + kIconSize});
    for (const auto& candidate : kIcons) {
      if (LooksLike(shown, LoadIconW(nullptr, MAKEINTRESOURCEW(candidate.id)))) return candidate.name;
    }
    return "unknown";
  }
  return "none";
}

// Names the set of buttons by which ids are there and visible. The default button is written only
// when one is found, so the caller clears it first.
std::string ButtonsOf(HWND box, std::string* defaultButton) {
  auto has = [box](int id) {
    HWND b = GetDlgItem(box, id);
    return b && Shown(b);
  };
  for (int id = IDOK; id <= IDNO; ++id) {
    HWND b = GetDlgItem(box, id);
    if (b && Shown(b) && (GetWindowLongW(b, GWL_STYLE) & BS_TYPEMASK) == BS_DEFPUSHBUTTON) {
      *defaultButton = ButtonName(id);
    }
  }
  // The larger sets are tried before those they contain: a box with Yes, No and Cancel is never
  // taken for "yesno". What fits no set counts as "ok".
  if (has(IDABORT) && has(IDRETRY) && has(IDIGNORE)) return "abortretryignore";
  if (has(IDYES) && has(IDNO)) return has(IDCANCEL) ? "yesnocancel" : "yesno";
  if (has(IDRETRY) && has(IDCANCEL)) return "retrycancel";
  if (has(IDOK) && has(IDCANCEL)) return "okcancel";
  return "ok";
}

// The button that gets an unwanted box out of the way: Cancel where there is one, otherwise No,
// Abort or the only button.
const char* EscapeButton(const std::string& buttons) {
  if (buttons == "ok") return "ok";
  if (buttons == "yesno") return "no";
  if (buttons == "abortretryignore") return "abort";
  return "cancel";
}

// Splits "a | b | c" into at most `count` fields; the last one keeps any further bars.
std::vector<std::string> SplitFields(const std::string& text, size_t count) {
  std::vector<std::string> fields;
  size_t start = 0;
  // Stops one field short of `count`, so the rest stays whole: "a | b | c" with a count of 2 gives
  // "a" and "b | c". With too few bars fewer fields come back, which Load refuses.
  while (fields.size() + 1 < count) {
    const size_t bar = text.find(" | ", start);
    if (bar == std::string::npos) break;
    fields.push_back(Trim(text.substr(start, bar - start)));
    start = bar + 3;
  }
  // The last field is not trimmed here, so a box text may begin with blanks.
  fields.push_back(text.substr(start));
  return fields;
}

}  // namespace

std::wstring Widen(const std::string& utf8) {
  if (utf8.empty()) return L"";
  // UTF-16 never needs more units than UTF-8 has bytes, so this is room enough; the resize then
  // cuts it to what was written.
  std::wstring wide(utf8.size(), L'\0');
  wide.resize(MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), &wide[0],
                                  static_cast<int>(wide.size())));
  return wide;
}

std::string Narrow(const std::wstring& wide) {
  if (wide.empty()) return "";
  // One UTF-16 unit becomes at most 3 bytes; a surrogate pair becomes 4 from two units.
  std::string utf8(wide.size() * 3, '\0');
  utf8.resize(WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), &utf8[0],
                                  static_cast<int>(utf8.size()), nullptr, nullptr));
  return utf8;
}

// Writes a box in the form of a scenario's "box" step, with line breaks as {n}, so that what was
// seen and what was wanted can be compared on one line.
std::string BoxView::Describe() const {
  std::string escaped;
  for (char c : text) escaped += c == '\n' ? std::string("{n}") : std::string(1, c);
  return caption + " | " + icon + " | " + buttons + "/" + defaultButton + " | " + owner + " | " + escaped;
}

Robot::Robot() = default;

Robot::~Robot() {
  // Programs still running are ended first, while their handles are open. root_ and the tree's
  // entry for the same process are two handles, so each is closed once.
  EndTree();
  for (const Member& member : tree_) CloseHandle(member.handle);
  if (root_) CloseHandle(root_);
}

// Replaces {n} by a line break and {name} by its definition. A name that is not defined stays as
// written, braces included, and a value put in is not expanded again.
std::string Robot::Expand(const std::string& text) const {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    const size_t close = text[i] == '{' ? text.find('}', i) : std::string::npos;
    if (close != std::string::npos) {
      const std::string name = text.substr(i + 1, close - i - 1);
      if (name == "n") {
        out += '\n';
        i = close;
        continue;
      }
      auto defined = defines_.find(name);
      if (defined != defines_.end()) {
        out += defined->second;
        i = close;
        continue;
      }
    }
    out += text[i];
  }
  return out;
}

// Stops at the first line it cannot read and leaves the reason in failure_.
bool Robot::Load(const std::string& scenario) {
  std::istringstream lines(scenario);
  std::string line;
  int number = 0;
  static const std::set<std::string> kVerbs = {"box", "press", "dialog", "item", "type", "click", "hold",
                                               "call", "shot", "timeout", "end", "window", "close", "disk"};
  while (std::getline(lines, line)) {
    // Blank lines and comments count too, so the number is that of the line in the scenario's
    // text.
    ++number;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const std::string trimmed = Trim(line);
    if (trimmed.empty() || trimmed[0] == '#') continue;
    RobotStep step;
    step.line = number;
    const size_t space = trimmed.find(' ');
    step.verb = trimmed.substr(0, space);
    const std::string rest = space == std::string::npos ? "" : trimmed.substr(space + 1);
    if (!kVerbs.count(step.verb)) {
      failure_ = "scenario line " + std::to_string(number) + ": unknown step '" + step.verb + "'";
      return false;
    }
    if (step.verb == "box") {
      // Split before expanding, so a defined value that holds " | " cannot add a field.
      step.fields = SplitFields(rest, 5);
      if (step.fields.size() != 5) {
        failure_ = "scenario line " + std::to_string(number) + ": a box has five fields";
        return false;
      }
      for (std::string& field : step.fields) field = Expand(field);
    } else if (step.verb == "item" || step.verb == "type" || step.verb == "hold" || step.verb == "disk") {
      // The first word is the control or drive and is taken literally; only the text after it is
      // expanded. A single blank separates them, and further blanks belong to the text.
      const size_t blank = rest.find(' ');
      step.argument = rest.substr(0, blank);
      step.text = blank == std::string::npos ? "" : Expand(rest.substr(blank + 1));
    } else {
      step.argument = Expand(Trim(rest));
    }
    steps_.push_back(step);
  }
  return true;
}

// Returns false with failure_ set when the program does not start or a step fails; in the second
// case the whole tree is ended. After a success, programs that still run are left until the
// destructor.
bool Robot::Run(const std::string& commandLine, const std::string& folder) {
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  // CreateProcessW may write into the command line, so it gets a buffer of its own and not a
  // constant.
  std::wstring line = Widen(commandLine);
  if (!CreateProcessW(nullptr, &line[0], nullptr, nullptr, FALSE, 0, nullptr,
                      folder.empty() ? nullptr : Widen(folder).c_str(), &startup, &process)) {
    failure_ = "cannot start " + commandLine + " (error " + std::to_string(GetLastError()) + ")";
    return false;
  }
  CloseHandle(process.hThread);
  root_ = process.hProcess;
  rootId_ = process.dwProcessId;
  HANDLE member = nullptr;
  // The tree gets a handle of its own, so that the destructor can close its members and root_
  // separately.
  DuplicateHandle(GetCurrentProcess(), root_, GetCurrentProcess(), &member, 0, FALSE, DUPLICATE_SAME_ACCESS);
  FILETIME created{}, exited{}, kernel{}, user{};
  GetProcessTimes(root_, &created, &exited, &kernel, &user);
  // The creation time is kept because RefreshTree compares the times of possible children with it.
  tree_ = {{rootId_, member, (static_cast<ULONGLONG>(created.dwHighDateTime) << 32) | created.dwLowDateTime}};
  Note("start " + commandLine);
  for (const RobotStep& step : steps_) {
    if (!Step(step)) {
      EndTree();
      return false;
    }
  }
  return true;
}

void Robot::Note(const std::string& line) { transcript_ += line + "\n"; }

// Returns false in every case, so that a step can end with "return Fail(...)".
bool Robot::Fail(const RobotStep& step, const std::string& why) {
  failure_ = "scenario line " + std::to_string(step.line) + " (" + step.verb + "): " + why;
  Note("FAILED: " + failure_);
  return false;
}

namespace {

std::string WindowName(HWND window) {
  wchar_t caption[256] = L"", windowClass[256] = L"";
  GetWindowTextW(window, caption, 256);
  GetClassNameW(window, windowClass, 256);
  return "\"" + Narrow(caption) + "\" (" + Narrow(windowClass) + ")";
}

}  // namespace

bool Robot::TimedOut(const RobotStep& step, const std::string& why) {
  std::string shown;
  for (HWND window : TreeWindows()) shown += " " + WindowName(window);
  // What stood in the way may be no window of the programs at all (a crash report,
  // another program's box): the window in front is named too.
  const HWND front = GetForegroundWindow();
  return Fail(step, why + "; the programs show:" + (shown.empty() ? " nothing" : shown) +
                        "; in front: " + (front ? WindowName(front) : "nothing"));
}

bool Robot::Step(const RobotStep& step) {
  if (step.verb == "box") return WaitBox(step);
  if (step.verb == "press") return Press(step);
  if (step.verb == "dialog") return WaitDialog(step);
  if (step.verb == "item") return CheckItem(step);
  if (step.verb == "hold") return Hold(step);
  if (step.verb == "end") return WaitEnd(step);
  if (step.verb == "window") return WaitWindow(step);
  if (step.verb == "close") return Close(step);
  if (step.verb == "disk") return ChangeDisk(step);
  if (step.verb == "timeout") {
    // Given in seconds, and valid for the steps that follow until the next "timeout".
    timeoutMs_ = static_cast<DWORD>(std::atoi(step.argument.c_str())) * 1000;
    return true;
  }
  if (step.verb == "call") {
    auto call = calls_.find(step.argument);
    if (call == calls_.end()) return Fail(step, "no action named " + step.argument);
    Note("call " + step.argument);
    // Runs on the robot's own thread: the next step waits until the action returns.
    call->second();
    return true;
  }
  if (step.verb == "shot") {
    // Without a folder for screenshots the step succeeds and leaves no line in the transcript.
    if (shots_.empty()) return true;
    Sleep(200);  // let the windows finish painting
    const std::string path = shots_ + "\\" + step.argument + ".png";
    Note("shot " + path);
    return SaveScreenPng(path) || Fail(step, "cannot write " + path);
  }
  // type and click act on the current dialog.
  if (!current_ || !IsWindow(current_)) return Fail(step, "no current dialog");
  HWND control = GetDlgItem(current_, std::atoi(step.argument.c_str()));
  if (!control) return Fail(step, "the dialog has no control " + step.argument);
  if (step.verb == "type") {
    Note("type " + step.argument + " " + step.text);
    SendMessageW(control, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(Widen(step.text).c_str()));
  } else {
    Note("click " + step.argument);
    // Sent, not posted: the step goes on only when the program has handled the click. A button
    // that opens a modal window would hold the robot here, and is one for "press", which posts.
    SendMessageW(control, BM_CLICK, 0, 0);
  }
  return true;
}

// Fills the view and returns true only for a message box. The view is a snapshot, so callers read
// it again when the box may not be complete yet.
bool Robot::ReadBox(HWND window, BoxView* view) {
  if (!IsDialogClass(window) || !GetDlgItem(window, kMessageBoxTextId)) return false;
  wchar_t caption[512] = L"";
  GetWindowTextW(window, caption, 512);
  view->caption = Narrow(caption);
  view->text = TextOf(GetDlgItem(window, kMessageBoxTextId));
  view->icon = IconName(window);
  // ButtonsOf leaves this alone when it finds no default button, and a second reading must not
  // keep the first one's.
  view->defaultButton.clear();
  view->buttons = ButtonsOf(window, &view->defaultButton);
  view->owner = GetWindow(window, GW_OWNER) ? "owned" : "none";
  return true;
}

// Takes the first message box not seen before and compares it with the step; a different box fails
// the step at once instead of being waited past.
bool Robot::WaitBox(const RobotStep& step) {
  const DWORD start = GetTickCount();
  for (;;) {
    for (HWND window : Windows(true)) {
      if (seenBoxes_.count(window)) continue;
      BoxView view;
      if (!ReadBox(window, &view)) continue;
      // Read again until it is painted: the box may still be filling in, or another
      // program's window may stand over it for a moment.
      for (int i = 0; i < 250 && (i == 0 || view.icon == "unknown"); ++i) {
        // Reads at least once more after a pause, then up to 250 times at 20 ms, about 5 seconds,
        // as long as the icon is not recognised.
        Sleep(kPollMs);
        ReadBox(window, &view);
      }
      seenBoxes_.insert(window);
      current_ = window;
      Note("box " + view.Describe());
      // The default button is optional: "yesno/no" asks for No as the default, "yesno" accepts
      // either.
      const std::string& wantedButtons = step.fields[2];
      const size_t slash = wantedButtons.find('/');
      const bool same = view.caption == step.fields[0] && view.icon == step.fields[1] &&
                        view.buttons == wantedButtons.substr(0, slash) &&
                        (slash == std::string::npos || view.defaultButton == wantedButtons.substr(slash + 1)) &&
                        view.owner == step.fields[3] && view.text == step.fields[4];
      if (same) return true;
      // The wrong box is dismissed by its mildest button. Posted, since the program may answer
      // with another modal box.
      PostMessageW(window, WM_COMMAND, MAKEWPARAM(ButtonId(EscapeButton(view.buttons)), BN_CLICKED), 0);
      BoxView wanted{step.fields[0], step.fields[1], wantedButtons, "", step.fields[3], step.fields[4]};
      return Fail(step, "expected  " + wanted.Describe() + "\n  but saw " + view.Describe());
    }
    if (!TreeRunning()) return Fail(step, "the programs ended without showing the box");
    // The unsigned difference stays right when the tick count wraps round to 0.
    if (GetTickCount() - start > timeoutMs_) return TimedOut(step, "no message box came up");
    Sleep(kPollMs);
  }
}

// Acts on the window that the last "box", "dialog" or "window" step found, and is the only step
// that forgets a box as seen.
bool Robot::Press(const RobotStep& step) {
  if (!current_ || !IsWindow(current_)) return Fail(step, "nothing to press on");
  const int id = ButtonId(step.argument);
  HWND button = GetDlgItem(current_, id);
  if (!button) return Fail(step, "no button " + step.argument);
  Note("press " + step.argument);
  // Found out before the press, since afterwards the window may be gone.
  const bool box = GetDlgItem(current_, kMessageBoxTextId) != nullptr;
  PostMessageW(current_, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(button));
  // An ordinary dialog may well stay open after a button, so only a message box is waited for; the
  // dialog remains current.
  if (!box) return true;
  const DWORD start = GetTickCount();
  // A hidden box counts as closed, even if its window has not been destroyed yet.
  while (IsWindow(current_) && Shown(current_)) {
    if (GetTickCount() - start > timeoutMs_) return TimedOut(step, "the box did not close");
    Sleep(kPollMs);
  }
  // Window handles are used again: a later box may get this one's.
  seenBoxes_.erase(current_);
  current_ = nullptr;
  return true;
}

// Finds a dialog by a control it has, not by its caption, and makes it current. Message boxes are
// passed over; one that stands in the way shows up in the report when the time is over.
bool Robot::WaitDialog(const RobotStep& step) {
  const int id = std::atoi(step.argument.c_str());
  const DWORD start = GetTickCount();
  for (;;) {
    for (HWND window : Windows(false)) {
      if (GetDlgItem(window, kMessageBoxTextId) || !GetDlgItem(window, id)) continue;
      current_ = window;
      wchar_t caption[512] = L"";
      GetWindowTextW(window, caption, 512);
      Note("dialog " + step.argument + " \"" + Narrow(caption) + "\"");
      return true;
    }
    if (!TreeRunning()) return Fail(step, "the programs ended without showing the dialog");
    if (GetTickCount() - start > timeoutMs_) return TimedOut(step, "no dialog with control " + step.argument);
    Sleep(kPollMs);
  }
}

bool Robot::WaitWindow(const RobotStep& step) {
  const std::wstring wanted = Widen(step.argument);
  auto captionOf = [](HWND window) {
    wchar_t caption[512] = L"";
    GetWindowTextW(window, caption, 512);
    return std::wstring(caption);
  };
  const DWORD start = GetTickCount();
  for (;;) {
    for (HWND window : Windows(true)) {
      BoxView view;
      // A new message box ends the wait at once, since the program would not go on behind it. It
      // is marked as seen before the step fails.
      if (!seenBoxes_.count(window) && ReadBox(window, &view)) {
        seenBoxes_.insert(window);
        return Fail(step, "a box came up instead: " + view.Describe());
      }
    }
    // Kept for the failure report below, which names the windows of this last look.
    const std::vector<HWND> shown = TreeWindows();
    for (HWND window : shown) {
      wchar_t windowClass[256] = L"";
      GetClassNameW(window, windowClass, 256);
      // The caption need only begin with the wanted text, while a class name must match whole:
      // "Setup" finds a window called "Setup - Disk 1".
      if (captionOf(window).rfind(wanted, 0) != 0 && wanted != windowClass) continue;
      current_ = window;
      Note("window \"" + Narrow(captionOf(window)) + "\"");
      return true;
    }
    if (!TreeRunning()) return Fail(step, "the programs ended without showing the window");
    if (GetTickCount() - start > timeoutMs_) {
      std::string seen;
      for (HWND window : shown) seen += " \"" + Narrow(captionOf(window)) + "\"";
      return Fail(step, "no window \"" + step.argument + "\"; the programs show:" + seen);
    }
    Sleep(kPollMs);
  }
}

namespace {

// The volume and file number of a folder: the same for a drive's root and the folder
// its link shows.
bool FolderIdentity(const std::string& path, BY_HANDLE_FILE_INFORMATION* info) {
  // A folder can only be opened with the backup flag. No access rights are asked for, as none are
  // needed to read its identity, and all sharing is allowed so that nobody else is disturbed.
  HANDLE folder = CreateFileW(Widen(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (folder == INVALID_HANDLE_VALUE) return false;
  const bool read = GetFileInformationByHandle(folder, info) != 0;
  CloseHandle(folder);
  return read;
}

// Wine's name of a Windows path on the Unix side ("" when not under Wine).
std::string UnixName(const std::string& path) {
  using ToUnix = char*(CDECL*)(LPCWSTR);
  // Looked up at run time, because Windows' own kernel32 has no such function and linking to it
  // would keep the robot from starting there.
  auto toUnix = reinterpret_cast<ToUnix>(GetProcAddress(GetModuleHandleA("kernel32.dll"), "wine_get_unix_file_name"));
  char* unix = toUnix ? toUnix(Widen(path).c_str()) : nullptr;
  if (!unix) return "";
  std::string out = unix;
  // The name was allocated on the process heap for the caller, so it is freed there once copied.
  HeapFree(GetProcessHeap(), 0, unix);
  return out;
}

}  // namespace

// Makes a drive letter show another folder, as if the disk had been changed, and succeeds only
// once the drive really shows it.
bool Robot::ChangeDisk(const RobotStep& step) {
  const std::string& letter = step.argument;
  if (letter.size() != 2 || letter[1] != ':' || !std::isalpha(static_cast<unsigned char>(letter[0]))) {
    return Fail(step, "a drive is a letter and a colon (A:)");
  }
  char windows[MAX_PATH] = "";
  GetWindowsDirectoryA(windows, MAX_PATH);
  // Both names are needed on the Unix side: the folder for the link to point at, and the Windows
  // folder, from which two steps up lead to the prefix.
  const std::string folder = UnixName(step.text), prefix = UnixName(windows);
  BY_HANDLE_FILE_INFORMATION want{}, got{};
  if (folder.empty() || prefix.empty() || !FolderIdentity(step.text, &want)) {
    return Fail(step, "no folder " + step.text + " (or not under Wine)");
  }
  // Wine's drives are links in the prefix's dosdevices folder (the Windows folder is
  // in drive_c, beside it); the link is changed by a native ln, started through
  // unixrun (see tests/harness/unixrun.cpp).
  std::string link = prefix + "/../../dosdevices/" + static_cast<char>(std::tolower(letter[0])) + ":";
  char self[MAX_PATH] = "";
  GetModuleFileNameA(nullptr, self, MAX_PATH);
  std::string runner = self;
  runner = runner.substr(0, runner.find_last_of('\\') + 1) + "unixrun.exe";
  // Z: is Wine's drive for the Unix root. -f replaces the old link, and -n keeps ln from following
  // it and making the new link inside the old folder.
  std::wstring line = Widen("\"" + runner + "\" Z:\\bin\\ln -sfn \"" + folder + "\" \"" + link + "\"");
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(nullptr, &line[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process)) {
    return Fail(step, "cannot start " + runner);
  }
  CloseHandle(process.hThread);
  // The result of ln is not looked at; the comparison of the folders below decides.
  WaitForSingleObject(process.hProcess, timeoutMs_);
  CloseHandle(process.hProcess);
  Note("disk " + letter + " " + step.text);
  for (DWORD waited = 0; waited < timeoutMs_; waited += 50, Sleep(50)) {
    // Volume and file number together identify a folder, so equal values mean that the drive's
    // root and the wanted folder are one and the same.
    if (FolderIdentity(letter + "\\", &got) && got.dwVolumeSerialNumber == want.dwVolumeSerialNumber &&
        got.nFileIndexHigh == want.nFileIndexHigh && got.nFileIndexLow == want.nFileIndexLow) {
      return true;
    }
  }
  return Fail(step, letter + " does not show " + step.text);
}

// Posts the request, as the program may ask something before it closes, and waits until the window
// is destroyed; hiding it is not enough here.
bool Robot::Close(const RobotStep& step) {
  if (!current_ || !IsWindow(current_)) return Fail(step, "no current window");
  Note("close");
  PostMessageW(current_, WM_CLOSE, 0, 0);
  const DWORD start = GetTickCount();
  while (IsWindow(current_)) {
    if (GetTickCount() - start > timeoutMs_) return TimedOut(step, "the window did not close");
    Sleep(kPollMs);
  }
  current_ = nullptr;
  return true;
}

namespace {

// Suspends (or resumes) every thread of a process.
void SetProcessRunning(DWORD process, bool running) {
  // The snapshot lists the threads of the whole system, whatever process is asked for, so the loop
  // picks out those of this one.
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
  if (snapshot == INVALID_HANDLE_VALUE) return;
  THREADENTRY32 entry{};
  entry.dwSize = sizeof entry;
  for (BOOL more = Thread32First(snapshot, &entry); more; more = Thread32Next(snapshot, &entry)) {
    if (entry.th32OwnerProcessID != process) continue;
    HANDLE thread = OpenThread(THREAD_SUSPEND_RESUME, FALSE, entry.th32ThreadID);
    if (!thread) continue;
    // Windows counts suspensions per thread: each stop needs exactly one matching resume, or the
    // program stays frozen.
    if (running) {
      ResumeThread(thread);
    } else {
      SuspendThread(thread);
    }
    CloseHandle(thread);
  }
  CloseHandle(snapshot);
}

}  // namespace

// A window that is up for a moment only: its program is held still for the screenshot.
// Not seeing it within 5 seconds is noted, not failed.
namespace {

// Whether the window and its controls have nothing left to paint: a dialog just shown
// has its frame but perhaps not yet its texts.
bool Painted(HWND window) {
  if (GetUpdateRect(window, nullptr, FALSE)) return false;
  for (HWND child = GetWindow(window, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    if (IsWindowVisible(child) && GetUpdateRect(child, nullptr, FALSE)) return false;
  }
  return true;
}

}  // namespace

bool Robot::Hold(const RobotStep& step) {
  const int id = std::atoi(step.argument.c_str());
  // "NAME" or "NAME FROM TO": with a range, only a moment when the control reads a
  // number in it (a percentage, say) counts.
  std::istringstream words(step.text);
  std::string name;
  int from = INT_MIN, to = INT_MAX;
  // With NAME alone the text is used up after the first word, so `from` and `to` keep their widest
  // values and no number is ruled out.
  words >> name >> from >> to;
  auto inRange = [&](HWND control) {
    wchar_t text[64] = L"";
    GetWindowTextW(control, text, 64);  // read by the system: the held program answers nothing
    const int number = _wtoi(text);
    // A control without text never counts, even without a range. Text that is no number reads as
    // 0.
    return text[0] && number >= from && number <= to;
  };
  // Looks every millisecond, because the window may be gone again soon. The 5 seconds are fixed
  // and do not follow the "timeout" step.
  for (DWORD start = GetTickCount(); GetTickCount() - start < 5000; Sleep(1)) {
    for (HWND window : Windows(false)) {
      const HWND control = GetDlgItem(window, id);
      if (GetDlgItem(window, kMessageBoxTextId) || !control) continue;
      DWORD process = 0;
      GetWindowThreadProcessId(window, &process);
      // Stopped before it is examined, so that the state checked is the one in the picture. Each
      // way out from here must let the program run again.
      SetProcessRunning(process, false);
      if (!inRange(control) || !Painted(window)) {
        SetProcessRunning(process, true);
        continue;
      }
      const std::string path = shots_.empty() ? "" : shots_ + "\\" + name + ".png";
      const bool saved = path.empty() || SaveScreenPng(path);
      // Resumed before anything is reported, so a picture that could not be written does not leave
      // the program frozen.
      SetProcessRunning(process, true);
      Note("hold " + step.argument + (path.empty() ? "" : " " + path));
      return saved || Fail(step, "cannot write " + path);
    }
  }
  Note("hold " + step.argument + ": not seen");
  return true;
}

// Waits until the control reads exactly the wanted text, so a value still being updated does not
// fail the step. It does not change the current window.
bool Robot::CheckItem(const RobotStep& step) {
  const int id = std::atoi(step.argument.c_str());
  const DWORD start = GetTickCount();
  std::string seen = "<no dialog with that control>";
  for (;;) {
    for (HWND window : Windows(false)) {
      HWND control = GetDlgItem(window, id);
      if (GetDlgItem(window, kMessageBoxTextId) || !control) continue;
      // Remembered for the failure message, which shows the last text read.
      seen = TextOf(control);
      if (seen == step.text) {
        Note("item " + step.argument + " " + seen);
        return true;
      }
    }
    if (GetTickCount() - start > timeoutMs_) {
      return Fail(step, "control " + step.argument + " reads \"" + seen + "\", not \"" + step.text + "\"");
    }
    Sleep(kPollMs);
  }
}

// Waits for the whole tree, not only for the program started first. A message box that no step has
// dealt with fails the step, since nobody would answer it.
bool Robot::WaitEnd(const RobotStep& step) {
  const DWORD start = GetTickCount();
  while (TreeRunning()) {
    for (HWND window : Windows(true)) {
      BoxView view;
      if (seenBoxes_.count(window) || !ReadBox(window, &view)) continue;
      Sleep(kPollMs);
      ReadBox(window, &view);
      seenBoxes_.insert(window);
      Note("box " + view.Describe());
      PostMessageW(window, WM_COMMAND, MAKEWPARAM(ButtonId(EscapeButton(view.buttons)), BN_CLICKED), 0);
      return Fail(step, "unexpected box " + view.Describe());
    }
    if (GetTickCount() - start > timeoutMs_) return TimedOut(step, "the programs did not end");
    Sleep(kPollMs);
  }
  // The code is that of the program started by Run, whatever its children returned.
  DWORD code = 0;
  GetExitCodeProcess(root_, &code);
  Note("end " + std::to_string(code));
  // Compared as text and unsigned: a program that returns -1 ends with 4294967295.
  if (std::to_string(code) != step.argument) return Fail(step, "exit code " + std::to_string(code));
  return true;
}

namespace {

ULONGLONG Ticks(const FILETIME& time) {
  return (static_cast<ULONGLONG>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
}

}  // namespace

// A process handle is signalled when the process ends; a wait of 0 only asks and does not block.
bool Robot::Running(const Member& member) const { return WaitForSingleObject(member.handle, 0) == WAIT_TIMEOUT; }

// Ended members are left out, although they stay in the list for the sake of their children.
bool Robot::InTree(DWORD id) const {
  for (const Member& member : tree_) {
    if (member.id == id && Running(member)) return true;
  }
  return false;
}

// Adds new descendants of the started program to the tree; members are never removed. The windows
// and the state of the tree are looked up through it, so it runs again on each poll.
void Robot::RefreshTree() {
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  if (snapshot == INVALID_HANDLE_VALUE) return;
  // A child joins the tree when its parent is a member that was running when the child
  // was made (so a process that merely got a dead member's id again does not count).
  bool grown = true;
  // A child may stand before its parent in the snapshot, so the list is gone through again until a
  // pass adds nobody.
  while (grown) {
    grown = false;
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof entry;
    for (BOOL more = Process32FirstW(snapshot, &entry); more; more = Process32NextW(snapshot, &entry)) {
      // An ended member stays in the snapshot while the robot holds its handle.
      bool known = false;
      for (const Member& m : tree_) known |= m.id == entry.th32ProcessID;
      if (known) continue;
      for (size_t i = 0; i < tree_.size(); ++i) {
        if (tree_[i].id != entry.th32ParentProcessID) continue;
        // Just the rights used later: reading the times, waiting for the end and ending it. A
        // process that refuses them is not followed.
        HANDLE child = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION | SYNCHRONIZE | PROCESS_TERMINATE, FALSE,
                                   entry.th32ProcessID);
        if (!child) continue;
        FILETIME created{}, exited{}, kernel{}, user{}, parentCreated{}, parentExited{};
        // Wine gives a process that is still starting no time yet (a value from the
        // future): it then has no lower bound for its own children.
        FILETIME now;
        GetSystemTimeAsFileTime(&now);
        if (!GetProcessTimes(child, &created, &exited, &kernel, &user) || Ticks(created) > Ticks(now)) created = {};
        // A member's id is not given again while the robot holds its handle; the times
        // only tell a child made after the member ended. Wine cannot always give an
        // ended process's times (a launcher that did not wait for what it started,
        // like its own uninstaller client): its child then counts.
        const bool ended = !Running(tree_[i]) &&
                           GetProcessTimes(tree_[i].handle, &parentCreated, &parentExited, &kernel, &user) &&
                           Ticks(parentExited) != 0;
        // With a parent made at 100 and ended at 200, a child made at 150 joins, while those made
        // at 50 or 250 only carry the same parent id.
        if (Ticks(created) >= tree_[i].created && (!ended || Ticks(created) <= Ticks(parentExited))) {
          // The tree now owns the handle, and the destructor closes it; a process that does not
          // join has its handle closed at once.
          tree_.push_back({entry.th32ProcessID, child, Ticks(created)});
          Note("process " + std::to_string(entry.th32ProcessID) + " " + Narrow(entry.szExeFile) + " (from " +
               std::to_string(entry.th32ParentProcessID) + ")");
          grown = true;
        } else {
          CloseHandle(child);
        }
        break;
      }
    }
  }
  CloseHandle(snapshot);
}

bool Robot::TreeRunning() {
  RefreshTree();
  for (const Member& member : tree_) {
    if (Running(member)) return true;
  }
  return false;
}

void Robot::EndTree() {
  // Looks for new children first, as one started since the last poll would otherwise survive.
  RefreshTree();
  for (const Member& member : tree_) {
    if (Running(member)) {
      TerminateProcess(member.handle, 99);
      // Termination is only requested by the call above, so this waits for it, up to 5 seconds for
      // each process.
      WaitForSingleObject(member.handle, 5000);
    }
  }
}

std::vector<HWND> Robot::TreeWindows() {
  RefreshTree();
  // EnumWindows takes a plain function, so the robot and the list reach the callback through its
  // one LPARAM. The call returns before `search` goes away.
  struct Search {
    Robot* robot;
    std::vector<HWND> found;
  } search{this, {}};
  EnumWindows(
      [](HWND window, LPARAM data) WINAPI -> BOOL {
        auto* s = reinterpret_cast<Search*>(data);
        DWORD process = 0;
        GetWindowThreadProcessId(window, &process);
        // Only top-level windows come by here; those of ended programs and hidden ones are left
        // out.
        if (s->robot->InTree(process) && Shown(window)) s->found.push_back(window);
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.found;
}

// With `boxes` only message boxes are returned. Without it all dialogs are, message boxes too, so
// callers that want ordinary dialogs must skip the boxes themselves.
std::vector<HWND> Robot::Windows(bool boxes) {
  std::vector<HWND> found;
  for (HWND window : TreeWindows()) {
    if (IsDialogClass(window) && (!boxes || GetDlgItem(window, kMessageBoxTextId))) found.push_back(window);
  }
  return found;
}
