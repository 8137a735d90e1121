// The small colour dialogs: "スウィズル" (the source of each channel), "完全透明部分の色統一"
// (the colour, the alpha threshold and the zero-alpha option) and "完全透明境界カラー拡張"
// (the number of passes and the two loop options).
#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QSpinBox>
#include <QVBoxLayout>
#include <algorithm>

#include "app/imageops/image_op_dialogs.h"
#include "app/imageops/op_dialog_parts.h"
#include "app/palette/colour_button.h"

// m_bySrc[c] holds the list index of the source for channel c, using the R, G, B, A order of
// names.
bool EditSwizzle(QWidget* parent, SwizzlePrm& prm, bool offerAlpha) {
  SwizzlePrm p = prm;
  p.Validate();
  QDialog dlg(parent);
  dlg.setObjectName(QStringLiteral("swizzleDialog"));
  dlg.setWindowTitle(QStringLiteral("スウィズル"));
  auto* layout = new QVBoxLayout(&dlg);
  auto* grid = new QGridLayout;
  const char* names[] = {"R", "G", "B", "A"};
  const int choices = offerAlpha ? 4 : 3;
  QComboBox* lists[4];
  for (int c = 0; c < 4; ++c) {
    grid->addWidget(new QLabel(QStringLiteral("%1  <-").arg(QLatin1String(names[c])), &dlg), c, 0);
    auto* list = new QComboBox(&dlg);
    list->setObjectName(QStringLiteral("source%1").arg(QLatin1String(names[c])));
    // Without alpha the alpha list stays empty and disabled, and a source beyond blue falls
    // back to the channel itself.
    if (c < 3 || offerAlpha) {
      // When offerAlpha is false only R, G and B are listed, so index 3 is never offered.
      for (int s = 0; s < choices; ++s) list->addItem(QLatin1String(names[s]));
      const int v = p.m_bySrc[c] < choices ? p.m_bySrc[c] : c;
      list->setCurrentIndex(v);
    } else {
      list->setEnabled(false);
    }
    grid->addWidget(list, c, 1);
    lists[c] = list;
  }
  layout->addLayout(grid);
  AddOkCancel(dlg, layout);
  if (dlg.exec() != QDialog::Accepted) return false;
  // The alpha list stays empty when alpha is not offered, so its currentIndex is -1 and the alpha
  // channel is written as its own source (A from A).
  for (int c = 0; c < 4; ++c)
    p.m_bySrc[c] = uint8_t(lists[c]->currentIndex() >= 0 ? lists[c]->currentIndex() : c);
  p.Validate();
  prm = p;
  return true;
}

