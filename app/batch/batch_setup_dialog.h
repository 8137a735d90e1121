// BatchSetupDialog "一括変換": the input and output folders and plug-in filters, the command
// with its settings, the log and abort options, and the batch settings files (".bcs"). OK
// ("変換開始") copies the controls into the batch record; the caller runs it.
#pragma once

#include <QDialog>
#include <memory>

#include "app/batch/batch_file_dialogs.h"

class AppContext;
class BatCnvPrm;
class CFltrInfList;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

class BatchSetupDialog : public QDialog {
  Q_OBJECT
 public:
  // `prm` holds the batch to show (its command is made for its type and takes the
  // application's current parameters). `files` answers the file questions (Qt's dialogs when
  // null).
  BatchSetupDialog(AppContext& app, BatCnvPrm& prm, QWidget* parent = nullptr,
                   IBatchFileDialogs* files = nullptr);
  ~BatchSetupDialog() override;

  // Controls, for the tests and the screenshots.
  QComboBox* CommandList() const { return m_command; }
  QComboBox* InputFilters() const { return m_inFilter; }
  QComboBox* OutputFilters() const { return m_outFilter; }
  QLineEdit* InputFolder() const { return m_inFolder; }
  QLineEdit* OutputFolder() const { return m_outFolder; }
  QCheckBox* SubFolders() const { return m_subFolders; }
  QCheckBox* LogEnabled() const { return m_logEnabled; }
  QLineEdit* LogFile() const { return m_logFile; }
  QCheckBox* ErrorAbort() const { return m_errorAbort; }
  QPlainTextEdit* Description() const { return m_description; }
  QPushButton* SettingsButton() const { return m_cmdSettings; }
  QPushButton* InputSettingsButton() const { return m_inSettings; }
  QPushButton* OutputSettingsButton() const { return m_outSettings; }
  QGroupBox* OutputGroup() const { return m_outGroup; }

  // True when the user agreed to replace the inputs (the output folder is the input folder).
  bool ReplaceInputs() const { return m_replaceInputs; }

  // The buttons' actions.
  void LoadSettings();
  void SaveSettings();
  void EditCommandSettings();

 public slots:
  void accept() override;

 private:
  // Every control from the record.
  void Refresh();
  void CommandChanged(int type);
  void RefreshDescription();
  void UpdateStates();
  // The controls into the record (type, folders, flags, filters with their patterns).
  void Collect();
  void ShowFilterSettings(QComboBox* combo, const CFltrInfList& list);

  AppContext& m_app;
  BatCnvPrm& m_prm;
  QtBatchFileDialogs m_qtFiles;
  IBatchFileDialogs* m_files;
  std::unique_ptr<CFltrInfList> m_inList, m_outList;
  bool m_refreshing = false;

  QLineEdit* m_inFolder;
  QCheckBox* m_subFolders;
  QComboBox* m_inFilter;
  QPushButton* m_inSettings;
  QGroupBox* m_outGroup;
  QLineEdit* m_outFolder;
  QComboBox* m_outFilter;
  QPushButton* m_outSettings;
  QComboBox* m_command;
  QPushButton* m_cmdSettings;
  QPlainTextEdit* m_description;
  QCheckBox* m_logEnabled;
  QLineEdit* m_logFile;
  QPushButton* m_logBrowse;
  QCheckBox* m_errorAbort;
  bool m_replaceInputs = false;
};
