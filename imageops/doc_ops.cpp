// The image operations as undoable document edits. Each operation first builds its result
// apart from the document; only a result that succeeded is put in and recorded.
#include "imageops/doc_ops.h"

#include <cmath>

#include "history/doc_cmds.h"
#include "history/img_cmds.h"
#include "history/snapshots.h"
#include "imageops/colour_ops.h"
#include "imageops/mipmaps.h"
#include "imageops/op_image.h"
#include "imageops/resample.h"
#include "imageops/rotate.h"
#include "platform/image_budget.h"

namespace {

// Valid, not palette-only, and with an indexed first level.
bool IsPaletteImage(const CImgInf& img) {
  return img.IsValid() && !img.IsPalOnly() && img.GetImgType(0) == IMGTYPE_IDX;
}

}  // namespace

// Marks the document modified through the history, then commits the scope and refreshes the views.
void ImageDocOps::Finish(CHistScope& scope) {
  SetModifiedHist(m_doc, m_hist, true);
  scope.Commit();
  m_doc.UpdateAllViews();
}

// Index 0 holds the undo commands. They restore the level the view showed and refit its frame.
// Undo runs them in reverse order of addition, so AddViewAfter adds its commands in the opposite
// order. A negative viewId records nothing.
void ImageDocOps::AddViewBefore(const MipViewState& view) {
  if (view.viewId < 0) return;
  m_hist.AddCmd(0, std::make_unique<CHsCmdVwChgDispMM>(&m_doc, view.viewId, view.level, true));
  m_hist.AddCmd(0, std::make_unique<CHsCmdVwUpdateAllViews>(&m_doc, view.viewId, 0, 0, 0));
  m_hist.AddCmd(0, std::make_unique<CHsCmdVwFrameFitViewSize>(&m_doc, view.viewId, true));
}

// Applies to the live view now what the redo side recorded by AddViewAfter does.
void ImageDocOps::ShowAllLevels(const MipViewState& view) {
  IHistView* v = view.viewId >= 0 ? m_doc.FindView(view.viewId) : nullptr;
  if (!v) return;
  v->ShowLevel(IMG_ALL, true);
  v->FrameFitViewSize(true);
}

void ImageDocOps::AddViewAfter(const MipViewState& view) {
  if (view.viewId < 0) return;
  m_hist.AddCmd(1, std::make_unique<CHsCmdVwFrameFitViewSize>(&m_doc, view.viewId, true));
  m_hist.AddCmd(1, std::make_unique<CHsCmdVwUpdateAllViews>(&m_doc, view.viewId, 0, 0, 0));
  m_hist.AddCmd(1, std::make_unique<CHsCmdVwChgDispMM>(&m_doc, view.viewId, IMG_ALL, true));
}

// The undo side holds a snapshot of the old content and the redo side a snapshot of the new.
// result is moved from.
int ImageDocOps::CommitReplace(const char* name, CImgInf&& result) {
  CImgInf& img = m_doc.Content();
  CHistScope scope(m_hist, name);
  m_hist.AddCmd(0, MakeContentSnapshot(img));
  img = std::move(result);
  m_hist.AddCmd(1, MakeContentSnapshot(img));
  Finish(scope);
  return IMGRC_OK;
}

// Only one-level images are scaled. An unchanged size returns OK without any history.
int ImageDocOps::Scale(const ScalingPrm& prm, ProgressRange* prog) {
  ClearTooLargeNote();  // a refusal of this operation names its own size
  const CImgInf& img = m_doc.Content();
  if (!img.IsImgValid(IMG_ALL) || img.ImgNum() != 1) return IMGRC_ERROR;
  const CImgDatIf& p = img.m_aryImg[0];
  const OpSize size = prm.CalcSize(p.m_nWidth, p.m_nHeight);
  if (size.width == p.m_nWidth && size.height == p.m_nHeight) return IMGRC_OK;
  CImgInf result;
  const int rc = ScaleImage(prog, prm, img, result, size.width, size.height);
  return rc != IMGRC_OK ? rc : CommitReplace(kOpNameScale, std::move(result));
}

