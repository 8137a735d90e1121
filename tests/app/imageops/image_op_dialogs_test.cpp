// The image menu from the desktop program: each operation's dialog and OK give the image the
// document operation gives with the same record, undo brings the image back, Cancel after a
// preview leaves the document as it was, aborting the progress dialog changes nothing, and
// each command is offered only where it can work.
#include "app/imageops/image_op_dialogs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFileInfo>
#include <QFontMetrics>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QTimer>
#include <cstdlib>
#include <filesystem>
#include <functional>

#include "app/gui_fixture.h"
#include "app/imageops/image_op_memory.h"
#include "app/imageops/op_dialogs.h"
#include "app/imageops/op_progress_dialog.h"
#include "batch/cnv_cmd.h"
#include "history/fake_doc.h"
#include "imageops/doc_ops.h"
#include "model/result_text.h"
#include "settings/prof_mng.h"
#include "settings/profile.h"
#include "shell/command_ids.h"

namespace {

using testutil::SameContent;

// A 32 x 16 direct picture with alpha, a transparent corner with a hidden colour under it and a
// row of partly transparent pixels.
CImgInf DirectFixture() {
  // Starts from a 32 x 16 direct image with one level and alpha; the two loops below then
  // overwrite parts of its first plane.
  CImgInf img = testutil::DirectImage(32, 16, 1, true);
  // The top-left 8 x 6 cells become blue at zero alpha, so an operation that keeps or looks at
  // colours under full transparency gives a different result from one that does not.
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 8; ++x) {
      uint8_t* c = img.m_aryImg[0].Cell(x, y);
      c[0] = 0, c[1] = 0, c[2] = 255, c[3] = 0;
    }
  // Alpha along row 10 rises as x * 7, from 56 at x = 8 to 217 at x = 31, so every value fits in a
  // byte and none is fully opaque or fully transparent.
  for (int x = 8; x < 32; ++x) img.m_aryImg[0].Cell(x, 10)[3] = uint8_t(x * 7);
  return img;
}
// A 16 x 16 palette image; the last two arguments go to the shared builder as they stand.
CImgInf PaletteFixture() { return testutil::PaletteImage(16, 16, 16, 2); }

