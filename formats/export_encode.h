// Encoders of the export saver, free of the plug-in interface so that tests can drive them:
// the picture they read, colour formats of palette entries and direct pixels, index packing,
// C symbol names, C array text and the binary container with its header.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace exporter {

// The picture an encoder reads: one index or one R, G, B, A quadruple per pixel, rows top
// first, and the palette banks (R, G, B, A per entry, `entries` entries each).
struct Picture {
  int width = 0;
  int height = 0;
  bool indexed = false;
  bool alpha = false;
  std::vector<uint8_t> pixels;
  int entries = 0;
  std::vector<std::vector<uint8_t>> banks;
  int bank = 0;  // the bank a single-palette output uses

  uint8_t Index(int x, int y) const { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
  const uint8_t* Rgba(int x, int y) const { return &pixels[(size_t(y) * size_t(width) + size_t(x)) * 4]; }
  // The colour of a pixel, through the bank `bank` for an indexed picture (black, alpha 0,
  // for an index past the entries).
  void ColourAt(int x, int y, uint8_t out[4]) const;
  int MaxIndex() const;
};

// Colour formats of palette entries and direct pixels. 16- and 32-bit values are stored
// little-endian except RGB565 big-endian.
enum Colour : int {
  kRgb565Le = 0,  // rrrrrggg gggbbbbb
  kRgb565Be = 1,
  kBgr555 = 2,    // 0bbbbbgg gggrrrrr
  kRgb888 = 3,    // bytes R, G, B
  kArgb8888 = 4,  // aaaaaaaa rrrrrrrr gggggggg bbbbbbbb: bytes B, G, R, A
  kArgb4444 = 5,  // aaaarrrr ggggbbbb
};
int ColourBytes(int colour);
void AppendColour(std::vector<uint8_t>& out, const uint8_t rgba[4], int colour);
// Every used entry of one bank in a colour format.
std::vector<uint8_t> EncodeBank(const Picture& picture, int bank, int colour);
// Every pixel of a direct picture in a colour format.
std::vector<uint8_t> EncodePixels(const Picture& picture, int colour);

// The fewest of 1, 2, 4 and 8 bits that hold `entries` colours.
int FewestBits(int entries);
// Indices packed at `bits` (1, 2, 4 or 8) per pixel, each row starting on a new byte; the
// leftmost pixel in the byte's high bits, or in its low bits when `lsbFirst`.
std::vector<uint8_t> PackIndices(const Picture& picture, int bits, bool lsbFirst);

// A C identifier from a file name without its extension: characters other than letters,
// digits and '_' become '_', and a name that starts with a digit, is empty or is a C keyword
// is prefixed with "img_".
std::string SymbolName(const std::string& title);

// One named byte array of an output.
struct Blob {
  std::string suffix;   // appended to the symbol name in C text ("", "_palette", ...)
  std::string sideExt;  // the side file's ending beside a binary output (".pal.bin", ...)
  std::vector<uint8_t> bytes;
};

// `const uint8_t name[] = {...};` with 16 values a line ("static const" when `isStatic`).
std::string CArray(const std::string& name, const std::vector<uint8_t>& bytes, bool isStatic);

// The header of the one-file binary output (48 bytes, all values little-endian):
//   0  "QVXB"                 4  version (1)             6  header size (48)
//   8  width                 10  height                 12  kind: 0 indices, 1 direct pixels, 2 tiles
//  13  bits per index or tile pixel (0 for direct pixels)
//  14  flags: bit 0 indices packed lowest bits first
//  15  colour format (enum Colour)                      16  palette banks  18  entries per bank
//  20  data offset  24 data size  28 map offset  32 map size  36 palette offset  40 palette size
//  44  tile layout (enum TileLayout), 45..47 zero.
// The sections follow the header in the order data, map, palette.
struct BinHeader {
  int width = 0, height = 0;
  int kind = 0, bits = 0, flags = 0, colour = 0, banks = 0, entries = 0, tileLayout = 0;
};
inline constexpr int kBinHeaderSize = 48;
std::vector<uint8_t> BinContainer(const BinHeader& header, const std::vector<uint8_t>& data,
                                  const std::vector<uint8_t>& map, const std::vector<uint8_t>& palette);

}  // namespace exporter
