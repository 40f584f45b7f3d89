// Fuzz target: arbitrary bytes as the answers of a whole dialogue.
//
// The first four bytes choose how the input arrives and how the dialogue is set up, so that short reads,
// tiny buffers, both encodings, read errors, full disks and input that never waits are all reached:
//   byte 0  bit 0: standard output in UTF-8 (else code page 932); bit 1: the same for the messages;
//           bit 2: the input ends with a read error instead of a plain end;
//           bits 3-7 (k): each read delivers at most k+1 bytes, or everything at once when k is 31.
//   byte 1  low half n: input buffer of 3+n*n bytes, or the default when n is 15;
//           high half m: output buffer of 2^m bytes, or the default when m is 15.
//   byte 2  with bit 7 set, standard output fails (like a full disk) once (byte & 0x7F) * 16 bytes are
//           written; printable seeds therefore never fail.
//   byte 3  bit 0: the input is taken as one that never waits (a regular file): no flush before reads;
//           bit 1: standard output goes through a sink that writes each block as late as it may.
// The rest is standard input.
//
// Every run is checked for: status 0 or 1; standard output made only of the banner, the question lines
// and well-formed codes (17 alphabet characters, the separators after the 5th and the 12th, a checksum
// and fixed fields that survive re-encoding), each code right after the reward-item question and before
// the question whether to go on; messages with no control byte but tab and line feed, valid in their
// encoding, each naming the program; no read after the input has ended (on a terminal that would wait
// for a second end-of-file). A plain model of the dialogue, which sees the input in one piece, must
// predict the very same question lines, codes (from the answers it reads), messages (each bad answer
// shown as the message stream's encoding allows), warnings and status. A second run with the input in
// one piece, default buffers and both encodings swapped must tell the model's story too.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "background_sink.h"
#include "dialogue.h"
#include "dialogue_model.h"
#include "streams.h"
#include "texts.h"

using namespace dialogue_model;

namespace {

class FuzzSource final : public InputSource {
 public:
  FuzzSource(std::string_view input, std::size_t chunk, bool errorAtEnd)
      : input_(input), chunk_(chunk), errorAtEnd_(errorAtEnd) {}
  std::ptrdiff_t read(char* buffer, std::size_t size) override {
    check(size > 0, "read into an empty buffer");
    if (ended_) fail("read again after the input had ended");
    const std::size_t n = std::min({size, chunk_, input_.size()});
    if (n == 0) {
      ended_ = true;
      return errorAtEnd_ ? -1 : 0;
    }
    std::memcpy(buffer, input_.data(), n);
    input_.remove_prefix(n);
    return static_cast<std::ptrdiff_t>(n);
  }

 private:
  std::string_view input_;
  std::size_t chunk_;
  bool errorAtEnd_;
  bool ended_ = false;
};

class FuzzSink final : public OutputSink {
 public:
  explicit FuzzSink(std::size_t failAfter = SIZE_MAX) : failAfter_(failAfter) {}
  bool write(const char* data, std::size_t size) override {
    if (failed || text.size() + size > failAfter_) {
      failed = true;
      return false;
    }
    text.append(data, size);
    return true;
  }
  std::string text;
  bool failed = false;

