// The codecs' options dialogs, reached from the plug-in list: each writes its settings into
// the store, and the next save follows them (judged by ImageMagick and tiffinfo).
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QStandardPaths>
#include <QTimer>
#include <cstdio>
#include <filesystem>
#include <functional>

#include "app/codecs/builtin_option_dialogs.h"
#include "app/codecs/plugin_list_dialog.h"
#include "app/gui_fixture.h"
#include "formats/bmp_settings.h"
#include "formats/export_plugin.h"
#include "formats/gif_plugin.h"
#include "formats/jpeg_plugin.h"
#include "formats/pic_plugin.h"
#include "formats/png_plugin.h"
#include "formats/psd_plugin.h"
#include "formats/tiff_plugin.h"
#include "shell/command_ids.h"

#include <unistd.h>

namespace {

// Returns the first child of type W whose text() matches exactly, "&" mnemonic included. On no
// match it records a non-fatal failure naming the label and returns nullptr, and callers
// dereference the result without checking it.
template <class W>
W* ByText(QWidget& root, const QString& text) {
  for (W* w : root.findChildren<W*>())
    if (w->text() == text) return w;
  ADD_FAILURE() << "no widget " << text.toStdString();
  return nullptr;
}

// Output of a judge program, or empty with `missing` set when it is not installed.
std::string Judge(const QString& program, const QStringList& args, bool& missing) {
  // The program is looked up on PATH. When it is absent, `missing` is set and an empty string
  // comes back, so the caller can skip instead of failing on a machine without ImageMagick or
  // tiffinfo.
  missing = QStandardPaths::findExecutable(program).isEmpty();
  if (missing) return "";
  QProcess p;
  p.start(program, args);
  // Waits at most 30 seconds. Only standard output is returned, so whatever the program writes to
  // stderr never reaches the comparison.
  p.waitForFinished(30000);
  return p.readAllStandardOutput().toStdString();
}

// Tests driving the codecs' real option dialogs, through the plug-in list or through a save, then
// checking the store and the written file.
class CodecDialogTest : public GuiTest {
 protected:
  void SetUp() override {
    GuiTest::SetUp();
    // Installs the Qt option dialogs, so that the plug-in list's options button and saves with a
    // dialog open the widgets these tests click.
    app->SetBuiltinDialogs(&QtBuiltinDialogs());
  }
  // Opens the plug-in list, selects the process `id` and presses "設定(&O)"; `answer` runs in
  // the codec's dialog (which must be the one named `dialogName`).
  void SetOptions(int32_t id, const char* dialogName, const std::function<void(QDialog&)>& answer) {
    // A negative index means no built-in process has this id; the assertion stops the test before
    // GetProcess is given it.
    const int index = app->Plugins().FindBuiltinProcess(id);
    ASSERT_GE(index, 0);
    const ProcessRef ref = app->Plugins().GetProcess(index);
    PluginListDialog list(app->Plugins(), window.get());
    // Rows are found by comparing plugin and process pointers with the manager's order. This
    // relies on the list dialog showing plugins and processes in that same order.
    int pluginRow = -1, processRow = -1;
    for (int i = 0; i < app->Plugins().PluginCount(); ++i)
      if (app->Plugins().Plugin(i) == ref.plugin) pluginRow = i;
    ASSERT_GE(pluginRow, 0);
    list.PluginList()->setCurrentRow(pluginRow);
    for (int i = 0; i < ref.plugin->ProcessCount(); ++i)
      if (ref.plugin->Process(i) == ref.process) processRow = i;
    list.ProcessList()->setCurrentRow(processRow);
    // The list marks the process as having options.
    EXPECT_TRUE(list.ProcessList()->item(processRow)->text().startsWith(QStringLiteral("*")));
    ASSERT_TRUE(list.OptionsButton()->isEnabled());
    bool shown = false;
    // A zero-delay timer fires inside the modal loop that click() enters, so `answer` runs while
    // the dialog is up. click() returns only once the dialog is closed.
    QTimer::singleShot(0, [&] {
      auto* dlg = qobject_cast<QDialog*>(QApplication::activeModalWidget());
      ASSERT_NE(dlg, nullptr);
      // The object name proves the options button opened this codec's dialog and not another's.
      EXPECT_EQ(dlg->objectName(), QString::fromUtf8(dialogName));
      shown = true;
      answer(*dlg);
    });
    list.OptionsButton()->click();
    // Stays false if no modal dialog opened during click(), since the timer then runs later,
    // outside this call.
    EXPECT_TRUE(shown);
  }
  // Passing false saves without showing the options dialog, so the file follows only what the
  // store already holds.
  std::string Save(int32_t id, const CImgInf& img, const std::string& name) {
    const std::string path = dir / name;
    EXPECT_EQ(app->Plugins().Save(path, img, false, app->Plugins().FindBuiltinProcess(id), 0, 0), PIRC_OK);
    return path;
  }
  // A missing key reads as -1, which is how a cancelled dialog is told apart from one that wrote
  // 0.
  int Stored(const char* section, const char* key) { return app->Profile().GetInt(section, key, -1); }
};

TEST_F(CodecDialogTest, GifInterlaceAndTransparency) {
  SetOptions(kGifSaverId, "gifSaveOptions", [](QDialog& dlg) {
    auto* trans = ByText<QCheckBox>(dlg, QStringLiteral("透過GIF(&T)"));
    auto* mode = ByText<QRadioButton>(dlg, QStringLiteral("α値0で最も小さいインデックスを透過(&A)"));
    // The transparency mode stays disabled until transparent GIF is checked.
    EXPECT_FALSE(mode->isEnabled());
    trans->setChecked(true);
    EXPECT_TRUE(mode->isEnabled());
    // Choosing GIF87a disables the 89a-only checkbox. GIF89a is picked again before interlace and
    // mode are set, so they are stored with it.
    ByText<QRadioButton>(dlg, QStringLiteral("GIF87a(&7)"))->click();
    EXPECT_FALSE(trans->isEnabled()) << "GIF89a options are off for GIF87a";
    ByText<QRadioButton>(dlg, QStringLiteral("GIF89a(&9)"))->click();
    ByText<QCheckBox>(dlg, QStringLiteral("インターレース(&I)"))->setChecked(true);
    // Clicking the alpha-0 radio is what the store records as TransMode 1.
    mode->click();
    dlg.accept();
  });
  EXPECT_EQ(Stored("Plugins\\gif", "Interlace"), 1);
  EXPECT_EQ(Stored("Plugins\\gif", "TransGif"), 1);
  EXPECT_EQ(Stored("Plugins\\gif", "TransMode"), 1);
  const std::string path = Save(kGifSaverId, testutil::PaletteImage(16, 8, 4), "i.gif");
  bool missing = false;
  const std::string out = Judge(
      QStringLiteral("identify"),
      {QStringLiteral("-format"), QStringLiteral("%[interlace]"), QString::fromStdString(path)}, missing);
  if (missing) GTEST_SKIP() << "ImageMagick is not installed";
  // identify reports an interlaced GIF's interlace type as "GIF"; a non-interlaced file would not
  // give that.
  EXPECT_EQ(out, "GIF");
}

TEST_F(CodecDialogTest, CancelStoresNothing) {
  SetOptions(kTiffSaverId, "tiffSaveOptions", [](QDialog& dlg) {
    ByText<QCheckBox>(dlg, QStringLiteral("LZW圧縮を行う(&C)"))->setChecked(true);
    dlg.reject();
  });
  // The LZW box was checked and then the dialog rejected, so the key must stay unwritten.
  EXPECT_EQ(Stored("Plugins\\tiff", "CompressLZW"), -1);
}

TEST_F(CodecDialogTest, JpegQualityDecidesTheSize) {
  const CImgInf img = testutil::DirectImage(64, 64);
  std::vector<uintmax_t> sizes;
  // Each pass sets one quality through the dialog and saves the same 64x64 image, giving sizes[0]
  // for 95 and sizes[1] for 50.
  for (int q : {95, 50}) {
    SetOptions(kJpegSaverId, "jpegSaveOptions", [q](QDialog& dlg) {
      auto* slider = dlg.findChild<QSlider*>(QStringLiteral("quality"));
      slider->setValue(q);
      // The spin box follows the slider, so its value must equal q without being touched.
      EXPECT_EQ(dlg.findChild<QSpinBox*>(QStringLiteral("qualityLevel"))->value(), q);
      // The preset list follows the slider.
      EXPECT_EQ(dlg.findChild<QComboBox*>(QStringLiteral("qualityPreset"))->currentText(),
                q >= 80 ? QStringLiteral("最高画質（画質優先）") : QStringLiteral("標準画質"));
      // From the plug-in list there is no image to measure.
      EXPECT_FALSE(ByText<QPushButton>(dlg, QStringLiteral("ファイルサイズを計算(&I)"))->isEnabled());
      // Accepting stores the slider's value under Quality.
      dlg.accept();
    });
    EXPECT_EQ(Stored("Plugins\\jpeg", "Quality"), q);
    sizes.push_back(std::filesystem::file_size(Save(kJpegSaverId, img, "q" + std::to_string(q) + ".jpg")));
  }
  // The same image at quality 50 must come out smaller than at 95.
  EXPECT_LT(sizes[1], sizes[0]);
}

TEST_F(CodecDialogTest, JpegDialogBeforeASaveMeasuresTheFile) {
  const CImgInf img = testutil::DirectImage(48, 48);
  QString measured;
  // This timer fires in the dialog that Save(..., true, ...) opens before writing. With the image
  // at hand, the size button is enabled here, unlike from the plug-in list.
  QTimer::singleShot(0, [&] {
    auto* dlg = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(dlg, nullptr);
    auto* calc = ByText<QPushButton>(*dlg, QStringLiteral("ファイルサイズを計算(&I)"));
    ASSERT_TRUE(calc->isEnabled());
    calc->click();
    // The label is read right after the click, so the measurement happens synchronously inside the
    // button's handler.
    measured = dlg->findChild<QLabel*>(QStringLiteral("fileSize"))->text();
    dlg->accept();
  });
  const std::string path = dir / "m.jpg";
  ASSERT_EQ(app->Plugins().Save(path, img, true, app->Plugins().FindBuiltinProcess(kJpegSaverId), 0, 0),
            PIRC_OK);
  // The label groups digits with commas. With them removed, the number must equal the real file
  // size, so measuring uses exactly the settings of the save that follows.
  EXPECT_EQ(measured.remove(QLatin1Char(',')).toULongLong(), std::filesystem::file_size(path));
}

TEST_F(CodecDialogTest, BmpRleCompresses) {
  // The process is picked by the id whose options dialog is "bmpSaveOptions".
  SetOptions(0x7FFF0003, "bmpSaveOptions", [](QDialog& dlg) {
    ByText<QCheckBox>(dlg, QStringLiteral("RLE圧縮を行う(&R)"))->click();
    dlg.accept();
  });
  // 32 colours: 8 bits per pixel, RLE8.
  const std::string path = Save(0x7FFF0003, testutil::PaletteImage(32, 8, 32), "r.bmp");
  bool missing = false;
  const std::string out = Judge(
      QStringLiteral("identify"),
      {QStringLiteral("-format"), QStringLiteral("%[compression]"), QString::fromStdString(path)}, missing);
  if (missing) GTEST_SKIP() << "ImageMagick is not installed";
  // identify names the BMP run-length schemes "RLE" in %[compression].
  EXPECT_EQ(out, "RLE");
}

TEST_F(CodecDialogTest, PngInterlaceIsAdam7) {
  SetOptions(kPngSaverId, "pngSaveOptions", [](QDialog& dlg) {
    ByText<QCheckBox>(dlg, QStringLiteral("インターレース(&I)"))->setChecked(true);
    // From the plug-in list every transparency choice is open.
    EXPECT_TRUE(ByText<QCheckBox>(dlg, QStringLiteral("インデックス番号0番を透明にする(&0)"))->isEnabled());
    dlg.accept();
  });
  EXPECT_EQ(Stored("Plugins\\png", "Interlace"), 1);
  // The save runs without a dialog, so only the stored Interlace=1 makes this file interlaced.
  const std::string path = Save(kPngSaverId, testutil::DirectImage(16, 16), "a.png");
  bool missing = false;
  const std::string out = Judge(
      QStringLiteral("identify"),
      {QStringLiteral("-format"), QStringLiteral("%[interlace]"), QString::fromStdString(path)}, missing);
  if (missing) GTEST_SKIP() << "ImageMagick is not installed";
  EXPECT_EQ(out, "PNG");  // ImageMagick's name for Adam7
}

// Each case states which of the two transparency checkboxes the pre-save dialog leaves enabled for
// that image.
TEST_F(CodecDialogTest, PngBeforeASaveOffersOnlyWhatTheImageCanUse) {
  struct Case {
    CImgInf img;
    bool direct, index0;
  } cases[] = {{testutil::DirectImage(8, 8), true, false},
               {testutil::PaletteImage(8, 8, 4), false, true},
               {testutil::DirectImage(8, 8, 1, true), false, false}};
  for (auto& c : cases) {
    // Both flags start at the opposite of the expectation, so a dialog that never opened fails
    // both checks instead of passing by default.
    bool direct = !c.direct, index0 = !c.index0;
    QTimer::singleShot(0, [&] {
      auto* dlg = qobject_cast<QDialog*>(QApplication::activeModalWidget());
      ASSERT_NE(dlg, nullptr);
      // isEnabled() is false too when a group around the box is disabled.
      direct = ByText<QCheckBox>(*dlg, QStringLiteral("ダイレクトカラーの透明色指定(&D)"))->isEnabled();
      index0 = ByText<QCheckBox>(*dlg, QStringLiteral("インデックス番号0番を透明にする(&0)"))->isEnabled();
      dlg->reject();
    });
    // Rejecting the dialog shown before the save aborts it, and Save reports PIRC_CANCEL with
    // nothing written to check.
    EXPECT_EQ(
        app->Plugins().Save(dir / "t.png", c.img, true, app->Plugins().FindBuiltinProcess(kPngSaverId), 0, 0),
        PIRC_CANCEL);
    EXPECT_EQ(direct, c.direct);
    EXPECT_EQ(index0, c.index0);
  }
}

TEST_F(CodecDialogTest, TiffLzw) {
  SetOptions(kTiffSaverId, "tiffSaveOptions", [](QDialog& dlg) {
    ByText<QCheckBox>(dlg, QStringLiteral("LZW圧縮を行う(&C)"))->setChecked(true);
    ByText<QRadioButton>(dlg, QStringLiteral("ビッグエンディアン(&M)"))->click();
    dlg.accept();
  });
  const std::string path = Save(kTiffSaverId, testutil::DirectImage(16, 16), "l.tif");
  bool missing = false;
  const std::string out = Judge(QStringLiteral("tiffinfo"), {QString::fromStdString(path)}, missing);
  if (missing) GTEST_SKIP() << "tiffinfo is not installed";
  // tiffinfo's "Compression Scheme: LZW" line proves the stored LZW setting reached the writer.
  EXPECT_NE(out.find("Compression Scheme: LZW"), std::string::npos) << out;
  // A TIFF file starts with "MM" when big-endian and "II" when little-endian, so the first byte
  // shows which byte-order radio took effect.
  EXPECT_EQ(testutil::ReadFile(path).at(0), 'M') << "big-endian";
}

TEST_F(CodecDialogTest, PicAndPsdSettings) {
  SetOptions(kPicSaverId, "picSaveOptions", [](QDialog& dlg) {
    auto* c = ByText<QCheckBox>(dlg, QStringLiteral("RLE圧縮を行う(&C)"));
    // The checkbox starts checked when the store holds no Compress key.
    EXPECT_TRUE(c->isChecked());  // compressed by default
    c->setChecked(false);
    dlg.accept();
  });
  EXPECT_EQ(Stored("Plugins\\sipic", "Compress"), 0);
  // Uncompressed: 104 header bytes, one packet record, three bytes a pixel.
  const std::string path = Save(kPicSaverId, testutil::DirectImage(10, 10), "u.pic");
  // 104 header bytes plus 10 × 10 pixels × 3 bytes is 404. The packet record adds more, hence at
  // least rather than equal.
  EXPECT_GE(std::filesystem::file_size(path), 104u + 300u);

  // Loader options go through the same list path; "psdLoadOptions" is a loader's dialog, not a
  // saver's.
  SetOptions(kPsdLoaderId, "psdLoadOptions", [](QDialog& dlg) {
    ByText<QCheckBox>(dlg, QStringLiteral("レイヤーの透明度を優先する(&L)"))->setChecked(false);
    dlg.accept();
  });
  EXPECT_EQ(Stored("Plugins\\psd", "LoadLayerTrnsUse"), 0);
}

TEST_F(CodecDialogTest, ExportChoicesByName) {
  SetOptions(kExportBinSaverId, "exportSaveOptions", [](QDialog& dlg) {
    // The four combos are found by object name, and all must exist before any is used.
    auto* format = dlg.findChild<QComboBox*>(QStringLiteral("Format"));
    auto* tiles = dlg.findChild<QComboBox*>(QStringLiteral("Tiles"));
    auto* output = dlg.findChild<QComboBox*>(QStringLiteral("Output"));
    auto* mirror = dlg.findChild<QComboBox*>(QStringLiteral("Mirror"));
    ASSERT_TRUE(format && tiles && output && mirror);
    EXPECT_EQ(format->currentText(), QStringLiteral("auto"));
    EXPECT_EQ(mirror->currentText(), QStringLiteral("on"));  // merged by default
    format->setCurrentText(QStringLiteral("tiles"));
    tiles->setCurrentText(QStringLiteral("planar2"));
    output->setCurrentText(QStringLiteral("header"));
    dlg.accept();
  });
  // The store keeps numbers, not the combo texts: "tiles" becomes 5, "planar2" 2 and "header" 1.
  EXPECT_EQ(Stored("Plugins\\export", "Format"), 5);
  EXPECT_EQ(Stored("Plugins\\export", "Tiles"), 2);
  EXPECT_EQ(Stored("Plugins\\export", "Output"), 1);
  // The next save is one file with the header: tiles (kind 2) in the planar 2 layout.
  const std::string path = Save(kExportBinSaverId, testutil::PaletteImage(8, 8, 4), "t.bin");
  // Only the first 48 bytes are read: the 4-byte tag, then the bytes at offsets 12, 13 and 44.
  std::FILE* f = std::fopen(path.c_str(), "rb");
  ASSERT_NE(f, nullptr);
  unsigned char head[48] = {};
  EXPECT_EQ(std::fread(head, 1, sizeof head, f), sizeof head);
  std::fclose(f);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(head), 4), "QVXB");
  EXPECT_EQ(head[12], 2);
  EXPECT_EQ(head[13], 2);
  EXPECT_EQ(head[44], 2);
}

