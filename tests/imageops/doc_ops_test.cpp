// The operations as document edits: one history step each, nothing recorded on failure, and
// undo restoring the content byte for byte over random sequences of operations.
#include "imageops/doc_ops.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "history/doc_cmds.h"
#include "history/fake_doc.h"
#include "model/default_colour.h"
#include "model/result_text.h"
#include "support/image_builders.h"

namespace {

using testutil::FakeDoc;
using testutil::SameContent;

// One turn records one history step whose undo name contains kOpNameRot90R, and marks the document
// modified. Undo gives back the first content and clears the modified mark. Redo gives the same
// content as CImgInf::Rot90R.
TEST(ImageDocOps, TurnsRecordInverseCommands) {
  FakeDoc doc;
  doc.img = testutil::DirectImage(5, 3, 2);
  const CImgInf before = doc.img;
  ImageDocOps ops(doc, doc.hist);
  ASSERT_EQ(ops.Turn(TurnKind::kRot90R), IMGRC_OK);
  EXPECT_NE(doc.hist.GetUndoName().find(kOpNameRot90R), std::string::npos);
  EXPECT_TRUE(doc.modified);
  CImgInf turned = before;
  turned.Rot90R();
  EXPECT_TRUE(SameContent(doc.img, turned));
  UndoDocument(doc, doc.hist);
  EXPECT_TRUE(SameContent(doc.img, before));
  EXPECT_FALSE(doc.modified);
  RedoDocument(doc, doc.hist);
  EXPECT_TRUE(SameContent(doc.img, turned));
}

// Calls that change nothing return IMGRC_OK: scaling to the same 8 x 8, a full 360 degree turn,
// and a shift too small to move a pixel. Calls that fail return their code: the unsupported
// Lanczos filter, an abort, and discarding alpha or mip levels that do not exist. In every case,
// no step is recorded and the document is not marked modified.
TEST(ImageDocOps, NothingToDoOrFailureRecordsNothing) {
  ScopedOpaqueAlpha opaque(255);
  FakeDoc doc;
  doc.img = testutil::DirectImage(8, 8);
  const CImgInf before = doc.img;
  ImageDocOps ops(doc, doc.hist);
  ScalingPrm same;
  same.m_nSizeAbsW = same.m_nSizeAbsH = 8;
  EXPECT_EQ(ops.Scale(same, nullptr), IMGRC_OK);
  ScalingPrm lanczos;
  lanczos.m_nItpTypeNorm = ITP_LANCZOS3;
  EXPECT_EQ(ops.Scale(lanczos, nullptr), IMGRC_UNSUPPORTED);
  ImgRotPrm full;
  full.m_dAngle = 360.0;
  full.m_nDirType = 1;
  EXPECT_EQ(ops.Rotate(full, RGBA{}, nullptr), IMGRC_OK);
  ImgShiftPrm tiny;
  tiny.m_dShiftX = 0.00005;
  EXPECT_EQ(ops.Shift(tiny, RGBA{}, nullptr), IMGRC_OK);
  // The progress callback returns 1 at its first report, so any operation that reports progress is
  // aborted at once.
  ProgressRange abort([](int) { return 1; });
  EXPECT_EQ(ops.Rotate(ImgRotPrm(), RGBA{}, &abort), IMGRC_ABORTED);
  ScalingPrm huge;
  huge.m_nSizeAbsW = huge.m_nSizeAbsH = kMaxOpSize;  // fine for the model, but aborted at once
  EXPECT_EQ(ops.Scale(huge, &abort), IMGRC_ABORTED);
  EXPECT_EQ(ops.AlphaDiscard(), IMGRC_ERROR);  // no alpha channel
  EXPECT_EQ(ops.MipDiscard(), IMGRC_ERROR);
  EXPECT_EQ(doc.hist.StepCount(), 0);
  EXPECT_FALSE(doc.modified);
  EXPECT_TRUE(SameContent(doc.img, before));
}

TEST(ImageDocOps, SwizzleAlphaModifyAndMipmaps) {
  ScopedOpaqueAlpha opaque(255);
  FakeDoc doc;
  doc.img = testutil::DirectImage(8, 4, 2, true);
  ImageDocOps ops(doc, doc.hist);
  const CImgInf before = doc.img;
  SwizzlePrm sw;
  // Both levels are checked. This pattern must exchange byte 0 and byte 2 of each cell.
  sw.SetPattern(0x03000102);
  ASSERT_EQ(ops.Swizzle(sw, 0), IMGRC_OK);
  for (int k = 0; k < 2; ++k) {
    const uint8_t* a = before.m_aryImg[size_t(k)].Cell(3, 1);
    const uint8_t* b = doc.img.m_aryImg[size_t(k)].Cell(3, 1);
    EXPECT_EQ(b[0], a[2]);
    EXPECT_EQ(b[2], a[0]);
  }
  doc.img.m_aryImg[0].Cell(0, 0)[3] = 200;
  // The test fixes the result for an input alpha of 200 with these arguments at 144.
  ASSERT_EQ(ops.AlphaModify(200, 0, -1, -1), IMGRC_OK);
  EXPECT_EQ(doc.img.m_aryImg[0].Cell(0, 0)[3], 144);
  // Asking for a single level takes the two-level image down to one. Asking for three builds it up
  // to three. The two undos then return it to the two levels it had before.
  ASSERT_EQ(ops.MipCreate(1, 0, true, nullptr), IMGRC_OK);
  EXPECT_EQ(doc.img.ImgNum(), 1);
  ASSERT_EQ(ops.MipCreate(3, 0, true, nullptr), IMGRC_OK);
  EXPECT_EQ(doc.img.ImgNum(), 3);
  UndoDocument(doc, doc.hist);
  UndoDocument(doc, doc.hist);
  EXPECT_EQ(doc.img.ImgNum(), 2);
}

// Random sequences of operations; undoing all of them gives back the first content exactly,
// and redoing all of them gives the last.
TEST(ImageDocOps, UndoRestoresEveryOperationByteForByte) {
  ScopedOpaqueAlpha opaque(255);
  // A fixed seed makes each round's sequence of operations the same on every run.
  std::mt19937 rng(12345);
  for (int round = 0; round < 24; ++round) {
    FakeDoc doc;
    // The rounds cycle through a one-level direct image, a palette image, and a three-level direct
    // image with alpha. For the first two kinds, odd and even rounds alternate the builders' last
    // flag.
    const int kind = round % 3;
    doc.img = kind == 0   ? testutil::DirectImage(16, 8, 1, round % 2 == 0)
              : kind == 1 ? testutil::PaletteImage(16, 8, 16, 2, 1, round % 2 == 0)
                          : testutil::DirectImage(16, 16, 3, true);
    // Three entries with distinct positions are added to m_impRct, so that undo must also restore
    // that list exactly.
    for (int i = 0; i < 3; ++i) {
      const int r = doc.img.m_impRct.Add();
      doc.img.m_impRct[r].x = i * 3, doc.img.m_impRct[r].y = i;
    }
    ImageDocOps ops(doc, doc.hist);
    // states[i] holds the content after the i-th recorded step, and states[0] holds the first
    // content.
    std::vector<CImgInf> states{doc.img};
    for (int step = 0; step < 8; ++step) {
      const int op = int(rng() % 18);
      int rc = IMGRC_OK;
      switch (op) {
        case 0: {
          ScalingPrm p;
          p.m_nSizeType = SIZE_SCALE;
          // Scale percentages range from 50 to 199, on each axis independently.
          p.m_fSizeSclW = float(50 + rng() % 150), p.m_fSizeSclH = float(50 + rng() % 150);
          p.m_nItpTypeNorm = int(rng() % 3);
          rc = ops.Scale(p, nullptr);
          break;
        }
        case 1: {
          ImgSizePrm p;
          p.m_nSizeType = SIZE_REL, p.m_nSizeRelW = int(rng() % 9) - 4, p.m_nSizeRelH = int(rng() % 9) - 4;
          p.m_nLayoutType = int(rng() % 9), p.m_nLapMode = int(rng() % 4);
          rc = ops.CanvasSize(p, RGBA{1, 2, 3, 4}, nullptr);
          break;
        }
        case 2: {
          ImgRotPrm p;
          // Angles run from 0 to 359.5 in half-degree steps.
          p.m_dAngle = double(rng() % 720) / 2.0, p.m_nFlag = int(rng() % 8), p.m_nLapMode = int(rng() % 4);
          rc = ops.Rotate(p, RGBA{9, 9, 9, 0}, nullptr);
          break;
        }
        case 3: {
          ImgShiftPrm p;
          // Shifts run from -2.5 to 2.5 in quarter-pixel steps on each axis.
          p.m_dShiftX = double(int(rng() % 21) - 10) / 4.0, p.m_dShiftY = double(int(rng() % 21) - 10) / 4.0;
          p.m_nLapMode = int(rng() % 4);
          rc = ops.Shift(p, RGBA{}, nullptr);
          break;
        }
        case 4: rc = ops.Turn(TurnKind(rng() % 5)); break;
        case 5: {
          ToneAdjPrm p;
          p.m_nAdjH = int(rng() % 361) - 180, p.m_nAdjS = int(rng() % 201) - 100,
          p.m_nAdjV = int(rng() % 201) - 100;
          // Bank 1 is chosen only when the image has more than one bank; otherwise bank 0 is used.
          rc = ops.ToneAdjust(p, doc.img.PalNum() > 1 ? 1 : 0, nullptr);
          break;
        }
        case 6: {
          SwizzlePrm p;
          // The mask keeps each byte of the pattern in the range 0 to 3.
          p.SetPattern(int32_t(rng()) & 0x03030303);
          rc = ops.Swizzle(p, 0);
          break;
        }
        case 7: rc = ops.ChromaKey(ChromaKeyPrm(), IMG_ALL, PAL_ALL, nullptr); break;
        case 8: {
          UniTrsColPrm p;
          p.m_nFlag = 3, p.m_nTrsAlphVal = int(rng() % 256);
          rc = ops.UnifyTransparent(p, IMG_ALL, PAL_ALL);
          break;
        }
        case 9: rc = ops.ExtendEdges(TrsEdgCoExtPrm(), nullptr); break;
        case 10: rc = ops.MipCreate(1 + int(rng() % 4), 0, rng() % 2, nullptr); break;
        case 11: rc = ops.MipDiscard(); break;
        case 12: rc = ops.AlphaCreate(); break;
        case 13: rc = ops.AlphaDiscard(); break;
        case 14: rc = ops.AlphaModify(int(rng() % 300), int(rng() % 64) - 32, -1, -1); break;
        case 15: rc = ops.ConvertToDirect(0); break;
        case 16: rc = ops.ConvertToGroup(0); break;
        case 17: {
          CImgInf src = testutil::DirectImage(5, 7, 1, true);
          rc = ops.AlphaLoad(src, int(rng() % 4), rng() % 2);
          break;
        }
      }
      // If the undo count has grown by one, the operation recorded a step and its result becomes
      // the next state. Otherwise, the content must be unchanged from the last state.
      if (doc.hist.UndoSteps() == int(states.size()))
        states.push_back(doc.img);
      else
        EXPECT_TRUE(SameContent(doc.img, states.back()))
            << "op " << op << " rc " << rc << " changed without a step";
      // The history keeps the last ten steps.
      if (states.size() > size_t(CHistMng::kMaxSteps) + 1) break;
    }
    // At least three states means that at least two operations recorded a step in this round.
    EXPECT_GE(states.size(), 3u) << "round " << round << " recorded too few steps";
    const CImgInf last = doc.img;
    // Undo walks back from the next-to-last state to state 0, comparing the content at every step.
    for (int s = int(states.size()) - 2; s >= 0; --s) {
      UndoDocument(doc, doc.hist);
      ASSERT_TRUE(SameContent(doc.img, states[size_t(s)])) << "round " << round << " undo to state " << s;
    }
    while (doc.hist.CanRedo()) RedoDocument(doc, doc.hist);
    EXPECT_TRUE(SameContent(doc.img, last)) << "round " << round;
  }
}

// A direct-image file adds no bank, so no step is recorded. Of the two palette files, one bank is
// added; that commits one step and points the panel at bank 1. Undo removes the bank.
TEST(ImageDocOps, CompositeCommitsOnlyWhenABankWasAdded) {
  FakeDoc doc;
  doc.img = testutil::PaletteImage(4, 4, 16);
  doc.panel = std::make_unique<testutil::FakePanel>();
  ImageDocOps ops(doc, doc.hist);
  bool unused = false;
  auto load = [](const std::string& path, CImgInf& img, std::string&) {
    img = path == "d.png" ? testutil::DirectImage(4, 4) : testutil::PaletteImage(4, 4, 16);
    return true;
  };
  auto out = ops.Composite({"d.png"}, load, nullptr, unused);
  EXPECT_EQ(doc.hist.StepCount(), 0);
  out = ops.Composite({"a.png", "b.png"}, load, nullptr, unused);
  EXPECT_EQ(out.added, 1);
  EXPECT_EQ(doc.hist.StepCount(), 1);
  EXPECT_EQ(doc.panel->bank, 1);
  UndoDocument(doc, doc.hist);
  EXPECT_EQ(doc.img.PalNum(), 1);
}

}  // namespace

