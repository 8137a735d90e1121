// The palette window: attaching to the active view, the palette commands with their dialogs
// and previews, and the drags that leave the grid and the bank bar.
#include "app/palette/palette_window.h"

#include <QDrag>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <memory>

#include "app/frame/app_context.h"
#include "app/frame/app_dialogs.h"
#include "app/frame/command_actions.h"
#include "app/frame/main_window.h"
#include "app/frame/qt_clipboard.h"
#include "app/palette/bank_bar.h"
#include "app/palette/pal_panel_widget.h"
#include "app/view/image_view.h"
#include "app/view/info_window.h"
#include "app/view/tool_window.h"
#include "document/quovo_doc.h"
#include "editing/bank_edit.h"
#include "editing/edit_record.h"
#include "editing/pal_cmd_names.h"
#include "formats/filter_list.h"
#include "model/default_colour.h"
#include "model/img_inf.h"
#include "platform/message_box.h"
#include "shell/command_ids.h"

namespace {

// The colours of one bank, kept while a dialog previews into it.
class BankBackup {
 public:
  BankBackup(CImgInf& img, int bank) : m_img(img), m_bank(bank) {
    // The whole capacity is kept, not just the used colours; a bank missing at this point leaves
    // the backup empty.
    if (const CPalDatIf* p = img.Pal(bank)) m_cols.assign(p->m_pCol, p->m_pCol + p->Capacity());
  }
  void Restore() const {
    CPalDatIf* p = m_img.Pal(m_bank);
    // Nothing is written unless the bank still exists with the same capacity. Each preview
    // restores first, so previews never stack on one another.
    if (p && p->Capacity() == int(m_cols.size())) std::copy(m_cols.begin(), m_cols.end(), p->m_pCol);
  }

 private:
  CImgInf& m_img;
  int m_bank;
  std::vector<RGBA> m_cols;
};

}  // namespace

PaletteWindow::PaletteWindow(MainWindow& main)
    : QDockWidget(QStringLiteral("パレット"), &main), m_main(main) {
  setObjectName(QStringLiteral("paletteWindow"));
  setFeatures(QDockWidget::DockWidgetClosable | QDockWidget::DockWidgetMovable |
              QDockWidget::DockWidgetFloatable);
  auto* body = new QWidget(this);
  auto* box = new QVBoxLayout(body);
  box->setContentsMargins(4, 4, 4, 4);
  box->setSpacing(0);
  m_banks = new BankBar(*this);
  m_grid = new PalGridWidget(*this);
  m_selInfo = new QLabel(body);
  m_selInfo->setObjectName(QStringLiteral("palSelInfo"));
  box->addWidget(m_banks);
  box->addWidget(m_grid);
  box->addSpacing(4);
  box->addWidget(m_selInfo);
  box->addStretch();
  // The grid width plus the 4-pixel margins on both sides.
  body->setFixedWidth(m_grid->width() + 8);
  // A short main window scrolls the panel instead of growing to hold it.
  auto* scroll = new QScrollArea(this);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll->setWidget(body);
  // Room is left for the vertical scroll bar, because horizontal scrolling is switched off.
  scroll->setMinimumWidth(body->width() + scroll->verticalScrollBar()->sizeHint().width());
  setWidget(scroll);
  // A bank change in the panel reaches the view only when the view shows the panel's document.
  m_panel.m_onBankChanged = [this](int bank) {
    if (m_view && &m_view->Document() == m_panel.Doc()) m_view->SetBank(bank);
  };
  // The check mark of CMD_WND_PAL follows the dock's visibility.
  connect(this, &QDockWidget::visibilityChanged, this, [this] { m_main.UpdateCommands(); });
}

PaletteWindow::~PaletteWindow() { m_panel.Detach(); }

void PaletteWindow::Attach(ImageView* view) {
  if (!view) {
    m_view = nullptr;
    if (m_panel.IsAttached()) m_panel.Detach();
    Redraw();
    return;
  }
  m_view = view;
  CQuovoDoc* doc = &view->Document();
  // A new document attaches at the view's bank; the same document on another bank forces a bank
  // switch; otherwise the panel only refreshes.
  if (m_panel.Doc() != doc)
    m_panel.Attach(doc, view->CurrentBank());
  else if (view->CurrentBank() != m_panel.CurBank())
    m_panel.SetCurBankForce(view->CurrentBank(), false);
  else
    m_panel.Refresh();
  Redraw();
}

