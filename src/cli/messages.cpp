#include "messages.h"

#include <array>

#include "text_buffer.h"

void Messages::write(std::initializer_list<std::string_view> parts) {
  TextBuffer<LINE_BYTES> line;
  line.add(program_);
  line.add(": ");
  for (std::string_view part : parts) line.add(part);
  output_.sync();
  const std::string_view bytes = line.view();
  errors_.write(bytes.data(), bytes.size());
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
