// A read-only IClipboard over QClipboard for the settings sheet's palette paste.
#include "app/col_rdct_clipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include "editing/clip_data.h"

namespace {

// Each query reads the system clipboard's current MIME data at call time; nothing is cached
// between calls.
class QtReadClipboard : public IClipboard {
 public:
  bool HasFormat(const std::string& format) const override {
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    return data && data->hasFormat(QString::fromStdString(SheetClipboardMime(format)));
  }
  // The raw bytes are copied into `bytes`, replacing its contents. When there is no data or the
  // format is absent, it returns false and leaves `bytes` unchanged.
  bool GetData(const std::string& format, ClipBytes& bytes) const override {
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    const QString mime = QString::fromStdString(SheetClipboardMime(format));
    if (!data || !data->hasFormat(mime)) return false;
    const QByteArray raw = data->data(mime);
    bytes.assign(reinterpret_cast<const uint8_t*>(raw.constData()),
                 reinterpret_cast<const uint8_t*>(raw.constData()) + raw.size());
    return true;
  }
  // Writing is refused: the sheet only reads.
  bool SetData(std::vector<ClipItem>) override { return false; }
};

}  // namespace

// For example, the format name "pal" travels as "application/x-quovo-pal".
std::string SheetClipboardMime(const std::string& format) { return "application/x-quovo-" + format; }

std::unique_ptr<IClipboard> MakeSheetClipboard() { return std::make_unique<QtReadClipboard>(); }
