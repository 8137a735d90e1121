// The batch setup dialog.
#include "app/batch/batch_setup_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/batch/cnv_cmd_dialogs.h"
#include "app/frame/app_context.h"
#include "batch/bat_cnv_prm.h"
#include "batch/batch_runner.h"
#include "batch/cnv_cmd.h"
#include "batch/file_enum.h"
#include "batch/file_size_limit.h"
#include "formats/filter_list.h"
#include "platform/message_box.h"
#include "reduce/col_rdct_prm.h"
#include "settings/settings_target.h"

namespace {

// The log filter's descriptions already carry brackets, so QtFileFilter keeps both as written.
constexpr const char* kBcsFilter = "*.bcs|*.bcs||";
constexpr const char* kLogFilter = "TEXT File (*.txt)|*.txt|全てのファイル (*.*)|*.*||";

QString Q(const std::string& s) { return QString::fromStdString(s); }

// Rows follow the list's order, so a combo index equals the list index that UpdateStates,
// ShowFilterSettings and Collect pass back to the list. A filter not found in the list (negative
// result) falls back to the first row.
void FillFilters(QComboBox* combo, const CFltrInfList& list, int32_t id, const std::string& name) {
  combo->clear();
  for (int i = 0; i < list.Count(); ++i) combo->addItem(Q(list.GetItem(i)->FltrName));
  const int found = list.FindFltrInf(id, name);
  combo->setCurrentIndex(found >= 0 ? found : 0);
}

}  // namespace

