// The palette dialogs as a person uses them: a count outside its range shows the range message
// and keeps the dialog open; a count inside it is taken.
#include "app/palette/pal_dialogs.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <functional>

#include "app/gui_fixture.h"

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

}  // namespace
