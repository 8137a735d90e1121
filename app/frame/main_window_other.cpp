// The その他 and Help menus: options, plug-in list, help contents and the about box; and the
// batch conversion commands of the File menu.
#include <QFileInfo>
#include <QMessageBox>

#include "app/batch/batch_list_dialog.h"
#include "app/batch/batch_progress_dialog.h"
#include "app/batch/batch_setup_dialog.h"
#include "app/codecs/plugin_list_dialog.h"
#include "app/frame/app_context.h"
#include "app/frame/child_frame.h"
#include "app/frame/help_window.h"
#include "app/frame/main_window.h"
#include "app/options/options_sheet.h"
#include "batch/bat_cnv_prm.h"
#include "document/quovo_doc.h"
#include "platform/message_box.h"
#include "platform/version.h"
#include "shell/app_texts.h"
#include "shell/command_ids.h"

namespace {

// Marks a batch dialog open for as long as it lives.
class BatchActiveScope {
 public:
  explicit BatchActiveScope(bool& flag) : m_flag(flag) { m_flag = true; }
  ~BatchActiveScope() { m_flag = false; }
  BatchActiveScope(const BatchActiveScope&) = delete;
  BatchActiveScope& operator=(const BatchActiveScope&) = delete;

 private:
  bool& m_flag;
};

// The common palette of a batch as a new document in a window of its own.
BatchProgressDialog::PaletteSink CommonPaletteWindow(MainWindow& window) {
  return [&window](const std::string& title, const CImgInf& palette, std::string& failure) {
    CQuovoDocMng& docs = window.App().Docs();
    CQuovoDoc* doc = docs.AddDocument();
    if (!doc || !doc->m_imgInf.CopyFrom(palette)) {
      if (doc) docs.Close(doc);
      failure = "新しいドキュメントを作成できませんでした";
      return false;
    }
    doc->SetTitle(title);
    doc->m_nDocNo = doc->FindMaxDocNo(false) + 1;
    // No file holds it yet: closing asks to save it.
    doc->SetModifiedFlag(true);
    doc->m_histMng.ForgetSaved();
    doc->UpdateDispTitle();
    if (!window.OpenFrame(*doc)) {
      docs.Close(doc);
      failure = "新しいウィンドウを作成できませんでした";
      return false;
    }
    return true;
  };
}

}  // namespace

// The batch dialogs are modal and a batch is never started inside another: a command that
// arrives while one is open (from a nested event loop) does nothing.
void MainWindow::RunBatchCommand(int id, const std::string& file) {
  if (m_app.BatchActive()) return;
  {
    BatchActiveScope active(m_app.BatchActive());
    UpdateCommands();
    RunBatchDialogs(id, file);
  }
  UpdateCommands();
}

void MainWindow::RunBatchDialogs(int id, const std::string& file) {
  if (id == CMD_BATCH_LIST) {
    BatchListDialog dlg(m_app, this);
    dlg.SetPaletteSink(CommonPaletteWindow(*this));
    if (!file.empty() && !dlg.LoadListFrom(file)) return;
    dlg.exec();
  } else {
    BatCnvPrm prm(m_app.BatchCommandEnv());
    prm.LoadAppDefault(&m_app.Store());
    prm.ResolveFilters(m_app.Plugins());
    if (!file.empty() && !LoadBatchSettings(prm, file, m_app.Plugins())) {
      m_app.Messages().Show(file + "\n\n読込に失敗しました。", "", MSG_OK | MSG_ICONWARNING);
      return;
    }
    BatchSetupDialog setup(m_app, prm, this);
    if (setup.exec() == QDialog::Accepted) {
      prm.SaveAppDefault(&m_app.Store());
      BatchProgressDialog::Options options;
      options.palette = CommonPaletteWindow(*this);
      options.replaceInputs = setup.ReplaceInputs();
      RunBatch(this, m_app, prm, options);
    }
  }
}

bool MainWindow::OnAppCommand(int id) {
  switch (id) {
    case CMD_BATCH:
    case CMD_BATCH_LIST: RunBatchCommand(id); return true;
    case CMD_OPTIONS: ShowOptions(OptionsSheet::kPageAlpha); return true;
    case CMD_PLUGIN_LIST: {
      PluginListDialog dlg(m_app.Plugins(), this);
      dlg.exec();
      return true;
    }
    case CMD_HELP_CONTENTS: {
      const std::string& help = m_app.Paths().helpFile;
      if (help.empty() || !QFileInfo(QString::fromStdString(help)).isFile())
        m_app.Messages().Show(HelpMissingMessage(help), "", MSG_OK | MSG_ICONWARNING);
      else
        ShowHelpFile(QString::fromStdString(help), m_helpInBrowser, m_help, this);
      return true;
    }
    case CMD_APP_ABOUT: {
      const std::string version =
          VersionText(QUOVEX_VERSION_MAJOR, QUOVEX_VERSION_MINOR, QUOVEX_VERSION_PATCH);
      QMessageBox::about(this, QStringLiteral("Quovo のバージョン情報"),
                         QStringLiteral("Quovo\n%1").arg(QString::fromStdString(AboutVersionLine(version))));
      return true;
    }
    default: return false;
  }
}

bool MainWindow::OnUpdateAppCommand(int id, CmdUi& ui) {
  switch (id) {
    case CMD_OPTIONS:
    case CMD_PLUGIN_LIST:
    case CMD_HELP_CONTENTS:
    case CMD_APP_ABOUT: ui.enabled = true; return true;
    case CMD_BATCH:
    case CMD_BATCH_LIST: ui.enabled = !m_app.BatchActive(); return true;
    default: return false;
  }
}