BatchSetupDialog::BatchSetupDialog(AppContext& app, BatCnvPrm& prm, QWidget* parent, IBatchFileDialogs* files)
    : QDialog(parent), m_app(app), m_prm(prm), m_files(files ? files : &m_qtFiles) {
  setWindowTitle(QStringLiteral("一括変換"));
  m_inList = std::make_unique<CFltrInfList>(app.Plugins());
  // One list of filters that read and one of filters that write, built once from the application's
  // plug-ins for the dialog's lifetime.
  m_inList->Build(kKindLoad, nullptr, 0, 0);
  m_outList = std::make_unique<CFltrInfList>(app.Plugins());
  m_outList->Build(kKindSave, nullptr, 0, 0);

  // Input: folder, subfolders, filter.
  auto* inGroup = new QGroupBox(QStringLiteral("読込元"), this);
  m_inFolder = new QLineEdit(inGroup);
  auto* inBrowse = new QPushButton(QStringLiteral("参照..."), inGroup);
  m_subFolders = new QCheckBox(QStringLiteral("サブフォルダも含める"), inGroup);
  m_inFilter = new QComboBox(inGroup);
  m_inSettings = new QPushButton(QStringLiteral("設定"), inGroup);
  auto* inGrid = new QGridLayout(inGroup);
  inGrid->addWidget(new QLabel(QStringLiteral("フォルダ"), inGroup), 0, 0);
  inGrid->addWidget(m_inFolder, 0, 1);
  inGrid->addWidget(inBrowse, 0, 2);
  inGrid->addWidget(m_subFolders, 1, 1, 1, 2);
  inGrid->addWidget(new QLabel(QStringLiteral("ファイル形式"), inGroup), 2, 0);
  inGrid->addWidget(m_inFilter, 2, 1);
  inGrid->addWidget(m_inSettings, 2, 2);
  inGrid->setColumnStretch(1, 1);

  // Output: folder and filter.
  m_outGroup = new QGroupBox(QStringLiteral("保存先"), this);
  m_outFolder = new QLineEdit(m_outGroup);
  auto* outBrowse = new QPushButton(QStringLiteral("参照..."), m_outGroup);
  m_outFilter = new QComboBox(m_outGroup);
  m_outSettings = new QPushButton(QStringLiteral("設定"), m_outGroup);
  auto* outGrid = new QGridLayout(m_outGroup);
  outGrid->addWidget(new QLabel(QStringLiteral("フォルダ"), m_outGroup), 0, 0);
  outGrid->addWidget(m_outFolder, 0, 1);
  outGrid->addWidget(outBrowse, 0, 2);
  outGrid->addWidget(new QLabel(QStringLiteral("ファイル形式"), m_outGroup), 1, 0);
  outGrid->addWidget(m_outFilter, 1, 1);
  outGrid->addWidget(m_outSettings, 1, 2);
  outGrid->setColumnStretch(1, 1);

  // The command, its settings and its description.
  auto* cmdGroup = new QGroupBox(QStringLiteral("変換動作"), this);
  m_command = new QComboBox(cmdGroup);
  // Rows are added in type order from 0, so a combo index is a command type: Refresh sets the
  // index from m_nType, and CommandChanged receives the type.
  for (int t = 0; t < kCnvCmdTypeCount; ++t) m_command->addItem(QString::fromUtf8(CnvCmdName(t)));
  m_cmdSettings = new QPushButton(QStringLiteral("変換設定"), cmdGroup);
  m_description = new QPlainTextEdit(cmdGroup);
  // Read-only; it shows the command's GetText, refreshed by RefreshDescription whenever the
  // command or its settings change.
  m_description->setReadOnly(true);
  m_description->setMinimumHeight(120);
  auto* cmdGrid = new QGridLayout(cmdGroup);
  cmdGrid->addWidget(m_command, 0, 0);
  cmdGrid->addWidget(m_cmdSettings, 0, 1);
  cmdGrid->addWidget(new QLabel(QStringLiteral("変換設定内容"), cmdGroup), 1, 0, 1, 2);
  cmdGrid->addWidget(m_description, 2, 0, 1, 2);
  cmdGrid->setColumnStretch(0, 1);

  // Log and abort options.
  auto* optGroup = new QGroupBox(QStringLiteral("オプション"), this);
  m_logEnabled = new QCheckBox(QStringLiteral("ログをファイルに出力する"), optGroup);
  m_logFile = new QLineEdit(optGroup);
  m_logBrowse = new QPushButton(QStringLiteral("参照..."), optGroup);
  m_errorAbort = new QCheckBox(QStringLiteral("エラーが発生したら中止する"), optGroup);
  auto* optGrid = new QGridLayout(optGroup);
  optGrid->addWidget(m_logEnabled, 0, 0, 1, 2);
  optGrid->addWidget(m_logFile, 1, 0);
  optGrid->addWidget(m_logBrowse, 1, 1);
  optGrid->addWidget(m_errorAbort, 2, 0, 1, 2);
  optGrid->setColumnStretch(0, 1);

  // Settings files, start and cancel.
  auto* load = new QPushButton(QStringLiteral("設定読込"), this);
  auto* save = new QPushButton(QStringLiteral("設定保存"), this);
  auto* buttons = new QDialogButtonBox(this);
  // Start is the default button, so Enter starts. Its accepted signal reaches the overridden
  // accept, which may refuse and keep the dialog open.
  QPushButton* start = buttons->addButton(QStringLiteral("変換開始"), QDialogButtonBox::AcceptRole);
  buttons->addButton(QStringLiteral("キャンセル"), QDialogButtonBox::RejectRole);
  start->setDefault(true);
  auto* bottom = new QHBoxLayout;
  bottom->addWidget(load);
  bottom->addWidget(save);
  bottom->addStretch(1);
  bottom->addWidget(buttons);

  auto* columns = new QHBoxLayout;
  auto* left = new QVBoxLayout;
  left->addWidget(inGroup);
  left->addWidget(m_outGroup);
  left->addWidget(optGroup);
  left->addStretch(1);
  columns->addLayout(left, 1);
  columns->addWidget(cmdGroup, 1);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(columns);
  layout->addLayout(bottom);

  // The current text is the start folder; AskFolder climbs to the nearest folder that exists, and
  // a cancel leaves the field as it was.
  connect(inBrowse, &QPushButton::clicked, this, [this] {
    std::string folder = m_inFolder->text().toStdString();
    if (m_files->AskFolder(this, "入力フォルダを選択して下さい", folder)) m_inFolder->setText(Q(folder));
  });
  connect(outBrowse, &QPushButton::clicked, this, [this] {
    std::string folder = m_outFolder->text().toStdString();
    if (m_files->AskFolder(this, "出力フォルダを選択して下さい", folder)) m_outFolder->setText(Q(folder));
  });
  // The current text is passed both to pick the start folder and as the preselected name; the
  // field changes only on OK.
  connect(m_logBrowse, &QPushButton::clicked, this, [this] {
    std::string path = m_logFile->text().toStdString();
    if (!m_files->AskSaveFile(this, {m_app.FileDialogFolder(FileKind::BatchLog, path), "txt", kLogFilter},
                              path))
      return;
    m_app.RememberFileDialogFolder(FileKind::BatchLog, path);
    m_logFile->setText(Q(path));
  });
  connect(m_inSettings, &QPushButton::clicked, this, [this] { ShowFilterSettings(m_inFilter, *m_inList); });
  connect(m_outSettings, &QPushButton::clicked, this,
          [this] { ShowFilterSettings(m_outFilter, *m_outList); });
  // During Refresh the index is set from the record. Without this guard CommandChanged would run
  // and reload application defaults into the command, over settings a settings file just gave it.
  connect(m_command, &QComboBox::currentIndexChanged, this, [this](int t) {
    if (!m_refreshing) CommandChanged(t);
  });
  connect(m_cmdSettings, &QPushButton::clicked, this, &BatchSetupDialog::EditCommandSettings);
  // Each of these can change what the settings buttons and log fields allow, so all three lead to
  // UpdateStates.
  connect(m_logEnabled, &QCheckBox::toggled, this, &BatchSetupDialog::UpdateStates);
  connect(m_inFilter, &QComboBox::currentIndexChanged, this, &BatchSetupDialog::UpdateStates);
  connect(m_outFilter, &QComboBox::currentIndexChanged, this, &BatchSetupDialog::UpdateStates);
  connect(load, &QPushButton::clicked, this, &BatchSetupDialog::LoadSettings);
  connect(save, &QPushButton::clicked, this, &BatchSetupDialog::SaveSettings);
  connect(buttons, &QDialogButtonBox::accepted, this, &BatchSetupDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &BatchSetupDialog::reject);

  // The command of the record's type, with the application's current parameters.
  m_prm.Validate();
  // Makes the command object of the type the record already names.
  m_prm.SetType(m_prm.m_nType);
  m_prm.m_pCmd->LoadAppDefault();
  Refresh();
}

