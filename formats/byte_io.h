// Little- and big-endian reads and writes on byte buffers for the codecs, and a checked read
// position: every multi-byte value goes through these helpers, never through a pointer cast.
#pragma once

#include <cstdint>

inline uint16_t ReadU16Le(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }
inline uint32_t ReadU32Le(const uint8_t* p) {
  return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}
inline int32_t ReadI32Le(const uint8_t* p) { return int32_t(ReadU32Le(p)); }

inline void WriteU16Le(uint8_t* p, uint16_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
}
inline void WriteU32Le(uint8_t* p, uint32_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
  p[2] = uint8_t(v >> 16);
  p[3] = uint8_t(v >> 24);
}

// Big-endian reads and writes, for the formats that store their numbers that way.
inline uint16_t ReadU16Be(const uint8_t* p) { return uint16_t((p[0] << 8) | p[1]); }
inline uint32_t ReadU32Be(const uint8_t* p) {
  return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}
inline uint64_t ReadU64Be(const uint8_t* p) { return (uint64_t(ReadU32Be(p)) << 32) | ReadU32Be(p + 4); }
inline void WriteU16Be(uint8_t* p, uint16_t v) {
  p[0] = uint8_t(v >> 8);
  p[1] = uint8_t(v);
}
inline void WriteU32Be(uint8_t* p, uint32_t v) {
  p[0] = uint8_t(v >> 24);
  p[1] = uint8_t(v >> 16);
  p[2] = uint8_t(v >> 8);
  p[3] = uint8_t(v);
}

// A read position in a byte buffer of known length: every read and skip is checked against
// the bytes that remain, and a failed one leaves the position where it was.
class ByteCursor {
 public:
  ByteCursor(const uint8_t* data, uint64_t length) : m_data(data), m_length(data ? length : 0) {}
  uint64_t Pos() const { return m_pos; }
  uint64_t Remaining() const { return m_length - m_pos; }
  // A pointer to the next `n` bytes, consumed; null when fewer remain.
  const uint8_t* Take(uint64_t n) {
    if (n > Remaining()) return nullptr;
    const uint8_t* p = m_data + m_pos;
    m_pos += n;
    return p;
  }
  bool Skip(uint64_t n) { return Take(n) != nullptr || n == 0; }
  // Moves to an absolute position; false (and no move) past the end.
  bool Seek(uint64_t pos) {
    if (pos > m_length) return false;
    m_pos = pos;
    return true;
  }
  bool U8(uint8_t& v) {
    const uint8_t* p = Take(1);
    if (p) v = *p;
    return p != nullptr;
  }
  bool U16Be(uint16_t& v) {
    const uint8_t* p = Take(2);
    if (p) v = ReadU16Be(p);
    return p != nullptr;
  }
  bool U32Be(uint32_t& v) {
    const uint8_t* p = Take(4);
    if (p) v = ReadU32Be(p);
    return p != nullptr;
  }
  bool U64Be(uint64_t& v) {
    const uint8_t* p = Take(8);
    if (p) v = ReadU64Be(p);
    return p != nullptr;
  }

 private:
  const uint8_t* m_data;
  uint64_t m_length;
  uint64_t m_pos = 0;
};
