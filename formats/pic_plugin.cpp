// The built-in Softimage PIC plug-in: the big-endian header, the chained channel packets, the
// three decoders, the mixed run-length encoder and the saver's settings.
#include "formats/pic_plugin.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "formats/byte_io.h"
#include "formats/dib_lib.h"
#include "platform/image_budget.h"

namespace {

const char kName[] = "Softimage PIC フォーマットプラグイン(ビルトイン)";
const char kAbout[] = "Softimage PIC フォーマットプラグイン(ビルトイン) Ver 1.01";

const QvpPluginInfo kInfo = {QVP_VERSION, kName, kAbout, {}};

const QvpProcInfo kProcs[] = {
    {QVP_KIND_LOAD, kPicLoaderId, "Softimage PIC フォーマットローダ", 0x11, {}, "Softimage PIC", "*.pic", {}},
    {QVP_KIND_SAVE, kPicSaverId, "Softimage PIC フォーマットセーバ", 0x53, {}, "Softimage PIC", "*.pic", {}},
    {0, 0, nullptr, 0, {}, nullptr, nullptr, {}},
};

const uint8_t kMagic[4] = {0x53, 0x80, 0xF6, 0x34};
const char kComment[] = "Created by Quovex";
// Both sides are capped at this because the header stores width at offset 92 and height at offset
// 94 as big-endian 16-bit fields.
constexpr uint32_t kMaxSide = 65535;
// This is the longest run that PicEncodeMixedRle puts in one packet. A run longer than 127 cells
// is written with a 16-bit length.
constexpr uint32_t kMaxRun = 65535;

// These values are held in the low four bits of a packet's encoding byte. Any value above
// kMixedRle is refused by the loader.
enum PicEncoding : int { kRaw = 0, kPureRle = 1, kMixedRle = 2 };

// The header is accepted only when it has the magic at offset 0, "PICT" at offset 88, and a
// nonzero width and height. The caller must supply at least 96 bytes.
bool HeaderOk(const uint8_t* h) {
  return std::memcmp(h, kMagic, 4) == 0 && std::memcmp(h + 88, "PICT", 4) == 0 && ReadU16Be(h + 92) != 0 &&
         ReadU16Be(h + 94) != 0;
}

// One channel packet: its encoding and the cell bytes of its channels in R, G, B, A order.
struct Packet {
  // This holds only the low four bits of the file's encoding byte.
  int encoding = 0;
  // The number of channels that the mask names, from 0 to 4; it is also the number of value bytes
  // per cell in this packet.
  int count = 0;
  // For each channel in packet order, the byte index of that channel inside a 4-byte cell.
  int offset[4] = {};
};

// Mask bits 0x80, 0x40, 0x20 and 0x10 select cell bytes 0 to 3, and the low four bits of the mask
// are ignored. For example, 0xE0 gives count 3 with offsets {0,1,2}, and 0x10 gives count 1 with
// offset {3}.
Packet MakePacket(uint8_t encoding, uint8_t mask) {
  Packet p;
  p.encoding = encoding & 0x0F;
  static const uint8_t kBits[4] = {0x80, 0x40, 0x20, 0x10};
  for (int c = 0; c < 4; ++c)
    if (mask & kBits[c]) p.offset[p.count++] = c;
  return p;
}

// Fewest bytes one scanline of a packet can take.
uint64_t MinScanlineBytes(const Packet& p, int width) {
  if (p.count == 0) return 0;
  switch (p.encoding) {
    case kRaw: return uint64_t(width) * uint64_t(p.count);
    // Each pure run covers at most 255 cells and costs one count byte plus the values. For
    // example, width 600 with 3 channels gives (600+254)/255 = 3 runs × 4 bytes = 12 bytes.
    case kPureRle: return uint64_t((width + 254) / 255) * uint64_t(1 + p.count);
    // Any mixed scanline needs at least one header byte and one cell's values, so this is a lower
    // bound for every width.
    default: return uint64_t(1 + p.count);
  }
}

// Only the packet's channels are written into the 4-byte cell, so the other packets of the same
// scanline fill the remaining bytes.
void Put(uint8_t* row, const Packet& p, int x, const uint8_t* values) {
  uint8_t* cell = row + size_t(x) * 4;
  for (int c = 0; c < p.count; ++c) cell[p.offset[c]] = values[c];
}

// Decodes one scanline of one packet into the row; a Qvp code.
int DecodeScanline(ByteCursor& in, const Packet& p, uint8_t* row, int width) {
  const uint64_t n = uint64_t(p.count);
  int x = 0;
  switch (p.encoding) {
    case kRaw:
      for (; x < width; ++x) {
        const uint8_t* v = in.Take(n);
        if (!v) return QVP_ERR_FILE;
        Put(row, p, x, v);
      }
      return QVP_OK;
    case kPureRle:
      while (x < width) {
        uint8_t count;
        if (!in.U8(count)) return QVP_ERR_FILE;
        const uint8_t* v = in.Take(n);
        if (!v) return QVP_ERR_FILE;
        // For example, with width 10, x at 8 and a count of 5, the run ends at 10. A count of 0
        // consumes its bytes but fills no cell.
        const int end = x + std::min<int>(count, width - x);
        for (; x < end; ++x) Put(row, p, x, v);
      }
      return QVP_OK;
    case kMixedRle:
      while (x < width) {
        uint8_t c;
        if (!in.U8(c)) return QVP_ERR_FILE;
        if (c >= 128) {
          // Header bytes 129 to 255 give runs of 2 to 128 cells; for example, 130 gives 3 cells.
          uint32_t length = uint32_t(c) - 127;
          if (c == 128) {
            uint16_t l16;
            if (!in.U16Be(l16)) return QVP_ERR_FILE;
            // Header byte 128 takes its length from the next two bytes, big-endian. A length of 0
            // fills nothing and the loop goes on.
            length = l16;
          }
          if (length > uint32_t(width - x)) return QVP_ERR_DATA;
          const uint8_t* v = in.Take(n);
          if (!v) return QVP_ERR_FILE;
          const int end = x + int(length);
          for (; x < end; ++x) Put(row, p, x, v);
        } else {
          // Header bytes 0 to 127 give 1 to 128 literal cells, and each cell carries its own
          // values.
          const int length = c + 1;
          if (length > width - x) return QVP_ERR_DATA;
          for (int i = 0; i < length; ++i, ++x) {
            const uint8_t* v = in.Take(n);
            if (!v) return QVP_ERR_FILE;
            Put(row, p, x, v);
          }
        }
      }
      return QVP_OK;
    default: return QVP_ERR_PARAM;
  }
}

// The static tables are handed out, and 0 is returned if either out pointer is null.
int PicConnect(QvpConnect*, const QvpPluginInfo** info, const QvpProcInfo** table) {
  if (!info || !table) return 0;
  *info = &kInfo;
  *table = kProcs;
  return 1;
}
void PicDisconnect(QvpConnect*) {}
int PicConnectProc(QvpProcess*) { return 1; }
void PicDisconnectProc(QvpProcess*) {}
void PicAbout(QvpConnect* connect) { codec::ShowAbout(connect, kName, kAbout); }

int PicCheck(QvpProcess* record, const QvpFile* file) {
  if (!record || !file || record->id != kPicLoaderId) return 0;
  // Only the header bytes that the host already read are examined; the file itself is not opened
  // here.
  return HeaderOk(file->header) ? 1 : 0;
}

// The whole file is read into memory, and file-reading codes are turned into Qvp codes before the
// decode starts.
int PicLoadExec(QvpProcess* record, const QvpFile* file) {
  if (!record || !file || record->id != kPicLoaderId) return QVP_ERR_PARAM;
  std::vector<uint8_t> bytes;
  const int rc = ReadFileBytes(file->path, bytes);
  if (rc != DIBRC_OK) return DibToQvpCode(rc);
  return PicLoadFromBytes(record, bytes.data(), bytes.size());
}

// "PICフォーマット保存設定", shown by the desktop program (nothing is asked without it).
int PicSaveOptions(QvpProcess* record, const QvpFile* file) {
  if (!record || record->id != kPicSaverId) return QVP_ERR_PARAM;
  // The options dialog reads and writes the same profile section and keys that PicSaveExec reads
  // its settings from.
  return codec::AskOptions(record, file, kPicSection, kPicSettingKeys);
}

int PicSaveExec(QvpProcess* record, const QvpFile* file) {
  if (!record || !file || record->id != kPicSaverId) return QVP_ERR_PARAM;
  // The settings are read from the profile on every save.
  return PicSave(record, file->path, codec::ProfileSettings(record, kPicSection, kPicSettingKeys));
}

int PicSettingGet(QvpProcess* record, QvpSettingIf* accessor) {
  return codec::SettingGet(record, accessor, kPicSaverId, kPicSection, kPicSettingKeys);
}
int PicSettingSet(QvpProcess* record, QvpSettingIf* accessor) {
  return codec::SettingSet(record, accessor, kPicSaverId, kPicSection, kPicSettingKeys);
}

// Callers always pass n of 2 or more. Runs of up to 127 get the header n+127; larger runs get 128
// followed by n in 16 bits. For example, n=300 gives 128, 1, 44.
void PutRun(const uint8_t* value, size_t size, size_t n, std::vector<uint8_t>& out) {
  if (n <= 127) {
    out.push_back(uint8_t(n + 127));
  } else {
    out.push_back(128);
    out.push_back(uint8_t(n >> 8));
    out.push_back(uint8_t(n));
  }
  out.insert(out.end(), value, value + size);
}

// An empty buffer writes nothing. Callers keep n at 128 or below, so the header byte stays between
// 0 and 127.
void PutLiteral(const uint8_t* values, size_t size, size_t n, std::vector<uint8_t>& out) {
  if (n == 0) return;
  out.push_back(uint8_t(n - 1));
  out.insert(out.end(), values, values + n * size);
}

}  // namespace

