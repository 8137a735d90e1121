// The built-in PSD plug-in: the document header and sections, the merged image's channels
// raw or in PackBits, and the loader's setting.
#include "formats/psd_plugin.h"

#include <cstring>
#include <new>
#include <vector>

#include "formats/byte_io.h"
#include "formats/dib_lib.h"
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

constexpr size_t kHeaderSize = 26;
constexpr uint32_t kColourTableSize = 768;

enum PsdMode : int { kBitmap = 0, kGrey = 1, kIndexed = 2, kRgb = 3 };

bool HeaderOk(const uint8_t* h) { return std::memcmp(h, "8BPS", 4) == 0 && ReadU16Be(h + 4) == 1; }

// Reads a section's 32-bit length and moves past the section; false when it ends past the
// file. `start` receives the position of the section's data.
bool SkipSection(ByteCursor& in, uint64_t& start, uint32_t& length) {
  if (!in.U32Be(length)) return false;
  start = in.Pos();
  return in.Seek(start + uint64_t(length));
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

// Stores row `y` of channel `channel` into the picture.
void StoreRow(uint8_t* cells, int mode, int depth, int channel, const uint8_t* row, uint32_t width) {
  const size_t step = depth == 16 ? 2 : 1;  // of a 16-bit sample the high byte is used
  for (uint32_t x = 0; x < width; ++x) {
    switch (mode) {
      case kBitmap: {
        const uint8_t v = (row[x >> 3] >> (7 - (x & 7))) & 1 ? 0 : 255;
        cells[x * 4] = cells[x * 4 + 1] = cells[x * 4 + 2] = v;
        break;
      }
      case kGrey: {
        const uint8_t v = row[x * step];
        if (channel == 0)
          cells[x * 4] = cells[x * 4 + 1] = cells[x * 4 + 2] = v;
        else
          cells[x * 4 + 3] = v;
        break;
      }
      case kIndexed: cells[x * 2] = row[x * step]; break;
      default: cells[x * 4 + (channel < 3 ? channel : 3)] = row[x * step]; break;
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

int PsdCheck(QvpProcess* record, const QvpFile* file) {
  if (!record || !file || record->id != kPsdLoaderId) return 0;
  return HeaderOk(file->header) ? 1 : 0;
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
  const uint8_t* h = in.Take(kHeaderSize);
  if (!h) return QVP_ERR_FILE;
  if (!HeaderOk(h)) return QVP_ERR_PARAM;
  const uint32_t channels = ReadU16Be(h + 12);
  const uint32_t height = ReadU32Be(h + 14);
  const uint32_t width = ReadU32Be(h + 18);
  const int depth = ReadU16Be(h + 22);
  const uint32_t mode = ReadU16Be(h + 24);
  if (channels == 0 || width == 0 || height == 0 || (depth != 1 && depth != 8 && depth != 16))
    return QVP_ERR_DATA;
  if (mode > kRgb) return QVP_ERR_PARAM;
  // Bitmap mode has one bit per pixel and is the only mode that has: no row size otherwise.
  if ((mode == kBitmap) != (depth == 1)) return QVP_ERR_DATA;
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

  uint64_t start;
  uint32_t sectionLength;
  if (!SkipSection(in, start, sectionLength)) return QVP_ERR_FILE;  // colour mode data
  const uint8_t* colourTable = nullptr;
  if (palette) {
    if (sectionLength != kColourTableSize) return QVP_ERR_DATA;
    colourTable = bytes + start;
  }
  if (!SkipSection(in, start, sectionLength)) return QVP_ERR_FILE;  // image resources
  // Layer and mask information: only the layer count is looked at. A negative count says
  // the merged image's transparency is the first extra channel.
  if (!in.U32Be(sectionLength)) return QVP_ERR_FILE;
  start = in.Pos();
  int layerCount = 0;
  if (sectionLength > 5) {
    uint32_t layerInfoLength;
    if (!in.U32Be(layerInfoLength)) return QVP_ERR_FILE;
    uint16_t count;
    if (layerInfoLength != 0) {
      if (!in.U16Be(count)) return QVP_ERR_FILE;
      layerCount = int16_t(count);
    }
  }
  if (!in.Seek(start + uint64_t(sectionLength))) return QVP_ERR_FILE;
  if (layerCount < 0 && alpha && settings.loadLayerTrnsUse == 0 && channels > toRead) ++toRead;

  uint16_t compression;
  if (!in.U16Be(compression)) return QVP_ERR_FILE;
  if (compression > 1) return QVP_ERR_DATA;
  const bool packBits = compression == 1;
  if (packBits && !in.Skip(uint64_t(2) * height * channels)) return QVP_ERR_FILE;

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

  std::vector<uint8_t> unpacked;
  try {
    if (packBits) unpacked.resize(size_t(rowSize));
  } catch (const std::bad_alloc&) {
    return QVP_ERR_MEMORY;
  }
  const size_t cell = palette ? 2 : 4;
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
      StoreRow(cells + size_t(y) * width * cell, int(mode), depth, int(c), row, width);
      if (codec::Cancelled(record, codec::Percent(uint64_t(c) * height + y, total))) return QVP_ERR_CANCEL;
    }
  }
  if (codec::Cancelled(record, 100)) return QVP_ERR_CANCEL;
  return QVP_OK;
}

const BuiltinPluginDesc kPsdPlugin = {
    {PsdConnect, PsdDisconnect, PsdConnectProc, PsdDisconnectProc, PsdAbout, PsdLoadOptions, PsdCheck,
     PsdLoadExec, nullptr, nullptr, PsdSettingGet, PsdSettingSet},
    &kInfo,
    kProcs,
};