class ImageOpsTest : public GuiTest {
 public:
  // Public so that the case lambdas in the tables below, which get the fixture by reference, can
  // reach the protected context.
  AppContext& App() { return *app; }
  // Opens a document and puts `content` into it (no history).
  CQuovoDoc* OpenWith(const CImgInf& content) {
    // Each call writes a fresh PNG whose name carries the running count, so no two opens in one
    // test share a file; the window must then make the opened document the active one.
    CQuovoDoc* doc = window->OpenPath(WritePng("seed" + std::to_string(++m_opened) + ".png"));
    EXPECT_NE(doc, nullptr);
    EXPECT_EQ(doc, window->ActiveDocument());
    // The content is replaced after opening without going through the history, so CanUndo starts
    // false and any undo step the tests see belongs to the command itself.
    doc->m_imgInf = content;
    doc->UpdateAllViews();
    return doc;
  }
  // Clicks the abort button of the progress dialog as soon as it shows.
  void AbortProgress(bool* seen) {
    // The timer set up by WhenDialog polls until the modal progress dialog is visible, records
    // that it was seen and presses its abort button; it must be armed before the command that
    // starts the work.
    WhenDialog(QStringLiteral("cmnProgress"), [seen](QDialog* d) {
      *seen = true;
      static_cast<CCmnPrgrsDlg*>(d)->AbortButton()->click();
    });
  }
  template <class Prm>
  void Store(const Prm& prm) {
    // Writes the record as the application default into the store, where the operation's dialog
    // reads its starting values; a failed save stops the test at once.
    ASSERT_TRUE(prm.SaveAppDefault(&app->Store()));
  }
  // Closes the active document without asking and lets the frame go at once.
  void CloseActive() {
    // Clearing the modified flag keeps the close command from asking whether to save.
    if (CQuovoDoc* doc = window->ActiveDocument()) doc->SetModifiedFlag(false);
    window->RunCommand(CMD_FILE_CLOSE);
    // Closed frames are deleted later by Qt; flushing deferred deletes here makes the frame gone
    // before the next case opens a document.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  // Running count for the file names OpenWith writes; it only grows within one test.
  int m_opened = 0;
};

// One operation: the record it keeps in the store, the fixture, its dialog and the document
// operation that must give the same image.
struct OpCase {
  const char* name;
  int command;
  // True picks PaletteFixture, false DirectFixture.
  bool palette;
  const char* dialog;  // null: no dialog
  // Runs before the command, usually to store the record the dialog starts from; null when nothing
  // needs doing.
  std::function<void(ImageOpsTest&)> prepare;
  // Applies the same change to a fake document; the test requires it to return IMGRC_OK.
  std::function<int(ImageDocOps&, AppContext&)> expected;
};

ScalingPrm ScaleRecord() {
  ScalingPrm p;
  p.m_nSizeType = SIZE_ABS, p.m_nSizeAbsW = 37, p.m_nSizeAbsH = 11;
  // Setting m_nFlag outright leaves no keep-ratio bit, so the 37 x 11 size is taken as given even
  // though the fixture is 2:1.
  p.m_nItpTypeNorm = ITP_BICUBIC, p.m_nItpTypeMin = ITP_AREA, p.m_nFlag = SCLF_MIN_METHOD | SCLF_SEPARATE;
  return p;
}
ImgSizePrm CanvasRecord() {
  ImgSizePrm p;
  // The ratio is not kept: the two relative sizes are taken as they are.
  p.m_nFlag &= ~SCLF_KEEP_ASPECT;
  // Relative sizes add to the picture's own: on the 32 x 16 fixture, +6 and -3 give 38 x 13, with
  // the layout and mirror edge mode deciding what fills the new columns.
  p.m_nSizeType = SIZE_REL, p.m_nSizeRelW = 6, p.m_nSizeRelH = -3, p.m_nLayoutType = 8,
  p.m_nLapMode = LAP_MIRROR;
  return p;
}
ImgRotPrm RotateRecord() {
  ImgRotPrm p;
  // A 33.5 degree turn with the resize flag, so the canvas grows; Rotate is also given the pen
  // colour.
  p.m_dAngle = 33.5, p.m_nDirType = 1, p.m_nFlag = ROTF_RESIZE | ROTF_ANTIALIAS | ROTF_SEPARATE;
  return p;
}
ImgShiftPrm ShiftRecord() {
  ImgShiftPrm p;
  // Half and quarter pixel shifts in opposite directions, with the repeat edge mode.
  p.m_dShiftX = 2.5, p.m_dShiftY = -1.25, p.m_nLapMode = LAP_REPEAT;
  return p;
}
ToneAdjPrm ToneRecord() {
  ToneAdjPrm p;
  // Hue, saturation and value are all changed at once, one of them downwards.
  p.m_nAdjH = 120, p.m_nAdjS = -40, p.m_nAdjV = 25;
  return p;
}
SwizzlePrm SwizzleRecord() {
  SwizzlePrm p;
  p.SetPattern(0x03000102);  // red and blue exchanged
  return p;
}
ChromaKeyPrm ChromaRecord() {
  ChromaKeyPrm p;
  // The same record is later also written to a settings file for the command-line case.
  p.m_dwKeyCol = 0xFF00FF00u, p.m_nFlag = CKF_KEEP_ALPHA | CKF_INHERIT, p.m_nChromaLev = 70;
  return p;
}
UniTrsColPrm UnifyRecord() {
  UniTrsColPrm p;
  // Threshold mode with alpha value 40, and the colour the unified pixels take.
  p.m_nFlag = UNIF_THRESHOLD | UNIF_ZERO_ALPHA, p.m_nTrsAlphVal = 40, p.m_dwUnifyCol = 0xFF102030u;
  return p;
}
TrsEdgCoExtPrm EdgeRecord() {
  TrsEdgCoExtPrm p;
  p.m_nExtPixNum = -1, p.m_bLoopLR = 1;
  return p;
}
// The pen colour set on the tools before each case and passed to the expected operations, so the
// menu path and the direct call fill with the same colour.
RGBA Pen() { return RGBA{10, 200, 30, 255}; }

// Each row drives one command through the menu and the matching direct call on a copy of the same
// fixture; a null dialog means there is nothing to accept, a null prepare that nothing is stored
// first.
const OpCase kCases[] = {
    {"scale", CMD_SCALING, false, "scalingDialog", [](ImageOpsTest& t) { t.Store(ScaleRecord()); },
     [](ImageDocOps& o, AppContext&) { return o.Scale(ScaleRecord(), nullptr); }},
    {"scale-palette", CMD_SCALING, true, "scalingDialog", [](ImageOpsTest& t) { t.Store(ScaleRecord()); },
     [](ImageDocOps& o, AppContext&) { return o.Scale(ScaleRecord(), nullptr); }},
    {"canvas", CMD_IMAGE_SIZE, false, "imageSizeDialog", [](ImageOpsTest& t) { t.Store(CanvasRecord()); },
     [](ImageDocOps& o, AppContext&) { return o.CanvasSize(CanvasRecord(), Pen(), nullptr); }},
    {"canvas-palette", CMD_IMAGE_SIZE, true, "imageSizeDialog",
     [](ImageOpsTest& t) { t.Store(CanvasRecord()); },
     [](ImageDocOps& o, AppContext&) {
       // For the palette fixture the fill is RGBA{5, 0, 0, 0}, carrying the same 5 the test sets
       // as penIndex, instead of the direct pen colour.
       return o.CanvasSize(CanvasRecord(), RGBA{5, 0, 0, 0}, nullptr);
     }},
    {"rotate", CMD_ROT_ANGLE, false, "rotationDialog", [](ImageOpsTest& t) { t.Store(RotateRecord()); },
     [](ImageDocOps& o, AppContext&) { return o.Rotate(RotateRecord(), Pen(), nullptr); }},
    {"shift", CMD_IMAGE_SHIFT, false, "shiftDialog", [](ImageOpsTest& t) { t.Store(ShiftRecord()); },
     [](ImageDocOps& o, AppContext&) { return o.Shift(ShiftRecord(), Pen(), nullptr); }},
    {"rot90r", CMD_ROT_RIGHT, false, nullptr, nullptr,
     [](ImageDocOps& o, AppContext&) { return o.Turn(TurnKind::kRot90R); }},
    {"rot180-palette", CMD_ROT_180, true, nullptr, nullptr,
     [](ImageDocOps& o, AppContext&) { return o.Turn(TurnKind::kRot180); }},
    {"flip-v", CMD_FLIP_V, false, nullptr, nullptr,
     [](ImageDocOps& o, AppContext&) { return o.Turn(TurnKind::kFlipV); }},
    {"tone", CMD_TONE_ADJUST, false, "toneDialog", [](ImageOpsTest& t) { t.Store(ToneRecord()); },
     [](ImageDocOps& o, AppContext&) { return o.ToneAdjust(ToneRecord(), 0, nullptr); }},
    {"tone-palette", CMD_TONE_ADJUST, true, "toneDialog", [](ImageOpsTest& t) { t.Store(ToneRecord()); },
     [](ImageDocOps& o, AppContext&) { return o.ToneAdjust(ToneRecord(), 0, nullptr); }},
    {"swizzle", CMD_SWIZZLE, false, "swizzleDialog", [](ImageOpsTest& t) { t.Store(SwizzleRecord()); },
     [](ImageDocOps& o, AppContext&) { return o.Swizzle(SwizzleRecord(), 0); }},
    {"chroma-key", CMD_CHROMA_KEY, false, "chromaKeyDialog", [](ImageOpsTest& t) { t.Store(ChromaRecord()); },
     [](ImageDocOps& o, AppContext&) { return o.ChromaKey(ChromaRecord(), IMG_ALL, 0, nullptr); }},
    {"unify", CMD_UNIFY_TRANSPARENT, false, "unifyDialog", [](ImageOpsTest& t) { t.Store(UnifyRecord()); },
     [](ImageDocOps& o, AppContext&) { return o.UnifyTransparent(UnifyRecord(), IMG_ALL, 0); }},
    {"edge-extend", CMD_EDGE_EXTEND, false, "edgeExtendDialog",
     [](ImageOpsTest& t) { t.Store(EdgeRecord()); },
     [](ImageDocOps& o, AppContext&) { return o.ExtendEdges(EdgeRecord(), nullptr); }},
    {"mipmaps-in-place", CMD_MIPMAP_CREATE, false, "mipmapDialog",
     [](ImageOpsTest& t) { t.App().ImageOps().mipmap.newWindow = false; },
     [](ImageDocOps& o, AppContext&) { return o.MipCreate(5, 0, true, nullptr); }},
    {"mipmaps-palette", CMD_MIPMAP_CREATE, true, "mipmapDialog",
     [](ImageOpsTest& t) { t.App().ImageOps().mipmap.newWindow = false; },
     [](ImageDocOps& o, AppContext&) { return o.MipCreate(5, 0, true, nullptr); }},
    {"alpha-modify", CMD_ALPHA_MODIFY, false, "alphaModifyDialog",
     [](ImageOpsTest& t) {
       // These choice indices are what the dialog opens with; its OK must give the same image as
       // AlphaModify(200, -7, -1, -1), so a change on one side needs the matching change on the
       // other.
       AlphaModifyChoice& c = t.App().ImageOps().alphaModify;
       c.scale = 2, c.clamp = 2, c.offset = 1, c.offsetValue = -7;
     },
     [](ImageDocOps& o, AppContext&) { return o.AlphaModify(200, -7, -1, -1); }},
    {"alpha-discard", CMD_ALPHA_DISCARD, false, nullptr, nullptr,
     [](ImageDocOps& o, AppContext&) { return o.AlphaDiscard(); }},
    {"alpha-create-palette", CMD_ALPHA_CREATE, true, nullptr, nullptr,
     [](ImageDocOps& o, AppContext&) { return o.AlphaCreate(); }},
    {"to-direct", CMD_CONV_DIRECT, true, nullptr, nullptr,
     [](ImageDocOps& o, AppContext&) { return o.ConvertToDirect(0); }},
    {"to-group", CMD_CONV_GROUP, false, nullptr, nullptr,
     [](ImageDocOps& o, AppContext&) { return o.ConvertToGroup(0); }},
};

TEST_F(ImageOpsTest, OkGivesTheDocumentOperationsImageAndUndoRestoresIt) {
  for (const OpCase& c : kCases) {
    SCOPED_TRACE(c.name);
    // Set again before every case, so each menu run sees the same fill as its expected call.
    app->Tools().pen = Pen();
    app->Tools().penIndex = 5;
    // Kept as a copy so that undo can later be compared with the image as it was before the
    // command.
    const CImgInf before = c.palette ? PaletteFixture() : DirectFixture();
    CQuovoDoc* doc = OpenWith(before);
    if (c.prepare) c.prepare(*this);
    // Armed before the click: the menu action opens a modal dialog, and the zero-interval timer
    // fires from inside that dialog's event loop to press OK.
    if (c.dialog) AcceptDialog(QString::fromLatin1(c.dialog));
    ClickMenu(c.command);

    // The expected image comes from running the same operation on a fake document that holds the
    // same fixture and its own history.
    testutil::FakeDoc expected;
    expected.img = before;
    ImageDocOps ops(expected, expected.hist);
    ASSERT_EQ(c.expected(ops, *app), IMGRC_OK);
    // Guards against a case that leaves the fixture unchanged, which would let the undo and redo
    // checks pass without testing anything.
    ASSERT_FALSE(SameContent(expected.img, before)) << "the case changes nothing";
    EXPECT_TRUE(SameContent(doc->m_imgInf, expected.img));
    EXPECT_TRUE(doc->IsModified());
    ASSERT_TRUE(doc->m_histMng.CanUndo());
    // Undo must give back the exact fixture and redo the operation's result, so both directions
    // are checked.
    doc->Undo();
    EXPECT_TRUE(SameContent(doc->m_imgInf, before));
    doc->Redo();
    EXPECT_TRUE(SameContent(doc->m_imgInf, expected.img));
    // Closing without a prompt keeps a single document open per case.
    CloseActive();
  }
}

// With the ratio kept, a stored size of another ratio is made to fit the picture before the
// user edits anything: OK at once scales without distortion.
TEST_F(ImageOpsTest, KeptRatioShapesTheStoredSizeToThePicture) {
  // On the 32 x 16 fixture: absolute 256 x 256 keeps width 256 and takes height 128; scale 50 /
  // 200 uses 50 percent for both, 16 x 8; relative +8 columns becomes +8 and +4, 40 x 20.
  const struct {
    int command;
    const char* dialog;
    int type;
    double w, h;  // stored
    int newW, newH;
  } cases[] = {
      {CMD_SCALING, "scalingDialog", SIZE_ABS, 256, 256, 256, 128},
      {CMD_SCALING, "scalingDialog", SIZE_SCALE, 50, 200, 16, 8},
      {CMD_IMAGE_SIZE, "imageSizeDialog", SIZE_ABS, 256, 256, 256, 128},
      {CMD_IMAGE_SIZE, "imageSizeDialog", SIZE_REL, 8, 0, 40, 20},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.dialog) + " " + std::to_string(c.type));
    // Absolute sizes are stored as ints and percentages as floats, so both fields get the stored
    // pair and the size type decides which one the dialog uses.
    if (c.command == CMD_SCALING) {
      ScalingPrm p;
      p.m_nSizeType = c.type, p.m_nFlag = SCLF_KEEP_ASPECT;
      p.m_nSizeAbsW = int(c.w), p.m_nSizeAbsH = int(c.h), p.m_fSizeSclW = float(c.w), p.m_fSizeSclH = float(c.h);
      Store(p);
    } else {
      ImgSizePrm p;
      p.m_nSizeType = c.type, p.m_nFlag = 1;
      p.m_nSizeAbsW = int(c.w), p.m_nSizeAbsH = int(c.h), p.m_nSizeRelW = int(c.w), p.m_nSizeRelH = int(c.h);
      Store(p);
    }
    CQuovoDoc* doc = OpenWith(DirectFixture());  // 32 x 16
    QString shown;
    // Reads the size label before pressing OK, so the shaped size is checked both on screen and in
    // the result.
    WhenDialog(QString::fromLatin1(c.dialog), [&](QDialog* d) {
      EXPECT_TRUE(d->findChild<QCheckBox*>(QStringLiteral("keepAspect"))->isChecked());
      shown = d->findChild<QLabel*>(QStringLiteral("newSize"))->text();
      d->findChild<QPushButton*>(QStringLiteral("ok"))->click();
    });
    ClickMenu(c.command);
    // The label puts a multiplication sign between width and height.
    EXPECT_EQ(shown, QStringLiteral("%1 × %2").arg(c.newW).arg(c.newH));
    EXPECT_EQ(doc->m_imgInf.m_aryImg[0].m_nWidth, c.newW);
    EXPECT_EQ(doc->m_imgInf.m_aryImg[0].m_nHeight, c.newH);
    CloseActive();
  }
}

