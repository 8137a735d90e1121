// The reduction settings sheet: what its pages show for a record, the direct-colour lock-out,
// the fill buttons, the settings file page, and Cancel against OK.
#include "app/reduce/col_rdct_sheet.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QSlider>
#include <QSpinBox>
#include <QTimer>
#include <filesystem>
#include <functional>

#include "app/gui_fixture.h"
#include "model/default_colour.h"

namespace {

// Returns the first child of type W, in findChildren order, whose text() equals `text` exactly,
// with the mnemonic ampersand and full-width colon included, so captions must match the sheet's
// labels character for character. When none matches it records a non-fatal failure and returns
// nullptr, and callers that dereference the result at once would then crash.
template <class W>
W* ByText(QWidget& root, const QString& text) {
  for (W* w : root.findChildren<W*>())
    if (w->text() == text) return w;
  ADD_FAILURE() << "no widget " << text.toStdString();
  return nullptr;
}

// Fixture for the modal reduction sheet. Each test schedules its answers before the blocking call,
// so that they run inside the dialog's own event loop.
class SheetTest : public GuiTest {
 protected:
  // Opens the sheet on `prm`; `answer` runs while it is shown and closes it.
  int Run(CColRdctPrm& prm, const std::function<void(QDialog&)>& answer, bool offerStart = false,
          const CImgInf* image = nullptr) {
    // A zero-delay single shot fires only once the modal loop of EditColRdctSettings is running,
    // so activeModalWidget is the sheet by then. The answer must close it by OK, reject or the
    // start button, or the modal loop keeps running. An ASSERT inside this lambda leaves only the
    // lambda, not the test.
    QTimer::singleShot(0, [answer] {
      auto* dlg = qobject_cast<QDialog*>(QApplication::activeModalWidget());
      ASSERT_NE(dlg, nullptr);
      ASSERT_EQ(dlg->objectName(), QStringLiteral("colRdctSheet"));
      answer(*dlg);
    });
    // Returns the sheet's result code, which the tests compare with RDCTSHEET_OK or
    // RDCTSHEET_START. `image` stays nullptr unless a test passes one in.
    return EditColRdctSettings(window.get(), *app, prm, image, 0, offerStart);
  }
  // The caption is read as UTF-8 so that the tests' Japanese literals compare equal. click() runs
  // the button's slot synchronously, so any file dialog it opens must be answered by an
  // AnswerFileDialog scheduled beforehand.
  static void Press(QDialog& dlg, const char* text) {
    QPushButton* b = ByText<QPushButton>(dlg, QString::fromUtf8(text));
    ASSERT_NE(b, nullptr);
    b->click();
  }
  // Answers the next ".crs" file dialog with `path`.
  static void AnswerFileDialog(const QString& path) {
    // Uses the same deferred pattern as Run: the timer fires inside the modal loop of the file
    // dialog that the next button press opens. selectFile followed by accept returns `path` as if
    // the user had chosen it.
    QTimer::singleShot(0, [path] {
      auto* fd = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
      ASSERT_NE(fd, nullptr);
      fd->selectFile(path);
      static_cast<QDialog*>(fd)->accept();
    });
  }
};

// Each case pairs a stored count and depth with the radio, spin value, preset text and slider
// state the sheet should open with. In the third case a count of 4095 shows 256 in the field and
// leaves both the field and the sliders disabled.
TEST_F(SheetTest, ColourCountAndDepthOpenOnTheirChoices) {
  struct Case {
    int32_t count;
    uint8_t depth[4];
    const char* radio;
    int field;
    const char* preset;
    bool slidersEnabled;
  } cases[] = {
      {128, {5, 6, 5, 0}, "128色(&2)", 128, "RGB  ：565   (16bpp)", false},
      {100, {6, 6, 6, 0}, "色数指定(&U)", 100, "ビット数を指定", true},
      {4095, {8, 8, 8, 8}, "ダイレクトカラー減色(&D)", 256, "RGBA：8888 (32bpp)", false},
  };
  // Every case is cancelled and then compared against a copy, so merely opening the sheet must
  // never write into prm.
  for (const auto& c : cases) {
    CColRdctPrm prm;
    prm.m_nOutColNum = c.count;
    std::copy(c.depth, c.depth + 4, prm.m_byDepth);
    const CColRdctPrm before = prm;
    Run(prm, [&](QDialog& dlg) {
      QRadioButton* r = ByText<QRadioButton>(dlg, QString::fromUtf8(c.radio));
      ASSERT_NE(r, nullptr);
      EXPECT_TRUE(r->isChecked()) << c.count;
      auto* field = dlg.findChild<QSpinBox*>(QStringLiteral("colourCount"));
      EXPECT_EQ(field->value(), c.field);
      // Only the 100 case selects the count-entry radio, and only then is the field editable.
      EXPECT_EQ(field->isEnabled(), c.count == 100);
      EXPECT_EQ(dlg.findChild<QComboBox*>(QStringLiteral("depthPreset"))->currentText(),
                QString::fromUtf8(c.preset));
      EXPECT_EQ(dlg.findChild<QSlider*>(QStringLiteral("depthBits0"))->isEnabled(), c.slidersEnabled);
      // A slider's caption is greyed with it.
      EXPECT_EQ(ByText<QLabel>(dlg, QStringLiteral("&R："))->isEnabled(), c.slidersEnabled);
      dlg.reject();
    });
    EXPECT_TRUE(prm == before);
  }
}

TEST_F(SheetTest, OkWritesEveryPageAndKeepsWhatNoPageShows) {
  CColRdctPrm prm;
  prm.m_dwFlags |= CRF_PRE_REDUCE;   // no page shows it
  prm.m_fPriIntentChroma = -0.349f;  // not on the slider's step: kept unless moved
  const int rc = Run(prm, [](QDialog& dlg) {
    ByText<QRadioButton>(dlg, QStringLiteral("色数指定(&U)"))->click();
    dlg.findChild<QSpinBox*>(QStringLiteral("colourCount"))->setValue(100);
    auto* preset = dlg.findChild<QComboBox*>(QStringLiteral("depthPreset"));
    // Qt's activated signal fires only on user interaction, not on setCurrentIndex. The test emits
    // it by hand so the sheet's handler runs as it would for a real pick.
    preset->setCurrentIndex(3);
    emit preset->activated(3);  // RGBA：5551
    ByText<QRadioButton>(dlg, QStringLiteral("誤差拡散(&G)"))->click();
    ByText<QCheckBox>(dlg, QStringLiteral("マスク最適化を行う(&O)"))->setChecked(false);
    ByText<QCheckBox>(dlg, QStringLiteral("透明色(ヌキ)指定を行う(&T)"))->setChecked(true);
    dlg.findChild<QSpinBox*>(QStringLiteral("groupCount1"))->setValue(30);
    dlg.findChild<QSlider*>(QStringLiteral("dithLevel"))->setValue(5);  // 0.25
    ByText<QPushButton>(dlg, QStringLiteral("OK"))->click();
  });
  EXPECT_EQ(rc, RDCTSHEET_OK);
  EXPECT_EQ(prm.m_nOutColNum, 100);
  EXPECT_EQ((std::vector<int>{prm.m_byDepth[0], prm.m_byDepth[1], prm.m_byDepth[2], prm.m_byDepth[3]}),
            (std::vector<int>{5, 5, 5, 1}));
  EXPECT_EQ(prm.m_nDithMode, 2);
  EXPECT_FLOAT_EQ(prm.m_fDithLevel, 0.25f);
  EXPECT_FLOAT_EQ(prm.m_fPriIntentChroma, -0.349f);
  EXPECT_TRUE(prm.m_dwFlags & CRF_MASK);
  EXPECT_TRUE(prm.m_dwFlags & CRF_NUKI);
  EXPECT_TRUE(prm.m_dwFlags & CRF_PRE_REDUCE);
  // The group layout follows the new count: group 0 takes what group 1 leaves.
  EXPECT_EQ(prm.m_aGroup[1].m_nCount, 30);
  EXPECT_EQ(prm.m_aGroup[0].m_nCount, 70);
  EXPECT_EQ(prm.m_aGroup[1].m_nStart, 70);
}

// All five checkboxes start enabled on a default record. They are disabled while direct colour is
// chosen, and picking 64 colours enables them again. The range label then reads 0 to 63 in decimal
// with the hex in brackets.
TEST_F(SheetTest, DirectColourLocksThePagesThatCannotApply) {
  CColRdctPrm prm;
  Run(prm, [](QDialog& dlg) {
    const char* locked[] = {"固定パレットを使用する(&K)", "アルファ値も含めて減色する(&A)",
                            "透明色(ヌキ)指定を行う(&T)", "グルーピング減色を行う(&G)",
                            "重要領域を有効にする(&J)"};
    for (const char* t : locked) EXPECT_TRUE(ByText<QCheckBox>(dlg, QString::fromUtf8(t))->isEnabled()) << t;
    ByText<QRadioButton>(dlg, QStringLiteral("ダイレクトカラー減色(&D)"))->click();
    for (const char* t : locked) EXPECT_FALSE(ByText<QCheckBox>(dlg, QString::fromUtf8(t))->isEnabled()) << t;
    // The group page shows no ranges, the fixed palette no remaining colours.
    EXPECT_EQ(dlg.findChild<QLabel*>(QStringLiteral("groupRange0"))->text(), QStringLiteral("割り当て無し"));
    EXPECT_EQ(dlg.findChild<QLabel*>(QStringLiteral("remainingColours"))->text(), QStringLiteral("0 色"));
    ByText<QRadioButton>(dlg, QStringLiteral("64色(&3)"))->click();
    EXPECT_TRUE(ByText<QCheckBox>(dlg, QStringLiteral("重要領域を有効にする(&J)"))->isEnabled());
    EXPECT_EQ(dlg.findChild<QLabel*>(QStringLiteral("groupRange0"))->text(), QStringLiteral("0(00)～63(3F)"));
    dlg.reject();
  });
}

// The first run fills 4 fixed entries from white down to black. The second run reuses prm, and its
// ramp runs ascending from black at entry 0 to white at entry 255, because the alternation carries
// over from the earlier press.
TEST_F(SheetTest, GreyRampAlternatesAndStaysInTheTableForDirectColour) {
  CColRdctPrm prm;
  prm.m_nOutColNum = 4;
  Run(prm, [](QDialog& dlg) {
    ByText<QCheckBox>(dlg, QStringLiteral("固定パレットを使用する(&K)"))->setChecked(true);
    Press(dlg, "グレースケール(&G)");  // first press of the run: inverted
    EXPECT_EQ(dlg.findChild<QSpinBox*>(QStringLiteral("fixPalCount"))->value(), 4);
    ByText<QPushButton>(dlg, QStringLiteral("OK"))->click();
  });
  EXPECT_EQ(prm.m_nFixPalColNum, 4);
  EXPECT_EQ(prm.m_aFixPal[0], (RGBA{255, 255, 255, OpaqueAlpha()}));
  EXPECT_EQ(prm.m_aFixPal[3], (RGBA{0, 0, 0, OpaqueAlpha()}));

  // Next press ascending; with direct colour chosen the ramp is cut to the 256 entries.
  prm.m_nOutColNum = kDirectColourCount;
  Run(prm, [](QDialog& dlg) {
    ByText<QRadioButton>(dlg, QStringLiteral("256色(&1)"))->click();
    ByText<QRadioButton>(dlg, QStringLiteral("ダイレクトカラー減色(&D)"))->click();
    // QAbstractButton::click does nothing on a disabled button, so this press does not count
    // toward the alternation.
    ByText<QPushButton>(dlg, QStringLiteral("グレースケール(&G)"))->click();  // disabled: no effect
    ByText<QRadioButton>(dlg, QStringLiteral("256色(&1)"))->click();
    Press(dlg, "グレースケール(&G)");
    ByText<QPushButton>(dlg, QStringLiteral("OK"))->click();
  });
  EXPECT_EQ(prm.m_nFixPalColNum, 256);
  EXPECT_EQ(prm.m_aFixPal[0], (RGBA{0, 0, 0, OpaqueAlpha()}));
  EXPECT_EQ(prm.m_aFixPal[255], (RGBA{255, 255, 255, OpaqueAlpha()}));
}

// Two important regions are set at (5,7) and (15,7). The button that takes colours from them is
// enabled only once the fixed palette is checked. Taking them yields 2 fixed entries, which leaves
// 16 − 2 = 14 in the remaining-colours label.
TEST_F(SheetTest, FixedPaletteFromImportantRegionsAndRemainingCount) {
  CImgInf img = testutil::DirectImage(32, 32);
  for (int i = 0; i < 2; ++i) {
    const int k = img.m_impRct.Add();
    img.m_impRct[k].x = 5 + i * 10;
    img.m_impRct[k].y = 7;
  }
  CColRdctPrm prm;
  prm.m_nOutColNum = 16;
  Run(
      prm,
      [](QDialog& dlg) {
        auto* fromRegions = ByText<QPushButton>(dlg, QStringLiteral("重要領域から取得(&J)"));
        EXPECT_FALSE(fromRegions->isEnabled());
        ByText<QCheckBox>(dlg, QStringLiteral("固定パレットを使用する(&K)"))->setChecked(true);
        ASSERT_TRUE(fromRegions->isEnabled());
        fromRegions->click();
        EXPECT_EQ(dlg.findChild<QLabel*>(QStringLiteral("remainingColours"))->text(),
                  QStringLiteral("14 色"));
        ByText<QPushButton>(dlg, QStringLiteral("OK"))->click();
      },
      false, &img);
  EXPECT_EQ(prm.m_nFixPalColNum, 2);
  RGBA c;
  // The second fixed entry must equal the image pixel at the second region's x 15, y 7, with its
  // alpha forced to opaque.
  ASSERT_TRUE(img.GetPixel(0, 15, 7, 0, c));
  c.a = OpaqueAlpha();
  EXPECT_EQ(prm.m_aFixPal[1], c);
}

// The stored record sets count 32, dither mode 1 and a changed depth. Loading it shows the
// 32-colour and pattern-dither radios, yet Cancel leaves prm unchanged. OK after the same load
// gives exactly what LoadCrs reads from the file.
TEST_F(SheetTest, CancelAfterLoadingASettingsFileLeavesTheRecord) {
  CColRdctPrm stored;
  stored.m_nOutColNum = 32;
  stored.m_nDithMode = 1;
  stored.m_byDepth[1] = 4;
  const std::string crs = dir / "stored.crs";
  ASSERT_TRUE(stored.SaveCrs(crs));

  CColRdctPrm prm;
  const CColRdctPrm before = prm;
  bool loaded = false;
  Run(prm, [&](QDialog& dlg) {
    AnswerFileDialog(QString::fromStdString(crs));
    Press(dlg, "設定の読み込み(&L)");
    loaded = ByText<QRadioButton>(dlg, QStringLiteral("32色(&4)"))->isChecked() &&
             ByText<QRadioButton>(dlg, QStringLiteral("パターンディザ(&P)"))->isChecked();
    dlg.reject();
  });
  EXPECT_TRUE(loaded);
  EXPECT_TRUE(prm == before);

  // The same load confirmed with OK takes the file's values.
  Run(prm, [&](QDialog& dlg) {
    AnswerFileDialog(QString::fromStdString(crs));
    Press(dlg, "設定の読み込み(&L)");
    ByText<QPushButton>(dlg, QStringLiteral("OK"))->click();
  });
  CColRdctPrm expected;
  ASSERT_TRUE(expected.LoadCrs(crs));
  EXPECT_TRUE(prm == expected);
  EXPECT_EQ(prm.m_nOutColNum, 32);
}

TEST_F(SheetTest, SettingsFileSaveFailureAndDefaults) {
  CColRdctPrm prm;
  prm.m_nOutColNum = 16;
  // A folder where no file can be made, even by the superuser.
  const std::string bad = "/proc/quovex-test.crs";
  Run(prm, [&](QDialog& dlg) {
    AnswerFileDialog(QString::fromStdString(bad));
    Press(dlg, "設定の保存(&S)");
    Press(dlg, "設定の初期化(&I)");
    EXPECT_TRUE(ByText<QRadioButton>(dlg, QStringLiteral("256色(&1)"))->isChecked());
    ByText<QPushButton>(dlg, QStringLiteral("OK"))->click();
  });
  ASSERT_FALSE(messages.shown.empty());
  // The failure message is the path, a blank line, then the failure text. The later reset still
  // reaches prm through OK.
  EXPECT_EQ(messages.shown.back().text, bad + "\n\n保存に失敗しました。");
  // The defaults, with the group layout derived as after every OK.
  CColRdctPrm defaults;
  // OK derives the group layout from the count, so the expected defaults need the same derivation
  // before they can compare equal.
  defaults.DeriveGroupLayout(defaults.m_nOutColNum);
  EXPECT_TRUE(prm == defaults);
}

// The settings file dialogs start in the folder "Setting" beside the per-user store, made when
// it is missing, with no name proposed; then in the folder a settings file was last chosen in.
TEST_F(SheetTest, SettingsFileDialogsStartInTheSettingFolderThenWhereOneWasLastChosen) {
  namespace fs = std::filesystem;
  // Qt's file dialogs share a history of visited folders across the run; one an earlier test
  // showed (under /proc) must not be listed again here.
  QSettings(QSettings::UserScope, QStringLiteral("QtProject")).remove(QStringLiteral("FileDialog"));
  const std::string setting = dir / "Setting", other = dir / "other";
  // The Setting folder must not exist beforehand, so the test can see the sheet create it when the
  // dialog first opens.
  ASSERT_FALSE(fs::exists(setting));
  fs::create_directories(other);
  QString shownFolder, shownName;
  // Answers the next file dialog with `path` (empty: Cancel), noting where it started.
  auto answer = [&](const QString& path) {
    // The lambda holds references to locals of the test, which is valid because it runs during
    // Run, while they still exist. If Qt's own name field is not found, "?" is recorded, so the
    // empty-name check fails instead of passing by accident.
    QTimer::singleShot(0, [&shownFolder, &shownName, path] {
      auto* fd = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
      ASSERT_NE(fd, nullptr);
      shownFolder = fd->directory().absolutePath();
      auto* name = fd->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
      shownName = name ? name->text() : QStringLiteral("?");
      if (path.isEmpty()) {
        fd->reject();
        return;
      }
      fd->selectFile(path);
      static_cast<QDialog*>(fd)->accept();
    });
  };
  CColRdctPrm prm;
  Run(prm, [&](QDialog& dlg) {
    answer(QString::fromStdString(other + "/mine.crs"));
    Press(dlg, "設定の保存(&S)");
    EXPECT_EQ(shownFolder.toStdString(), setting);
    EXPECT_EQ(shownName, QString());
    EXPECT_TRUE(fs::is_directory(setting));
    answer(QString());
    Press(dlg, "設定の読み込み(&L)");
    // After a save in `other`, the load dialog starts there, and that folder is stored in the
    // profile under Settings/CrsDlgFolder.
    EXPECT_EQ(shownFolder.toStdString(), other);
    dlg.reject();
  });
  EXPECT_TRUE(fs::exists(other + "/mine.crs"));
  EXPECT_EQ(app->Profile().GetString("Settings", "CrsDlgFolder", ""), other);
}

// Without offerStart the start button is not created at all, so findChild returns null. With it,
// clicking the button ends the sheet with RDCTSHEET_START.
TEST_F(SheetTest, StartButtonOnlyWhenOffered) {
  CColRdctPrm prm;
  bool shown = true;
  Run(prm, [&](QDialog& dlg) {
    shown = dlg.findChild<QPushButton*>(QStringLiteral("startReduction")) != nullptr;
    dlg.reject();
  });
  EXPECT_FALSE(shown);
  const int rc = Run(
      prm, [](QDialog& dlg) { dlg.findChild<QPushButton*>(QStringLiteral("startReduction"))->click(); },
      true);
  EXPECT_EQ(rc, RDCTSHEET_START);
}

// The importance slider shows its value from the start, and follows it.
TEST_F(SheetTest, ImportanceSliderShowsItsValue) {
  CColRdctPrm prm;
  prm.m_nImpRate = 37;
  Run(prm, [&](QDialog& dlg) {
    auto* rate = dlg.findChild<QSlider*>(QStringLiteral("impRate"));
    auto* value = dlg.findChild<QLabel*>(QStringLiteral("impRateValue"));
    ASSERT_NE(rate, nullptr);
    ASSERT_NE(value, nullptr);
    // The label shows the record's rate as soon as the sheet opens, and setValue updates it
    // synchronously.
    EXPECT_EQ(value->text(), QStringLiteral("37"));
    rate->setValue(1);
    EXPECT_EQ(value->text(), QStringLiteral("1"));
    dlg.reject();
  });
}

}  // namespace
