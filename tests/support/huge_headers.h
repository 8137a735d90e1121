// Files that are little more than a header declaring a huge picture, for the tests of the
// image budget.
#pragma once

#include <zlib.h>

#include <cstdint>
#include <vector>

namespace testutil {

inline void PutBe32(std::vector<uint8_t>& b, uint32_t v) {
  for (int s = 24; s >= 0; s -= 8) b.push_back(uint8_t(v >> s));
}

inline void PngChunk(std::vector<uint8_t>& b, const char* type, const std::vector<uint8_t>& data) {
  PutBe32(b, uint32_t(data.size()));
  const size_t start = b.size();
  b.insert(b.end(), type, type + 4);
  b.insert(b.end(), data.begin(), data.end());
  PutBe32(b, uint32_t(crc32(0, b.data() + start, uInt(b.size() - start))));
}

// A PNG of w x h 8-bit RGB pixels whose data is one tiny (and short) deflate stream.
inline std::vector<uint8_t> PngHeaderOnly(uint32_t w, uint32_t h) {
  std::vector<uint8_t> b = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  std::vector<uint8_t> ihdr;
  PutBe32(ihdr, w);
  PutBe32(ihdr, h);
  ihdr.insert(ihdr.end(), {8, 2, 0, 0, 0});
  PngChunk(b, "IHDR", ihdr);
  PngChunk(b, "IDAT", {0x78, 0x9C, 0x63, 0x00, 0x00, 0x00, 0x01, 0x00, 0x01});
  PngChunk(b, "IEND", {});
  return b;
}

}  // namespace testutil
