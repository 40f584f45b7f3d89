// End-to-end benchmark: the three programs on large inputs, each against the cost of just moving its
// bytes, measured in the same rounds.
//
// Each scenario has a floor of its own, made of `cat` runs: `cat` of the input, and `cat` of the
// expected output into the same kind of destination (a new file, or a pipe into `cat > file`). How fast
// `cat` reads the expected file depends on how that file was written, so there are two floors, both
// timed in every round: the expected file written in 4 KiB pieces, as a program writing through stdio
// writes it (the floor the goals are set against), and written in one write(). A third line is the limit
// writer: this binary run as `--limit-writer`, which only puts the expected bytes into a new file in
// blocks of 256 KiB, reserving each block's space just before writing it, as the batch writes them; it
// reads nothing and computes nothing, so it is what any program must spend to write that file.
// Rounds interleave the runs so that a slow spell of the machine hits all of them alike; medians are
// compared, and min and max are shown for the spread. The scenarios:
//   - mailcode, answers of 200,000 mails from a file into a new file, pinned to one processor and to two
//     (the floor pinned the same way): the batch writes from a thread of its own where it has two;
//   - the same with a warning for every mail, standard error into a file of its own;
//   - mailcode into a pipe, read by `cat > file`, against `cat expected | cat > file`; and the same with
//     its answers coming through a pipe too (`cat answers | mailcode | cat > file`), against
//     `cat answers | cat > /dev/null` and `cat expected | cat > file`;
//   - mailcode-decode on the 200,000 codes, as code page 932 lines and as UTF-8 lines;
//   - mailcode-encode on the 200,000 lines of fields that the decoder prints;
//   - the start: one mail, against /bin/true, over many runs.
// Output files are new in every run: truncating last round's instead would make both sides pay for
// handing back its blocks, a cost of the file system, not of moving bytes.
//
// Speed must never buy a wrong byte, so every run's output (and standard error) is compared with a
// reference made in this process: the dialogue with a three-byte input buffer and a one-byte output
// buffer, which reads and writes almost byte by byte, and the decoder's and encoder's sessions over
// memory. The encoder's reference must give back the codes the decoder was given. The dialogue's
// reference must also agree with a model of the dialogue kept in this file (DialogueModel), which shares
// none of its code but the record's encoder and the texts of the banner and the warnings, so that a fault
// of the dialogue's own shows too.
//
// The build is run twice in every round, as two copies of its own: the second copy's median over the
// first's is the spread, how far two runs of the very same programs fall apart on this machine today.
// With --baseline OLD_MAILCODE, an older build (its mailcode-decode and mailcode-encode beside it) runs
// in the same rounds as well, and its median over the build's is shown beside that spread: a difference
// between two builds means something only where it is clearly wider than the spread.
//
// It also runs mailcode on one mail, ten thousand and a hundred thousand and prints the peak resident
// sizes, which must not grow with the input, since the program streams through fixed buffers.
//
// All runs are pinned: on a virtual machine the processors can differ in speed from one moment to the
// next, and a run placed on a slow one would count against whichever side it belonged to.
//
// Usage: e2e_bench MAILCODE [--baseline OLD_MAILCODE] [--mails N] [--rounds R] [--write-answers FILE [--misfits]]
// --write-answers only writes the generated answers to FILE (for profiling the program on them); --misfits
// makes them the answers with a warning for every mail.
// Exits 1 if an output differs from the reference, a program fails or its memory grows with the input;
// 2 on bad usage. The ratios themselves are reported, not enforced: they depend on the machine.

#include <fcntl.h>
#include <sched.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>
#include <algorithm>
#include <array>
#include <cerrno>
#include <cinttypes>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "decode_session.h"
#include "dialogue.h"
#include "encode_session.h"
#include "fd_streams.h"
#include "mail_record.h"
#include "memory_source.h"
#include "questions.h"
#include "texts.h"

extern char** environ;

namespace {

constexpr std::uint32_t ANSWER_SEED = 20240601;

// ---- the answers ----------------------------------------------------------------------------------

// The plainest model of what the dialogue must write for the answers below, kept apart from the
// dialogue's code: each question's text as the format gives it, each answer set into one record that
// lives through the whole run, each mail's code as the record's encoder makes it, and for an answer its
// field cannot hold, the warning. The program, the byte-by-byte reference and this must all agree, so a
// fault that the dialogue's quick and general ways share still shows.
class DialogueModel {
 public:
  DialogueModel() {
    for (const Text& t : texts::banner) out += t.cp932;
  }

  void ask(std::string_view question, Field f, std::int32_t v, long line, std::string_view label) {
    out += question;
    const std::int64_t most = (std::int64_t{1} << f.width) - 1;
    if (v < 0 || v > most) {
      const auto number = [](std::int64_t n) { return std::to_string(n); };
      // The message's words are the program's own (the dialogue's tests hold them to their text); how
      // they are put together, the line and the values are the model's.
      err += "mailcode: " + number(line);
      err += texts::line.cp932;
      err += label;
      err += texts::labelEnd.cp932;
      err += number(v);
      err += texts::notInField.cp932;
      err += number(most);
      err += texts::notInFieldWrite.cp932;
      err += number(v & most);
      err += texts::notInFieldEnd.cp932;
    }
    record.setField(f, v);
  }
  void code() {
    const CodeText& c = record.encode();
    out.append(c.data(), CODE_TEXT_BYTES);
    out += '\n';
  }