void PaletteWindow::Shutdown() {
  // Disconnecting first stops the visibilityChanged handler from calling into the main window
  // during shutdown.
  disconnect(this, nullptr, nullptr, nullptr);
  Attach(nullptr);
}

void PaletteWindow::DocumentClosing(CQuovoDoc* doc) {
  // Both references to the closing document are dropped, so the drag origin never points at a
  // closed document.
  if (m_panel.Doc() == doc) Attach(nullptr);
  if (m_dragOrigin == doc) m_dragOrigin = nullptr;
}

int PaletteWindow::DispMode() const {
  const CImgInf* img = m_panel.Content();
  // The chosen mode survives images without alpha but is reported as 0 for them.
  return img && img->HasAlpha() ? m_dispMode : 0;
}

bool PaletteWindow::Usable() const { return m_panel.IsAttached() && m_panel.HasPalette(); }

void PaletteWindow::Redraw() {
  m_grid->update();
  m_banks->update();
  // The selection label is empty while the panel is unusable.
  m_selInfo->setText(Usable() ? QString::fromStdString(PalSelectionInfo(m_panel.Sel().Count())) : QString());
}

void PaletteWindow::Changed() {
  m_panel.Refresh();
  if (CQuovoDoc* doc = m_panel.Doc()) doc->UpdateAllViews();
  Redraw();
  m_main.UpdateCommands();
}

void PaletteWindow::ShowHoverEntry(int entry) {
  InfoWindow* info = m_main.Info();
  if (!info) return;
  if (entry < 0 || !Usable()) {
    info->Clear();
    return;
  }
  info->ShowPaletteEntry(PaletteEntryInfoFields(*m_panel.Content(), m_panel.CurBank(), entry),
                         QString::fromStdString(PalSelectionInfo(m_panel.Sel().Count())));
}

Qt::DropAction PaletteWindow::RunDrag(QMimeData* data, QWidget* source) {
  // The origin is set only for the drag's duration; a drop on this window's grid compares it with
  // the panel's document to choose between copy and move.
  m_dragOrigin = m_panel.Doc();
  Qt::DropAction action;
  // A runner, when set, receives the data while the unique_ptr owns it, and the data is deleted
  // when the runner returns; otherwise QDrag runs with copy as the default action.
  if (m_dragRunner) {
    std::unique_ptr<QMimeData> owned(data);
    action = m_dragRunner(data, source);
  } else {
    auto* drag = new QDrag(source);
    drag->setMimeData(data);
    action = drag->exec(Qt::CopyAction | Qt::MoveAction, Qt::CopyAction);
  }
  m_dragOrigin = nullptr;
  return action;
}

bool PaletteWindow::IsPaletteDrag(const QMimeData* data) {
  return MimeHasFormat(data, kClipFmtPalCol) || MimeHasFormat(data, kClipFmtPalBnk);
}

void PaletteWindow::TakePenFrom(int entry) {
  const CImgInf* img = m_panel.Content();
  const CPalDatIf* bank = img ? img->Pal(m_panel.CurBank()) : nullptr;
  if (!bank || entry < 0 || entry >= m_panel.ColNum()) return;
  ToolState& tools = m_main.App().Tools();
  tools.pen = bank->m_pCol[entry];
  // Images without alpha always give an opaque pen.
  if (!img->HasAlpha()) tools.pen.a = OpaqueAlpha();
  tools.penIndex = entry;
  // The tool window shows every change of pen.
  if (ToolWindow* t = m_main.Tools()) t->Refresh();
}

void PaletteWindow::PopupMenu(const QPoint& globalPos) {
  m_main.UpdateCommands();
  std::unique_ptr<QMenu> menu(m_main.Actions().BuildPopup(1, this));
  if (menu) menu->exec(globalPos);
}

