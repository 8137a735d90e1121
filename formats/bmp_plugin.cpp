// The built-in BMP plug-in: its tables, the load through the bitmap reader, the save with its
// header kinds and run-length encoders, and the exchange of the saver settings.
#include "formats/bmp_plugin.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>

#include "formats/builtin_dialogs.h"
#include "formats/byte_io.h"
#include "formats/dib_lib.h"
#include "platform/image_budget.h"
#include "settings/profile.h"

namespace {

const char kPluginName[] = "BMPフォーマットプラグイン(ビルトイン)";
const char kAbout[] = "BMPフォーマットプラグイン(ビルトイン) Ver 1.01";

// The plug-in information handed out by BmpConnectPlugin and kept in the descriptor.
const QvpPluginInfo kInfo = {QVP_VERSION, kPluginName, kAbout, {}};

// The process table ends with an all-zero entry: one loader for ".bmp" and ".rle", and one saver
// for ".bmp".
const QvpProcInfo kProcs[] = {
    {QVP_KIND_LOAD,
     kBmpLoaderId,
     "BMPフォーマットローダ",
     0x13,
     {},
     "Windowsビットマップ",
     "*.bmp;*.rle",
     {}},
    {QVP_KIND_SAVE, kBmpSaverId, "BMPフォーマットセーバ", 0x53, {}, "WindowsビットマップBMP", "*.bmp", {}},
    {0, 0, nullptr, 0, {}, nullptr, nullptr, {}},
};

// Null-safe test that a process record belongs to this plug-in's saver.
bool IsSaver(const QvpProcess* record) { return record && record->id == kBmpSaverId; }

// A nonzero return from the host's callback means cancel; with no callback the process continues.
int Progress(QvpProcess* record, int percent) {
  return record->Progress ? record->Progress(record, percent) : 0;
}

// ---- the Qvp functions ----

int BmpConnectPlugin(QvpConnect*, const QvpPluginInfo** info, const QvpProcInfo** table) {
  // Without both output pointers the connection fails and nothing is written.
  if (!info || !table) return 0;
  *info = &kInfo;
  *table = kProcs;
  return 1;
}
void BmpDisconnectPlugin(QvpConnect*) {}
int BmpConnectProc(QvpProcess*) { return 1; }
void BmpDisconnectProc(QvpProcess*) {}
void BmpDispAbout(QvpConnect* connect) {
  if (connect && connect->parentWindow && connect->parentWindow->MessageBox)
    connect->parentWindow->MessageBox(connect->parentWindow->context, kAbout, kPluginName, QVP_MB_OK);
}
int BmpLoadOptions(QvpProcess*, const QvpFile*) { return QVP_OK; }

int BmpLoadChkSupport(QvpProcess* record, const QvpFile* file) {
  if (!record || record->id != kBmpLoaderId || !file) return 0;
  CDibLib dib;
  // A bitmap beyond the image budget is still a bitmap: the load refuses it as too large.
  const int rc = dib.ParseHead(file->header, QVP_HEADER_SIZE);
  return rc == DIBRC_OK || rc == DIBRC_NOINPUT ? 1 : 0;
}

// The whole file is read into memory and handed to BmpLoadFromBytes; reader failures are turned
// into Qvp codes by DibToQvpCode.
int BmpLoadExec(QvpProcess* record, const QvpFile* file) {
  if (!record || record->id != kBmpLoaderId || !file) return QVP_ERR_PARAM;
  std::vector<uint8_t> bytes;
  const int rc = ReadFileBytes(file->path, bytes);
  if (rc != DIBRC_OK) return DibToQvpCode(rc);
  return BmpLoadFromBytes(record, bytes.data(), bytes.size());
}

int BmpSaveOptions(QvpProcess* record, const QvpFile* file) {
  if (!IsSaver(record)) return QVP_ERR_PARAM;
  BuiltinHost* host = BuiltinHostOf(record);
  BmpSaverSettings settings = BmpReadSettings(host);
  // Without a dialog the stored settings are kept and the options step still succeeds.
  if (!host || !host->dialogs || !host->dialogs->bmpSaveOptions) return QVP_OK;
  // RLE is offered unless a file is given and the image is not indexed; with no file it is always
  // offered.
  const bool rleAllowed = !(file && record->image.type != QVPIMG_IDX);
  QvpWindow* parent = record->connect ? record->connect->parentWindow : nullptr;
  const int rc = host->dialogs->bmpSaveOptions(host->dialogs->context, parent, &settings, rleAllowed);
  // A cancelled or failed dialog returns its code and leaves the stored settings untouched.
  if (rc != QVP_OK) return rc;
  settings.Clamp();
  BmpStoreSettings(host, settings);
  return QVP_OK;
}

int BmpSaveExec(QvpProcess* record, const QvpFile* file) {
  if (!IsSaver(record) || !file) return QVP_ERR_PARAM;
  return BmpSaveWithSettings(record, file->path, BmpReadSettings(BuiltinHostOf(record)));
}

int BmpSettingGet(QvpProcess* record, QvpSettingIf* accessor) {
  if (!IsSaver(record) || !accessor || !accessor->GetInt) return QVP_ERR_PARAM;
  BmpSaverSettings s;
  // Keys the accessor does not have fall back to the BmpSaverSettings defaults; the values are
  // clamped before they are stored in the profile.
  s.headerType = accessor->GetInt(record, accessor, kBmpKeyHeaderType, s.headerType);
  s.rleFlag = accessor->GetInt(record, accessor, kBmpKeyRleFlag, s.rleFlag);
  s.Clamp();
  BmpStoreSettings(BuiltinHostOf(record), s);
  return QVP_OK;
}

int BmpSettingSet(QvpProcess* record, QvpSettingIf* accessor) {
  if (!IsSaver(record) || !accessor || !accessor->SetInt) return QVP_ERR_PARAM;
  const BmpSaverSettings s = BmpReadSettings(BuiltinHostOf(record));
  // The second key is not written when the first write fails; either failure reports QVP_ERR_FILE.
  if (!accessor->SetInt(record, accessor, kBmpKeyHeaderType, s.headerType) ||
      !accessor->SetInt(record, accessor, kBmpKeyRleFlag, s.rleFlag))
    return QVP_ERR_FILE;
  return QVP_OK;
}

// ---- the encoders ----

void PutLiteral8(const uint8_t* p, size_t k, std::vector<uint8_t>& out) {
  // An absolute block needs at least 3 pixels, so 1 or 2 pixels go out as runs of length 1. For
  // example, three pixels a b c become 00 03 a b c 00, the last byte padding to an even length.
  if (k == 0) return;
  if (k <= 2) {
    for (size_t i = 0; i < k; ++i) out.insert(out.end(), {1, p[i]});
    return;
  }
  out.insert(out.end(), {0, uint8_t(k)});
  out.insert(out.end(), p, p + k);
  if (k & 1) out.push_back(0);
}

void PutLiteral4(const uint8_t* p, size_t k, std::vector<uint8_t>& out) {
  if (k == 0) return;
  // Packs two 4-bit indices per byte, high nibble first, with zero for positions past `k`.
  auto packed = [p, k](size_t byte) -> uint8_t {
    const size_t i = byte * 2;
    const uint8_t hi = i < k ? uint8_t(p[i] & 15) : 0;
    const uint8_t lo = i + 1 < k ? uint8_t(p[i + 1] & 15) : 0;
    return uint8_t((hi << 4) | lo);
  };
  // One or two pixels are written as a run of `k` using the packed pair. For example, p = {3, 5}
  // gives 02 35.
  if (k <= 2) {
    out.insert(out.end(), {uint8_t(k), packed(0)});
    return;
  }
  out.insert(out.end(), {0, uint8_t(k)});
  // The data is rounded up to a multiple of 4 pixels so the block ends on a 16-bit boundary. For
  // example, k = 5 gives 8 / 2 = 4 bytes.
  const size_t bytes = ((k + 3) & ~size_t(3)) / 2;
  for (size_t b = 0; b < bytes; ++b) out.push_back(packed(b));
}

// Gives the minimum pattern length that justifies closing a literal of `literal` pixels and
// starting a run. For literals of 3 or more pixels it depends only on the length modulo 4.
int Rle4Threshold(size_t literal) {
  switch (literal) {
    case 0: return 4;
    case 1: return 7;
    case 2: return 6;
    default: break;
  }
  static const int kByRest[4] = {8, 11, 10, 9};
  return kByRest[literal % 4];
}

}  // namespace

