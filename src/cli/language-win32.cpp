// Windows keeps the language of its menus and dialogues for each user, chosen in its settings; the
// locale variables of a POSIX shell mean nothing to it.
#include "language.h"

#include <windows.h>

Language userLanguage() {
  return PRIMARYLANGID(GetUserDefaultUILanguage()) == LANG_JAPANESE ? Language::Japanese : Language::English;
}
