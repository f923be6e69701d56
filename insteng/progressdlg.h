// The copy's progress dialog: the current file, a gauge, the percentage and a Cancel
// button. Modeless, owned by MAIN's main window, which is disabled while it lives.
#pragma once
#include <windows.h>

#include <cstdint>
#include <string>

class ProgressDialog {
 public:
  explicit ProgressDialog(HWND owner);
  ~ProgressDialog();
  ProgressDialog(const ProgressDialog&) = delete;
  ProgressDialog& operator=(const ProgressDialog&) = delete;

  HWND window() const { return dialog_; }
  void ShowFile(const std::string& path);
  void ShowRemoving();
  void Advance(uint64_t done, uint64_t total);
  // Shows the current file and percentage whatever the redraw limit: the copy is about
  // to stop for a question, and the dialog must say where it stands.
  void Flush();
  // Lets messages run; true once the user pressed Cancel and confirmed it.
  bool Cancelled();
  // Runs the window's messages, no more (a Cancel pressed is asked about at the next
  // Cancelled()).
  void Pump() const;

 private:
  void ShowPercent();
  static INT_PTR CALLBACK Proc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

  HWND owner_ = nullptr;
  HWND dialog_ = nullptr;
  bool ownerEnabled_ = false;
  bool pressed_ = false;
  bool cancelled_ = false;
  int percent_ = -1;      // the percentage shown
  int reached_ = 0;       // the percentage reached
  std::string file_;      // the file being copied
  std::string shownFile_; // the file shown
  DWORD shownAt_ = 0;     // when the file label last changed
  DWORD advancedAt_ = 0;  // when the gauge last moved
  DWORD polledAt_ = 0;    // when Cancelled last ran the window's messages
};
