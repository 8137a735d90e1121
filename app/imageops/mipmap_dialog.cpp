// The mipmap dialog "ミップマップ作成": the base size, one list entry per level the base size
// offers (marking the levels still to be made), and the new-window and separate options.
#include <QCheckBox>
#include <QLabel>
#include <QListWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <cstdio>

#include "app/frame/ui_fonts.h"
#include "app/imageops/image_op_dialogs.h"
#include "app/imageops/op_dialog_parts.h"
#include "imageops/mipmaps.h"

// Line i shows the base size shifted right by i. For example, 320*240 at level 2 gives 80*60. A
// level is marked "新規作成" when i >= levelsFromBase; with levelsFromBase 3, levels 1 and 2 exist and
// level 3 and deeper would be made.
std::vector<std::string> MipmapEntryTexts(const MipmapChoice& c) {
  static const char* const kFormats[] = {
      "レベル1   (1/2)  %3d*%-3d  %s", "レベル2   (1/4)  %3d*%-3d  %s", "レベル3   (1/8)  %3d*%-3d  %s",
      "レベル4  (1/16)  %3d*%-3d  %s", "レベル5  (1/32)  %3d*%-3d  %s", "レベル6  (1/64)  %3d*%-3d  %s",
      "レベル7 (1/128)  %3d*%-3d  %s", "レベル8 (1/256)  %3d*%-3d  %s", "レベル9 (1/512)  %3d*%-3d  %s"};
  std::vector<std::string> texts;
  // There are at most nine lines, because kFormats holds only nine formats.
  const int n = std::min(MaxMipLevels(c.baseWidth, c.baseHeight), 9);
  for (int i = 1; i <= n; ++i) {
    char line[128];
    std::snprintf(line, sizeof line, kFormats[i - 1], c.baseWidth >> i, c.baseHeight >> i,
                  i >= c.levelsFromBase ? "新規作成" : "");
    texts.emplace_back(line);
  }
  return texts;
}

bool AskMipmap(QWidget* parent, MipmapChoice& choice) {
  MipmapChoice c = choice;
  QDialog dlg(parent);
  dlg.setObjectName(QStringLiteral("mipmapDialog"));
  dlg.setWindowTitle(QStringLiteral("ミップマップ作成"));
  auto* layout = new QVBoxLayout(&dlg);
  layout->addWidget(new QLabel(
      QString::asprintf("オリジナル画像サイズ　幅：%d　高さ：%d", c.baseWidth, c.baseHeight), &dlg));
  auto* list = new QListWidget(&dlg);
  list->setObjectName(QStringLiteral("levels"));
  // The fixed-pitch font with Japanese glyphs keeps the padded sizes in the same columns on every
  // line.
  list->setFont(FixedPitchFont());
  for (const std::string& t : MipmapEntryTexts(c)) list->addItem(QString::fromStdString(t));
  // The width fits the widest entry plus room for the frame and scroll bar.
  list->setMinimumWidth(list->sizeHintForColumn(0) + 40);
  layout->addWidget(list);
  auto* newWindow = new QCheckBox(QStringLiteral("新しいウィンドウを作成する"), &dlg);
  newWindow->setObjectName(QStringLiteral("newWindow"));
  // From a deeper base level only a new window can hold the result.
  newWindow->setChecked(c.baseLevel > 0 || c.newWindow);
  newWindow->setEnabled(c.baseLevel == 0);
  layout->addWidget(newWindow);
  auto* separate = new QCheckBox(QStringLiteral("完全透明を分離してフィルタ処理する"), &dlg);
  separate->setObjectName(QStringLiteral("separate"));
  separate->setChecked(c.separate);
  layout->addWidget(separate);
  // OK is looked up by its object name "ok" so it can be disabled while no level is selected.
  QPushButton* ok = AddOkCancel(dlg, layout)->findChild<QPushButton*>(QStringLiteral("ok"));
  auto sync = [&] {
    const int e = list->currentRow();
    ok->setEnabled(e >= 0);
    // Separate filtering is offered only for a selected level that would be newly made (entry + 1
    // >= levelsFromBase) on an image with alpha. With levelsFromBase 3, entry 1 (level 2) gives 2
    // >= 3, false.
    separate->setEnabled(e >= 0 && e + 1 >= c.levelsFromBase && c.hasAlpha);
  };
  QObject::connect(list, &QListWidget::currentRowChanged, &dlg, sync);
  // The deepest entry starts selected. With an empty list the row is -1 and OK stays disabled.
  list->setCurrentRow(list->count() - 1);
  sync();
  if (dlg.exec() != QDialog::Accepted || list->currentRow() < 0) return false;
  c.entry = list->currentRow();
  // From a deeper base level the new window is forced whatever the box shows, matching its
  // disabled, checked state.
  c.newWindow = c.baseLevel > 0 || newWindow->isChecked();
  c.separate = separate->isChecked();
  choice = c;
  return true;
}