bool PaletteWindow::OnUpdateCommand(int id, CmdUi& ui) {
  if (id == CMD_WND_PAL) {
    ui.enabled = true;
    ui.checked = isVisible();
    return true;
  }
  const bool usable = Usable();
  // img is dereferenced below only when usable is true.
  const CImgInf* img = m_panel.Content();
  const int sel = m_panel.Sel().Count();
  // Select unused and Unify also require IMG_ALL to be valid on the image.
  const bool levels = usable && img->IsImgValid(IMG_ALL);
  switch (id) {
    case CMD_PAL_TONE:
    case CMD_PAL_CHANGE_COL:
    // Thresholds by command: gradient needs 3 selected, reverse and rotate 2, select same exactly
    // 1, and delete at least one but not every colour.
    case CMD_PAL_COPY: ui.enabled = usable && sel >= 1; return true;
    case CMD_PAL_GRADIENT: ui.enabled = usable && sel >= 3; return true;
    case CMD_PAL_SORT:
    case CMD_PAL_SELECT_ALL:
    case CMD_PAL_SELECT_INVERT:
    case CMD_PAL_COL_COUNT:
    case CMD_PAL_BANK_COUNT:
    case CMD_PAL_BANK_LOAD:
    case CMD_PAL_BANK_SAVE:
    case CMD_PAL_SELECT_PEN: ui.enabled = usable; return true;
    case CMD_PAL_PASTE: ui.enabled = usable && PalCanPaste(m_panel, QtClipboard()); return true;
    case CMD_PAL_SELECT_UNUSED:
    case CMD_PAL_UNIFY: ui.enabled = levels; return true;
    case CMD_PAL_SELECT_SAME: ui.enabled = usable && sel == 1; return true;
    case CMD_PAL_DELETE: ui.enabled = usable && sel >= 1 && sel < m_panel.ColNum(); return true;
    case CMD_PAL_REVERSE:
    case CMD_PAL_ROTATE: ui.enabled = usable && sel >= 2; return true;
    case CMD_PAL_BANK_DELETE: ui.enabled = usable && m_panel.BankNum() >= 2; return true;
    case CMD_PAL_VIEW_RGB:
    case CMD_PAL_VIEW_ALPHA:
    case CMD_PAL_VIEW_RGBA: {
      // The view IDs are consecutive, so RGB, alpha and RGBA give modes 0, 1 and 2, the same as
      // paintEvent.
      const int mode = id - CMD_PAL_VIEW_RGB;
      ui.enabled = usable && (mode == 0 || img->HasAlpha());
      ui.checked = usable && DispMode() == mode;
      return true;
    }
    default: return false;
  }
}

bool PaletteWindow::OnCommand(int id) {
  if (id == CMD_WND_PAL) {
    setVisible(!isVisible());
    return true;
  }
  CmdUi ui;
  // The first check only tests whether the id belongs here. After attaching to the active view,
  // the command is judged again on fresh state; a disabled command still counts as handled.
  if (!OnUpdateCommand(id, ui)) return false;
  if (ImageView* active = m_main.ActiveView()) Attach(active);
  if (!OnUpdateCommand(id, ui) || !ui.enabled) return true;
  switch (id) {
    case CMD_PAL_SELECT_ALL: PalSelectAll(m_panel); break;
    case CMD_PAL_SELECT_INVERT: PalSelectInvert(m_panel); break;
    case CMD_PAL_SELECT_UNUSED: PalSelectUnused(m_panel); break;
    case CMD_PAL_SELECT_SAME: PalSelectSameColour(m_panel, DispMode()); break;
    case CMD_PAL_SELECT_PEN:
      // A pen index of -1 means no pen entry, and nothing is selected.
      if (const int pen = m_main.App().Tools().penIndex; pen >= 0) m_panel.Sel().Click(pen, 0);
      break;
    case CMD_PAL_VIEW_RGB:
    case CMD_PAL_VIEW_ALPHA:
    case CMD_PAL_VIEW_RGBA: m_dispMode = id - CMD_PAL_VIEW_RGB; break;
    case CMD_PAL_COPY: CopyColours(); break;
    case CMD_PAL_PASTE: PasteColours(); break;
    case CMD_PAL_CHANGE_COL: ChangeColour(); break;
    case CMD_PAL_TONE: ToneAdjust(); break;
    case CMD_PAL_GRADIENT: Gradient(); break;
    case CMD_PAL_SORT: Sort(); break;
    case CMD_PAL_REVERSE: PalReverse(m_panel); break;
    case CMD_PAL_ROTATE: Rotate(); break;
    case CMD_PAL_UNIFY: Unify(); break;
    case CMD_PAL_DELETE: DeleteColours(ID_PAL_DELCOL); break;
    case CMD_PAL_COL_COUNT: ColourCount(); break;
    case CMD_PAL_BANK_DELETE: BankDeleteCurrent(m_panel); break;
    case CMD_PAL_BANK_COUNT: BankCount(); break;
    case CMD_PAL_BANK_LOAD: LoadBanks(); break;
    case CMD_PAL_BANK_SAVE: SaveBanks(); break;
    default: return false;
  }
  // Every command that gets this far goes through Changed, including one whose dialog was
  // cancelled.
  Changed();
  return true;
}

