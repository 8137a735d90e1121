// Plain C arrays and LVGL image descriptors.
#include "formats/export_c_source.h"

namespace exporter {

namespace {

// Converts only ASCII a to z, leaving every other byte as it is, so a symbol built by SymbolName
// upper-cases predictably for the include guard.
std::string Upper(const std::string& s) {
  std::string u;
  for (char c : s) u += (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c;
  return u;
}

// A header gets an include guard named after the upper-cased symbol plus _H, so "logo" yields
// LOGO_H. A .c file gets only the comment line.
std::string Opening(const std::string& symbol, bool isHeader, const std::string& comment) {
  std::string text = "/* " + comment + " */\n";
  if (isHeader) text += "#ifndef " + Upper(symbol) + "_H\n#define " + Upper(symbol) + "_H\n\n";
  return text;
}

// Returns an empty string for a .c file, so callers can append it in every case.
std::string Closing(const std::string& symbol, bool isHeader) {
  return isHeader ? "\n#endif /* " + Upper(symbol) + "_H */\n" : "";
}

// Palette of 1 << bits entries in LVGL's 32-bit colour (B, G, R, A).
std::vector<uint8_t> LvglPalette(const Picture& picture, int bank, int bits) {
  // Always 4 << bits bytes, so bits = 2 gives 16 bytes. Entries past picture.entries stay zero,
  // and entries past 1 << bits are dropped.
  std::vector<uint8_t> out(size_t(4) << bits, 0);
  // `bank` is used directly as an index here, unlike ColourAt's fallback to bank 0, so callers
  // pass picture.bank or a loop index below banks.size().
  const auto& colours = picture.banks[size_t(bank)];
  for (int i = 0; i < picture.entries && i < (1 << bits); ++i) {
    const uint8_t* c = &colours[size_t(i) * 4];
    out[size_t(i) * 4 + 0] = c[2];
    out[size_t(i) * 4 + 1] = c[1];
    out[size_t(i) * 4 + 2] = c[0];
    out[size_t(i) * 4 + 3] = c[3];
  }
  return out;
}

}  // namespace

// In a header the values are static const, so including it in several translation units gives each
// its own internal copy instead of clashing definitions.
std::string PlainCSource(const std::string& symbol, bool isHeader, int width, int height,
                         const std::vector<Blob>& blobs, const std::string& comment) {
  std::string text = Opening(symbol, isHeader, comment);
  const std::string storage = isHeader ? "static const" : "const";
  text += "#include <stdint.h>\n\n";
  text += storage + " uint16_t " + symbol + "_width = " + std::to_string(width) + ";\n";
  text += storage + " uint16_t " + symbol + "_height = " + std::to_string(height) + ";\n";
  for (const Blob& b : blobs) text += "\n" + CArray(symbol + b.suffix, b.bytes, isHeader);
  return text + Closing(symbol, isHeader);
}

bool BuildLvgl(const Picture& picture, int version, int format, int bits, LvglImage& out,
               std::string& error) {
  // Cleared first so a false return never leaves data from an earlier call in `out`.
  out = LvglImage{};
  const bool v9 = version == 9;
  const int maxSide = v9 ? 65535 : 2047;
  if (picture.width > maxSide || picture.height > maxSide) {
    // The message names the version, the side limit and the picture's own width and height.
    error = "LVGL v" + std::to_string(version) + " の画像は幅と高さが " + std::to_string(maxSide) +
            " ピクセルまでです。この画像は " + std::to_string(picture.width) + " x " +
            std::to_string(picture.height) + " です";
    return false;
  }
  // The automatic choice is indexed for palette pictures, ARGB8888 when there is alpha, else
  // RGB565. LvglSource repeats the same rule because the resolved format is not returned.
  if (format == kLvglAuto)
    format = picture.indexed ? kLvglIndexed : picture.alpha ? kLvglArgb8888 : kLvglRgb565;
  const size_t w = size_t(picture.width);
  uint8_t px[4];
  // Every pass walks rows top first, left to right, and refills the shared `px` with the pixel's
  // R, G, B, A before calling `fn`.
  auto eachPixel = [&](auto&& fn) {
    for (int y = 0; y < picture.height; ++y)
      for (int x = 0; x < picture.width; ++x) {
        picture.ColourAt(x, y, px);
        fn();
      }
  };
  switch (format) {
    case kLvglIndexed: {
      if (!picture.indexed) {
        error = "インデックスの LVGL 形式にはパレット画像が必要です。この画像はダイレクトカラーです";
        return false;
      }
      if (bits == 0) bits = FewestBits(picture.entries);
      // Both the palette size and the largest index used must fit. For example, 20 entries with
      // bits = 4 fails because 20 > 16, even if no index reaches 16.
      if (picture.entries > (1 << bits) || picture.MaxIndex() >= (1 << bits)) {
        error = "パレットが " + std::to_string(picture.entries) + " 色あります。" + std::to_string(bits) +
                " ビットのインデックスで表せるのは " + std::to_string(1 << bits) + " 色までです";
        return false;
      }
      out.cf = v9 ? "LV_COLOR_FORMAT_I" + std::to_string(bits)
                  : "LV_IMG_CF_INDEXED_" + std::to_string(bits) + "BIT";
      // Rows start on a new byte. With width 10 and 4 bits the stride is (40 + 7) / 8 = 5.
      out.stride = int((w * size_t(bits) + 7) / 8);
      out.data = LvglPalette(picture, picture.bank, bits);
      const std::vector<uint8_t> packed = PackIndices(picture, bits, false);
      out.data.insert(out.data.end(), packed.begin(), packed.end());
      return true;
    }
    case kLvglRgb565:
    case kLvglRgb565A8:
      out.cf = format == kLvglRgb565 ? (v9 ? "LV_COLOR_FORMAT_RGB565" : "LV_IMG_CF_TRUE_COLOR")
                                     : (v9 ? "LV_COLOR_FORMAT_RGB565A8" : "LV_IMG_CF_RGB565A8");
      out.stride = int(w * 2);
      // RGB565A8 is planar: a full RGB565 pass comes first, then a second pass appends one alpha
      // byte a pixel. That is why the stride counts only the 2-byte colour plane.
      eachPixel([&] { AppendColour(out.data, px, kRgb565Le); });
      if (format == kLvglRgb565A8) eachPixel([&] { out.data.push_back(px[3]); });
      return true;
    case kLvglRgb888:
      out.cf = v9 ? "LV_COLOR_FORMAT_RGB888" : "LV_IMG_CF_RGB888";
      out.stride = int(w * 3);
      // LVGL's RGB888 byte order is B, G, R, the reverse of the kRgb888 encoding used elsewhere.
      eachPixel([&] { out.data.insert(out.data.end(), {px[2], px[1], px[0]}); });
      return true;
    case kLvglArgb8888:
      out.cf = v9 ? "LV_COLOR_FORMAT_ARGB8888" : "LV_IMG_CF_TRUE_COLOR_ALPHA";
      out.stride = int(w * 4);
      eachPixel([&] { AppendColour(out.data, px, kArgb8888); });
      return true;
    case kLvglA8:
      out.cf = v9 ? "LV_COLOR_FORMAT_A8" : "LV_IMG_CF_ALPHA_8BIT";
      out.stride = int(w);
      eachPixel([&] { out.data.push_back(px[3]); });
      return true;
    default: break;
  }
  error = "LVGL の色形式 " + std::to_string(format) + " は扱えません";
  return false;
}

bool LvglSource(const Picture& picture, int version, int format, int bits, bool allBanks,
                const std::string& symbol, bool isHeader, const std::string& comment, std::string& text,
                std::string& error) {
  LvglImage image;
  if (!BuildLvgl(picture, version, format, bits, image, error)) return false;
  const bool v9 = version == 9;
  text = Opening(symbol, isHeader, comment);
  text +=
      "#if defined(LV_LVGL_H_INCLUDE_SIMPLE)\n#include \"lvgl.h\"\n#else\n#include "
      "\"lvgl/lvgl.h\"\n#endif\n\n";
  text += CArray(symbol + "_map", image.data, isHeader);
  const std::string storage = isHeader ? "static const " : "const ";
  text += "\n" + storage + (v9 ? "lv_image_dsc_t " : "lv_img_dsc_t ") + symbol + " = {\n";
  if (v9) {
    text += "  .header.magic = LV_IMAGE_HEADER_MAGIC,\n";
    text += "  .header.cf = " + image.cf + ",\n";
    text += "  .header.flags = 0,\n";
  } else {
    text += "  .header.cf = " + image.cf + ",\n";
    text += "  .header.always_zero = 0,\n";
    text += "  .header.reserved = 0,\n";
  }
  text += "  .header.w = " + std::to_string(picture.width) + ",\n";
  text += "  .header.h = " + std::to_string(picture.height) + ",\n";
  // Only the v9 descriptor carries a stride field. The v8 header instead gets always_zero and
  // reserved.
  if (v9) text += "  .header.stride = " + std::to_string(image.stride) + ",\n";
  text += "  .data_size = sizeof(" + symbol + "_map),\n";
  text += "  .data = " + symbol + "_map,\n};\n";
  // Recomputes the indexed decision, including the automatic case, so bank arrays are emitted only
  // when the map really holds an indexed palette.
  const bool indexedFormat = format == kLvglIndexed || (format == kLvglAuto && picture.indexed);
  if (allBanks && indexedFormat) {
    // Uses the same bit count rule as BuildLvgl, so each bank array has exactly the size and B, G,
    // R, A layout of the palette at the front of `<symbol>_map`.
    const int b = bits == 0 ? FewestBits(picture.entries) : bits;
    for (size_t n = 0; n < picture.banks.size(); ++n)
      text += "\n" + CArray(symbol + "_bank" + std::to_string(n), LvglPalette(picture, int(n), b), isHeader);
  }
  // Appends the closing and returns true in one statement.
  return (text += Closing(symbol, isHeader)), true;
}

}  // namespace exporter
