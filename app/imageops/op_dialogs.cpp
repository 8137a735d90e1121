// The image-operation settings dialogs of the batch converter: the image menu's dialogs opened
// on a record without an image (no preview, no current size, no pen colour; the swizzle lists
// all offer "A").
#include "app/imageops/op_dialogs.h"

#include "app/imageops/image_op_dialogs.h"
#include "batch/cnv_cmd.h"

namespace {

template <class Prm, class Edit>
bool EditAs(CCmdStg& record, Edit&& edit) {
  auto* prm = dynamic_cast<Prm*>(&record);
  return prm && edit(*prm);
}

}  // namespace

bool EditOpRecord(QWidget* parent, AppContext&, int cnvType, CCmdStg& record) {
  switch (cnvType) {
    case CNVCMD_TONE_ADJ:
      return EditAs<ToneAdjPrm>(record, [&](ToneAdjPrm& p) { return EditToneAdjust(parent, p, {}); });
    case CNVCMD_SCALING:
      return EditAs<ScalingPrm>(record, [&](ScalingPrm& p) { return EditScaling(parent, p, nullptr); });
    case CNVCMD_IMG_SIZE:
      return EditAs<ImgSizePrm>(record, [&](ImgSizePrm& p) { return EditImageSize(parent, p, nullptr); });
    case CNVCMD_IMG_ROT:
      return EditAs<ImgRotPrm>(record, [&](ImgRotPrm& p) { return EditRotation(parent, p); });
    case CNVCMD_IMG_SHIFT:
      return EditAs<ImgShiftPrm>(record, [&](ImgShiftPrm& p) { return EditShift(parent, p); });
    case CNVCMD_SWIZZLE:
      return EditAs<SwizzlePrm>(record, [&](SwizzlePrm& p) { return EditSwizzle(parent, p, true); });
    case CNVCMD_TRS_EDGE_EXT:
      return EditAs<TrsEdgCoExtPrm>(record, [&](TrsEdgCoExtPrm& p) { return EditEdgeExtend(parent, p); });
    case CNVCMD_UNI_TRS_COL:
      return EditAs<UniTrsColPrm>(record, [&](UniTrsColPrm& p) { return EditUnify(parent, p); });
    case CNVCMD_CHROMA_KEY:
      return EditAs<ChromaKeyPrm>(record, [&](ChromaKeyPrm& p) { return EditChromaKey(parent, p, nullptr); });
    default: return false;
  }
}