void PaletteWindow::CopyColours() {
  QtClipboard clip;
  PalCopyToClipboard(m_panel, clip);
}

void PaletteWindow::PasteColours() {
  QtClipboard clip;
  ClipBytes bytes;
  PalBlock block;
  // With no palette colours on the clipboard nothing happens; the block is parsed here only to
  // report unreadable data.
  if (!clip.GetData(kClipFmtPalCol, bytes)) return;
  if (!ReadPalBlock(bytes.data(), bytes.size(), block)) {
    m_main.App().Messages().Show(kClipUnreadableText, "", MSG_OK | MSG_ICONERROR);
    return;
  }
  PalPasteColours(m_panel, bytes.data(), bytes.size());
}

void PaletteWindow::ChangeColour() {
  // Reached only when the command is enabled, so the content, the bank and a first selected entry
  // exist.
  CImgInf& img = *m_panel.Content();
  const int bank = m_panel.CurBank();
  RGBA colour = img.Pal(bank)->m_pCol[m_panel.Sel().First()];
  const BankBackup backup(img, bank);
  // Each preview writes the picked colour straight into every selected entry; the restore after
  // the dialog means only PalChangeColour leaves a lasting change.
  auto preview = [&](RGBA c, bool on) {
    backup.Restore();
    if (on)
      for (int e = m_panel.Sel().First(); e >= 0; e = m_panel.Sel().Next(e)) img.Pal(bank)->m_pCol[e] = c;
    m_panel.Doc()->UpdateAllViews();
    // repaint draws at once, while the dialog is still open.
    m_grid->repaint();
  };
  const bool ok = m_dialogs->PickColour(this, colour, img.HasAlpha(), preview);
  backup.Restore();
  if (!ok) return;
  PalChangeColour(m_panel, colour);
  // A changed pen entry changes the pen.
  const int pen = m_main.App().Tools().penIndex;
  // When the pen entry is among the changed ones, the pen takes its new colour.
  if (pen >= 0 && m_panel.Sel().IsSelected(pen)) TakePenFrom(pen);
}

void PaletteWindow::ToneAdjust() {
  CImgInf& img = *m_panel.Content();
  const int bank = m_panel.CurBank();
  const BankBackup backup(img, bank);
  // The last accepted values are the starting values; a cancel leaves them unchanged.
  PalToneValues values = m_tone;
  auto preview = [&](const PalToneValues& v, bool on) {
    backup.Restore();
    if (on) img.ToneAdjust(img, v.hue, v.saturation, v.brightness, IMG_ALL, bank, &m_panel.Sel());
    m_panel.Doc()->UpdateAllViews();
    m_grid->repaint();
  };
  const bool ok = m_dialogs->AskTone(this, values, preview);
  backup.Restore();
  if (!ok) return;
  m_tone = values;
  PalToneAdjust(m_panel, values.hue, values.saturation, values.brightness);
}