// Scans the row, keeping a literal buffer that starts at `start` and a count of equal values
// ending at the current pixel. When the run is long enough for its literal length, the literal is
// flushed and the run is extended greedily.
void BmpEncodeRle8Row(const uint8_t* pixels, size_t count, std::vector<uint8_t>& out) {
  size_t start = 0;  // first pixel of the literal buffer
  size_t run = 0;    // length of the run of equal values ending at the newest pixel
  for (size_t i = 0; i < count; ++i) {
    // The run restarts at 1 for the first pixel of a fresh buffer, because a pixel already emitted
    // must not extend it.
    run = (i > start && pixels[i - 1] == pixels[i]) ? run + 1 : 1;
    const size_t held = i + 1 - start;
    const size_t lit = held - run;
    size_t literalOut = 0, runLength = 0;
    bool startRun = false;
    // An empty literal needs a run of 2. A single literal pixel needs a run of 3, since that pixel
    // goes out as a run of 1. An even literal of 2 or more needs a run of 4.
    if ((lit == 0 && run >= 2) || (lit == 1 && run >= 3) || (lit >= 2 && lit % 2 == 0 && run >= 4)) {
      literalOut = lit;
      runLength = run;
      startRun = true;
    } else if (lit >= 3 && lit % 2 == 1 && run >= 5) {
      literalOut = lit + 1;
      runLength = run - 1;
      startRun = true;
    }
    if (startRun) {
      PutLiteral8(pixels + start, literalOut, out);
      const uint8_t value = pixels[i];
      // The run is extended while pixels match, and the check before each increment caps its
      // length at 255, the largest count byte.
      while (i + 1 < count && pixels[i + 1] == value && runLength <= 254) {
        ++runLength;
        ++i;
      }
      out.insert(out.end(), {uint8_t(runLength), value});
      start = i + 1;
      run = 0;
    } else if (i + 1 == count || held == 255) {
      PutLiteral8(pixels + start, held, out);
      start = i + 1;
      run = 0;
    }
  }
  // Each row ends with the end-of-line code 00 00.
  out.insert(out.end(), {0, 0});
}

