// The image menu's view commands.
#include "app/imageops/view_image_commands.h"

#include <QApplication>
#include <QFileInfo>
#include <algorithm>
#include <cmath>

#include "app/frame/app_context.h"
#include "app/frame/app_dialogs.h"
#include "app/frame/main_window.h"
#include "app/imageops/image_op_dialogs.h"
#include "app/imageops/image_op_memory.h"
#include "app/imageops/op_progress_dialog.h"
#include "app/reduce/col_rdct_progress_dialog.h"
#include "app/view/image_view.h"
#include "document/doc_ui.h"
#include "document/quovo_doc.h"
#include "document/quovo_doc_mng.h"
#include "formats/filter_list.h"
#include "formats/host_result.h"
#include "imageops/colour_ops.h"
#include "imageops/doc_ops.h"
#include "imageops/mipmaps.h"
#include "model/result_text.h"
#include "platform/message_box.h"
#include "shell/command_ids.h"
#include "shell/view_render.h"

namespace {

// An image the operations may change: every level valid, not a palette alone.
bool EditableImage(const CImgInf& img) {
  // Requires a valid image with every level valid that is not a palette alone.
  return img.IsValid() && !img.IsPalOnly() && img.IsImgValid(IMG_ALL);
}
bool DirectImage(const CImgInf& img) { return EditableImage(img) && img.GetImgType(0) == IMGTYPE_DIR; }
bool PaletteImage(const CImgInf& img) { return EditableImage(img) && img.GetImgType(0) == IMGTYPE_IDX; }

class ImageCommands : public ICommandTarget {
 public:
  ImageCommands(ImageView& view, AppContext& app) : m_view(view), m_app(app) {}

  bool OnCommand(int id) override;
  bool OnUpdateCommand(int id, CmdUi& ui) override;

 private:
  CQuovoDoc& Doc() const { return m_view.Document(); }
  const CImgInf& Img() const { return m_view.Document().m_imgInf; }
  // A new ImageDocOps over the document and its history for each call.
  ImageDocOps Ops() const { return ImageDocOps(Doc(), Doc().m_histMng); }
  // The fill of the new area: the pen colour, or the pen's palette cell for palette images.
  RGBA Fill() const;
  int Bank() const { return m_view.CurrentBank(); }
  // The mipmap base level: all levels count as level 0, a level beyond the last as the last.
  int BaseLevel() const;
  bool Enabled(int id) const;

  void Scale();
  void CanvasSize();
  void Rotate();
  void Shift();
  void Tone();
  void Swizzle();
  void ChromaKey();
  void Unify();
  void EdgeExtend();
  void MipCreate();
  void Composite();
  void AlphaLoad();
  void AlphaModify();

  ImageView& m_view;
  AppContext& m_app;
};

// Keeps the document's image while a dialog previews into it, and puts it back when the preview
// ends or the dialog closes. The history is never touched.
class DocPreview {
 public:
  explicit DocPreview(CQuovoDoc& doc) : m_doc(doc), m_kept(doc.m_imgInf) {}
  ~DocPreview() { Restore(); }
  DocPreview(const DocPreview&) = delete;
  DocPreview& operator=(const DocPreview&) = delete;

  // The kept image, changed by `op`, is shown in the document.
  template <class Op>
  void Show(Op&& op) {
    CImgInf& img = m_doc.m_imgInf;
    img = m_kept;
    m_changed = true;
    if (op(img) != IMGRC_OK) img = m_kept;
    m_doc.UpdateAllViews();
  }
  void Restore() {
    if (!m_changed) return;
    m_doc.m_imgInf = m_kept;
    m_changed = false;
    m_doc.UpdateAllViews();
  }
  const CImgInf& Kept() const { return m_kept; }