void PaletteWindow::Gradient() {
  CImgInf& img = *m_panel.Content();
  const int bank = m_panel.CurBank();
  const CColSel& sel = m_panel.Sel();
  // The endpoints are always reset to the first and last selected colours; the other parameters
  // carry over from the previous gradient.
  m_gradient.start = img.Pal(bank)->m_pCol[sel.First()];
  m_gradient.end = img.Pal(bank)->m_pCol[sel.Last()];
  const BankBackup backup(img, bank);
  auto preview = [&](const PalGradientPrm& p) {
    backup.Restore();
    if (p.preview)
      WriteGradient(*img.Pal(bank), sel, p.start, p.end, p.slope,
                    img.HasAlpha() ? p.target : int(PALGRAD_RGB));
    m_panel.Doc()->UpdateAllViews();
    m_grid->repaint();
  };
  PalGradientPrm prm = m_gradient;
  const bool ok = m_dialogs->AskGradient(this, prm, img.HasAlpha(), preview);
  backup.Restore();
  m_panel.Doc()->UpdateAllViews();
  if (!ok) return;
  m_gradient = prm;
  PalGradient(m_panel, prm.start, prm.end, prm.slope, prm.target);
}

void PaletteWindow::Sort() {
  const CImgInf& img = *m_panel.Content();
  const int bank = m_panel.CurBank();
  auto sorted = [&](const PalSortPrm& prm) {
    // NewToOld()[i] names the old entry that ends up at position i; with fewer than two selected
    // the whole palette is listed, otherwise only the selected positions in their new order.
    const CPalRemap t = MakeSortRemap(img, bank, m_panel.Sel(), m_panel.ColNum(), prm);
    std::vector<RGBA> out;
    const CPalDatIf* pal = img.Pal(bank);
    const bool set = m_panel.Sel().Count() >= 2;
    for (int i = 0; i < m_panel.ColNum(); ++i)
      if (!set || m_panel.Sel().IsSelected(i)) out.push_back(pal->m_pCol[t.NewToOld()[i]]);
    return out;
  };
  PalSortPrm prm = m_sort;
  // Frequency sorting is offered only for a valid image whose type is IMGTYPE_IDX.
  const bool frequency = img.IsImgValid(IMG_ALL) && img.GetImgType(0) == IMGTYPE_IDX;
  if (!m_dialogs->AskSort(this, prm, img.HasAlpha(), frequency, sorted)) return;
  m_sort = prm;
  PalSort(m_panel, prm);
}

void PaletteWindow::Rotate() {
  CImgInf& img = *m_panel.Content();
  // The selection is copied so it can be remembered and compared on the next rotate.
  const CColSel sel = m_panel.Sel();
  const int n = sel.Count();
  // The last amount is reused only for the same selection: rotating the same entries by 3 again
  // starts the dialog at 3.
  int amount = sel == m_rotateSel ? m_rotateAmount : 0;
  bool bankOnly = m_rotateBankOnly, preview = m_rotatePreview;
  // The whole image is copied, because the preview may go through ApplyOrder on the image rather
  // than one bank; each preview and the end restore from this copy.
  const CImgInf saved(img);
  const int bank = m_panel.CurBank();
  auto apply = [&](int k, bool onlyBank, bool on) {
    img = saved;
    // An amount of 0, or preview switched off, shows the saved image unchanged.
    if (on && k != 0) {
      const CPalRemap t = MakeRotateRemap(sel, k);
      if (onlyBank)
        img.PermutePal(t.NewToOld(), bank);
      else
        ApplyOrder(img, t);
    }
    m_panel.Doc()->UpdateAllViews();
    m_grid->repaint();
  };
  const bool ok = m_dialogs->AskRotate(this, n, amount, bankOnly, preview, apply);
  img = saved;
  m_panel.Doc()->UpdateAllViews();
  if (!ok) return;
  m_rotateSel = sel;
  m_rotateAmount = amount;
  m_rotateBankOnly = bankOnly;
  m_rotatePreview = preview;
  PalRotate(m_panel, amount, bankOnly);
}

