// The plug-in list: plug-ins, their about texts and processes, about and settings buttons.
#include "app/codecs/plugin_list_dialog.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "formats/plugin_manager.h"

// The grid has four rows: the two list labels, the plug-in and process lists, the about text
// beside the button column, and an OK box spanning both columns. The `&` letters in the labels
// move focus to their buddy lists.
PluginListDialog::PluginListDialog(CPluginMng& plugins, QWidget* parent) : QDialog(parent), m_mng(plugins) {
  setObjectName(QStringLiteral("pluginListDialog"));
  setWindowTitle(QStringLiteral("プラグイン一覧"));
  auto* grid = new QGridLayout(this);
  m_plugins = new QListWidget(this);
  m_processes = new QListWidget(this);
  m_about = new QPlainTextEdit(this);
  m_about->setReadOnly(true);
  m_aboutButton = new QPushButton(QStringLiteral("情報(&I)"), this);
  m_optionsButton = new QPushButton(QStringLiteral("設定(&O)"), this);
  auto* pluginLabel = new QLabel(QStringLiteral("プラグイン一覧(&P)"), this);
  pluginLabel->setBuddy(m_plugins);
  auto* processLabel = new QLabel(QStringLiteral("プラグイン内機能一覧(&K)"), this);
  processLabel->setBuddy(m_processes);
  grid->addWidget(pluginLabel, 0, 0);
  grid->addWidget(processLabel, 0, 1);
  grid->addWidget(m_plugins, 1, 0);
  grid->addWidget(m_processes, 1, 1);
  grid->addWidget(m_about, 2, 0);
  auto* side = new QVBoxLayout;
  side->addWidget(m_aboutButton);
  side->addWidget(m_optionsButton);
  side->addStretch();
  grid->addLayout(side, 2, 1);
  auto* ok = new QDialogButtonBox(QDialogButtonBox::Ok, this);
  connect(ok, &QDialogButtonBox::accepted, this, &QDialog::accept);
  grid->addWidget(ok, 3, 0, 1, 2);
  resize(720, 480);

  // Rows are added in plug-in index order, so a row number of this list can be passed straight to
  // `m_mng.Plugin`.
  for (int i = 0; i < m_mng.PluginCount(); ++i)
    m_plugins->addItem(QString::fromStdString(m_mng.Plugin(i)->m_name));
  connect(m_plugins, &QListWidget::currentRowChanged, this, &PluginListDialog::PluginChanged);
  connect(m_processes, &QListWidget::currentRowChanged, this, &PluginListDialog::ProcessChanged);
  connect(m_plugins, &QListWidget::itemDoubleClicked, this, &PluginListDialog::ShowAbout);
  connect(m_processes, &QListWidget::itemDoubleClicked, this, &PluginListDialog::ShowOptions);
  connect(m_aboutButton, &QPushButton::clicked, this, &PluginListDialog::ShowAbout);
  connect(m_optionsButton, &QPushButton::clicked, this, &PluginListDialog::ShowOptions);
  // `setCurrentRow(0)` fires `currentRowChanged`, which already runs `PluginChanged`. The explicit
  // call also covers an empty list, where no signal fires, so the about text, process list and
  // buttons still get their state. On a non-empty list the second run rebuilds the same contents.
  if (m_plugins->count() > 0) m_plugins->setCurrentRow(0);
  PluginChanged(m_plugins->currentRow());
}

// `row` can be -1 when nothing is selected. A null plug-in clears the about text, disables the
// about button and leaves the process list empty.
void PluginListDialog::PluginChanged(int row) {
  CPlugin* p = m_mng.Plugin(row);
  m_processes->clear();
  m_about->setPlainText(p ? QString::fromStdString(p->m_about) : QString());
  m_aboutButton->setEnabled(p && p->HasAbout());
  if (p) {
    for (int i = 0; i < p->ProcessCount(); ++i) {
      const CPiPrcInf* proc = p->Process(i);
      // Each name gets a one-character prefix: "*" when the process has settings, a space
      // otherwise, so the names stay aligned.
      m_processes->addItem(QString(p->HasOptions(*proc) ? QStringLiteral("*") : QStringLiteral(" ")) +
                           QString::fromStdString(proc->m_name));
    }
  }
  if (m_processes->count() > 0) m_processes->setCurrentRow(0);
  ProcessChanged(m_processes->currentRow());
}

// `row` is a process row, so the plug-in is looked up again from the plug-in list's current row.
void PluginListDialog::ProcessChanged(int row) {
  CPlugin* p = m_mng.Plugin(m_plugins->currentRow());
  CPiPrcInf* proc = p ? p->Process(row) : nullptr;
  m_optionsButton->setEnabled(proc && p->HasOptions(*proc));
}

// The condition is checked again because a double-click on a plug-in reaches this even while the
// about button is disabled.
void PluginListDialog::ShowAbout() {
  CPlugin* p = m_mng.Plugin(m_plugins->currentRow());
  if (p && p->HasAbout()) p->ShowAbout(m_mng.MainWindow());
}

// A double-click on a process also lands here with the options button disabled, so the plug-in,
// the process and its settings are all checked again.
void PluginListDialog::ShowOptions() {
  CPlugin* p = m_mng.Plugin(m_plugins->currentRow());
  CPiPrcInf* proc = p ? p->Process(m_processes->currentRow()) : nullptr;
  if (proc && p->HasOptions(*proc)) p->ShowOptions(*proc, m_mng.MainWindow());
}