// Uses the same single-level and unchanged-size rules as Scale. The offset comes from prm, and
// fill covers the area the wrap mode does not.
int ImageDocOps::CanvasSize(const ImgSizePrm& prm, RGBA fill, ProgressRange* prog) {
  ClearTooLargeNote();  // a refusal of this operation names its own size
  const CImgInf& img = m_doc.Content();
  if (!img.IsImgValid(IMG_ALL) || img.ImgNum() != 1) return IMGRC_ERROR;
  const CImgDatIf& p = img.m_aryImg[0];
  const OpSize size = prm.CalcSize(p.m_nWidth, p.m_nHeight);
  if (size.width == p.m_nWidth && size.height == p.m_nHeight) return IMGRC_OK;
  int offX = 0, offY = 0;
  prm.CalcOffset(p.m_nWidth, p.m_nHeight, offX, offY);
  CImgInf result;
  const int rc = CanvasResize(prog, img, result, size.width, size.height, offX, offY, prm.m_nLapMode, fill);
  return rc != IMGRC_OK ? rc : CommitReplace(kOpNameCanvas, std::move(result));
}

int ImageDocOps::Rotate(const ImgRotPrm& prm, RGBA fill, ProgressRange* prog) {
  ClearTooLargeNote();  // a refusal of this operation names its own size
  const CImgInf& img = m_doc.Content();
  if (!img.IsValid() || img.IsPalOnly()) return IMGRC_ERROR;
  // An effective angle of 0 changes nothing and records nothing.
  if (prm.EffectiveAngle() == 0.0) return IMGRC_OK;
  CImgInf result;
  const int rc = RotateImage(prog, img, result, prm, fill);
  return rc != IMGRC_OK ? rc : CommitReplace(kOpNameRotate, std::move(result));
}

int ImageDocOps::Shift(const ImgShiftPrm& prm, RGBA fill, ProgressRange* prog) {
  const CImgInf& img = m_doc.Content();
  if (!img.IsValid() || img.IsPalOnly()) return IMGRC_ERROR;
  // Shifts under 0.0001 on both axes count as no shift.
  if (std::fabs(prm.m_dShiftX) < 0.0001 && std::fabs(prm.m_dShiftY) < 0.0001) return IMGRC_OK;
  CImgInf result;
  const int rc = ShiftImage(prog, img, result, prm, fill);
  return rc != IMGRC_OK ? rc : CommitReplace(kOpNameShift, std::move(result));
}

// History keeps inverse commands rather than snapshots. The 180-degree turn is FlipH then FlipV,
// and both undo and redo replay that same pair, because each flip is its own inverse and the two
// commute.
int ImageDocOps::Turn(TurnKind kind) {
  CImgInf& img = m_doc.Content();
  if (!img.IsImgValid(IMG_ALL)) return IMGRC_ERROR;
  // The turn is made on a copy first so that a shortage of memory changes nothing.
  CImgInf work;
  int rc = CopyContent(img, work);
  if (rc != IMGRC_OK) return rc;
  bool ok = true;
  const char* name = nullptr;
  CHistChain undo, redo;
  switch (kind) {
    case TurnKind::kRot90R:
      ok = work.Rot90R(), name = kOpNameRot90R;
      undo = MakeChain<CHsCmdRot90Left>(&img), redo = MakeChain<CHsCmdRot90Right>(&img);
      break;
    case TurnKind::kRot90L:
      ok = work.Rot90L(), name = kOpNameRot90L;
      undo = MakeChain<CHsCmdRot90Right>(&img), redo = MakeChain<CHsCmdRot90Left>(&img);
      break;
    case TurnKind::kRot180:
      ok = work.FlipH() && work.FlipV(), name = kOpNameRot180;
      undo = MakeChain<CHsCmdFlipH>(&img), redo = MakeChain<CHsCmdFlipH>(&img);
      undo.push_back(std::make_unique<CHsCmdFlipV>(&img));
      redo.push_back(std::make_unique<CHsCmdFlipV>(&img));
      break;
    case TurnKind::kFlipH:
      ok = work.FlipH(), name = kOpNameFlipH;
      undo = MakeChain<CHsCmdFlipH>(&img), redo = MakeChain<CHsCmdFlipH>(&img);
      break;
    case TurnKind::kFlipV:
      ok = work.FlipV(), name = kOpNameFlipV;
      undo = MakeChain<CHsCmdFlipV>(&img), redo = MakeChain<CHsCmdFlipV>(&img);
      break;
  }
  // A failed transform is reported as a memory shortage. Only the copy was touched.
  if (!ok) return IMGRC_MEMORY;
  CHistScope scope(m_hist, name);
  m_hist.AddCmd(0, std::move(undo));
  img = std::move(work);
  m_hist.AddCmd(1, std::move(redo));
  Finish(scope);
  return IMGRC_OK;
}

