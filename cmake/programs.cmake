# The shipped programs (SETUP.EXE, UNSQZ.DLL, MAIN.EXE, INSTENG.DLL, UNINSTAL.EXE), built from these
# sources by a build of their own with the win32 thread-model compilers of the same
# architecture, into this tree's bin/. Targets of their names stand for them here, so
# that tests can depend on them.
include(ExternalProject)
ExternalProject_Add(shipped_programs
  SOURCE_DIR ${PROJECT_SOURCE_DIR}
  BINARY_DIR ${CMAKE_BINARY_DIR}/programs
  CMAKE_ARGS -G Ninja -DCMAKE_BUILD_TYPE=${CMAKE_BUILD_TYPE}
    -DCMAKE_TOOLCHAIN_FILE=${PROJECT_SOURCE_DIR}/cmake/mingw-w64.cmake
    -DLX_ARCH=${LX_ARCH} -DLX_THREADS=win32 -DLX_PROGRAMS_DIR=${CMAKE_BINARY_DIR}/bin
    -DLX_PRODUCT=${LX_PRODUCT} -DLX_MKPRODUCT=${LX_MKPRODUCT}
  DEPENDS mkproduct_host
  BUILD_ALWAYS ON
  # What fixtures are made from: named, so that they are made again when it changes.
  BUILD_BYPRODUCTS ${CMAKE_BINARY_DIR}/bin/UNSQZ.DLL
  INSTALL_COMMAND ""
  USES_TERMINAL_BUILD ON)
foreach(program setup main insteng unsqz uninstall download)
  add_custom_target(${program})
  add_dependencies(${program} shipped_programs)
endforeach()
