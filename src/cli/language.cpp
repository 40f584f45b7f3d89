#include "language.h"

#include <string_view>

namespace {

bool setAndNotEmpty(const char* value) { return value != nullptr && *value != '\0'; }

// The language part of a locale or language name: language[_territory][.charset][@modifier].
std::string_view languagePart(std::string_view name) { return name.substr(0, name.find_first_of("_.@")); }

}  // namespace

Language languageOf(const LocaleSettings& settings) {
  std::string_view locale = "C";
  for (const char* value : {settings.lcAll, settings.lcMessages, settings.lang}) {
    if (setAndNotEmpty(value)) {
      locale = value;
      break;
    }
  }
  std::string_view chosen = locale;
  // gettext leaves LANGUAGE aside in the C locale, whose messages are the untranslated ones.
  if (locale != "C" && locale != "POSIX" && settings.language != nullptr) {
    std::string_view list = settings.language;
    // Empty entries (a leading colon) name nothing.
    while (!list.empty() && list.front() == ':') list.remove_prefix(1);
    if (!list.empty()) chosen = list.substr(0, list.find(':'));
  }
  return languagePart(chosen) == "ja" ? Language::Japanese : Language::English;
}