// Palette images need a valid bank. Undo keeps the bank's colours or the RGB planes of every
// level; alpha is not touched, so it is not saved. Redo replays the adjustment with the validated
// values.
int ImageDocOps::ToneAdjust(const ToneAdjPrm& prm, int bank, ProgressRange* prog) {
  CImgInf& img = m_doc.Content();
  if (!img.IsValid()) return IMGRC_ERROR;
  ToneAdjPrm p = prm;
  p.Validate();
  const bool palette = img.HasPalette() && (img.IsPalOnly() || img.GetImgType(0) == IMGTYPE_IDX);
  if (palette && !img.IsPalValid(bank)) return IMGRC_ERROR;
  CImgInf result;
  int rc = CopyContent(img, result);
  if (rc == IMGRC_OK) rc = ToneAdjustImage(prog, img, result, p, IMG_ALL, bank, nullptr);
  if (rc != IMGRC_OK) return rc;
  CHistScope scope(m_hist, kOpNameTone);
  if (palette) {
    m_hist.AddCmd(0, std::make_unique<CHsCmdPdChgPalBnk>(&m_doc, bank));
    m_hist.AddCmd(0, MakePalColSnapshot(img, CHMASK_ALL, bank, 1, 0, 256));
  } else {
    m_hist.AddCmd(0, MakeLevelSnapshot(img, CHMASK_RED | CHMASK_GREEN | CHMASK_BLUE, 0, img.ImgNum()));
  }
  img = std::move(result);
  if (palette) m_hist.AddCmd(1, std::make_unique<CHsCmdPdChgPalBnk>(&m_doc, bank));
  m_hist.AddCmd(1, std::make_unique<CHsCmdToneAdjust>(&img, p.m_nAdjH, p.m_nAdjS, p.m_nAdjV, IMG_ALL,
                                                      palette ? bank : PAL_ALL, nullptr));
  Finish(scope);
  return IMGRC_OK;
}

// A swizzle can move any channel, so undo saves every bank or every channel of every level. Here a
// palette means any palette, unlike in ToneAdjust.
int ImageDocOps::Swizzle(const SwizzlePrm& prm, int bank) {
  CImgInf& img = m_doc.Content();
  if (!img.IsValid()) return IMGRC_ERROR;
  SwizzlePrm p = prm;
  p.Validate();
  const int src[4] = {p.m_bySrc[0], p.m_bySrc[1], p.m_bySrc[2], p.m_bySrc[3]};
  CImgInf work;
  int rc = CopyContent(img, work);
  if (rc != IMGRC_OK) return rc;
  if (!work.Swizzle(src)) return IMGRC_ERROR;
  const bool palette = img.HasPalette();
  CHistScope scope(m_hist, kOpNameSwizzle);
  if (palette) {
    m_hist.AddCmd(0, std::make_unique<CHsCmdPdChgPalBnk>(&m_doc, bank));
    m_hist.AddCmd(0, MakePalColSnapshot(img, CHMASK_ALL, 0, img.PalNum(), 0, 256));
  } else {
    m_hist.AddCmd(0, MakeLevelSnapshot(img, CHMASK_ALL, 0, img.ImgNum()));
  }
  img = std::move(work);
  if (palette) m_hist.AddCmd(1, std::make_unique<CHsCmdPdChgPalBnk>(&m_doc, bank));
  m_hist.AddCmd(1, std::make_unique<CHsCmdSwizzle>(&img, src));
  Finish(scope);
  return IMGRC_OK;
}

int ImageDocOps::ChromaKey(const ChromaKeyPrm& prm, int level, int bank, ProgressRange* prog) {
  const CImgInf& img = m_doc.Content();
  if (!img.IsValid()) return IMGRC_ERROR;
  CImgInf result;
  int rc = CopyContent(img, result);
  // Keying may switch alpha on, so the whole content is replaced and recorded.
  if (rc == IMGRC_OK) rc = ChromaKeyImage(prog, result, prm, level, bank);
  return rc != IMGRC_OK ? rc : CommitReplace(kOpNameChromaKey, std::move(result));
}

