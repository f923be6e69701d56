// The second stage of the run: the [Files] section of the staged SETUP.LST.
#pragma once

// Reads the staged SETUP.LST into SystemFileList: 1 when it was read (possibly with
// no entries); 0 after telling the user that it is missing, empty, without a [Files]
// section, or names something that SETUP must not write (a path, a device, a name
// longer than 12 characters, more than 60 files, a line longer than 319 characters).
int ReadSystemFileList();
