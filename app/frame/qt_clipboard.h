// The core's clipboard over Qt: the program's block formats as MIME types of their own, and
// the bitmap both as "image/bmp" (a BMP file) and as an image that other programs paste. A
// drop reads the same blocks from its QMimeData.
#pragma once

#include <QString>
#include <string>
#include <vector>

#include "editing/clip_data.h"

class QClipboard;
class QMimeData;

// Shown when a clipboard or dropped block is there but cannot be read; nothing changes then.
inline constexpr char kClipUnreadableText[] = "クリップボードのデータが壊れているため貼り付けできません。";

// The MIME type that carries a format name of the core ("DIB" is "image/bmp").
QString ClipMimeType(const std::string& format);
// A data object holding the items (the bitmap also as an image).
QMimeData* MakeClipMimeData(std::vector<ClipItem> items);
bool MimeHasFormat(const QMimeData* data, const std::string& format);
// The bytes of a format; for "DIB" the bitmap without its file header, taken from "image/bmp"
// or converted from any image the data object holds.
bool MimeGetData(const QMimeData* data, const std::string& format, ClipBytes& bytes);

// The system clipboard.
class QtClipboard : public IClipboard {
 public:
  QtClipboard();
  bool HasFormat(const std::string& format) const override;
  bool GetData(const std::string& format, ClipBytes& bytes) const override;
  bool SetData(std::vector<ClipItem> items) override;

 private:
  QClipboard* m_clip;
};

// A dropped data object, read only.
class MimeClipboard : public IClipboard {
 public:
  explicit MimeClipboard(const QMimeData* data) : m_data(data) {}
  bool HasFormat(const std::string& format) const override { return MimeHasFormat(m_data, format); }
  bool GetData(const std::string& format, ClipBytes& bytes) const override {
    return MimeGetData(m_data, format, bytes);
  }
  bool SetData(std::vector<ClipItem>) override { return false; }

 private:
  const QMimeData* m_data;
};
