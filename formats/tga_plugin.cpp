// The built-in TGA plug-in: header test, the loader of raw and run-length files with colour
// maps, grey with or without alpha, in all four origins, and the uncompressed saver.
#include "formats/tga_plugin.h"

#include <cstring>
#include <new>
#include <vector>

#include "formats/byte_io.h"
#include "formats/codec_common.h"
#include "formats/dib_lib.h"
#include "platform/image_budget.h"
#include "platform/paths.h"

namespace {

const char kName[] = "TGAフォーマットプラグイン(ビルトイン)";
const char kAbout[] = "TGAフォーマットプラグイン(ビルトイン) Ver 1.00";

const QvpPluginInfo kInfo = {QVP_VERSION, kName, kAbout, {}};

const QvpProcInfo kProcs[] = {
    {QVP_KIND_LOAD, kTgaLoaderId, "TGAフォーマットローダ", 0x13, {}, "Targa TGA", "*.tga", {}},
    {QVP_KIND_SAVE, kTgaSaverId, "TGAフォーマットセーバ", 0x13, {}, "Targa TGA", "*.tga", {}},
    {0, 0, nullptr, 0, {}, nullptr, nullptr, {}},
};

constexpr uint8_t kRightToLeft = 0x10;
constexpr uint8_t kTopToBottom = 0x20;
constexpr uint32_t kMaxSide = 65535;

bool IsMapped(uint8_t type) { return type == 1 || type == 9; }
bool IsTrueColour(uint8_t type) { return type == 2 || type == 10; }
bool IsGrey(uint8_t type) { return type == 3 || type == 11; }
bool IsFiveBit(int bits) { return bits == 15 || bits == 16; }
// Grey pixels of 16 bits are a grey byte followed by an alpha byte.
bool IsGreyAlpha(uint8_t type, int bits) { return IsGrey(type) && bits == 16; }

// A colour-map entry or a pixel of 15, 16, 24 or 32 bits as R, G, B (and A for 32 bits).
// Five-bit channels are stored left-aligned; the host widens them.
void StoreColour(uint8_t* rgba, const uint8_t* p, int bytes) {
  switch (bytes) {
    case 2: {
      const uint16_t v = ReadU16Le(p);
      rgba[0] = uint8_t(((v >> 10) & 31) << 3);
      rgba[1] = uint8_t(((v >> 5) & 31) << 3);
      rgba[2] = uint8_t((v & 31) << 3);
      break;
    }
    case 3: rgba[0] = p[2], rgba[1] = p[1], rgba[2] = p[0]; break;
    case 4: rgba[0] = p[2], rgba[1] = p[1], rgba[2] = p[0], rgba[3] = p[3]; break;
    default: break;
  }
}

// The pixels of a file, raw or in run-length packets. A packet may go on into the next row;
// a run's value is kept from its packet header.
class PixelStream {
 public:
  PixelStream(ByteCursor& in, int pixelBytes, bool rle) : m_in(in), m_bytes(pixelBytes), m_rle(rle) {}
  // The next pixel's bytes, or null when the data ends.
  const uint8_t* Next() {
    if (!m_rle) return m_in.Take(uint64_t(m_bytes));
    if (m_left == 0) {
      uint8_t head;
      if (!m_in.U8(head)) return nullptr;
      m_run = (head & 0x80) != 0;
      m_left = (head & 0x7F) + 1;
      if (m_run) {
        const uint8_t* p = m_in.Take(uint64_t(m_bytes));
        if (!p) return nullptr;
        std::memcpy(m_value, p, size_t(m_bytes));
      }
    }
    --m_left;
    return m_run ? m_value : m_in.Take(uint64_t(m_bytes));
  }

