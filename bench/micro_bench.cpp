// Per-call costs of the two hot paths of a batch run, encode() and NumberReader::next(), where each
// benchmark iteration is one call; the whole dialogue over memory, reported per mail, which shows the
// compute of a batch run without the kernel's cost of moving the bytes; mailcode-decode and
// mailcode-encode over memory per code, each the quick way against the general way in the same run; and
// the search for nearby codes that mailcode-decode runs on every rejected code, per code, against a
// strict read timed in the same run.

#include <benchmark/benchmark.h>
#include <algorithm>  // min
#include <array>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <string_view>

#include "code_reader.h"
#include "code_text.h"
#include "decode_session.h"
#include "dialogue.h"
#include "encode_session.h"
#include "mail_record.h"
#include "memory_source.h"
#include "number_reader.h"
#include "streams.h"
#include "suggestions.h"

namespace {

// Records with random answers in every field the dialogue writes, so that normalize takes each branch.
std::array<MailRecord, 1024> randomRecords() {
  std::array<MailRecord, 1024> records;
  std::mt19937 rng(1);
  for (MailRecord& r : records)
    for (const Field f : field::all)
      if (f.firstBit != field::checksum.firstBit) r.setField(f, static_cast<std::int32_t>(rng()));
  return records;
}

// The fields the dialogue writes, in the order it asks.
constexpr Field kAnswered[] = {field::purpose, field::dungeon, field::floor,      field::rescueText, field::mailId,
                               field::client,  field::target,  field::searchItem, field::rewardType, field::rewardItem};

void BM_Encode(benchmark::State& state) {
  std::array<MailRecord, 1024> records = randomRecords();
  std::mt19937 rng(2);
  std::array<std::int32_t, 4096> values;
  for (std::int32_t& v : values) v = static_cast<std::int32_t>(rng());
  std::size_t i = 0;
  for (auto _ : state) {
    // A fresh answer each time, so every call has a different record to fix up, checksum and render.
    MailRecord& r = records[i % records.size()];
    r.setField(kAnswered[i % std::size(kAnswered)], values[i % values.size()]);
    // The text's address, a variable of its own: libbenchmark 1.9 deprecates DoNotOptimize of a const
    // reference, and the address keeps the text's bytes as live as the reference did.
    const CodeText* text = &r.encode();
    benchmark::DoNotOptimize(text);
    ++i;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Encode);

// Reads `bytes` over and over; it ends on a line feed, so the seam never joins two numbers.
class LoopSource final : public InputSource {
 public:
  explicit LoopSource(std::string_view bytes) : bytes_(bytes) {}
  std::ptrdiff_t read(char* buffer, std::size_t size) override {
    if (pos_ == bytes_.size()) pos_ = 0;
    const std::size_t n = std::min(size, bytes_.size() - pos_);
    std::memcpy(buffer, bytes_.data() + pos_, n);
    pos_ += n;
    return static_cast<std::ptrdiff_t>(n);
  }

 private:
  std::string_view bytes_;
  std::size_t pos_ = 0;
};

// Answers as a batch file holds them: mostly short menu numbers and field values one to a line, some
// longer IDs, a few negative or huge numbers, an occasional CRLF or several answers on one line.
std::string typicalAnswers() {
  std::string s;
  std::mt19937 rng(3);
  for (int i = 0; i < 20000; ++i) {
    const unsigned p = rng() % 100;
    std::int64_t v;
    if (p < 50)
      v = rng() % 10;
    else if (p < 80)
      v = rng() % 256;
    else if (p < 92)
      v = rng() % 65536;
    else if (p < 97)
      v = -static_cast<std::int64_t>(rng() % 1000);
    else
      v = static_cast<std::int32_t>(rng());
    s += std::to_string(v);
    const unsigned q = rng() % 100;
    s += q < 85 ? "\n" : q < 95 ? " " : "\r\n";
  }
  s += '\n';
  return s;
}

void BM_NumberReader(benchmark::State& state) {
  const std::string answers = typicalAnswers();
  LoopSource source(answers);
  std::array<char, 64 * 1024> buffer;  // the dialogue's default
  NumberReader reader(source, buffer);
  std::int64_t sum = 0;
  for (auto _ : state) {
    const NumberReader::Result r = reader.next();
    if (r.status != NumberReader::Status::Number) {
      state.SkipWithError("the typical answers did not read as numbers");
      break;
    }
    sum += r.value;
  }
  benchmark::DoNotOptimize(sum);
  state.SetItemsProcessed(state.iterations());
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * answers.size() / 20000));
}
BENCHMARK(BM_NumberReader);

