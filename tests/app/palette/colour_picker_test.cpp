// The colour picker dialog and the colour button, driven through their widgets: the edit
// fields, the field in an HSV mode, the alpha controls, the pen and old-colour buttons, the
// preview sent to the caller, and when a colour button opens the picker.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <functional>
#include <vector>

#include "app/gui_fixture.h"
#include "app/options/options_sheet.h"
#include "app/palette/colour_button.h"
#include "app/palette/colour_picker_dialog.h"
#include "model/col_picker.h"

namespace {

// Opens the picker on `colour`, runs `script` on the open dialog, then presses OK (or Cancel
// when `ok` is false). Returns what PickColour returned.
bool RunPicker(RGBA& colour, uint32_t options, const std::function<void(QDialog&)>& script, bool ok = true,
               const PickerPreview& preview = {}, CColPickerModel* keep = nullptr) {
  bool ran = false;
  QTimer::singleShot(0, [&] {
    auto* dlg = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(dlg, nullptr);
    ran = true;
    script(*dlg);
    dlg->findChild<QAbstractButton*>(ok ? QStringLiteral("okButton") : QStringLiteral("cancelButton"))
        ->click();
  });
  const bool result = PickColour(nullptr, colour, options, preview, keep);
  EXPECT_TRUE(ran);
  return result;
}

QAbstractSpinBox* Edit(QDialog& d, const char* name) {
  auto* e = d.findChild<QAbstractSpinBox*>(QStringLiteral("edit%1").arg(QLatin1String(name)));
  EXPECT_NE(e, nullptr) << name;
  return e;
}
QString Text(QDialog& d, const char* name) { return Edit(d, name)->text(); }
QString Hex(QDialog& d, const char* name) {
  return d.findChild<QLabel*>(QStringLiteral("hex%1").arg(QLatin1String(name)))->text();
}
void Type(QAbstractSpinBox* e, const char* keys, bool replace = true) {
  if (replace)
    e->selectAll();
  else
    QTest::keyClick(e, Qt::Key_End);
  QTest::keyClicks(e, keys);
}

TEST(ColourPicker, AByteFieldIgnoresThreeHundredAndTakesTwoHundred) {
  RGBA colour{10, 20, 30, 255};
  const bool ok = RunPicker(colour, CPO_NOPREVIEW, [](QDialog& d) {
    EXPECT_EQ(d.windowTitle(), QStringLiteral("カラーピッカー"));
    EXPECT_EQ(Text(d, "R"), QStringLiteral("10"));
    EXPECT_EQ(Hex(d, "G"), QStringLiteral("(14)"));
    Type(Edit(d, "R"), "30");
    EXPECT_EQ(Hex(d, "R"), QStringLiteral("(1E)"));
    // "300": out of range, ignored; the typed text stays and the colour keeps 30.
    Type(Edit(d, "R"), "0", false);
    EXPECT_EQ(Text(d, "R"), QStringLiteral("300"));
    EXPECT_EQ(Hex(d, "R"), QStringLiteral("(1E)"));
    // Not a number: ignored too.
    Type(Edit(d, "R"), "x");
    EXPECT_EQ(Hex(d, "R"), QStringLiteral("(1E)"));
    Type(Edit(d, "R"), "200");
    EXPECT_EQ(Hex(d, "R"), QStringLiteral("(C8)"));
    // The HSV fields follow the colour: (200, 20, 30) is hue 358, saturation 90, value 78.
    EXPECT_EQ(Text(d, "H"), QStringLiteral("358"));
    EXPECT_EQ(Text(d, "S"), QStringLiteral("90"));
    EXPECT_EQ(Text(d, "V"), QStringLiteral("78"));
  });
  EXPECT_TRUE(ok);
  EXPECT_EQ(colour, (RGBA{200, 20, 30, 255}));
}

TEST(ColourPicker, SpinButtonsStepWithinTheRange) {
  RGBA colour{0, 255, 0, 255};
  RunPicker(colour, CPO_NOPREVIEW, [](QDialog& d) {
    Edit(d, "R")->stepDown();  // stays 0
    Edit(d, "G")->stepUp();    // stays 255
    Edit(d, "B")->stepUp();
    Edit(d, "B")->stepUp();
  });
  EXPECT_EQ(colour, (RGBA{0, 255, 2, 255}));
}

TEST(ColourPicker, CancelLeavesTheColour) {
  RGBA colour{1, 2, 3, 4};
  EXPECT_FALSE(RunPicker(
      colour, 0, [](QDialog& d) { Type(Edit(d, "B"), "99"); }, false));
  EXPECT_EQ(colour, (RGBA{1, 2, 3, 4}));
}

TEST(ColourPicker, HueModeKeepsHueAndSaturationThroughBlack) {
  // In H mode the field is S across and V up: dragging to the bottom edge makes V 0 (black)
  // and back up again gives the hue and saturation shown before. In R mode the field is green
  // across and blue up: its bottom-left corner is black too, and the hue is lost there.
  for (const bool hsvMode : {true, false}) {
    SCOPED_TRACE(hsvMode ? "H mode" : "R mode");
    RGBA colour{0, 128, 255, 255};  // hue 210, saturation 100
    RunPicker(colour, CPO_NOPREVIEW, [&](QDialog& d) {
      d.findChild<QRadioButton*>(hsvMode ? QStringLiteral("modeH") : QStringLiteral("modeR"))->click();
      QWidget* field = d.findChild<QWidget*>(QStringLiteral("pickerField"));
      const QString h = Text(d, "H"), s = Text(d, "S");
      const QPoint p(field->width() - 1, 0);
      QTest::mousePress(field, Qt::LeftButton, {}, QPoint(hsvMode ? p.x() : 0, field->height() - 1));
      EXPECT_EQ(Text(d, "R") + Text(d, "G") + Text(d, "B"), QStringLiteral("000"));
      QMouseEvent move(QEvent::MouseMove, QPointF(p), field->mapToGlobal(QPointF(p)), Qt::NoButton,
                       Qt::LeftButton, Qt::NoModifier);
      QApplication::sendEvent(field, &move);
      QTest::mouseRelease(field, Qt::LeftButton, {}, p);
      if (hsvMode) {
        EXPECT_EQ(Text(d, "H"), h);
        EXPECT_EQ(Text(d, "S"), s);
      } else {
        EXPECT_NE(Text(d, "H") + Text(d, "S"), h + s);  // black has no hue: it is lost
      }
    });
  }
}

TEST(ColourPicker, WithoutAlphaTheAlphaControlsAreHiddenAndTheAlphaKept) {
  RGBA colour{9, 9, 9, 77};
  RunPicker(colour, CPO_NOALPHA | CPO_NOPREVIEW, [](QDialog& d) {
    for (const char* name : {"pickerAlphaStrip", "editA", "hexA"})
      EXPECT_FALSE(d.findChild<QWidget*>(QString::fromLatin1(name))->isVisible()) << name;
    EXPECT_TRUE(d.findChild<QWidget*>(QStringLiteral("pickerStrip"))->isVisible());
    EXPECT_EQ(d.findChild<CColBtn*>(QStringLiteral("newColourButton"))->Flags() & CLRBTN_ALPHA, 0u);
    Type(Edit(d, "G"), "200");
  });
  EXPECT_EQ(colour, (RGBA{9, 200, 9, 77}));
  // With alpha the strip sets it: the top row is 255, the bottom row 0.
  RunPicker(colour, CPO_NOPREVIEW, [](QDialog& d) {
    QWidget* strip = d.findChild<QWidget*>(QStringLiteral("pickerAlphaStrip"));
    ASSERT_TRUE(strip->isVisible());
    QTest::mouseClick(strip, Qt::LeftButton, {}, QPoint(2, strip->height() - 1));
    EXPECT_EQ(Text(d, "A"), QStringLiteral("0"));
    EXPECT_EQ(Hex(d, "A"), QStringLiteral("(00)"));
  });
  EXPECT_EQ(colour.a, 0);
}

TEST(ColourPicker, PenAndOldColourButtons) {
  SetPickerEnvironment({[](RGBA& pen) {
                          pen = RGBA{5, 6, 7, 8};
                          return true;
                        },
                        {}});
  RGBA colour{100, 100, 100, 255};
  RunPicker(colour, CPO_NOPREVIEW | CPO_NOALPHA, [](QDialog& d) {
    d.findChild<QAbstractButton*>(QStringLiteral("penColourButton"))->click();
    EXPECT_EQ(Text(d, "R"), QStringLiteral("5"));
  });
  EXPECT_EQ(colour, (RGBA{5, 6, 7, 8})) << "the pen brings its alpha";
  RunPicker(colour, CPO_NOPREVIEW, [](QDialog& d) {
    Type(Edit(d, "R"), "250");
    d.findChild<QAbstractButton*>(QStringLiteral("oldColourButton"))->click();
    EXPECT_EQ(Text(d, "R"), QStringLiteral("5"));
  });
  EXPECT_EQ(colour, (RGBA{5, 6, 7, 8}));
  // Without a tool window the button does nothing.
  SetPickerEnvironment({});
  RunPicker(colour, CPO_NOPREVIEW,
            [](QDialog& d) { d.findChild<QAbstractButton*>(QStringLiteral("penColourButton"))->click(); });
  EXPECT_EQ(colour, (RGBA{5, 6, 7, 8}));
}

TEST(ColourPicker, PreviewFollowsChangesAndTheCheckBox) {
  struct Call {
    RGBA colour;
    bool on;
  };
  std::vector<Call> calls;
  const PickerPreview preview = [&](RGBA c, bool on) { calls.push_back({c, on}); };
  CColPickerModel keep;
  RGBA colour{10, 10, 10, 255};
  RunPicker(
      colour, 0,
      [&](QDialog& d) {
        ASSERT_EQ(calls.size(), 1u) << "one preview when the dialog opens";
        Type(Edit(d, "R"), "50");  // "5", then "50"
        ASSERT_EQ(calls.size(), 3u);
        EXPECT_EQ(calls.back().colour, (RGBA{50, 10, 10, 255}));
        d.findChild<QCheckBox*>(QStringLiteral("previewCheck"))->click();  // off: the initial colour
        EXPECT_EQ(calls.back().colour, (RGBA{10, 10, 10, 255}));
        EXPECT_FALSE(calls.back().on);
        const size_t n = calls.size();
        Type(Edit(d, "G"), "7");
        EXPECT_EQ(calls.size(), n) << "no previews while the check box is off";
      },
      false, preview, &keep);
  EXPECT_EQ(colour, (RGBA{10, 10, 10, 255}));
  // A kept model remembers the check box (and the mode) for the next use.
  EXPECT_FALSE(keep.m_bPreview);
  calls.clear();
  RunPicker(
      colour, 0,
      [&](QDialog& d) { EXPECT_FALSE(d.findChild<QCheckBox*>(QStringLiteral("previewCheck"))->isChecked()); },
      true, preview, &keep);
  EXPECT_TRUE(calls.empty());
  // CPO_NOPREVIEW: never a preview, and the check box is hidden.
  RunPicker(
      colour, CPO_NOPREVIEW,
      [&](QDialog& d) {
        EXPECT_FALSE(d.findChild<QCheckBox*>(QStringLiteral("previewCheck"))->isVisible());
        Type(Edit(d, "R"), "1");
      },
      true, preview);
  EXPECT_TRUE(calls.empty());
}

TEST(ColourButton, OpensThePickerOnlyAsItsFlagsSay) {
  const struct {
    uint32_t flags;
    bool click, doubleClick;  // which gesture opens the picker
  } cases[] = {
      {0, false, false},
      {CLRBTN_DBLCLK, false, false},
      {CLRBTN_CLICK | CLRBTN_DBLCLK, false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.flags);
    CColBtn button(c.flags);
    button.resize(40, 24);
    button.show();
    for (const bool dbl : {false, true}) {
      // Every picker that opens during the gesture is counted and closed.
      int opened = 0;
      QTimer closer;
      closer.setInterval(0);
      QObject::connect(&closer, &QTimer::timeout, [&] {
        if (auto* dlg = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
          ++opened;
          dlg->reject();
        }
      });
      closer.start();
      if (dbl)
        QTest::mouseDClick(&button, Qt::LeftButton);
      else
        QTest::mouseClick(&button, Qt::LeftButton);
      QApplication::processEvents();
      closer.stop();
      EXPECT_EQ(opened > 0, dbl ? c.doubleClick : c.click) << (dbl ? "double click" : "click");
    }
  }
}

TEST(ColourButton, TakesThePickedColourAndShowsItsValues) {
  QLabel label;
  CColBtn button(CLRBTN_CLICK | CLRBTN_TEXT);
  button.SetValueLabel(&label);
  button.SetColor(RGBA{255, 0, 16, 40});
  EXPECT_EQ(label.text(), QStringLiteral("R：255(FF)\nG：  0(00)\nB： 16(10)"));
  std::vector<RGBA> changed;
  QObject::connect(&button, &CColBtn::colorChanged, [&](RGBA c) { changed.push_back(c); });
  QTimer::singleShot(0, [&] {
    auto* dlg = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(dlg, nullptr);
    // Without CLRBTN_ALPHA the picker edits no alpha.
    EXPECT_FALSE(dlg->findChild<QWidget*>(QStringLiteral("editA"))->isVisible());
    Type(Edit(*dlg, "G"), "1");
    dlg->findChild<QAbstractButton*>(QStringLiteral("okButton"))->click();
  });
  button.click();
  ASSERT_EQ(changed.size(), 1u);
  EXPECT_EQ(changed[0], (RGBA{255, 1, 16, 40}));
  EXPECT_EQ(button.Color(), changed[0]);
  EXPECT_EQ(label.text(), QStringLiteral("R：255(FF)\nG：  1(01)\nB： 16(10)"));
}

using ColourButtonDialogTest = GuiTest;

TEST_F(ColourButtonDialogTest, TheOptionsSheetPicksItsColoursWithThePicker) {
  CEnvOpt options;
  options.m_dwGridCol = EnvColour(1, 2, 3);
  OptionsSheet sheet(*app, options, OptionsSheet::kPageGrid, window.get());
  CColBtn* grid = nullptr;
  for (CColBtn* b : sheet.findChildren<CColBtn*>())
    if (b->accessibleName() == QStringLiteral("グリッドの色")) grid = b;
  ASSERT_NE(grid, nullptr);
  EXPECT_EQ(grid->Color(), (RGBA{1, 2, 3, 255}));
  EXPECT_EQ(grid->Flags(), CLRBTN_CLICK);
  QTimer::singleShot(0, [&] {
    auto* dlg = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(dlg, nullptr);
    Type(Edit(*dlg, "R"), "200");
    dlg->findChild<QAbstractButton*>(QStringLiteral("okButton"))->click();
  });
  grid->click();
  EXPECT_EQ(sheet.Edited().m_dwGridCol, EnvColour(200, 2, 3));
}

}  // namespace
