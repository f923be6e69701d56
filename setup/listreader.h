// The reader of SETUP.LST. The file is DOS text, read the same way on every C run
// time: a line ends at LF, a CR right before the LF is no part of the line, and a
// Ctrl-Z ends the text as the end of the file does. Lines are read in pieces of at
// most 347 characters (47 when counting), a longer line giving several pieces.
#pragma once
#include <cstddef>
#include <cstdint>

constexpr int kMaxSystemFiles = 60;
constexpr size_t kSystemNameSize = 13;  // an 8.3 name and its NUL
constexpr size_t kMaxEntryLine = 319;

// The system files of the [Files] section, in the order of their lines, names as
// written (whitespace removed). Filled once by ScanSystemFileList.
extern char SystemFileList[kMaxSystemFiles][kSystemNameSize];
extern int16_t SystemFileCount;

// The number of 47-character pieces of the file: each LF-separated line of L
// characters gives L div 47 + 1, the text after the last LF included even when empty
// (an empty file gives 1). 0 when the file cannot be opened.
int32_t CountLines(const char* path);

// The 1-based piece number of the first line that, after its leading whitespace,
// begins with `header` (ASCII, any case) followed by the end of the line, a blank or a
// TAB; 0 when there is none or the file cannot be opened.
int32_t FindSection(const char* path, const char* header);

// Piece `line` (1-based) without its line break, in a buffer of the reader's own; a
// piece past the end of the file reads as empty.
const char* ReadLine(const char* path, int32_t line);

// Why a list is refused; Ok when every entry was taken.
enum class ListProblem { Ok, Unreadable, LineTooLong, NameTooLong, NotAFileName, TooManyFiles };

struct ListScan {
  ListProblem problem = ListProblem::Ok;
  int32_t line = 0;       // the line of the problem
  char entry[348] = "";   // the offending name, as read
};

// Takes every entry after the header line `headerLine` into SystemFileList: per line,
// all whitespace removed, the name is field 2 at "="; a name of two or more characters
// is an entry. Every entry must be a bare file name of at most 12 characters, at most
// 60 of them, and no line longer than 319 characters: otherwise the scan stops with the
// problem, and SystemFileList is left empty.
ListScan ScanSystemFileList(const char* path, int32_t headerLine);
