// The palette dialogs as a person uses them: a count outside its range shows the range message
// and keeps the dialog open; a count inside it is taken.
#include "app/palette/pal_dialogs.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTest>
#include <QTimer>
#include <functional>

#include "app/gui_fixture.h"
#include "app/palette/colour_button.h"

namespace {

// Runs `step` on the modal widget (other than `notThis`) once it is up; gives up after 2 s.
void WhenModal(const std::function<void(QWidget*)>& step, QWidget* notThis = nullptr, int tries = 200) {
  QTimer::singleShot(10, [step, notThis, tries] {
    QWidget* modal = QApplication::activeModalWidget();
    if (modal && modal != notThis)
      step(modal);
    else if (tries > 0)
      WhenModal(step, notThis, tries - 1);
  });
}

void TypeAndOk(QWidget* dialog, const QString& text) {
  auto* edit = dialog->findChild<QLineEdit*>();
  ASSERT_NE(edit, nullptr);
  edit->setText(text);
  dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
}

TEST(PalDialogsTest, CountsOutsideTheirRangeAreRefusedWithTheRangeMessage) {
  const struct {
    const char* name;
    std::function<bool(int&)> ask;
    const char* message;
  } cases[] = {
      {"banks", [](int& n) { return QtPalDialogs().AskBankCount(nullptr, 3, n); },
       "「パレットバンク数」は 1 ～ 100 の範囲に設定して下さい"},
      {"colours", [](int& n) { return QtPalDialogs().AskColourCount(nullptr, n, {}); },
       "「パレットカラー数の指定」は 1 ～ 256 の範囲に設定して下さい"},
      {"replacement",
       [](int& n) {
         PalDeletePrm prm{1, 0};
         const bool ok = QtPalDialogs().AskDeleteReplacement(nullptr, 12, prm);
         n = prm.index;
         return ok;
       },
       "「置き換えるインデックス番号」は 0 ～ 11 の範囲に設定して下さい"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    QString shown;
    WhenModal([&](QWidget* dialog) {
      WhenModal(
          [&, dialog](QWidget* box) {
            // The range message over the dialog, which stays open for a value in range.
            shown = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"))->text();
            qobject_cast<QMessageBox*>(box)->accept();
            QTimer::singleShot(0, [dialog] { TypeAndOk(dialog, QStringLiteral("7")); });
          },
          dialog);
      TypeAndOk(dialog, QStringLiteral("300"));
    });
    int value = 1;
    EXPECT_TRUE(c.ask(value));
    EXPECT_EQ(value, 7);
    EXPECT_EQ(shown, QString::fromUtf8(c.message));
  }
}

// The split angle and the achromatic level belong to the hue-split sort: they and their texts
// are enabled only while it is chosen, however the choice is made.
TEST(PalDialogsTest, SortSlidersOnlyForTheHueSplitSort) {
  PalSortPrm prm;
  prm.method = PALSORT_LUMINANCE;
  std::vector<std::pair<bool, bool>> seen;  // slider enabled, caption enabled
  WhenModal([&](QWidget* dlg) {
    auto* angle = dlg->findChild<QSlider*>(QStringLiteral("splitAngle"));
    auto* achromatic = dlg->findChild<QSlider*>(QStringLiteral("achromatic"));
    ASSERT_NE(angle, nullptr);
    ASSERT_NE(achromatic, nullptr);
    QLabel* caption = nullptr;
    for (QLabel* l : dlg->findChildren<QLabel*>())
      if (l->buddy() == angle) caption = l;
    ASSERT_NE(caption, nullptr);
    auto note = [&] {
      EXPECT_EQ(angle->isEnabled(), achromatic->isEnabled());
      seen.emplace_back(angle->isEnabled(), caption->isEnabled());
    };
    note();
    for (QRadioButton* r : dlg->findChildren<QRadioButton*>())
      if (r->text() == QStringLiteral("色相分散分割ソート(&H)")) r->setChecked(true);
    note();
    for (QRadioButton* r : dlg->findChildren<QRadioButton*>())
      if (r->text() == QStringLiteral("ＲＧＢ順ソート(&R)")) r->setChecked(true);
    note();
    static_cast<QDialog*>(dlg)->reject();
  });
  EXPECT_FALSE(QtPalDialogs().AskSort(nullptr, prm, false, false, {}));
  const std::vector<std::pair<bool, bool>> want = {{false, false}, {true, true}, {false, false}};
  EXPECT_EQ(seen, want);
}

// The gradient's end-colour buttons open the picker with its preview, and what the picker shows
// reaches the palette at once; a cancelled picker puts the dialog's own colours back.
TEST(PalDialogsTest, GradientColourPickersPreviewLive) {
  PalGradientPrm prm;
  prm.preview = true;
  prm.end = RGBA{0, 0, 0, 255};
  std::vector<PalGradientPrm> shown;
  bool pickerPreview = false;
  WhenModal([&](QWidget* dlg) {
    auto* end = dlg->findChild<CColBtn*>(QStringLiteral("gradientEnd"));
    ASSERT_NE(end, nullptr);
    WhenModal(
        [&](QWidget* picker) {
          auto* check = picker->findChild<QCheckBox*>(QStringLiteral("previewCheck"));
          ASSERT_NE(check, nullptr);
          pickerPreview = check->isVisible() && check->isChecked();
          auto* red = picker->findChild<QAbstractSpinBox*>(QStringLiteral("editR"));
          ASSERT_NE(red, nullptr);
          red->selectAll();
          QTest::keyClicks(red, "200");
          static_cast<QDialog*>(picker)->reject();
        },
        dlg);
    end->click();
    static_cast<QDialog*>(dlg)->reject();
  });
  const size_t before = shown.size();
  EXPECT_FALSE(QtPalDialogs().AskGradient(nullptr, prm, false, [&](const PalGradientPrm& p) { shown.push_back(p); }));
  EXPECT_TRUE(pickerPreview);
  ASSERT_GT(shown.size(), before + 1);
  bool sawPicked = false;
  for (const PalGradientPrm& p : shown)
    if (p.end.r == 200) sawPicked = true;
  EXPECT_TRUE(sawPicked) << "the picker's colour reached the preview";
  EXPECT_EQ(shown.back().end.r, 0) << "the cancelled picker restored the dialog's colour";
}

}  // namespace