// The alpha-loss question follows the header chosen in the options dialog of that very save,
// not the one stored before it.
TEST_F(CodecDialogTest, BmpAlphaLossIsJudgedWithTheHeaderChosenForTheSave) {
  // In each case, `stored` is the header type written to the store beforehand, `chosen` is the one
  // clicked in the dialog, and `asked` says whether the loss question must appear.
  const struct {
    int stored, chosen;
    bool asked;
  } cases[] = {{BMPHDR_V4, BMPHDR_WIN, true}, {BMPHDR_WIN, BMPHDR_V4, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stored);
    // Writing the stored header first makes the first case fail if the stored V4 header, and not
    // the chosen Windows one, decided the question.
    app->Profile().WriteInt(kBmpSection, kBmpKeyHeaderType, c.stored);
    CImgInf img = testutil::DirectImage(4, 2, 1, true);
    const std::string a = dir / "alpha.png";
    ASSERT_EQ(app->Plugins().Save(a, img, false, app->Plugins().FindBuiltinProcess(0x7FFF000D), 0, 0), PIRC_OK);
    window->OpenPath(a);
    const std::string bmp = dir / "alpha.bmp";
    // Removes any file from an earlier case, so the existence check below reflects only this save.
    std::remove(bmp.c_str());
    messages.shown.clear();
    // The loss question, if shown, is answered No, which refuses the save.
    messages.answers = {MSG_ID_NO};
    // The path that the save-as dialog returns for this command.
    dialogs.saveAnswers.push_back(bmp);
    // labels[c.chosen] relies on BMPHDR_OS2, BMPHDR_WIN and BMPHDR_V4 being 0, 1 and 2. For
    // example, chosen = BMPHDR_WIN picks "Windows標準(&W)".
    const char* labels[] = {"OS/2形式(&O)", "Windows標準(&W)", "V4ヘッダー形式(&4)"};
    WhenDialog(QStringLiteral("bmpSaveOptions"), [&](QDialog* d) {
      // No question before the options are chosen.
      EXPECT_TRUE(messages.shown.empty());
      ByText<QRadioButton>(*d, QString::fromUtf8(labels[c.chosen]))->click();
      d->accept();
    });
    ClickMenu(CMD_FILE_SAVE_AS);
    // Choosing the Windows header gives exactly one question; choosing V4 gives none, even with V4
    // not stored.
    ASSERT_EQ(messages.shown.size(), c.asked ? 1u : 0u);
    if (c.asked) {
      EXPECT_EQ(messages.shown[0].text, SaveLossMessage(0x10));
    }
    // With the question refused no file exists; without a question the BMP is written.
    EXPECT_EQ(access(bmp.c_str(), F_OK) == 0, !c.asked) << "a refused loss writes nothing";
    // Frames are marked unmodified before closing so no save prompt interrupts, and processEvents
    // lets the closes finish before the next case opens alpha.png again.
    for (ChildFrame* f : window->Frames()) {
      f->Document()->SetModifiedFlag(false);
      f->close();
    }
    QApplication::processEvents();
  }
}

}  // namespace
