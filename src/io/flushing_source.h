// FlushingSource: hands buffered output on before every read, since a read may wait for someone who
// must first see what came before it. Once the output has failed nothing more is read: the input ends
// there, as nobody can see what it would answer.
#pragma once

#include <cstddef>
#include <string_view>

#include "buffered_writer.h"
#include "streams.h"

class FlushingSource final : public InputSource {
 public:
  FlushingSource(InputSource& source, BufferedWriter& output) : source_(source), output_(output) {}
  std::ptrdiff_t read(char* buffer, std::size_t size) override {
    if (!output_.flush()) return 0;
    return source_.read(buffer, size);
  }
  std::string_view failure() const override { return source_.failure(); }

 private:
  InputSource& source_;
  BufferedWriter& output_;
};
