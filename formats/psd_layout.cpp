// The layout of a Photoshop document as the PSD loader reads it: header, readable kinds,
// the merged image's transparency from the layer and mask section, the merged image's
// compression from a file.
#include "formats/psd_layout.h"

#include <sys/types.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "formats/byte_io.h"

namespace psd {

namespace {

// Keys of the blocks whose length a large document stores in 8 bytes.
bool WideLengthKey(const uint8_t* key) {
  static const char* const kKeys[] = {"LMsk", "Lr16", "Lr32", "Layr", "Mt16", "Mt32", "Mtrn",
                                      "Alph", "FMsk", "lnk2", "FEid", "FXid", "PxSD"};
  for (const char* k : kKeys)
    if (std::memcmp(key, k, 4) == 0) return true;
  return false;
}

bool IsKey(const uint8_t* key, const char* name) { return std::memcmp(key, name, 4) == 0; }

// Reads a length of 4 or 8 bytes.
bool Length(ByteCursor& in, int bytes, uint64_t& v) {
  if (bytes == 8) return in.U64Be(v);
  uint32_t v32;
  if (!in.U32Be(v32)) return false;
  v = v32;
  return true;
}

}  // namespace

bool Signed(const uint8_t* h) {
  if (std::memcmp(h, "8BPS", 4) != 0) return false;
  const uint16_t version = ReadU16Be(h + 4);
  return version == 1 || version == 2;
}

Header ParseHeader(const uint8_t* h) {
  Header r;
  r.version = ReadU16Be(h + 4);
  r.channels = ReadU16Be(h + 12);
  r.height = ReadU32Be(h + 14);
  r.width = ReadU32Be(h + 18);
  r.depth = ReadU16Be(h + 22);
  r.mode = ReadU16Be(h + 24);
  return r;
}

bool Readable(const Header& h) {
  switch (h.mode) {
    case kBitmap: return h.depth == 1;
    case kIndexed: return h.depth == 8 || h.depth == 16;
    case kGrey:
    case kRgb: return h.depth == 8 || h.depth == 16 || h.depth == 32;
    default: return false;
  }
}

bool MergedTransparency(const uint8_t* section, uint64_t length, bool large) {
  ByteCursor in(section, length);
  const int lengthBytes = large ? 8 : 4;
  uint64_t layerInfo;
  if (!Length(in, lengthBytes, layerInfo)) return false;
  const uint64_t layerStart = in.Pos();
  uint16_t count;
  if (layerInfo != 0 && in.U16Be(count) && int16_t(count) < 0) return true;
  // The global layer mask, then the blocks that follow it to the section's end.
  uint32_t maskLength;
  if (layerInfo > length || !in.Seek(layerStart + layerInfo) || !in.U32Be(maskLength) || !in.Skip(maskLength))
    return false;
  for (;;) {
    const uint8_t* head = in.Take(8);
    if (!head || (std::memcmp(head, "8BIM", 4) != 0 && std::memcmp(head, "8B64", 4) != 0)) return false;
    const uint8_t* key = head + 4;
    uint64_t blockLength;
    if (!Length(in, large && WideLengthKey(key) ? 8 : 4, blockLength)) return false;
    if (IsKey(key, "Mtrn") || IsKey(key, "Mt16") || IsKey(key, "Mt32")) return true;
    if (blockLength > in.Remaining()) return false;
    const uint64_t data = in.Pos();
    if ((IsKey(key, "Lr16") || IsKey(key, "Lr32")) && blockLength >= 2 && in.U16Be(count) &&
        int16_t(count) < 0)
      return true;
    // Block data is padded to a multiple of 4 bytes.
    if (!in.Seek(std::min(data + (blockLength + 3) / 4 * 4, length))) return false;
  }
}

int CompressionOfFile(const char* path) {
  if (!path || !*path) return -1;
  FILE* f = std::fopen(path, "rb");
  if (!f) return -1;
  int result = -1;
  uint8_t h[kHeaderSize];
  if (std::fread(h, 1, kHeaderSize, f) == kHeaderSize && Signed(h)) {
    const Header header = ParseHeader(h);
    bool ok = true;
    // Colour mode data and image resources have 4-byte lengths, the layer section 4 or 8.
    for (int lengthBytes : {4, 4, header.LengthBytes()}) {
      uint8_t b[8];
      if (std::fread(b, 1, size_t(lengthBytes), f) != size_t(lengthBytes)) {
        ok = false;
        break;
      }
      const uint64_t length = lengthBytes == 8 ? ReadU64Be(b) : ReadU32Be(b);
      if (length > uint64_t(INT64_MAX) || fseeko(f, off_t(length), SEEK_CUR) != 0) {
        ok = false;
        break;
      }
    }
    uint8_t c[2];
    if (ok && std::fread(c, 1, 2, f) == 2) result = ReadU16Be(c);
  }
  std::fclose(f);
  return result;
}

}  // namespace psd
