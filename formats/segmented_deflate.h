// A zlib stream compressed in fixed-size segments on several threads. Each segment but the
// last ends on a byte boundary (a sync flush) and starts from the 32 KiB of data before it as
// its dictionary, so any inflate reads the stream as one, it compresses nearly as well as in
// one piece, and its bytes depend on the data alone, never on the number of threads.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class SegmentedDeflate {
 public:
  // Uncompressed bytes per segment: at most (the default) and at least.
  static constexpr size_t kSegment = size_t(128) << 10;
  static constexpr size_t kMinSegment = size_t(32) << 10;

  // threads: how many may compress at once (at least 1); segment: the bytes of a segment,
  // within the limits above.
  explicit SegmentedDeflate(int threads, size_t segment = kSegment);

  // Adds data to the stream; whole batches of segments are compressed as they fill. False when
  // zlib fails (then Error() holds its code).
  bool Add(const uint8_t* data, size_t n);
  // Compresses the rest, ends the stream and appends the checksum.
  bool Finish();

  // The compressed bytes made so far and not yet taken; Take clears them.
  const std::vector<uint8_t>& Output() const { return m_out; }
  void Take() { m_out.clear(); }
  int Error() const { return m_error; }

 private:
  bool Compress(bool last);

  int m_threads;
  size_t m_segment;
  size_t m_batch;              // segments compressed together
  std::vector<uint8_t> m_buf;  // the dictionary (up to 32 KiB) and then the pending data
  size_t m_history = 0;        // bytes of m_buf that are dictionary only
  std::vector<uint8_t> m_out;
  uint32_t m_adler;
  bool m_started = false;
  bool m_finished = false;
  int m_error = 0;
};
