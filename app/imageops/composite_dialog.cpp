// The options dialog of the complex composite: "未使用カラーを削除する".
#include <QCheckBox>
#include <QGroupBox>
#include <QVBoxLayout>

#include "app/imageops/image_op_dialogs.h"
#include "app/imageops/op_dialog_parts.h"

// The flag is read to set the box and written back only on OK; Cancel returns false and leaves
// deleteUnused unchanged.
bool AskCompositeOptions(QWidget* parent, bool& deleteUnused) {
  QDialog dlg(parent);
  dlg.setObjectName(QStringLiteral("compositeOptions"));
  dlg.setWindowTitle(QStringLiteral("コンプレックス合成"));
  auto* layout = new QVBoxLayout(&dlg);
  auto* group = new QGroupBox(QStringLiteral("合成オプション"), &dlg);
  auto* gl = new QVBoxLayout(group);
  auto* unused = new QCheckBox(QStringLiteral("未使用カラーを削除する"), group);
  unused->setObjectName(QStringLiteral("deleteUnused"));
  unused->setChecked(deleteUnused);
  gl->addWidget(unused);
  layout->addWidget(group);
  AddOkCancel(dlg, layout);
  if (dlg.exec() != QDialog::Accepted) return false;
  deleteUnused = unused->isChecked();
  return true;
}
