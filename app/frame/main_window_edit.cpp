// The Edit menu: undo and redo of the active document, named after their steps; copying the
// image to the clipboard, pasting a clipboard image into it or as a new document (and the
// same for an image dropped on the window as data).
#include <QMimeData>

#include "app/frame/app_context.h"
#include "app/frame/child_frame.h"
#include "app/frame/main_window.h"
#include "app/frame/qt_clipboard.h"
#include "app/reduce/col_rdct_progress_dialog.h"
#include "app/view/image_view.h"
#include "document/quovo_doc.h"
#include "editing/image_clip.h"
#include "model/img_inf.h"
#include "platform/message_box.h"
#include "shell/command_ids.h"

namespace {

// The clipboard image read into `pasted`; a block that is there but cannot be read is
// reported and nothing happens.
bool ReadClipboardImage(AppContext& app, const IClipboard& clip, CImgInf& pasted) {
  CClipData data;
  if (!data.Fetch(clip, CLIPK_ANYIMAGE)) return false;
  if (data.ReadImage(pasted) && pasted.IsImgValid(IMG_ALL)) return true;
  app.Messages().Show(kClipUnreadableText, "", MSG_OK | MSG_ICONERROR);
  return false;
}

}  // namespace

bool MainWindow::OnEditCommand(CQuovoDoc& doc, int id) {
  switch (id) {
    case CMD_EDIT_UNDO:
      if (doc.m_histMng.CanUndo()) doc.Undo();
      return true;
    case CMD_EDIT_REDO:
      if (doc.m_histMng.CanRedo()) doc.Redo();
      return true;
    case CMD_EDIT_COPY: {
      ImageView* view = ActiveView();
      if (!view) return true;
      QtClipboard clip;
      ImageCopy(clip, doc.m_imgInf, view->CurrentLevel(), view->CurrentBank());
      return true;
    }
    case CMD_EDIT_PASTE: {
      ImageView* view = ActiveView();
      QtClipboard clip;
      if (!view || !CanPasteImage(clip, doc.m_imgInf)) return true;
      CImgInf pasted;
      if (!ReadClipboardImage(m_app, clip, pasted)) return true;
      const int level = view->CurrentLevel();
      PasteIntoImage(doc, pasted, level, view->CurrentBank(), level == IMG_ALL, m_app.Tools().ChannelMask(),
                     ColRdctRunner(this));
      return true;
    }
    default: return false;
  }
}

bool MainWindow::OnUpdateEditCommand(CQuovoDoc& doc, int id, CmdUi& ui) {
  switch (id) {
    case CMD_EDIT_UNDO:
      ui.enabled = doc.m_histMng.CanUndo();
      ui.text = QString::fromStdString(doc.m_histMng.UndoMenuText());
      return true;
    case CMD_EDIT_REDO:
      ui.enabled = doc.m_histMng.CanRedo();
      ui.text = QString::fromStdString(doc.m_histMng.RedoMenuText());
      return true;
    case CMD_EDIT_COPY: ui.enabled = doc.m_imgInf.IsValid() && doc.m_imgInf.IsImgValid(IMG_ALL); return true;
    case CMD_EDIT_PASTE: ui.enabled = CanPasteImage(QtClipboard(), doc.m_imgInf); return true;
    default: return false;
  }
}

bool MainWindow::OnAppEditCommand(int id) {
  if (id != CMD_PASTE_NEW) return false;
  QtClipboard clip;
  CImgInf pasted;
  if (!ReadClipboardImage(m_app, clip, pasted)) return true;
  if (CQuovoDoc* doc = m_app.Docs().PasteAsNew(pasted)) OpenFrame(*doc);
  return true;
}

bool MainWindow::CanDropImage(const QMimeData* data) {
  return CClipData::IsAvailable(MimeClipboard(data), CLIPK_ANYIMAGE);
}

bool MainWindow::DropImage(const QMimeData* data) {
  const MimeClipboard dropped(data);
  if (!CanDropImage(data)) return false;
  CImgInf image;
  if (ReadClipboardImage(m_app, dropped, image))
    if (CQuovoDoc* doc = m_app.Docs().PasteAsNew(image)) OpenFrame(*doc);
  return true;
}

bool MainWindow::OnUpdateAppEditCommand(int id, CmdUi& ui) {
  if (id != CMD_PASTE_NEW) return false;
  ui.enabled = CClipData::IsAvailable(QtClipboard(), CLIPK_ANYIMAGE);
  return true;
}
