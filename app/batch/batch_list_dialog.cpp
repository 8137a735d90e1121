// The batch list dialog.
#include "app/batch/batch_list_dialog.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "app/frame/app_context.h"
#include "batch/bat_cnv_prm.h"
#include "platform/message_box.h"
#include "settings/settings_target.h"

namespace {

// Filters with no description: each pattern doubles as its description, so the dialog lists
// "*.bcs" and "*.bcl".
constexpr const char* kBcsFilter = "*.bcs|*.bcs||";
constexpr const char* kBclFilter = "*.bcl|*.bcl||";

// Text after the last '/' for the name column; a path with no '/' is shown whole.
QString FileNameOf(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  return QString::fromStdString(slash == std::string::npos ? path : path.substr(slash + 1));
}

}  // namespace

// A null `files` falls back to the dialog's own Qt dialogs, so tests can pass scripted answers
// instead.
BatchListDialog::BatchListDialog(AppContext& app, QWidget* parent, IBatchFileDialogs* files)
    : QDialog(parent), m_app(app), m_files(files ? files : &m_qtFiles) {
  setWindowTitle(QStringLiteral("一括変換リスト"));
  m_tree = new QTreeWidget(this);
  m_tree->setColumnCount(3);
  // The blank middle column holds each row's "errors/total" once the list has run.
  m_tree->setHeaderLabels({QStringLiteral("ファイル名"), QString(), QStringLiteral("フルパス")});
  m_tree->setRootIsDecorated(false);
  m_tree->setUniformRowHeights(true);
  // Extended selection lets several rows go at once; internal move lets rows be dragged into a new
  // order.
  m_tree->setSelectionMode(QAbstractItemView::ExtendedSelection);
  m_tree->setDragDropMode(QAbstractItemView::InternalMove);
  m_tree->setDefaultDropAction(Qt::MoveAction);
  m_tree->header()->setStretchLastSection(true);
  m_tree->setColumnWidth(kColName, 180);
  m_tree->setColumnWidth(kColResult, 70);
  m_tree->setMinimumSize(560, 260);
  // Rows dropped between rows move; rows never become children of rows.
  connect(m_tree->model(), &QAbstractItemModel::rowsInserted, this, [this] { TakeOrder(); });
  connect(m_tree->model(), &QAbstractItemModel::rowsMoved, this, [this] { TakeOrder(); });

  auto* add = new QPushButton(QStringLiteral("ファイルを追加"), this);
  auto* remove = new QPushButton(QStringLiteral("選択ファイルを削除"), this);
  auto* removeAll = new QPushButton(QStringLiteral("全ファイルを削除"), this);
  auto* load = new QPushButton(QStringLiteral("リストの読込"), this);
  auto* save = new QPushButton(QStringLiteral("リストの保存"), this);
  auto* start = new QPushButton(QStringLiteral("変換開始"), this);
  auto* close = new QPushButton(QStringLiteral("終了"), this);

  // The column of buttons is as wide as the longest text with a character's room on each side.
  int widest = 0;
  // Example: with the widest text 100 px and a font 15 px high, every button is at least 130 px
  // wide.
  for (QPushButton* b : {add, remove, removeAll, load, save, start, close})
    widest = std::max(widest, b->fontMetrics().horizontalAdvance(b->text()));
  const int room = 2 * fontMetrics().height();
  for (QPushButton* b : {add, remove, removeAll, load, save, start, close}) b->setMinimumWidth(widest + room);
  auto* buttons = new QVBoxLayout;
  for (QPushButton* b : {add, remove, removeAll}) buttons->addWidget(b);
  // A gap separates the edit buttons from the list-file buttons; the stretch pushes start and
  // close to the bottom.
  buttons->addSpacing(12);
  for (QPushButton* b : {load, save}) buttons->addWidget(b);
  buttons->addStretch(1);
  buttons->addWidget(start);
  buttons->addWidget(close);
  auto* layout = new QHBoxLayout(this);
  layout->addWidget(m_tree, 1);
  layout->addLayout(buttons);

  connect(add, &QPushButton::clicked, this, [this] {
    std::vector<std::string> paths;
    // Several .bcs files may be picked at once. The folder of the first is remembered, which
    // relies on a true answer carrying at least one path.
    if (!m_files->AskOpenFiles(this, {m_app.FileDialogFolder(FileKind::BatchSettings), "bcs", kBcsFilter},
                               true, paths))
      return;
    m_app.RememberFileDialogFolder(FileKind::BatchSettings, paths.front());
    AddFiles(paths);
  });
  connect(remove, &QPushButton::clicked, this, &BatchListDialog::RemoveSelected);
  connect(removeAll, &QPushButton::clicked, this, &BatchListDialog::RemoveAll);
  connect(load, &QPushButton::clicked, this, &BatchListDialog::LoadList);
  connect(save, &QPushButton::clicked, this, &BatchListDialog::SaveList);
  connect(start, &QPushButton::clicked, this, &BatchListDialog::RunList);
  // Close goes through the overridden reject, so unsaved changes are asked about first.
  connect(close, &QPushButton::clicked, this, &BatchListDialog::reject);
}