TEST_F(ImageOpsTest, OkSavesTheRecordForTheNextTime) {
  OpenWith(DirectFixture());
  // Changes angle and direction and presses OK; the record read back from the store must carry
  // both.
  WhenDialog(QStringLiteral("rotationDialog"), [](QDialog* d) {
    d->findChild<QDoubleSpinBox*>(QStringLiteral("angle"))->setValue(90.0);
    d->findChild<QRadioButton*>(QStringLiteral("left"))->click();
    d->findChild<QPushButton*>(QStringLiteral("ok"))->click();
  });
  ClickMenu(CMD_ROT_ANGLE);
  ImgRotPrm saved;
  saved.LoadAppDefault(&app->Store());
  EXPECT_EQ(saved.m_dAngle, 90.0);
  // The left radio button is stored as direction type 1.
  EXPECT_EQ(saved.m_nDirType, 1);
  // A 90 degree turn with resizing makes the 32 x 16 fixture 16 wide.
  EXPECT_EQ(window->ActiveDocument()->m_imgInf.m_aryImg[0].m_nWidth, 16);  // turned, resized
}

// quovo-cli op with the same record in a settings file writes the image the dialog's OK made.
TEST_F(ImageOpsTest, TheCommandLineToolMakesTheSameImage) {
  const std::string cli = std::string(QUOVEX_BIN_DIR) + "/quovo-cli";
  // Skipped, not failed, when the tool is not built next to the test binaries.
  if (!QFileInfo(QString::fromStdString(cli)).isExecutable()) GTEST_SKIP() << "quovo-cli is not built";
  struct CliCase {
    const char* op;
    int command;
    const char* dialog;
    std::function<void(ImageOpsTest&, CProfile&)> store;
  };
  // Builds a store step that writes the same record both as the application default, for the
  // dialog, and into the given settings file, for the tool.
  auto both = [](const auto& prm) {
    return [prm](ImageOpsTest& t, CProfile& file) {
      t.Store(prm);
      prm.Save(file, nullptr);
    };
  };
  const CliCase cases[] = {
      {"scale", CMD_SCALING, "scalingDialog", both(ScaleRecord())},
      {"rotate", CMD_ROT_ANGLE, "rotationDialog", both(RotateRecord())},
      {"shift", CMD_IMAGE_SHIFT, "shiftDialog", both(ShiftRecord())},
      {"tone", CMD_TONE_ADJUST, "toneDialog", both(ToneRecord())},
      {"chroma-key", CMD_CHROMA_KEY, "chromaKeyDialog", both(ChromaRecord())},
      {"edge-extend", CMD_EDGE_EXTEND, "edgeExtendDialog", both(EdgeRecord())},
  };
  // The built-in PNG saver, looked up the same way WritePng does it.
  const int png = app->Plugins().FindBuiltinProcess(0x7FFF000D);
  const std::string in = dir / "cli-in.png";
  // One input file serves all cases; each case opens it as a new document.
  ASSERT_EQ(app->Plugins().Save(in, DirectFixture(), false, png, 0, 0), PIRC_OK);
  app->Tools().pen = Pen();
  for (const CliCase& c : cases) {
    SCOPED_TRACE(c.op);
    CProfMng settings;
    // A fresh settings tree per case, so each file carries only the one record.
    CProfile file(&settings.Root());
    c.store(*this, file);
    const std::string stg = dir / (std::string(c.op) + ".ini");
    ASSERT_TRUE(settings.Save(stg, ""));
    const std::string out = dir / (std::string(c.op) + "-out.png");
    // Paths are single-quoted for the shell; the fill bytes 0A C8 1E FF are 10, 200, 30, 255, the
    // Pen() colour set on the tools above.
    const std::string line =
        cli + " op " + c.op + " '" + in + "' '" + out + "' --settings '" + stg + "' --fill 0AC81EFF";
    // system returns 0 only when the tool ran and exited with status 0; the command line is
    // printed on failure.
    ASSERT_EQ(std::system(line.c_str()), 0) << line;
    CImgInf made;
    ASSERT_EQ(app->Plugins().Load(out, made, false, -1), PIRC_OK);

    CQuovoDoc* doc = window->OpenPath(in);
    ASSERT_NE(doc, nullptr);
    AcceptDialog(QString::fromLatin1(c.dialog));
    ClickMenu(c.command);
    const CImgDatIf& a = doc->m_imgInf.m_aryImg[0];
    const CImgDatIf& b = made.m_aryImg[0];
    EXPECT_EQ(a.m_nWidth, b.m_nWidth);
    EXPECT_EQ(a.m_nHeight, b.m_nHeight);
    // Beyond the size, every byte of the first plane must match.
    EXPECT_EQ(testutil::Bytes(a), testutil::Bytes(b));
    CloseActive();
  }
}

