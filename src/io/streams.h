// The byte streams the programs talk through.
//
// The dialogue and the decoder see only these two small interfaces, so tests and the fuzzer run whole
// sessions in memory while main wires the same code to standard input, output and error.
#pragma once

#include <cstddef>
#include <span>
#include <string_view>

// Where answers come from.
class InputSource {
 public:
  // Reads up to `size` (at least 1) bytes into `buffer`: the count read, 0 at the end of the input, or a
  // negative number when the read failed, with the reason in failure().
  virtual std::ptrdiff_t read(char* buffer, std::size_t size) = 0;

  // Why the last read failed, in the system's words; empty where nothing is known.
  virtual std::string_view failure() const { return {}; }

 protected:
  ~InputSource() = default;
};

// Where text goes.
class OutputSink {
 public:
  // Writes all `size` bytes, or returns false if they (or, for a sink that writes in the background,
  // earlier ones) could not all be written. The caller may reuse `data` as soon as it returns.
  virtual bool write(const char* data, std::size_t size) = 0;

  // Hands on `full`, a whole buffer, and returns the buffer to fill next, empty if the write failed. A
  // sink that writes at once gives `full` back; one that writes in the background keeps `full` until
  // the next handOff(), write() or sync() and gives a buffer of the same size that it owns (or the
  // one it kept before), which stays valid while the sink lives.
  virtual std::span<char> handOff(std::span<char> full) {
    return write(full.data(), full.size()) ? full : std::span<char>();
  }

  // Whether the sink keeps what it is given to write it later, in blocks: then its bytes are in no
  // order with any other stream's, and a writer need not flush another stream before writing here.
  virtual bool holdsBack() const { return false; }

  // Waits until everything written so far has reached its destination; false if any of it failed.
  virtual bool sync() { return true; }

  // Why the last write failed, in the system's words; empty where nothing is known.
  virtual std::string_view failure() const { return {}; }

 protected:
  ~OutputSink() = default;
};