  std::string out, err;  // code page 932, as into a file
  MailRecord record;
};

class AnswerWriter {
 public:
  explicit AnswerWriter(std::uint32_t seed, bool misfits = false) : rng_(seed), misfits_(misfits) {}

  // Appends the answers of `mails` mails in the order the dialogue asks for them; every go-on answer
  // but the last is non-zero. With a model, tells it each question and answer.
  void mails(std::string& out, long mails, DialogueModel* model = nullptr) {
    DialogueModel ignored;
    DialogueModel& m = model != nullptr ? *model : ignored;
    const auto ask = [&](std::string_view question, Field f, std::int32_t v, std::string_view label = {}) {
      m.ask(question, f, v, line_, label);
      put(out, v);
    };
    for (long n = 0; n < mails; ++n) {
      const std::int32_t purpose = purposeAnswer();
      ask(text<"目的を入力してください\n0:私を助けて\n1:～を助けて\n2:～まで連れてって\n3:～が欲しい\n4:～を届けて\n">.cp932,
          field::purpose, purpose);
      m.record.setField(field::zero15, 0);
      ask(text<"ダンジョン番号を入力して下さい\n">.cp932, field::dungeon, fieldValue(7));
      ask(text<"階層を入力して下さい\n">.cp932, field::floor, fieldValue(7));
      ask(text<"救助の文面を入力して下さい(0-255)\n">.cp932, field::rescueText,
          misfits_ ? uniform(256, 65535) : fieldValue(8), text<"救助の文面">.cp932);
      ask(text<"メールの識別IDを入力して下さい(0-65535)\n">.cp932, field::mailId, fieldValue(16));
      ask(text<"依頼主を入力して下さい\n">.cp932, field::client, fieldValue(9));
      if (purpose == 2 || purpose == 3) ask(text<"対象ポケモンを入力して下さい\n">.cp932, field::target, fieldValue(9));
      if (purpose > 2) ask(text<"捜索するアイテムを入力して下さい\n">.cp932, field::searchItem, fieldValue(8));
      ask(text<"お礼の種類入力して下さい(0:ポケ、1:ポケ他、2:アイテム、3:アイテム他、9:ともだちエリア等)\n">.cp932,
          field::rewardType, rewardType());
      ask(text<"お礼アイテムを入力して下さい(ポケの場合無効)\n">.cp932, field::rewardItem, fieldValue(8));
      m.code();
      m.out += text<"続ける？(0で終了)\n">.cp932;
      put(out, n + 1 < mails ? goOn() : 0);
    }
  }

 private:
  int percent() { return static_cast<int>(rng_() % 100); }
  std::int32_t uniform(std::int32_t lo, std::int32_t hi) {
    return std::uniform_int_distribution<std::int32_t>(lo, hi)(rng_);
  }
  std::int32_t anyInt() {
    switch (rng_() % 8) {
      case 0:
        return INT32_MIN;
      case 1:
        return INT32_MAX;
      default:
        return static_cast<std::int32_t>(rng_());
    }
  }

  // Mostly the menu; also the numbers above it that the field still holds, which go as 4.
  std::int32_t purposeAnswer() { return percent() < 85 ? uniform(0, 4) : uniform(5, 7); }

  // Mostly the listed kinds; also the other values the field holds.
  std::int32_t rewardType() {
    static constexpr std::int32_t menu[] = {0, 1, 2, 3, 9};
    return percent() < 85 ? menu[rng_() % 5] : uniform(0, 15);
  }

  // Any value the field holds, small ones more often, as people's numbers are.
  std::int32_t fieldValue(int width) {
    const int p = percent();
    if (p < 40) return uniform(0, 9);
    if (p < 70) return uniform(0, std::min(999, (1 << width) - 1));
    return uniform(0, (1 << width) - 1);
  }

  std::int32_t goOn() {
    const int p = percent();
    if (p < 80) return 1;
    std::int32_t v = p < 90 ? uniform(-9, 99) : anyInt();
    return v == 0 ? 1 : v;
  }

  // The number with what a person or a script puts between answers: mostly a line feed, sometimes a
  // space (several answers on one line), a CRLF, indentation or an explicit plus sign.
  void put(std::string& out, std::int32_t v) {
    const int p = percent();
    if (p < 3) out += '\t';
    if (p >= 3 && p < 5) out += "  ";
    if (v >= 0 && p >= 5 && p < 7) out += '+';
    char digits[16];
    const int n = std::snprintf(digits, sizeof digits, "%" PRId32, v);
    out.append(digits, static_cast<std::size_t>(n));
    const int q = percent();
    if (q < 85)
      out += '\n';
    else if (q < 95)
      out += ' ';
    else
      out += "\r\n";
    if (q < 85 || q >= 95) ++line_;
  }

