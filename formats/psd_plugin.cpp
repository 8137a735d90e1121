// The built-in PSD plug-in: the merged image's channels raw or in PackBits at 1, 8, 16 or 32
// (floating-point) bits, the white matte of a transparent merged image removed, and the
// loader's setting.
#include "formats/psd_plugin.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "formats/byte_io.h"
#include "formats/dib_lib.h"
#include "formats/psd_layout.h"
#include "platform/checked_math.h"
#include "platform/image_budget.h"

namespace {

const char kName[] = "PSDフォーマットプラグイン(ビルトイン)";
const char kAbout[] = "PSDフォーマットプラグイン(ビルトイン) Ver 1.01";

const QvpPluginInfo kInfo = {QVP_VERSION, kName, kAbout, {}};

const QvpProcInfo kProcs[] = {
    {QVP_KIND_LOAD, kPsdLoaderId, "PSDフォーマットローダ", 0x53, {}, "PSD", "*.psd", {}},
    {0, 0, nullptr, 0, {}, nullptr, nullptr, {}},
};

constexpr uint32_t kColourTableSize = 768;

using psd::kBitmap;
using psd::kGrey;
using psd::kIndexed;
using psd::kRgb;

// Reads a section's length (4 or 8 bytes) and moves past the section; false when it ends
// past the file. `start` receives the position of the section's data.
bool SkipSection(ByteCursor& in, int lengthBytes, uint64_t& start, uint64_t& length) {
  if (lengthBytes == 8) {
    if (!in.U64Be(length)) return false;
  } else {
    uint32_t v;
    if (!in.U32Be(v)) return false;
    length = v;
  }
  start = in.Pos();
  return length <= in.Remaining() && in.Seek(start + length);
}

// One PackBits-compressed row of `size` bytes; a packet that would pass the row's end is
// damaged data.
int UnpackRow(ByteCursor& in, uint8_t* row, uint64_t size) {
  uint64_t got = 0;
  while (got < size) {
    uint8_t n;
    if (!in.U8(n)) return QVP_ERR_FILE;
    if (n == 128) continue;
    if (n > 128) {
      const uint64_t count = 257u - n;
      if (count > size - got) return QVP_ERR_DATA;
      uint8_t v;
      if (!in.U8(v)) return QVP_ERR_FILE;
      std::memset(row + got, v, size_t(count));
      got += count;
    } else {
      const uint64_t count = uint64_t(n) + 1;
      if (count > size - got) return QVP_ERR_DATA;
      const uint8_t* p = in.Take(count);
      if (!p) return QVP_ERR_FILE;
      std::memcpy(row + got, p, size_t(count));
      got += count;
    }
  }
  return QVP_OK;
}

// Samples of 16 and 32 bits are first taken to 16 bits: the samples of a 32-bit document are
// linear light in floating point, clamped to 0..1 (a NaN is 0).
uint16_t WideSample(const uint8_t* row, uint32_t x, int depth) {
  if (depth == 16) return ReadU16Be(row + size_t(x) * 2);
  if (depth == 8) return row[x];
  const uint32_t bits = ReadU32Be(row + size_t(x) * 4);
  float f;
  std::memcpy(&f, &bits, 4);
  if (!(f > 0.0f)) return 0;
  if (f >= 1.0f) return 65535;
  return uint16_t(f * 65535.0f + 0.5f);
}

// The 8-bit colour of a 16-bit linear value: encoded with the sRGB curve.
class SrgbTable {
 public:
  SrgbTable() : m_table(65536) {
    for (size_t i = 0; i < m_table.size(); ++i) {
      const double v = double(i) / 65535.0;
      const double e = v <= 0.0031308 ? 12.92 * v : 1.055 * std::pow(v, 1.0 / 2.4) - 0.055;
      m_table[i] = uint8_t(std::lround(std::clamp(e, 0.0, 1.0) * 255.0));
    }
  }
  uint8_t operator[](uint16_t v) const { return m_table[v]; }

