// The View menu: status bar, information window, grid, background and the options sheet's
// redraw of every view.
#include <QStatusBar>
#include <QToolBar>

#include "app/frame/app_context.h"
#include "app/frame/child_frame.h"
#include "app/frame/main_window.h"
#include "app/options/options_sheet.h"
#include "app/view/image_view.h"
#include "app/view/info_window.h"
#include "app/view/tool_window.h"
#include "shell/command_ids.h"
#include "shell/view_options.h"

namespace {

// The bar of a tool-bar command: file, edit, view, image, palette (the order they were built).
int ToolBarOf(int id) {
  // Maps a tool-bar command to its index in m_toolBars, whose slots follow the header's order
  // (file 0, edit 1, view 2, image 3, palette 4); any other id gives -1.
  switch (id) {
    case CMD_TOOLBAR_FILE: return 0;
    case CMD_TOOLBAR_EDIT: return 1;
    case CMD_TOOLBAR_VIEW: return 2;
    case CMD_TOOLBAR_IMAGE: return 3;
    case CMD_TOOLBAR_PALETTE: return 4;
    default: return -1;
  }
}

}  // namespace

bool MainWindow::OnViewCommand(int id) {
  // Ids inside this numeric range are treated as tool-bar toggles; one in the range that ToolBarOf
  // does not name returns false here and never reaches the switch below.
  if (id >= CMD_TOOLBAR_FILE && id <= CMD_TOOLBAR_VIEW) {
    const int k = ToolBarOf(id);
    if (k < 0) return false;
    // Flips the bar's current visibility, so repeating the command shows and hides it in turn.
    m_toolBars[k]->setVisible(!m_toolBars[k]->isVisible());
    return true;
  }
  switch (id) {
    case CMD_VIEW_STATUS_BAR: statusBar()->setVisible(!statusBar()->isVisible()); return true;
    case CMD_WND_INFO: m_info->setVisible(!m_info->isVisible()); return true;
    case CMD_WND_TOOL: m_toolWindow->setVisible(!m_toolWindow->isVisible()); return true;
    case CMD_VIEW_GRID:
      // XOR flips only the grid bit of the shared options, leaving the other flags as they are;
      // the views are redrawn because they draw from these options.
      m_app.Options().m_dwFlag ^= ENVF_GRID;
      RedrawAllViews();
      return true;
    case CMD_BACKGROUND: ShowOptions(OptionsSheet::kPageBackground); return true;
    default: return false;
  }
}

bool MainWindow::OnUpdateViewCommand(int id, CmdUi& ui) {
  if (id >= CMD_TOOLBAR_FILE && id <= CMD_TOOLBAR_VIEW) {
    const int k = ToolBarOf(id);
    if (k < 0) return false;
    ui.enabled = true;
    // The check mark is read from the bar's actual visibility.
    ui.checked = m_toolBars[k]->isVisible();
    return true;
  }
  switch (id) {
    case CMD_VIEW_STATUS_BAR:
      ui.enabled = true;
      ui.checked = statusBar()->isVisible();
      return true;
    case CMD_WND_INFO:
      ui.enabled = true;
      ui.checked = m_info->isVisible();
      return true;
    case CMD_WND_TOOL:
      ui.enabled = true;
      ui.checked = m_toolWindow->isVisible();
      return true;
    case CMD_VIEW_GRID:
      ui.enabled = true;
      ui.checked = (m_app.Options().m_dwFlag & ENVF_GRID) != 0;
      return true;
    case CMD_BACKGROUND: ui.enabled = true; return true;
    default: return false;
  }
}

void MainWindow::ShowOptions(int page) {
  // The sheet edits a copy, so a cancelled sheet returns here with the application's options
  // untouched.
  CEnvOpt edited = m_app.Options();
  if (!OptionsSheet::Edit(this, m_app, edited, page)) return;
  const OptionsRefresh refresh = RefreshForChange(m_app.ApplyOptions(edited));
  if (refresh.redrawViews) RedrawAllViews();
}

void MainWindow::RedrawAllViews() {
  // Frames without a view are skipped.
  for (ChildFrame* f : Frames())
    if (ImageView* v = f->View()) v->UpdateView(0, 0, 0);
}