BatchListDialog::~BatchListDialog() = default;

// Rebuilds every row from m_list, which also empties all result cells. The flags leave out
// drop-enabled and mark each row childless, so a drop can only land between rows.
void BatchListDialog::Rebuild() {
  m_rebuilding = true;
  m_tree->clear();
  QList<QTreeWidgetItem*> items;
  for (const std::string& path : m_list.Files()) {
    auto* item = new QTreeWidgetItem({FileNameOf(path), QString(), QString::fromStdString(path)});
    item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsDragEnabled |
                   Qt::ItemNeverHasChildren);
    item->setTextAlignment(kColResult, Qt::AlignCenter);
    items << item;
  }
  m_tree->addTopLevelItems(items);
  m_rebuilding = false;
}

// Only drags reach the body; rows that Rebuild inserts return at once.
void BatchListDialog::TakeOrder() {
  if (m_rebuilding) return;
  // A drop inserts the moved rows at their new place before it removes the old ones: read the
  // order once the drop has finished.
  QMetaObject::invokeMethod(
      this,
      [this] {
        CBatchList order;
        for (int i = 0; i < m_tree->topLevelItemCount(); ++i)
          order.Add(m_tree->topLevelItem(i)->text(kColPath).toStdString());
        if (order.Files() != m_list.Files()) {
          m_list = order;
          m_changed = true;
        }
      },
      Qt::QueuedConnection);
}

// Stops at the first Add that fails and shows the limit message once; files added before it stay.
// With nothing added (empty input or a list already full), neither the flag nor the rows change.
void BatchListDialog::AddFiles(const std::vector<std::string>& paths) {
  bool added = false;
  for (const std::string& path : paths) {
    if (!m_list.Add(path)) {
      m_app.Messages().Show(kBatchListFull, "", MSG_OK | MSG_ICONWARNING);
      break;
    }
    added = true;
  }
  if (!added) return;
  m_changed = true;
  Rebuild();
}

void BatchListDialog::RemoveSelected() {
  std::vector<int> rows;
  // Rows are removed from the highest down, so each removal leaves the indexes still to go in
  // place. With rows 1 and 3 selected, 3 goes first; in ascending order, removing 1 would shift
  // the old row 3 to index 2.
  for (QTreeWidgetItem* item : m_tree->selectedItems()) rows.push_back(m_tree->indexOfTopLevelItem(item));
  if (rows.empty()) return;
  std::sort(rows.rbegin(), rows.rend());
  for (int row : rows) m_list.Remove(row);
  m_changed = true;
  Rebuild();
}

void BatchListDialog::RemoveAll() {
  // An empty list is left alone, so the change flag keeps its value.
  if (m_list.Count() == 0) return;
  m_list.Clear();
  m_changed = true;
  Rebuild();
}

