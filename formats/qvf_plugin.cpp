// The built-in QVF plug-in: check, load and save of the native container.
//
// The loader validates every count, size and offset of the header and tables against the
// file's length before it creates the image block, so a short or damaged file fails with the
// data error and never makes the host allocate more than the file can fill.
#include "formats/qvf_plugin.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <new>
#include <vector>

#include "formats/byte_io.h"
#include "formats/qvp_image.h"
#include "platform/checked_math.h"
#include "platform/image_budget.h"

namespace {

const char kPluginName[] = "QVFフォーマットプラグイン(ビルトイン)";
const char kAbout[] = "QVFフォーマットプラグイン(ビルトイン) Ver 1.00";

const QvpPluginInfo kInfo = {QVP_VERSION, kPluginName, kAbout, {}};

// Each entry gives one process's kind, id, name and file filter; the final empty entry ends the
// table.
const QvpProcInfo kProcs[] = {
    {QVP_KIND_LOAD, kQvfLoaderId, "QVFフォーマットローダ", 0x3F, {}, "QVFファイル", "*.qvf", {}},
    {QVP_KIND_SAVE, kQvfSaverId, "QVFフォーマットセーバ", 0x3F, {}, "QVFファイル", "*.qvf", {}},
    {0, 0, nullptr, 0, {}, nullptr, nullptr, {}},
};

constexpr uint8_t kMagic[4] = {'Q', 'V', 'F', 'X'};
// Image data is read and written in pieces of at most this many bytes, with a progress report
// after each piece, so a long transfer can be cancelled between pieces.
constexpr size_t kPiece = 102400;
constexpr uint32_t kQvfMaxPictures = 10;  // the model's number of levels

// A record without a progress callback never cancels; every caller here treats a nonzero return
// from the callback as cancel.
int Progress(QvpProcess* record, int percent) {
  return record->Progress ? record->Progress(record, percent) : 0;
}

// Progress of `done` out of `total` bytes; a total of 0 counts as finished.
int Percent(uint64_t done, uint64_t total) {
  // For example, 50 done of 200 gives 25; a done count past the total is capped, so the result
  // never exceeds 100.
  return total == 0 ? 100 : int(std::min<uint64_t>(done, total) * 100 / total);
}

// Positioned reads from the file or from bytes in memory.
class Source {
 public:
  virtual ~Source() = default;
  virtual uint64_t Length() const = 0;
  virtual bool Read(uint64_t offset, uint8_t* dst, size_t n) = 0;
};

class MemorySource : public Source {
 public:
  MemorySource(const uint8_t* bytes, size_t length) : m_bytes(bytes), m_length(length) {}
  uint64_t Length() const override { return m_length; }
  bool Read(uint64_t offset, uint8_t* dst, size_t n) override {
    // The test subtracts rather than adding offset and n, so it cannot overflow; a read of zero
    // bytes at the very end succeeds.
    if (offset > m_length || n > m_length - offset) return false;
    if (n) std::memcpy(dst, m_bytes + offset, n);
    return true;
  }

 private:
  const uint8_t* m_bytes;
  size_t m_length;
};

class FileSource : public Source {
  // Only a regular file is opened, so a directory or device path makes the source not open rather
  // than failing later at read time.
  static bool IsFile(const char* path) {
    std::error_code ec;
    return std::filesystem::is_regular_file(path, ec);
  }

 public:
  explicit FileSource(const char* path) : m_file(IsFile(path) ? std::fopen(path, "rb") : nullptr) {
    // The length is taken once by seeking to the end; if the seek or ftell fails, the source is
    // not open.
    if (m_file && std::fseek(m_file, 0, SEEK_END) == 0) {
      const long n = std::ftell(m_file);
      if (n >= 0) m_length = uint64_t(n), m_ok = true;
    }
  }
  ~FileSource() override {
    if (m_file) std::fclose(m_file);
  }
  bool IsOpen() const { return m_file && m_ok; }
  uint64_t Length() const override { return m_length; }
  bool Read(uint64_t offset, uint8_t* dst, size_t n) override {
    if (offset > uint64_t(INT64_MAX)) return false;
    return std::fseek(m_file, long(offset), SEEK_SET) == 0 && std::fread(dst, 1, n, m_file) == n;
  }

