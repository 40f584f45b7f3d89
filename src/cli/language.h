// The language of the help and of the command line's mistakes: Japanese or English, as the user's
// settings choose. The dialogue and the messages are Japanese whatever the language.
#pragma once

enum class Language { English, Japanese };

// The environment's locale variables, each null when it is not set.
struct LocaleSettings {
  const char* language = nullptr;  // LANGUAGE: languages in order of preference, separated by colons
  const char* lcAll = nullptr;
  const char* lcMessages = nullptr;
  const char* lang = nullptr;
};

// The language as gettext chooses the language of messages: the first of LC_ALL, LC_MESSAGES and LANG
// that is set and not empty names the locale (C when none is); unless that locale is C or POSIX, the first
// entry of LANGUAGE, when there is one, comes before it. Japanese when the language so found is ja
// (ja_JP.UTF-8, ja_JP, ja), English otherwise: whether the locale is installed does not matter, since
// the texts are the program's own.
Language languageOf(const LocaleSettings& settings);

// The user's language: on POSIX the environment's, by languageOf; on Windows the user's language of the
// system's menus and dialogues.
Language userLanguage();
