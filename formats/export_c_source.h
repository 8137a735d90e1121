// C source text of the export saver: plain arrays with the picture's size, and LVGL v8 and
// v9 image descriptors with their pixel data in the layouts of those versions.
#pragma once

#include <string>
#include <vector>

#include "formats/export_encode.h"

namespace exporter {

// Pixel formats of an LVGL descriptor.
enum LvglFormat : int {
  kLvglAuto = 0,  // indexed for a palette image, ARGB8888 with alpha, else RGB565
  kLvglIndexed = 1,
  kLvglRgb565 = 2,
  kLvglRgb565A8 = 3,
  kLvglRgb888 = 4,
  kLvglArgb8888 = 5,
  kLvglA8 = 6,
};

// `<symbol>_width` and `<symbol>_height` (uint16_t) and one uint8_t array per blob
// (`<symbol><suffix>`); a header (`isHeader`) gets an include guard and static arrays.
std::string PlainCSource(const std::string& symbol, bool isHeader, int width, int height,
                         const std::vector<Blob>& blobs, const std::string& comment);

struct LvglImage {
  std::string cf;  // the colour format's LVGL name
  int stride = 0;  // bytes per row of the first plane
  std::vector<uint8_t> data;
};
// The descriptor's data for LVGL `version` 8 or 9. Indexed formats: 1 << bits palette entries
// of 4 bytes B, G, R, A (entries past the bank's are zero), then the indices packed with the
// leftmost pixel in the high bits, rows starting on a new byte. RGB565: 16-bit little-endian
// values (v8: LV_IMG_CF_TRUE_COLOR for LV_COLOR_DEPTH 16). RGB565A8: the RGB565 plane, then one
// alpha byte a pixel. RGB888: B, G, R. ARGB8888: B, G, R, A (v8: LV_IMG_CF_TRUE_COLOR_ALPHA for
// LV_COLOR_DEPTH 32). A8: the alpha. False with `error` for what the format cannot hold.
bool BuildLvgl(const Picture& picture, int version, int format, int bits, LvglImage& out, std::string& error);

// The whole source: the data array `<symbol>_map`, the descriptor `<symbol>` and, with
// `allBanks`, every bank as `<symbol>_bank<n>` in the descriptor's palette layout.
bool LvglSource(const Picture& picture, int version, int format, int bits, bool allBanks,
                const std::string& symbol, bool isHeader, const std::string& comment, std::string& text,
                std::string& error);

}  // namespace exporter
