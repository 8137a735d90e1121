// The segmented deflate stream: zlib reads it back whole, its bytes are the same for every
// thread count and every way the data is fed, and matches reach back across segments.
#include "formats/segmented_deflate.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <vector>

namespace {

constexpr size_t kSeg = SegmentedDeflate::kSegment;

std::vector<uint8_t> Random(size_t n, uint32_t seed) {
  std::vector<uint8_t> v(n);
  for (auto& b : v) {
    seed = seed * 1103515245u + 12345u;
    b = uint8_t(seed >> 24);
  }
  return v;
}

// Rows of a palette image: runs and repeats, as the saver's data mostly is.
std::vector<uint8_t> Rows(size_t n) {
  std::vector<uint8_t> v(n);
  for (size_t i = 0; i < n; ++i) v[i] = uint8_t((i / 7) % 13 + (i / 5000) % 3);
  return v;
}

std::vector<uint8_t> Compress(const std::vector<uint8_t>& data, int threads, size_t piece,
                              size_t segment = kSeg) {
  SegmentedDeflate z(threads, segment);
  std::vector<uint8_t> out;
  for (size_t at = 0; at < data.size(); at += piece) {
    EXPECT_TRUE(z.Add(data.data() + at, std::min(piece, data.size() - at)));
    out.insert(out.end(), z.Output().begin(), z.Output().end());
    z.Take();
  }
  EXPECT_TRUE(z.Finish());
  EXPECT_FALSE(z.Add(data.data(), 1)) << "nothing is added after the end";
  out.insert(out.end(), z.Output().begin(), z.Output().end());
  return out;
}

std::vector<uint8_t> Inflate(const std::vector<uint8_t>& stream, size_t expected) {
  std::vector<uint8_t> out(expected + 1);
  uLongf size = uLongf(out.size());
  EXPECT_EQ(uncompress(out.data(), &size, stream.data(), uLong(stream.size())), Z_OK);
  out.resize(size);
  return out;
}

TEST(SegmentedDeflate, ReadsBackTheSameForEveryThreadCountAndFeed) {
  struct Case {
    const char* what;
    std::vector<uint8_t> data;
  } cases[] = {
      {"empty", {}},
      {"one byte", {42}},
      {"a segment less one", Rows(kSeg - 1)},
      {"one segment", Rows(kSeg)},
      {"a segment and one", Random(kSeg + 1, 3)},
      // More than a batch of one thread (four segments), ending inside a segment.
      {"nine segments and a bit", Rows(9 * kSeg + 17)},
      {"random, six segments", Random(6 * kSeg - 5, 9)},
  };
  for (const Case& c : cases) {
    const std::vector<uint8_t> first = Compress(c.data, 1, c.data.size() + 1);
    ASSERT_GE(first.size(), 6u) << c.what;
    EXPECT_EQ((first[0] * 256 + first[1]) % 31, 0) << c.what << ": header check";
    EXPECT_EQ(Inflate(first, c.data.size()), c.data) << c.what;
    for (int threads : {2, 7})
      for (size_t piece : {size_t(1000), size_t(70001)})
        EXPECT_EQ(Compress(c.data, threads, piece), first) << c.what << ", " << threads << " threads";
    // Shorter segments (the saver evens them out over the cores) read back the same, and their
    // bytes too depend on the data and the segment alone.
    for (size_t segment : {SegmentedDeflate::kMinSegment, size_t(50001)}) {
      const std::vector<uint8_t> shorter = Compress(c.data, 1, 4096, segment);
      EXPECT_EQ(Inflate(shorter, c.data.size()), c.data) << c.what << ", segment " << segment;
      EXPECT_EQ(Compress(c.data, 3, 70001, segment), shorter) << c.what << ", segment " << segment;
    }
  }
}

// Each segment starts from the data before it, so a block of random bytes repeated all through
// is stored about once (then only matches), not once per segment (12 times).
TEST(SegmentedDeflate, MatchesReachAcrossSegments) {
  const std::vector<uint8_t> block = Random(20000, 5);
  std::vector<uint8_t> data;
  while (data.size() < 12 * kSeg) data.insert(data.end(), block.begin(), block.end());
  const std::vector<uint8_t> out = Compress(data, 2, 4096);
  EXPECT_EQ(Inflate(out, data.size()), data);
  EXPECT_LT(out.size(), 2 * block.size());
}

}  // namespace
