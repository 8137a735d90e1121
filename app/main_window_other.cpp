// The その他 and Help menus: options, plug-in list, help contents and the about box.
#include <QDesktopServices>
#include <QFileInfo>
#include <QMessageBox>
#include <QUrl>

#include "app/app_context.h"
#include "app/main_window.h"
#include "app/options_sheet.h"
#include "app/plugin_list_dialog.h"
#include "platform/message_box.h"
#include "platform/version.h"
#include "shell/app_texts.h"
#include "shell/command_ids.h"

// Handles the four application-level commands and returns false for any other id; the options
// sheet always opens on its alpha page.
bool MainWindow::OnAppCommand(int id) {
  switch (id) {
    case CMD_OPTIONS: ShowOptions(OptionsSheet::kPageAlpha); return true;
    case CMD_PLUGIN_LIST: {
      PluginListDialog dlg(m_app.Plugins(), this);
      dlg.exec();
      return true;
    }
    case CMD_HELP_CONTENTS: {
      const std::string& help = m_app.Paths().helpFile;
      // An empty help path, or one that is not a regular file, shows a warning naming that path
      // instead of asking the desktop to open it.
      if (help.empty() || !QFileInfo(QString::fromStdString(help)).isFile())
        m_app.Messages().Show(HelpMissingMessage(help), "", MSG_OK | MSG_ICONWARNING);
      else
        QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(help)));
      return true;
    }
    case CMD_APP_ABOUT: {
      // The version text is built from the major, minor and patch numbers compiled into the
      // program.
      const std::string version =
          VersionText(QUOVEX_VERSION_MAJOR, QUOVEX_VERSION_MINOR, QUOVEX_VERSION_PATCH);
      QMessageBox::about(this, QStringLiteral("Quovo のバージョン情報"),
                         QStringLiteral("Quovo\n%1").arg(QString::fromStdString(AboutVersionLine(version))));
      return true;
    }
    default: return false;
  }
}

// The four application commands never depend on a document, so they are always enabled.
bool MainWindow::OnUpdateAppCommand(int id, CmdUi& ui) {
  switch (id) {
    case CMD_OPTIONS:
    case CMD_PLUGIN_LIST:
    case CMD_HELP_CONTENTS:
    case CMD_APP_ABOUT: ui.enabled = true; return true;
    default: return false;
  }
}