BatchSetupDialog::~BatchSetupDialog() = default;

// m_refreshing holds back UpdateStates and CommandChanged while each widget is set. The
// description and the enabled states are then worked out once at the end.
void BatchSetupDialog::Refresh() {
  m_refreshing = true;
  m_inFolder->setText(Q(m_prm.m_strInFolder));
  m_subFolders->setChecked(m_prm.m_bInSubFolder != 0);
  FillFilters(m_inFilter, *m_inList, m_prm.m_nInFltrID, m_prm.m_strInFltrName);
  m_outFolder->setText(Q(m_prm.m_strOutFolder));
  FillFilters(m_outFilter, *m_outList, m_prm.m_nOutFltrID, m_prm.m_strOutFltrName);
  m_command->setCurrentIndex(m_prm.m_nType);
  m_logEnabled->setChecked(m_prm.m_bLogOut != 0);
  m_logFile->setText(Q(m_prm.m_strLogFile));
  m_errorAbort->setChecked(m_prm.m_bErrorAbort != 0);
  m_refreshing = false;
  RefreshDescription();
  UpdateStates();
}

// A negative type comes from an emptied combo. If SetType fails, the old command stays, and
// Collect then takes the type from the command, not from the combo.
void BatchSetupDialog::CommandChanged(int type) {
  if (type < 0 || !m_prm.SetType(type)) return;
  m_prm.m_pCmd->LoadAppDefault();
  RefreshDescription();
  UpdateStates();
}

void BatchSetupDialog::RefreshDescription() {
  m_description->setPlainText(m_prm.m_pCmd ? Q(m_prm.m_pCmd->GetText()) : QString());
}

void BatchSetupDialog::UpdateStates() {
  if (m_refreshing) return;
  m_cmdSettings->setEnabled(m_prm.m_pCmd && m_prm.m_pCmd->HasSettings());
  m_logFile->setEnabled(m_logEnabled->isChecked());
  m_logBrowse->setEnabled(m_logEnabled->isChecked());
  // The output group is disabled for CNVCMD_COL_RDCT_COM_PAL_MAKE, which accept also leaves out of
  // its same-folder question.
  m_outGroup->setEnabled(m_prm.m_nType != CNVCMD_COL_RDCT_COM_PAL_MAKE);
  // Maps the combo's row to the list's process. A row with no process disables the button.
  auto hasOptions = [](QComboBox* combo, const CFltrInfList& list) {
    const ProcessRef ref = list.GetProcess(combo->currentIndex());
    return ref && ref.plugin->HasOptions(*ref.process);
  };
  m_inSettings->setEnabled(hasOptions(m_inFilter, *m_inList));
  m_outSettings->setEnabled(hasOptions(m_outFilter, *m_outList));
}

void BatchSetupDialog::ShowFilterSettings(QComboBox* combo, const CFltrInfList& list) {
  const ProcessRef ref = list.GetProcess(combo->currentIndex());
  // The plug-in's options window opens over the plug-in manager's main window.
  if (ref && ref.plugin->HasOptions(*ref.process))
    ref.plugin->ShowOptions(*ref.process, m_app.Plugins().MainWindow());
}

void BatchSetupDialog::EditCommandSettings() {
  CCnvCmd* cmd = m_prm.m_pCmd.get();
  if (!cmd || !cmd->HasSettings()) return;
  // The edited settings become the application's defaults only when the settings dialog answers
  // true; the description is refreshed either way.
  if (ShowCnvCmdSettingsDialog(this, m_app, *cmd)) cmd->SaveAppDefault();
  RefreshDescription();
}