 private:
  std::size_t failAfter_;
};

struct Run {
  int status = -1;
  FuzzSink out, err;
};

struct Setup {
  Encoding outEncoding = Encoding::Cp932;
  Encoding errEncoding = Encoding::Cp932;
  bool errorAtEnd = false;
  std::size_t chunk = SIZE_MAX;
  std::size_t inputBuffer = 0;   // 0: the default
  std::size_t outputBuffer = 0;  // 0: the default
  std::size_t failAfter = SIZE_MAX;
  bool inputMayWait = true;  // false: no flush before reads, as for a regular file
  bool background = false;   // standard output through the writer thread
  bool codesOnly = false;    // only the codes on standard output
};

void runOnce(std::string_view input, const Setup& s, Run& run) {
  // Buffers of exactly the chosen size on the heap, so that AddressSanitizer sees any step past them.
  std::vector<char> in(s.inputBuffer), out(s.outputBuffer);
  FuzzSource source(input, s.chunk, s.errorAtEnd);
  run.out = FuzzSink(s.failAfter);
  DialogueOptions options;
  options.outputEncoding = s.outEncoding;
  options.errorEncoding = s.errEncoding;
  options.inputBuffer = in;
  options.outputBuffer = out;
  options.inputMayWait = s.inputMayWait;
  options.codesOnly = s.codesOnly;
  BackgroundSink background(run.out, out.size(), BackgroundSink::Thread::Always);
  run.status = runDialogue(source, s.background ? static_cast<OutputSink&>(background) : run.out, run.err, options);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::array<std::uint8_t, 4> head{};
  const std::size_t headSize = std::min(size, head.size());
  std::memcpy(head.data(), data, headSize);
  const std::string_view input(reinterpret_cast<const char*>(data) + headSize, size - headSize);

  Setup s;
  s.outEncoding = head[0] & 1 ? Encoding::Utf8 : Encoding::Cp932;
  s.errEncoding = head[0] & 2 ? Encoding::Utf8 : Encoding::Cp932;
  s.errorAtEnd = (head[0] & 4) != 0;
  const unsigned k = head[0] >> 3;
  s.chunk = k == 31 ? SIZE_MAX : k + 1;
  const unsigned n = head[1] & 0xF, m = head[1] >> 4;
  s.inputBuffer = n == 15 ? 0 : 3 + n * n;
  s.outputBuffer = m == 15 ? 0 : std::size_t{1} << m;
  if (head[2] & 0x80) s.failAfter = (head[2] & 0x7F) * std::size_t{16};
  s.inputMayWait = (head[3] & 1) == 0;
  s.background = (head[3] & 2) != 0;

  Run run;
  runOnce(input, s, run);
  check(run.status == 0 || run.status == 1, "exit status neither 0 nor 1");
  const std::vector<OutLine> out = checkOutput(run.out.text, run.out.failed, s.outEncoding);
  const std::vector<std::string> err = checkErrors(run.err.text, s.errEncoding);
  const Expected expected = model(input, s.errEncoding, s.errorAtEnd);
  if (run.out.failed) {
    // What got out before the disk filled up is the start of the full story, and so are the messages,
    // but for the last, which says that the output failed.
    const std::string failed = message(s.errEncoding, {texts::writeFailed.in(s.errEncoding), ": unknown reason\n"});
    check(out.size() <= expected.out.size() && std::equal(out.begin(), out.end(), expected.out.begin()),
          "output before a failed write differs from the model's");
    check(!err.empty() && err.back() == failed, "a failed write not reported last", describe(err));
    check(err.size() - 1 <= expected.err.size() && std::equal(err.begin(), err.end() - 1, expected.err.begin()),
          "messages before a failed write differ from the model's",
          describe(err) + " / model: " + describe(expected.err));
    check(run.status == 1, "a failed write with status 0");
    return 0;
  }
  check(run.status == expected.status, "exit status differs from the model's");
  check(out == expected.out, "questions or codes differ from the model's");
  check(err == expected.err, "messages differ from the model's", describe(err) + " / model: " + describe(expected.err));
  if (run.status == 0 && !out.empty()) {
    const int last = out.back().question;
    // The run ended where a mail begins, or on the answer 0 to the question whether to go on.
    check(last == 5 || last == static_cast<int>(questionLines(s.outEncoding).size()) - 1,
          "status 0 after a question in the middle of a mail");
  }

  // With only the codes asked for, the same answers give the same codes, messages and status, and
  // standard output holds nothing but those codes' lines.
  Setup codes = s;
  codes.codesOnly = true;
  Run codesRun;
  runOnce(input, codes, codesRun);
  std::string codeLines;
  for (std::string_view rest = run.out.text; !rest.empty();) {
    const std::size_t lf = rest.find('\n');
    const std::string_view line = rest.substr(0, lf);
    if (parseCode(line, s.outEncoding)) codeLines.append(line).append("\n");
    rest.remove_prefix(lf == std::string_view::npos ? rest.size() : lf + 1);
  }
  check(codesRun.status == run.status, "status differs with only the codes");
  check(codesRun.out.text == codeLines, "with only the codes, standard output is not the codes alone",
        codesRun.out.text.substr(0, 200));
  check(codesRun.err.text == run.err.text, "messages differ with only the codes", codesRun.err.text);

  Setup plain;
  plain.outEncoding = s.outEncoding == Encoding::Utf8 ? Encoding::Cp932 : Encoding::Utf8;
  plain.errEncoding = s.errEncoding == Encoding::Utf8 ? Encoding::Cp932 : Encoding::Utf8;
  plain.errorAtEnd = s.errorAtEnd;
  Run reference;
  runOnce(input, plain, reference);
  const Expected swapped = model(input, plain.errEncoding, plain.errorAtEnd);
  check(reference.status == run.status, "status depends on chunking, buffers or encoding");
  check(checkOutput(reference.out.text, reference.out.failed, plain.outEncoding) == out,
        "questions or codes depend on chunking, buffers or encoding");
  check(checkErrors(reference.err.text, plain.errEncoding) == swapped.err,
        "messages in the other encoding differ from the model's");
  return 0;
}
