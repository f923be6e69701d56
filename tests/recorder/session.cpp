/*
 * Gives a recording engine loaded by this process, or by one started from it, a temporary folder
 * through the environment. The variable belongs to the whole process, so a second session alive at
 * the same time would take over the first one's place.
 */
#include "session.h"

#include <windows.h>

RecorderSession::RecorderSession() { SetEnvironmentVariableA("LX_RECORDER_DIR", dir_.path().c_str()); }

RecorderSession::~RecorderSession() { SetEnvironmentVariableA("LX_RECORDER_DIR", nullptr); }

RecorderSession& RecorderSession::Answer(const std::string& function, const std::string& argument,
                                         const std::string& value) {
  const std::string key = argument.empty() ? function : function + " " + argument;
  WritePrivateProfileStringA("Answers", key.c_str(), value.c_str(), (dir_ / "ANSWERS.INI").c_str());
  return *this;
}

std::string RecorderSession::Trace() const {
  const std::string trace = ReadBytes(dir_ / "TRACE.TXT");
  // No call recorded yet means no file, which ReadBytes reports as "<missing>".
  return trace == "<missing>" ? "" : trace;
}

void RecorderSession::ClearTrace() const { DeleteFileA((dir_ / "TRACE.TXT").c_str()); }