int ImageDocOps::UnifyTransparent(const UniTrsColPrm& prm, int level, int bank) {
  const CImgInf& img = m_doc.Content();
  // The alpha check is made here, because UnifyTransparentColour returns OK when there is no
  // alpha.
  if (!img.IsValid() || !img.HasAlpha()) return IMGRC_ERROR;
  CImgInf result;
  int rc = CopyContent(img, result);
  if (rc == IMGRC_OK) rc = UnifyTransparentColour(result, prm, level, bank);
  return rc != IMGRC_OK ? rc : CommitReplace(kOpNameUnify, std::move(result));
}

int ImageDocOps::ExtendEdges(const TrsEdgCoExtPrm& prm, ProgressRange* prog) {
  const CImgInf& img = m_doc.Content();
  // Needs a direct image with alpha. The extension counts and loop flags are validated before use.
  if (!img.IsValid() || img.IsPalOnly() || img.GetImgType(0) != IMGTYPE_DIR || !img.HasAlpha())
    return IMGRC_ERROR;
  TrsEdgCoExtPrm p = prm;
  p.Validate();
  CImgInf result;
  int rc = CopyContent(img, result);
  if (rc == IMGRC_OK)
    rc = ExtendEdgeColours(prog, result, p.m_nExtPixNum, p.m_bLoopLR != 0, p.m_bLoopUD != 0);
  return rc != IMGRC_OK ? rc : CommitReplace(kOpNameEdgeExt, std::move(result));
}

// Asking for fewer levels truncates in place, saving the region rectangles and every plane slot
// from `levels` on. Asking for more generates levels have..levels-1 on a copy. Generating none
// records nothing.
int ImageDocOps::MipCreate(int levels, int bank, bool separate, ProgressRange* prog, MipViewState view,
                           const MipReduceRunner& run) {
  ClearTooLargeNote();  // a refusal of this operation names its own size
  CImgInf& img = m_doc.Content();
  if (!img.IsImgValid(0) || levels < 1 || levels > kMaxLevels) return IMGRC_ERROR;
  const int have = img.ImgNum();
  if (have == levels) return IMGRC_OK;
  if (have > levels) {
    CHistScope scope(m_hist, kOpNameMipCreate);
    AddViewBefore(view);
    m_hist.AddCmd(0, std::make_unique<CHsCmdImpRct>(&img, img.m_impRct));
    m_hist.AddCmd(0, MakePlaneSnapshot(img, levels, kMaxLevels - levels));
    img.SetImgNum(levels);
    CleanRegions(img);
    m_hist.AddCmd(1, std::make_unique<CHsCmdImpRct>(&img, img.m_impRct));
    m_hist.AddCmd(1, std::make_unique<CHsCmdSetImgNum>(&img, levels));
    AddViewAfter(view);
    Finish(scope);
    // Called after Finish so the live view matches the recorded redo state.
    ShowAllLevels(view);
    return IMGRC_OK;
  }
  CImgInf result;
  int rc = CopyContent(img, result);
  int made = 0;
  if (rc == IMGRC_OK) rc = GenerateMipLevels(prog, result, have, levels - 1, bank, separate, &made, run);
  if (rc != IMGRC_OK) return rc;
  if (made == 0) return IMGRC_OK;
  CHistScope scope(m_hist, kOpNameMipCreate);
  AddViewBefore(view);
  m_hist.AddCmd(0, MakeContentSnapshot(img));
  img = std::move(result);
  m_hist.AddCmd(1, MakeContentSnapshot(img));
  AddViewAfter(view);
  Finish(scope);
  ShowAllLevels(view);
  return IMGRC_OK;
}

// Keeps only level 0, so at least two levels are needed.
int ImageDocOps::MipDiscard(MipViewState view) {
  CImgInf& img = m_doc.Content();
  if (img.ImgNum() < 2) return IMGRC_ERROR;
  CHistScope scope(m_hist, kOpNameMipDiscard);
  AddViewBefore(view);
  m_hist.AddCmd(0, std::make_unique<CHsCmdImpRct>(&img, img.m_impRct));
  m_hist.AddCmd(0, MakePlaneSnapshot(img, 1, kMaxLevels - 1));
  img.SetImgNum(1);
  CleanRegions(img);
  m_hist.AddCmd(1, std::make_unique<CHsCmdImpRct>(&img, img.m_impRct));
  m_hist.AddCmd(1, std::make_unique<CHsCmdSetImgNum>(&img, 1));
  AddViewAfter(view);
  Finish(scope);
  ShowAllLevels(view);
  return IMGRC_OK;
}

