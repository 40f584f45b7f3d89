// End-to-end benchmark: a file of answers for many random mails on standard input, codes to a file.
//
// The program is timed against the cost of just moving its bytes: `cat` of the same input, and `cat` of
// the program's own output into a file, measured in the same rounds. Rounds interleave the runs so that
// a slow spell of the machine hits all of them alike; the medians are compared.
//
// Both the program and the copy write into a file that does not exist yet: each output file is removed
// before its timed run. Truncating last round's file instead would make both runs pay for handing back
// its blocks, a cost of the file system, not of moving bytes, which would add the same constant to both
// sides and flatter the ratio. That overwrite figure is still measured and shown on its own line, as it
// is what a user rerunning the program into the same file sees.
//
// Speed must never buy a wrong byte, so every round's output is compared with a copy made in this
// process by the slowest obvious path: the dialogue with a three-byte input buffer and a one-byte
// output buffer, which reads and writes almost byte by byte.
//
// It also runs the program on one mail, ten thousand and a hundred thousand and prints the peak resident
// sizes, which must not grow with the input, since the program streams through fixed buffers.
//
// All runs are pinned to two processors, the one the benchmark starts on and the next: on a virtual
// machine the processors can differ in speed from one moment to the next, and a run placed on a slow
// one would count against whichever side it belonged to. Two, as a batch run writes from a thread of
// its own.
//
// The answers fit their fields, as real answers do. --misfits puts a rescue text its field cannot hold
// into every mail, so that each mail gets a warning, to see what warnings cost.
//
// Usage: e2e_bench MAILCODE [--mails N] [--rounds R] [--each-round] [--misfits] [--write-answers FILE]
// --write-answers only writes the generated answers to FILE (for profiling the program on them).
// Exits 1 if an output differs from the reference, the program fails or its memory grows with the input;
// 2 on bad usage. The ratio itself is reported, not enforced: it depends on the machine.

#include <fcntl.h>
#include <sched.h>
#include <spawn.h>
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
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "dialogue.h"
#include "fd_streams.h"
#include "memory_source.h"

extern char** environ;

namespace {

constexpr std::uint32_t ANSWER_SEED = 20240601;

// ---- the answers ----------------------------------------------------------------------------------

class AnswerWriter {
 public:
  explicit AnswerWriter(std::uint32_t seed, bool misfits = false) : rng_(seed), misfits_(misfits) {}

  // Appends the answers of `mails` mails in the order the dialogue asks for them; every go-on answer
  // but the last is non-zero.
  void mails(std::string& out, long mails) {
    for (long m = 0; m < mails; ++m) {
      const std::int32_t purpose = purposeAnswer();
      put(out, purpose);
      put(out, fieldValue(7));   // dungeon
      put(out, fieldValue(7));   // floor
      put(out, misfits_ ? uniform(256, 65535) : fieldValue(8));  // rescueText
      put(out, fieldValue(16));  // mailId
      put(out, fieldValue(9));   // client
      if (purpose == 2 || purpose == 3) put(out, fieldValue(9));  // target
      if (purpose > 2) put(out, fieldValue(8));                   // searchItem
      put(out, rewardType());
      put(out, fieldValue(8));  // rewardItem
      put(out, m + 1 < mails ? goOn() : 0);
    }
  }

 private:
  int percent() { return static_cast<int>(rng_() % 100); }
  std::int32_t uniform(std::int32_t lo, std::int32_t hi) {
    return std::uniform_int_distribution<std::int32_t>(lo, hi)(rng_);
  }
  std::int32_t anyInt() {
    switch (rng_() % 8) {
      case 0: return INT32_MIN;
      case 1: return INT32_MAX;
      default: return static_cast<std::int32_t>(rng_());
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
  }

  std::mt19937 rng_;
  bool misfits_;
};

// ---- the reference: the dialogue in this process, byte by byte ------------------------------------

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

// ---- files and processes --------------------------------------------------------------------------

[[noreturn]] void fail(const char* what) {
  std::fprintf(stderr, "e2e: %s: %s\n", what, std::strerror(errno));
  std::exit(1);
}

void writeFile(const std::string& path, std::string_view bytes) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  if (fd < 0) fail(path.c_str());
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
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
  struct stat st {};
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
  int status;  // exit status, or -1 if the process did not exit normally
};

// Runs `argv` with standard input, output and error taken from the named files (error may be empty to
// keep ours) and waits for it.
Run spawn(const std::vector<const char*>& argv, const std::string& in, const std::string& out,
          const std::string& err = {}) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, in.c_str(), O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  if (!err.empty()) posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  std::vector<char*> args;
  for (const char* a : argv) args.push_back(const_cast<char*>(a));
  args.push_back(nullptr);