  std::mt19937 rng_;
  bool misfits_;
  long line_ = 1;  // of the next answer
};

// ---- the references: the sessions in this process -------------------------------------------------

class MemorySink final : public OutputSink {
 public:
  bool write(const char* data, std::size_t size) override {
    text.append(data, size);
    return true;
  }
  std::string text;
};

struct Reference {
  int status;
  std::string out;
  std::string err;
};

// The dialogue byte by byte.
Reference slowestPath(std::string_view input) {
  std::array<char, 3> in;  // the reader's minimum
  std::array<char, 1> out;
  DialogueOptions options;
  options.inputBuffer = in;
  options.outputBuffer = out;
  MemorySource source(input);
  MemorySink output;
  MemorySink errors;
  const int status = runDialogue(source, output, errors, options);
  return {status, std::move(output.text), std::move(errors.text)};
}

Reference decodeInProcess(std::string_view input) {
  MemorySource source(input);
  MemorySink output, errors;
  const int status = runDecode({}, source, output, errors);
  return {status, std::move(output.text), std::move(errors.text)};
}

Reference encodeInProcess(std::string_view input, Encoding encoding) {
  MemorySource source(input);
  MemorySink output, errors;
  EncodeOptions options;
  options.outputEncoding = encoding;
  const int status = runEncode({}, source, output, errors, options);
  return {status, std::move(output.text), std::move(errors.text)};
}

// The code lines of the dialogue's output: each is the line before a question whether to go on.
std::string codeLines(std::string_view dialogueOutput) {
  const std::string_view goOn = GoOnQuestion.lines[0].in(Encoding::Cp932);
  std::string codes;
  for (std::size_t at = dialogueOutput.find(goOn); at != std::string_view::npos && at >= 2;
       at = dialogueOutput.find(goOn, at + goOn.size())) {
    const std::size_t start = dialogueOutput.rfind('\n', at - 2) + 1;
    codes.append(dialogueOutput.substr(start, at - start));
  }
  return codes;
}

// ---- files and processes --------------------------------------------------------------------------

[[noreturn]] void fail(const char* what) {
  std::fprintf(stderr, "e2e: %s: %s\n", what, std::strerror(errno));
  std::exit(1);
}

// Writes `bytes` into a new file `path`, at most `piece` bytes a write.
void writeFile(const std::string& path, std::string_view bytes, std::size_t piece = SIZE_MAX) {
  ::unlink(path.c_str());
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  if (fd < 0) fail(path.c_str());
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), std::min(bytes.size(), piece));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) fail(path.c_str());
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  ::close(fd);
}

std::string readFile(const std::string& path) {
  std::string bytes;
  const int fd = ::open(path.c_str(), O_RDONLY);
  if (fd < 0) fail(path.c_str());
  struct stat st = {};
  if (::fstat(fd, &st) == 0) bytes.reserve(static_cast<std::size_t>(st.st_size));
  std::array<char, 1 << 16> chunk;
  for (;;) {
    const ssize_t n = ::read(fd, chunk.data(), chunk.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) fail(path.c_str());
    if (n == 0) break;
    bytes.append(chunk.data(), static_cast<std::size_t>(n));
  }
  ::close(fd);
  return bytes;
}

double nowMs() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

struct Run {
  double ms;
  int status;  // exit status (of the first process of a pipe), or -1 if it did not exit normally
};

// One process of a run: its arguments and where its standard streams come from; an empty name keeps
// ours, and the pipe of a two-process run is set up by spawnRun.
struct Command {
  std::vector<const char*> argv;
  std::string in, out, err;
};

// The pipes are made close-on-exec, so a child keeps only the ends it is given as standard streams.
pid_t start(const Command& c, int pipeIn, int pipeOut) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (pipeIn >= 0)
    posix_spawn_file_actions_adddup2(&actions, pipeIn, 0);
  else if (!c.in.empty())
    posix_spawn_file_actions_addopen(&actions, 0, c.in.c_str(), O_RDONLY, 0);
  if (pipeOut >= 0)
    posix_spawn_file_actions_adddup2(&actions, pipeOut, 1);
  else if (!c.out.empty())
    posix_spawn_file_actions_addopen(&actions, 1, c.out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  if (!c.err.empty()) posix_spawn_file_actions_addopen(&actions, 2, c.err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  std::vector<char*> args;
  for (const char* a : c.argv) args.push_back(const_cast<char*>(a));
  args.push_back(nullptr);
  pid_t pid = 0;
  const int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) {
    errno = rc;
    fail(args[0]);
  }
  return pid;
}

int waitFor(pid_t pid) {
  int wstatus = 0;
  while (::waitpid(pid, &wstatus, 0) < 0)
    if (errno != EINTR) fail("waitpid");
  return WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1;
}

// Runs the commands as one pipeline, each one's standard output into the next one's standard input, and
// waits for all of it. The status is that of the command at `measured`; any other one that fails makes
// it -1. The output files are removed first, so that each run writes a new one.
Run spawnPipeline(const std::vector<const Command*>& pipeline, std::size_t measured) {
  for (const Command* c : pipeline) {
    if (!c->out.empty() && c->out != "/dev/null") ::unlink(c->out.c_str());
    if (!c->err.empty() && c->err != "/dev/null") ::unlink(c->err.c_str());
  }
  // Every run starts on a quiet file system: dirty pages left by earlier runs would otherwise be
  // written out on another processor during the timed run, charging one run for another's work.
  ::sync();
  const double t0 = nowMs();
  std::vector<pid_t> pids;
  int in = -1;
  for (std::size_t i = 0; i < pipeline.size(); ++i) {
    int fds[2] = {-1, -1};
    const bool last = i + 1 == pipeline.size();
    if (!last && ::pipe2(fds, O_CLOEXEC) != 0) fail("pipe");
    pids.push_back(start(*pipeline[i], in, fds[1]));
    if (in >= 0) ::close(in);
    if (!last) ::close(fds[1]);
    in = fds[0];
  }
  int status = 0;
  bool othersFine = true;
  for (std::size_t i = 0; i < pids.size(); ++i) {
    const int s = waitFor(pids[i]);
    if (i == measured)
      status = s;
    else if (s != 0)
      othersFine = false;
  }
  return {nowMs() - t0, othersFine ? status : -1};
}