 private:
  CQuovoDoc& m_doc;
  CImgInf m_kept;
  bool m_changed = false;
};

// For a palette image the pen's palette index travels in the first channel, a negative index
// becoming 0; for a direct image it is the pen colour.
RGBA ImageCommands::Fill() const {
  const ToolState& tools = m_app.Tools();
  if (Img().GetImgType(0) == IMGTYPE_IDX)
    return RGBA{uint8_t(tools.penIndex >= 0 ? tools.penIndex : 0), 0, 0, 0};
  return tools.pen;
}

// For example the current level 5 in a 3-level image gives 2.
int ImageCommands::BaseLevel() const {
  const int level = m_view.CurrentLevel();
  if (level == IMG_ALL || level < 0) return 0;
  return std::min(level, Img().ImgNum() - 1);
}

// Scaling and canvas size take single-level images only; mipmap creation needs a base larger than
// 1 × 1 in both directions that MaxMipLevels can still halve.
bool ImageCommands::Enabled(int id) const {
  const CImgInf& img = Img();
  const bool editable = EditableImage(img);
  switch (id) {
    case CMD_SCALING:
    case CMD_IMAGE_SIZE: return editable && img.ImgNum() <= 1;
    case CMD_ROT_ANGLE:
    case CMD_IMAGE_SHIFT:
    case CMD_ROT_RIGHT:
    case CMD_ROT_LEFT:
    case CMD_ROT_180:
    case CMD_FLIP_H:
    case CMD_FLIP_V:
    case CMD_TONE_ADJUST:
    case CMD_SWIZZLE:
    case CMD_CHROMA_KEY:
    case CMD_CONV_GROUP: return editable;
    case CMD_UNIFY_TRANSPARENT: return editable && img.HasAlpha();
    case CMD_EDGE_EXTEND: return DirectImage(img) && img.HasAlpha();
    case CMD_MIPMAP_CREATE: {
      if (!editable) return false;
      const CImgDatIf& base = img.m_aryImg[size_t(BaseLevel())];
      return base.m_nWidth > 1 && base.m_nHeight > 1 && MaxMipLevels(base.m_nWidth, base.m_nHeight) > 0;
    }
    case CMD_MIPMAP_DISCARD: return editable && img.ImgNum() >= 2;
    case CMD_COMPLEX_COMPOSITE: return PaletteImage(img) && img.PalNum() < kMaxBanks;
    case CMD_ALPHA_CREATE: return img.IsValid() && !img.HasAlpha();
    case CMD_ALPHA_DISCARD:
    case CMD_ALPHA_MODIFY: return img.IsValid() && img.HasAlpha();
    case CMD_ALPHA_LOAD: return DirectImage(img);
    case CMD_CONV_DIRECT: return PaletteImage(img);
    default: return false;
  }
}

// Returns true for each id this target claims, with its enabled state; other ids are left to other
// targets.
bool ImageCommands::OnUpdateCommand(int id, CmdUi& ui) {
  switch (id) {
    case CMD_SCALING:
    case CMD_IMAGE_SIZE:
    case CMD_ROT_ANGLE:
    case CMD_IMAGE_SHIFT:
    case CMD_ROT_RIGHT:
    case CMD_ROT_LEFT:
    case CMD_ROT_180:
    case CMD_FLIP_H:
    case CMD_FLIP_V:
    case CMD_TONE_ADJUST:
    case CMD_SWIZZLE:
    case CMD_CHROMA_KEY:
    case CMD_UNIFY_TRANSPARENT:
    case CMD_EDGE_EXTEND:
    case CMD_MIPMAP_CREATE:
    case CMD_MIPMAP_DISCARD:
    case CMD_COMPLEX_COMPOSITE:
    case CMD_ALPHA_CREATE:
    case CMD_ALPHA_DISCARD:
    case CMD_ALPHA_LOAD:
    case CMD_ALPHA_MODIFY:
    case CMD_CONV_DIRECT:
    case CMD_CONV_GROUP: ui.enabled = Enabled(id); return true;
    default: return false;
  }
}

// The state is checked again, since a shortcut may arrive when the menu item would be disabled.
bool ImageCommands::OnCommand(int id) {
  CmdUi ui;
  if (!OnUpdateCommand(id, ui)) return false;
  // A command whose condition no longer holds does nothing.
  if (!ui.enabled) return true;
  switch (id) {
    case CMD_SCALING: Scale(); break;
    case CMD_IMAGE_SIZE: CanvasSize(); break;
    case CMD_ROT_ANGLE: Rotate(); break;
    case CMD_IMAGE_SHIFT: Shift(); break;
    case CMD_ROT_RIGHT: Ops().Turn(TurnKind::kRot90R); break;
    case CMD_ROT_LEFT: Ops().Turn(TurnKind::kRot90L); break;
    case CMD_ROT_180: Ops().Turn(TurnKind::kRot180); break;
    case CMD_FLIP_H: Ops().Turn(TurnKind::kFlipH); break;
    case CMD_FLIP_V: Ops().Turn(TurnKind::kFlipV); break;
    case CMD_TONE_ADJUST: Tone(); break;
    case CMD_SWIZZLE: Swizzle(); break;
    case CMD_CHROMA_KEY: ChromaKey(); break;
    case CMD_UNIFY_TRANSPARENT: Unify(); break;
    case CMD_EDGE_EXTEND: EdgeExtend(); break;
    case CMD_MIPMAP_CREATE: MipCreate(); break;
    // The view id and level go with the discard so the view can be brought to a level that still
    // exists.
    case CMD_MIPMAP_DISCARD: Ops().MipDiscard({m_view.ViewId(), m_view.CurrentLevel()}); break;
    case CMD_COMPLEX_COMPOSITE: Composite(); break;
    case CMD_ALPHA_CREATE:
      // After a new alpha channel is made, drawing switches to the RGBA channel.
      if (Ops().AlphaCreate() == IMGRC_OK) m_app.Tools().channel = CMD_DRAWCH_RGBA;
      break;
    case CMD_ALPHA_DISCARD: Ops().AlphaDiscard(); break;
    case CMD_ALPHA_LOAD: AlphaLoad(); break;
    case CMD_ALPHA_MODIFY: AlphaModify(); break;
    case CMD_CONV_DIRECT: Ops().ConvertToDirect(Bank()); break;
    case CMD_CONV_GROUP: Ops().ConvertToGroup(Bank()); break;
    default: break;
  }
  return true;
}

// The defaults are saved even when the size does not change; e.g. 100 % of a 640 × 480 image gives
// 640 × 480 and no operation runs.
void ImageCommands::Scale() {
  ScalingPrm prm;
  prm.LoadAppDefault(&m_app.Store());
  const CImgDatIf& p = Img().m_aryImg[0];
  const OpSizeInfo size{p.m_nWidth, p.m_nHeight};
  if (!EditScaling(&m_view, prm, &size)) return;
  prm.SaveAppDefault(&m_app.Store());
  const OpSize to = prm.CalcSize(size.width, size.height);
  if (to.width == size.width && to.height == size.height) return;
  RunWithProgress(&m_view, "スケーリング", "スケーリング処理中",
                  [&](ProgressRange* prog) { return Ops().Scale(prm, prog); });
}

void ImageCommands::CanvasSize() {
  ImgSizePrm prm;
  prm.LoadAppDefault(&m_app.Store());
  const CImgDatIf& p = Img().m_aryImg[0];
  const OpSizeInfo size{p.m_nWidth, p.m_nHeight};
  if (!EditImageSize(&m_view, prm, &size)) return;
  prm.SaveAppDefault(&m_app.Store());
  // No progress dialog; a null reporter is passed.
  Ops().CanvasSize(prm, Fill(), nullptr);
}

void ImageCommands::Rotate() {
  ImgRotPrm prm;
  prm.LoadAppDefault(&m_app.Store());
  if (!EditRotation(&m_view, prm)) return;
  prm.SaveAppDefault(&m_app.Store());
  // A zero effective angle changes nothing, so no operation runs.
  if (prm.EffectiveAngle() == 0.0) return;
  // The fill is read before the work so the lambda uses one value throughout.
  const RGBA fill = Fill();
  RunWithProgress(&m_view, "回転", "回転処理中",
                  [&](ProgressRange* prog) { return Ops().Rotate(prm, fill, prog); });
}

void ImageCommands::Shift() {
  ImgShiftPrm prm;
  prm.LoadAppDefault(&m_app.Store());
  if (!EditShift(&m_view, prm)) return;
  prm.SaveAppDefault(&m_app.Store());
  // Both distances below 0.0001 pixels count as no shift.
  if (std::fabs(prm.m_dShiftX) < 0.0001 && std::fabs(prm.m_dShiftY) < 0.0001) return;
  const RGBA fill = Fill();
  RunWithProgress(&m_view, "画像シフト", "画像シフト処理中",
                  [&](ProgressRange* prog) { return Ops().Shift(prm, fill, prog); });
}

void ImageCommands::Tone() {
  ToneAdjPrm prm;
  prm.LoadAppDefault(&m_app.Store());
  // The bank is read once so the preview and the command use the same bank.
  const int bank = Bank();
  bool ok = false;
  {
    // The scope ends before the real operation, so the destructor has put back the kept image
    // before ToneAdjust records its history.
    DocPreview preview(Doc());
    ok = EditToneAdjust(&m_view, prm, [&](const ToneAdjPrm* p) {
      // A null record means the preview was turned off: the kept image is shown again.
      if (!p) return preview.Restore();
      // The preview shows what the command makes: the view's bank of a palette image, every
      // level of a direct image.
      preview.Show([&](CImgInf& img) {
        // Reads from the kept image and writes into the document's image, so previews never stack.
        return ToneAdjustImage(nullptr, preview.Kept(), img, *p, IMG_ALL, bank, nullptr);
      });
    });
  }
  if (!ok) return;
  prm.SaveAppDefault(&m_app.Store());
  RunWithProgress(&m_view, "色調調整", "色調調整処理中",
                  [&](ProgressRange* prog) { return Ops().ToneAdjust(prm, bank, prog); });
}

void ImageCommands::Swizzle() {
  SwizzlePrm prm;
  prm.LoadAppDefault(&m_app.Store());
  if (!EditSwizzle(&m_view, prm, Img().HasAlpha())) return;
  prm.SaveAppDefault(&m_app.Store());
  Ops().Swizzle(prm, Bank());
}

void ImageCommands::ChromaKey() {
  ChromaKeyPrm prm;
  prm.LoadAppDefault(&m_app.Store());
  const int level = m_view.CurrentLevel();
  const int bank = Bank();
  // The dialog may change the display through hooks.display; this is the mode to return to.
  const int mode = m_view.State().displayMode;
  bool ok = false;
  {
    DocPreview preview(Doc());
    ChromaKeyHooks hooks;
    hooks.pen = m_app.Tools().pen;
    hooks.preview = [&](const ChromaKeyPrm* p) {
      if (!p) return preview.Restore();
      preview.Show([&](CImgInf& img) { return ChromaKeyImage(nullptr, img, *p, level, bank); });
    };
    // The display mode index is an offset from the RGB view command.
    hooks.display = [this](int m) { m_view.OnCommand(CMD_VIEW_RGB + m); };
    ok = EditChromaKey(&m_view, prm, &hooks);
  }
  // The view shows the display it had before the dialog.
  if (m_view.State().displayMode != mode) m_view.OnCommand(CMD_VIEW_RGB + mode);
  if (!ok) return;
  prm.SaveAppDefault(&m_app.Store());
  // The key's result is its alpha: a view showing colours only changes to the blend over the
  // background, which shows it.
  if (Ops().ChromaKey(prm, level, bank, nullptr) == IMGRC_OK && m_view.State().displayMode == VIEWMODE_RGB)
    m_view.OnCommand(CMD_VIEW_BLEND);
}

void ImageCommands::Unify() {
  UniTrsColPrm prm;
  prm.LoadAppDefault(&m_app.Store());
  if (!EditUnify(&m_view, prm)) return;
  prm.SaveAppDefault(&m_app.Store());
  Ops().UnifyTransparent(prm, m_view.CurrentLevel(), Bank());
}

void ImageCommands::EdgeExtend() {
  TrsEdgCoExtPrm prm;
  prm.LoadAppDefault(&m_app.Store());
  if (!EditEdgeExtend(&m_view, prm)) return;
  prm.SaveAppDefault(&m_app.Store());
  RunWithProgress(&m_view, "完全透明境界カラー拡張", "完全透明境界カラー拡張処理中",
                  [&](ProgressRange* prog) { return Ops().ExtendEdges(prm, prog); });
}

// The remembered choice is copied, filled with the base level's facts and asked; newWindow is
// remembered only when the base is level 0, separate always.
void ImageCommands::MipCreate() {
  const CImgInf& img = Img();
  MipmapChoice& memory = m_app.ImageOps().mipmap;
  MipmapChoice choice = memory;
  choice.baseLevel = BaseLevel();
  choice.levelsFromBase = img.ImgNum() - choice.baseLevel;
  choice.baseWidth = img.m_aryImg[size_t(choice.baseLevel)].m_nWidth;
  choice.baseHeight = img.m_aryImg[size_t(choice.baseLevel)].m_nHeight;
  choice.hasAlpha = img.HasAlpha();
  if (!AskMipmap(&m_view, choice)) return;
  if (choice.baseLevel == 0) memory.newWindow = choice.newWindow;
  memory.separate = choice.separate;
  // For example entry 0 wants 2 levels: the base and one more.
  const int wanted = choice.entry + 2;  // levels from the base level on
  const int bank = Bank();
  // New levels of a palette image are mapped onto the bank by a reduction with its own dialog.
  MipReduceRunner run;
  // Direct images leave the runner empty.
  if (img.GetImgType(0) == IMGTYPE_IDX) run = ColRdctRunner(&m_view, true);
  if (!choice.newWindow) {
    // The wanted count is already there, so nothing changes.
    if (img.ImgNum() == wanted) return;
    RunWithProgress(&m_view, "ミップマップ作成", "ミップマップ作成処理中", [&](ProgressRange* prog) {
      return Ops().MipCreate(wanted, bank, choice.separate, prog, {m_view.ViewId(), m_view.CurrentLevel()},
                             run);
    });
    return;
  }
  // A new window: the levels from the base on and every bank, without important regions.
  CImgInf result;
  // Copies at most `wanted` levels from the base on with every bank; a failed copy ends the
  // command.
  if (!result.CopyFrom(img, choice.baseLevel, std::min(wanted, choice.levelsFromBase), 0, kMaxBanks)) return;
  result.m_impRct = CImpRctAry{};
  // Missing levels are generated from the current count up to wanted - 1.
  if (result.ImgNum() < wanted) {
    const int rc =
        RunWithProgress(&m_view, "ミップマップ作成", "ミップマップ作成処理中", [&](ProgressRange* prog) {
          return GenerateMipLevels(prog, result, result.ImgNum(), wanted - 1, bank, choice.separate, nullptr,
                                   run);
        });
    if (rc != IMGRC_OK) return;
  }
  // With no main window there is nowhere to open the result, so it is dropped.
  auto* window = qobject_cast<MainWindow*>(m_view.window());
  if (!window) return;
  CQuovoDoc* doc = Doc().CreateSibling();
  doc->m_imgInf = std::move(result);
  window->OpenFrame(*doc);
}

void ImageCommands::Composite() {
  // Without a dialogs provider nothing can be asked, so the command does nothing.
  IAppDialogs* dialogs = m_app.Dialogs();
  if (!dialogs) return;
  ImageOpMemory& memory = m_app.ImageOps();
  CFltrInfList list(m_app.Plugins());
  list.Build(kKindLoad, nullptr, 0, 0);
  int filter = memory.compositeFilter;
  std::vector<std::string> paths;
  // A cancelled dialog or no selected path ends the command; the filter is remembered only after a
  // choice.
  if (!dialogs->AskOpenPaths(list, filter, paths, memory.compositeFolder) || paths.empty()) return;
  memory.compositeFilter = filter;
  // The loader index is taken from the chosen filter item and used for every file.
  const int loader = list.IndexOfItem(filter);
  CPluginMng& plugins = m_app.Plugins();
  // Each file is read on the documents' runner (a worker in the desktop program) like a
  // document; the composing itself, and the options asked after the first file, stay here.
  IFileOpRunner* runner = m_app.Docs().FileOpRunner();
  // Returns true on success; on failure `error` gets the plug-in's text for the code.
  const auto load = [&](const std::string& path, CImgInf& image, std::string& error) {
    int rc = PIRC_ERROR;
    RunFileOp(runner, [&] { rc = plugins.Load(path, image, false, loader); });
    if (rc != PIRC_OK) error = plugins.ErrorText(rc);
    return rc == PIRC_OK;
  };
  bool confirmed = false;  // the options dialog was answered OK
  // The wait cursor is lifted while the options dialog is open and set again after; `confirmed`
  // records the answer for the memory update below.
  const auto options = [&](bool& deleteUnused) {
    QApplication::restoreOverrideCursor();
    confirmed = AskCompositeOptions(&m_view, deleteUnused);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    return confirmed;
  };
  bool deleteUnused = memory.compositeDeleteUnused;
  QApplication::setOverrideCursor(Qt::WaitCursor);
  const CompositeOutcome out = Ops().Composite(paths, load, options, deleteUnused);
  QApplication::restoreOverrideCursor();
  // The option and the folder of the first file (in composing order) are kept once the options
  // were confirmed; the next composite's file dialog starts in that folder.
  if (confirmed) {
    memory.compositeDeleteUnused = deleteUnused;
    // The paths are sorted without case, so the front is the first file in composing order.
    SortPathsNoCase(paths);
    memory.compositeFolder = QFileInfo(QString::fromStdString(paths.front())).absolutePath().toStdString();
  }
  // Any text the composite collected is shown once as a warning.
  if (!out.report.empty()) m_app.Messages().Show(out.report, "", MSG_OK | MSG_ICONWARNING);
}

void ImageCommands::AlphaLoad() {
  IAppDialogs* dialogs = m_app.Dialogs();
  if (!dialogs) return;
  ImageOpMemory& memory = m_app.ImageOps();
  CFltrInfList list(m_app.Plugins());
  list.Build(kKindLoad, nullptr, 0, 0);
  int filter = memory.alphaFilter;
  std::vector<std::string> paths;
  if (!dialogs->AskOpenPaths(list, filter, paths, memory.alphaPath) || paths.empty()) return;
  memory.alphaFilter = filter;
  // The first path is remembered so the next file dialog starts from it.
  memory.alphaPath = paths.front();
  CPluginMng& plugins = m_app.Plugins();
  CImgInf src;
  // Read on the documents' runner like a document; the alpha changes here afterwards.
  int rc = PIRC_ERROR;
  RunFileOp(m_app.Docs().FileOpRunner(),
            [&] { rc = plugins.Load(paths.front(), src, false, list.IndexOfItem(filter)); });
  if (rc != PIRC_OK) {
    plugins.ShowError(paths.front(), rc);
    return;
  }
  // A file that gave no image or only a palette is refused with a message.
  if (!src.IsValid() || src.IsPalOnly()) {
    m_app.Messages().Show("画像が存在しません", "", MSG_OK | MSG_ICONWARNING);
    return;
  }
  AlphaLoadChoice choice = memory.alphaLoad;
  const CImgDatIf& a = src.m_aryImg[0];
  const CImgDatIf& b = Img().m_aryImg[0];
  choice.sourceHasAlpha = src.HasAlpha();
  // Smaller in either direction counts: 64 × 128 against 128 × 64 is smaller.
  choice.sourceSmaller = a.m_nWidth < b.m_nWidth || a.m_nHeight < b.m_nHeight;
  if (!AskAlphaLoad(&m_view, choice)) return;
  // Only the channel and tile choices are remembered; the source facts are recomputed on each
  // load.
  memory.alphaLoad.channel = choice.channel;
  memory.alphaLoad.tile = choice.tile;
  Ops().AlphaLoad(src, choice.channel, choice.tile);
}

void ImageCommands::AlphaModify() {
  // The dialog works on the remembered choice itself, not on a copy.
  AlphaModifyChoice& choice = m_app.ImageOps().alphaModify;
  if (!AskAlphaModify(&m_view, choice)) return;
  Ops().AlphaModify(choice.Percent(), choice.Offset(), choice.MinAlpha(), choice.MaxAlpha());
}

}  // namespace

// The returned target holds references to the view and the context, which must outlive it.
std::unique_ptr<ICommandTarget> MakeImageCommands(ImageView& view, AppContext& app) {
  return std::make_unique<ImageCommands>(view, app);
}