// Cancel leaves the document and the history untouched, also after a live preview.
TEST_F(ImageOpsTest, CancelAfterAPreviewRestoresTheDocumentByteForByte) {
  struct PreviewCase {
    const char* name;
    int command;
    bool palette;
    const char* dialog;
    std::function<void(QDialog*)> edit;
    // True when the dialog is expected to change the document while it is still open; scale and
    // swizzle do not, so their documents must stay as they were even during the edit.
    bool previews;
  };
  const PreviewCase cases[] = {
      {"tone", CMD_TONE_ADJUST, false, "toneDialog",
       [](QDialog* d) { d->findChild<QSpinBox*>(QStringLiteral("hue"))->setValue(90); }, true},
      {"tone-palette", CMD_TONE_ADJUST, true, "toneDialog",
       [](QDialog* d) { d->findChild<QSpinBox*>(QStringLiteral("value"))->setValue(-60); }, true},
      {"chroma-key", CMD_CHROMA_KEY, false, "chromaKeyDialog",
       [](QDialog* d) {
         d->findChild<QCheckBox*>(QStringLiteral("keepAlpha"))->setChecked(false);
         d->findChild<QSlider*>(QStringLiteral("chromaLev"))->setValue(90);
       },
       true},
      {"scale", CMD_SCALING, false, "scalingDialog",
       [](QDialog* d) { d->findChild<QDoubleSpinBox*>(QStringLiteral("width"))->setValue(99); }, false},
      {"swizzle", CMD_SWIZZLE, false, "swizzleDialog",
       [](QDialog* d) { d->findChild<QComboBox*>(QStringLiteral("sourceR"))->setCurrentIndex(2); }, false},
  };
  for (const PreviewCase& c : cases) {
    SCOPED_TRACE(c.name);
    const CImgInf before = c.palette ? PaletteFixture() : DirectFixture();
    CQuovoDoc* doc = OpenWith(before);
    bool changedWhileOpen = false;
    WhenDialog(QString::fromLatin1(c.dialog), [&](QDialog* d) {
      c.edit(d);
      // Sampled after the edit and before Cancel, which is when a live preview would have changed
      // the image.
      changedWhileOpen = !SameContent(doc->m_imgInf, before);
      d->findChild<QPushButton*>(QStringLiteral("cancel"))->click();
    });
    ClickMenu(c.command);
    EXPECT_EQ(changedWhileOpen, c.previews);
    // After Cancel the image matches byte for byte, no history step exists and the document is not
    // marked modified, whether a preview ran or not.
    EXPECT_TRUE(SameContent(doc->m_imgInf, before));
    EXPECT_FALSE(doc->m_histMng.CanUndo());
    EXPECT_FALSE(doc->IsModified());
    CloseActive();
  }
}

