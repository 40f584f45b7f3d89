// Why a code was rejected, in words: the reason part of the decoder's messages, shared with every other
// place that reads codes for a person.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

#include "code_reader.h"
#include "texts.h"

class CodeReason {
 public:
  // The reason for `check` (which must not be ok()) in encoding `e`, e.g. "チェックサムが合いません" or
  // "コードは17文字ですが、16文字あります".
  CodeReason(const CodeCheck& check, Encoding e);

  std::string_view view() const { return {chars_.data(), size_}; }

 private:
  void add(std::string_view s);
  void add(int number);

  std::array<char, 128> chars_{};
  std::size_t size_ = 0;
};
