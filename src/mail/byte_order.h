// Eight bytes as one word, the first byte lowest, whatever the machine's own byte order. Written out
// byte by byte, which compilers merge into a single load or store where the machine is little-endian.
#pragma once

#include <cstdint>

inline std::uint64_t loadLittleEndian64(const unsigned char* p) {
  return std::uint64_t{p[0]} | std::uint64_t{p[1]} << 8 | std::uint64_t{p[2]} << 16 | std::uint64_t{p[3]} << 24 |
         std::uint64_t{p[4]} << 32 | std::uint64_t{p[5]} << 40 | std::uint64_t{p[6]} << 48 | std::uint64_t{p[7]} << 56;
}

inline void storeLittleEndian64(unsigned char* p, std::uint64_t word) {
  p[0] = static_cast<unsigned char>(word);
  p[1] = static_cast<unsigned char>(word >> 8);
  p[2] = static_cast<unsigned char>(word >> 16);
  p[3] = static_cast<unsigned char>(word >> 24);
  p[4] = static_cast<unsigned char>(word >> 32);
  p[5] = static_cast<unsigned char>(word >> 40);
  p[6] = static_cast<unsigned char>(word >> 48);
  p[7] = static_cast<unsigned char>(word >> 56);
}
