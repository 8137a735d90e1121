// The conversion commands over the image operations: each holds its operation's record and
// runs the operation on all levels (bank 0, or every bank where the operation colours banks).
#include "batch/cnv_cmd_kinds.h"
#include "imageops/colour_ops.h"
#include "imageops/op_prms.h"
#include "imageops/progress_range.h"
#include "imageops/resample.h"
#include "imageops/rotate.h"
#include "model/img_inf.h"
#include "model/result_text.h"

namespace {

// One class serves every image operation: only the record type varies, and the operation is a
// plain function that receives the command to reach m_prm and the fill.
template <typename Prm>
class CCvCdImageOp : public CCnvCmd {
 public:
  using Operation = int (*)(CCvCdImageOp& self, ProgressRange& prog, CImgInf& work);
  CCvCdImageOp(int type, const CnvCmdEnv& env, Operation op) : CCnvCmd(type, env), m_op(op) {}

  CCmdStg* Params() override { return &m_prm; }
  // FillValue is protected; this wrapper makes it reachable from the operation functions outside
  // the class.
  RGBA Fill(const CImgInf& image) const { return FillValue(image); }

  Prm m_prm;

 protected:
  int Run(CImgInf& work, CnvProgressFn progress, intptr_t user, void* data) override {
    // Adapts the command's progress callback to the range; without a callback every step answers
    // 0, so nothing is ever aborted.
    ProgressRange prog([=](int percent) { return progress ? progress(percent, user, data) : 0; });
    const int rc = m_op(*this, prog, work);
    // Any code other than IMGRC_OK goes through FailWithCode, which sets the message and maps the
    // abort code to result 1.
    return rc == IMGRC_OK ? CNVRC_OK : FailWithCode(rc);
  }

