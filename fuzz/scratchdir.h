// Where a target writes the file that the reader under test opens: memory when the
// system has it, since a disk write per execution costs more than the reading.
#pragma once
#include <unistd.h>

#include <string>

inline std::string ScratchDir() { return access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp"; }
