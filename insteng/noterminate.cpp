// An exception that escapes everything ends the process at once. This replaces the
// run time's verbose handler, which prints the exception's demangled type and brings
// the whole demangler into the DLL; NoThrow keeps every exception inside anyway.
#include <cstdlib>

namespace __gnu_cxx {
void __verbose_terminate_handler() { std::abort(); }
}  // namespace __gnu_cxx
