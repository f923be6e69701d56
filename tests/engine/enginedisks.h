// Installation disks for the engine's tests, made once per test program by mkdisks
// (its Windows build) from a small product: three components (MAIN packed SZDD, DOS
// packed UNSQZ, PLAIN stored) over two disks, DISK1 and DISK2, with their SETUP.INF.
#pragma once
#include <windows.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "msgboxscript.h"
#include "setupinf.h"
#include "testfiles.h"

// The product's files by destination ("SUB\DEEP\TEXT.TXT"), as they must be installed.
const std::map<std::string, std::string>& ProductFiles();

// The component STEPS, stored, in this order: STEP10.DAT, STEP40.DAT, STEP49.DAT and
// STEP1.DAT, of 10, 40, 49 and 1 % of its bytes. A copy of STEPS held up at one of
// them stands at 0, 10, 50 or 99 %.
const std::map<std::string, std::string>& StepFiles();

// Disks made by mkdisks in `root` from `manifest` (whose Programs= and Source= are
// PROGRAMS and SOURCE) and the product's `files` by their names there: the folder that
// holds DISK1\ and the others, empty when mkdisks failed.
std::string MakeDisks(const std::string& root, const std::string& manifest,
                      const std::map<std::string, std::string>& files);

// A fresh copy of the disks in `dir` (DISK1\ and DISK2\ under it); false when mkdisks
// failed. `script`, when given, receives the parsed SETUP.INF.
bool CopyDisks(const std::string& dir, SetupInf* script = nullptr);

// Every file and folder under `dir` with its attributes, time and content, to compare a
// tree before and after; SETUP.LOG is left out.
std::map<std::string, std::string> TreeListing(const std::string& dir);

// The engine's file-error dialog (Retry, Ignore, Cancel) and its text control.
constexpr char kFileError[] = "File error";
constexpr int kPromptText = 311;

// Answers the next file-error dialog with `button` (IDRETRY, IDIGNORE, IDCANCEL); its
// text lands in `problem`.
void AnswerFileError(MessageBoxScript& boxes, int button, std::string* problem);
// The same with Cancel.
void CancelFileError(MessageBoxScript& boxes, std::string* problem);

// Runs `go` with the `k`-th mutating call of `engine` failed as Windows would fail it,
// the file error it asks (if any) answered with `button`, its text in `problem`; what
// `go` returned, or -1 (a test failure) when the call was never made.
int WithCallFailed(HMODULE engine, long k, int button, std::string* problem, const std::function<int()>& go);

// Runs `go` with every mutating call of `engine` counted: true when it answered 1 and
// showed no message, with the calls made and their trace.
bool CountedCleanRun(HMODULE engine, const std::function<int()>& go, long* calls, std::vector<std::string>* trace);
