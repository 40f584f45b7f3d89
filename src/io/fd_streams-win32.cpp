// The streams over the C runtime's descriptors on Windows, written and read through their handles.
//
// Going by the handle keeps the C runtime's text mode out of the way: files and pipes get and give
// exactly the bytes written, as on POSIX, with no CR added before LF and no end of input at a Ctrl-Z
// byte. A console is spoken to in UTF-16, which shows and reads every character whatever the console's
// code page, and that code page is never changed.
#include "fd_streams.h"

#include <windows.h>

#include <io.h>       // _get_osfhandle
#include <algorithm>  // min

#include "os_handle-win32.h"
#include "system_message-win32.h"

static_assert(sizeof(wchar_t) == sizeof(char16_t), "a console's units are UTF-16");

namespace {

bool isConsole(HANDLE h) {
  DWORD mode;
  return GetConsoleMode(h, &mode) != 0;
}

// The most bytes handed to one ReadFile or WriteFile, whose counts are 32 bits.
constexpr std::size_t MOST_BYTES = std::size_t{1} << 30;

}  // namespace

std::ptrdiff_t FdSource::read(char* buffer, std::size_t size) {
  const HANDLE h = handleOf(fd_);
  if (h == nullptr) {
    failure_ = systemMessage(ERROR_INVALID_HANDLE);
    return -1;
  }
  if (isConsole(h)) {
    return state_.console.read(buffer, size, [&](char16_t* units, std::size_t most) -> std::ptrdiff_t {
      for (;;) {
        DWORD got = 0;
        SetLastError(ERROR_SUCCESS);
        if (!ReadConsoleW(h, units, static_cast<DWORD>(most), &got, nullptr)) {
          failure_ = systemMessage(GetLastError());
          return -1;
        }
        if (got > 0) return static_cast<std::ptrdiff_t>(got);
        // Ctrl-C or Ctrl-Break aborts a read with nothing read: their default handler ends the
        // process meanwhile, and a program that handles them reads on.
        if (GetLastError() != ERROR_OPERATION_ABORTED) return 0;
      }
    });
  }
  DWORD got = 0;
  if (ReadFile(h, buffer, static_cast<DWORD>(std::min(size, MOST_BYTES)), &got, nullptr))
    return static_cast<std::ptrdiff_t>(got);
  const DWORD error = GetLastError();
  // A pipe whose every writer has closed it reports a broken pipe: that is its end.
  if (error == ERROR_BROKEN_PIPE || error == ERROR_HANDLE_EOF) return 0;
  failure_ = systemMessage(error);
  return -1;
}

bool FdSink::write(const char* data, std::size_t size) {
  const HANDLE h = handleOf(fd_);
  if (h == nullptr) {
    failure_ = systemMessage(ERROR_INVALID_HANDLE);
    return false;
  }
  if (isConsole(h)) {
    return state_.console.write({data, size}, [&](const char16_t* units, std::size_t count) {
      while (count > 0) {
        DWORD written = 0;
        if (!WriteConsoleW(h, units, static_cast<DWORD>(count), &written, nullptr)) {
          failure_ = systemMessage(GetLastError());
          return false;
        }
        units += written;
        count -= written;
      }
      return true;
    });
  }
  while (size > 0) {
    DWORD written = 0;
    if (!WriteFile(h, data, static_cast<DWORD>(std::min(size, MOST_BYTES)), &written, nullptr)) {
      failure_ = systemMessage(GetLastError());
      return false;
    }
    data += written;
    size -= written;
  }
  return true;
}
