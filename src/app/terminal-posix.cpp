/*
 * Answers both questions from the descriptor itself, falling back to code page 932, and to reads
 * that may wait, where the system cannot tell.
 */
#include "terminal.h"

#include <langinfo.h>
#include <strings.h>  // strcasecmp
#include <sys/stat.h>
#include <unistd.h>

Encoding encodingFor(int fd) {
  if (isatty(fd) != 1) return Encoding::Cp932;
  const char* codeset = nl_langinfo(CODESET);
  const bool utf8 = codeset != nullptr && (strcasecmp(codeset, "UTF-8") == 0 || strcasecmp(codeset, "UTF8") == 0);
  return utf8 ? Encoding::Utf8 : Encoding::Cp932;
}

bool readsMayWait(int fd) {
  struct stat st;
  return fstat(fd, &st) != 0 || !S_ISREG(st.st_mode);
}