// Values are grouped in a buffer that is either a run or a literal. For example, A A A B C C gives
// 130 A, 0 B, 129 C: the run of three A's is flushed at B, and the buffer "B C" becomes a literal
// B when the second C arrives.
void PicEncodeMixedRle(const uint8_t* v, size_t count, size_t size, std::vector<uint8_t>& out) {
  auto same = [v, size](size_t a, size_t b) { return std::memcmp(v + a * size, v + b * size, size) == 0; };
  size_t start = 0;  // first value of the buffer
  size_t n = 0;      // values in the buffer
  bool run = false;
  for (size_t i = 0; i < count; ++i) {
    if (n == 0) {
      start = i;
      n = 1;
    } else if (n == 1) {
      // The second value of a buffer decides between a run and literal values.
      run = same(start, i);
      n = 2;
    } else if (run) {
      // Capping the run at kMaxRun keeps its length within the 16-bit field.
      if (same(start, i) && n < kMaxRun) {
        ++n;
      } else {
        PutRun(v + start * size, size, n, out);
        start = i;
        n = 1;
      }
    } else if (!same(i - 1, i)) {
      // The literal is flushed at 128 values, the most that one literal header can count. n=0
      // makes the next value start a new buffer.
      if (++n == 128) {
        PutLiteral(v + start * size, size, n, out);
        n = 0;
      }
    } else {
      // The last literal value and this one begin a run.
      PutLiteral(v + start * size, size, n - 1, out);
      // Here n is at least 2, so the flushed literal holds at least one value.
      start = i - 1;
      n = 2;
      run = true;
    }
  }
  // At the end, n=0 writes nothing, and a single leftover value is written as a one-value literal.
  if (n >= 2 && run)
    PutRun(v + start * size, size, n, out);
  else
    PutLiteral(v + start * size, size, n, out);
}

