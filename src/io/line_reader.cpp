#include "line_reader.h"

#include <algorithm>  // min
#include <cstring>    // memchr, memcpy

#include "characters.h"

using characters::UTF8_BYTE_ORDER_MARK;

LineReader::Status LineReader::next() {
  if (ended_) return Status::End;
  line_ = kept_.data();
  lineSize_ = 0;
  tooLong_ = false;
  for (;;) {
    if (pos_ == end_) {
      const std::ptrdiff_t got = source_.read(buffer_.data(), buffer_.size());
      if (got < 0) {
        ended_ = true;
        return Status::ReadFailed;
      }
      if (got == 0) {
        ended_ = true;
        // An input that is only the start of a byte order mark holds those bytes as its line.
        if (atStart_) keep(UTF8_BYTE_ORDER_MARK.data(), bomMatched_);
        if (lineSize_ == 0 && !tooLong_) return Status::End;
        ++number_;
        return Status::Line;
      }
      pos_ = buffer_.data();
      end_ = pos_ + got;
      cr_ = nullptr;
    }
    if (take()) {
      ++number_;
      return Status::Line;
    }
  }
}

bool LineReader::take() {
  // The byte order mark may come in pieces, a read each; the bytes matched so far belong to the line
  // when the next one does not continue it.
  while (atStart_ && pos_ < end_) {
    if (*pos_ == UTF8_BYTE_ORDER_MARK[bomMatched_]) {
      ++pos_;
      if (++bomMatched_ == UTF8_BYTE_ORDER_MARK.size()) atStart_ = false;
    } else {
      keep(UTF8_BYTE_ORDER_MARK.data(), bomMatched_);
      atStart_ = false;
    }
  }
  if (pos_ == end_) return false;

  if (afterCr_) {
    afterCr_ = false;
    if (*pos_ == '\n') ++pos_;  // the LF of a CR LF
  }
  const char* const stop = lineEnd();
  const std::size_t size = static_cast<std::size_t>(stop - pos_);
  if (stop != end_ && lineSize_ == 0) {
    // The whole line is in this read: it is shown where it lies, until the next read.
    line_ = pos_;
    lineSize_ = std::min(size, LINE_BYTES);
    tooLong_ = size > LINE_BYTES;
  } else {
    keep(pos_, size);
  }
  if (stop == end_) {
    pos_ = end_;
    return false;
  }
  afterCr_ = *stop == '\r';
  pos_ = stop + 1;
  return true;
}

// memchr, rather than a loop over the bytes, since a line is mostly bytes that end nothing: the
// next CR of the read is looked for once and kept until a line passes it.
const char* LineReader::lineEnd() {
  if (cr_ == nullptr || cr_ < pos_) {
    const void* cr = std::memchr(pos_, '\r', static_cast<std::size_t>(end_ - pos_));
    cr_ = cr != nullptr ? static_cast<const char*>(cr) : end_;
  }
  const void* lf = std::memchr(pos_, '\n', static_cast<std::size_t>(cr_ - pos_));
  return lf != nullptr ? static_cast<const char*>(lf) : cr_;
}

void LineReader::keep(const char* bytes, std::size_t size) {
  const std::size_t kept = std::min(size, kept_.size() - lineSize_);
  std::memcpy(kept_.data() + lineSize_, bytes, kept);
  lineSize_ += kept;
  if (kept < size) tooLong_ = true;
}
