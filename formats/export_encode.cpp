// Colour formats, index packing, symbol names, C arrays and the binary container of the
// export saver.
#include "formats/export_encode.h"

#include <cstdio>

namespace exporter {

// Direct-colour pictures copy their stored RGBA bytes.
void Picture::ColourAt(int x, int y, uint8_t out[4]) const {
  if (!indexed) {
    const uint8_t* p = Rgba(x, y);
    for (int c = 0; c < 4; ++c) out[c] = p[c];
    return;
  }
  const int i = Index(x, y);
  // An out-of-range current bank falls back to bank 0. That value is only read after the empty
  // check below.
  const size_t b = size_t(bank) < banks.size() ? size_t(bank) : 0;
  // An index past the palette, or a picture with no banks, yields all-zero R, G, B, A instead of
  // reading outside the bank.
  if (banks.empty() || i >= entries) {
    out[0] = out[1] = out[2] = out[3] = 0;
    return;
  }
  for (int c = 0; c < 4; ++c) out[c] = banks[b][size_t(i) * 4 + size_t(c)];
}

int Picture::MaxIndex() const {
  int m = 0;
  // Direct-colour pictures report 0, so the index limit check in BuildLvgl never fails for them.
  if (!indexed) return 0;
  for (uint8_t v : pixels)
    if (v > m) m = v;
  return m;
}

// The 16-bit formats (RGB565 either order, BGR555, ARGB4444) fall to the default of 2 bytes.
int ColourBytes(int colour) {
  switch (colour) {
    case kRgb888: return 3;
    case kArgb8888: return 4;
    default: return 2;
  }
}

void AppendColour(std::vector<uint8_t>& out, const uint8_t rgba[4], int colour) {
  const unsigned r = rgba[0], g = rgba[1], b = rgba[2], a = rgba[3];
  auto put16 = [&out](unsigned v, bool bigEndian) {
    if (bigEndian) out.push_back(uint8_t(v >> 8));
    out.push_back(uint8_t(v & 0xFF));
    if (!bigEndian) out.push_back(uint8_t(v >> 8));
  };
  switch (colour) {
    case kRgb565Le:
    // Truncates each channel to its top bits. R 255, G 128, B 64 gives 31 << 11 | 32 << 5 | 8 =
    // 0xFC08, written 08 FC little-endian or FC 08 big-endian.
    case kRgb565Be: put16(((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3), colour == kRgb565Be); break;
    // Red lands in the low five bits and blue in bits 10 to 14. Bit 15 stays 0.
    case kBgr555: put16((r >> 3) | ((g >> 3) << 5) | ((b >> 3) << 10), false); break;
    case kRgb888: out.insert(out.end(), {uint8_t(r), uint8_t(g), uint8_t(b)}); break;
    case kArgb8888: out.insert(out.end(), {uint8_t(b), uint8_t(g), uint8_t(r), uint8_t(a)}); break;
    case kArgb4444: put16(((a >> 4) << 12) | ((r >> 4) << 8) | ((g >> 4) << 4) | (b >> 4), false); break;
    default: break;
  }
}

std::vector<uint8_t> EncodeBank(const Picture& picture, int bank, int colour) {
  std::vector<uint8_t> out;
  // An out-of-range bank yields an empty vector instead of failing.
  if (bank < 0 || size_t(bank) >= picture.banks.size()) return out;
  for (int i = 0; i < picture.entries; ++i)
    AppendColour(out, &picture.banks[size_t(bank)][size_t(i) * 4], colour);
  return out;
}

std::vector<uint8_t> EncodePixels(const Picture& picture, int colour) {
  std::vector<uint8_t> out;
  out.reserve(size_t(picture.width) * size_t(picture.height) * size_t(ColourBytes(colour)));
  uint8_t px[4];
  for (int y = 0; y < picture.height; ++y)
    for (int x = 0; x < picture.width; ++x) {
      picture.ColourAt(x, y, px);
      AppendColour(out, px, colour);
    }
  return out;
}

int FewestBits(int entries) {
  // Only 1, 2, 4 and 8 are returned, because PackIndices needs a bit count that divides 8.
  if (entries <= 2) return 1;
  if (entries <= 4) return 2;
  if (entries <= 16) return 4;
  return 8;
}

std::vector<uint8_t> PackIndices(const Picture& picture, int bits, bool lsbFirst) {
  const size_t stride = (size_t(picture.width) * size_t(bits) + 7) / 8;
  std::vector<uint8_t> out(stride * size_t(picture.height), 0);
  // With 4 bits, x = 3 lands in byte 1, slot 1. Its shift is 8 - 4 - 4 = 0 when packing from the
  // high bits, or 4 when packing LSB first.
  const int perByte = 8 / bits;
  const unsigned mask = (1u << bits) - 1;
  for (int y = 0; y < picture.height; ++y)
    for (int x = 0; x < picture.width; ++x) {
      const int slot = x % perByte;
      const int shift = lsbFirst ? slot * bits : 8 - bits - slot * bits;
      // The mask keeps an oversized index from spilling into its neighbours' bits. The byte is
      // OR-ed into, so `out` must start zeroed.
      out[size_t(y) * stride + size_t(x / perByte)] |= uint8_t((picture.Index(x, y) & mask) << shift);
    }
  return out;
}

std::string SymbolName(const std::string& title) {
  static const char* const kKeywords[] = {
      "auto",     "break",  "case",   "char",     "const",    "continue", "default",  "do",
      "double",   "else",   "enum",   "extern",   "float",    "for",      "goto",     "if",
      "inline",   "int",    "long",   "register", "restrict", "return",   "short",    "signed",
      "sizeof",   "static", "struct", "switch",   "typedef",  "union",    "unsigned", "void",
      "volatile", "while",  "bool",   "true",     "false",    "_Bool",    "_Complex", "_Imaginary"};
  std::string s;
  for (char c : title) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
    // Each non-ASCII byte, including every byte of a multibyte character, becomes one underscore.
    s += ok ? c : '_';
  }
  // A leading digit, a leading underscore, an empty result or a keyword gets "img_" in front. For
  // example, "3d logo" becomes "img_3d_logo".
  bool prefix = s.empty() || (s[0] >= '0' && s[0] <= '9') || s[0] == '_';
  for (const char* k : kKeywords)
    if (s == k) prefix = true;
  return prefix ? "img_" + s : s;
}

std::string CArray(const std::string& name, const std::vector<uint8_t>& bytes, bool isStatic) {
  std::string text = std::string(isStatic ? "static " : "") + "const uint8_t " + name + "[" +
                     std::to_string(bytes.empty() ? 1 : bytes.size()) + "] = {";
  if (bytes.empty()) text += "0";
  char cell[8];
  for (size_t i = 0; i < bytes.size(); ++i) {
    if (i % 16 == 0) text += "\n  ";
    std::snprintf(cell, sizeof(cell), "0x%02x,", bytes[i]);
    text += cell;
    // Sixteen values a line, separated by spaces. Each value keeps its trailing comma, including
    // the last one.
    if (i % 16 != 15 && i + 1 < bytes.size()) text += ' ';
  }
  text += "\n};\n";
  return text;
}

namespace {
void Put16(std::vector<uint8_t>& out, size_t at, uint32_t v) {
  out[at] = uint8_t(v);
  out[at + 1] = uint8_t(v >> 8);
}
void Put32(std::vector<uint8_t>& out, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) out[at + size_t(i)] = uint8_t(v >> (8 * i));
}
}  // namespace

