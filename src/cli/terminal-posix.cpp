#include "terminal.h"

#include <clocale>
#include <cstdlib>   // getenv
#include <langinfo.h>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

namespace {

char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Whether `name` holds `word`, letters compared without case.
bool mentions(std::string_view name, std::string_view word) {
  for (std::size_t i = 0; i + word.size() <= name.size(); ++i) {
    std::size_t k = 0;
    while (k < word.size() && lower(name[i + k]) == word[k]) ++k;
    if (k == word.size()) return true;
  }
  return false;
}

bool isShiftJis(std::string_view charset) {
  for (std::string_view name : {"shift_jis", "shift-jis", "sjis", "cp932", "windows-31j"})
    if (mentions(charset, name)) return true;
  return false;
}

// Whether the user's locale speaks Shift_JIS: its character set, or, where the locale named in the
// environment is not installed, that name.
bool localeIsShiftJis() {
  if (std::setlocale(LC_CTYPE, "") != nullptr) {
    const char* codeset = nl_langinfo(CODESET);
    return codeset != nullptr && isShiftJis(codeset);
  }
  for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    const char* value = std::getenv(variable);
    if (value != nullptr && *value != '\0') return isShiftJis(value);
  }
  return false;
}

}  // namespace

Encoding encodingFor(int fd, EncodingChoice choice) {
  switch (choice) {
    case EncodingChoice::Utf8: return Encoding::Utf8;
    case EncodingChoice::Cp932: return Encoding::Cp932;
    case EncodingChoice::Auto: break;
  }
  if (isatty(fd) != 1) return Encoding::Cp932;
  return localeIsShiftJis() ? Encoding::Cp932 : Encoding::Utf8;
}

bool readsMayWait(int fd) {
  struct stat st;
  return fstat(fd, &st) != 0 || !S_ISREG(st.st_mode);
}