void BmpEncodeRle4Row(const uint8_t* pixels, size_t count, std::vector<uint8_t>& out) {
  size_t start = 0;
  // An RLE4 run repeats two nibbles alternately, so `run` counts pixels that match `even` at even
  // positions and `odd` at odd positions.
  size_t run = 0;  // J: pixels that follow the two-colour pattern
  uint8_t even = 0, odd = 0;
  for (size_t i = 0; i < count; ++i) {
    const uint8_t q = pixels[i] & 15;
    if (run == 0) {
      even = q;
      run = 1;
    } else if (run == 1) {
      odd = q;
      run = 2;
    } else if (q == ((run % 2 == 0) ? even : odd)) {
      ++run;
    } else {
      even = q;
      run = 1;
    }
    const size_t held = i + 1 - start;
    const size_t lit = held - run;
    // Example: with no pending literal the threshold is 4, so pixels a b a b produce the run bytes
    // 04 followed by the packed pair of a and b.
    if (run >= size_t(Rle4Threshold(lit))) {
      std::vector<uint8_t> literal(pixels + start, pixels + start + lit);
      PutLiteral4(literal.data(), lit, out);
      while (i + 1 < count && run <= 254 && (pixels[i + 1] & 15) == ((run % 2 == 0) ? even : odd)) {
        ++run;
        ++i;
      }
      // The count byte is followed by the two colours, the even one in the high nibble.
      out.insert(out.end(), {uint8_t(run), uint8_t((even << 4) | odd)});
      start = i + 1;
      run = 0;
    } else if (i + 1 == count || held == 255) {
      PutLiteral4(pixels + start, held, out);
      start = i + 1;
      run = 0;
    }
  }
  out.insert(out.end(), {0, 0});
}

