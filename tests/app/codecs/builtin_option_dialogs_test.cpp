// The BMP saver's options dialog: RLE only where it can apply, the choice kept on OK and
// nothing changed on cancel.
#include "app/codecs/builtin_option_dialogs.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <functional>

namespace {

// Runs `answer` on the dialog once it is shown.
void WhenShown(const std::function<void(QDialog&)>& answer) {
  QTimer::singleShot(0, [answer] {
    auto* dlg = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(dlg, nullptr);
    answer(*dlg);
  });
}

QRadioButton* Radio(QDialog& dlg, const QString& text) {
  for (QRadioButton* r : dlg.findChildren<QRadioButton*>())
    if (r->text() == text) return r;
  return nullptr;
}

TEST(BmpOptionsDialogTest, RleIsOfferedOnlyBeyondTheOs2HeaderAndForPaletteImages) {
  BmpSaverSettings s;
  s.headerType = BMPHDR_WIN;
  s.rleFlag = 1;
  bool enabledWin = false, enabledOs2 = true;
  WhenShown([&](QDialog& dlg) {
    QCheckBox* rle = dlg.findChild<QCheckBox*>();
    enabledWin = rle->isEnabled() && rle->isChecked();
    Radio(dlg, QStringLiteral("OS/2形式(&O)"))->click();
    enabledOs2 = rle->isEnabled() || rle->isChecked();
    dlg.accept();
  });
  ASSERT_TRUE(AskBmpSaveOptions(nullptr, s, true));
  EXPECT_TRUE(enabledWin);
  EXPECT_FALSE(enabledOs2);
  EXPECT_EQ(s.headerType, BMPHDR_OS2);

  // A direct-colour image: no RLE whatever the header.
  bool enabledDirect = true;
  BmpSaverSettings before = s;
  WhenShown([&](QDialog& dlg) {
    Radio(dlg, QStringLiteral("V4ヘッダー形式(&4)"))->click();
    enabledDirect = dlg.findChild<QCheckBox*>()->isEnabled();
    dlg.reject();
  });
  EXPECT_FALSE(AskBmpSaveOptions(nullptr, s, false));
  EXPECT_FALSE(enabledDirect);
  EXPECT_EQ(s, before);
}

}  // namespace
