#include "messages.h"

#include <algorithm>  // min
#include <array>
#include <cstring>  // memcpy

namespace {

// `program`, ": " and `parts` joined in `line`, cut at its end; returns the size.
std::size_t join(std::array<char, Messages::LINE_BYTES>& line, std::string_view program,
                 std::initializer_list<std::string_view> parts) {
  std::size_t size = 0;
  const std::string_view head[] = {program, ": "};
  for (std::string_view part : head) {
    std::memcpy(line.data() + size, part.data(), part.size());
    size += part.size();
  }
  for (std::string_view part : parts) {
    const std::size_t n = std::min(part.size(), line.size() - size);
    std::memcpy(line.data() + size, part.data(), n);
    size += n;
  }
  return size;
}

// The system's `reason` for a failure in printable ASCII, in `shown`; returns its size.
std::size_t showReason(std::array<char, 128>& shown, std::string_view reason) {
  std::size_t size = 0;
  for (char c : reason.substr(0, shown.size()))
    shown[size++] = c >= 0x20 && c < 0x7F ? c : '?';
  if (size == 0) {
    for (char c : std::string_view("unknown reason")) shown[size++] = c;
  }
  return size;
}

}  // namespace

void writeFailureLine(OutputSink& errors, std::string_view program, Encoding encoding, const Text& message,
                      std::string_view reason) {
  std::array<char, 128> shown;
  const std::size_t shownSize = showReason(shown, reason);
  std::array<char, Messages::LINE_BYTES> line;
  errors.write(line.data(), join(line, program, {message.in(encoding), ": ", {shown.data(), shownSize}, "\n"}));
}

void Messages::write(std::initializer_list<std::string_view> parts) {
  std::array<char, LINE_BYTES> line;
  const std::size_t size = join(line, program_, parts);
  output_.sync();
  errors_.write(line.data(), size);
}

int Messages::finish(int status) {
  if (output_.sync()) return status;
  writeFailure(texts::writeFailed, output_.failure());
  return 1;
}

void Messages::writeFailure(const Text& message, std::string_view reason) {
  output_.sync();
  writeFailureLine(errors_, program_, encoding_, message, reason);
}
