# Cross toolchain for the Windows programs: MinGW-w64.
#   LX_ARCH     i686 (the disks' programs: one set for every 32- and 64-bit Windows) or
#               x86_64 (default)
#   LX_THREADS  posix (default; the test programs: GoogleTest needs std::mutex) or
#               win32 (the shipped programs: the posix model's static run time brings
#               winpthread, which imports GetTickCount64, absent before Vista)
if(NOT LX_ARCH)
  set(LX_ARCH x86_64)
endif()
if(NOT LX_THREADS)
  set(LX_THREADS posix)
endif()
# try_compile projects see them too.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES LX_ARCH LX_THREADS)

set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR ${LX_ARCH})

set(CMAKE_C_COMPILER   ${LX_ARCH}-w64-mingw32-gcc-${LX_THREADS})
set(CMAKE_CXX_COMPILER ${LX_ARCH}-w64-mingw32-g++-${LX_THREADS})
set(CMAKE_RC_COMPILER  ${LX_ARCH}-w64-mingw32-windres)
set(LX_DLLTOOL         ${LX_ARCH}-w64-mingw32-dlltool)

set(CMAKE_FIND_ROOT_PATH /usr/${LX_ARCH}-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)

# ctest runs the Win32 test programs through Wine.
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/../tests/wine-run)