 private:
  std::vector<uint8_t> m_table;
};

// How the wide samples of a depth become 8 bits: of a 16-bit sample the high byte; of a
// 32-bit document a colour through the sRGB curve and an alpha rounded.
class Narrow {
 public:
  explicit Narrow(int depth) : m_depth(depth) {
    if (depth == 32) m_srgb = std::make_unique<SrgbTable>();
  }
  uint8_t Colour(uint16_t v) const {
    return m_depth == 8 ? uint8_t(v) : m_depth == 16 ? uint8_t(v >> 8) : (*m_srgb)[v];
  }
  uint8_t Alpha(uint16_t v) const {
    return m_depth == 8    ? uint8_t(v)
           : m_depth == 16 ? uint8_t(v >> 8)
                           : uint8_t((uint32_t(v) * 255 + 32767) / 65535);
  }
  // The largest wide sample: 255 for 8 bits, else 65535.
  uint32_t Max() const { return m_depth == 8 ? 255 : 65535; }

 private:
  int m_depth;
  std::unique_ptr<SrgbTable> m_srgb;
};

// The colour under a white matte: stored = alpha * c + (max - alpha) for 0 < alpha < max,
// so c = (stored - (max - alpha)) * max / alpha, rounded and clamped.
uint32_t Unmatte(uint32_t stored, uint32_t alpha, uint32_t max) {
  if (alpha == 0 || alpha >= max) return stored;
  const int64_t c = int64_t(stored) - int64_t(max - alpha);
  if (c <= 0) return 0;
  const uint64_t v = (uint64_t(c) * max + alpha / 2) / alpha;
  return v > max ? max : uint32_t(v);
}

// Stores row `y` of channel `channel` into the picture. With `planes` (the colour channels
// and the transparency of a document whose matte is removed) the colour and transparency
// samples go there instead, at their full width, and only the alpha into the picture.
void StoreRow(uint8_t* cells, int mode, int depth, const Narrow& narrow, int channel, int colourChannels,
              const uint8_t* row, uint32_t width, uint16_t* planes) {
  for (uint32_t x = 0; x < width; ++x) {
    uint8_t* c = cells + size_t(x) * (mode == kIndexed ? 2 : 4);
    if (mode == kBitmap) {
      c[0] = c[1] = c[2] = (row[x >> 3] >> (7 - (x & 7))) & 1 ? 0 : 255;
      continue;
    }
    const uint16_t v = WideSample(row, x, depth);
    if (mode == kIndexed) {
      c[0] = narrow.Colour(v);
      continue;
    }
    if (channel < colourChannels) {
      if (planes)
        planes[size_t(channel) * width + x] = v;
      else if (mode == kGrey)
        c[0] = c[1] = c[2] = narrow.Colour(v);
      else
        c[channel] = narrow.Colour(v);
    } else {
      if (planes && channel == colourChannels) planes[size_t(colourChannels) * width + x] = v;
      c[3] = narrow.Alpha(v);
    }
  }
}

// The colours of a row whose samples were kept: the matte removed where the transparency is
// partial, then narrowed.
void UnmatteRow(uint8_t* cells, int mode, const Narrow& narrow, int colourChannels, const uint16_t* planes,
                uint32_t width) {
  const uint16_t* trns = planes + size_t(colourChannels) * width;
  for (uint32_t x = 0; x < width; ++x) {
    uint8_t* c = cells + size_t(x) * 4;
    for (int i = 0; i < colourChannels; ++i) {
      const uint8_t v =
          narrow.Colour(uint16_t(Unmatte(planes[size_t(i) * width + x], trns[x], narrow.Max())));
      if (mode == kGrey)
        c[0] = c[1] = c[2] = v;
      else
        c[i] = v;
    }
  }
}

int PsdConnect(QvpConnect*, const QvpPluginInfo** info, const QvpProcInfo** table) {
  if (!info || !table) return 0;
  *info = &kInfo;
  *table = kProcs;
  return 1;
}
void PsdDisconnect(QvpConnect*) {}
int PsdConnectProc(QvpProcess*) { return 1; }
void PsdDisconnectProc(QvpProcess*) {}
void PsdAbout(QvpConnect* connect) { codec::ShowAbout(connect, kName, kAbout); }

// Before a load (with a file block) nothing is asked; from the plug-in list the desktop
// program's dialog edits the setting.
int PsdLoadOptions(QvpProcess* record, const QvpFile* file) {
  if (!record || record->id != kPsdLoaderId) return QVP_ERR_PARAM;
  if (file) return QVP_OK;
  return codec::AskOptions(record, file, kPsdSection, kPsdSettingKeys);
}

// A document of a kind the loader does not read (another colour mode or depth, a compressed
// merged image it cannot unpack) is declined, so that it is reported as a format this
// program does not read rather than as a damaged file.
int PsdCheck(QvpProcess* record, const QvpFile* file) {
  if (!record || !file || record->id != kPsdLoaderId) return 0;
  if (!psd::Signed(file->header) || !psd::Readable(psd::ParseHeader(file->header))) return 0;
  const int compression = file->path[0] ? psd::CompressionOfFile(file->path) : psd::kRaw;
  return compression == psd::kZip || compression == psd::kZipPredicted ? 0 : 1;
}

int PsdLoadExec(QvpProcess* record, const QvpFile* file) {
  if (!record || !file || record->id != kPsdLoaderId) return QVP_ERR_PARAM;
  std::vector<uint8_t> bytes;
  const int rc = ReadFileBytes(file->path, bytes);
  if (rc != DIBRC_OK) return DibToQvpCode(rc);
  return PsdLoadFromBytes(record, bytes.data(), bytes.size(),
                          codec::ProfileSettings(record, kPsdSection, kPsdSettingKeys));
}

int PsdSettingGet(QvpProcess* record, QvpSettingIf* accessor) {
  return codec::SettingGet(record, accessor, kPsdLoaderId, kPsdSection, kPsdSettingKeys);
}
int PsdSettingSet(QvpProcess* record, QvpSettingIf* accessor) {
  return codec::SettingSet(record, accessor, kPsdLoaderId, kPsdSection, kPsdSettingKeys);
}

}  // namespace

