// Code page 932 through MultiByteToWideChar and WideCharToMultiByte, by way of UTF-16.
#include "iconv_helper.h"

#include <windows.h>

#include <stdexcept>

namespace {

constexpr UINT CP932 = 932;

std::wstring toWide(std::string_view in, UINT codePage) {
  if (in.empty()) return {};
  const int size = static_cast<int>(in.size());
  const int units = MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, in.data(), size, nullptr, 0);
  if (units == 0) throw std::runtime_error("MultiByteToWideChar could not convert");
  std::wstring out(static_cast<std::size_t>(units), L'\0');
  MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, in.data(), size, out.data(), units);
  return out;
}

std::string fromWide(const std::wstring& in, UINT codePage) {
  if (in.empty()) return {};
  const int size = static_cast<int>(in.size());
  // UTF-8 reports a lone surrogate by failing; a code page reports a character it lacks by the default
  // character, and must not stand in a look-alike ("best fit") for it.
  const bool utf8 = codePage == CP_UTF8;
  const DWORD flags = utf8 ? WC_ERR_INVALID_CHARS : WC_NO_BEST_FIT_CHARS;
  BOOL usedDefault = FALSE;
  BOOL* const defaultUsed = utf8 ? nullptr : &usedDefault;
  const int bytes = WideCharToMultiByte(codePage, flags, in.data(), size, nullptr, 0, nullptr, defaultUsed);
  if (bytes == 0 || usedDefault) throw std::runtime_error("WideCharToMultiByte could not convert");
  std::string out(static_cast<std::size_t>(bytes), '\0');
  WideCharToMultiByte(codePage, flags, in.data(), size, out.data(), bytes, nullptr, nullptr);
  return out;
}

}  // namespace

std::string toCp932(std::string_view utf8) { return fromWide(toWide(utf8, CP_UTF8), CP932); }
std::string fromCp932(std::string_view cp932) { return fromWide(toWide(cp932, CP932), CP_UTF8); }
