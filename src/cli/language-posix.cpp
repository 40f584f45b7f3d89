/*
 * Passes the four locale variables, null where unset, to languageOf, which holds all the rules of
 * precedence.
 */
#include "language.h"

#include <cstdlib>  // getenv

Language userLanguage() {
  return languageOf({.language = std::getenv("LANGUAGE"),
                     .lcAll = std::getenv("LC_ALL"),
                     .lcMessages = std::getenv("LC_MESSAGES"),
                     .lang = std::getenv("LANG")});
}
