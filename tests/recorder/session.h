// The test side of the recording engine: a folder of the test's own for TRACE.TXT and
// ANSWERS.INI (given to the engine in LX_RECORDER_DIR), so that tests run side by
// side, and helpers to script the answers and read the trace.
#pragma once
#include <string>

#include "testfiles.h"

class RecorderSession {
 public:
  RecorderSession();
  ~RecorderSession();
  RecorderSession(const RecorderSession&) = delete;
  RecorderSession& operator=(const RecorderSession&) = delete;

  // Answers the call "FUNCTION ARGUMENT" (or every call of FUNCTION when `argument`
  // is empty) with `value`.
  RecorderSession& Answer(const std::string& function, const std::string& argument, const std::string& value);
  // The calls recorded so far, one per line ("\r\n"), and forgetting them.
  std::string Trace() const;
  void ClearTrace() const;

 private:
  TempDir dir_;
};
