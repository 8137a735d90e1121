// Segmented deflate: the segments of a batch go to threads that take them in turn; their
// outputs are joined in order behind the zlib header, and the Adler-32 of all the data ends
// the stream.
#include "formats/segmented_deflate.h"

#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <new>
#include <system_error>
#include <thread>

namespace {

constexpr size_t kWindow = size_t(32) << 10;  // deflate's reach back, the dictionary's size

// One segment: its dictionary, its data, and what it compresses to.
struct Piece {
  const uint8_t* dict = nullptr;
  size_t dictSize = 0;
  const uint8_t* data = nullptr;
  size_t size = 0;
  bool last = false;
  std::vector<uint8_t> out;
  int error = Z_OK;
};

void CompressPiece(Piece& p) {
  z_stream z{};
  int rc = deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
  if (rc != Z_OK) {
    p.error = rc;
    return;
  }
  if (p.dictSize > 0) rc = deflateSetDictionary(&z, p.dict, uInt(p.dictSize));
  const int flush = p.last ? Z_FINISH : Z_SYNC_FLUSH;
  z.next_in = const_cast<Bytef*>(p.data);
  z.avail_in = uInt(p.size);
  size_t made = 0;
  try {
    // The bound is for one Z_FINISH; a sync flush adds an empty stored block.
    p.out.resize(deflateBound(&z, uLong(p.size)) + 16);
    while (rc == Z_OK) {
      z.next_out = p.out.data() + made;
      z.avail_out = uInt(p.out.size() - made);
      rc = deflate(&z, flush);
      made = p.out.size() - z.avail_out;
      if (rc == Z_STREAM_END || (rc == Z_OK && !p.last && z.avail_out > 0)) break;
      if (rc == Z_OK || rc == Z_BUF_ERROR) {
        rc = Z_OK;
        p.out.resize(p.out.size() * 2);
      }
    }
  } catch (const std::bad_alloc&) {
    rc = Z_MEM_ERROR;
  }
  deflateEnd(&z);
  p.error = rc == Z_STREAM_END ? Z_OK : rc;
  p.out.resize(made);
}

// Compresses every piece, on up to `threads` threads (the caller's among them).
void CompressAll(std::vector<Piece>& pieces, int threads) {
  std::atomic<size_t> next{0};
  const auto work = [&] {
    for (size_t i; (i = next.fetch_add(1)) < pieces.size();) CompressPiece(pieces[i]);
  };
  std::vector<std::thread> helpers;
  const size_t extra = std::min(pieces.size(), size_t(std::max(threads, 1))) - 1;
  for (size_t t = 0; t < extra; ++t) {
    try {
      helpers.emplace_back(work);
    } catch (const std::system_error&) {
      break;  // the caller does what no helper takes
    }
  }
  work();
  for (std::thread& h : helpers) h.join();
}

}  // namespace

SegmentedDeflate::SegmentedDeflate(int threads, size_t segment)
    : m_threads(std::clamp(threads, 1, 64)),
      m_segment(std::clamp(segment, kMinSegment, kSegment)),
      m_batch(size_t(std::clamp(threads, 1, 64)) * 4),
      m_adler(uint32_t(adler32(0L, Z_NULL, 0))) {}

bool SegmentedDeflate::Add(const uint8_t* data, size_t n) {
  if (m_error != 0 || m_finished) return false;
  if (n == 0) return true;
  try {
    m_buf.insert(m_buf.end(), data, data + n);
  } catch (const std::bad_alloc&) {
    m_error = Z_MEM_ERROR;
    return false;
  }
  m_adler = uint32_t(adler32_z(m_adler, data, n));
  // A batch is compressed once more than it is pending, so the stream's last segment is
  // never in it.
  while (m_buf.size() - m_history > m_batch * m_segment)
    if (!Compress(false)) return false;
  return true;
}

bool SegmentedDeflate::Finish() {
  if (m_error != 0 || m_finished) return false;
  if (!Compress(true)) return false;
  m_finished = true;
  for (int shift = 24; shift >= 0; shift -= 8) m_out.push_back(uint8_t(m_adler >> shift));
  return true;
}

bool SegmentedDeflate::Compress(bool last) {
  const size_t pending = m_buf.size() - m_history;
  const size_t count = last ? std::max<size_t>(1, (pending + m_segment - 1) / m_segment) : m_batch;
  std::vector<Piece> pieces;
  try {
    pieces.resize(count);
  } catch (const std::bad_alloc&) {
    m_error = Z_MEM_ERROR;
    return false;
  }
  for (size_t i = 0; i < count; ++i) {
    Piece& p = pieces[i];
    const size_t at = m_history + i * m_segment;
    p.data = m_buf.data() + at;
    p.size = std::min(m_segment, m_buf.size() - at);
    p.dictSize = std::min(at, kWindow);
    p.dict = p.data - p.dictSize;
    p.last = last && i + 1 == count;
  }
  CompressAll(pieces, m_threads);
  try {
    if (!m_started) {
      m_out.push_back(0x78);  // deflate, 32 KiB window
      m_out.push_back(0x9C);  // default level; the header's check
      m_started = true;
    }
    for (const Piece& p : pieces) {
      if (p.error != Z_OK) {
        m_error = p.error;
        return false;
      }
      m_out.insert(m_out.end(), p.out.begin(), p.out.end());
    }
  } catch (const std::bad_alloc&) {
    m_error = Z_MEM_ERROR;
    return false;
  }
  // Keep the last window of what was compressed as the next segment's dictionary.
  const size_t done = m_history + count * m_segment;
  if (!last) {
    const size_t keep = std::min(done, kWindow);
    m_buf.erase(m_buf.begin(), m_buf.begin() + std::ptrdiff_t(done - keep));
    m_history = keep;
  }
  return true;
}
