#include "terminal.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>  // waitpid
#include <unistd.h>
#include <cstdio>
#include <cstdlib>  // posix_openpt, setenv
#include <optional>
#include <string>

#include "platform.h"  // inputIsOutput, outputAndErrorsApart

namespace {

// A pseudo-terminal's two ends, closed at the end of the test.
class PseudoTerminal {
 public:
  PseudoTerminal() {
    master_ = posix_openpt(O_RDWR | O_NOCTTY);
    if (master_ >= 0 && grantpt(master_) == 0 && unlockpt(master_) == 0)
      slave_ = open(ptsname(master_), O_RDWR | O_NOCTTY);
  }
  ~PseudoTerminal() {
    for (int fd : {slave_, master_})
      if (fd >= 0) close(fd);
  }
  int slave() const { return slave_; }

 private:
  int master_ = -1;
  int slave_ = -1;
};

// The locale variables as a test sets them, and as they were before it, put back afterwards.
class Environment {
 public:
  Environment() {
    for (int i = 0; i < 3; ++i) {
      const char* value = std::getenv(NAMES[i]);
      saved_[i] = value != nullptr ? std::optional<std::string>(value) : std::nullopt;
    }
  }
  ~Environment() {
    for (int i = 0; i < 3; ++i) set(NAMES[i], saved_[i] ? saved_[i]->c_str() : nullptr);
  }
  // LC_ALL, LC_CTYPE and LANG, each unset where null.
  void setLocale(const char* all, const char* ctype, const char* lang) {
    set("LC_ALL", all);
    set("LC_CTYPE", ctype);
    set("LANG", lang);
  }