int PsdLoadFromBytes(QvpProcess* record, const uint8_t* bytes, size_t length, const PsdSettings& given) {
  if (!record || record->id != kPsdLoaderId || !record->CreateImage) return QVP_ERR_PARAM;
  PsdSettings settings = given;
  codec::ClampSettings(settings, kPsdSettingKeys);
  ByteCursor in(bytes, length);
  const uint8_t* h = in.Take(psd::kHeaderSize);
  if (!h) return QVP_ERR_FILE;
  if (!psd::Signed(h)) return QVP_ERR_PARAM;
  const psd::Header header = psd::ParseHeader(h);
  const uint32_t channels = header.channels, height = header.height, width = header.width, mode = header.mode;
  const int depth = header.depth;
  if (channels == 0 || width == 0 || height == 0 || (depth != 1 && depth != 8 && depth != 16 && depth != 32))
    return QVP_ERR_DATA;
  if (mode > kRgb) return QVP_ERR_PARAM;
  // Bitmap mode has one bit per pixel and is the only mode that has: no row size otherwise.
  // Floating-point samples belong to greyscale and RGB documents.
  if ((mode == kBitmap) != (depth == 1) || (depth == 32 && !psd::Readable(header))) return QVP_ERR_DATA;
  if (width > uint32_t(INT32_MAX) || height > uint32_t(INT32_MAX)) return QVP_ERR_DATA;

  const uint32_t colourChannels = mode == kRgb ? 3 : 1;
  if (channels < colourChannels) return QVP_ERR_DATA;
  uint32_t toRead = colourChannels;
  bool alpha = false;
  if ((mode == kGrey || mode == kRgb) && channels > colourChannels) {
    ++toRead;
    alpha = true;
  }
  const bool palette = mode == kIndexed;

  uint64_t start, sectionLength;
  if (!SkipSection(in, 4, start, sectionLength)) return QVP_ERR_FILE;  // colour mode data
  const uint8_t* colourTable = nullptr;
  if (palette) {
    if (sectionLength != kColourTableSize) return QVP_ERR_DATA;
    colourTable = bytes + start;
  }
  if (!SkipSection(in, 4, start, sectionLength)) return QVP_ERR_FILE;  // image resources
  // Layer and mask information: only what it says of the merged image's transparency is
  // looked at. When the first extra channel is the transparency, the merged colours are
  // matted against white.
  if (!SkipSection(in, header.LengthBytes(), start, sectionLength)) return QVP_ERR_FILE;
  const bool transparency = psd::MergedTransparency(bytes + start, sectionLength, header.Large());
  if (transparency && alpha && settings.loadLayerTrnsUse == 0 && channels > toRead) ++toRead;
  const bool unmatte = transparency && alpha;

  uint16_t compression;
  if (!in.U16Be(compression)) return QVP_ERR_FILE;
  if (!psd::ReadableCompression(compression))
    return compression == psd::kZip || compression == psd::kZipPredicted ? QVP_ERR_PARAM : QVP_ERR_DATA;
  const bool packBits = compression == psd::kPackBits;
  if (packBits) {
    const auto table = checked::Mul(uint64_t(header.RowCountBytes()) * height, channels);
    if (!table || !in.Skip(*table)) return QVP_ERR_FILE;
  }

  if (!FitsImageBudget(width, height)) return QVP_ERR_MEMORY;
  const uint64_t rowSize = depth == 1 ? (uint64_t(width) + 7) / 8 : uint64_t(width) * uint64_t(depth / 8);
  // The data must be able to fill the picture before it is allocated: a raw row takes its
  // size, a PackBits row at least two bytes for every 128.
  const uint64_t rows = uint64_t(height) * toRead;
  const auto least = checked::Mul(rows, packBits ? (rowSize + 127) / 128 * 2 : rowSize);
  if (!least || *least > in.Remaining()) return QVP_ERR_FILE;

  int rc = record->CreateImage(record, alpha ? QVPIMG_ALPHA : 0, palette ? QVPIMG_IDX : QVPIMG_DIR,
                               int(width), int(height), 1, palette ? 1 : 0, 256);
  if (rc != QVP_OK) return rc;
  QvpImage& image = record->image;
  if (image.pictureCount < 1 || !image.pictures || !image.pictures[0].data) return QVP_ERR_MEMORY;
  if (palette) {
    if (!image.banks || image.bankCount < 1 || image.entryCount < 256) return QVP_ERR_MEMORY;
    uint8_t* bank = image.banks[0].colour;
    for (int i = 0; i < 256; ++i) {
      bank[i * 4] = colourTable[i];
      bank[i * 4 + 1] = colourTable[256 + i];
      bank[i * 4 + 2] = colourTable[512 + i];
    }
  }

  // The matte is removed from the colours at their full width once the transparency is read,
  // so the colour and transparency samples of such a document are kept until then.
  std::vector<uint8_t> unpacked;
  std::vector<uint16_t> planes;
  try {
    if (packBits) unpacked.resize(size_t(rowSize));
    if (unmatte) planes.resize(size_t(width) * height * (colourChannels + 1));
  } catch (const std::bad_alloc&) {
    return QVP_ERR_MEMORY;
  }
  const Narrow narrow(depth);
  const size_t cell = palette ? 2 : 4;
  const size_t planeRow = size_t(width) * (colourChannels + 1);
  uint8_t* cells = image.pictures[0].data;
  const uint64_t total = uint64_t(height) * toRead;
  for (uint32_t c = 0; c < toRead; ++c) {
    for (uint32_t y = 0; y < height; ++y) {
      const uint8_t* row;
      if (packBits) {
        rc = UnpackRow(in, unpacked.data(), rowSize);
        if (rc != QVP_OK) return rc;
        row = unpacked.data();
      } else {
        row = in.Take(rowSize);
        if (!row) return QVP_ERR_FILE;
      }
      StoreRow(cells + size_t(y) * width * cell, int(mode), depth, narrow, int(c), int(colourChannels), row,
               width, unmatte ? planes.data() + y * planeRow : nullptr);
      if (codec::Cancelled(record, codec::Percent(uint64_t(c) * height + y, total))) return QVP_ERR_CANCEL;
    }
  }
  if (unmatte)
    for (uint32_t y = 0; y < height; ++y)
      UnmatteRow(cells + size_t(y) * width * cell, int(mode), narrow, int(colourChannels),
                 planes.data() + y * planeRow, width);
  if (codec::Cancelled(record, 100)) return QVP_ERR_CANCEL;
  return QVP_OK;
}

const BuiltinPluginDesc kPsdPlugin = {
    {PsdConnect, PsdDisconnect, PsdConnectProc, PsdDisconnectProc, PsdAbout, PsdLoadOptions, PsdCheck,
     PsdLoadExec, nullptr, nullptr, PsdSettingGet, PsdSettingSet},
    &kInfo,
    kProcs,
};
