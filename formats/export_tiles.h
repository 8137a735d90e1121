// Tiles of 8 x 8 pixels for tile-based hardware: the bit layouts of one tile, the tile set
// with duplicate and mirrored tiles merged, and the tile map.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "formats/export_encode.h"

namespace exporter {

enum TileLayout : int {
  kLinear4 = 0,  // 32 bytes: rows top first, two pixels a byte, the left one in the low nibble
  kLinear8 = 1,  // 64 bytes: one index a byte
  kPlanar2 = 2,  // 16 bytes: per row, bit plane 0 then bit plane 1, the left pixel in bit 7
  kPlanar4 = 3,  // 32 bytes: planes 0 and 1 of rows 0..7 as kPlanar2, then planes 2 and 3 the same way
};
int TileBits(int layout);
// One tile of 64 indices (rows top first, each below 1 << TileBits) in a layout.
std::vector<uint8_t> EncodeTile(const uint8_t indices[64], int layout);

// Map entries (16 bits, little-endian in the output): the tile number in bits 0..9, horizontal
// flip in bit 10, vertical flip in bit 11, the palette number in bits 12..15.
inline constexpr uint16_t kMapHFlip = 0x0400;
inline constexpr uint16_t kMapVFlip = 0x0800;
inline constexpr int kMaxTiles = 1024;
inline constexpr int kMaxTilePalettes = 16;

struct TileSet {
  std::vector<std::vector<uint8_t>> tiles;  // 64 indices each, local to the tile's palette
  std::vector<uint16_t> map;                // (width / 8) x (height / 8) entries, rows top first
};

// Cuts an indexed picture into tiles. A tile's palette is the group of 1 << TileBits entries
// its indices lie in (index >> bits; always 0 at 8 bits); its pixels keep their place in that
// group. A tile equal to an earlier one, or (with `mirrors`) to an earlier one flipped, reuses
// its number with the flip bits. False with `error` when the picture cannot be cut: a side not
// a multiple of 8, a tile whose colours lie in several groups, a palette number past 15 or more
// than 1024 distinct tiles.
bool BuildTiles(const Picture& picture, int layout, bool mirrors, TileSet& out, std::string& error);
std::vector<uint8_t> EncodeTiles(const TileSet& set, int layout);
std::vector<uint8_t> EncodeMap(const TileSet& set);

}  // namespace exporter