  // Every run starts on a quiet file system: dirty pages left by earlier runs (the close of a truncated
  // file starts their write-back at once) would otherwise be written out on the other core during the
  // timed run, charging one run for another's work.
  ::sync();
  const double start = nowMs();
  pid_t pid = 0;
  const int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) {
    errno = rc;
    fail(args[0]);
  }
  int wstatus = 0;
  while (::waitpid(pid, &wstatus, 0) < 0)
    if (errno != EINTR) fail("waitpid");
  const double ms = nowMs() - start;
  return {ms, WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1};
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
    spawn({self, "--peak-rss-of", program, input.c_str()}, "/dev/null", report);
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

}  // namespace

// Pins the benchmark, and so every run it starts, to the processor it runs on and the next one it may
// use: the same two for every run, as on a two-core machine, where the program can write in the
// background while it computes.
void pinToTwoProcessors() {
  cpu_set_t allowed;
  const int cpu = sched_getcpu();
  if (cpu < 0 || sched_getaffinity(0, sizeof allowed, &allowed) != 0) return;
  cpu_set_t two;
  CPU_ZERO(&two);
  CPU_SET(cpu, &two);
  for (int i = 1; i < CPU_SETSIZE; ++i) {
    const int other = (cpu + i) % CPU_SETSIZE;
    if (CPU_ISSET(other, &allowed)) {
      CPU_SET(other, &two);
      break;
    }
  }
  if (sched_setaffinity(0, sizeof two, &two) != 0) std::fprintf(stderr, "e2e: could not pin to two processors\n");
}