// The chroma-key dialog's display buttons switch the view; closing it, by Cancel or by OK,
// puts the display back, and after OK a view that showed colours only shows the keyed image
// blended over the background.
TEST_F(ImageOpsTest, ChromaKeyDisplayButtonsLastOnlyWhileTheDialogIsOpen) {
  // One pass per closing button.
  for (const char* button : {"cancel", "ok"}) {
    SCOPED_TRACE(button);
    // Stored at the start of each pass so both passes begin from the same record.
    Store(ChromaRecord());
    const CImgInf before = DirectFixture();
    CQuovoDoc* doc = OpenWith(before);
    ImageView* view = window->ActiveView();
    int shown = -1;
    WhenDialog(QStringLiteral("chromaKeyDialog"), [&](QDialog* d) {
      // Clicks each push button with that label, which switches the view to the alpha display.
      for (QPushButton* b : d->findChildren<QPushButton*>())
        if (b->text() == QStringLiteral("アルファ")) b->click();
      // Read while the dialog is still open, before the closing button is pressed.
      shown = view->State().displayMode;
      d->findChild<QPushButton*>(QString::fromLatin1(button))->click();
    });
    ClickMenu(CMD_CHROMA_KEY);
    EXPECT_EQ(shown, VIEWMODE_ALPHA);
    // After OK the view ends in the blended display, after Cancel back in the colour display.
    EXPECT_EQ(view->State().displayMode, std::string(button) == "ok" ? VIEWMODE_BLEND : VIEWMODE_RGB);
    // Only OK leaves a history step and a changed image.
    EXPECT_EQ(doc->m_histMng.CanUndo(), std::string(button) == "ok");
    EXPECT_EQ(SameContent(doc->m_imgInf, before), std::string(button) == "cancel");
    CloseActive();
  }
}

// Aborting from the progress dialog leaves the image and the history as they were.
TEST_F(ImageOpsTest, AbortFromTheProgressDialogChangesNothing) {
  struct AbortCase {
    const char* name;
    int command;
    const char* dialog;
    std::function<void(ImageOpsTest&)> prepare;
  };
  const AbortCase cases[] = {
      {"scale", CMD_SCALING, "scalingDialog",
       [](ImageOpsTest& t) {
         ScalingPrm p = ScaleRecord();
         p.m_nSizeAbsW = 900, p.m_nSizeAbsH = 700;
         t.Store(p);
       }},
      {"rotate", CMD_ROT_ANGLE, "rotationDialog", [](ImageOpsTest& t) { t.Store(RotateRecord()); }},
      {"shift", CMD_IMAGE_SHIFT, "shiftDialog", [](ImageOpsTest& t) { t.Store(ShiftRecord()); }},
      {"tone", CMD_TONE_ADJUST, "toneDialog", [](ImageOpsTest& t) { t.Store(ToneRecord()); }},
      {"edge-extend", CMD_EDGE_EXTEND, "edgeExtendDialog", [](ImageOpsTest& t) { t.Store(EdgeRecord()); }},
  };
  for (const AbortCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A 256 x 192 direct image with alpha in which every second column of every third row gets
    // zero alpha.
    CImgInf big = testutil::DirectImage(256, 192, 1, true);
    for (int y = 0; y < 192; y += 3)
      for (int x = 0; x < 256; x += 2) big.m_aryImg[0].Cell(x, y)[3] = 0;
    CQuovoDoc* doc = OpenWith(big);
    if (c.prepare) c.prepare(*this);
    bool seen = false;
    // Both timers are armed before the click: the first presses OK on the operation's dialog, the
    // second then waits for the progress dialog and aborts it.
    AcceptDialog(QString::fromLatin1(c.dialog));
    AbortProgress(&seen);
    ClickMenu(c.command);
    EXPECT_TRUE(seen);
    // The image equals the one put in, no undo step exists and the flag stays clear, so an aborted
    // run leaves no partial result.
    EXPECT_TRUE(SameContent(doc->m_imgInf, big));
    EXPECT_FALSE(doc->m_histMng.CanUndo());
    EXPECT_FALSE(doc->IsModified());
    CloseActive();
  }
}

