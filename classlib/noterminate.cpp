// An exception that escapes everything ends the process at once. Linked into each
// program as an object (not from a library, so that it wins), it replaces the
// run time's verbose handler, which prints the exception's demangled type and brings
// the whole demangler into the program; the engine's NoThrow keeps every exception
// inside anyway, and a window program has no console to print to.
#include <cstdlib>

namespace __gnu_cxx {
void __verbose_terminate_handler() { std::abort(); }
}  // namespace __gnu_cxx
