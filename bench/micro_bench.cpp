// Per-call costs of the two hot paths of a batch run: encode() and NumberReader::next().
// Each benchmark iteration is one call, so the reported time is nanoseconds per call.

#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <string_view>

#include "io.h"
#include "mail_record.h"
#include "number_reader.h"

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
constexpr Field kAnswered[] = {field::purpose,  field::dungeon,    field::floor,      field::rescueText,
                               field::mailId,   field::client,     field::target,     field::searchItem,
                               field::rewardType, field::rewardItem};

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
    benchmark::DoNotOptimize(r.encode());
    ++i;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Encode);

// Reads `bytes` over and over; it ends on a line feed, so the seam never joins two numbers.
class LoopSource final : public InputSource {
 public:
  explicit LoopSource(std::string_view bytes) : bytes_(bytes) {}
  ssize_t read(char* buffer, std::size_t size) override {
    if (pos_ == bytes_.size()) pos_ = 0;
    const std::size_t n = std::min(size, bytes_.size() - pos_);
    std::memcpy(buffer, bytes_.data() + pos_, n);
    pos_ += n;
    return static_cast<ssize_t>(n);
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

}  // namespace

BENCHMARK_MAIN();
