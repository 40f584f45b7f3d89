// The system handle behind a C runtime descriptor, for the Windows streams and the terminal rule.
#pragma once

#include <windows.h>

#include <io.h>  // _get_osfhandle
#include <cstdint>

// The handle that `osHandle`, an answer of _get_osfhandle, stands for, or null when it stands for none:
// -1 for a descriptor that is not open, and -2 for a standard stream the process was started without
// (no console, or a parent that passed no handle). -2 must not reach the system: as a handle it is the
// pseudo-handle of the current thread.
inline HANDLE handleFrom(std::intptr_t osHandle) {
  const auto h = reinterpret_cast<HANDLE>(osHandle);
  return h == INVALID_HANDLE_VALUE || h == reinterpret_cast<HANDLE>(-2) ? nullptr : h;
}

// The handle of descriptor `fd`, or null when it has none.
inline HANDLE handleOf(int fd) { return handleFrom(_get_osfhandle(fd)); }