int main(int argc, char** argv) {
  if (argc == 4 && std::string_view(argv[1]) == "--peak-rss-of") return peakRssHelper(argv[2], argv[3]);
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s MAILCODE [--mails N] [--rounds R] [--each-round] [--misfits] [--write-answers FILE]\n",
                 argv[0]);
    return 2;
  }
  const char* program = argv[1];
  long mails = 200000;
  long rounds = 11;  // more than the least of 5, for a steady median on a busy machine
  const char* answersFile = nullptr;
  bool eachRound = false;
  bool misfits = false;
  for (int i = 2; i < argc; ++i) {
    const std::string_view a = argv[i];
    if (a == "--mails" && i + 1 < argc)
      mails = parseCount(argv[++i], "mail count");
    else if (a == "--rounds" && i + 1 < argc)
      rounds = parseCount(argv[++i], "round count");
    else if (a == "--each-round")
      eachRound = true;
    else if (a == "--misfits")
      misfits = true;
    else if (a == "--write-answers" && i + 1 < argc)
      answersFile = argv[++i];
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

  pinToTwoProcessors();

  const char* tmp = std::getenv("TMPDIR");
  std::string dirTemplate = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/mailcode-e2e-XXXXXX";
  if (::mkdtemp(dirTemplate.data()) == nullptr) fail("mkdtemp");
  const std::string dir = dirTemplate;
  const std::string inputPath = dir + "/answers";
  const std::string outputPath = dir + "/codes";
  const std::string errorPath = dir + "/errors";
  const std::string copyPath = dir + "/copy";
  const std::string overOutputPath = dir + "/codes-overwritten";
  const std::string overCopyPath = dir + "/copy-overwritten";
  const std::string smallPath = dir + "/one-mail";
  const std::string mediumPath = dir + "/some-mails";
  const std::string largePath = dir + "/many-mails";
  const std::string reportPath = dir + "/peak";
  const std::vector<std::string> files = {inputPath,  outputPath, errorPath,  copyPath,  overOutputPath,
                                          overCopyPath, smallPath, mediumPath, largePath, reportPath};

  std::string input;
  AnswerWriter(ANSWER_SEED, misfits).mails(input, mails);
  writeFile(inputPath, input);
  const Reference ref = slowestPath(input);

  bool identical = true;
  const auto check = [&](const Run& prog, const std::string& out, long round, const char* mode) {
    if (prog.status != ref.status || readFile(out) != ref.out || readFile(errorPath) != ref.err) {
      std::fprintf(stderr, "e2e: round %ld (%s): output differs from the reference (status %d, expected %d)\n",
                   round + 1, mode, prog.status, ref.status);
      identical = false;
    }
  };
  std::vector<double> programMs, floorMs, catInMs, catOutMs;  // into new files
  std::vector<double> programOverMs, floorOverMs;               // over the previous run's files
  for (long r = 0; r < rounds; ++r) {
    const Run catIn = spawn({"cat", inputPath.c_str()}, "/dev/null", "/dev/null");
    ::unlink(outputPath.c_str());
    ::unlink(errorPath.c_str());
    const Run prog = spawn({program}, inputPath, outputPath, errorPath);
    check(prog, outputPath, r, "new file");
    ::unlink(copyPath.c_str());
    const Run catOut = spawn({"cat", outputPath.c_str()}, "/dev/null", copyPath);
    // The same two runs again, each truncating the file its own kind of run left in the round before.
    const Run progOver = spawn({program}, inputPath, overOutputPath, errorPath);
    check(progOver, overOutputPath, r, "overwritten file");
    const Run catOutOver = spawn({"cat", overOutputPath.c_str()}, "/dev/null", overCopyPath);
    if (catIn.status != 0 || catOut.status != 0 || catOutOver.status != 0) {
      std::fprintf(stderr, "e2e: cat failed\n");
      return 1;
    }
    programMs.push_back(prog.ms);
    if (eachRound)
      std::printf("e2e: round %ld: program=%.1fms cat(input)=%.1fms cat(output)=%.1fms\n", r + 1, prog.ms, catIn.ms,
                  catOut.ms);
    catInMs.push_back(catIn.ms);
    catOutMs.push_back(catOut.ms);
    floorMs.push_back(catIn.ms + catOut.ms);
    programOverMs.push_back(progOver.ms);
    floorOverMs.push_back(catIn.ms + catOutOver.ms);
  }

  // Peak memory for one mail, ten thousand and a hundred thousand. One mail touches only the first
  // pages of the fixed input and output buffers; once both have been filled (the input buffer after
  // about 1,500 mails, the megabyte of output after about 2,300) everything is in use, and from there
  // on the peak must not move. Between any two runs of the same input it still moves (which pages of
  // the shared libraries a fault maps in with its neighbours depends on what the page cache holds, and
  // a batch run's writer thread starts its stack at a moment of its own), so the least of several runs
  // is taken, and half a megabyte is allowed: a leak of six bytes a mail would still show over the
  // 90,000 mails between the two.
  std::string one, some, many;
  AnswerWriter(7).mails(one, 1);
  AnswerWriter(7).mails(some, 10000);
  AnswerWriter(7).mails(many, 100000);
  writeFile(smallPath, one);
  writeFile(mediumPath, some);
  writeFile(largePath, many);
  const Peak small = peakRss(argv[0], program, smallPath, reportPath);
  const Peak medium = peakRss(argv[0], program, mediumPath, reportPath);
  const Peak large = peakRss(argv[0], program, largePath, reportPath);
  // What the measurement itself leaves in the figure: a child that does nothing, started the same way.
  const Peak idle = peakRss(argv[0], "/bin/true", smallPath, reportPath);
  constexpr long RSS_NOISE_KB = 512;
  const bool flat = small.kb > 0 && large.kb <= std::max(small.kb, medium.kb) + RSS_NOISE_KB;

  for (const std::string& f : files) ::unlink(f.c_str());
  ::rmdir(dir.c_str());

  const double prog = median(programMs);
  const double floor = median(floorMs);
  const double ratio = prog / floor;
  std::printf("e2e: cat(input)=%.1fms cat(output)=%.1fms (medians of %ld rounds)\n", median(catInMs),
              median(catOutMs), rounds);
  std::printf("e2e: peak RSS one mail=%ldKB 10000 mails=%ldKB 100000 mails=%ldKB (%s; /bin/true measures %ldKB)\n",
              small.kb, medium.kb, large.kb, flat ? "no growth" : "GROWS WITH THE INPUT", idle.kb);
  std::printf("e2e: overwriting last run's files instead (not the target's measure): program=%.1fms floor=%.1fms "
              "ratio=%.2f\n",
              median(programOverMs), median(floorOverMs), median(programOverMs) / median(floorOverMs));
  std::printf("e2e: mails=%ld in=%.1fMB out=%.1fMB program=%.1fms floor=%.1fms ratio=%.2f (target <= 1.5) %s\n",
              mails, megabytes(input.size()), megabytes(ref.out.size()), prog, floor, ratio,
              identical ? "output identical" : "OUTPUT DIFFERS");
  const bool ran = small.status == 0 && medium.status == 0 && large.status == 0;
  if (!ran) std::fprintf(stderr, "e2e: the program failed in the memory runs\n");
  return identical && ran && flat ? 0 : 1;
}
