// The passes of a least-significant-byte radix sort, each shared by threads: the items are cut
// into shares, and a pass places a share's items after those of the shares before it with the
// same byte, in order, so every pass is stable and the result is that of a stable sort on any
// number of shares.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "reduce/rdct_threads.h"

class RadixPasses {
 public:
  // n items in `shares` shares, sorted by `bytes` bytes; byteOf(item, b) gives byte b (0 the
  // least significant). Throws std::bad_alloc.
  RadixPasses(size_t n, size_t shares, int bytes)
      : m_n(n),
        m_shares(std::max<size_t>(shares, 1)),
        m_bytes(bytes),
        m_counts(m_shares * size_t(bytes)),
        m_place(m_shares) {}

  // Counts every byte of the items a[0 .. n) per share, at once.
  template <class T, class ByteOf>
  void CountAll(const T* a, const ByteOf& byteOf) {
    RunBlocks(m_shares, int(m_shares), 1, [&](size_t first, size_t last, int) {
      for (size_t t = first; t < last; ++t) {
        Counts* c = &m_counts[t * size_t(m_bytes)];
        for (int b = 0; b < m_bytes; ++b) c[b].fill(0);
        const auto [lo, hi] = Share(t);
        for (size_t i = lo; i < hi; ++i)
          for (int b = 0; b < m_bytes; ++b) ++c[b][byteOf(a[i], b)];
      }
    });
  }

  // True when every item has the same byte b: its pass changes nothing.
  bool Constant(int b) const {
    for (int d = 0; d < 256; ++d) {
      size_t total = 0;
      for (size_t t = 0; t < m_shares; ++t) total += m_counts[t * size_t(m_bytes) + size_t(b)][size_t(d)];
      if (total == m_n) return true;
    }
    return false;
  }

  // Moves src[0 .. n) to dst by byte b. The counts of CountAll place the first pass made (and
  // every pass of one share); later passes count their shares again.
  template <class T, class ByteOf>
  void Pass(const T* src, T* dst, int b, const ByteOf& byteOf) {
    if (!m_passed || m_shares == 1) {
      for (size_t t = 0; t < m_shares; ++t) m_place[t] = m_counts[t * size_t(m_bytes) + size_t(b)];
    } else {
      RunBlocks(m_shares, int(m_shares), 1, [&](size_t first, size_t last, int) {
        for (size_t t = first; t < last; ++t) {
          m_place[t].fill(0);
          const auto [lo, hi] = Share(t);
          for (size_t i = lo; i < hi; ++i) ++m_place[t][byteOf(src[i], b)];
        }
      });
    }
    size_t base = 0;
    for (int d = 0; d < 256; ++d)
      for (size_t t = 0; t < m_shares; ++t) {
        const size_t c = m_place[t][size_t(d)];
        m_place[t][size_t(d)] = base;
        base += c;
      }
    RunBlocks(m_shares, int(m_shares), 1, [&](size_t first, size_t last, int) {
      for (size_t t = first; t < last; ++t) {
        Counts& next = m_place[t];
        const auto [lo, hi] = Share(t);
        for (size_t i = lo; i < hi; ++i) dst[next[byteOf(src[i], b)]++] = src[i];
      }
    });
    m_passed = true;
  }

  // Items [first, last) of share t.
  std::pair<size_t, size_t> Share(size_t t) const { return {m_n * t / m_shares, m_n * (t + 1) / m_shares}; }
  size_t Shares() const { return m_shares; }

 private:
  using Counts = std::array<size_t, 256>;
  size_t m_n, m_shares;
  int m_bytes;
  std::vector<Counts> m_counts;  // per share, per byte
  std::vector<Counts> m_place;   // per share: the next place of each byte value
  bool m_passed = false;
};