// Fields are little-endian. The magic is at byte 0, version 1 at 4, the header size at 6, and the
// size, kind, bits, flags and colour at 8 to 15. Banks and entries follow at 16 and 18.
std::vector<uint8_t> BinContainer(const BinHeader& h, const std::vector<uint8_t>& data,
                                  const std::vector<uint8_t>& map, const std::vector<uint8_t>& palette) {
  std::vector<uint8_t> out(kBinHeaderSize, 0);
  out[0] = 'Q', out[1] = 'V', out[2] = 'X', out[3] = 'B';
  Put16(out, 4, 1);
  Put16(out, 6, kBinHeaderSize);
  Put16(out, 8, uint32_t(h.width));
  Put16(out, 10, uint32_t(h.height));
  out[12] = uint8_t(h.kind);
  out[13] = uint8_t(h.bits);
  out[14] = uint8_t(h.flags);
  out[15] = uint8_t(h.colour);
  Put16(out, 16, uint32_t(h.banks));
  Put16(out, 18, uint32_t(h.entries));
  // Data, map and palette follow the header in that order. Each has an offset and size pair at 20,
  // 28 and 36. An empty part records offset 0, so with 100 data bytes and no map, the palette's
  // offset is kBinHeaderSize + 100.
  uint32_t at = kBinHeaderSize;
  const std::vector<uint8_t>* parts[3] = {&data, &map, &palette};
  for (int i = 0; i < 3; ++i) {
    const uint32_t size = uint32_t(parts[i]->size());
    Put32(out, size_t(20 + i * 8), size ? at : 0);
    Put32(out, size_t(24 + i * 8), size);
    at += size;
  }
  // The tile layout byte sits after the three offset and size pairs, which end at byte 43.
  out[44] = uint8_t(h.tileLayout);
  for (const auto* p : parts) out.insert(out.end(), p->begin(), p->end());
  return out;
}

}  // namespace exporter
