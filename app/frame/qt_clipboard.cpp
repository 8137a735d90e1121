// The clipboard transport over QClipboard and QMimeData.
#include "app/frame/qt_clipboard.h"

#include <QBuffer>
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QImageWriter>
#include <QMimeData>
#include <cstring>

namespace {

constexpr char kBmpMime[] = "image/bmp";
// A BMP file header is 14 bytes. The 40 is the size of the basic info header; it serves as the
// minimum block length for reading header fields and as the default pixel offset.
constexpr size_t kBmpFileHeader = 14;
constexpr size_t kInfoHeader = 40;

// Writes `v` little-endian into bytes that already exist, so `out` must be at least at + 4 long.
void PutLe32(QByteArray& out, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) out[qsizetype(at) + i] = char((v >> (8 * i)) & 0xFF);
}

// The top byte is widened to uint32_t before the 24-bit shift so the result is built without a
// signed int overflow.
uint32_t GetLe32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24; }

// A BMP file of a bitmap block: the file header points past the info header and colour table.
QByteArray BmpFileOf(const ClipBytes& dib) {
  QByteArray out(qsizetype(kBmpFileHeader), '\0');
  out[0] = 'B';
  out[1] = 'M';
  uint32_t offset = uint32_t(kBmpFileHeader + kInfoHeader);
  if (dib.size() >= kInfoHeader) {
    // Reads the bit count at offset 14, the colour count at offset 32 and, below, the header size
    // at offset 0 of the info header.
    const uint32_t bits = dib[14] | dib[15] << 8;
    uint32_t colours = GetLe32(&dib[32]);
    // A table size of 0 means the full palette for depths up to 8 bits. For example, an 8-bit
    // block with a 40-byte header gives an offset of 14 + 40 + 4*256 = 1078.
    if (bits <= 8 && colours == 0) colours = 1u << bits;
    offset = uint32_t(kBmpFileHeader + GetLe32(&dib[0]) + 4ull * colours);
  }
  // The file-size field is 14 plus the block length.
  PutLe32(out, 2, uint32_t(kBmpFileHeader + dib.size()));
  PutLe32(out, 10, offset);
  out.append(reinterpret_cast<const char*>(dib.data()), qsizetype(dib.size()));
  return out;
}

// The bitmap block of a BMP file (its file header dropped); a headerless block is taken as is.
ClipBytes DibOfBmp(const QByteArray& bmp) {
  size_t skip = 0;
  // Only a leading "BM" marks a file header; any other data is taken as a bare block.
  if (bmp.size() >= qsizetype(kBmpFileHeader) && bmp[0] == 'B' && bmp[1] == 'M') skip = kBmpFileHeader;
  const auto* p = reinterpret_cast<const uint8_t*>(bmp.constData());
  return ClipBytes(p + skip, p + bmp.size());
}

}  // namespace

QString ClipMimeType(const std::string& format) {
  // The bitmap format travels as image/bmp. Other formats get a private lower-cased type; for
  // example, "Sel" becomes "application/x-quovo-sel".
  if (format == kClipFmtDib) return QString::fromLatin1(kBmpMime);
  return QStringLiteral("application/x-quovo-") + QString::fromStdString(format).toLower();
}

QMimeData* MakeClipMimeData(std::vector<ClipItem> items) {
  auto* data = new QMimeData;
  for (ClipItem& item : items) {
    if (item.format == kClipFmtDib) {
      const QByteArray bmp = BmpFileOf(item.bytes);
      data->setData(QString::fromLatin1(kBmpMime), bmp);
      // Programs that read only images of their own kind still paste it.
      QImage image;
      // The image copy is added only when Qt can decode the BMP; the image/bmp data is set either
      // way.
      if (image.loadFromData(bmp, "BMP")) data->setImageData(image);
      continue;
    }
    data->setData(ClipMimeType(item.format),
                  QByteArray(reinterpret_cast<const char*>(item.bytes.data()), qsizetype(item.bytes.size())));
  }
  return data;
}

bool MimeHasFormat(const QMimeData* data, const std::string& format) {
  if (!data) return false;
  // The bitmap counts as present when either image/bmp or plain image data is held.
  if (format == kClipFmtDib) return data->hasFormat(QString::fromLatin1(kBmpMime)) || data->hasImage();
  return data->hasFormat(ClipMimeType(format));
}

bool MimeGetData(const QMimeData* data, const std::string& format, ClipBytes& bytes) {
  bytes.clear();
  if (!MimeHasFormat(data, format)) return false;
  if (format == kClipFmtDib) {
    const QByteArray bmp = data->data(QString::fromLatin1(kBmpMime));
    // image/bmp is preferred. When it is empty, the code falls back to the image data.
    if (!bmp.isEmpty()) {
      bytes = DibOfBmp(bmp);
      return !bytes.empty();
    }
    // Another program's image: written as a BMP file and read back as a bitmap block.
    QImage image = qvariant_cast<QImage>(data->imageData());
    if (image.isNull()) return false;
    // Indexed 8-bit images keep their palette; everything else is converted to 24-bit RGB, which
    // drops any alpha.
    if (image.format() != QImage::Format_Indexed8) image = image.convertToFormat(QImage::Format_RGB888);
    QByteArray file;
    QBuffer buffer(&file);
    buffer.open(QIODevice::WriteOnly);
    if (!QImageWriter(&buffer, "BMP").write(image)) return false;
    bytes = DibOfBmp(file);
    return !bytes.empty();
  }
  const QByteArray raw = data->data(ClipMimeType(format));
  const auto* p = reinterpret_cast<const uint8_t*>(raw.constData());
  bytes.assign(p, p + raw.size());
  // An empty payload reports false even though the format is present.
  return !bytes.empty();
}

// Every call below checks m_clip and fails when it is null.
QtClipboard::QtClipboard() : m_clip(QGuiApplication::clipboard()) {}

bool QtClipboard::HasFormat(const std::string& format) const {
  return m_clip && MimeHasFormat(m_clip->mimeData(), format);
}

bool QtClipboard::GetData(const std::string& format, ClipBytes& bytes) const {
  return m_clip && MimeGetData(m_clip->mimeData(), format, bytes);
}

bool QtClipboard::SetData(std::vector<ClipItem> items) {
  if (!m_clip) return false;
  m_clip->setMimeData(MakeClipMimeData(std::move(items)));
  return true;
}
