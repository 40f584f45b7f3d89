/*
 * Joins message parts in a fixed stack buffer, without allocating, and syncs standard output
 * before anything goes to the error stream.
 */
#include "messages.h"

#include <algorithm>  // min
#include <array>
#include <cstring>  // memcpy

void Messages::write(std::initializer_list<std::string_view> parts) {
  std::array<char, LINE_BYTES> line;
  std::size_t size = 0;
  for (std::string_view part : parts) {
    // Once the line is full, n is 0: after 510 bytes, "abc" adds two and later parts nothing.
    const std::size_t n = std::min(part.size(), line.size() - size);
    std::memcpy(line.data() + size, part.data(), n);
    size += n;
  }
  output_.sync();
  errors_.write(line.data(), size);
}

int Messages::finish(int status) {
  if (output_.sync()) return status;
  // Goes straight to errors_, since write() would sync the failed output again.
  const std::string_view m = texts::writeFailed.in(encoding_);
  errors_.write(m.data(), m.size());
  return 1;
}
