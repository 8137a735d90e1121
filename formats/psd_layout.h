// The layout of a Photoshop document (version 1) or large document (version 2) as the PSD
// loader reads it: the 26-byte header, which kinds of document the loader takes, what the
// layer and mask section says of the merged image's transparency, and the compression of
// the merged image found from a file by following the section lengths.
#pragma once

#include <cstddef>
#include <cstdint>

namespace psd {

inline constexpr size_t kHeaderSize = 26;

enum Mode : int { kBitmap = 0, kGrey = 1, kIndexed = 2, kRgb = 3 };
enum Compression : int { kRaw = 0, kPackBits = 1, kZip = 2, kZipPredicted = 3 };

struct Header {
  uint16_t version = 0;  // 1 document, 2 large document
  uint32_t channels = 0;
  uint32_t height = 0;
  uint32_t width = 0;
  int depth = 0;
  uint32_t mode = 0;
  // A large document stores the layer section's lengths and the PackBits row sizes wider.
  bool Large() const { return version == 2; }
  int LengthBytes() const { return Large() ? 8 : 4; }
  int RowCountBytes() const { return Large() ? 4 : 2; }
};

// The signature "8BPS" and a version of 1 or 2.
bool Signed(const uint8_t* header);
Header ParseHeader(const uint8_t* header);

// Whether the loader reads a document of this header (colour mode and depth); a header it
// does not read may still be a sound document of another kind.
bool Readable(const Header& h);
// Whether a compression of the merged image is one the loader reads.
inline bool ReadableCompression(int c) { return c == kRaw || c == kPackBits; }

// Whether the layer and mask section (its bytes after the length field) says that the merged
// image's first extra channel is its transparency: a negative layer count, in the layer
// information or in the 16- or 32-bit layer block, or a merged-transparency block. The
// merged colours of such a document are matted against white.
bool MergedTransparency(const uint8_t* section, uint64_t length, bool large);

// The compression field of the merged image of the document at `path`, found by skipping the
// sections by their lengths; -1 when the file cannot be read that far.
int CompressionOfFile(const char* path);

}  // namespace psd
