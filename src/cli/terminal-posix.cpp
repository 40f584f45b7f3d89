#include "terminal.h"

#include <langinfo.h>
#include <sys/stat.h>
#include <unistd.h>
#include <clocale>
#include <cstdlib>  // getenv
#include <string>
#include <string_view>

namespace {

// A character set's name as the C library compares names: letters in lower case, digits, nothing else.
std::string normalized(std::string_view name) {
  std::string n;
  for (char c : name) {
    if (c >= 'A' && c <= 'Z')
      n += static_cast<char>(c - 'A' + 'a');
    else if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))
      n += c;
  }
  return n;
}

// The names the C library knows for Shift_JIS and its variants (its charmaps and iconv aliases), as
// normalized: each writes the texts' kanji and kana in the same bytes as code page 932.
bool isShiftJis(std::string_view charset) {
  static constexpr std::string_view NAMES[] = {
      "sjis",   "shiftjis", "csshiftjis", "mskanji",      "shiftjisx0213",             // Shift_JIS itself
      "cp932",  "ms932",    "windows31j", "cswindows31j", "sjisopen",      "sjiswin",  // code page 932
      "ibm932", "csibm932", "ibm943",     "csibm943",                                  // IBM's
  };
  const std::string name = normalized(charset);
  for (std::string_view n : NAMES)
    if (name == n) return true;
  return false;
}

// The character set of a locale name, language[_territory][.charset][@modifier]; empty without one.
std::string_view charsetOf(std::string_view locale) {
  const std::size_t dot = locale.find('.');
  if (dot == locale.npos) return {};
  const std::string_view rest = locale.substr(dot + 1);
  return rest.substr(0, rest.find('@'));
}

// Whether the user's locale speaks Shift_JIS: its character set, or, where the locale named in the
// environment is not installed, the character set in that name.
bool localeIsShiftJis() {
  if (std::setlocale(LC_CTYPE, "") != nullptr) {
    const char* codeset = nl_langinfo(CODESET);
    return codeset != nullptr && isShiftJis(codeset);
  }
  for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    const char* value = std::getenv(variable);
    if (value != nullptr && *value != '\0') return isShiftJis(charsetOf(value));
  }
  return false;
}

}  // namespace

Encoding encodingFor(int fd, EncodingChoice choice) {
  switch (choice) {
    case EncodingChoice::Utf8:
      return Encoding::Utf8;
    case EncodingChoice::Cp932:
      return Encoding::Cp932;
    case EncodingChoice::Auto:
      break;
  }
  if (!isTerminal(fd)) return Encoding::Cp932;
  return localeIsShiftJis() ? Encoding::Cp932 : Encoding::Utf8;
}

bool isTerminal(int fd) { return isatty(fd) == 1; }

const Text endOfTerminalInput = text<"(Ctrl-Dで終了)">;

bool readsMayWait(int fd) {
  struct stat st;
  return fstat(fd, &st) != 0 || !S_ISREG(st.st_mode);
}
