// A small program that calls the engine the way MAIN does, for what only a separate
// process shows: the staging directory removed after the process ends.
//   enginedriver cleanup [STAGINGDIR]   SETUPINITIALIZE with STAGINGDIR (when given),
//                                       then DELETESYSTEMDIR, and exit
#include <windows.h>

#include <cstring>

#include "insteng.h"

int main(int argc, char** argv) {
  if (argc >= 2 && std::strcmp(argv[1], "cleanup") == 0) {
    if (argc >= 3) SETUPINITIALIZE(0, argv[2], argv[2]);
    DELETESYSTEMDIR();
    return 0;
  }
  return 2;
}
