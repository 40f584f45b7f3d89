// Conversion with an independent reference for the compile-time conversion: the C library's iconv, or
// on Windows, where the C library has none, the system's own code page conversion (iconv_helper-win32.cpp).
// Both are strict: a byte or character that does not convert throws.
#pragma once

#include <string>
#include <string_view>

#ifdef _WIN32

std::string toCp932(std::string_view utf8);
std::string fromCp932(std::string_view cp932);

#else

#include <iconv.h>
#include <stdexcept>

inline std::string iconvConvert(std::string_view in, const char* from, const char* to) {
  iconv_t cd = iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) throw std::runtime_error(std::string("iconv_open to ") + to);
  std::string out(in.size() * 4 + 4, '\0');
  char* src = const_cast<char*>(in.data());
  std::size_t srcLeft = in.size();
  char* dst = out.data();
  std::size_t dstLeft = out.size();
  const std::size_t r = iconv(cd, &src, &srcLeft, &dst, &dstLeft);
  iconv_close(cd);
  if (r == static_cast<std::size_t>(-1) || srcLeft != 0) throw std::runtime_error("iconv could not convert");
  out.resize(out.size() - dstLeft);
  return out;
}

inline std::string toCp932(std::string_view utf8) { return iconvConvert(utf8, "UTF-8", "CP932"); }
inline std::string fromCp932(std::string_view cp932) { return iconvConvert(cp932, "CP932", "UTF-8"); }

#endif