void PaletteWindow::Unify() {
  PalUnifyPrm prm = m_unify;
  if (!m_dialogs->AskUnify(this, prm, m_panel.BankNum() > 1, m_panel.Content()->HasAlpha(),
                           m_panel.Sel().Count() >= 2))
    return;
  m_unify = prm;
  // A result of 0 reports that no duplicates were found.
  if (PalUnify(m_panel, prm) == 0)
    m_main.App().Messages().Show(PalString(IDS_PAL_NODUPLICATE), "", MSG_OK | MSG_ICONINFO);
}

void PaletteWindow::DeleteColours(int commandId) {
  PalDeletePrm prm = m_delete;
  // The replacement dialog appears only when it is needed; otherwise the last parameters are used.
  if (PalDeleteNeedsReplacement(m_panel)) {
    if (!m_dialogs->AskDeleteReplacement(this, PalDeleteRemaining(m_panel), prm)) return;
    m_delete = prm;
  }
  PalDeleteColours(m_panel, prm, commandId);
}

void PaletteWindow::ColourCount() {
  const int n = m_panel.ColNum();
  int count = n;
  if (!m_dialogs->AskColourCount(this, count, [this](int c) { return PalColourCountInfo(m_panel, c); }))
    return;
  PalDeletePrm prm = m_delete;
  if (count < n) {
    // The colours from the new count on are deleted: ask for their replacement first.
    const CColSel before = m_panel.Sel();
    // The doomed tail is selected temporarily so PalDeleteNeedsReplacement judges those entries:
    // 256 down to 200 selects 200..255, and a cancel restores the earlier selection.
    m_panel.Sel().SelectRange(count, n - 1);
    if (PalDeleteNeedsReplacement(m_panel)) {
      if (!m_dialogs->AskDeleteReplacement(this, count, prm)) {
        m_panel.SetSelection(before);
        return;
      }
      m_delete = prm;
    }
  }
  PalSetColourCount(m_panel, count, prm);
}

void PaletteWindow::BankCount() {
  int count = m_panel.BankNum();
  if (!m_dialogs->AskBankCount(this, m_panel.BankNum(), count)) return;
  BankSetCount(m_panel, count);
}

void PaletteWindow::LoadBanks() {
  IAppDialogs* dialogs = m_main.App().Dialogs();
  bool replace = m_loadReplace;
  // The mode is not asked for unless the app's dialogs exist.
  if (!dialogs || !m_dialogs->AskBankLoadMode(this, replace)) return;
  m_loadReplace = replace;
  CFltrInfList list(m_main.App().Plugins());
  BuildBankLoadList(list);
  int filter = m_bankLoadFilter;
  std::vector<std::string> paths;
  // Only the first chosen path is loaded.
  if (!dialogs->AskOpenPaths(list, filter, paths, {}, FileKind::Palette) || paths.empty()) return;
  m_bankLoadFilter = filter;
  // The file is read on the worker like a document's; the banks change here afterwards.
  BankLoad(m_panel, m_main.App().Plugins(), m_main.App().Messages(), paths.front(), replace,
           list.IndexOfItem(filter), m_main.App().Docs().FileOpRunner());
}

void PaletteWindow::SaveBanks() {
  IAppDialogs* dialogs = m_main.App().Dialogs();
  if (!dialogs) return;
  bool all = false;
  if (m_panel.BankNum() >= 2) {
    all = m_saveAll;
    if (!m_dialogs->AskBankSaveMode(this, all)) return;
    m_saveAll = all;
  }
  CFltrInfList list(m_main.App().Plugins());
  BuildBankSaveList(list, all);
  if (list.Count() == 0) return;
  std::string path = m_bankPath;
  // The remembered saver index is mapped to a list item; when it is not found, the first item is
  // used.
  int filter = std::max(list.ItemOfIndex(m_bankSaver), 0);
  if (!dialogs->AskSavePathOf(FileKind::Palette, list, path, filter)) return;
  m_bankPath = path;
  m_bankSaver = list.IndexOfItem(filter);
  BankSave(m_panel, m_main.App().Plugins(), path, all, m_bankSaver, m_main.App().Docs().FileOpRunner());
}
