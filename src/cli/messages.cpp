#include "messages.h"

#include <algorithm>  // min
#include <array>
#include <cstring>  // memcpy

void Messages::write(std::initializer_list<std::string_view> parts) {
  std::array<char, LINE_BYTES> line;
  std::size_t size = 0;
  const std::string_view head[] = {program_, ": "};
  for (std::string_view part : head) {
    std::memcpy(line.data() + size, part.data(), part.size());
    size += part.size();
  }
  for (std::string_view part : parts) {
    const std::size_t n = std::min(part.size(), line.size() - size);
    std::memcpy(line.data() + size, part.data(), n);
    size += n;
  }
  // Where nobody sees the two streams' order, standard output is not held up for a message.
  if (!errors_.holdsBack()) output_.sync();
  errors_.write(line.data(), size);
}

int Messages::finish(int status) {
  if (output_.sync()) return status;
  writeFailure(texts::writeFailed, output_.failure());
  return 1;
}

void Messages::writeFailure(const Text& message, std::string_view reason) {
  std::array<char, 128> shown;
  std::size_t size = 0;
  for (char c : reason.substr(0, shown.size()))
    shown[size++] = c >= 0x20 && c < 0x7F ? c : '?';
  if (size == 0) {
    for (char c : std::string_view("unknown reason")) shown[size++] = c;
  }
  write({message.in(encoding_), ": ", {shown.data(), size}, "\n"});
}
