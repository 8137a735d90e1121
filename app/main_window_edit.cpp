// The Edit menu: undo and redo of the active document, named after their steps.
#include "app/child_frame.h"
#include "app/image_view.h"
#include "app/main_window.h"
#include "document/quovo_doc.h"
#include "shell/command_ids.h"

// Returns true for undo and redo even when the history has no step to take, so both count as
// handled; any other id returns false and is left to other handlers.
bool MainWindow::OnEditCommand(CQuovoDoc& doc, int id) {
  switch (id) {
    case CMD_EDIT_UNDO:
      if (doc.m_histMng.CanUndo()) doc.Undo();
      return true;
    case CMD_EDIT_REDO:
      if (doc.m_histMng.CanRedo()) doc.Redo();
      return true;
    default: return false;
  }
}

bool MainWindow::OnUpdateEditCommand(CQuovoDoc& doc, int id, CmdUi& ui) {
  switch (id) {
    case CMD_EDIT_UNDO:
      // The enabled state and the label both come from the history manager, so the menu item
      // follows the document's current undo and redo steps.
      ui.enabled = doc.m_histMng.CanUndo();
      ui.text = QString::fromStdString(doc.m_histMng.UndoMenuText());
      return true;
    case CMD_EDIT_REDO:
      ui.enabled = doc.m_histMng.CanRedo();
      ui.text = QString::fromStdString(doc.m_histMng.RedoMenuText());
      return true;
    default: return false;
  }
}