TEST_F(ImageOpsTest, TheProgressDialogIgnoresEscapeAndEnterAndStopsOnAbort) {
  // Made directly rather than through a command; Run calls the lambda with a progress range and
  // returns the lambda's code.
  CCmnPrgrsDlg dlg(window.get(), QStringLiteral("スケーリング"), QStringLiteral("スケーリング処理中"));
  int reports = 0;
  // Reports 0 through 100 and stops as soon as Report returns true.
  const int rc = dlg.Run([&](ProgressRange* prog) {
    for (int i = 0; i <= 100; ++i) {
      // At i = 10 Escape and Return are sent; had either aborted, Report(10) would have returned
      // true and reports would be 11.
      if (i == 10) {
        QTest::keyClick(&dlg, Qt::Key_Escape);
        QTest::keyClick(&dlg, Qt::Key_Return);
      }
      // The abort click comes at i = 20, before that step's report, so Report(20) is the first to
      // return true and reports counts 0 through 20, which is 21.
      if (i == 20) dlg.AbortButton()->click();
      ++reports;
      if (prog->Report(i)) return IMGRC_ABORTED;
    }
    return IMGRC_OK;
  });
  EXPECT_EQ(rc, IMGRC_ABORTED);
  EXPECT_EQ(reports, 21);  // Escape and Enter did not abort; the button did, at once
  // Once Run returns, the abort button is disabled and the dialog hidden.
  EXPECT_FALSE(dlg.AbortButton()->isEnabled());
  EXPECT_FALSE(dlg.isVisible());
}