 private:
  ByteCursor& m_in;
  int m_bytes;
  bool m_rle;
  int m_left = 0;
  bool m_run = false;
  uint8_t m_value[4] = {};
};

int TgaConnect(QvpConnect*, const QvpPluginInfo** info, const QvpProcInfo** table) {
  if (!info || !table) return 0;
  *info = &kInfo;
  *table = kProcs;
  return 1;
}
void TgaDisconnect(QvpConnect*) {}
int TgaConnectProc(QvpProcess*) { return 1; }
void TgaDisconnectProc(QvpProcess*) {}
void TgaAbout(QvpConnect* connect) { codec::ShowAbout(connect, kName, kAbout); }

int TgaCheck(QvpProcess* record, const QvpFile* file) {
  if (!record || !file || record->id != kTgaLoaderId) return 0;
  if (!paths::EqualsIgnoreCase(file->extension, "TGA")) return 0;
  return TgaHeaderOk(TgaParseHeader(file->header)) ? 1 : 0;
}

int TgaLoadExec(QvpProcess* record, const QvpFile* file) {
  if (!record || !file || record->id != kTgaLoaderId) return QVP_ERR_PARAM;
  std::vector<uint8_t> bytes;
  const int rc = ReadFileBytes(file->path, bytes);
  if (rc != DIBRC_OK) return DibToQvpCode(rc);
  return TgaLoadFromBytes(record, bytes.data(), bytes.size());
}

int TgaSave(QvpProcess* record, const char* path) {
  const QvpImage& image = record->image;
  if (image.type != QVPIMG_DIR && image.type != QVPIMG_IDX) return QVP_ERR_PARAM;
  const bool palette = image.type == QVPIMG_IDX;
  const bool alpha = (image.flags & QVPIMG_ALPHA) != 0;
  const QvpImgLevel* pic = codec::SavedPicture(record);
  const uint8_t* bank = palette ? codec::SavedBank(record) : nullptr;
  const int entries = palette ? codec::SavedEntries(record) : 0;
  if (!pic || (palette && (!bank || entries == 0))) return QVP_ERR_PARAM;
  // The header holds 16-bit sizes.
  if (pic->width > kMaxSide || pic->height > kMaxSide) return QVP_ERR_PARAM;
  const uint32_t width = pic->width, height = pic->height;
  const size_t cell = palette ? 2 : 4;
  const size_t pixelBytes = palette ? 1 : alpha ? 4 : 3;
  const size_t mapEntryBytes = alpha ? 4 : 3;

  std::vector<uint8_t> head(kTgaHeaderSize, 0), map, row;
  try {
    if (palette) map.assign(256 * mapEntryBytes, 0);
    row.resize(size_t(width) * pixelBytes);
  } catch (const std::bad_alloc&) {
    return QVP_ERR_MEMORY;
  }
  head[1] = palette ? 1 : 0;
  head[2] = palette ? 1 : 2;
  if (palette) {
    WriteU16Le(&head[5], 256);
    head[7] = uint8_t(mapEntryBytes * 8);
  }
  WriteU16Le(&head[12], uint16_t(width));
  WriteU16Le(&head[14], uint16_t(height));
  head[16] = uint8_t(pixelBytes * 8);
  // Rows bottom to top; a 32-bit file declares its 8 alpha bits so that readers take them.
  head[17] = !palette && alpha ? 8 : 0;
  for (int i = 0; i < entries; ++i) {
    const uint8_t* c = bank + i * 4;
    uint8_t* e = &map[size_t(i) * mapEntryBytes];
    e[0] = c[2], e[1] = c[1], e[2] = c[0];
    if (alpha) e[3] = c[3];
  }

  codec::CFile file(path, "wb");
  if (!file) return QVP_ERR_FILE;
  if (codec::Cancelled(record, 0)) return QVP_ERR_CANCEL;
  FILE* f = file.get();
  if (std::fwrite(head.data(), 1, head.size(), f) != head.size()) return QVP_ERR_FILE;
  if (!map.empty() && std::fwrite(map.data(), 1, map.size(), f) != map.size()) return QVP_ERR_FILE;
  for (uint32_t done = 0; done < height; ++done) {
    const uint8_t* src = pic->data + size_t(height - 1 - done) * width * cell;
    for (uint32_t x = 0; x < width; ++x) {
      const uint8_t* c = src + x * cell;
      uint8_t* d = &row[x * pixelBytes];
      if (palette) {
        d[0] = c[0];
      } else {
        d[0] = c[2], d[1] = c[1], d[2] = c[0];
        if (alpha) d[3] = c[3];
      }
    }
    if (std::fwrite(row.data(), 1, row.size(), f) != row.size()) return QVP_ERR_FILE;
    if (codec::Cancelled(record, codec::Percent(done + 1, height))) return QVP_ERR_CANCEL;
  }
  if (!file.Close()) return QVP_ERR_FILE;
  if (codec::Cancelled(record, 100)) return QVP_ERR_CANCEL;
  return QVP_OK;
}

int TgaSaveExec(QvpProcess* record, const QvpFile* file) {
  if (!record || !file || record->id != kTgaSaverId) return QVP_ERR_PARAM;
  return TgaSave(record, file->path);
}

}  // namespace

