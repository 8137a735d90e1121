// Image information: title, path, size, type, levels, colours, regions and palette counts.
#include "app/view/image_info_dialog.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "app/frame/ui_fonts.h"
#include "document/quovo_doc.h"
#include "shell/app_texts.h"
#include "shell/view_texts.h"

// Takes all texts from MakeImageInfoTexts and adds one form row for each non-empty text, so the
// dialog shows only the fields that text produced.
void ShowImageInfoDialog(QWidget* parent, const CQuovoDoc& doc) {
  const ImageInfoTexts t =
      MakeImageInfoTexts(doc.m_imgInf, doc.m_strDispTitle, doc.IsModified(), doc.PathName());
  QDialog dlg(parent);
  dlg.setObjectName(QStringLiteral("imageInfoDialog"));
  dlg.setWindowTitle(QString::fromUtf8(kImageInfoTitle));
  // The texts mix kana, kanji and digits; one font draws them all at one size.
  dlg.setFont(JapaneseFont(dlg.font()));
  auto* layout = new QVBoxLayout(&dlg);
  auto* form = new QFormLayout;
  // An empty value adds no row. The object name is the label with surrounding spaces trimmed, so "
  // レベル3：" is named "レベル3：".
  auto row = [form](const char* label, const std::string& value) {
    if (value.empty()) return;
    auto* v = new QLabel(QString::fromStdString(value));
    v->setObjectName(QString::fromUtf8(label).trimmed());
    v->setTextInteractionFlags(Qt::TextSelectableByMouse);
    form->addRow(QString::fromUtf8(label), v);
  };
  row("タイトル：", t.title);
  row("パス：", t.path);
  if (!t.valid) {
    row("", t.noImage);
  } else {
    row("サイズ：", t.size);
    row("タイプ：", t.type);
    row("ミップマップ：", t.levels);
    // Up to ten level rows, one for each non-empty levelSizes entry. The label's temporary string
    // lives until row() returns.
    for (int i = 0; i < 10; ++i) row(("  レベル" + std::to_string(i) + "：").c_str(), t.levelSizes[i]);
    row("使用色数：", t.colours);
    row("重要領域：", t.regions);
    row("パレット色数：", t.palColours);
    row("パレットバンク数：", t.banks);
    row("未使用色数：", t.unused);
  }
  layout->addLayout(form);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok);
  QObject::connect(buttons, &QDialogButtonBox::accepted, &dlg, &QDialog::accept);
  layout->addWidget(buttons);
  dlg.exec();
}