// Parses the bitmap, has the host create an indexed or direct image of the same size, checks what
// was created, decompresses if needed and then copies the rows.
int BmpLoadFromBytes(QvpProcess* record, const uint8_t* bytes, size_t length) {
  if (!record || record->id != kBmpLoaderId || !record->CreateImage) return QVP_ERR_PARAM;
  CDibLib dib;
  int rc = dib.ParseFile(bytes, length);
  if (rc != DIBRC_OK) return DibToQvpCode(rc);

  // The image is indexed only for 8 bits or fewer with a colour table; every other bitmap becomes
  // direct pixels of 4 bytes.
  const bool palette = dib.BitCount() <= 8 && dib.HasColourTable();
  const int entries = palette ? dib.ColourTableEntries() : 0;
  rc = record->CreateImage(record, dib.HasAlpha() ? QVPIMG_ALPHA : 0, palette ? QVPIMG_IDX : QVPIMG_DIR,
                           dib.Width(), dib.Height(), 1, palette ? 1 : 0, entries);
  if (rc != QVP_OK) return rc;
  QvpImage& image = record->image;
  // The host-created picture must have data and exactly the bitmap's size before rows are written
  // into it.
  if (image.pictureCount == 0 || !image.pictures || !image.pictures[0].data ||
      image.pictures[0].width != uint32_t(dib.Width()) || image.pictures[0].height != uint32_t(dib.Height()))
    return QVP_ERR_PARAM;
  if (palette && (image.bankCount == 0 || !image.banks || image.entryCount == 0)) return QVP_ERR_PARAM;

  if (Progress(record, 0)) return QVP_ERR_CANCEL;
  if (dib.IsCompressed()) {
    rc = dib.Decompress();
    if (rc != DIBRC_OK) return DibToQvpCode(rc);
  }
  const int width = dib.Width(), height = dib.Height();
  uint8_t* cells = image.pictures[0].data;
  if (palette) {
    for (int y = 0; y < height; ++y) {
      // Indexed cells are 2 bytes each, so row y starts at y × width × 2.
      if (!dib.GetIndexRow(y, cells + size_t(y) * size_t(width) * 2, 2)) return QVP_ERR_DATA;
      // In the indexed case progress reaches at most 99 inside the loop, and 100 comes after the
      // palette is copied; the 64-bit product avoids overflow for tall images.
      if (Progress(record, int(int64_t(y + 1) * 99 / height))) return QVP_ERR_CANCEL;
    }
    // Only as many entries as both the host's bank and the colour table hold are copied; entries
    // the reader cannot supply are skipped.
    const int n = std::min<int>(int(image.entryCount), entries);
    for (int i = 0; i < n; ++i) {
      const auto c = dib.GetPaletteEntry(i);
      if (c) std::memcpy(image.banks[0].colour + i * 4, &*c, 4);
    }
  } else {
    for (int y = 0; y < height; ++y) {
      if (!dib.GetPixelRow(y, cells + size_t(y) * size_t(width) * 4)) return QVP_ERR_DATA;
      if (Progress(record, int(int64_t(y + 1) * 100 / height))) return QVP_ERR_CANCEL;
    }
  }
  Progress(record, 100);
  return QVP_OK;
}

namespace {

// The destructor closes the file on every early return; Close clears the handle so the destructor
// does not close it a second time.
class FileWriter {
 public:
  explicit FileWriter(const std::string& path) : m_file(std::fopen(path.c_str(), "wb")) {}
  ~FileWriter() {
    if (m_file) std::fclose(m_file);
  }
  bool IsOpen() const { return m_file != nullptr; }
  // Zero-length writes succeed without calling fwrite.
  bool Write(const uint8_t* p, size_t n) { return n == 0 || std::fwrite(p, 1, n, m_file) == n; }
  bool Rewind() { return std::fseek(m_file, 0, SEEK_SET) == 0; }
  bool Close() {
    const bool ok = std::fclose(m_file) == 0;
    m_file = nullptr;
    return ok;
  }

 private:
  std::FILE* m_file;
};

}  // namespace