void BatchSetupDialog::Collect() {
  // The type is taken from the command when there is one, so the saved type always matches the
  // command's settings.
  m_prm.m_nType = m_prm.m_pCmd ? m_prm.m_pCmd->Type() : m_command->currentIndex();
  m_prm.m_strInFolder = m_inFolder->text().toStdString();
  m_prm.m_bInSubFolder = m_subFolders->isChecked() ? 1 : 0;
  m_prm.m_strOutFolder = m_outFolder->text().toStdString();
  m_prm.m_bLogOut = m_logEnabled->isChecked() ? 1 : 0;
  m_prm.m_strLogFile = m_logFile->text().toStdString();
  m_prm.m_bErrorAbort = m_errorAbort->isChecked() ? 1 : 0;
  m_prm.m_strDescription = m_prm.m_pCmd ? m_prm.m_pCmd->GetText() : std::string();
  auto take = [](QComboBox* combo, const CFltrInfList& list, int32_t& id, std::string& name,
                 std::string& patterns) {
    const FltrInf* item = list.GetItem(combo->currentIndex());
    // A combo row with no list item gives id -1 and empty name and patterns.
    id = item ? item->ID : -1;
    name = item ? item->FltrName : std::string();
    patterns = item ? item->patterns : std::string();
  };
  take(m_inFilter, *m_inList, m_prm.m_nInFltrID, m_prm.m_strInFltrName, m_prm.m_strInPatterns);
  take(m_outFilter, *m_outList, m_prm.m_nOutFltrID, m_prm.m_strOutFltrName, m_prm.m_strOutPatterns);
}

void BatchSetupDialog::LoadSettings() {
  std::vector<std::string> paths;
  if (!m_files->AskOpenFiles(this, {m_app.FileDialogFolder(FileKind::BatchSettings), "bcs", kBcsFilter},
                             false, paths))
    return;
  // The folder is remembered before reading, so it is kept even when loading fails.
  const std::string& path = paths.front();
  m_app.RememberFileDialogFolder(FileKind::BatchSettings, path);
  if (!LoadBatchSettings(m_prm, path, m_app.Plugins())) {
    m_app.Messages().Show(path + "\n\n読込に失敗しました。", "", MSG_OK | MSG_ICONWARNING);
    return;
  }
  // Only a successful load rewrites the widgets; on failure they keep what they showed.
  Refresh();
}

void BatchSetupDialog::SaveSettings() {
  std::string path;
  if (!m_files->AskSaveFile(this, {m_app.FileDialogFolder(FileKind::BatchSettings), "bcs", kBcsFilter}, path))
    return;
  m_app.RememberFileDialogFolder(FileKind::BatchSettings, path);
  // Collect first, so the file gets what the widgets show now rather than what the record last
  // held.
  Collect();
  if (!SaveBatchSettings(m_prm, path, m_app.Plugins()))
    m_app.Messages().Show(SettingsSaveFailure(path, kBcsFmtType), "", MSG_OK | MSG_ICONWARNING);
}

void BatchSetupDialog::accept() {
  CCnvCmd* cmd = m_prm.m_pCmd.get();
  if (!cmd) return;
  const int type = cmd->Type();
  // For the commands from CNVCMD_COL_RDCT_COM_PAL to CNVCMD_COL_RDCT_FILE_SIZE, direct-colour
  // settings are refused. The command's settings dialog opens at once, and the setup dialog stays
  // open.
  if (type >= CNVCMD_COL_RDCT_COM_PAL && type <= CNVCMD_COL_RDCT_FILE_SIZE &&
      ColRdctPrmOf(*cmd)->IsDirectColour()) {
    m_app.Messages().Show(DirectColourRefusal(cmd->GetName()), "", MSG_OK | MSG_ICONWARNING);
    EditCommandSettings();
    return;
  }
  // Collect must come before the check because it copies the folder texts into the record that
  // IsSameFolder reads.
  Collect();
  // Converting in place replaces the user's originals: only when they say so.
  m_replaceInputs = false;
  // Yes sets m_replaceInputs and starts, No starts without it, and Cancel keeps the dialog open.
  if (type != CNVCMD_COL_RDCT_COM_PAL_MAKE && IsSameFolder(m_prm.m_strInFolder, m_prm.m_strOutFolder)) {
    const int answer = m_app.Messages().Show(kReplaceInputsQuestion, "", MSG_YESNOCANCEL | MSG_ICONWARNING);
    if (answer == MSG_ID_CANCEL) return;
    m_replaceInputs = answer == MSG_ID_YES;
  }
  QDialog::accept();
}
