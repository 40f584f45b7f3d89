#include "fd_streams.h"

#include <windows.h>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <io.h>
#include <algorithm>
#include <string>
#include <vector>

#include "system_message-win32.h"

namespace {

// A file of its own in the temporary directory, removed at the end.
class TempFile {
 public:
  TempFile() {
    wchar_t dir[MAX_PATH];
    EXPECT_GT(GetTempPathW(MAX_PATH, dir), 0u);
    EXPECT_NE(GetTempFileNameW(dir, L"fds", 0, path_), 0u);
  }
  ~TempFile() { DeleteFileW(path_); }
  // A descriptor over the file opened with `access`, in the C runtime's text mode, so that anything that
  // goes by the descriptor's mode shows.
  int open(DWORD access, int flags) const {
    const HANDLE h = CreateFileW(path_, access, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                 FILE_ATTRIBUTE_NORMAL, nullptr);
    EXPECT_NE(h, INVALID_HANDLE_VALUE);
    return _open_osfhandle(reinterpret_cast<intptr_t>(h), flags | _O_TEXT);
  }
  std::string contents() const {
    const int fd = open(GENERIC_READ, _O_RDONLY);
    _setmode(fd, _O_BINARY);
    std::string bytes;
    char chunk[65536];
    for (int n; (n = _read(fd, chunk, sizeof chunk)) > 0;) bytes.append(chunk, static_cast<std::size_t>(n));
    _close(fd);
    return bytes;
  }

 private:
  wchar_t path_[MAX_PATH];
};

// Line ends of both kinds, a Ctrl-Z, code page 932 bytes (whose second byte may be a backslash or a
// Ctrl-Z's neighbours), then more than one write's worth.
std::string awkwardBytes() {
  std::string s(
      "a\nb\r\nc\x1A"
      "d\x82\xA0\x95\x5C\n\r",
      16);
  for (std::size_t i = 0; s.size() < 3 * 65536 + 7; ++i) s += static_cast<char>(i * 7 % 256);
  return s;
}

TEST(FdSinkWin32, FileGetsExactlyTheBytesWritten) {
  TempFile file;
  const std::string bytes = awkwardBytes();
  {
    const int fd = file.open(GENERIC_WRITE, _O_WRONLY);
    ASSERT_GE(fd, 0);
    FdSink sink(fd);
    for (std::size_t at = 0, piece = 1; at < bytes.size(); at += piece, piece = piece * 5 + 1)
      ASSERT_TRUE(sink.write(bytes.data() + at, std::min(piece, bytes.size() - at)));
    _close(fd);
  }
  const std::string got = file.contents();
  EXPECT_EQ(got.size(), bytes.size());
  EXPECT_TRUE(got == bytes) << "no CR added, nothing dropped";
}

// A pipe hands on exactly the bytes written into it, Ctrl-Z and CR LF included, and its end, once the
// writer has closed it, is the end of the input, not a failure.
TEST(FdSourceWin32, PipeGivesItsBytesThenItsEnd) {
  HANDLE readEnd;
  HANDLE writeEnd;
  const std::string bytes = awkwardBytes().substr(0, 3000);  // within the pipe's buffer
  ASSERT_TRUE(CreatePipe(&readEnd, &writeEnd, nullptr, 65536));
  DWORD written = 0;
  ASSERT_TRUE(WriteFile(writeEnd, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr));
  ASSERT_EQ(written, bytes.size());
  CloseHandle(writeEnd);
  const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(readEnd), _O_RDONLY | _O_TEXT);
  ASSERT_GE(fd, 0);
  FdSource source(fd);
  std::string got;
  char buffer[700];
  std::ptrdiff_t n;
  while ((n = source.read(buffer, sizeof buffer)) > 0) got.append(buffer, static_cast<std::size_t>(n));
  EXPECT_EQ(n, 0) << source.failure();
  EXPECT_TRUE(got == bytes);
  _close(fd);
}

// The reason is the system's text for the error the call reported.
TEST(FdSinkWin32, ReportsAWriteThatFails) {
  TempFile file;
  const int fd = file.open(GENERIC_READ, _O_RDONLY);
  ASSERT_GE(fd, 0);
  FdSink sink(fd);
  EXPECT_FALSE(sink.write("x", 1));
  EXPECT_EQ(sink.failure(), systemMessage(ERROR_ACCESS_DENIED));
  _close(fd);
}

TEST(FdSourceWin32, ReportsAReadThatFails) {
  TempFile file;
  const int fd = file.open(GENERIC_WRITE, _O_WRONLY);
  ASSERT_GE(fd, 0);
  FdSource source(fd);
  char buffer[16];
  EXPECT_LT(source.read(buffer, sizeof buffer), 0);
  EXPECT_EQ(source.failure(), systemMessage(ERROR_ACCESS_DENIED));
  _close(fd);
}