int BmpSaveWithSettings(QvpProcess* record, const std::string& path, const BmpSaverSettings& given) {
  if (!IsSaver(record)) return QVP_ERR_PARAM;
  BmpSaverSettings settings = given;
  settings.Clamp();
  const QvpImage& image = record->image;
  if (image.type != QVPIMG_DIR && image.type != QVPIMG_IDX) return QVP_ERR_PARAM;
  if (image.pictureCount == 0 || !image.pictures) return QVP_ERR_PARAM;
  const bool palette = image.type == QVPIMG_IDX;
  if (palette && (image.bankCount == 0 || !image.banks || image.entryCount == 0)) return QVP_ERR_PARAM;
  // The picture and, for indexed images, the bank chosen by the record must exist.
  if (record->pictureIndex < 0 || uint32_t(record->pictureIndex) >= image.pictureCount) return QVP_ERR_PARAM;
  if (palette && (record->bankIndex < 0 || uint32_t(record->bankIndex) >= image.bankCount))
    return QVP_ERR_PARAM;
  const QvpImgLevel& picture = image.pictures[record->pictureIndex];
  const uint32_t width = picture.width, height = picture.height;
  const uint64_t cell = palette ? 2 : 4;
  // The picture's buffer must hold width × height cells, computed in 64 bits.
  if (width == 0 || height == 0 || !picture.data || width > uint32_t(INT32_MAX) ||
      height > uint32_t(INT32_MAX) || uint64_t(picture.size) < uint64_t(width) * height * cell)
    return QVP_ERR_PARAM;
  const int headerType = settings.headerType;
  // The OS/2 header stores the width and height in 16 bits.
  if (headerType == BMPHDR_OS2 && (width > 0xFFFF || height > 0xFFFF)) return QVP_ERR_PARAM;
  const bool alpha = (image.flags & QVPIMG_ALPHA) != 0;
  // RLE applies only to indexed images saved with a non-OS/2 header.
  const bool rle = settings.rleFlag && headerType != BMPHDR_OS2 && palette;

  int bits;
  int n = 0;
  if (!palette) {
    bits = (alpha && headerType == BMPHDR_V4) ? 32 : 24;
  } else {
    if (image.entryCount < 1 || image.entryCount > 256) return QVP_ERR_PARAM;
    n = int(image.entryCount);
    // Examples: 2 entries without RLE give 1 bit; 2 entries with RLE give 4 bits, for RLE4; 16
    // entries give 4 bits; 17 give 8.
    bits = (n <= 2 && !rle) ? 1 : n <= 16 ? 4 : 8;
  }
  const uint8_t* colours = palette ? image.banks[record->bankIndex].colour : nullptr;
  if (palette && !colours) return QVP_ERR_PARAM;

  size_t headerSize;
  // The OS/2 colour table has 3 bytes for each of the 2^bits entries, so 4 bits gives 26 + 48 =
  // 74; the others use 4 bytes per palette entry.
  if (headerType == BMPHDR_OS2)
    headerSize = 26 + (palette ? 3u << bits : 0);
  else if (headerType == BMPHDR_WIN)
    headerSize = 54 + 4 * size_t(n);
  else
    headerSize = 122 + 4 * size_t(n);
  std::vector<uint8_t> header;
  try {
    header.assign(headerSize, 0);
  } catch (const std::bad_alloc&) {
    return QVP_ERR_MEMORY;
  }
  uint8_t* h = header.data();
  h[0] = 0x42;
  h[1] = 0x4D;
  // The file size here is provisional; it is rewritten once the pixel data's length is known.
  WriteU32Le(h + 2, uint32_t(headerSize));
  // The pixel data starts right after the header and colour table.
  WriteU32Le(h + 10, uint32_t(headerSize));
  uint32_t compression = 0;
  if (headerType == BMPHDR_OS2) {
    WriteU32Le(h + 14, 12);
    WriteU16Le(h + 18, uint16_t(width));
    WriteU16Le(h + 20, uint16_t(height));
    WriteU16Le(h + 22, 1);
    WriteU16Le(h + 24, uint16_t(bits));
    for (int i = 0; i < n; ++i) {
      const uint8_t* c = colours + i * 4;
      uint8_t* e = h + 26 + i * 3;
      // Each palette entry is written with the source's byte 2 first, then bytes 1 and 0.
      e[0] = c[2], e[1] = c[1], e[2] = c[0];
    }
  } else {
    const uint32_t infoSize = headerType == BMPHDR_WIN ? 40 : 108;
    // Per the BMP format, compression 1 is RLE8 and 2 is RLE4.
    if (rle) compression = bits == 8 ? 1 : 2;
    if (bits == 16 || bits == 32) compression = 3;
    WriteU32Le(h + 14, infoSize);
    WriteU32Le(h + 18, width);
    WriteU32Le(h + 22, height);
    WriteU16Le(h + 26, 1);
    WriteU16Le(h + 28, uint16_t(bits));
    WriteU32Le(h + 30, compression);
    WriteU32Le(h + 46, uint32_t(n));
    // A 32-bit V4 file gets the four channel masks in the header.
    if (headerType == BMPHDR_V4 && bits == 32) {
      WriteU32Le(h + 54, 0x00FF0000);
      WriteU32Le(h + 58, 0x0000FF00);
      WriteU32Le(h + 62, 0x000000FF);
      WriteU32Le(h + 66, 0xFF000000);
    }
    for (int i = 0; i < n; ++i) {
      const uint8_t* c = colours + i * 4;
      uint8_t* e = h + 14 + infoSize + i * 4;
      e[0] = c[2], e[1] = c[1], e[2] = c[0], e[3] = 0;
    }
  }

  FileWriter out(path);
  if (!out.IsOpen()) return QVP_ERR_FILE;
  if (!out.Write(h, headerSize)) return QVP_ERR_FILE;

  // Rows are padded to 4 bytes. For example, 24 bits at width 5 gives (120 + 31) / 32 × 4 = 16
  // bytes.
  const uint64_t stride = (uint64_t(bits) * width + 31) / 32 * 4;
  std::vector<uint8_t> row, indices, encoded;
  try {
    row.resize(size_t(stride));
    if (rle) indices.resize(width);
  } catch (const std::bad_alloc&) {
    return QVP_ERR_MEMORY;
  }
  uint64_t written = 0;
  for (uint32_t done = 0; done < height; ++done) {
    // BMP rows are stored bottom to top.
    const uint32_t y = height - 1 - done;
    const uint8_t* src = picture.data + uint64_t(y) * width * cell;
    if (rle) {
      // The index is the first byte of each 2-byte cell.
      for (uint32_t x = 0; x < width; ++x) indices[x] = src[x * 2];
      encoded.clear();
      if (bits == 8)
        BmpEncodeRle8Row(indices.data(), width, encoded);
      else
        BmpEncodeRle4Row(indices.data(), width, encoded);
      // The last row is followed by the end-of-bitmap code 00 01.
      if (done + 1 == height) encoded.insert(encoded.end(), {0, 1});
      if (!out.Write(encoded.data(), encoded.size())) return QVP_ERR_FILE;
      written += encoded.size();
    } else {
      // The row is cleared so padding is zero and the bit packing below can OR into it.
      std::fill(row.begin(), row.end(), 0);
      for (uint32_t x = 0; x < width; ++x) {
        const uint8_t* c = src + x * cell;
        switch (bits) {
          // The leftmost pixel takes the high bit. For example, x = 9 sets bit 6 of byte 1.
          case 1: row[x / 8] |= uint8_t((c[0] & 1) << (7 - x % 8)); break;
          case 4: row[x / 2] |= uint8_t((c[0] & 15) << ((x & 1) ? 0 : 4)); break;
          case 8: row[x] = c[0]; break;
          case 24: row[x * 3] = c[2], row[x * 3 + 1] = c[1], row[x * 3 + 2] = c[0]; break;
          default:
            row[x * 4] = c[2], row[x * 4 + 1] = c[1], row[x * 4 + 2] = c[0];
            row[x * 4 + 3] = alpha ? c[3] : 0;
            break;
        }
      }
      if (!out.Write(row.data(), row.size())) return QVP_ERR_FILE;
      written += row.size();
    }
    if (Progress(record, int(uint64_t(done + 1) * 100 / height))) return QVP_ERR_CANCEL;
  }
  // The total file length must fit the 32-bit size field.
  if (written + headerSize > UINT32_MAX) return QVP_ERR_PARAM;
  WriteU32Le(h + 2, uint32_t(headerSize + written));
  // Only the info headers have the image size field at offset 34.
  if (headerType != BMPHDR_OS2) WriteU32Le(h + 34, uint32_t(written));
  // The header is rewritten with the final sizes; the result of closing is checked so a failed
  // final flush is reported.
  if (!out.Rewind() || !out.Write(h, headerSize) || !out.Close()) return QVP_ERR_FILE;
  return QVP_OK;
}