 private:
  static void set(const char* name, const char* value) {
    if (value != nullptr)
      setenv(name, value, 1);
    else
      unsetenv(name);
  }
  static constexpr const char* NAMES[] = {"LC_ALL", "LC_CTYPE", "LANG"};
  std::optional<std::string> saved_[3];
};

// A terminal in a locale that is not installed: the character set in its name decides, written as the
// C library accepts it (case and punctuation aside), and the first variable that is set wins.
TEST(Terminal, ShiftJisLocalesThatAreNotInstalled) {
  struct Case {
    const char* all;
    const char* ctype;
    const char* lang;
    Encoding expected;
  };
  const Case cases[] = {
      // Every name of Shift_JIS and code page 932 that glibc has.
      {"ja_JP.SJIS", nullptr, nullptr, Encoding::Cp932},
      {"ja_JP.sjis", nullptr, nullptr, Encoding::Cp932},
      {"ja_JP.Shift_JIS", nullptr, nullptr, Encoding::Cp932},
      {"ja_JP.shiftjis", nullptr, nullptr, Encoding::Cp932},
      {"ja_JP.SHIFT-JIS", nullptr, nullptr, Encoding::Cp932},
      {"ja_JP.MS_KANJI", nullptr, nullptr, Encoding::Cp932},
      {"ja_JP.csShiftJIS", nullptr, nullptr, Encoding::Cp932},
      {"ja_JP.Shift_JISX0213", nullptr, nullptr, Encoding::Cp932},
      {"ja_JP.CP932", nullptr, nullptr, Encoding::Cp932},
      {"ja_JP.MS932", nullptr, nullptr, Encoding::Cp932},
      {"ja_JP.ms932", nullptr, nullptr, Encoding::Cp932},
      {"ja_JP.WINDOWS-31J", nullptr, nullptr, Encoding::Cp932},
      {"ja_JP.windows31j", nullptr, nullptr, Encoding::Cp932},
      {"ja_JP.csWindows31J", nullptr, nullptr, Encoding::Cp932},
      {"ja_JP.SJIS-open", nullptr, nullptr, Encoding::Cp932},
      {"ja_JP.SJIS-win", nullptr, nullptr, Encoding::Cp932},
      {"ja_JP.IBM-943", nullptr, nullptr, Encoding::Cp932},
      {"ja_JP.IBM943", nullptr, nullptr, Encoding::Cp932},
      {"ja_JP.csIBM943", nullptr, nullptr, Encoding::Cp932},
      {"ja_JP.IBM-932", nullptr, nullptr, Encoding::Cp932},
      {"ja_JP.sjis@modifier", nullptr, nullptr, Encoding::Cp932},
      // Other character sets, and names that only look like one.
      {"ja_JP.UTF-8", nullptr, nullptr, Encoding::Utf8},
      {"ja_JP.eucJP", nullptr, nullptr, Encoding::Utf8},
      {"ja_JP", nullptr, nullptr, Encoding::Utf8},
      {"sjis_JP.UTF-8", nullptr, nullptr, Encoding::Utf8},
      {"ja_JP.UTF-8@sjis", nullptr, nullptr, Encoding::Utf8},
      {"ja_JP.SJIS2", nullptr, nullptr, Encoding::Utf8},
      // LC_ALL before LC_CTYPE before LANG, whatever the later ones say.
      {"ja_JP.SJIS", "xx_XX.UTF-8", "xx_XX.UTF-8", Encoding::Cp932},
      {"xx_XX.UTF-8", "ja_JP.SJIS", "ja_JP.SJIS", Encoding::Utf8},
      {"ja_JP.MS932", nullptr, "xx_XX.UTF-8", Encoding::Cp932},
      {"xx_XX.UTF-8", nullptr, "ja_JP.MS932", Encoding::Utf8},
      {nullptr, "ja_JP.SJIS", "xx_XX.UTF-8", Encoding::Cp932},
      {nullptr, "xx_XX.UTF-8", "ja_JP.SJIS", Encoding::Utf8},
      {nullptr, nullptr, "ja_JP.Shift_JIS", Encoding::Cp932},
      {"", nullptr, "ja_JP.Shift_JIS", Encoding::Cp932},  // an empty variable counts as unset
  };
  PseudoTerminal terminal;
  ASSERT_GE(terminal.slave(), 0) << "no pseudo-terminal";
  ASSERT_TRUE(isTerminal(terminal.slave()));
  Environment environment;
  for (const Case& c : cases) {
    environment.setLocale(c.all, c.ctype, c.lang);
    const std::string name =
        std::string(c.all ? c.all : "-") + " " + (c.ctype ? c.ctype : "-") + " " + (c.lang ? c.lang : "-");
    EXPECT_EQ(encodingFor(terminal.slave(), EncodingChoice::Auto), c.expected) << name;
    // A choice made on the command line stands, locale or not.
    EXPECT_EQ(encodingFor(terminal.slave(), EncodingChoice::Utf8), Encoding::Utf8) << name;
    EXPECT_EQ(encodingFor(terminal.slave(), EncodingChoice::Cp932), Encoding::Cp932) << name;
  }
  std::FILE* file = std::tmpfile();
  ASSERT_NE(file, nullptr);
  EXPECT_FALSE(isTerminal(fileno(file)));
  environment.setLocale("ja_JP.UTF-8", nullptr, nullptr);
  EXPECT_EQ(encodingFor(fileno(file), EncodingChoice::Auto), Encoding::Cp932) << "a file is no terminal";
  std::fclose(file);
}

TEST(Terminal, OnlyARegularFileNeverKeepsAReadWaiting) {
  std::FILE* file = std::tmpfile();
  ASSERT_NE(file, nullptr);
  EXPECT_FALSE(readsMayWait(fileno(file)));
  std::fclose(file);

  int pipeEnds[2];
  ASSERT_EQ(pipe(pipeEnds), 0);
  EXPECT_TRUE(readsMayWait(pipeEnds[0]));
  close(pipeEnds[0]);
  close(pipeEnds[1]);

  const int device = open("/dev/null", O_RDONLY);
  ASSERT_GE(device, 0);
  EXPECT_TRUE(readsMayWait(device)) << "a device may wait, as a terminal does";
  close(device);

  EXPECT_TRUE(readsMayWait(device)) << "a closed descriptor: nothing is known, so the safe answer";
}

// A program reading standard input that is its own standard output would read back what it writes:
// only one regular file in both places counts, however each was opened.
TEST(Terminal, InputIsOutputOnlyForOneRegularFile) {
  char name[] = "/tmp/mailcode-same-XXXXXX";
  char otherName[] = "/tmp/mailcode-other-XXXXXX";
  const int file = mkstemp(name);
  const int other = mkstemp(otherName);
  ASSERT_GE(file, 0);
  ASSERT_GE(other, 0);
  const int again = open(name, O_WRONLY | O_APPEND);  // `< file >> file`: another description
  ASSERT_GE(again, 0);
  const int null = open("/dev/null", O_RDWR);
  ASSERT_GE(null, 0);
  int pipeEnds[2];
  ASSERT_EQ(pipe(pipeEnds), 0);
  struct Case {
    const char* name;
    int input;
    int output;
    bool same;
  };
  const Case kCases[] = {
      {"one descriptor for both", file, file, true},
      {"the file opened again to append", file, again, true},
      {"two files", file, other, false},
      {"/dev/null for both", null, null, false},
      {"a pipe into a file", pipeEnds[0], file, false},
  };
  for (const Case& c : kCases) {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      dup2(c.input, 0);
      dup2(c.output, 1);
      _exit(inputIsOutput() ? 1 : 0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status)) << c.name;
    EXPECT_EQ(WEXITSTATUS(status) == 1, c.same) << c.name;
  }
  for (int fd : {file, other, again, null, pipeEnds[0], pipeEnds[1]}) close(fd);
  unlink(name);
  unlink(otherName);
}

