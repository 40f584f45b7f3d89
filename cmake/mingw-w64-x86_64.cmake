# Cross-building for 64-bit Windows with Debian's MinGW-w64 (g++-mingw-w64-x86-64-posix):
#   cmake --preset windows, or cmake -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake ...
# The posix flavour of the compilers is the one whose C++ library has std::thread.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(MAILCODE_MINGW x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${MAILCODE_MINGW}-gcc-posix)
set(CMAKE_CXX_COMPILER ${MAILCODE_MINGW}-g++-posix)
set(CMAKE_RC_COMPILER ${MAILCODE_MINGW}-windres)

# Libraries and headers come from the MinGW tree only; programs run at build time from the build machine.
set(CMAKE_FIND_ROOT_PATH /usr/${MAILCODE_MINGW})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
