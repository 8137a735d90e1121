// The File menu: new image, open, the recent files and exit. Save, save as and close belong
// to the document of the active view (main_window.cpp routes them).
#include <QApplication>

#include "app/frame/app_context.h"
#include "app/frame/app_dialogs.h"
#include "app/frame/command_actions.h"
#include "app/frame/main_window.h"
#include "document/quovo_doc.h"
#include "formats/filter_list.h"
#include "shell/command_ids.h"

bool MainWindow::OnFileCommand(int id) {
  switch (id) {
    case CMD_FILE_NEW: FileNew(); return true;
    case CMD_FILE_OPEN: FileOpen(); return true;
    case CMD_APP_EXIT: close(); return true;
    default:
      if (id >= CMD_FILE_MRU_FIRST && id <= CMD_FILE_MRU_LAST) {
        OpenRecent(id - CMD_FILE_MRU_FIRST);
        return true;
      }
      return false;
  }
}

bool MainWindow::OnUpdateFileCommand(int id, CmdUi& ui) {
  switch (id) {
    case CMD_FILE_NEW:
    case CMD_FILE_OPEN:
    case CMD_APP_EXIT: ui.enabled = true; return true;
    default: return false;
  }
}

void MainWindow::FileNew() {
  if (CQuovoDoc* doc = m_app.Docs().NewDocument()) OpenFrame(*doc);
}

void MainWindow::FileOpen() {
  IAppDialogs* dialogs = m_app.Dialogs();
  if (!dialogs) return;
  CQuovoDocMng& docs = m_app.Docs();
  CFltrInfList list(m_app.Plugins());
  list.Build(kKindLoad, nullptr, 0, 0);
  int filter = docs.m_nLastOpenFilter;
  std::vector<std::string> paths;
  if (!dialogs->AskOpenPaths(list, filter, paths)) return;
  docs.m_nLastOpenFilter = filter;
  // The loader of the chosen filter is tried first; the combined and all-files entries let
  // every loader try.
  for (const std::string& path : paths) {
    docs.m_nForcedPlugin = list.IndexOfItem(filter);
    OpenPath(path);
  }
  docs.m_nForcedPlugin = -1;
}

void MainWindow::OpenRecent(int n) {
  const auto& entries = m_recent.Entries();
  if (n < 0 || n >= int(entries.size())) return;
  const std::string path = entries[size_t(n)];
  if (!OpenPath(path)) {
    // A file that cannot be opened leaves the list.
    m_recent.Remove(n);
    m_actions->SetRecentFiles(m_recent.Entries());
  }
}

void MainWindow::AddRecent(const std::string& path) {
  if (path.empty()) return;
  m_recent.Add(path);
  m_actions->SetRecentFiles(m_recent.Entries());
}
