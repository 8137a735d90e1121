// Reads the first directory of a TIFF file strip by strip (or tile by tile) for the layouts that
// libtiff's RGBA reader refuses: grey, grey with alpha, RGB and RGBA, and CMYK (separated, with
// or without alpha) at any integer depth from 1 to 32 bits or as 16-, 32- or 64-bit floating
// point, contiguous or planar, and palette indices of up to 16 bits. Every sample becomes 8 bits the way
// ImageMagick scales it (to 16 bits with rounding, then divided by 257 rounding colours down and alpha up),
// so files read here look as they do there.
#pragma once

#include <tiffio.h>

#include <cstdint>
#include <functional>
#include <vector>

enum class TiffScanKind { kGrey, kRgb, kPalette, kCmyk };

enum class TiffScanResult { kOk, kData, kMemory, kCancel };

// What the reader needs of a directory, taken from its tags.
struct TiffScanLayout {
  TiffScanKind kind = TiffScanKind::kGrey;
  uint32_t width = 0, height = 0;
  uint16_t bits = 0;          // per sample
  uint16_t samples = 0;       // per pixel, extra samples included
  uint16_t sampleFormat = 0;  // SAMPLEFORMAT_UINT or SAMPLEFORMAT_IEEEFP
  bool planar = false;        // one plane per sample
  bool alpha = false;         // the sample after the colour samples is alpha
  bool minIsWhite = false;    // grey 0 is white
  bool tiled = false;
  uint32_t blockWidth = 0, blockHeight = 0;  // tile size, or width x rows per strip

  int ColourSamples() const { return kind == TiffScanKind::kRgb ? 3 : kind == TiffScanKind::kCmyk ? 4 : 1; }
  int UsedSamples() const { return ColourSamples() + (alpha ? 1 : 0); }
};

// Fills `layout` from the current directory; false when this reader cannot read it. `alpha`
// is the caller's reading of the extra samples.
bool TiffScanDescribe(TIFF* tif, bool alpha, TiffScanLayout& layout);

// An unsigned sample of `bits` (1..32) bits as 8 bits, and a floating-point one clamped to 0..1;
// alpha rounds the other way from colours, as in ImageMagick.
uint8_t TiffScaleSample(uint32_t value, int bits, bool alpha = false);
uint8_t TiffScaleFloat(double value, bool alpha = false);

// `cancelled`(percent) is called after each band of rows and returns true to stop.
using TiffScanProgress = std::function<bool(int)>;

// Reads a grey, RGB or CMYK image into `rgba` (width x height cells of R, G, B, A; A is 255
// without alpha). CMYK becomes RGB at 16 bits as ImageMagick converts it: each colour is
// 1 - (ink x (1 - black) + black), rounded.
TiffScanResult TiffScanReadRgba(TIFF* tif, const TiffScanLayout& layout, uint8_t* rgba,
                                const TiffScanProgress& cancelled);

// Reads the indices of a palette image, rows from the top.
TiffScanResult TiffScanReadIndices(TIFF* tif, const TiffScanLayout& layout, std::vector<uint16_t>& indices,
                                   const TiffScanProgress& cancelled);