// Which command is offered on which document.
TEST_F(ImageOpsTest, CommandsAreOfferedOnlyWhereTheyCanWork) {
  // One 16-colour bank and no image: of the listed commands only alpha creation is expected.
  CImgInf paletteOnly;
  paletteOnly.m_aryPal.push_back(testutil::Bank(16));
  paletteOnly.Renumber();
  // Three levels, so mipmap discard is offered while scaling and canvas size are not.
  CImgInf mipmapped = testutil::DirectImage(32, 16, 3, false);
  CImgInf odd = testutil::DirectImage(24, 16);  // no power of two: no mipmaps
  CImgInf opaque = testutil::DirectImage(16, 16);
  // Filled to kMaxBanks banks, where complex composite is no longer offered.
  CImgInf full = testutil::PaletteImage(16, 16, 16, kMaxBanks);
  struct Row {
    const char* name;
    const CImgInf* image;
    // Pairs of command and expected enabled state; commands not listed are not checked.
    std::vector<std::pair<int, bool>> states;
  };
  const CImgInf direct = DirectFixture();
  const CImgInf palette = PaletteFixture();
  const Row rows[] = {
      // Tone adjustment and swizzle need an image to edit, as every other operation does.
      {"palette only",
       &paletteOnly,
       {{CMD_TONE_ADJUST, false},
        {CMD_SWIZZLE, false},
        {CMD_SCALING, false},
        {CMD_ROT_RIGHT, false},
        {CMD_CHROMA_KEY, false},
        {CMD_CONV_GROUP, false},
        {CMD_ALPHA_CREATE, true}}},
      {"direct with alpha",
       &direct,
       {{CMD_TONE_ADJUST, true},
        {CMD_SWIZZLE, true},
        {CMD_SCALING, true},
        {CMD_EDGE_EXTEND, true},
        {CMD_UNIFY_TRANSPARENT, true},
        {CMD_ALPHA_CREATE, false},
        {CMD_ALPHA_DISCARD, true},
        {CMD_ALPHA_LOAD, true},
        {CMD_CONV_DIRECT, false},
        {CMD_COMPLEX_COMPOSITE, false},
        {CMD_MIPMAP_CREATE, true},
        {CMD_MIPMAP_DISCARD, false}}},
      {"direct without alpha",
       &opaque,
       {{CMD_EDGE_EXTEND, false},
        {CMD_UNIFY_TRANSPARENT, false},
        {CMD_ALPHA_MODIFY, false},
        {CMD_ALPHA_CREATE, true},
        {CMD_MIPMAP_CREATE, true}}},
      {"mipmapped",
       &mipmapped,
       {{CMD_SCALING, false},
        {CMD_IMAGE_SIZE, false},
        {CMD_ROT_ANGLE, true},
        {CMD_MIPMAP_DISCARD, true},
        {CMD_MIPMAP_CREATE, true}}},
      {"not a power of two", &odd, {{CMD_MIPMAP_CREATE, false}}},
      {"palette",
       &palette,
       {{CMD_EDGE_EXTEND, false},
        {CMD_CONV_DIRECT, true},
        {CMD_COMPLEX_COMPOSITE, true},
        {CMD_ALPHA_LOAD, false},
        {CMD_TONE_ADJUST, true}}},
      {"palette with 100 banks", &full, {{CMD_COMPLEX_COMPOSITE, false}}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    OpenWith(*r.image);
    // Updated as when a menu opens, so the enabled states follow the newly active document.
    window->UpdateCommands();
    for (auto [id, enabled] : r.states) EXPECT_EQ(window->Actions().Action(id)->isEnabled(), enabled) << id;
    CloseActive();
  }
}

TEST_F(ImageOpsTest, MipmapsInANewWindowLeaveTheDocumentAlone) {
  // 32 x 32 with one level: halving down to 1 x 1 gives the five levels the list must show.
  CImgInf square = testutil::DirectImage(32, 32, 1, true);
  CQuovoDoc* doc = OpenWith(square);
  app->ImageOps().mipmap.newWindow = true;
  WhenDialog(QStringLiteral("mipmapDialog"), [](QDialog* d) {
    auto* list = d->findChild<QListWidget*>(QStringLiteral("levels"));
    EXPECT_EQ(list->count(), 5);
    EXPECT_EQ(list->item(0)->text().toStdString(), "レベル1   (1/2)   16*16   新規作成");
    // The columns line up: the same characters start at the same place on every line.
    const QFontMetrics fm(list->font());
    // For each marker, the pixel width of the text before its first occurrence must be equal on
    // every line, so the columns line up in the list's font.
    for (const QString& mark : {QStringLiteral(")"), QStringLiteral("*"), QStringLiteral("新")}) {
      const QString first = list->item(0)->text();
      for (int i = 1; i < list->count(); ++i) {
        const QString line = list->item(i)->text();
        EXPECT_EQ(fm.horizontalAdvance(line.left(line.indexOf(mark))),
                  fm.horizontalAdvance(first.left(first.indexOf(mark))))
            << line.toStdString();
      }
    }
    // Row 1 is chosen; the expected new document is MipCreate(3, 0, true, nullptr) on the same
    // square.
    list->setCurrentRow(1);
    d->findChild<QPushButton*>(QStringLiteral("ok"))->click();
  });
  ClickMenu(CMD_MIPMAP_CREATE);
  // With newWindow set, the source keeps its image and history, and a different document becomes
  // active.
  EXPECT_TRUE(SameContent(doc->m_imgInf, square));
  EXPECT_FALSE(doc->m_histMng.CanUndo());
  CQuovoDoc* made = window->ActiveDocument();
  ASSERT_NE(made, doc);
  testutil::FakeDoc expected;
  expected.img = square;
  ASSERT_EQ(ImageDocOps(expected, expected.hist).MipCreate(3, 0, true, nullptr), IMGRC_OK);
  EXPECT_TRUE(SameContent(made->m_imgInf, expected.img));
}

TEST_F(ImageOpsTest, CompositeAndAlphaLoadReadTheirFilesThroughThePlugins) {
  const int png = app->Plugins().FindBuiltinProcess(0x7FFF000D);
  CImgInf part = testutil::PaletteImage(16, 16, 4, 1);
  const std::string partPath = dir / "part.png";
  ASSERT_EQ(app->Plugins().Save(partPath, part, false, png, 0, 0), PIRC_OK);
  CImgInf loaded;
  // Loaded back through the plugins, so the expected composite uses the image as the program reads
  // it rather than the one built in memory.
  ASSERT_EQ(app->Plugins().Load(partPath, loaded, false, -1), PIRC_OK);

  // Complex composite of one palette file into a palette image.
  const CImgInf base = testutil::PaletteImage(16, 16, 4, 1);
  CQuovoDoc* doc = OpenWith(base);
  // The scripted open dialog answers the composite's file request with this single path.
  dialogs.openAnswers.push_back({partPath});
  AcceptDialog(QStringLiteral("compositeOptions"));
  ClickMenu(CMD_COMPLEX_COMPOSITE);
  testutil::FakeDoc expected;
  expected.img = base;
  bool del = true;
  // The expected result comes from Composite with a loader that hands back the pre-loaded image
  // and a callback that always returns true.
  const CompositeOutcome out = ImageDocOps(expected, expected.hist)
                                   .Composite(
                                       {partPath},
                                       [&](const std::string&, CImgInf& img, std::string&) {
                                         img = loaded;
                                         return true;
                                       },
                                       [](bool&) { return true; }, del);
  // Exactly one file must have been added.
  ASSERT_EQ(out.added, 1);
  EXPECT_TRUE(SameContent(doc->m_imgInf, expected.img));
  EXPECT_TRUE(doc->m_histMng.CanUndo());

  // Alpha from the red channel of a direct file, tiled.
  const std::string redPath = WritePng("red.png", 3);
  CImgInf red;
  ASSERT_EQ(app->Plugins().Load(redPath, red, false, -1), PIRC_OK);
  const CImgInf direct = DirectFixture();
  doc = OpenWith(direct);
  dialogs.openAnswers.push_back({redPath});
  WhenDialog(QStringLiteral("alphaLoadDialog"), [](QDialog* d) {
    EXPECT_TRUE(d->findChild<QCheckBox*>(QStringLiteral("tile"))->isEnabled());
    d->findChild<QPushButton*>(QStringLiteral("ok"))->click();
  });
  ClickMenu(CMD_ALPHA_LOAD);
  testutil::FakeDoc alpha;
  alpha.img = direct;
  // The expected alpha comes from AlphaLoad on the loaded file with 0 and true, the values the
  // dialog's untouched OK must match.
  ASSERT_EQ(ImageDocOps(alpha, alpha.hist).AlphaLoad(red, 0, true), IMGRC_OK);
  EXPECT_TRUE(SameContent(doc->m_imgInf, alpha.img));
}

// The composite's file dialog starts in the folder of the last composition's first file (kept
// once the options were confirmed), and the alpha load's with its last file; before either
// has been used the dialogs start in the folder all file dialogs remember.
TEST_F(ImageOpsTest, CompositeAndAlphaLoadFileDialogsStartWhereTheCommandLastWas) {
  const int png = app->Plugins().FindBuiltinProcess(0x7FFF000D);
  const CImgInf part = testutil::PaletteImage(16, 16, 4, 1);
  // Two folders whose names differ only in case; each is created before a file is saved into it.
  for (const char* name : {"parts/b.png", "Parts/a.png"}) {
    std::filesystem::create_directories(std::filesystem::path(dir / name).parent_path());
    ASSERT_EQ(app->Plugins().Save(dir / name, part, false, png, 0, 0), PIRC_OK);
  }
  std::filesystem::create_directories(dir / "alpha");
  // In its own folder, so its start path cannot be mistaken for a composite's.
  const std::string alphaFile = WritePng("alpha/red.png", 3);

  OpenWith(testutil::PaletteImage(16, 16, 4, 1));
  // Options cancelled: nothing is kept.
  dialogs.openAnswers.push_back({dir / "parts/b.png"});
  WhenDialog(QStringLiteral("compositeOptions"),
             [](QDialog* d) { d->findChild<QPushButton*>(QStringLiteral("cancel"))->click(); });
  ClickMenu(CMD_COMPLEX_COMPOSITE);
  // Confirmed: the folder of the first file in composing order ("Parts/a.png" sorts first).
  dialogs.openAnswers.push_back({dir / "parts/b.png", dir / "Parts/a.png"});
  AcceptDialog(QStringLiteral("compositeOptions"));
  ClickMenu(CMD_COMPLEX_COMPOSITE);
  // Messages from the second composite are dropped unchecked.
  messages.shown.clear();            // the second file may not fit
  // No scripted answer is left, so the open dialog returns false; only its start folder is
  // recorded.
  ClickMenu(CMD_COMPLEX_COMPOSITE);  // no answer: cancelled
  // Empty before any confirmed composite, still empty after the cancelled one, then the folder of
  // "Parts/a.png" once options were confirmed.
  EXPECT_EQ(dialogs.openStarts, (std::vector<std::string>{"", "", dir / "Parts"}));

  dialogs.openStarts.clear();
  OpenWith(DirectFixture());
  dialogs.openAnswers.push_back({alphaFile});
  WhenDialog(QStringLiteral("alphaLoadDialog"),
             [](QDialog* d) { d->findChild<QPushButton*>(QStringLiteral("cancel"))->click(); });
  // The file dialog is answered, then the alpha load's own dialog is cancelled.
  ClickMenu(CMD_ALPHA_LOAD);
  ClickMenu(CMD_ALPHA_LOAD);  // no answer: cancelled
  // Unlike the composite, the alpha load keeps its file even after its dialog was cancelled: the
  // second file dialog starts at that file itself.
  EXPECT_EQ(dialogs.openStarts, (std::vector<std::string>{"", alphaFile}));
}

// The batch converter's settings: the same dialogs on a record, without an image.
TEST_F(ImageOpsTest, BatchSettingsOpenTheSameDialogsWithoutAnImage) {
  SwizzlePrm swizzle;
  WhenDialog(QStringLiteral("swizzleDialog"), [](QDialog* d) {
    for (const char* n : {"sourceR", "sourceG", "sourceB", "sourceA"}) {
      auto* list = d->findChild<QComboBox*>(QString::fromLatin1(n));
      EXPECT_EQ(list->count(), 4) << n;
      EXPECT_TRUE(list->isEnabled());
    }
    d->findChild<QComboBox*>(QStringLiteral("sourceA"))->setCurrentIndex(0);
    d->findChild<QPushButton*>(QStringLiteral("ok"))->click();
  });
  // Opens the batch command's dialog on the record, changes the record through the reference and
  // returns true on OK.
  ASSERT_TRUE(EditOpRecord(window.get(), *app, CNVCMD_SWIZZLE, swizzle));
  // Choosing index 0 for the alpha source stores 0 as its source byte.
  EXPECT_EQ(swizzle.m_bySrc[3], 0);

  ChromaKeyPrm chroma;  // preview and automatic pen colour on by default
  WhenDialog(QStringLiteral("chromaKeyDialog"), [](QDialog* d) {
    // Options that need an image are disabled when only a record is edited.
    EXPECT_FALSE(d->findChild<QCheckBox*>(QStringLiteral("preview"))->isEnabled());
    EXPECT_FALSE(d->findChild<QCheckBox*>(QStringLiteral("autoPen"))->isEnabled());
    d->findChild<QRadioButton*>(QStringLiteral("colourKey"))->click();
    d->findChild<QPushButton*>(QStringLiteral("ok"))->click();
  });
  ASSERT_TRUE(EditOpRecord(window.get(), *app, CNVCMD_CHROMA_KEY, chroma));
  EXPECT_EQ(chroma.m_nKeyType, 1);
  EXPECT_EQ(chroma.m_nFlag, ChromaKeyPrm().m_nFlag);  // the disabled options keep their bits

  ScalingPrm scaling;
  scaling.m_fSizeSclW = 33.3f;
  scaling.m_nSizeType = SIZE_SCALE;
  AcceptDialog(QStringLiteral("scalingDialog"));
  ASSERT_TRUE(EditOpRecord(window.get(), *app, CNVCMD_SCALING, scaling));
  EXPECT_EQ(scaling.m_fSizeSclW, 33.3f);  // an untouched edit keeps the value exactly

  ToneAdjPrm tone;
  WhenDialog(QStringLiteral("toneDialog"), [](QDialog* d) {
    d->findChild<QSpinBox*>(QStringLiteral("saturation"))->setValue(-100);
    d->findChild<QPushButton*>(QStringLiteral("cancel"))->click();
  });
  // Cancel returns false and leaves saturation at its initial 0 despite the edit in the dialog.
  EXPECT_FALSE(EditOpRecord(window.get(), *app, CNVCMD_TONE_ADJ, tone));
  EXPECT_EQ(tone.m_nAdjS, 0);
  EXPECT_FALSE(EditOpRecord(window.get(), *app, CNVCMD_FLIP_H, tone));  // no dialog
}

}  // namespace