// Answers for `mails` random mails in the order the dialogue asks, as a batch file holds them: mostly menu
// numbers and values that fit their fields, some that overflow them, negative and extreme ones; mostly
// one to a line, sometimes several on a line, a CRLF, indentation or a plus sign. Every go-on answer
// but the last is non-zero.
std::string batchAnswers(int mails) {
  std::mt19937 rng(4);
  const auto percent = [&] { return static_cast<int>(rng() % 100); };
  const auto uniform = [&](std::int32_t lo, std::int32_t hi) {
    return std::uniform_int_distribution<std::int32_t>(lo, hi)(rng);
  };
  // Values that fit their fields, as real answers do; small ones more often.
  const auto fieldValue = [&](int width) {
    const int p = percent();
    if (p < 40) return uniform(0, 9);
    if (p < 70) return uniform(0, std::min(999, (1 << width) - 1));
    return uniform(0, (1 << width) - 1);
  };
  std::string s;
  const auto put = [&](std::int32_t v) {
    const int p = percent();
    if (p < 3) s += '\t';
    if (p >= 3 && p < 5) s += "  ";
    if (v >= 0 && p >= 5 && p < 7) s += '+';
    s += std::to_string(v);
    const int q = percent();
    s += q < 85 ? "\n" : q < 95 ? " " : "\r\n";
  };
  for (int m = 0; m < mails; ++m) {
    const int p = percent();
    const std::int32_t purpose = p < 85 ? uniform(0, 4) : uniform(5, 7);
    put(purpose);
    for (const int width : {7, 7, 8, 16, 9}) put(fieldValue(width));  // dungeon to client
    if (purpose == 2 || purpose == 3) put(fieldValue(9));             // target
    if (purpose > 2) put(fieldValue(8));                              // search item
    static constexpr std::int32_t rewardMenu[] = {0, 1, 2, 3, 9};
    put(percent() < 85 ? rewardMenu[rng() % 5] : uniform(0, 15));
    put(fieldValue(8));  // reward item
    const std::int32_t goOn = percent() < 80 ? 1 : uniform(-9, 99);
    put(m + 1 < mails ? (goOn == 0 ? 1 : goOn) : 0);
  }
  return s;
}

// Takes every block and keeps only the byte count, so that only the dialogue's own work is timed.
class CountingSink final : public OutputSink {
 public:
  bool write(const char*, std::size_t size) override {
    bytes += size;
    return true;
  }
  std::size_t bytes = 0;
};

