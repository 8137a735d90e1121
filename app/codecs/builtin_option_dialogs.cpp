// The BMP saver's options dialog, and the table that hands every built-in codec's dialog to
// the core.
#include "app/codecs/builtin_option_dialogs.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "app/codecs/codec_option_dialogs.h"
#include "app/frame/gui_thread.h"

namespace {

int BmpSaveOptions(void*, QvpWindow*, BmpSaverSettings* settings, bool rleAllowed) {
  // A save runs on a worker thread: the dialog is shown on the interface thread.
  return CallOnGuiThread([&] {
    QWidget* parent =
        QApplication::activeModalWidget() ? QApplication::activeModalWidget() : QApplication::activeWindow();
    return AskBmpSaveOptions(parent, *settings, rleAllowed) ? QVP_OK : QVP_ERR_CANCEL;
  });
}

int CodecOptions(void*, QvpWindow*, CodecOptionsRequest* request) {
  // A load or save runs on a worker thread: the dialog is shown on the interface thread.
  return CallOnGuiThread([&] {
    QWidget* parent =
        QApplication::activeModalWidget() ? QApplication::activeModalWidget() : QApplication::activeWindow();
    return request && AskCodecOptions(parent, *request) ? QVP_OK : QVP_ERR_CANCEL;
  });
}

}  // namespace

bool AskBmpSaveOptions(QWidget* parent, BmpSaverSettings& settings, bool rleAllowed) {
  QDialog dlg(parent);
  dlg.setObjectName(QStringLiteral("bmpSaveOptions"));
  dlg.setWindowTitle(QStringLiteral("BMPフォーマット保存設定"));
  auto* layout = new QVBoxLayout(&dlg);
  auto* group = new QGroupBox(QStringLiteral("ヘッダータイプ"), &dlg);
  auto* gl = new QVBoxLayout(group);
  auto* types = new QButtonGroup(&dlg);
  const char* labels[] = {"OS/2形式(&O)", "Windows標準(&W)", "V4ヘッダー形式(&4)"};
  for (int i = 0; i < 3; ++i) {
    auto* r = new QRadioButton(QString::fromUtf8(labels[i]), group);
    types->addButton(r, i);
    gl->addWidget(r);
  }
  gl->addWidget(new QLabel(QStringLiteral("(互換性は低いがダイレクトカラー時にαの保存が可能)"), group));
  layout->addWidget(group);
  auto* rle = new QCheckBox(QStringLiteral("RLE圧縮を行う(&R)"), &dlg);
  layout->addWidget(rle);
  settings.Clamp();
  types->button(settings.headerType)->setChecked(true);
  bool rleChoice = settings.rleFlag != 0;
  // The check shows the choice only while it can apply.
  auto sync = [&] {
    const bool enabled = rleAllowed && types->checkedId() != BMPHDR_OS2;
    rle->setEnabled(enabled);
    rle->setChecked(enabled && rleChoice);
  };
  QObject::connect(types, &QButtonGroup::idClicked, &dlg, sync);
  QObject::connect(rle, &QCheckBox::clicked, &dlg, [&](bool on) { rleChoice = on; });
  sync();
  auto* buttons = new QDialogButtonBox(&dlg);
  buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
  buttons->addButton(QStringLiteral("ｷｬﾝｾﾙ"), QDialogButtonBox::RejectRole);
  QObject::connect(buttons, &QDialogButtonBox::accepted, &dlg, &QDialog::accept);
  QObject::connect(buttons, &QDialogButtonBox::rejected, &dlg, &QDialog::reject);
  layout->addWidget(buttons);
  if (dlg.exec() != QDialog::Accepted) return false;
  settings.headerType = types->checkedId();
  settings.rleFlag = rleChoice ? 1 : 0;
  return true;
}

const BuiltinDialogs& QtBuiltinDialogs() {
  static const BuiltinDialogs table{nullptr, &BmpSaveOptions, &CodecOptions};
  return table;
}