// Messages may be held back only where nobody sees their order against standard output and no reader of
// standard output can end the program by SIGPIPE before they are out. Each row runs in a child with its
// standard output and error set up as the row says.
TEST(Terminal, MessagesAreHeldBackOnlyForTwoFilesApart) {
  // Where a stream goes: a file of its own, the other stream's file, a pipe, a terminal or /dev/null.
  enum class To { OwnFile, OutputsFile, Pipe, Terminal, Null };
  struct Case {
    const char* name;
    To output;
    To errors;
    bool apart;
  };
  const Case kCases[] = {
      {"two files", To::OwnFile, To::OwnFile, true},
      {"one file for both", To::OwnFile, To::OutputsFile, false},
      {"output into a pipe, errors into a file", To::Pipe, To::OwnFile, false},
      {"output on a terminal, errors into a file", To::Terminal, To::OwnFile, false},
      {"output into a file, errors on a terminal", To::OwnFile, To::Terminal, false},
      {"output into /dev/null, errors into a file", To::Null, To::OwnFile, true},
      {"output into a file, errors into /dev/null", To::OwnFile, To::Null, true},
      {"both into /dev/null", To::Null, To::Null, true},
      {"/dev/null taking both", To::Null, To::OutputsFile, true},
      {"output into /dev/null, errors on a terminal", To::Null, To::Terminal, false},
      {"output on a terminal, errors into /dev/null", To::Terminal, To::Null, false},
  };
  for (const Case& c : kCases) {
    char outName[] = "/tmp/mailcode-out-XXXXXX";
    char errName[] = "/tmp/mailcode-err-XXXXXX";
    const int outFile = mkstemp(outName);
    const int errFile = mkstemp(errName);
    ASSERT_GE(outFile, 0);
    ASSERT_GE(errFile, 0);
    int pipeEnds[2];
    ASSERT_EQ(pipe(pipeEnds), 0);
    const PseudoTerminal terminal;
    ASSERT_GE(terminal.slave(), 0);
    const int null = open("/dev/null", O_WRONLY);
    ASSERT_GE(null, 0);
    const auto fdFor = [&](To to, int ownFile) {
      switch (to) {
        case To::OwnFile:
          return ownFile;
        case To::OutputsFile:
          return 1;
        case To::Pipe:
          return pipeEnds[1];
        case To::Terminal:
          return terminal.slave();
        case To::Null:
          return null;
      }
      return -1;
    };
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      dup2(fdFor(c.output, outFile), 1);
      dup2(fdFor(c.errors, errFile), 2);
      _exit(outputAndErrorsApart() ? 1 : 0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status)) << c.name;
    EXPECT_EQ(WEXITSTATUS(status) == 1, c.apart) << c.name;
    for (int fd : {outFile, errFile, pipeEnds[0], pipeEnds[1], null}) close(fd);
    unlink(outName);
    unlink(errName);
  }
}

}  // namespace
