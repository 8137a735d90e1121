// The dialogs of the image menu's operations. Each edits a copy of its record and hands it back
// on OK (the record is validated then); Cancel leaves the record as it was. The image-related
// parts (current size, previews, the pen colour) are optional: without them the same dialogs
// serve the batch converter's command settings.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "imageops/op_prms.h"
#include "model/rgba.h"

class QWidget;

// The size of the level the command acts on, for the size dialogs' current-size line.
struct OpSizeInfo {
  int width = 0;
  int height = 0;
};

bool EditScaling(QWidget* parent, ScalingPrm& prm, const OpSizeInfo* current);
bool EditImageSize(QWidget* parent, ImgSizePrm& prm, const OpSizeInfo* current);
bool EditRotation(QWidget* parent, ImgRotPrm& prm);
bool EditShift(QWidget* parent, ImgShiftPrm& prm);

// Called with the record on every change while the preview is on, and with null when the
// preview is switched off (the document then shows its unchanged image again).
template <class Prm>
using PreviewFn = std::function<void(const Prm*)>;

bool EditToneAdjust(QWidget* parent, ToneAdjPrm& prm, const PreviewFn<ToneAdjPrm>& preview);
// offerAlpha: "A" is offered in the lists (always in the batch; on an image with alpha).
bool EditSwizzle(QWidget* parent, SwizzlePrm& prm, bool offerAlpha);
bool EditUnify(QWidget* parent, UniTrsColPrm& prm);
bool EditEdgeExtend(QWidget* parent, TrsEdgCoExtPrm& prm);

// What the chroma-key dialog may do with the document: absent in the batch.
struct ChromaKeyHooks {
  RGBA pen{0, 0, 0, 255};
  PreviewFn<ChromaKeyPrm> preview;
  // Switches the view's display mode (VIEWMODE_RGB, _ALPHA, _BLEND).
  std::function<void(int mode)> display;
};
bool EditChromaKey(QWidget* parent, ChromaKeyPrm& prm, const ChromaKeyHooks* hooks);

// The mipmap dialog's fields; the check boxes persist for the program run.
struct MipmapChoice {
  int entry = -1;         // chosen list entry: level entry + 1 is the deepest wanted
  bool newWindow = true;  // "新しいウィンドウを作成する"
  bool separate = true;   // "完全透明を分離してフィルタ処理する"
  // Set by the command before opening.
  int baseLevel = 0;
  int levelsFromBase = 1;  // levels that exist from the base level on
  int baseWidth = 0, baseHeight = 0;
  bool hasAlpha = false;
};
// The list texts of the dialog (one per level 1..MaxMipLevels of the base size).
std::vector<std::string> MipmapEntryTexts(const MipmapChoice& choice);
bool AskMipmap(QWidget* parent, MipmapChoice& choice);

// The complex composite's options: false on Cancel.
bool AskCompositeOptions(QWidget* parent, bool& deleteUnused);

// The alpha-load dialog: channel 0..3 and tile; the choices persist for the program run.
struct AlphaLoadChoice {
  int channel = 0;
  bool tile = true;
  // Set by the command before opening.
  bool sourceHasAlpha = false;
  bool sourceSmaller = false;
};
bool AskAlphaLoad(QWidget* parent, AlphaLoadChoice& choice);

// The alpha-modify dialog's choices and edits (persist for the program run).
struct AlphaModifyChoice {
  int scale = 0;  // 0 none, 1 half, 2 double, 3 the edit
  int scaleValue = 100;
  int offset = 0;  // 0 none, 1 the edit
  int offsetValue = 0;
  int clamp = 0;  // 0 0..255, 1 0..128, 2 none (8-bit mask), 3 the edits
  int clampA = 0, clampB = 255;
  // The values handed to the alpha modification.
  int Percent() const;
  int Offset() const;
  int MinAlpha() const;
  int MaxAlpha() const;
};
bool AskAlphaModify(QWidget* parent, AlphaModifyChoice& choice);