int PicLoadFromBytes(QvpProcess* record, const uint8_t* bytes, size_t length) {
  if (!record || record->id != kPicLoaderId || !record->CreateImage) return QVP_ERR_PARAM;
  ByteCursor in(bytes, length);
  const uint8_t* head = in.Take(kPicHeaderSize);
  if (!head) return QVP_ERR_FILE;
  if (!HeaderOk(head)) return QVP_ERR_PARAM;
  const int width = ReadU16Be(head + 92), height = ReadU16Be(head + 94);
  if (codec::Cancelled(record, 0)) return QVP_ERR_CANCEL;

  Packet packets[kPicMaxPackets];
  int count = 0;
  bool alpha = false;
  // Each packet is 4 bytes: a chained flag (0 ends the list), the channel size (which must be 8),
  // the encoding, and the channel mask.
  for (;;) {
    const uint8_t* p = in.Take(4);
    if (!p) return QVP_ERR_FILE;
    if (count == kPicMaxPackets || p[1] != 8) return QVP_ERR_DATA;
    packets[count] = MakePacket(p[2], p[3]);
    if (packets[count].encoding > kMixedRle) return QVP_ERR_PARAM;
    // The image gets an alpha flag as soon as any packet names the alpha channel.
    alpha = alpha || (p[3] & 0x10) != 0;
    ++count;
    if (p[0] == 0) break;
  }

  // Every scanline takes some bytes of each packet: a picture that the data cannot fill is
  // refused before it is allocated.
  if (!FitsImageBudget(width, height)) return QVP_ERR_MEMORY;
  uint64_t perScanline = 0;
  for (int i = 0; i < count; ++i) perScanline += MinScanlineBytes(packets[i], width);
  const uint64_t pixels = uint64_t(width) * uint64_t(height);
  // For example, width 100, height 50 and one raw RGB packet need 300 bytes per line, so at least
  // 15000 bytes must remain after the packets.
  if (perScanline * uint64_t(height) > in.Remaining() ||
      !codec::PlausibleSize(pixels * 4, pixels, in.Remaining(), 16384))
    return QVP_ERR_FILE;

  // Rows are addressed as width × 4 bytes. Cell bytes that no packet names keep whatever
  // CreateImage put there.
  int rc = record->CreateImage(record, alpha ? QVPIMG_ALPHA : 0, QVPIMG_DIR, width, height, 1, 0, 0);
  if (rc != QVP_OK) return rc;
  QvpImage& image = record->image;
  if (image.pictureCount < 1 || !image.pictures || !image.pictures[0].data) return QVP_ERR_MEMORY;
  uint8_t* cells = image.pictures[0].data;
  for (int y = 0; y < height; ++y) {
    uint8_t* row = cells + size_t(y) * size_t(width) * 4;
    // The packets are decoded in file order for each row, which is the order the saver wrote them
    // in.
    for (int i = 0; i < count; ++i) {
      rc = DecodeScanline(in, packets[i], row, width);
      if (rc != QVP_OK) return rc;
    }
    if (codec::Cancelled(record, codec::Percent(y + 1, height))) return QVP_ERR_CANCEL;
  }
  if (codec::Cancelled(record, 100)) return QVP_ERR_CANCEL;
  return QVP_OK;
}

