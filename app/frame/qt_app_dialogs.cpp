// File dialogs over the plug-in filters, and the new-image dialog.
#include "app/frame/qt_app_dialogs.h"

#include <QButtonGroup>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "app/palette/colour_button.h"
#include "formats/filter_list.h"
#include "settings/profile.h"
#include "shell/recent_files.h"

namespace {

// Builds one Qt name-filter entry from a filter item. Semicolons in the patterns become spaces,
// and a trailing "(...)" already in the item name is cut off so the patterns do not appear twice.
// For example, the name "Bitmap (*.bmp)" with patterns "*.bmp;*.dib" gives "Bitmap (*.bmp *.dib)".
// A name whose only bracket is at position 0 is kept whole.
QString ItemFilter(const FltrInf& item) {
  QString patterns = QString::fromStdString(item.patterns);
  patterns.replace(';', ' ');
  QString name = QString::fromStdString(item.FltrName);
  // The item names end in "(patterns)" already; Qt reads the patterns from the last brackets.
  const int open = name.lastIndexOf('(');
  if (open > 0 && name.endsWith(')')) name = name.left(open).trimmed();
  return name + QStringLiteral(" (") + patterns + QStringLiteral(")");
}

bool FolderExists(const std::string& path) { return QFileInfo(QString::fromStdString(path)).isDir(); }

}  // namespace

// The folder a dialog starts in: `proposed` itself when it is a folder, else the folder of the
// proposed file when that exists, else the folder remembered for the kind (or its home).
std::string QtAppDialogs::StartFolder(FileKind kind, const std::string& proposed) const {
  // A path that is itself a folder is used directly. Anything else, including a file path, goes to
  // FileKindStartFolder, which receives the profile or a default-constructed one when none is set.
  if (FolderExists(proposed)) return proposed;
  // A stand-by profile, so the call always gets a profile reference even when m_profile is null;
  // it lives only for this call.
  const CProfile none;
  return FileKindStartFolder(m_profile ? *m_profile : none, kind, m_storeFolder, proposed);
}

// Gives the same entries the dialogs build, joined with ";;", the separator Qt expects between
// name filters in a single filter string.
QString QtFilterString(const CFltrInfList& list) {
  QStringList lines;
  for (int i = 0; i < list.Count(); ++i) lines << ItemFilter(*list.GetItem(i));
  return lines.join(QStringLiteral(";;"));
}

bool QtAppDialogs::AskOpenPaths(const CFltrInfList& list, int& filter, std::vector<std::string>& paths,
                                const std::string& start, FileKind kind) {
  // Made in its start folder: a dialog made without one first lists the folder the last file
  // dialog of the program showed, whatever that was.
  QFileDialog dlg(m_parent, QStringLiteral("開く"), QString::fromStdString(StartFolder(kind, start)));
  dlg.setOption(QFileDialog::DontUseNativeDialog);
  dlg.setFileMode(QFileDialog::ExistingFiles);
  dlg.setAcceptMode(QFileDialog::AcceptOpen);
  QStringList filters;
  for (int i = 0; i < list.Count(); ++i) filters << ItemFilter(*list.GetItem(i));
  dlg.setNameFilters(filters);
  // `filter` is an in/out index. A value outside the list leaves Qt's default selection in place.
  if (filter >= 0 && filter < filters.size()) dlg.selectNameFilter(filters[filter]);
  // When `start` names an existing file, its name is preselected; the folder itself comes from
  // StartFolder.
  if (const QFileInfo file(QString::fromStdString(start)); file.isFile()) dlg.selectFile(file.fileName());
  if (dlg.exec() != QDialog::Accepted) return false;
  const QStringList files = dlg.selectedFiles();
  if (files.isEmpty()) return false;
  // The chosen filter goes back as its position in the list; indexOf gives -1 when the selected
  // text matches no entry.
  filter = int(filters.indexOf(dlg.selectedNameFilter()));
  paths.clear();
  for (const QString& f : files) paths.push_back(f.toStdString());
  // Only the folder of the first selected path is remembered for the kind.
  if (m_profile) RememberFileDialogFolder(*m_profile, paths.front(), kind);
  return true;
}