// Runs `first`, or `first | second` when a second is given; the status is the first one's.
Run spawnRun(const Command& first, const Command* second = nullptr) {
  return second == nullptr ? spawnPipeline({&first}, 0) : spawnPipeline({&first, second}, 0);
}

// The limit writer: puts the bytes of the first file into standard output and those of the second, if
// given, into standard error, in blocks of LIMIT_BLOCK bytes, each block's space reserved (where the
// system has a way) just before it is written. The files are mapped, not read, so that the bytes cost
// no copy of their own before the write's.
constexpr std::size_t LIMIT_BLOCK = 256 * 1024;
int limitWriter(int files, char** paths) {
  for (int i = 0; i < files; ++i) {
    const int to = 1 + i;
    const int fd = ::open(paths[i], O_RDONLY);
    struct stat st = {};
    if (fd < 0 || ::fstat(fd, &st) != 0) return 1;
    const auto size = static_cast<std::size_t>(st.st_size);
    if (size == 0) continue;
    int flags = MAP_PRIVATE;
#ifdef MAP_POPULATE
    flags |= MAP_POPULATE;
#endif
    void* map = ::mmap(nullptr, size, PROT_READ, flags, fd, 0);
    if (map == MAP_FAILED) return 1;
    const char* bytes = static_cast<const char*>(map);
    for (std::size_t at = 0; at < size;) {
      const std::size_t block = std::min(LIMIT_BLOCK, size - at);
#if defined(__linux__) && defined(FALLOC_FL_KEEP_SIZE)
      (void)::fallocate(to, FALLOC_FL_KEEP_SIZE, static_cast<off_t>(at), static_cast<off_t>(block));
#endif
      for (std::size_t done = 0; done < block;) {
        const ssize_t n = ::write(to, bytes + at + done, block - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return 1;
        done += static_cast<std::size_t>(n);
      }
      at += block;
    }
    ::munmap(map, size);
    ::close(fd);
  }
  return 0;
}

// Pins this process, and so everything it starts from now on, to the first `count` processors of the
// ones it was given at the start.
cpu_set_t given;
void pinTo(int count) {
  cpu_set_t set;
  CPU_ZERO(&set);
  int n = 0;
  for (int cpu = 0; cpu < CPU_SETSIZE && n < count; ++cpu)
    if (CPU_ISSET(cpu, &given)) {
      CPU_SET(cpu, &set);
      ++n;
    }
  if (n < count || sched_setaffinity(0, sizeof set, &set) != 0)
    std::fprintf(stderr, "e2e: could not pin to %d processors\n", count);
}

// Peak resident memory of a child counts the memory of the process it was spawned from as well, since
// the kernel keeps the high-water mark across exec. This process holds hundreds of megabytes of answers
// and reference output, so the program is started by a fresh, small copy of this binary instead
// (`--peak-rss-of`), which forks and execs it and prints the child's ru_maxrss in kilobytes.
int peakRssHelper(const char* program, const char* input) {
  const pid_t pid = ::fork();
  if (pid < 0) return 1;
  if (pid == 0) {
    const int in = ::open(input, O_RDONLY);
    const int out = ::open("/dev/null", O_WRONLY);
    if (in < 0 || out < 0 || ::dup2(in, 0) < 0 || ::dup2(out, 1) < 0) ::_exit(127);
    ::execl(program, program, static_cast<char*>(nullptr));
    ::_exit(127);
  }
  int wstatus = 0;
  rusage usage{};
  while (::wait4(pid, &wstatus, 0, &usage) < 0)
    if (errno != EINTR) return 1;
  std::printf("%ld %d\n", usage.ru_maxrss, WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1);
  return 0;
}

struct Peak {
  long kb;
  int status;
};

// The least of a few runs: the peak of the same run moves by some pages from one start to the next (where
// the loader happens to place things), and the least is the figure that repeats.
Peak peakRss(const char* self, const char* program, const std::string& input, const std::string& report) {
  Peak least{-1, 0};
  for (int i = 0; i < 5; ++i) {
    spawnRun({{self, "--peak-rss-of", program, input.c_str()}, "/dev/null", report, ""});
    Peak p{-1, -1};
    if (std::sscanf(readFile(report).c_str(), "%ld %d", &p.kb, &p.status) != 2 || p.kb < 0) return {-1, -1};
    if (p.status != 0) return p;
    if (least.kb < 0 || p.kb < least.kb) least = p;
  }
  return least;
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const std::size_t n = v.size();
  return n % 2 == 1 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

double megabytes(std::size_t bytes) { return static_cast<double>(bytes) / 1e6; }

long parseCount(const char* s, const char* what) {
  char* end = nullptr;
  const long v = std::strtol(s, &end, 10);
  if (end == s || *end != '\0' || v < 1) {
    std::fprintf(stderr, "e2e: bad %s: %s\n", what, s);
    std::exit(2);
  }
  return v;
}

// The programs of one build: mailcode, and the decoder and encoder beside it.
struct Build {
  std::string mailcode, decode, encode;
};
Build buildOf(const std::string& mailcode) {
  const std::size_t slash = mailcode.rfind('/');
  const std::string dir = slash == std::string::npos ? "." : mailcode.substr(0, slash);
  return {mailcode, dir + "/mailcode-decode", dir + "/mailcode-encode"};
}

// Times of one side of a scenario over the rounds.
struct Times {
  std::vector<double> ms;
  void add(double t) { ms.push_back(t); }
  double med() const { return median(ms); }
  double min() const { return *std::min_element(ms.begin(), ms.end()); }
  double max() const { return *std::max_element(ms.begin(), ms.end()); }
};

// The median of each run's time over that of the floor's run just before it in its round. Where the
// machine's speed drifts from one moment to the next, as a shared virtual machine's does, two runs close
// together mostly share it; the ratio of the two medians does not always.
double pairedRatio(const Times& runs, const Times& floor) {
  std::vector<double> ratios;
  for (std::size_t i = 0; i < runs.ms.size() && i < floor.ms.size(); ++i) ratios.push_back(runs.ms[i] / floor.ms[i]);
  return median(ratios);
}

// A scenario: how to run a build's program, its floor and the limit writer, and what the program must
// write.
struct Scenario {
  const char* name;
  double goal;       // the ratio to the floor (4 KiB pieces) aimed at; 0 where none is set
  double limitGoal;  // the ratio to the limit writer aimed at; 0 where none is set
  int processors;    // what every run of it is pinned to
  int repeats;       // runs of each side per round, for the short ones
  std::function<Run(const Build&)> program;
  std::function<double(bool pieces)> floor;  // with the expected file written in 4 KiB pieces, or in one write
  std::function<Run()> limit;                // the limit writer into the same files; empty where there is none
  const Reference* expected;                 // what the program writes into `out` and `err`; null: nothing to compare
  std::string out, err;
  Times programTimes{}, selfTimes{}, baselineTimes{}, floorTimes{}, oneWriteFloorTimes{}, limitTimes{};
};

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::string_view(argv[1]) == "--peak-rss-of") return peakRssHelper(argv[2], argv[3]);
  if ((argc == 3 || argc == 4) && std::string_view(argv[1]) == "--limit-writer") return limitWriter(argc - 2, argv + 2);
  if (argc < 2) {
    std::fprintf(stderr,
                 "usage: %s MAILCODE [--baseline OLD_MAILCODE] [--mails N] [--rounds R] [--only WORD]... "
                 "[--write-answers FILE [--misfits]]\n",
                 argv[0]);
    return 2;
  }
  Build build = buildOf(argv[1]);
  std::optional<Build> baseline;
  long mails = 200000;
  long rounds = 11;  // more than the least of 5, for a steady median on a busy machine
  const char* answersFile = nullptr;
  bool misfits = false;
  std::vector<std::string_view> only;  // scenarios whose names hold one of these words; all if none
  for (int i = 2; i < argc; ++i) {
    const std::string_view a = argv[i];
    if (a == "--mails" && i + 1 < argc)
      mails = parseCount(argv[++i], "mail count");
    else if (a == "--rounds" && i + 1 < argc)
      rounds = parseCount(argv[++i], "round count");
    else if (a == "--baseline" && i + 1 < argc)
      baseline = buildOf(argv[++i]);
    else if (a == "--misfits")
      misfits = true;
    else if (a == "--write-answers" && i + 1 < argc)
      answersFile = argv[++i];
    else if (a == "--only" && i + 1 < argc)
      only.emplace_back(argv[++i]);
    else {
      std::fprintf(stderr, "e2e: unknown argument %s\n", argv[i]);
      return 2;
    }
  }

  if (answersFile != nullptr) {
    std::string input;
    AnswerWriter(ANSWER_SEED, misfits).mails(input, mails);
    writeFile(answersFile, input);
    return 0;
  }

  if (sched_getaffinity(0, sizeof given, &given) != 0) fail("sched_getaffinity");

  const char* tmp = std::getenv("TMPDIR");
  std::string dirTemplate = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/mailcode-e2e-XXXXXX";
  if (::mkdtemp(dirTemplate.data()) == nullptr) fail("mkdtemp");
  const std::string dir = dirTemplate;
  std::vector<std::string> files;
  const auto path = [&](const char* name) { return files.emplace_back(dir + "/" + name); };
  // The programs are timed as copies, written anew in one go as an installer writes them: a file
  // just written by the linker starts measurably slower, and the two builds must start alike.
  const auto copyOf = [&](const Build& b, const char* prefix) {
    Build copy;
    for (const auto& [from, to, name] :
         {std::tuple{&b.mailcode, &copy.mailcode, "mailcode"}, std::tuple{&b.decode, &copy.decode, "mailcode-decode"},
          std::tuple{&b.encode, &copy.encode, "mailcode-encode"}}) {
      *to = files.emplace_back(dir + "/" + prefix + name);
      writeFile(*to, readFile(*from));
      if (::chmod(to->c_str(), 0700) != 0) fail(to->c_str());
    }
    return copy;
  };
  build = copyOf(build, "");
  const Build self = copyOf(build, "self-");
  if (baseline) baseline = copyOf(*baseline, "baseline-");
  const std::string answersPath = path("answers"), misfitsPath = path("misfits"), onePath = path("one-mail");
  const std::string cp932Path = path("codes-cp932"), utf8Path = path("codes-utf8"), fieldsPath = path("fields");
  const std::string outPath = path("out"), errPath = path("err"), copyPath = path("copy");
  const std::string expectedPath = path("expected"), expectedErrPath = path("expected-err");
  const std::string& selfPath = argv[0];

  // The inputs and what each program must make of them.
  std::string answers, misfitAnswers, oneMail;
  DialogueModel model, misfitModel;
  AnswerWriter(ANSWER_SEED).mails(answers, mails, &model);
  AnswerWriter(ANSWER_SEED, true).mails(misfitAnswers, mails, &misfitModel);
  AnswerWriter(ANSWER_SEED).mails(oneMail, 1);
  const Reference dialogueRef = slowestPath(answers);
  const Reference misfitRef = slowestPath(misfitAnswers);
  bool identical = true;
  for (const auto& [ref, m, name] : {std::tuple{&dialogueRef, &model, "answers"},
                                     std::tuple{&misfitRef, &misfitModel, "answers with a warning every mail"}})
    if (ref->status != 0 || ref->out != m->out || ref->err != m->err) {
      std::fprintf(stderr, "e2e: the dialogue does not write what the model of it writes for the %s\n", name);
      identical = false;
    }
  const std::string codesCp932 = codeLines(dialogueRef.out);
  const Reference decodeRef = decodeInProcess(codesCp932);
  const std::string& fields = decodeRef.out;
  const Reference encodeRef = encodeInProcess(fields, Encoding::Cp932);
  const std::string codesUtf8 = encodeInProcess(fields, Encoding::Utf8).out;
  const Reference decodeUtf8Ref = decodeInProcess(codesUtf8);
  if (encodeRef.out != codesCp932 || decodeUtf8Ref.out != decodeRef.out) {
    std::fprintf(stderr, "e2e: the in-process encoder does not give back the decoded codes\n");
    identical = false;
  }
  const Reference noReference{0, {}, {}};
  writeFile(answersPath, answers);
  writeFile(misfitsPath, misfitAnswers);
  writeFile(onePath, oneMail);
  writeFile(cp932Path, codesCp932);
  writeFile(utf8Path, codesUtf8);
  writeFile(fieldsPath, fields);

  // The floor of a batch: reading its input (through a pipe where the program's comes through one), and
  // writing its expected output (and errors) anew, that file written in 4 KiB pieces or in one write.
  constexpr std::size_t STDIO_PIECE = 4096;
  const auto copyFloor = [&](const std::string& input, const Reference& ref, bool pipeOut, bool pipeIn = false) {
    return [&, input, pipeOut, pipeIn](bool pieces) {
      const std::size_t piece = pieces ? STDIO_PIECE : SIZE_MAX;
      writeFile(expectedPath, ref.out, piece);
      if (!ref.err.empty()) writeFile(expectedErrPath, ref.err, piece);
      const Command in{{"cat", input.c_str()}, "", pipeIn ? "" : "/dev/null", ""};
      const Command drain{{"cat"}, "", "/dev/null", ""};
      double ms = (pipeIn ? spawnRun(in, &drain) : spawnRun(in)).ms;
      const Command out{{"cat", expectedPath.c_str()}, "", pipeOut ? "" : copyPath, ""};
      const Command reader{{"cat"}, "", copyPath, ""};
      ms += (pipeOut ? spawnRun(out, &reader) : spawnRun(out)).ms;
      if (!ref.err.empty()) ms += spawnRun({{"cat", expectedErrPath.c_str()}, "", errPath, ""}).ms;
      return ms;
    };
  };
  // `program` is a Build member (&Build::mailcode): taken as auto, as the two clang-formats of Debian 12
  // and 13 lay out a pointer-to-member type each their own way.
  const auto batch = [&](const std::string& input, bool errorsApart, auto program) {
    return [&, input, errorsApart, program](const Build& b) {
      return spawnRun({{std::invoke(program, b).c_str()}, input, outPath, errorsApart ? errPath : std::string()});
    };
  };
  const auto piped = [&](const Build& b) {
    const Command reader{{"cat"}, "", outPath, ""};
    return spawnRun({{b.mailcode.c_str()}, answersPath, "", errPath}, &reader);
  };
  const auto pipedBothWays = [&](const Build& b) {
    const Command writer{{"cat", answersPath.c_str()}, "", "", ""};
    const Command program{{b.mailcode.c_str()}, "", "", errPath};
    const Command reader{{"cat"}, "", outPath, ""};
    return spawnPipeline({&writer, &program, &reader}, 1);
  };
  // The limit writer into the files the program writes, from the expected files written in one go.
  const auto limitOf = [&](const Reference& ref) {
    return [&] {
      writeFile(expectedPath, ref.out);
      std::vector<const char*> argv{selfPath.c_str(), "--limit-writer", expectedPath.c_str()};
      if (!ref.err.empty()) {
        writeFile(expectedErrPath, ref.err);
        argv.push_back(expectedErrPath.c_str());
      }
      return spawnRun({argv, "/dev/null", outPath, errPath});
    };
  };
  const auto oneMailRuns = [&](const Build& b) {
    return spawnRun({{b.mailcode.c_str()}, onePath, "/dev/null", "/dev/null"});
  };
  const auto trueRuns = [&](bool) { return spawnRun({{"/bin/true"}, onePath, "/dev/null", "/dev/null"}).ms; };

  std::vector<Scenario> scenarios;
  const auto add = [&](Scenario s) {
    const std::string_view name = s.name;
    const auto named = [&](std::string_view word) { return name.find(word) != std::string_view::npos; };
    if (only.empty() || std::any_of(only.begin(), only.end(), named)) scenarios.push_back(std::move(s));
  };
  add({.name = "mailcode, file into a new file, 2 processors",
       .goal = 0.55,
       .limitGoal = 1.15,
       .processors = 2,
       .repeats = 1,
       .program = batch(answersPath, true, &Build::mailcode),
       .floor = copyFloor(answersPath, dialogueRef, false),
       .limit = limitOf(dialogueRef),
       .expected = &dialogueRef,
       .out = outPath,
       .err = errPath});
  add({.name = "mailcode, file into a new file, 1 processor",
       .goal = 0.66,
       .limitGoal = 1.6,
       .processors = 1,
       .repeats = 1,
       .program = batch(answersPath, true, &Build::mailcode),
       .floor = copyFloor(answersPath, dialogueRef, false),
       .limit = limitOf(dialogueRef),
       .expected = &dialogueRef,
       .out = outPath,
       .err = errPath});
  add({.name = "mailcode, a warning every mail, errors into a file of their own",
       .goal = 1.0,
       .limitGoal = 0,
       .processors = 2,
       .repeats = 1,
       .program = batch(misfitsPath, true, &Build::mailcode),
       .floor = copyFloor(misfitsPath, misfitRef, false),
       .limit = limitOf(misfitRef),
       .expected = &misfitRef,
       .out = outPath,
       .err = errPath});
  add({.name = "mailcode, from a file into a pipe | cat > file",
       .goal = 1.0,
       .limitGoal = 0,
       .processors = 2,
       .repeats = 1,
       .program = piped,
       .floor = copyFloor(answersPath, dialogueRef, true),
       .limit = {},
       .expected = &dialogueRef,
       .out = outPath,
       .err = errPath});
  add({.name = "mailcode, cat answers | mailcode | cat > file",
       .goal = 1.0,
       .limitGoal = 0,
       .processors = 2,
       .repeats = 1,
       .program = pipedBothWays,
       .floor = copyFloor(answersPath, dialogueRef, true, true),
       .limit = {},
       .expected = &dialogueRef,
       .out = outPath,
       .err = errPath});
  add({.name = "mailcode-decode, code page 932 lines",
       .goal = 1.3,
       .limitGoal = 0,
       .processors = 2,
       .repeats = 1,
       .program = batch(cp932Path, true, &Build::decode),
       .floor = copyFloor(cp932Path, decodeRef, false),
       .limit = limitOf(decodeRef),
       .expected = &decodeRef,
       .out = outPath,
       .err = errPath});
  add({.name = "mailcode-decode, UTF-8 lines",
       .goal = 1.5,
       .limitGoal = 0,
       .processors = 2,
       .repeats = 1,
       .program = batch(utf8Path, true, &Build::decode),
       .floor = copyFloor(utf8Path, decodeUtf8Ref, false),
       .limit = limitOf(decodeUtf8Ref),
       .expected = &decodeUtf8Ref,
       .out = outPath,
       .err = errPath});
  add({.name = "mailcode-encode",
       .goal = 2.0,
       .limitGoal = 0,
       .processors = 2,
       .repeats = 1,
       .program = batch(fieldsPath, true, &Build::encode),
       .floor = copyFloor(fieldsPath, encodeRef, false),
       .limit = limitOf(encodeRef),
       .expected = &encodeRef,
       .out = outPath,
       .err = errPath});
  add({.name = "mailcode, one mail, against /bin/true",
       .goal = 1.1,
       .limitGoal = 0,
       .processors = 2,
       .repeats = 50,
       .program = oneMailRuns,
       .floor = trueRuns,
       .limit = {},
       .expected = nullptr,
       .out = {},
       .err = {}});
  const auto check = [&](const Scenario& s, const Run& run, const char* which, long round) {
    const Reference& ref = s.expected != nullptr ? *s.expected : noReference;
    const bool same = s.expected == nullptr
                          ? run.status == 0
                          : run.status == ref.status && readFile(s.out) == ref.out && readFile(s.err) == ref.err;
    if (!same) {
      std::fprintf(stderr, "e2e: %s, round %ld (%s): output differs from the reference (status %d, expected %d)\n",
                   s.name, round + 1, which, run.status, ref.status);
      identical = false;
    }
  };
  struct Side {
    const Build* build;
    Times Scenario::*times;
    const char* which;
  };
  std::vector<Side> sides{{&build, &Scenario::programTimes, "program"}, {&self, &Scenario::selfTimes, "self"}};
  if (baseline) sides.push_back({&*baseline, &Scenario::baselineTimes, "baseline"});
  for (long r = 0; r < rounds; ++r) {
    for (Scenario& s : scenarios) {
      pinTo(s.processors);
      for (int k = 0; k < s.repeats; ++k) {
        s.floorTimes.add(s.floor(true));
        if (s.expected != nullptr) s.oneWriteFloorTimes.add(s.floor(false));
        if (s.limit) {
          const Run limit = s.limit();
          if (limit.status != 0 || readFile(s.out) != s.expected->out || readFile(s.err) != s.expected->err) {
            std::fprintf(stderr, "e2e: %s, round %ld: the limit writer did not write the expected files\n", s.name,
                         r + 1);
            identical = false;
          }
          s.limitTimes.add(limit.ms);
        }
        // The builds take turns at coming first, so that none always follows the floor's run.
        for (std::size_t i = 0; i < sides.size(); ++i) {
          const Side& side = sides[(static_cast<std::size_t>(r + k) + i) % sides.size()];
          const Run run = s.program(*side.build);
          check(s, run, side.which, r);
          (s.*side.times).add(run.ms);
        }
      }
    }
  }

  // Peak memory for one mail, ten thousand and a hundred thousand. One mail touches only the first
  // pages of the fixed input and output buffers; once both have been filled (the input buffer after
  // about 1,500 mails, the output block after about 570) everything is in use, and from there
  // on the peak must not move. Between any two runs of the same input it still moves (which pages of
  // the shared libraries a fault maps in with its neighbours depends on what the page cache holds, and
  // a batch run's writer thread starts its stack at a moment of its own), so the least of several runs
  // is taken, and half a megabyte is allowed: a leak of six bytes a mail would still show over the
  // 90,000 mails between the two.
  pinTo(2);
  const std::string mediumPath = path("some-mails"), largePath = path("many-mails"), reportPath = path("peak");
  std::string some, many;
  AnswerWriter(7).mails(some, 10000);
  AnswerWriter(7).mails(many, 100000);
  writeFile(mediumPath, some);
  writeFile(largePath, many);
  const Peak small = peakRss(argv[0], build.mailcode.c_str(), onePath, reportPath);
  const Peak medium = peakRss(argv[0], build.mailcode.c_str(), mediumPath, reportPath);
  const Peak large = peakRss(argv[0], build.mailcode.c_str(), largePath, reportPath);
  // What the measurement itself leaves in the figure: a child that does nothing, started the same way.
  const Peak idle = peakRss(argv[0], "/bin/true", onePath, reportPath);
  constexpr long RSS_NOISE_KB = 512;
  const bool flat = small.kb > 0 && large.kb <= std::max(small.kb, medium.kb) + RSS_NOISE_KB;

  for (const std::string& f : files) ::unlink(f.c_str());
  ::rmdir(dir.c_str());

  std::printf(
      "e2e: %ld mails, %.1fMB of answers, %.1fMB of output; %ld rounds. Medians [min-max of the runs]; ratio = median "
      "program / median floor (the expected file written in 4 KiB pieces), paired = median of each run over the "
      "floor's run just before it in its round; self = the same build's second copy over the first (the spread)\n",
      mails, megabytes(answers.size()), megabytes(dialogueRef.out.size()), rounds);
  const auto times = [](const Times& t) {
    char text[48];
    std::snprintf(text, sizeof text, "%.1fms [%.1f-%.1f]", t.med(), t.min(), t.max());
    return std::string(text);
  };
  const auto goalText = [](double goal) {
    char text[32] = "no goal set";
    if (goal > 0) std::snprintf(text, sizeof text, "goal <= %.2f", goal);
    return std::string(text);
  };
  for (const Scenario& s : scenarios) {
    const double floor = s.floorTimes.med();
    std::printf("e2e: %s\n", s.name);
    std::printf("e2e:   program  %-22s ratio=%.2f (%s) paired=%.2f", times(s.programTimes).c_str(),
                s.programTimes.med() / floor, goalText(s.goal).c_str(), pairedRatio(s.programTimes, s.floorTimes));
    if (!s.oneWriteFloorTimes.ms.empty())
      std::printf(" | over the one-write floor %.2f", s.programTimes.med() / s.oneWriteFloorTimes.med());
    if (!s.limitTimes.ms.empty())
      std::printf(" | over the limit %.2f (%s)", s.programTimes.med() / s.limitTimes.med(),
                  goalText(s.limitGoal).c_str());
    std::printf("\n");
    std::printf("e2e:   self     %-22s ratio=%.2f self=%.3f\n", times(s.selfTimes).c_str(), s.selfTimes.med() / floor,
                s.selfTimes.med() / s.programTimes.med());
    if (baseline)
      std::printf("e2e:   baseline %-22s ratio=%.2f paired=%.2f baseline/program=%.3f\n",
                  times(s.baselineTimes).c_str(), s.baselineTimes.med() / floor,
                  pairedRatio(s.baselineTimes, s.floorTimes), s.baselineTimes.med() / s.programTimes.med());
    std::printf("e2e:   floor    %-22s", times(s.floorTimes).c_str());
    if (!s.oneWriteFloorTimes.ms.empty()) std::printf(" one-write floor %s", times(s.oneWriteFloorTimes).c_str());
    if (!s.limitTimes.ms.empty()) std::printf(" limit writer %s", times(s.limitTimes).c_str());
    std::printf("\n");
  }
  std::printf("e2e: peak RSS one mail=%ldKB 10000 mails=%ldKB 100000 mails=%ldKB (%s; /bin/true measures %ldKB)\n",
              small.kb, medium.kb, large.kb, flat ? "no growth" : "GROWS WITH THE INPUT", idle.kb);
  std::printf("e2e: %s\n", identical ? "output identical" : "OUTPUT DIFFERS");
  const bool ran = small.status == 0 && medium.status == 0 && large.status == 0;
  if (!ran) std::fprintf(stderr, "e2e: the program failed in the memory runs\n");
  return identical && ran && flat ? 0 : 1;
}