// Unlike the other dialogs, this one does not validate the record before showing it; the stored
// threshold is only clamped for display.
bool EditUnify(QWidget* parent, UniTrsColPrm& prm) {
  UniTrsColPrm p = prm;
  QDialog dlg(parent);
  dlg.setObjectName(QStringLiteral("unifyDialog"));
  dlg.setWindowTitle(QStringLiteral("完全透明部分の色統一"));
  auto* layout = new QVBoxLayout(&dlg);
  auto* colRow = new QHBoxLayout;
  colRow->addWidget(new QLabel(QStringLiteral("統一色"), &dlg));
  auto* colour = new CColBtn(CLRBTN_CLICK, &dlg);
  colour->setObjectName(QStringLiteral("colour"));
  colour->SetColor(U32ToRgba(p.m_dwUnifyCol));
  colRow->addWidget(colour);
  colRow->addStretch();
  layout->addLayout(colRow);
  auto* threshold = new QCheckBox(QStringLiteral("完全透明アルファ値を指定する"), &dlg);
  threshold->setObjectName(QStringLiteral("useThreshold"));
  threshold->setChecked(p.m_nFlag & UNIF_THRESHOLD);
  layout->addWidget(threshold);
  auto* tRow = new QHBoxLayout;
  auto* value = new QSpinBox(&dlg);
  value->setObjectName(QStringLiteral("threshold"));
  value->setRange(0, 255);
  value->setValue(std::clamp<int>(p.m_nTrsAlphVal, 0, 255));
  tRow->addSpacing(20);
  tRow->addWidget(value);
  tRow->addWidget(new QLabel(QStringLiteral("以下は完全透明"), &dlg));
  tRow->addStretch();
  layout->addLayout(tRow);
  auto* zero = new QCheckBox(QStringLiteral("アルファ値を0にする"), &dlg);
  zero->setObjectName(QStringLiteral("zeroAlpha"));
  zero->setChecked(p.m_nFlag & UNIF_ZERO_ALPHA);
  layout->addWidget(zero);
  // The threshold value and the zero-alpha option take effect only with a threshold, so both
  // follow its check box.
  auto sync = [=] {
    value->setEnabled(threshold->isChecked());
    zero->setEnabled(threshold->isChecked());
  };
  QObject::connect(threshold, &QCheckBox::toggled, &dlg, sync);
  sync();
  AddOkCancel(dlg, layout);
  if (dlg.exec() != QDialog::Accepted) return false;
  p.m_dwUnifyCol = RgbaToU32(colour->Color());
  // Each option clears or sets its own flag bit, and all other bits are kept.
  p.m_nFlag = threshold->isChecked() ? (p.m_nFlag | UNIF_THRESHOLD) : (p.m_nFlag & ~UNIF_THRESHOLD);
  p.m_nFlag = zero->isChecked() ? (p.m_nFlag | UNIF_ZERO_ALPHA) : (p.m_nFlag & ~UNIF_ZERO_ALPHA);
  // With the threshold off, the previous threshold value is kept rather than the spin box's value.
  if (threshold->isChecked()) p.m_nTrsAlphVal = value->value();
  p.Validate();
  prm = p;
  return true;
}

bool EditEdgeExtend(QWidget* parent, TrsEdgCoExtPrm& prm) {
  TrsEdgCoExtPrm p = prm;
  p.Validate();
  QDialog dlg(parent);
  dlg.setObjectName(QStringLiteral("edgeExtendDialog"));
  dlg.setWindowTitle(QStringLiteral("完全透明境界カラー拡張"));
  auto* layout = new QVBoxLayout(&dlg);
  auto* row = new QHBoxLayout;
  row->addWidget(new QLabel(QStringLiteral("拡張するピクセル数"), &dlg));
  auto* passes = new QComboBox(&dlg);
  passes->setObjectName(QStringLiteral("passes"));
  for (const char* t : {"1ﾋﾟｸｾﾙ", "2ﾋﾟｸｾﾙ", "3ﾋﾟｸｾﾙ", "4ﾋﾟｸｾﾙ", "全体"}) passes->addItem(U8(t));
  // A count of 1 to 4 selects entries 0 to 3, and any other count (such as -1) selects the last
  // entry, "全体".
  passes->setCurrentIndex(p.m_nExtPixNum >= 1 && p.m_nExtPixNum <= 4 ? p.m_nExtPixNum - 1 : 4);
  row->addWidget(passes, 1);
  layout->addLayout(row);
  auto* loopLR = new QCheckBox(QStringLiteral("画像の左右の端をループして拡張する"), &dlg);
  loopLR->setChecked(p.m_bLoopLR != 0);
  layout->addWidget(loopLR);
  auto* loopUD = new QCheckBox(QStringLiteral("画像の上下の端をループして拡張する"), &dlg);
  loopUD->setChecked(p.m_bLoopUD != 0);
  layout->addWidget(loopUD);
  AddOkCancel(dlg, layout);
  if (dlg.exec() != QDialog::Accepted) return false;
  // This is the reverse mapping: the last entry stores -1, and any other index i stores i + 1, so
  // "3ﾋﾟｸｾﾙ" at index 2 stores 3.
  p.m_nExtPixNum = passes->currentIndex() == 4 ? -1 : passes->currentIndex() + 1;
  p.m_bLoopLR = loopLR->isChecked() ? 1 : 0;
  p.m_bLoopUD = loopUD->isChecked() ? 1 : 0;
  p.Validate();
  prm = p;
  return true;
}
