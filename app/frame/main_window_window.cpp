// The Window menu: multi-view windows, arranging, minimising, restoring and closing.
#include <QMdiArea>

#include "app/frame/app_context.h"
#include "app/frame/child_frame.h"
#include "app/frame/main_window.h"
#include "app/view/image_view.h"
#include "document/quovo_doc.h"
#include "shell/command_ids.h"

// Returns true for every Window-menu id it recognises, even when no view is active and nothing
// happens. It returns false for any other id, so the caller can route that id elsewhere.
bool MainWindow::OnWindowCommand(int id) {
  ImageView* view = ActiveView();
  switch (id) {
    case CMD_WINDOW_NEW:
      if (view) OpenFrame(view->Document());
      return true;
    case CMD_MULTIVIEW_CLOSE:
      if (view) {
        // Closes every other frame that shows the active view's document and keeps the active
        // view's own frame. The view-count test is made again for each frame in turn.
        for (ChildFrame* f : Frames())
          if (f->Document() == &view->Document() && f->View() != view && view->Document().CountViews() > 1)
            f->close();
      }
      return true;
    case CMD_WINDOW_CASCADE: m_mdi->cascadeSubWindows(); return true;
    case CMD_WINDOW_TILE: m_mdi->tileSubWindows(); return true;
    case CMD_WINDOW_ARRANGE: {
      // Minimised frames in a row along the bottom edge.
      int x = 0;
      for (ChildFrame* f : Frames()) {
        if (!f->isMinimized()) continue;
        // Each minimised frame is set with its bottom on the viewport's bottom edge, left to right
        // in Frames() order; for example, two frames 160 wide go to x = 0 and x = 160.
        f->move(x, m_mdi->viewport()->height() - f->height());
        x += f->width();
      }
      return true;
    }
    case CMD_MINIMISE_ALL:
      for (ChildFrame* f : Frames())
        if (!f->isMinimized()) f->showMinimized();
      return true;
    case CMD_RESTORE_ALL:
      // showNormal is applied to every frame, including frames that are already normal or
      // maximised.
      for (ChildFrame* f : Frames()) f->showNormal();
      return true;
    case CMD_CLOSE_ALL: CloseAll(true); return true;
    case CMD_CLOSE_ALL_NOSAVE:
      // Nothing closes unless the user confirms through the document list; a refusal still counts
      // as handled.
      if (m_app.Docs().ConfirmCloseAllWithoutSaving()) CloseAll(false);
      return true;
    default: return false;
  }
}

// Sets the enabled state for the same ids OnWindowCommand handles. "Close all without saving"
// depends only on whether some document is modified, not on whether any frame is open. Closing the
// other views of a document needs more than one view of the active document.
bool MainWindow::OnUpdateWindowCommand(int id, CmdUi& ui) {
  ImageView* view = ActiveView();
  const bool any = !Frames().empty();
  switch (id) {
    case CMD_WINDOW_NEW: ui.enabled = view != nullptr; return true;
    case CMD_MULTIVIEW_CLOSE: ui.enabled = view && view->Document().CountViews() > 1; return true;
    case CMD_WINDOW_CASCADE:
    case CMD_WINDOW_TILE:
    case CMD_WINDOW_ARRANGE:
    case CMD_MINIMISE_ALL:
    case CMD_RESTORE_ALL:
    case CMD_CLOSE_ALL: ui.enabled = any; return true;
    case CMD_CLOSE_ALL_NOSAVE: ui.enabled = m_app.Docs().AnyModified(); return true;
    default: return false;
  }
}