// Without a profile the defaults are returned, clamped like stored values.
BmpSaverSettings BmpReadSettings(const BuiltinHost* host) {
  BmpSaverSettings s;
  if (host && host->profile) {
    s.headerType = host->profile->GetInt(kBmpSection, kBmpKeyHeaderType, s.headerType);
    s.rleFlag = host->profile->GetInt(kBmpSection, kBmpKeyRleFlag, s.rleFlag);
  }
  s.Clamp();
  return s;
}

void BmpStoreSettings(BuiltinHost* host, const BmpSaverSettings& settings) {
  if (!host || !host->profile) return;
  BmpSaverSettings s = settings;
  s.Clamp();
  host->profile->WriteInt(kBmpSection, kBmpKeyHeaderType, s.headerType);
  host->profile->WriteInt(kBmpSection, kBmpKeyRleFlag, s.rleFlag);
}

// Ties this plug-in's entry points to kInfo and kProcs.
const BuiltinPluginDesc kBmpPlugin = {
    {BmpConnectPlugin, BmpDisconnectPlugin, BmpConnectProc, BmpDisconnectProc, BmpDispAbout, BmpLoadOptions,
     BmpLoadChkSupport, BmpLoadExec, BmpSaveOptions, BmpSaveExec, BmpSettingGet, BmpSettingSet},
    &kInfo,
    kProcs,
};
