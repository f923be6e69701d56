// The entry point of a program built on the class library; kept apart so that test
// programs with their own main() can link the library.
#include "classlib.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) { return AfxWinMain(instance); }