// `path` is in/out: its folder seeds the start folder and its file name is preselected. On
// acceptance it is replaced by the chosen path, and `filter` by the resulting index.
bool QtAppDialogs::AskSavePathOf(FileKind kind, const CFltrInfList& list, std::string& path, int& filter) {
  QFileDialog dlg(m_parent, QStringLiteral("名前を付けて保存"),
                  QString::fromStdString(StartFolder(kind, path)));
  // Qt's own dialog is used here so that its "fileNameEdit" line edit exists and can be found and
  // rewritten in syncSuffix.
  dlg.setOption(QFileDialog::DontUseNativeDialog);
  dlg.setAcceptMode(QFileDialog::AcceptSave);
  dlg.setFileMode(QFileDialog::AnyFile);
  QStringList filters;
  for (int i = 0; i < list.Count(); ++i) filters << ItemFilter(*list.GetItem(i));
  dlg.setNameFilters(filters);
  if (filter >= 0 && filter < filters.size()) dlg.selectNameFilter(filters[filter]);
  dlg.selectFile(QFileInfo(QString::fromStdString(path)).fileName());
  // The extension follows the chosen type, in the default suffix and in the typed name.
  auto syncSuffix = [&dlg, &list, &filters](const QString& chosen) {
    const int index = int(filters.indexOf(chosen));
    const FltrInf* item = list.GetItem(index);
    // Nothing changes when the list returns no item for the index.
    if (!item) return;
    QString ext = QString::fromStdString(item->patterns).section(';', 0, 0);
    ext.remove(QStringLiteral("*."));
    dlg.setDefaultSuffix(ext);
    if (auto* name = dlg.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))) {
      const std::string typed = name->text().toStdString();
      const std::string wanted = list.NameForFilter(typed, index);
      if (wanted != typed) name->setText(QString::fromStdString(wanted));
    }
  };
  // Run once for the initially selected filter, so the suffix and the typed name match it before
  // the user changes anything; afterwards it runs on each filterSelected.
  syncSuffix(dlg.selectedNameFilter());
  QObject::connect(&dlg, &QFileDialog::filterSelected, &dlg, syncSuffix);
  if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty()) return false;
  path = dlg.selectedFiles().front().toStdString();
  filter = int(filters.indexOf(dlg.selectedNameFilter()));
  // A selected filter text that matches no entry falls back to index 0. FilterForName then derives
  // the final index from the chosen file name and this index.
  if (filter < 0) filter = 0;
  filter = list.FilterForName(QFileInfo(dlg.selectedFiles().front()).fileName().toStdString(), filter);
  if (m_profile) RememberFileDialogFolder(*m_profile, path, kind);
  return true;
}

// Shows a modal form for width, height, initial colour and colour mode. `params` seeds the
// controls and is overwritten only when OK is pressed.
bool QtAppDialogs::AskNewImage(NewImageParams& params) {
  QDialog dlg(m_parent);
  dlg.setObjectName(QStringLiteral("newImageDialog"));
  dlg.setWindowTitle(QStringLiteral("新規作成"));
  auto* layout = new QVBoxLayout(&dlg);
  auto* form = new QFormLayout;
  auto* width = new QSpinBox(&dlg);
  auto* height = new QSpinBox(&dlg);
  // Both sizes run from 1 to 9999; QSpinBox clamps seeded values that fall outside this range.
  width->setRange(1, 9999);
  height->setRange(1, 9999);
  width->setValue(params.width);
  height->setValue(params.height);
  form->addRow(QStringLiteral("幅(&W)"), width);
  form->addRow(QStringLiteral("高さ(&H)"), height);
  // The initial colour: a colour button with its values as text beside it.
  auto* colourButton = new CColBtn(CLRBTN_CLICK | CLRBTN_TEXT, &dlg);
  colourButton->setObjectName(QStringLiteral("newImageColour"));
  colourButton->setFixedSize(40, 40);
  auto* colourText = new QLabel(&dlg);
  colourText->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  colourButton->SetValueLabel(colourText);
  colourButton->SetColor(params.colour);
  auto* colourRow = new QHBoxLayout;
  colourRow->addWidget(colourButton);
  colourRow->addWidget(colourText, 1);
  auto* colourLabel = new QLabel(QStringLiteral("初期化カラー(&C)"), &dlg);
  colourLabel->setBuddy(colourButton);
  form->addRow(colourLabel, colourRow);
  auto* modes = new QButtonGroup(&dlg);
  auto* direct = new QRadioButton(QStringLiteral("ダイレクトカラー(&D)"), &dlg);
  auto* indexed = new QRadioButton(QStringLiteral("インデックスカラー(&I)"), &dlg);
  // The button ids 0 and 1 are the mode values written back through checkedId. Any mode other than
  // 1 starts with direct colour selected.
  modes->addButton(direct, 0);
  modes->addButton(indexed, 1);
  (params.mode == 1 ? indexed : direct)->setChecked(true);
  auto* modeRow = new QHBoxLayout;
  modeRow->addWidget(direct);
  modeRow->addWidget(indexed);
  form->addRow(QString(), modeRow);
  layout->addLayout(form);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dlg);
  QObject::connect(buttons, &QDialogButtonBox::accepted, &dlg, &QDialog::accept);
  QObject::connect(buttons, &QDialogButtonBox::rejected, &dlg, &QDialog::reject);
  layout->addWidget(buttons);
  if (dlg.exec() != QDialog::Accepted) return false;
  params.width = width->value();
  params.height = height->value();
  params.colour = colourButton->Color();
  params.mode = modes->checkedId();
  return true;
}