// Refuses images that are not palette images, or whose banks are full, with the report. History is
// written only when banks were added. `before` is the index of the first new bank, which redo and
// the palette panel select.
CompositeOutcome ImageDocOps::Composite(const std::vector<std::string>& paths, const CompositeLoader& load,
                                        const CompositeOptions& options, bool& deleteUnused) {
  CImgInf& img = m_doc.Content();
  CompositeOutcome out;
  if (!IsPaletteImage(img) || img.PalNum() >= kMaxBanks) {
    out.report = "合成は行われませんでした。";
    return out;
  }
  CImgInf work;
  if (CopyContent(img, work) != IMGRC_OK) {
    out.report = ImgResultText(IMGRC_MEMORY);
    return out;
  }
  const int before = img.PalNum();
  out = ComposeFiles(work, paths, load, options, deleteUnused);
  if (out.cancelled || out.added <= 0) return out;
  CHistScope scope(m_hist, kOpNameComposite);
  m_hist.AddCmd(0, MakeContentSnapshot(img));
  img = std::move(work);
  // The steps of Finish, except that the modified mark is recorded before the redo commands rather
  // than after them.
  SetModifiedHist(m_doc, m_hist, true);
  m_hist.AddCmd(1, std::make_unique<CHsCmdPdChgPalBnk>(&m_doc, before));
  m_hist.AddCmd(1, std::make_unique<CHsCmdDocUpdateAllViews>(&m_doc));
  m_hist.AddCmd(1, MakeContentSnapshot(img));
  scope.Commit();
  m_doc.UpdateAllViews();
  if (IHistPalDisp* panel = m_doc.PalDisp()) panel->SetCurBank(before);
  return out;
}

int ImageDocOps::AlphaCreate() {
  CImgInf& img = m_doc.Content();
  // Refuses an image that already has alpha, and one with neither a valid image nor a palette.
  if (img.HasAlpha() || (!img.IsValid() && !img.HasPalette())) return IMGRC_ERROR;
  CHistScope scope(m_hist, kOpNameAlphaCreate);
  // The alpha bytes an image without alpha holds are kept for undo, so that undo gives back
  // exactly the content before.
  m_hist.AddCmd(0, MakeContentSnapshot(img));
  img.AlphaOn(true);
  m_hist.AddCmd(1, std::make_unique<CHsCmdAlphaCreate>(&img));
  Finish(scope);
  return IMGRC_OK;
}

int ImageDocOps::AlphaDiscard() {
  CImgInf& img = m_doc.Content();
  if (!img.HasAlpha()) return IMGRC_ERROR;
  CHistScope scope(m_hist, kOpNameAlphaDiscard);
  // The alpha bytes of every bank and level are saved before the channel goes.
  m_hist.AddCmd(0, MakePalColSnapshot(img, CHMASK_ALPHA, 0, img.PalNum(), 0, 256));
  m_hist.AddCmd(0, MakeLevelSnapshot(img, CHMASK_ALPHA, 0, img.ImgNum()));
  // Runs first on undo: the channel comes back, then the snapshots put the bytes back.
  m_hist.AddCmd(0, std::make_unique<CHsCmdAlphaCreate>(&img));
  img.AlphaOff(true);
  m_hist.AddCmd(1, std::make_unique<CHsCmdAlphaDel>(&img));
  Finish(scope);
  return IMGRC_OK;
}

int ImageDocOps::AlphaLoad(const CImgInf& src, int channel, bool tile) {
  CImgInf& img = m_doc.Content();
  if (!img.IsValid() || img.IsPalOnly() || img.GetImgType(0) != IMGTYPE_DIR) return IMGRC_ERROR;
  if (!src.IsValid() || src.IsPalOnly() || channel < 0 || channel > 3) return IMGRC_ERROR;
  // Asking for alpha from a source that has none falls back to channel 0.
  if (channel == 3 && !src.HasAlpha()) channel = 0;
  CImgInf work;
  int rc = CopyContent(img, work);
  if (rc != IMGRC_OK) return rc;
  const bool switchOn = !work.HasAlpha();
  if (switchOn) work.AlphaOn(true);
  if (!work.AlphaFromChannel(src, channel, tile)) return IMGRC_ERROR;
  CHistScope scope(m_hist, kOpNameAlphaLoad);
  // Switching the channel on changes the layout, so the whole content is snapshotted. Otherwise
  // the alpha bytes before and after are enough.
  if (switchOn) {
    m_hist.AddCmd(0, MakeContentSnapshot(img));
    img = std::move(work);
    m_hist.AddCmd(1, MakeContentSnapshot(img));
  } else {
    m_hist.AddCmd(0, MakePalColSnapshot(img, CHMASK_ALPHA, 0, img.PalNum(), 0, 256));
    m_hist.AddCmd(0, MakeLevelSnapshot(img, CHMASK_ALPHA, 0, img.ImgNum()));
    img = std::move(work);
    m_hist.AddCmd(1, MakePalColSnapshot(img, CHMASK_ALPHA, 0, img.PalNum(), 0, 256));
    m_hist.AddCmd(1, MakeLevelSnapshot(img, CHMASK_ALPHA, 0, img.ImgNum()));
  }
  Finish(scope);
  return IMGRC_OK;
}