// A single .bcl file is picked; its folder is remembered even if reading it fails.
bool BatchListDialog::LoadList() {
  std::vector<std::string> paths;
  if (!m_files->AskOpenFiles(this, {m_app.FileDialogFolder(FileKind::BatchList), "bcl", kBclFilter}, false,
                             paths))
    return false;
  m_app.RememberFileDialogFolder(FileKind::BatchList, paths.front());
  return LoadListFrom(paths.front());
}

bool BatchListDialog::LoadListFrom(const std::string& path) {
  if (!m_list.Load(path)) {
    m_app.Messages().Show(path + "\n\n読込に失敗しました。", "", MSG_OK | MSG_ICONWARNING);
    return false;
  }
  // After a load the list matches its file, so it counts as unchanged.
  m_changed = false;
  Rebuild();
  return true;
}

// The folder is remembered before writing, even if the write fails. False on cancel or failure,
// which MayClose passes on to keep the dialog open.
bool BatchListDialog::SaveList() {
  std::string path;
  if (!m_files->AskSaveFile(this, {m_app.FileDialogFolder(FileKind::BatchList), "bcl", kBclFilter}, path))
    return false;
  m_app.RememberFileDialogFolder(FileKind::BatchList, path);
  if (!m_list.Save(path)) {
    m_app.Messages().Show(SettingsSaveFailure(path, kBclFmtType), "", MSG_OK | MSG_ICONWARNING);
    return false;
  }
  m_changed = false;
  return true;
}

// A row out of range gives an empty text.
QString BatchListDialog::ResultText(int row) const {
  const QTreeWidgetItem* item = m_tree->topLevelItem(row);
  return item ? item->text(kColResult) : QString();
}

// RunBatch runs a modal dialog with its own event loop, so m_running stops a second start
// meanwhile, and MayClose refuses to close.
void BatchListDialog::RunList() {
  if (m_running) return;
  m_running = true;
  // Clears the results of an earlier run before this one starts.
  for (int i = 0; i < m_tree->topLevelItemCount(); ++i)
    m_tree->topLevelItem(i)->setText(kColResult, QString());
  bool first = true;
  // The rows are fixed while the list runs: the list dialog takes no input meanwhile.
  const std::vector<std::string> files = m_list.Files();
  for (size_t i = 0; i < files.size(); ++i) {
    QTreeWidgetItem* item = m_tree->topLevelItem(int(i));
    m_tree->setCurrentItem(item);
    m_tree->scrollToItem(item);
    // Each entry gets a fresh record built from the application's batch environment. An entry
    // whose settings fail to load is skipped: its cell stays empty and it does not use up `first`.
    BatCnvPrm prm(m_app.BatchCommandEnv());
    if (!LoadBatchSettings(prm, files[i], m_app.Plugins())) continue;
    BatchProgressDialog::Options options;
    options.listMode = true;
    // Only the first run actually started is marked first, so it keeps its own place; each later
    // dialog opens where the previous one closed, through the shared m_placement.
    options.firstInList = first;
    options.placement = &m_placement;
    options.palette = m_palette;
    // No output or log of any run may land on a settings file of the list.
    options.protectedFiles = files;
    first = false;
    const BatchRunResult result = RunBatch(this, m_app, prm, options, m_onProgress);
    // For example "2/15": two errors among fifteen files.
    item->setText(kColResult, QStringLiteral("%1/%2").arg(result.errors).arg(result.total));
    // A stopped run ends the list, and the remaining rows keep empty results.
    if (result.aborted) break;
  }
  m_running = false;
}

// No closes without saving. Yes closes only if the save succeeds, so cancelling the save dialog
// keeps the list dialog open.
bool BatchListDialog::MayClose() {
  if (m_running) return false;
  if (!m_changed) return true;
  const int answer = m_app.Messages().Show("リストに変更があります。\nリストを保存しますか？", "",
                                           MSG_YESNO | MSG_ICONQUESTION);
  if (answer != MSG_ID_YES) return true;
  return SaveList();
}

void BatchListDialog::reject() {
  if (MayClose()) QDialog::reject();
}
