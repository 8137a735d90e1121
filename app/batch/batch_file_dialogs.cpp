// The batch dialogs' file questions through Qt's file dialogs.
#include "app/batch/batch_file_dialogs.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QStringList>

// Splits on '|' and reads the pieces in pairs of description and patterns, stopping at the first
// empty description, which the closing "||" produces. For "*.bcs|*.bcs||" the pieces are "*.bcs",
// "*.bcs", "", "": the first pair gives "*.bcs" and the empty one ends the loop. A lone piece left
// without patterns is dropped by the i + 1 bound.
QString QtFileFilter(const std::string& filter) {
  const QStringList parts = QString::fromStdString(filter).split(QLatin1Char('|'));
  QStringList out;
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
    const QString& desc = parts[i];
    // Patterns come separated by ';' but Qt wants spaces inside the brackets, so "*.jpg;*.jpeg"
    // becomes "*.jpg *.jpeg".
    const QString patterns = QString(parts[i + 1]).replace(QLatin1Char(';'), QLatin1Char(' '));
    if (desc.isEmpty()) break;
    // A description that is its own pattern, or that already holds bracketed patterns, is kept as
    // written. Any other gets its patterns appended, so "Bitmap" with "*.bmp" becomes "Bitmap
    // (*.bmp)".
    if (desc == parts[i + 1] || desc.contains(QLatin1Char('(')))
      out << desc;
    else
      out << desc + QStringLiteral(" (") + patterns + QLatin1Char(')');
  }
  return out.join(QStringLiteral(";;"));
}

bool QtBatchFileDialogs::AskFolder(QWidget* parent, const std::string& prompt, std::string& folder) {
  // A folder that has gone starts the dialog in the nearest folder above it that is there.
  QString start = QString::fromStdString(folder);
  // Example: from "/a/b/c" with only "/a" present, the loop steps to "/a/b" and then to "/a". A
  // root's path() is itself, so a missing drive ends with an empty start and the dialog picks its
  // own folder.
  while (!start.isEmpty() && !QFileInfo(start).isDir()) {
    const QString up = QFileInfo(start).path();
    start = up == start ? QString() : up;
  }
  const QString chosen =
      QFileDialog::getExistingDirectory(parent, QString::fromStdString(prompt), start,
                                        QFileDialog::ShowDirsOnly | QFileDialog::DontUseNativeDialog);
  // On cancel `folder` keeps the value it came in with.
  if (chosen.isEmpty()) return false;
  folder = chosen.toStdString();
  return true;
}

namespace {

// The setup shared by the open and save questions: Qt's own dialog, the caller's start folder, the
// suffix added to a bare typed name, and the converted filter.
void Prepare(QFileDialog& dlg, const BatchFileQuestion& q, const QString& title) {
  dlg.setWindowTitle(title);
  dlg.setOption(QFileDialog::DontUseNativeDialog);
  dlg.setDirectory(QString::fromStdString(q.folder));
  dlg.setDefaultSuffix(QString::fromStdString(q.defExt));
  dlg.setNameFilter(QtFileFilter(q.filter));
}

}  // namespace

bool QtBatchFileDialogs::AskOpenFiles(QWidget* parent, const BatchFileQuestion& q, bool multiple,
                                      std::vector<std::string>& paths) {
  QFileDialog dlg(parent);
  Prepare(dlg, q, QStringLiteral("開く"));
  dlg.setAcceptMode(QFileDialog::AcceptOpen);
  dlg.setFileMode(multiple ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
  // `paths` is cleared only after OK, so a cancel leaves the caller's vector as it was.
  if (dlg.exec() != QDialog::Accepted) return false;
  paths.clear();
  for (const QString& f : dlg.selectedFiles()) paths.push_back(f.toStdString());
  // An accepted dialog with nothing selected still answers false.
  return !paths.empty();
}

bool QtBatchFileDialogs::AskSaveFile(QWidget* parent, const BatchFileQuestion& q, std::string& path) {
  QFileDialog dlg(parent);
  Prepare(dlg, q, QStringLiteral("名前を付けて保存"));
  dlg.setAcceptMode(QFileDialog::AcceptSave);
  dlg.setFileMode(QFileDialog::AnyFile);
  // A path passed in, such as the current log file, is preselected.
  if (!path.empty()) dlg.selectFile(QString::fromStdString(path));
  // An empty selection counts as a cancel and leaves `path` unchanged.
  if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty()) return false;
  path = dlg.selectedFiles().front().toStdString();
  return true;
}
