// The TIFF scanline reader: walks the image in blocks (strips, or tiles), one buffer per plane
// in use, and turns each sample into 8 bits or a palette index. libtiff delivers 16-, 32- and
// 64-bit samples in the machine's byte order; other depths, 24 bits included, arrive as they
// are stored, a bit stream with the most significant bit first (ImageMagick writes 24-bit
// samples so, in either byte order of the file).
#include "formats/tiff_scanline_reader.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>

namespace {

constexpr int kMaxPlanes = 5;  // colour samples (CMYK has four) and alpha
// The buffers of one block (as libtiff's own single allocations are bounded by the adapter).
constexpr uint64_t kMaxBlockBytes = uint64_t(256) << 20;

bool SupportedDepth(const TiffScanLayout& l) {
  if (l.sampleFormat == SAMPLEFORMAT_IEEEFP)
    return l.kind != TiffScanKind::kPalette && (l.bits == 16 || l.bits == 32 || l.bits == 64);
  if (l.sampleFormat != SAMPLEFORMAT_UINT) return false;
  if (l.kind == TiffScanKind::kPalette) return l.bits >= 1 && l.bits <= 16;
  return l.bits >= 1 && l.bits <= 32;
}

// Sample i of a row (counted from the start of the row).
uint64_t RawSample(const uint8_t* row, uint64_t i, int bits) {
  switch (bits) {
    case 8: return row[i];
    case 16: {
      uint16_t v;
      std::memcpy(&v, row + i * 2, 2);
      return v;
    }
    case 32: {
      uint32_t v;
      std::memcpy(&v, row + i * 4, 4);
      return v;
    }
    case 64: {
      uint64_t v;
      std::memcpy(&v, row + i * 8, 8);
      return v;
    }
    default: break;
  }
  uint64_t pos = i * uint64_t(bits);
  uint64_t v = 0;
  int need = bits;
  while (need > 0) {
    const int avail = 8 - int(pos % 8);
    const int take = std::min(avail, need);
    const unsigned byte = row[pos / 8];
    v = (v << take) | ((byte >> (avail - take)) & ((1u << take) - 1));
    pos += uint64_t(take);
    need -= take;
  }
  return v;
}

double HalfToDouble(uint16_t h) {
  const int exponent = (h >> 10) & 0x1F;
  const int mantissa = h & 0x3FF;
  double v;
  if (exponent == 0)
    v = std::ldexp(double(mantissa), -24);
  else if (exponent == 31)
    v = mantissa ? NAN : INFINITY;
  else
    v = std::ldexp(double(mantissa | 0x400), exponent - 25);
  return (h & 0x8000) ? -v : v;
}

double FloatSample(uint64_t raw, int bits) {
  if (bits == 16) return HalfToDouble(uint16_t(raw));
  if (bits == 32) return double(std::bit_cast<float>(uint32_t(raw)));
  return std::bit_cast<double>(raw);
}

// One block of every plane in use: rows of `rowBytes`, `rows` of them, starting at (x0, y0).
class BlockReader {
 public:
  BlockReader(TIFF* tif, const TiffScanLayout& l) : m_tif(tif), m_l(l) {}

  TiffScanResult Init() {
    m_planes = m_l.planar ? m_l.UsedSamples() : 1;
    const uint64_t perPlane = m_l.planar ? 1 : m_l.samples;
    m_rowBytes = (uint64_t(m_l.blockWidth) * perPlane * m_l.bits + 7) / 8;
    const uint64_t size = m_rowBytes * m_l.blockHeight;
    const tmsize_t libSize = m_l.tiled ? TIFFTileSize(m_tif) : TIFFStripSize(m_tif);
    // libtiff's own idea of a block must agree with ours, or a read could fall short of it.
    if (libSize <= 0 || uint64_t(libSize) < size || size == 0) return TiffScanResult::kData;
    // A huge tile or strip in a small file is damage, not a picture.
    if (uint64_t(libSize) * uint64_t(m_planes) > kMaxBlockBytes) return TiffScanResult::kData;
    for (int p = 0; p < m_planes; ++p) {
      m_buffers[p].reset(new (std::nothrow) uint8_t[size_t(libSize)]);
      if (!m_buffers[p]) return TiffScanResult::kMemory;
    }
    m_size = libSize;
    return TiffScanResult::kOk;
  }

