// The image operations as document edits: each runs its operation on the document's content,
// and only when it succeeds records one history step named after the command (the undo and
// redo records it needs), marks the document modified and refreshes the views. A failed or
// aborted operation leaves the content and the history as they were. Results are ImgResult
// codes; an operation that would change nothing records nothing and returns IMGRC_OK.
//
// The fill value is the pen colour for direct images and the pen palette cell (index in r) for
// palette images; `bank` is the bank the view shows, `level` a level number or IMG_ALL.
#pragma once

#include <string>
#include <vector>

#include "history/hist_mng.h"
#include "history/hist_target.h"
#include "imageops/composite.h"
#include "imageops/mipmaps.h"
#include "imageops/op_prms.h"
#include "imageops/progress_range.h"

// Command names (the history step names).
inline constexpr const char* kOpNameScale = "スケーリング";
inline constexpr const char* kOpNameCanvas = "画像サイズ";
inline constexpr const char* kOpNameRotate = "回転角度を指定";
inline constexpr const char* kOpNameShift = "画像シフト";
inline constexpr const char* kOpNameRot90R = "右90°回転";
inline constexpr const char* kOpNameRot90L = "左90°回転";
inline constexpr const char* kOpNameRot180 = "180°回転";
inline constexpr const char* kOpNameFlipH = "左右反転";
inline constexpr const char* kOpNameFlipV = "上下反転";
inline constexpr const char* kOpNameTone = "色調調整";
inline constexpr const char* kOpNameSwizzle = "スウィズル";
inline constexpr const char* kOpNameChromaKey = "クロマキー";
inline constexpr const char* kOpNameUnify = "完全透明部分の色統一";
inline constexpr const char* kOpNameEdgeExt = "完全透明境界カラー拡張";
inline constexpr const char* kOpNameMipCreate = "ミップマップを作成";
inline constexpr const char* kOpNameMipDiscard = "ミップマップを破棄";
inline constexpr const char* kOpNameComposite = "コンプレックス合成";
inline constexpr const char* kOpNameAlphaCreate = "アルファチャンネルを作成";
inline constexpr const char* kOpNameAlphaDiscard = "アルファチャンネルを破棄";
inline constexpr const char* kOpNameAlphaLoad = "アルファチャンネルの読み込み";
inline constexpr const char* kOpNameAlphaModify = "アルファ値を修正";
inline constexpr const char* kOpNameToDirect = "ダイレクトカラーに変換";
inline constexpr const char* kOpNameToGroup = "グルーピング画像に変換";

enum class TurnKind { kRot90R, kRot90L, kRot180, kFlipH, kFlipV };

// The view a mipmap command came from: its id (-1 none) and the level it showed, so that undo
// shows that level again and redo all levels.
struct MipViewState {
  int viewId = -1;
  int level = 0;
};

class ImageDocOps {
 public:
  ImageDocOps(IHistDocument& doc, CHistMng& hist) : m_doc(doc), m_hist(hist) {}

  int Scale(const ScalingPrm& prm, ProgressRange* prog);
  int CanvasSize(const ImgSizePrm& prm, RGBA fill, ProgressRange* prog);
  int Rotate(const ImgRotPrm& prm, RGBA fill, ProgressRange* prog);
  int Shift(const ImgShiftPrm& prm, RGBA fill, ProgressRange* prog);
  int Turn(TurnKind kind);

  int ToneAdjust(const ToneAdjPrm& prm, int bank, ProgressRange* prog);
  int Swizzle(const SwizzlePrm& prm, int bank);
  int ChromaKey(const ChromaKeyPrm& prm, int level, int bank, ProgressRange* prog);
  int UnifyTransparent(const UniTrsColPrm& prm, int level, int bank);
  int ExtendEdges(const TrsEdgCoExtPrm& prm, ProgressRange* prog);

  // In place: the image ends with `levels` levels (deeper ones removed, missing ones generated
  // from level 0 through `bank`; `run` runs the reduction of a palette image's new levels).
  int MipCreate(int levels, int bank, bool separate, ProgressRange* prog, MipViewState view = {},
                const MipReduceRunner& run = {});
  int MipDiscard(MipViewState view = {});

  // The composite of the files into the (palette) content; the report is the text to show.
  CompositeOutcome Composite(const std::vector<std::string>& paths, const CompositeLoader& load,
                             const CompositeOptions& options, bool& deleteUnused);

  int AlphaCreate();
  int AlphaDiscard();
  int AlphaLoad(const CImgInf& src, int channel, bool tile);
  // minAlpha = maxAlpha = -1: no clamping (the low 8 bits are kept).
  int AlphaModify(int percent, int offset, int minAlpha, int maxAlpha);
  int ConvertToDirect(int bank);
  int ConvertToGroup(int bank);

 private:
  // Records a whole-content step from the current content to `result`.
  int CommitReplace(const char* name, CImgInf&& result);
  void Finish(CHistScope& scope);
  // The view records around a change of the level count (none without a view).
  void AddViewBefore(const MipViewState& view);
  void AddViewAfter(const MipViewState& view);
  void ShowAllLevels(const MipViewState& view);

  IHistDocument& m_doc;
  CHistMng& m_hist;
};
