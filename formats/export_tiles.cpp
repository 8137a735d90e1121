// Tile layouts, the merged tile set and the tile map of the export saver.
#include "formats/export_tiles.h"

#include <map>

namespace exporter {

// Bits per tile pixel: 8 for kLinear8, 2 for kPlanar2, and 4 for kLinear4, kPlanar4 and any
// unknown layout.
int TileBits(int layout) {
  switch (layout) {
    case kLinear8: return 8;
    case kPlanar2: return 2;
    default: return 4;
  }
}

std::vector<uint8_t> EncodeTile(const uint8_t px[64], int layout) {
  std::vector<uint8_t> out;
  // For each of the 8 rows, appends plane first, then plane first + 1, one byte each. kPlanar4
  // therefore emits all rows of planes 0 and 1 before those of planes 2 and 3.
  auto planes = [&](int first) {
    for (int y = 0; y < 8; ++y)
      for (int plane = first; plane < first + 2; ++plane) {
        uint8_t byte = 0;
        for (int x = 0; x < 8; ++x) byte |= uint8_t(((px[y * 8 + x] >> plane) & 1) << (7 - x));
        out.push_back(byte);
      }
  };
  switch (layout) {
    case kLinear4:
      // Pixels 3 and 5 side by side give byte 0x53; bits above the nibble are dropped.
      for (int i = 0; i < 64; i += 2) out.push_back(uint8_t((px[i] & 0x0F) | ((px[i + 1] & 0x0F) << 4)));
      break;
    case kLinear8: out.assign(px, px + 64); break;
    case kPlanar2: planes(0); break;
    case kPlanar4:
      planes(0);
      planes(2);
      break;
    // An unknown layout yields no bytes for the tile.
    default: break;
  }
  return out;
}

namespace {

using Tile = std::vector<uint8_t>;

Tile Flipped(const Tile& t, bool h, bool v) {
  Tile f(64);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) f[size_t(y * 8 + x)] = t[size_t((v ? 7 - y : y) * 8 + (h ? 7 - x : x))];
  return f;
}

}  // namespace

bool BuildTiles(const Picture& picture, int layout, bool mirrors, TileSet& out, std::string& error) {
  out = TileSet{};
  if (!picture.indexed) {
    error = "タイルにはパレット画像が必要です。この画像はダイレクトカラーです";
    return false;
  }
  if (picture.width % 8 != 0 || picture.height % 8 != 0 || picture.width == 0 || picture.height == 0) {
    error = "タイルには幅と高さが 8 の倍数の画像が必要です。この画像は " + std::to_string(picture.width) + " x " +
            std::to_string(picture.height) + " です";
    return false;
  }
  const int bits = TileBits(layout);
  // local masks an index to its place within the tile's group. At 4 bits, index 37 lies in group 2
  // (37 >> 4) at local index 5 (37 & 15).
  const int local = (1 << bits) - 1;
  std::map<Tile, uint16_t> known;  // each stored tile, and each flip of it, to its map entry bits
  for (int ty = 0; ty < picture.height / 8; ++ty)
    for (int tx = 0; tx < picture.width / 8; ++tx) {
      Tile t(64);
      int palette = -1;
      for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
          const int index = picture.Index(tx * 8 + x, ty * 8 + y);
          const int group = bits == 8 ? 0 : index >> bits;
          // The first pixel sets the tile's group; any later pixel in another group fails the
          // whole build.
          if (palette >= 0 && group != palette) {
            error = "(" + std::to_string(tx * 8) + ", " + std::to_string(ty * 8) + ") のタイルがパレット " +
                    std::to_string(palette) + " と " + std::to_string(group) + " (" + std::to_string(1 << bits) +
                    " 色ずつの組) の色を使っています。1 つのタイルが使えるパレットは 1 つです";
            return false;
          }
          palette = group;
          t[size_t(y * 8 + x)] = uint8_t(index & local);
        }
      // The palette field of a map entry has 4 bits, so groups 16 and above cannot be written.
      if (palette >= kMaxTilePalettes) {
        error = "(" + std::to_string(tx * 8) + ", " + std::to_string(ty * 8) + ") のタイルがパレット " +
                std::to_string(palette) + " を使っています。タイルマップに書けるのはパレット 0～15 です";
        return false;
      }
      uint16_t entry = 0;
      if (auto it = known.find(t); it != known.end()) {
        entry = it->second;
      } else {
        // Tile numbers take 10 bits of a map entry, hence the limit of 1024 distinct tiles.
        if (out.tiles.size() >= size_t(kMaxTiles)) {
          error = "異なるタイルが 1024 個を超えます";
          return false;
        }
        const uint16_t number = uint16_t(out.tiles.size());
        out.tiles.push_back(t);
        entry = number;
        // Flips map back onto the stored tile; the unflipped form wins over a flip of it.
        if (mirrors) {
          // emplace leaves an existing key alone, while the assignment below overwrites. A
          // symmetric tile whose flip equals itself therefore maps to its plain number without
          // flip bits.
          known.emplace(Flipped(t, true, false), uint16_t(number | kMapHFlip));
          known.emplace(Flipped(t, false, true), uint16_t(number | kMapVFlip));
          known.emplace(Flipped(t, true, true), uint16_t(number | kMapHFlip | kMapVFlip));
        }
        known[t] = number;
      }
      // The palette group goes into bits 12..15, above the tile number and flip bits.
      out.map.push_back(uint16_t(entry | (palette << 12)));
    }
  return true;
}

std::vector<uint8_t> EncodeTiles(const TileSet& set, int layout) {
  std::vector<uint8_t> out;
  for (const Tile& t : set.tiles) {
    const std::vector<uint8_t> bytes = EncodeTile(t.data(), layout);
    out.insert(out.end(), bytes.begin(), bytes.end());
  }
  return out;
}

// Each entry is written low byte first.
std::vector<uint8_t> EncodeMap(const TileSet& set) {
  std::vector<uint8_t> out;
  for (uint16_t e : set.map) {
    out.push_back(uint8_t(e & 0xFF));
    out.push_back(uint8_t(e >> 8));
  }
  return out;
}

}  // namespace exporter
