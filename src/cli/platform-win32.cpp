#include "platform.h"

#include <windows.h>

#include <fcntl.h>     // _O_BINARY
#include <io.h>        // _setmode
#include <shellapi.h>  // CommandLineToArgvW

#include "os_handle-win32.h"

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

namespace {

// What identifies `fd`'s file, where it is a file on a disk.
bool fileInformation(int fd, BY_HANDLE_FILE_INFORMATION& information) {
  const HANDLE h = handleOf(fd);
  return h != nullptr && GetFileType(h) == FILE_TYPE_DISK && GetFileInformationByHandle(h, &information);
}

bool sameFile(const BY_HANDLE_FILE_INFORMATION& a, const BY_HANDLE_FILE_INFORMATION& b) {
  return a.dwVolumeSerialNumber == b.dwVolumeSerialNumber && a.nFileIndexHigh == b.nFileIndexHigh &&
         a.nFileIndexLow == b.nFileIndexLow;
}

}  // namespace

bool inputIsOutput() {
  BY_HANDLE_FILE_INFORMATION in, out;
  return fileInformation(0, in) && fileInformation(1, out) && sameFile(in, out);
}

bool outputAndErrorsApart() {
  // A console, a pipe or anything else without a file identity keeps the strict order.
  BY_HANDLE_FILE_INFORMATION out, err;
  if (!fileInformation(1, out) || !fileInformation(2, err)) return false;
  return !sameFile(out, err);
}

// A Windows pipe's buffer is set when it is made, by whoever made it.
void widenPipe(int, std::size_t) {}
