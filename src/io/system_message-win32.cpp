/*
 * Formats each error code once and keeps the UTF-8 text in a map under a mutex, so later calls
 * return the same pointer.
 */
#include "system_message-win32.h"

#include <windows.h>

#include <map>
#include <mutex>
#include <string>

namespace {

std::string lookUp(DWORD error) {
  wchar_t* wide = nullptr;
  // No arguments are passed, so inserts such as %1 must stay as they are.
  const DWORD flags = FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS;
  DWORD length = 0;
  // Language 0 lets the system choose when it has no US English text.
  for (const DWORD language : {DWORD{MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US)}, DWORD{0}}) {
    length = FormatMessageW(flags, nullptr, error, language, reinterpret_cast<wchar_t*>(&wide), 0, nullptr);
    if (length > 0) break;
  }
  std::string text;
  if (length > 0) {
    const int bytes = WideCharToMultiByte(CP_UTF8, 0, wide, static_cast<int>(length), nullptr, 0, nullptr, nullptr);
    text.resize(static_cast<std::size_t>(bytes));
    WideCharToMultiByte(CP_UTF8, 0, wide, static_cast<int>(length), text.data(), bytes, nullptr, nullptr);
    LocalFree(wide);
  }
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) text.pop_back();
  // The period comes last only once the line end is gone.
  if (!text.empty() && text.back() == '.') text.pop_back();
  if (text.empty()) {
    static constexpr char hex[] = "0123456789ABCDEF";
    text = "error 0x";
    // Always eight digits, highest first: 5 gives 0x00000005.
    for (int shift = 28; shift >= 0; shift -= 4) text += hex[error >> shift & 0xF];
  }
  return text;
}

}  // namespace

const char* systemMessage(unsigned long error) {
  // One text per code, made once: std::map keeps each where it is while others are added.
  static std::mutex mutex;
  static std::map<unsigned long, std::string> known;
  const std::lock_guard<std::mutex> lock(mutex);
  auto it = known.find(error);
  if (it == known.end()) it = known.emplace(error, lookUp(error)).first;
  // Entries are never erased or changed, so the pointer outlives the lock.
  return it->second.c_str();
}