  // Reads the block whose top-left pixel is (x0, y0); short data leaves zeros.
  bool Read(uint32_t x0, uint32_t y0) {
    for (int p = 0; p < m_planes; ++p) {
      uint8_t* buf = m_buffers[p].get();
      std::memset(buf, 0, size_t(m_size));
      const uint16_t plane = uint16_t(p);
      tmsize_t got;
      if (m_l.tiled) {
        got = TIFFReadEncodedTile(m_tif, TIFFComputeTile(m_tif, x0, y0, 0, plane), buf, m_size);
      } else {
        got = TIFFReadEncodedStrip(m_tif, TIFFComputeStrip(m_tif, y0, plane), buf, m_size);
      }
      if (got < 0) return false;
    }
    return true;
  }

  // Raw value of sample s (0 = first colour sample) of the pixel at (bx, by) inside the block.
  uint64_t Sample(uint32_t bx, uint32_t by, int s) const {
    if (m_l.planar) return RawSample(m_buffers[s].get() + uint64_t(by) * m_rowBytes, bx, m_l.bits);
    return RawSample(m_buffers[0].get() + uint64_t(by) * m_rowBytes, uint64_t(bx) * m_l.samples + uint64_t(s),
                     m_l.bits);
  }

 private:
  TIFF* m_tif;
  const TiffScanLayout& m_l;
  int m_planes = 1;
  uint64_t m_rowBytes = 0;
  tmsize_t m_size = 0;
  std::unique_ptr<uint8_t[]> m_buffers[kMaxPlanes];
};

// Walks every block and hands each pixel of the image to `pixel`(x, y, block, bx, by).
template <class Pixel>
TiffScanResult ForEachPixel(TIFF* tif, const TiffScanLayout& l, const TiffScanProgress& cancelled,
                            Pixel&& pixel) {
  BlockReader block(tif, l);
  if (const TiffScanResult r = block.Init(); r != TiffScanResult::kOk) return r;
  // Counted in 64 bits: a block may reach far beyond the picture's last row or column.
  for (uint64_t y0 = 0; y0 < l.height; y0 += l.blockHeight) {
    const uint32_t rows = uint32_t(std::min<uint64_t>(l.blockHeight, l.height - y0));
    for (uint64_t x0 = 0; x0 < l.width; x0 += l.blockWidth) {
      if (!block.Read(uint32_t(x0), uint32_t(y0))) return TiffScanResult::kData;
      const uint32_t cols = uint32_t(std::min<uint64_t>(l.blockWidth, l.width - x0));
      for (uint32_t by = 0; by < rows; ++by)
        for (uint32_t bx = 0; bx < cols; ++bx) pixel(uint32_t(x0) + bx, uint32_t(y0) + by, block, bx, by);
    }
    if (cancelled && cancelled(int((y0 + rows) * 100 / l.height))) return TiffScanResult::kCancel;
  }
  return TiffScanResult::kOk;
}

// A 16-bit level as 8 bits. ImageMagick keeps alpha as its complement, so alpha comes out
// rounded up where colours are rounded down.
uint8_t Level8(uint64_t q16, bool alpha) { return uint8_t(alpha ? 255 - (65535 - q16) / 257 : q16 / 257); }

// An unsigned sample of `bits` bits, and a floating-point one clamped to 0..1, as a 16-bit
// level rounded to the nearest.
uint64_t Level16(uint32_t value, int bits) {
  const uint64_t max = (uint64_t(1) << bits) - 1;
  return bits == 16 ? value : (uint64_t(value) * 65535 * 2 + max) / (2 * max);
}
uint64_t FloatLevel16(double value) {
  if (!(value > 0)) return 0;  // negative and NaN
  if (value >= 1) return 65535;
  return uint64_t(value * 65535 + 0.5);
}

// A colour of RGB from its ink and the black, at 16 bits.
uint64_t InkToColour(uint64_t ink, uint64_t black) {
  const double used = double(ink) * double(65535 - black) / 65535.0 + double(black);
  return uint64_t(std::max(0.0, 65535.0 - used) + 0.5);
}

}  // namespace

uint8_t TiffScaleSample(uint32_t value, int bits, bool alpha) {
  // To 16 bits rounded to the nearest, then to 8 bits by dividing by 257 without rounding:
  // the steps ImageMagick takes, so that both programs show the same colours.
  return Level8(Level16(value, bits), alpha);
}

uint8_t TiffScaleFloat(double value, bool alpha) {
  if (!(value > 0)) return 0;
  if (value >= 1) return 255;
  return Level8(FloatLevel16(value), alpha);
}