int PicSave(QvpProcess* record, const char* path, const PicSettings& given) {
  if (!record || !path) return QVP_ERR_PARAM;
  // A copy is clamped so that out-of-range profile values cannot reach the encoder.
  PicSettings settings = given;
  codec::ClampSettings(settings, kPicSettingKeys);
  const QvpImage& image = record->image;
  if (image.type != QVPIMG_DIR && image.type != QVPIMG_IDX) return QVP_ERR_PARAM;
  // In an indexed picture each cell is 2 bytes, and its first byte selects a 4-byte bank entry.
  const bool palette = image.type == QVPIMG_IDX;
  const bool alpha = (image.flags & QVPIMG_ALPHA) != 0;
  const QvpImgLevel* pic = codec::SavedPicture(record);
  const uint8_t* bank = palette ? codec::SavedBank(record) : nullptr;
  if (!pic || (palette && !bank)) return QVP_ERR_PARAM;
  // The header holds 16-bit sizes.
  if (pic->width > kMaxSide || pic->height > kMaxSide) return QVP_ERR_PARAM;
  const uint32_t width = pic->width, height = pic->height;
  const uint8_t encoding = settings.compress ? kMixedRle : kRaw;

  std::vector<uint8_t> rgb, a, out;
  try {
    rgb.resize(size_t(width) * 3);
    a.resize(width);
    out.reserve(size_t(width) * 4 + 16);
  } catch (const std::bad_alloc&) {
    return QVP_ERR_MEMORY;
  }
  uint8_t head[kPicHeaderSize] = {};
  std::memcpy(head, kMagic, 4);
  WriteU32Be(head + 4, 0x40400000);  // 3.0f
  std::memcpy(head + 8, kComment, sizeof(kComment) - 1);
  std::memcpy(head + 88, "PICT", 4);
  WriteU16Be(head + 92, uint16_t(width));
  WriteU16Be(head + 94, uint16_t(height));
  WriteU32Be(head + 96, 0x3F800000);  // 1.0f
  WriteU16Be(head + 100, 3);

  codec::CFile file(path, "wb");
  if (!file) return QVP_ERR_FILE;
  if (codec::Cancelled(record, 0)) return QVP_ERR_CANCEL;
  FILE* f = file.get();
  // The RGB packet (mask 0xE0) is chained to the alpha packet (mask 0x10) only when the image has
  // alpha; otherwise only its first 4 bytes are written.
  const uint8_t packets[8] = {uint8_t(alpha ? 1 : 0), 8, encoding, 0xE0, 0, 8, encoding, 0x10};
  if (std::fwrite(head, 1, sizeof(head), f) != sizeof(head) ||
      std::fwrite(packets, 1, alpha ? 8 : 4, f) != (alpha ? 8u : 4u))
    return QVP_ERR_FILE;

  const size_t cell = palette ? 2 : 4;
  for (uint32_t y = 0; y < height; ++y) {
    const uint8_t* src = pic->data + size_t(y) * width * cell;
    for (uint32_t x = 0; x < width; ++x) {
      // Bytes 0 to 2 of the cell or bank entry become RGB, and byte 3 becomes alpha.
      const uint8_t* c = palette ? bank + size_t(src[x * cell]) * 4 : src + size_t(x) * 4;
      std::memcpy(&rgb[size_t(x) * 3], c, 3);
      a[x] = c[3];
    }
    out.clear();
    if (settings.compress) {
      // Each row is written as an RGB scanline of 3-byte values, then an alpha scanline of 1-byte
      // values, matching the packet order in the file.
      PicEncodeMixedRle(rgb.data(), width, 3, out);
      if (alpha) PicEncodeMixedRle(a.data(), width, 1, out);
    } else {
      out.insert(out.end(), rgb.begin(), rgb.end());
      if (alpha) out.insert(out.end(), a.begin(), a.end());
    }
    if (std::fwrite(out.data(), 1, out.size(), f) != out.size()) return QVP_ERR_FILE;
    if (codec::Cancelled(record, codec::Percent(y + 1, height))) return QVP_ERR_CANCEL;
  }
  // Close is checked because buffered bytes can still fail to reach the disk at this point.
  if (!file.Close()) return QVP_ERR_FILE;
  if (codec::Cancelled(record, 100)) return QVP_ERR_CANCEL;
  return QVP_OK;
}

// CPluginBltin::Create copies this function table into the plug-in. kInfo and kProcs are the same
// tables that PicConnect hands out.
const BuiltinPluginDesc kPicPlugin = {
    {PicConnect, PicDisconnect, PicConnectProc, PicDisconnectProc, PicAbout, nullptr, PicCheck, PicLoadExec,
     PicSaveOptions, PicSaveExec, PicSettingGet, PicSettingSet},
    &kInfo,
    kProcs,
};
