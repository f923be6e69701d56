// While one lives, an empty floppy drive brings no "There is no disk in the drive" box
// of the system's: the engine asks for its disks itself. The mode MAIN had is put back
// after, so what MAIN starts later gets MAIN's own.
#pragma once
#include <windows.h>

class QuietDriveErrors {
 public:
  QuietDriveErrors() : before_(SetErrorMode(SEM_FAILCRITICALERRORS)) { SetErrorMode(before_ | SEM_FAILCRITICALERRORS); }
  ~QuietDriveErrors() { SetErrorMode(before_); }
  QuietDriveErrors(const QuietDriveErrors&) = delete;
  QuietDriveErrors& operator=(const QuietDriveErrors&) = delete;

 private:
  UINT before_;
};