namespace {

// Every record at the ends of its ranges (and beyond, repaired by Validate) ends with a code and
// leaves a valid content: nothing crashes, hangs or allocates beyond one plane of the limits.
TEST(ImageDocOps, ExtremeRecordValuesEndCleanly) {
  ScopedOpaqueAlpha opaque(255);
  ProgressRange abort([](int) { return 1; });
  for (int sign : {-1, 1}) {
    FakeDoc doc;
    doc.img = testutil::DirectImage(3, 2, 1, true);
    ImageDocOps ops(doc, doc.hist);
    ScalingPrm s;
    // Relative sizes of plus or minus 2 000 000 000 go through Validate. The scale must then
    // either finish or be aborted by the first progress report.
    s.m_nSizeType = SIZE_REL, s.m_nSizeRelW = s.m_nSizeRelH = sign * 2000000000;
    s.Validate();
    const int rc = ops.Scale(s, &abort);
    EXPECT_TRUE(rc == IMGRC_ABORTED || rc == IMGRC_OK) << rc;
    ImgSizePrm c;
    c.m_nSizeType = SIZE_SCALE, c.m_fSizeSclW = c.m_fSizeSclH = sign * 1e30f;
    c.Validate();
    EXPECT_NE(ops.CanvasSize(c, RGBA{}, &abort), IMGRC_ERROR);
    ImgRotPrm r;
    r.m_dAngle = sign * 1e300;
    r.Validate();
    EXPECT_EQ(ops.Rotate(r, RGBA{}, nullptr), IMGRC_OK);
    ImgShiftPrm sh;
    // A NaN shift on Y, together with a huge shift on X, must still end in IMGRC_OK after
    // Validate.
    sh.m_dShiftX = sign * 1e300, sh.m_dShiftY = std::nan("");
    sh.Validate();
    EXPECT_EQ(ops.Shift(sh, RGBA{}, nullptr), IMGRC_OK);
    ToneAdjPrm t;
    // Tone, chroma and edge values of plus or minus 2 000 000 000 are passed without Validate, and
    // each call must still return IMGRC_OK.
    t.m_nAdjH = t.m_nAdjS = t.m_nAdjV = sign * 2000000000;
    EXPECT_EQ(ops.ToneAdjust(t, 0, nullptr), IMGRC_OK);
    ChromaKeyPrm k;
    k.m_nChromaLev = k.m_nChrSoftLev = k.m_nAchromaLev = k.m_nAchSoftLev = k.m_nColCanLev = sign * 2000000000;
    EXPECT_EQ(ops.ChromaKey(k, IMG_ALL, PAL_ALL, nullptr), IMGRC_OK);
    TrsEdgCoExtPrm e;
    e.m_nExtPixNum = sign * 2000000000;
    EXPECT_EQ(ops.ExtendEdges(e, nullptr), IMGRC_OK);
    EXPECT_EQ(ops.AlphaModify(sign * 25500, sign * 256, -1, -1), IMGRC_OK);
    EXPECT_EQ(ops.MipCreate(kMaxLevels, 0, true, nullptr), IMGRC_OK);
    EXPECT_TRUE(doc.img.IsValid());
    while (doc.hist.CanUndo()) UndoDocument(doc, doc.hist);
    EXPECT_TRUE(SameContent(doc.img, testutil::DirectImage(3, 2, 1, true)));
  }
}

}  // namespace

namespace {

TEST(ImageDocOps, MipmapCommandsRestoreTheView) {
  FakeDoc doc;
  doc.img = testutil::DirectImage(16, 16, 3);
  doc.views[7] = std::make_unique<testutil::FakeView>();
  ImageDocOps ops(doc, doc.hist);
  // Discarding the levels of view 7, which shows level 2, switches that view to IMG_ALL. Undo
  // shows level 2 again. Redo skips the erased view and drops back to one level.
  ASSERT_EQ(ops.MipDiscard(MipViewState{7, 2}), IMGRC_OK);
  EXPECT_EQ(doc.views[7]->shown, (std::vector<int>{IMG_ALL}));
  UndoDocument(doc, doc.hist);
  EXPECT_EQ(doc.img.ImgNum(), 3);
  EXPECT_EQ(doc.views[7]->shown.back(), 2);
  doc.views.erase(7);  // a closed view is skipped
  RedoDocument(doc, doc.hist);
  EXPECT_EQ(doc.img.ImgNum(), 1);
}

}  // namespace