bool TiffScanDescribe(TIFF* tif, bool alpha, TiffScanLayout& l) {
  l = TiffScanLayout{};
  uint16_t photometric = 0, planar = PLANARCONFIG_CONTIG;
  if (!TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &l.width) || !TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &l.height))
    return false;
  if (!TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &photometric)) return false;
  TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &l.bits);
  TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &l.samples);
  TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLEFORMAT, &l.sampleFormat);
  TIFFGetFieldDefaulted(tif, TIFFTAG_PLANARCONFIG, &planar);
  l.planar = planar == PLANARCONFIG_SEPARATE;
  switch (photometric) {
    case PHOTOMETRIC_MINISWHITE: l.minIsWhite = true; [[fallthrough]];
    case PHOTOMETRIC_MINISBLACK: l.kind = TiffScanKind::kGrey; break;
    case PHOTOMETRIC_RGB: l.kind = TiffScanKind::kRgb; break;
    case PHOTOMETRIC_PALETTE: l.kind = TiffScanKind::kPalette; break;
    case PHOTOMETRIC_SEPARATED: {
      uint16_t inks = INKSET_CMYK;
      TIFFGetFieldDefaulted(tif, TIFFTAG_INKSET, &inks);
      if (inks != INKSET_CMYK) return false;
      l.kind = TiffScanKind::kCmyk;
      break;
    }
    default: return false;
  }
  l.alpha = alpha && l.kind != TiffScanKind::kPalette;
  if (l.width == 0 || l.height == 0 || l.samples < l.UsedSamples() || !SupportedDepth(l)) return false;
  if (TIFFIsTiled(tif)) {
    l.tiled = true;
    if (!TIFFGetField(tif, TIFFTAG_TILEWIDTH, &l.blockWidth) ||
        !TIFFGetField(tif, TIFFTAG_TILELENGTH, &l.blockHeight))
      return false;
  } else {
    uint32_t rowsPerStrip = 0;
    TIFFGetFieldDefaulted(tif, TIFFTAG_ROWSPERSTRIP, &rowsPerStrip);
    l.blockWidth = l.width;
    l.blockHeight = rowsPerStrip == 0 || rowsPerStrip > l.height ? l.height : rowsPerStrip;
  }
  return l.blockWidth > 0 && l.blockHeight > 0;
}

TiffScanResult TiffScanReadRgba(TIFF* tif, const TiffScanLayout& l, uint8_t* rgba,
                                const TiffScanProgress& cancelled) {
  if (!rgba || l.kind == TiffScanKind::kPalette) return TiffScanResult::kData;
  const bool isFloat = l.sampleFormat == SAMPLEFORMAT_IEEEFP;
  const int colours = l.ColourSamples();
  const uint64_t max = isFloat ? 0 : (uint64_t(1) << l.bits) - 1;
  auto to8 = [&](uint64_t raw, bool invert, bool alpha) -> uint8_t {
    if (isFloat) {
      const double v = FloatSample(raw, l.bits);
      return TiffScaleFloat(invert ? 1 - v : v, alpha);
    }
    return TiffScaleSample(uint32_t(invert ? max - raw : raw), l.bits, alpha);
  };
  auto to16 = [&](uint64_t raw) -> uint64_t {
    return isFloat ? FloatLevel16(FloatSample(raw, l.bits)) : Level16(uint32_t(raw), l.bits);
  };
  const bool cmyk = l.kind == TiffScanKind::kCmyk;
  return ForEachPixel(tif, l, cancelled,
                      [&](uint32_t x, uint32_t y, const BlockReader& b, uint32_t bx, uint32_t by) {
                        uint8_t* cell = rgba + (uint64_t(y) * l.width + x) * 4;
                        if (cmyk) {
                          const uint64_t black = to16(b.Sample(bx, by, 3));
                          for (int c = 0; c < 3; ++c)
                            cell[c] = Level8(InkToColour(to16(b.Sample(bx, by, c)), black), false);
                        } else {
                          for (int c = 0; c < colours; ++c)
                            cell[c] = to8(b.Sample(bx, by, c), l.minIsWhite, false);
                          if (colours == 1) cell[1] = cell[2] = cell[0];
                        }
                        cell[3] = l.alpha ? to8(b.Sample(bx, by, colours), false, true) : 255;
                      });
}

TiffScanResult TiffScanReadIndices(TIFF* tif, const TiffScanLayout& l, std::vector<uint16_t>& indices,
                                   const TiffScanProgress& cancelled) {
  if (l.kind != TiffScanKind::kPalette) return TiffScanResult::kData;
  try {
    indices.assign(size_t(l.width) * size_t(l.height), 0);
  } catch (const std::bad_alloc&) {
    return TiffScanResult::kMemory;
  }
  return ForEachPixel(tif, l, cancelled,
                      [&](uint32_t x, uint32_t y, const BlockReader& b, uint32_t bx, uint32_t by) {
                        indices[size_t(y) * l.width + x] = uint16_t(b.Sample(bx, by, 0));
                      });
}