namespace {

// Pictures of the dialogs for a person to look at: only when QUOVEX_SHOT_DIR names a folder
// (scripts/screenshot_imageops.sh runs this under Xvfb).
TEST_F(ImageOpsTest, DialogPicturesForReview) {
  const char* out = std::getenv("QUOVEX_SHOT_DIR");
  // Skipped unless the variable names a non-empty folder.
  if (!out || !*out) GTEST_SKIP() << "QUOVEX_SHOT_DIR is not set";
  struct Shot {
    int command;
    const char* dialog;
    bool palette;
  };
  const Shot shots[] = {
      {CMD_SCALING, "scalingDialog", false},         {CMD_IMAGE_SIZE, "imageSizeDialog", false},
      {CMD_ROT_ANGLE, "rotationDialog", false},      {CMD_IMAGE_SHIFT, "shiftDialog", false},
      {CMD_TONE_ADJUST, "toneDialog", false},        {CMD_SWIZZLE, "swizzleDialog", false},
      {CMD_CHROMA_KEY, "chromaKeyDialog", false},    {CMD_UNIFY_TRANSPARENT, "unifyDialog", false},
      {CMD_EDGE_EXTEND, "edgeExtendDialog", false},  {CMD_MIPMAP_CREATE, "mipmapDialog", false},
      {CMD_ALPHA_MODIFY, "alphaModifyDialog", false}};
  OpenWith(DirectFixture());
  for (const Shot& s : shots) {
    const QString name = QString::fromLatin1(s.dialog);
    WhenDialog(name, [&](QDialog* d) {
      // A short wait lets the dialog lay out and paint before it is grabbed.
      QTest::qWait(200);
      // Each picture is saved under the dialog's object name.
      d->grab().save(QString::fromUtf8(out) + QLatin1Char('/') + name + QStringLiteral(".png"));
      d->findChild<QPushButton*>(QStringLiteral("cancel"))->click();
    });
    ClickMenu(s.command);
  }
  CCmnPrgrsDlg progress(window.get(), QStringLiteral("スケーリング"), QStringLiteral("スケーリング処理中"));
  // Reports 40, waits, and grabs the dialog in the middle of the run before returning 0.
  progress.Run([&](ProgressRange* prog) {
    prog->Report(40);
    QTest::qWait(200);
    progress.grab().save(QString::fromUtf8(out) + QStringLiteral("/progress.png"));
    return 0;
  });
  bool del = true;
  WhenDialog(QStringLiteral("compositeOptions"), [&](QDialog* d) {
    d->grab().save(QString::fromUtf8(out) + QStringLiteral("/compositeOptions.png"));
    d->findChild<QPushButton*>(QStringLiteral("cancel"))->click();
  });
  // Called directly rather than through the composite command, so no file dialog comes first.
  AskCompositeOptions(window.get(), del);
}

}  // namespace