 private:
  std::FILE* m_file;
  uint64_t m_length = 0;
  bool m_ok = false;
};

// What the header says, before anything is allocated.
struct QvfHeader {
  uint32_t flags = 0;
  uint8_t bits[4] = {};
  uint8_t type = 0;
  uint32_t pictures = 0;
  uint32_t pictureTable = 0;
  uint32_t banks = 0;
  uint32_t entries = 0;
  uint32_t bankTable = 0;
};

// The header is accepted when it has the magic, a version no newer than kQvfVersion, a type byte
// of 0 or 1, and a nonzero picture, bank or entry count. Only bytes 0 to 35 are examined.
bool CheckHeader(const uint8_t* h) {
  return std::memcmp(h, kMagic, 4) == 0 && ReadU32Le(h + 4) <= kQvfVersion && h[16] <= 1 &&
         (ReadU32Le(h + 20) != 0 || ReadU32Le(h + 28) != 0 || ReadU32Le(h + 32) != 0);
}

// The layout is little-endian: flags at 8, four depths at 12, type at 16, then picture count and
// table offset at 20 and 24, and bank count, entry count and bank table offset at 28, 32 and 36.
QvfHeader DecodeHeader(const uint8_t* h) {
  QvfHeader q;
  q.flags = ReadU32Le(h + 8);
  std::memcpy(q.bits, h + 12, 4);
  q.type = h[16];
  q.pictures = ReadU32Le(h + 20);
  q.pictureTable = ReadU32Le(h + 24);
  q.banks = ReadU32Le(h + 28);
  q.entries = ReadU32Le(h + 32);
  q.bankTable = ReadU32Le(h + 36);
  return q;
}

// One block of data to read: where it lies in the file and how much of it fits the image.
struct Piece {
  uint64_t offset = 0;
  uint64_t bytes = 0;
};

// This bounds test cannot overflow: offset 90 with 20 bytes in a length of 100 compares 20 > 10,
// so it fails.
bool Within(uint64_t offset, uint64_t bytes, uint64_t length) {
  return offset <= length && bytes <= length - offset;
}

// Every check runs before the host is asked to create the image, and the image is filled only
// after creation. Counts from the file are clamped before they reach the host.
int LoadFrom(QvpProcess* record, Source& src) {
  if (!record || record->id != kQvfLoaderId || !record->CreateImage) return QVP_ERR_PARAM;
  const uint64_t length = src.Length();
  uint8_t h[kQvfHeaderSize];
  if (length < kQvfHeaderSize) return QVP_ERR_DATA;
  if (!src.Read(0, h, kQvfHeaderSize)) return QVP_ERR_FILE;
  if (!CheckHeader(h)) return QVP_ERR_DATA;
  QvfHeader q = DecodeHeader(h);

  // Counts beyond the limits are clamped rather than refused, so the tables read below cover only
  // the clamped entries.
  const uint32_t pictures = std::min<uint32_t>(q.pictures, kQvfMaxPictures);
  uint32_t banks = std::min<uint32_t>(q.banks, QVP_MAX_BANKS);
  if (pictures == 0 && banks == 0) return QVP_ERR_DATA;
  // A direct image ignores any banks in the file; an indexed image needs at least one bank and a
  // nonzero entry count.
  if (q.type == QVPIMG_DIR) {
    banks = 0;
    if (pictures == 0) return QVP_ERR_DATA;
  } else if (q.type == QVPIMG_IDX) {
    if (banks == 0 || q.entries == 0) return QVP_ERR_DATA;
  } else {
    return QVP_ERR_DATA;
  }
  const uint32_t entries = q.type == QVPIMG_IDX ? std::min<uint32_t>(q.entries, QVP_MAX_ENTRIES) : 0;

  std::vector<uint8_t> bankTable(size_t(banks) * kQvfEntrySize),
      pictureTable(size_t(pictures) * kQvfEntrySize);
  if (banks) {
    if (!Within(q.bankTable, bankTable.size(), length)) return QVP_ERR_DATA;
    if (!src.Read(q.bankTable, bankTable.data(), bankTable.size())) return QVP_ERR_FILE;
  }
  if (pictures) {
    if (!Within(q.pictureTable, pictureTable.size(), length)) return QVP_ERR_DATA;
    if (!src.Read(q.pictureTable, pictureTable.data(), pictureTable.size())) return QVP_ERR_FILE;
  }

  // The image the create step will make, and what of the file goes into it.
  uint32_t width = 0, height = 0;
  int levels = 0;
  // A pixel cell takes 4 bytes for a direct colour and 2 for an index.
  const uint64_t cell = q.type == QVPIMG_DIR ? 4 : 2;
  if (pictures) {
    // The first picture entry gives the full size; each smaller level is derived from it by
    // halving both sides.
    width = ReadU32Le(pictureTable.data());
    height = ReadU32Le(pictureTable.data() + 4);
    if (width == 0 || height == 0) return QVP_ERR_DATA;
    if (!FitsImageBudget(width, height)) return QVP_ERR_MEMORY;
    if (!checked::PlaneBytes(width, height, int64_t(cell))) return QVP_ERR_DATA;
    // Levels beyond what the size allows are dropped. For example, 256 by 128 with 10 wanted gives
    // 1+min(8,7) = 8 when both sides are powers of two within QVP_MAX_MIP_SIDE.
    levels = QvpPossibleLevels(int(width), int(height), int(pictures));
  }
  std::vector<Piece> bankPieces(banks);
  std::vector<Piece> picturePieces{size_t(levels), Piece{}};
  uint64_t total = 0;
  for (uint32_t i = 0; i < banks; ++i) {
    const uint8_t* e = bankTable.data() + size_t(i) * kQvfEntrySize;
    Piece& p = bankPieces[i];
    p.offset = ReadU32Le(e + 4);
    // A bank is read only up to four bytes per clamped entry; a longer stored bank is cut.
    p.bytes = std::min<uint64_t>(ReadU32Le(e), uint64_t(entries) * 4);
    if (!Within(p.offset, p.bytes, length)) return QVP_ERR_DATA;
    total += p.bytes;
  }
  for (int k = 0; k < levels; ++k) {
    const uint8_t* e = pictureTable.data() + size_t(k) * kQvfEntrySize;
    // Level k halves each side k times; a direct 256 by 128 image at k=1 expects 128*64*4 = 32768
    // bytes.
    const uint64_t blockBytes = uint64_t(width >> k) * uint64_t(height >> k) * cell;
    const uint64_t fileBytes = ReadU32Le(e + 8);
    // The full-size picture must be complete: a header alone cannot make the host allocate
    // an image the file does not hold.
    if (k == 0 && fileBytes < blockBytes) return QVP_ERR_DATA;
    Piece& p = picturePieces[size_t(k)];
    p.offset = ReadU32Le(e + 12);
    // Smaller levels may be short; the missing tail keeps whatever the create step put there.
    p.bytes = std::min(fileBytes, blockBytes);
    if (!Within(p.offset, p.bytes, length)) return QVP_ERR_DATA;
    total += p.bytes;
  }

  // Width and height are 0 when there are no pictures.
  const int rc = record->CreateImage(record, q.flags, q.type, int(width), int(height), int(pictures),
                                     int(banks), int(entries));
  if (rc != QVP_OK) return rc;
  QvpImage& image = record->image;
  // The header's depths replace the 8-bit defaults that the create step set.
  std::memcpy(image.bits, q.bits, 4);
  // The pieces were sized from this function's own counts, so a created image with more banks or
  // levels than those counts would index past them.
  if (image.bankCount > banks || image.pictureCount > uint32_t(levels)) return QVP_ERR_PARAM;

  uint64_t done = 0;
  for (uint32_t i = 0; i < image.bankCount; ++i) {
    const Piece& p = bankPieces[i];
    // The copy is capped by both the file piece and the bank size the create step recorded.
    const uint64_t n = std::min<uint64_t>(p.bytes, image.banks[i].size);
    if (n && !src.Read(p.offset, image.banks[i].colour, size_t(n))) return QVP_ERR_FILE;
    done += n;
    if (Progress(record, Percent(done, total))) return QVP_ERR_CANCEL;
  }
  for (uint32_t k = 0; k < image.pictureCount; ++k) {
    const Piece& p = picturePieces[k];
    const uint64_t n = std::min<uint64_t>(p.bytes, image.pictures[k].size);
    for (uint64_t at = 0; at < n;) {
      const size_t piece = size_t(std::min<uint64_t>(kPiece, n - at));
      if (!src.Read(p.offset + at, image.pictures[k].data + at, piece)) return QVP_ERR_FILE;
      at += piece;
      done += piece;
      if (Progress(record, Percent(done, total))) return QVP_ERR_CANCEL;
    }
  }
  Progress(record, 100);
  return QVP_OK;
}

// The file is written as header, bank table, picture table, then each bank's data and each level's
// data. All offsets are computed while the tables are built, so the whole head goes out in one
// write before any data.
int SaveTo(QvpProcess* record, const char* path) {
  const QvpImage& image = record->image;
  if (image.type != QVPIMG_DIR && image.type != QVPIMG_IDX) return QVP_ERR_PARAM;
  // A null array counts as zero, whatever its count says.
  const uint32_t pictures = image.pictures ? image.pictureCount : 0;
  const uint32_t banks = image.banks ? image.bankCount : 0;
  if (pictures > uint32_t(kQvfMaxPictures) || banks > QVP_MAX_BANKS || (pictures == 0 && banks == 0))
    return QVP_ERR_PARAM;
  // Each bank is written with only its used entries, four bytes each.
  const uint32_t bankBytes = std::min<uint32_t>(image.entryCount, QVP_MAX_ENTRIES) * 4;

  const size_t tableBytes = kQvfHeaderSize + kQvfEntrySize * (size_t(banks) + pictures);
  std::vector<uint8_t> head;
  try {
    head.assign(tableBytes, 0);
  } catch (const std::bad_alloc&) {
    return QVP_ERR_MEMORY;
  }
  uint8_t* h = head.data();
  std::memcpy(h, kMagic, 4);
  WriteU32Le(h + 4, kQvfVersion);
  WriteU32Le(h + 8, image.flags);
  std::memcpy(h + 12, image.bits, 4);
  h[16] = image.type;
  WriteU32Le(h + 20, pictures);
  // The bank table follows the header directly, and the picture table follows the bank table.
  WriteU32Le(h + 24, uint32_t(kQvfHeaderSize + kQvfEntrySize * banks));
  WriteU32Le(h + 28, banks);
  WriteU32Le(h + 32, image.entryCount);
  WriteU32Le(h + 36, uint32_t(kQvfHeaderSize));

  // Data starts right after the tables; each bank and then each level takes the next offset in
  // turn.
  uint64_t offset = tableBytes, total = 0;
  for (uint32_t i = 0; i < banks; ++i) {
    if (!image.banks[i].colour) return QVP_ERR_PARAM;
    uint8_t* e = h + kQvfHeaderSize + size_t(i) * kQvfEntrySize;
    WriteU32Le(e, bankBytes);
    WriteU32Le(e + 4, uint32_t(offset));
    offset += bankBytes;
    total += bankBytes;
  }
  for (uint32_t k = 0; k < pictures; ++k) {
    const QvpImgLevel& level = image.pictures[k];
    if (!level.data && level.size) return QVP_ERR_PARAM;
    uint8_t* e = h + kQvfHeaderSize + (size_t(banks) + k) * kQvfEntrySize;
    WriteU32Le(e, level.width);
    WriteU32Le(e + 4, level.height);
    WriteU32Le(e + 8, level.size);
    if (offset > UINT32_MAX) return QVP_ERR_PARAM;  // the format's offsets are 32-bit
    WriteU32Le(e + 12, uint32_t(offset));
    offset += level.size;
    total += level.size;
  }

  std::FILE* f = std::fopen(path, "wb");
  if (!f) return QVP_ERR_FILE;
  // On any failure after the open, this closes the file before returning the given code.
  auto fail = [f](int rc) {
    std::fclose(f);
    return rc;
  };
  if (std::fwrite(h, 1, tableBytes, f) != tableBytes) return fail(QVP_ERR_FILE);
  uint64_t done = 0;
  for (uint32_t i = 0; i < banks; ++i) {
    if (std::fwrite(image.banks[i].colour, 1, bankBytes, f) != bankBytes) return fail(QVP_ERR_FILE);
    done += bankBytes;
    if (Progress(record, Percent(done, total))) return fail(QVP_ERR_CANCEL);
  }
  for (uint32_t k = 0; k < pictures; ++k) {
    const QvpImgLevel& level = image.pictures[k];
    for (uint64_t at = 0; at < level.size;) {
      const size_t piece = size_t(std::min<uint64_t>(kPiece, level.size - at));
      if (std::fwrite(level.data + at, 1, piece, f) != piece) return fail(QVP_ERR_FILE);
      at += piece;
      done += piece;
      if (Progress(record, Percent(done, total))) return fail(QVP_ERR_CANCEL);
    }
  }
  // A failing close counts as a write error, since buffered bytes may not have reached the file.
  if (std::fclose(f) != 0) return QVP_ERR_FILE;
  Progress(record, 100);
  return QVP_OK;
}

// ---- the Qvp functions ----

int QvfConnectPlugin(QvpConnect*, const QvpPluginInfo** info, const QvpProcInfo** table) {
  // Both out-pointers are required; 0 reports failure.
  if (!info || !table) return 0;
  *info = &kInfo;
  *table = kProcs;
  return 1;
}
void QvfDisconnectPlugin(QvpConnect*) {}
int QvfConnectProc(QvpProcess*) { return 1; }
void QvfDisconnectProc(QvpProcess*) {}
void QvfDispAbout(QvpConnect* connect) {
  if (connect && connect->parentWindow && connect->parentWindow->MessageBox)
    connect->parentWindow->MessageBox(connect->parentWindow->context, kAbout, kPluginName, QVP_MB_OK);
}
int QvfLoadOptions(QvpProcess*, const QvpFile*) { return QVP_OK; }
int QvfSaveOptions(QvpProcess*, const QvpFile*) { return QVP_OK; }

int QvfLoadChkSupport(QvpProcess* record, const QvpFile* file) {
  if (!record || record->id != kQvfLoaderId || !file) return 0;
  // Only the bytes in file->header are examined; this function does not open the file.
  return CheckHeader(file->header) ? 1 : 0;
}

int QvfLoadExec(QvpProcess* record, const QvpFile* file) {
  if (!record || record->id != kQvfLoaderId || !file) return QVP_ERR_PARAM;
  // The file stays open for the whole load and is closed when src goes out of scope.
  FileSource src(file->path);
  if (!src.IsOpen()) return QVP_ERR_FILE;
  return LoadFrom(record, src);
}

int QvfSaveExec(QvpProcess* record, const QvpFile* file) {
  if (!record || record->id != kQvfSaverId || !file) return QVP_ERR_PARAM;
  return SaveTo(record, file->path);
}

}  // namespace

int QvfLoadFromBytes(QvpProcess* record, const uint8_t* bytes, size_t length) {
  // A null buffer is treated as empty, so the load fails the length check with the data error.
  MemorySource src(bytes, bytes ? length : 0);
  return LoadFrom(record, src);
}

const BuiltinPluginDesc kQvfPlugin = {
    {QvfConnectPlugin, QvfDisconnectPlugin, QvfConnectProc, QvfDisconnectProc, QvfDispAbout, QvfLoadOptions,
     QvfLoadChkSupport, QvfLoadExec, QvfSaveOptions, QvfSaveExec, nullptr, nullptr},
    &kInfo,
    kProcs,
};
