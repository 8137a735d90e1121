// Image copy and paste into the image.
#include "editing/image_clip.h"

#include <algorithm>
#include <memory>
#include <utility>

#include "document/quovo_doc.h"
#include "editing/pal_cmd_names.h"
#include "history/snapshots.h"
#include "model/img_inf.h"
#include "reduce/col_rdct_engine.h"

// The items are cleared first, so they are empty whenever the result is false.
bool BuildImageCopy(const CImgInf& img, int level, int bank, std::vector<ClipItem>& items) {
  items.clear();
  const CImgInf* src = &img;
  CImgInf joined;
  if (level == IMG_ALL) {
    // Only several levels are joined. A single level is used as it is, as level 0.
    if (img.ImgNum() > 1) {
      if (!joined.CopyFrom(img) || !joined.JoinLevels()) return false;
      src = &joined;
    }
    level = 0;
  }
  ClipItem content{kClipFmtImgInf, {}};
  ClipItem dib{kClipFmtDib, {}};
  // The copy succeeds only if both the image-content block and the bitmap block build. A partial
  // copy returns false.
  if (!BuildImgInfBlock(*src, level, bank, content.bytes) || !BuildDib(*src, level, bank, dib.bytes))
    return false;
  items.push_back(std::move(content));
  items.push_back(std::move(dib));
  return true;
}

bool ImageCopy(IClipboard& clip, const CImgInf& img, int level, int bank) {
  if (!img.IsValid() || !img.IsImgValid(IMG_ALL)) return false;
  std::vector<ClipItem> items;
  return BuildImageCopy(img, level, bank, items) && clip.SetData(std::move(items));
}

bool CanPasteImage(const IClipboard& clip, const CImgInf& img) {
  return img.IsValid() && img.IsImgValid(IMG_ALL) && CClipData::IsAvailable(clip, CLIPK_ANYIMAGE);
}

// Only a valid direct-colour first level can be reduced.
bool ReduceToBank(CImgInf& img, const CPalDatIf& bank, const ReduceRunner& run) {
  if (!bank.IsValid() || !img.IsImgValid(IMG_ALL) || img.GetImgType(0) != IMGTYPE_DIR) return false;
  // The fixed palette takes the bank's colour count, limited to its capacity.
  const int colours = std::min(bank.m_nColNum, bank.Capacity());
  CColRdctPrm prm;
  prm.m_dwFlags = CRF_FIXPAL | CRF_ALPHA;
  prm.m_nOutColNum = colours;
  prm.m_nFixPalColNum = colours;
  for (int i = 0; i < colours; ++i) prm.m_aFixPal[i] = bank.m_pCol[i];
  CColRdctEngine engine;
  engine.InitForImage(prm, &img, 0);
  // Without a runner the reduction runs here. The engine's own error is checked even after a
  // runner reports success.
  const bool ok = run ? run(engine) : engine.RunNow() == RDCTERR_NONE;
  if (!ok || engine.Error() != RDCTERR_NONE) return false;
  std::unique_ptr<CImgInf> result = engine.TakeResult();
  if (!result || !result->IsValid()) return false;
  img = std::move(*result);
  return true;
}

bool PasteIntoImage(CQuovoDoc& doc, const CImgInf& pasted, int level, int bank, bool allLevels, uint32_t mask,
                    const ReduceRunner& run) {
  CImgInf& img = doc.m_imgInf;
  if (!img.IsValid() || !img.IsImgValid(IMG_ALL) || !pasted.IsImgValid(IMG_ALL)) return false;
  // A copy is converted, so `pasted` is left unchanged.
  CImgInf src(pasted);
  if (!src.IsImgValid(IMG_ALL)) return false;
  const bool srcPalette = src.GetImgType(0) == IMGTYPE_IDX;
  // Into a palette document, a palette source keeps its indices only if its bank 0 equals the
  // current bank. Alpha is compared only when both have alpha. Otherwise the source becomes direct
  // colour and is reduced onto the current bank.
  if (img.GetImgType(0) == IMGTYPE_IDX) {
    const CPalDatIf* cur = img.Pal(bank);
    if (!cur || !cur->IsValid()) return false;
    if (srcPalette) {
      const CPalDatIf* b0 = src.Pal(0);
      const bool equal = b0 && b0->IsEqual(*cur, img.HasAlpha() && src.HasAlpha());
      if (!equal && !src.ConvIdx2Dir(0)) return false;
    }
    if (src.GetImgType(0) == IMGTYPE_DIR) {
      if (!ReduceToBank(src, *cur, run)) return false;
    }
  } else if (srcPalette) {
    if (!src.ConvIdx2Dir(0)) return false;
  }

  CHistMng& hist = doc.m_histMng;
  hist.BeginByID(ID_IMG_PASTE, PalCommandText);
  // The whole content is snapshotted before and after the copy, so undo and redo swap full
  // contents.
  hist.AddCmd(0, MakeContentSnapshot(img));
  if (!img.CopyRegion(level, 0, 0, allLevels, mask, src, 0, nullptr)) {
    hist.Cancel();  // CopyRegion checks everything before it writes: nothing changed
    return false;
  }
  doc.SetModifiedHist(true);
  hist.AddCmd(1, MakeContentSnapshot(img));
  hist.End();
  doc.UpdateAllViews();
  return true;
}

bool ImagePaste(CQuovoDoc& doc, const IClipboard& clip, int level, int bank, bool allLevels, uint32_t mask,
                const ReduceRunner& run) {
  CClipData data;
  CImgInf pasted;
  if (!data.Fetch(clip, CLIPK_ANYIMAGE) || !data.ReadImage(pasted) || !pasted.IsImgValid(IMG_ALL))
    return false;
  return PasteIntoImage(doc, pasted, level, bank, allLevels, mask, run);
}