TgaHeader TgaParseHeader(const uint8_t* b) {
  TgaHeader h;
  h.idLength = b[0];
  h.mapType = b[1];
  h.imageType = b[2];
  h.mapFirst = ReadU16Le(b + 3);
  h.mapLength = ReadU16Le(b + 5);
  h.mapEntryBits = b[7];
  h.width = ReadU16Le(b + 12);
  h.height = ReadU16Le(b + 14);
  h.pixelBits = b[16];
  h.descriptor = b[17];
  return h;
}

bool TgaHeaderOk(const TgaHeader& h) {
  if (h.width == 0 || h.height == 0 || h.mapType > 1) return false;
  if (IsMapped(h.imageType)) {
    // Pixels are indices into a map of at most 256 reachable entries; the map covers the
    // indices from its first entry on.
    const int e = h.mapEntryBits;
    return h.pixelBits == 8 && h.mapType == 1 && h.mapLength > 0 && h.mapFirst < 256 &&
           (IsFiveBit(e) || e == 24 || e == 32);
  }
  if (IsTrueColour(h.imageType)) {
    const int p = h.pixelBits;
    return IsFiveBit(p) || p == 24 || p == 32;
  }
  if (IsGrey(h.imageType)) return h.pixelBits == 8 || h.pixelBits == 16;
  return false;
}

