// BatchListDialog "一括変換リスト": up to 512 batch settings files, reordered by dragging, saved
// and loaded as a batch list (".bcl") and run one after the other, each run's errors and file
// count in its result cell. A run stopped by the user ends the list.
#pragma once

#include <QDialog>
#include <QPoint>
#include <functional>
#include <string>
#include <vector>

#include "app/batch/batch_file_dialogs.h"
#include "app/batch/batch_progress_dialog.h"
#include "batch/batch_list.h"

class AppContext;
class QTreeWidget;

class BatchListDialog : public QDialog {
  Q_OBJECT
 public:
  enum Column { kColName = 0, kColResult = 1, kColPath = 2 };

  BatchListDialog(AppContext& app, QWidget* parent = nullptr, IBatchFileDialogs* files = nullptr);
  ~BatchListDialog() override;

  // Opens the common palettes of the runs.
  void SetPaletteSink(BatchProgressDialog::PaletteSink sink) { m_palette = std::move(sink); }
  // Sees each run's progress dialog before it opens (tests).
  void SetProgressDialogHook(std::function<void(BatchProgressDialog&)> hook) {
    m_onProgress = std::move(hook);
  }

  // Appends files in order; at the limit shows the message once and adds no more.
  void AddFiles(const std::vector<std::string>& paths);
  void RemoveSelected();
  void RemoveAll();
  bool LoadList();
  // Reads the list from a file (opened from the desktop); a failure is shown with the path.
  bool LoadListFrom(const std::string& path);
  bool SaveList();
  // Runs every entry in order (the "変換開始" button).
  void RunList();

  const CBatchList& List() const { return m_list; }
  bool IsChanged() const { return m_changed; }
  QString ResultText(int row) const;
  QTreeWidget* Tree() const { return m_tree; }

 public slots:
  void reject() override;

 private:
  // The rows from the list.
  void Rebuild();
  // The list from the rows, after a drag.
  void TakeOrder();
  // The "save changes" question (the window's close button comes here too through reject);
  // true when the dialog may close.
  bool MayClose();

  AppContext& m_app;
  QtBatchFileDialogs m_qtFiles;
  IBatchFileDialogs* m_files;
  CBatchList m_list;
  bool m_changed = false;
  bool m_rebuilding = false;
  bool m_running = false;
  QPoint m_placement;
  BatchProgressDialog::PaletteSink m_palette;
  std::function<void(BatchProgressDialog&)> m_onProgress;
  QTreeWidget* m_tree;
};
