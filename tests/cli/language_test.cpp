#include "language.h"

#include <gtest/gtest.h>

namespace {

// The locale variables as a shell may leave them, and the language that gettext's order gives.
TEST(Language, GettextsOrderOfTheLocaleVariables) {
  constexpr Language en = Language::English, ja = Language::Japanese;
  struct Case {
    LocaleSettings settings;
    Language language;
  };
  const Case cases[] = {
      {{}, en},
      {{.lang = "ja_JP.UTF-8"}, ja},
      {{.lang = "ja_JP.eucJP"}, ja},
      {{.lang = "ja_JP.SJIS"}, ja},
      {{.lang = "ja_JP"}, ja},
      {{.lang = "ja"}, ja},
      {{.lang = "ja@modifier"}, ja},
      {{.lang = "en_US.UTF-8"}, en},
      {{.lang = "C.UTF-8"}, en},
      {{.lang = "jam_JM"}, en},  // another language whose name begins with ja
      {{.lang = "JA_JP.UTF-8"}, en},
      // The first of LC_ALL, LC_MESSAGES and LANG that is set and not empty decides.
      {{.lcAll = "C", .lang = "ja_JP.UTF-8"}, en},
      {{.lcAll = "ja_JP.UTF-8", .lang = "C"}, ja},
      {{.lcAll = "", .lang = "ja_JP.UTF-8"}, ja},
      {{.lcMessages = "en_GB.UTF-8", .lang = "ja_JP.UTF-8"}, en},
      {{.lcMessages = "ja_JP.UTF-8", .lang = "en_GB.UTF-8"}, ja},
      {{.lcAll = "en_US.UTF-8", .lcMessages = "ja_JP.UTF-8"}, en},
      {{.lcAll = "", .lcMessages = "", .lang = "ja_JP.UTF-8"}, ja},
      // LANGUAGE's first entry comes before the locale, unless the locale is C or POSIX.
      {{.language = "ja", .lang = "en_US.UTF-8"}, ja},
      {{.language = "ja:en", .lang = "en_US.UTF-8"}, ja},
      {{.language = "en:ja", .lang = "ja_JP.UTF-8"}, en},
      {{.language = "ja_JP", .lcAll = "de_DE.UTF-8"}, ja},
      {{.language = "fr", .lang = "ja_JP.UTF-8"}, en},
      {{.language = ":ja", .lang = "en_US.UTF-8"}, ja},
      {{.language = "", .lang = "ja_JP.UTF-8"}, ja},
      {{.language = "ja"}, en},
      {{.language = "ja", .lang = "C"}, en},
      {{.language = "ja", .lang = "POSIX"}, en},
      {{.language = "ja", .lcAll = "C", .lang = "en_US.UTF-8"}, en},
      {{.language = "en", .lcAll = "POSIX", .lang = "ja_JP.UTF-8"}, en},
      {{.language = "ja", .lang = "C.UTF-8"}, ja},  // C.UTF-8 is a locale of its own, as for gettext
  };
  for (const Case& c : cases) {
    const LocaleSettings& s = c.settings;
    EXPECT_EQ(languageOf(s), c.language) << "LANGUAGE=" << (s.language ? s.language : "(unset)")
                                         << " LC_ALL=" << (s.lcAll ? s.lcAll : "(unset)")
                                         << " LC_MESSAGES=" << (s.lcMessages ? s.lcMessages : "(unset)")
                                         << " LANG=" << (s.lang ? s.lang : "(unset)");
  }
}

}  // namespace