 private:
  Operation m_op;
};

// Replaces `work` with the result an engine built in a second image.
template <typename Fn>
int IntoCopy(CImgInf& work, Fn&& engine) {
  // The engine writes into a fresh image, and work is replaced only when it reports success, so a
  // failure leaves work as it was.
  CImgInf dst;
  const int rc = engine(dst);
  if (rc == IMGRC_OK) work = std::move(dst);
  return rc;
}

int ToneAdjust(CCvCdImageOp<ToneAdjPrm>& self, ProgressRange& prog, CImgInf& work) {
  // The operation reads from a copy and writes into work; a copy whose image and palette counts
  // differ from work's is reported as a memory failure.
  const CImgInf src(work);
  if (src.ImgNum() + src.PalNum() != work.ImgNum() + work.PalNum()) return IMGRC_MEMORY;
  return ToneAdjustImage(&prog, src, work, self.m_prm, IMG_ALL, 0, nullptr);
}

int Scale(CCvCdImageOp<ScalingPrm>& self, ProgressRange& prog, CImgInf& work) {
  int w = 0, h = 0;
  // The target size is computed from the width and height of the level-0 image.
  if (!work.GetImgSize(0, w, h)) return IMGRC_ERROR;
  const OpSize size = self.m_prm.CalcSize(w, h);
  if (!size.ok) return IMGRC_ERROR;
  // Unlike the interactive command, a batch scaling to the same size still resamples.
  return IntoCopy(
      work, [&](CImgInf& dst) { return ScaleImage(&prog, self.m_prm, work, dst, size.width, size.height); });
}

int Canvas(CCvCdImageOp<ImgSizePrm>& self, ProgressRange& prog, CImgInf& work) {
  int w = 0, h = 0;
  if (!work.GetImgSize(0, w, h)) return IMGRC_ERROR;
  const OpSize size = self.m_prm.CalcSize(w, h);
  int offX = 0, offY = 0;
  // Both the new size and the offset of the old picture inside it must be computable, else the
  // command fails.
  if (!size.ok || !self.m_prm.CalcOffset(w, h, offX, offY)) return IMGRC_ERROR;
  // The fill is read from work before the new image is built, so a palette image fills with its
  // cell 0.
  const RGBA fill = self.Fill(work);
  return IntoCopy(work, [&](CImgInf& dst) {
    return CanvasResize(&prog, work, dst, size.width, size.height, offX, offY, self.m_prm.m_nLapMode, fill);
  });
}

int Rotate(CCvCdImageOp<ImgRotPrm>& self, ProgressRange& prog, CImgInf& work) {
  const RGBA fill = self.Fill(work);
  return IntoCopy(work, [&](CImgInf& dst) { return RotateImage(&prog, work, dst, self.m_prm, fill); });
}

int Shift(CCvCdImageOp<ImgShiftPrm>& self, ProgressRange& prog, CImgInf& work) {
  const RGBA fill = self.Fill(work);
  return IntoCopy(work, [&](CImgInf& dst) { return ShiftImage(&prog, work, dst, self.m_prm, fill); });
}

int Swizzle(CCvCdImageOp<SwizzlePrm>& self, ProgressRange&, CImgInf& work) {
  // The record's four source bytes are widened to ints for the image's own swizzle, which runs in
  // place without progress.
  const int sources[4] = {self.m_prm.m_bySrc[0], self.m_prm.m_bySrc[1], self.m_prm.m_bySrc[2],
                          self.m_prm.m_bySrc[3]};
  return work.Swizzle(sources) ? IMGRC_OK : IMGRC_ERROR;
}

int EdgeExtend(CCvCdImageOp<TrsEdgCoExtPrm>& self, ProgressRange& prog, CImgInf& work) {
  // The loop flags are stored as integers and passed on as booleans.
  return ExtendEdgeColours(&prog, work, self.m_prm.m_nExtPixNum, self.m_prm.m_bLoopLR != 0,
                           self.m_prm.m_bLoopUD != 0);
}

int Unify(CCvCdImageOp<UniTrsColPrm>& self, ProgressRange&, CImgInf& work) {
  // Passes IMG_ALL and PAL_ALL as the image and palette selections.
  return UnifyTransparentColour(work, self.m_prm, IMG_ALL, PAL_ALL);
}

int ChromaKey(CCvCdImageOp<ChromaKeyPrm>& self, ProgressRange& prog, CImgInf& work) {
  return ChromaKeyImage(&prog, work, self.m_prm, IMG_ALL, PAL_ALL);
}

template <typename Prm>
std::unique_ptr<CCnvCmd> Make(int type, const CnvCmdEnv& env, typename CCvCdImageOp<Prm>::Operation op) {
  return std::make_unique<CCvCdImageOp<Prm>>(type, env, op);
}

}  // namespace

std::unique_ptr<CCnvCmd> CreateImageOpCmd(int type, const CnvCmdEnv& env) {
  switch (type) {
    case CNVCMD_TONE_ADJ: return Make<ToneAdjPrm>(type, env, ToneAdjust);
    case CNVCMD_SCALING: return Make<ScalingPrm>(type, env, Scale);
    case CNVCMD_IMG_SIZE: return Make<ImgSizePrm>(type, env, Canvas);
    case CNVCMD_IMG_ROT: return Make<ImgRotPrm>(type, env, Rotate);
    case CNVCMD_IMG_SHIFT: return Make<ImgShiftPrm>(type, env, Shift);
    case CNVCMD_SWIZZLE: return Make<SwizzlePrm>(type, env, Swizzle);
    case CNVCMD_TRS_EDGE_EXT: return Make<TrsEdgCoExtPrm>(type, env, EdgeExtend);
    case CNVCMD_UNI_TRS_COL: return Make<UniTrsColPrm>(type, env, Unify);
    case CNVCMD_CHROMA_KEY: return Make<ChromaKeyPrm>(type, env, ChromaKey);
    // Every other type, including 0, 1..4, 9, 10 and 12, gives null here.
    default: return nullptr;
  }
}