// One iteration runs the dialogue over the answers of MAILS mails, with the default buffers as in a
// batch run; mail_time is the time per mail.
void BM_Dialogue(benchmark::State& state) {
  constexpr int MAILS = 20000;
  const std::string answers = batchAnswers(MAILS);
  std::size_t written = 0;
  for (auto _ : state) {
    MemorySource input(answers);
    CountingSink output;
    CountingSink errors;
    if (runDialogue(input, output, errors) != 0 || errors.bytes != 0) {
      state.SkipWithError("the batch answers did not run to a clean end");
      break;
    }
    written = output.bytes;
  }
  benchmark::DoNotOptimize(written);
  state.SetItemsProcessed(state.iterations() * MAILS);
  state.counters["mail_time"] =
      benchmark::Counter(MAILS, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  state.counters["out_bytes_per_mail"] = static_cast<double>(written) / MAILS;
}
BENCHMARK(BM_Dialogue)->Unit(benchmark::kMillisecond);

using Clock = std::chrono::steady_clock;

constexpr const char* README_CODE = "０んけ０ケ　０た「＋きＬん　え０セんマ";

// Nanoseconds for one strict read of a valid code, timed right before each search benchmark, so that its
// `reads` counter says how many strict reads one search costs on this machine at this moment.
double readNanoseconds() {
  constexpr int READS = 200000;
  MailRecord record;
  const Clock::time_point start = Clock::now();
  for (int i = 0; i < READS; ++i) benchmark::DoNotOptimize(readCode(README_CODE, record));
  return std::chrono::duration<double, std::nano>(Clock::now() - start).count() / READS;
}

// One iteration searches the codes near one rejected text; `found` is how many it finds.
void BM_Suggest(benchmark::State& state, const char* text) {
  const double read = readNanoseconds();
  int found = 0;
  const Clock::time_point start = Clock::now();
  for (auto _ : state) {
    const Suggestions s = suggestCodes(text);
    found = s.count + s.more;
    benchmark::DoNotOptimize(found);
  }
  const double ns =
      std::chrono::duration<double, std::nano>(Clock::now() - start).count() / static_cast<double>(state.iterations());
  state.counters["ns_per_code"] = ns;
  state.counters["read_ns"] = read;
  state.counters["reads"] = ns / read;
  state.counters["found"] = found;
}
// The README's code after each kind of slip; the worst cases are those that run every kind of their
// length and find nothing, and those whose candidates pass the checksum and need the full check.
BENCHMARK_CAPTURE(BM_Suggest, other_script, "０んケ０ケ　０た「＋きＬん　え０セんマ");
BENCHMARK_CAPTURE(BM_Suggest, unknown_character, "０んけ０ケ　０た「＋きＬん　え０セんx");
BENCHMARK_CAPTURE(BM_Suggest, sixteen_characters, "０んけ０ケ　０た「＋きＬん　え０セん");
BENCHMARK_CAPTURE(BM_Suggest, eighteen_characters, "０んけ０ケ　０た「＋きＬん　え０セんマＡ");
BENCHMARK_CAPTURE(BM_Suggest, none_found, "０カけ０ケ　０た「＋きＬん　えモセんマ");
BENCHMARK_CAPTURE(BM_Suggest, eight_found, "０んけ４ケ　０た「＋きＬん　え０セんマ");

// For scale: what a blind search pays for the one kind "any one character wrong" alone, trying each of
// the 17 x 127 replacements with the full check instead of the one value per position that the
// checksum allows.
void BM_BlindAnyOneWrong(benchmark::State& state) {
  CodeValues text{};
  parseCode("０カけ０ケ　０た「＋きＬん　えモセんマ", text);
  int found = 0;
  for (auto _ : state) {
    found = 0;
    for (int j = 0; j < CODE_GROUPS; ++j)
      for (int v = 0; v < 128; ++v) {
        if (v == text[j]) continue;
        CodeValues code = text;
        code[j] = static_cast<std::uint8_t>(v);
        MailRecord record;
        found += readCodeValues(code, record).ok() && checkWritten(record).ok();
      }
    benchmark::DoNotOptimize(found);
  }
  state.counters["found"] = found;
}
BENCHMARK(BM_BlindAnyOneWrong);

// Keeps what is written, to make the encoder's input from the decoder's output.
class KeepingSink final : public OutputSink {
 public:
  bool write(const char* data, std::size_t size) override {
    text.append(data, size);
    return true;
  }
  std::string text;
};

constexpr int CODES = 20000;

// The printed codes of CODES random mails, one a line, in `encoding`.
std::string randomCodes(Encoding encoding) {
  std::mt19937 rng(5);
  std::string codes;
  for (int i = 0; i < CODES; ++i) {
    MailRecord r;
    for (const Field f : kAnswered) r.setField(f, static_cast<std::int32_t>(rng()));
    Utf8CodeText utf8;
    codes += codeIn(encoding, r.encode(), utf8);
    codes += '\n';
  }
  return codes;
}

// Times `run(quick)` both ways in each iteration, over `items` mails or codes; the iteration's time is
// the quick way's, `counter` the time per item, and quick_vs_general the ratio of the two over the run.
template <class Run>
void timeBothWays(benchmark::State& state, int items, const char* counter, Run run) {
  using Clock = std::chrono::steady_clock;
  double quick = 0, general = 0;
  for (auto _ : state) {
    const auto start = Clock::now();
    run(false);
    const auto between = Clock::now();
    run(true);
    const auto end = Clock::now();
    general += std::chrono::duration<double>(between - start).count();
    const double seconds = std::chrono::duration<double>(end - between).count();
    quick += seconds;
    state.SetIterationTime(seconds);
  }
  state.counters[counter] =
      benchmark::Counter(items, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  state.counters[std::string("general_") + counter] =
      benchmark::Counter(general / (static_cast<double>(state.iterations()) * items));
  state.counters["quick_vs_general"] = quick / general;
}

// The dialogue over the answers of MAILS mails from a file, which cannot wait: whole mails at once
// against one question at a time.
void BM_DialogueWholeMails(benchmark::State& state) {
  constexpr int MAILS = 20000;
  const std::string answers = batchAnswers(MAILS);
  timeBothWays(state, MAILS, "mail_time", [&](bool quick) {
    MemorySource input(answers);
    CountingSink output, errors;
    DialogueOptions options;
    options.inputMayWait = false;
    options.wholeMails = quick;
    if (runDialogue(input, output, errors, options) != 0 || errors.bytes != 0)
      state.SkipWithError("the batch answers did not run to a clean end");
  });
}
BENCHMARK(BM_DialogueWholeMails)->UseManualTime()->Unit(benchmark::kMillisecond);

// mailcode-decode over CODES printed codes, in code page 932 (argument 0) or UTF-8 (1).
void BM_DecodeCodes(benchmark::State& state) {
  const std::string codes = randomCodes(state.range(0) == 0 ? Encoding::Cp932 : Encoding::Utf8);
  timeBothWays(state, CODES, "code_time", [&](bool quick) {
    MemorySource input(codes);
    CountingSink output, errors;
    DecodeOptions options;
    options.quickCodes = quick;
    if (runDecode({}, input, output, errors, options) != 0) state.SkipWithError("the codes did not all decode");
  });
}
BENCHMARK(BM_DecodeCodes)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// mailcode-encode over the lines that mailcode-decode prints for CODES codes.
void BM_EncodeLines(benchmark::State& state) {
  const std::string codes = randomCodes(Encoding::Cp932);
  MemorySource decodeInput(codes);
  KeepingSink lines;
  CountingSink decodeErrors;
  runDecode({}, decodeInput, lines, decodeErrors);
  timeBothWays(state, CODES, "code_time", [&](bool quick) {
    MemorySource input(lines.text);
    CountingSink output, errors;
    EncodeOptions options;
    options.quickLines = quick;
    if (runEncode({}, input, output, errors, options) != 0) state.SkipWithError("the lines did not all encode");
  });
}
BENCHMARK(BM_EncodeLines)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
