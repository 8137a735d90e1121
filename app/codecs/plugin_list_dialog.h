// PluginListDialog: "プラグイン一覧", the installed plug-ins with their about texts, their
// processes, and the buttons that show a plug-in's about box and a process's settings.
#pragma once

#include <QDialog>

class CPluginMng;
class QListWidget;
class QPlainTextEdit;
class QPushButton;

class PluginListDialog : public QDialog {
  Q_OBJECT
 public:
  PluginListDialog(CPluginMng& plugins, QWidget* parent);

  QListWidget* PluginList() const { return m_plugins; }
  QListWidget* ProcessList() const { return m_processes; }
  QPlainTextEdit* AboutText() const { return m_about; }
  QPushButton* AboutButton() const { return m_aboutButton; }
  QPushButton* OptionsButton() const { return m_optionsButton; }

 private:
  void PluginChanged(int row);
  void ProcessChanged(int row);
  void ShowAbout();
  void ShowOptions();

  CPluginMng& m_mng;
  QListWidget* m_plugins;
  QListWidget* m_processes;
  QPlainTextEdit* m_about;
  QPushButton* m_aboutButton;
  QPushButton* m_optionsButton;
};
