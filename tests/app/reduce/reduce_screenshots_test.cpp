// Pictures of the reduction dialogs for a person to look at: every page of the settings
// sheet, the progress dialog, the size-limit dialogs and the codecs' option dialogs. Runs only
// when QUOVEX_SCREENSHOTS names a folder (scripts/screenshot_reduce.sh runs it under Xvfb).
#include <QCheckBox>
#include <QDialog>
#include <QGuiApplication>
#include <QScreen>
#include <QTest>
#include <QToolTip>
#include <QDir>
#include <QTimer>
#include <QTreeWidget>
#include <cstdlib>
#include <functional>

#include "app/codecs/builtin_option_dialogs.h"
#include "app/codecs/codec_option_dialogs.h"
#include "app/gui_fixture.h"
#include "app/reduce/col_rdct_sheet.h"
#include "app/reduce/file_size_limit_dialog.h"
#include "formats/export_plugin.h"
#include "formats/gif_plugin.h"
#include "formats/jpeg_plugin.h"
#include "formats/pic_plugin.h"
#include "formats/png_plugin.h"
#include "formats/psd_plugin.h"
#include "formats/tiff_plugin.h"

namespace {

class ReduceScreenshots : public GuiTest {
 protected:
  void SetUp() override {
    const char* folder = std::getenv("QUOVEX_SCREENSHOTS");
    // The test skips before GuiTest::SetUp when the variable is unset or empty, so no window is
    // built. mkpath also creates any missing parent folders.
    if (!folder || !*folder) GTEST_SKIP() << "QUOVEX_SCREENSHOTS is not set";
    out = QString::fromUtf8(folder);
    QDir().mkpath(out);
    GuiTest::SetUp();
    // Built-in dialogs are installed so that codec option requests show real Qt dialogs that can
    // be grabbed.
    app->SetBuiltinDialogs(&QtBuiltinDialogs());
  }
  // Grabs the modal dialog shown next as `name`.png after `prepare`, then closes it.
  void WhenShown(const QString& name, const std::function<void(QDialog&)>& prepare = {}) {
    // The 50 ms delay lets the next modal call open its dialog first. Events are processed before
    // and after `prepare` so its changes are painted before the grab. Rejecting the dialog returns
    // the caller's modal call.
    QTimer::singleShot(50, [this, name, prepare] {
      auto* dlg = qobject_cast<QDialog*>(QApplication::activeModalWidget());
      ASSERT_NE(dlg, nullptr);
      QApplication::processEvents();
      if (prepare) prepare(*dlg);
      QApplication::processEvents();
      dlg->grab().save(out + "/" + name + ".png");
      dlg->reject();
    });
  }
  QString out;
};

TEST_F(ReduceScreenshots, SheetPages) {
  CImgInf img = testutil::DirectImage(64, 64);
  img.m_impRct.Add();
  CColRdctPrm prm;
  prm.m_dwFlags |= CRF_FIXPAL | CRF_NUKI;
  prm.m_aGroup[1].m_nCount = 32;
  prm.m_aGroup[3].m_nCount = 16;
  prm.DeriveGroupLayout(prm.m_nOutColNum);
  QTimer::singleShot(50, [this] {
    auto* dlg = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(dlg, nullptr);
    auto* tree = dlg->findChild<QTreeWidget*>(QStringLiteral("pageTree"));
    int n = 0;
    // The iterator walks every item, children included, in tree order. Each page is saved as
    // sheet-NN.png with a two-digit number: 01, 02 and so on.
    for (QTreeWidgetItemIterator it(tree); *it; ++it) {
      tree->setCurrentItem(*it);
      QApplication::processEvents();
      dlg->grab().save(out + QStringLiteral("/sheet-%1.png").arg(++n, 2, 10, QLatin1Char('0')));
    }
    dlg->reject();
  });
  EditColRdctSettings(window.get(), *app, prm, &img, 0, true);
}

// The best quality's check box with its tip shown, grabbed from the screen (a tip is a window
// of its own).
TEST_F(ReduceScreenshots, BestQualityTip) {
  CImgInf img = testutil::DirectImage(64, 64);
  CColRdctPrm prm;
  QTimer::singleShot(50, [this] {
    auto* dlg = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(dlg, nullptr);
    auto* best = dlg->findChild<QCheckBox*>(QStringLiteral("bestQuality"));
    ASSERT_NE(best, nullptr);
    QTreeWidget* tree = dlg->findChild<QTreeWidget*>(QStringLiteral("pageTree"));
    // Steps through the pages until the check box is visible; at the end of the tree the loop
    // stops anyway.
    for (QTreeWidgetItemIterator it(tree); *it && !best->isVisible(); ++it) {
      tree->setCurrentItem(*it);
      QApplication::processEvents();
    }
    // A tip is a window of its own, so it is placed just below the box, given 300 ms to appear,
    // and grabbed from the whole primary screen.
    QToolTip::showText(best->mapToGlobal(QPoint(20, best->height())), best->toolTip(), best);
    QTest::qWait(300);
    if (QScreen* screen = QGuiApplication::primaryScreen())
      screen->grabWindow(0).save(out + QStringLiteral("/best-quality-tip.png"));
    QToolTip::hideText();
    dlg->reject();
  });
  EditColRdctSettings(window.get(), *app, prm, &img, 0, true);
}

TEST_F(ReduceScreenshots, CodecDialogs) {
  const struct {
    int32_t id;
    const char* name;
  } codecs[] = {{kGifSaverId, "gif"},   {kJpegSaverId, "jpeg"}, {kPngSaverId, "png"},
                {kTiffSaverId, "tiff"}, {kPicSaverId, "pic"},   {kPsdLoaderId, "psd"},
                {kExportBinSaverId, "export"}};
  // Each WhenShown is queued just before the modal call it targets. That call blocks until the
  // dialog is rejected, so each timer meets only its own dialog.
  for (const auto& c : codecs) {
    CodecOptionsRequest request;
    request.processId = c.id;
    WhenShown(QStringLiteral("codec-%1").arg(QString::fromUtf8(c.name)));
    AskCodecOptions(window.get(), request);
  }
  BmpSaverSettings bmp;
  WhenShown(QStringLiteral("codec-bmp"));
  AskBmpSaveOptions(window.get(), bmp, true);
}

TEST_F(ReduceScreenshots, SizeLimitDialogs) {
  FSzLmCrdOpt opt;
  WhenShown(QStringLiteral("size-limit"));
  // The same pattern twice in a row: the first dialog is grabbed and closed before the second
  // timer is queued.
  EditFileSizeLimit(window.get(), *app, opt);
  const CImgInf img = testutil::DirectImage(64, 64);
  WhenShown(QStringLiteral("size-check"));
  ShowFileSizeCheck(window.get(), *app, img, 0, 0);
}

}  // namespace