TEST(SystemMessage, IsOneLineWithoutItsPeriodAndStays) {
  const std::string_view denied = systemMessage(ERROR_ACCESS_DENIED);
  ASSERT_FALSE(denied.empty());
  EXPECT_EQ(denied.find_first_of("\r\n"), std::string_view::npos) << denied;
  EXPECT_NE(denied.back(), '.') << denied;
  EXPECT_NE(systemMessage(ERROR_ACCESS_DENIED), systemMessage(ERROR_HANDLE_DISK_FULL));
  EXPECT_EQ(systemMessage(ERROR_ACCESS_DENIED), denied.data()) << "made once, kept";
  // A code with the customer bit, which the system has no text for.
  EXPECT_STREQ(systemMessage(0x2000ABCDu), "error 0x2000ABCD");
}

// A console is written and read in UTF-16: characters that its code page lacks arrive all the same.
// This needs a console; under Wine run from CTest there is none.
class ConsoleWin32 : public testing::Test {
 protected:
  void SetUp() override {
    input_ = CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                         OPEN_EXISTING, 0, nullptr);
    DWORD mode;
    if (input_ == INVALID_HANDLE_VALUE || !GetConsoleMode(input_, &mode))
      GTEST_SKIP() << "no console here: run app_tests.exe in a console to test it";
  }
  void TearDown() override {
    if (input_ != INVALID_HANDLE_VALUE) CloseHandle(input_);
  }
  HANDLE input_ = INVALID_HANDLE_VALUE;
};

TEST_F(ConsoleWin32, WritesCharactersOutsideItsCodePage) {
  // A screen buffer of its own, which is never shown, holds what was written.
  const HANDLE screen = CreateConsoleScreenBuffer(GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                                  nullptr, CONSOLE_TEXTMODE_BUFFER, nullptr);
  ASSERT_NE(screen, INVALID_HANDLE_VALUE);
  const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(screen), _O_WRONLY | _O_TEXT);
  ASSERT_GE(fd, 0);
  FdSink sink(fd);
  // é, then Ж cut between two writes, then ß: one cell each, wherever the console is.
  for (std::string_view piece : {"\xC3\xA9\xD0", "\x96", "\xC3\x9F!"})
    ASSERT_TRUE(sink.write(piece.data(), piece.size())) << sink.failure();
  wchar_t cells[4] = {};
  DWORD got = 0;
  ASSERT_TRUE(ReadConsoleOutputCharacterW(screen, cells, 4, COORD{0, 0}, &got));
  EXPECT_EQ(std::wstring(cells, got), L"\u00E9\u0416\u00DF!");
  _close(fd);
}

TEST_F(ConsoleWin32, ReadsTypedFullWidthDigitsAndEndsAtCtrlZ) {
  // Keys typed into the console's input: "１２", Enter, Ctrl-Z, Enter. Echo is off meanwhile, so that
  // they do not show on the console.
  DWORD mode;
  ASSERT_TRUE(GetConsoleMode(input_, &mode));
  SetConsoleMode(input_, (mode | ENABLE_LINE_INPUT) & ~ENABLE_ECHO_INPUT);
  FlushConsoleInputBuffer(input_);
  std::vector<INPUT_RECORD> keys;
  for (wchar_t c : std::wstring(L"\uFF11\uFF12\r\x1A\r")) {
    for (BOOL down : {TRUE, FALSE}) {
      INPUT_RECORD& key = keys.emplace_back();
      key.EventType = KEY_EVENT;
      key.Event.KeyEvent.bKeyDown = down;
      key.Event.KeyEvent.wRepeatCount = 1;
      key.Event.KeyEvent.wVirtualKeyCode = c == L'\r' ? VK_RETURN : 0;
      key.Event.KeyEvent.uChar.UnicodeChar = c;
    }
  }
  DWORD written = 0;
  ASSERT_TRUE(WriteConsoleInputW(input_, keys.data(), static_cast<DWORD>(keys.size()), &written));
  const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(input_), _O_RDONLY | _O_TEXT);
  ASSERT_GE(fd, 0);
  input_ = INVALID_HANDLE_VALUE;  // the descriptor has it now
  FdSource source(fd);
  std::string got;
  char buffer[5];  // less than a line, so that it takes several reads
  std::ptrdiff_t n;
  while ((n = source.read(buffer, sizeof buffer)) > 0) got.append(buffer, static_cast<std::size_t>(n));
  SetConsoleMode(reinterpret_cast<HANDLE>(_get_osfhandle(fd)), mode);
  _close(fd);
  EXPECT_EQ(n, 0) << source.failure();
  EXPECT_EQ(got, "\xEF\xBC\x91\xEF\xBC\x92\r\n");
}

}  // namespace