int TgaLoadFromBytes(QvpProcess* record, const uint8_t* bytes, size_t length) {
  if (!record || record->id != kTgaLoaderId || !record->CreateImage) return QVP_ERR_PARAM;
  ByteCursor in(bytes, length);
  const uint8_t* head = in.Take(kTgaHeaderSize);
  if (!head) return QVP_ERR_FILE;
  const TgaHeader h = TgaParseHeader(head);
  if (!TgaHeaderOk(h)) return QVP_ERR_PARAM;
  if (!in.Skip(h.idLength)) return QVP_ERR_FILE;

  const bool mapped = IsMapped(h.imageType);
  const bool rle = h.imageType >= 9;
  const bool palette = h.pixelBits == 8;
  const bool greyAlpha = IsGreyAlpha(h.imageType, h.pixelBits);
  const bool alpha = h.pixelBits == 32 || (mapped && h.mapEntryBits == 32) || greyAlpha;
  const int pixelBytes = (h.pixelBits + 7) / 8;
  const int mapEntryBytes = h.mapType ? (h.mapEntryBits + 7) / 8 : 0;
  const uint64_t mapSize = uint64_t(h.mapLength) * uint64_t(mapEntryBytes);
  const int width = h.width, height = h.height;

  // A header that claims more pixels than the data can hold is refused before the picture
  // is allocated: raw pixels take their bytes each, and a packet of 1 + pixelBytes bytes gives
  // at most 128 pixels.
  const uint64_t pixels = uint64_t(width) * uint64_t(height);
  if (!FitsImageBudget(width, height)) return QVP_ERR_MEMORY;
  const uint64_t data = in.Remaining() > mapSize ? in.Remaining() - mapSize : 0;
  const uint64_t least =
      rle ? (pixels + 127) / 128 * uint64_t(1 + pixelBytes) : pixels * uint64_t(pixelBytes);
  if (least > data) return QVP_ERR_FILE;

  int rc = record->CreateImage(record, alpha ? QVPIMG_ALPHA : 0, palette ? QVPIMG_IDX : QVPIMG_DIR, width,
                               height, 1, palette ? 1 : 0, 256);
  if (rc != QVP_OK) return rc;
  QvpImage& image = record->image;
  if (image.pictureCount < 1 || !image.pictures || !image.pictures[0].data) return QVP_ERR_MEMORY;
  if (palette && (!image.banks || image.bankCount < 1 || image.entryCount < 256)) return QVP_ERR_MEMORY;
  const bool fiveBits =
      palette ? mapped && IsFiveBit(h.mapEntryBits) : IsTrueColour(h.imageType) && IsFiveBit(h.pixelBits);
  image.bits[0] = image.bits[1] = image.bits[2] = fiveBits ? 5 : 8;
  image.bits[3] = alpha ? 8 : 0;

  if (codec::Cancelled(record, 0)) return QVP_ERR_CANCEL;

  if (h.mapType) {
    // A true-colour or grey file may carry a map it does not use: it is passed over.
    const uint8_t* map = in.Take(mapSize);
    if (!map) return QVP_ERR_FILE;
    if (mapped) {
      uint8_t* bank = image.banks[0].colour;
      for (int k = 0; k < h.mapLength && h.mapFirst + k < 256; ++k)
        StoreColour(bank + (h.mapFirst + k) * 4, map + size_t(k) * size_t(mapEntryBytes), mapEntryBytes);
    }
  }
  if (IsGrey(h.imageType) && palette) {
    uint8_t* bank = image.banks[0].colour;
    for (int i = 0; i < 256; ++i) bank[i * 4] = bank[i * 4 + 1] = bank[i * 4 + 2] = uint8_t(i);
  }

  const bool topDown = (h.descriptor & kTopToBottom) != 0;
  const bool rightToLeft = (h.descriptor & kRightToLeft) != 0;
  const size_t cell = palette ? 2 : 4;
  uint8_t* cells = image.pictures[0].data;
  PixelStream stream(in, pixelBytes, rle);
  for (int i = 0; i < height; ++i) {
    uint8_t* row = cells + size_t(topDown ? i : height - 1 - i) * size_t(width) * cell;
    for (int x = 0; x < width; ++x) {
      const uint8_t* p = stream.Next();
      if (!p) return QVP_ERR_FILE;
      uint8_t* c = row + size_t(rightToLeft ? width - 1 - x : x) * cell;
      if (palette) {
        c[0] = p[0];
      } else if (greyAlpha) {
        c[0] = c[1] = c[2] = p[0];
        c[3] = p[1];
      } else {
        StoreColour(c, p, pixelBytes);
      }
    }
    if (codec::Cancelled(record, codec::Percent(i + 1, height))) return QVP_ERR_CANCEL;
  }
  // Pixels of a run that goes on past the last row are left unread.
  if (codec::Cancelled(record, 100)) return QVP_ERR_CANCEL;
  return QVP_OK;
}

const BuiltinPluginDesc kTgaPlugin = {
    {TgaConnect, TgaDisconnect, TgaConnectProc, TgaDisconnectProc, TgaAbout, nullptr, TgaCheck, TgaLoadExec,
     nullptr, TgaSaveExec, nullptr, nullptr},
    &kInfo,
    kProcs,
};
