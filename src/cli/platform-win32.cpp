#include "platform.h"

#include <windows.h>

#include <fcntl.h>     // _O_BINARY
#include <io.h>        // _setmode
#include <shellapi.h>  // CommandLineToArgvW

void prepareStandardStreams() {
  for (int fd : {0, 1, 2}) _setmode(fd, _O_BINARY);
}

std::vector<std::string> utf8Arguments(int argc, char** argv) {
  int count = 0;
  wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
  if (wide == nullptr) return {argv, argv + argc};
  std::vector<std::string> arguments;
  arguments.reserve(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) {
    // A lone surrogate, which no UTF-8 has, becomes U+FFFD.
    const int bytes = WideCharToMultiByte(CP_UTF8, 0, wide[i], -1, nullptr, 0, nullptr, nullptr);
    std::string& argument = arguments.emplace_back(static_cast<std::size_t>(bytes > 0 ? bytes - 1 : 0), '\0');
    if (bytes > 1) WideCharToMultiByte(CP_UTF8, 0, wide[i], -1, argument.data(), bytes, nullptr, nullptr);
  }
  LocalFree(wide);
  return arguments;
}

bool outputAndErrorsApart() {
  // A console, a pipe or anything else without a file identity keeps the strict order.
  BY_HANDLE_FILE_INFORMATION out, err;
  const auto info = [](int fd, BY_HANDLE_FILE_INFORMATION& i) {
    const HANDLE h = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
    return h != INVALID_HANDLE_VALUE && GetFileType(h) == FILE_TYPE_DISK && GetFileInformationByHandle(h, &i);
  };
  if (!info(1, out) || !info(2, err)) return false;
  return out.dwVolumeSerialNumber != err.dwVolumeSerialNumber || out.nFileIndexHigh != err.nFileIndexHigh ||
         out.nFileIndexLow != err.nFileIndexLow;
}

// A Windows pipe's buffer is set when it is made, by whoever made it.
void widenPipe(int, std::size_t) {}