int ImageDocOps::AlphaModify(int percent, int offset, int minAlpha, int maxAlpha) {
  CImgInf& img = m_doc.Content();
  if (!img.HasAlpha()) return IMGRC_ERROR;
  CImgInf work;
  int rc = CopyContent(img, work);
  if (rc != IMGRC_OK) return rc;
  // ModifyAlpha is given the copy, so a failure leaves the document unchanged.
  if ((rc = ModifyAlpha(work, percent, offset, minAlpha, maxAlpha)) != IMGRC_OK) return rc;
  CHistScope scope(m_hist, kOpNameAlphaModify);
  m_hist.AddCmd(0, MakePalColSnapshot(img, CHMASK_ALPHA, 0, img.PalNum(), 0, 256));
  m_hist.AddCmd(0, MakeLevelSnapshot(img, CHMASK_ALPHA, 0, img.ImgNum()));
  img = std::move(work);
  m_hist.AddCmd(1, MakePalColSnapshot(img, CHMASK_ALPHA, 0, img.PalNum(), 0, 256));
  m_hist.AddCmd(1, MakeLevelSnapshot(img, CHMASK_ALPHA, 0, img.ImgNum()));
  Finish(scope);
  return IMGRC_OK;
}

int ImageDocOps::ConvertToDirect(int bank) {
  CImgInf& img = m_doc.Content();
  if (!IsPaletteImage(img) || !img.IsPalValid(bank)) return IMGRC_ERROR;
  CImgInf work;
  int rc = CopyContent(img, work);
  if (rc != IMGRC_OK) return rc;
  if (!work.ConvIdx2Dir(bank)) return IMGRC_MEMORY;
  CHistScope scope(m_hist, kOpNameToDirect);
  // Undo runs these in reverse: the snapshot is restored, then the views are updated, then the
  // bank is selected again.
  m_hist.AddCmd(0, std::make_unique<CHsCmdPdChgPalBnk>(&m_doc, bank));
  m_hist.AddCmd(0, std::make_unique<CHsCmdDocUpdateAllViews>(&m_doc));
  m_hist.AddCmd(0, MakeContentSnapshot(img));
  img = std::move(work);
  m_hist.AddCmd(1, std::make_unique<CHsCmdConvTypeIdx2Dir>(&img, bank));
  Finish(scope);
  return IMGRC_OK;
}

int ImageDocOps::ConvertToGroup(int bank) {
  CImgInf& img = m_doc.Content();
  if (!img.IsValid() || img.IsPalOnly()) return IMGRC_ERROR;
  const bool palette = IsPaletteImage(img);
  // A direct image accepts any bank. Only palette images need a valid bank.
  if (palette && !img.IsPalValid(bank)) return IMGRC_ERROR;
  CImgInf work;
  int rc = CopyContent(img, work);
  if (rc != IMGRC_OK) return rc;
  if (!work.ConvToGroup(bank)) return IMGRC_MEMORY;
  CHistScope scope(m_hist, kOpNameToGroup);
  if (palette) {
    m_hist.AddCmd(0, std::make_unique<CHsCmdPdChgPalBnk>(&m_doc, bank));
    m_hist.AddCmd(0, std::make_unique<CHsCmdDocUpdateAllViews>(&m_doc));
  }
  m_hist.AddCmd(0, MakeContentSnapshot(img));
  img = std::move(work);
  m_hist.AddCmd(1, std::make_unique<CHsCmdConvToGroupImg>(&img, bank));
  Finish(scope);
  return IMGRC_OK;
}
