// The rotation dialog "回転" (direction, angle, wrap mode and the three options) and the shift
// dialog "画像シフト" (two distances and the wrap mode).
#include <QButtonGroup>
#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QRadioButton>
#include <QVBoxLayout>

#include "app/imageops/image_op_dialogs.h"
#include "app/imageops/op_dialog_parts.h"

namespace {

// Four decimals; the range is set before the value so the value is clamped to [lo, hi] and not to
// the spin box's default range.
QDoubleSpinBox* RealEdit(QWidget* parent, const char* name, double lo, double hi, double value) {
  auto* edit = new QDoubleSpinBox(parent);
  edit->setObjectName(QString::fromLatin1(name));
  edit->setDecimals(4);
  edit->setRange(lo, hi);
  edit->setValue(value);
  return edit;
}

}  // namespace

bool EditRotation(QWidget* parent, ImgRotPrm& prm) {
  // Works on a copy; the caller's record changes only on OK.
  ImgRotPrm p = prm;
  QDialog dlg(parent);
  dlg.setObjectName(QStringLiteral("rotationDialog"));
  dlg.setWindowTitle(QStringLiteral("回転"));
  auto* layout = new QVBoxLayout(&dlg);
  auto* angleBox = new QGroupBox(QStringLiteral("回転角度"), &dlg);
  auto* al = new QGridLayout(angleBox);
  auto* dirs = new QButtonGroup(&dlg);
  const char* dirNames[] = {"右回転", "左回転"};
  for (int i = 0; i < 2; ++i) {
    auto* r = new QRadioButton(U8(dirNames[i]), angleBox);
    r->setObjectName(i == 0 ? QStringLiteral("right") : QStringLiteral("left"));
    dirs->addButton(r, i);
    al->addWidget(r, 0, i);
  }
  // Any stored direction other than 1 checks the right-rotation button (id 0).
  dirs->button(p.m_nDirType == 1 ? 1 : 0)->setChecked(true);
  al->addWidget(new QLabel(QStringLiteral("角度"), angleBox), 1, 0);
  auto* angleRow = new QHBoxLayout;
  QDoubleSpinBox* angle = RealEdit(angleBox, "angle", 0.0, kMaxAngle, p.m_dAngle);
  angleRow->addWidget(angle, 1);
  angleRow->addWidget(new QLabel(QStringLiteral("°"), angleBox));
  al->addLayout(angleRow, 1, 1);
  layout->addWidget(angleBox);

  auto* wrapRow = new QHBoxLayout;
  wrapRow->addWidget(new QLabel(QStringLiteral("ラップモード"), &dlg));
  QComboBox* wrap = MakeWrapList(&dlg, p.m_nLapMode);
  wrapRow->addWidget(wrap, 1);
  layout->addLayout(wrapRow);

  auto* options = new QGroupBox(QStringLiteral("オプション"), &dlg);
  auto* ol = new QVBoxLayout(options);
  const struct {
    int bit;
    const char* text;
  } boxes[] = {{ROTF_RESIZE, "画像サイズを変更する"},
               {ROTF_ANTIALIAS, "アンチエイリアス処理を行う"},
               {ROTF_SEPARATE, "完全透明から分離してアンチエイリアス処理を行う"}};
  QCheckBox* checks[3];
  for (int i = 0; i < 3; ++i) {
    checks[i] = new QCheckBox(U8(boxes[i].text), options);
    // A set bit checks the box; the other bits of the flag are not shown.
    checks[i]->setChecked(p.m_nFlag & boxes[i].bit);
    ol->addWidget(checks[i]);
  }
  // Separate antialiasing is a kind of antialiasing.
  checks[2]->setEnabled(checks[1]->isChecked());
  // Keeps the separate option enabled only while antialiasing is checked; its checked state is
  // kept and still written on OK.
  QObject::connect(checks[1], &QCheckBox::toggled, checks[2], &QWidget::setEnabled);
  layout->addWidget(options);
  AddOkCancel(dlg, layout);
  if (dlg.exec() != QDialog::Accepted) return false;

  // The group is exclusive and one button was checked on open, so this is 0 or 1.
  p.m_nDirType = dirs->checkedId();
  // An untouched edit keeps the stored angle exactly.
  if (angle->value() != angle->valueFromText(angle->textFromValue(p.m_dAngle))) p.m_dAngle = angle->value();
  p.m_nLapMode = wrap->currentIndex();
  // Sets or clears each option bit, leaving every other bit of m_nFlag as it was.
  for (int i = 0; i < 3; ++i)
    p.m_nFlag = checks[i]->isChecked() ? (p.m_nFlag | boxes[i].bit) : (p.m_nFlag & ~boxes[i].bit);
  // Validate runs once all fields are written, before the copy goes back to the caller.
  p.Validate();
  prm = p;
  return true;
}

// Same copy-then-commit pattern as EditRotation: prm changes only on OK.
bool EditShift(QWidget* parent, ImgShiftPrm& prm) {
  ImgShiftPrm p = prm;
  QDialog dlg(parent);
  dlg.setObjectName(QStringLiteral("shiftDialog"));
  dlg.setWindowTitle(QStringLiteral("画像シフト"));
  auto* layout = new QVBoxLayout(&dlg);
  auto* box = new QGroupBox(QStringLiteral("シフト量"), &dlg);
  auto* gl = new QGridLayout(box);
  gl->addWidget(new QLabel(QStringLiteral("横方向"), box), 0, 0);
  // The range is symmetric about zero; negative values move left (x) or up (y), as the labels say.
  QDoubleSpinBox* x = RealEdit(box, "shiftX", -kMaxShift, kMaxShift, p.m_dShiftX);
  gl->addWidget(x, 0, 1);
  gl->addWidget(new QLabel(QStringLiteral("ピクセル (負の値で左へ移動)"), box), 0, 2);
  gl->addWidget(new QLabel(QStringLiteral("縦方向"), box), 1, 0);
  QDoubleSpinBox* y = RealEdit(box, "shiftY", -kMaxShift, kMaxShift, p.m_dShiftY);
  gl->addWidget(y, 1, 1);
  gl->addWidget(new QLabel(QStringLiteral("ピクセル (負の値で上へ移動)"), box), 1, 2);
  layout->addWidget(box);
  auto* wrapRow = new QHBoxLayout;
  wrapRow->addWidget(new QLabel(QStringLiteral("ラップモード"), &dlg));
  QComboBox* wrap = MakeWrapList(&dlg, p.m_nLapMode);
  wrapRow->addWidget(wrap, 1);
  layout->addLayout(wrapRow);
  AddOkCancel(dlg, layout);
  if (dlg.exec() != QDialog::Accepted) return false;

  // Same untouched-edit rule as the angle: a stored 0.123456 shown as 0.1235 stays 0.123456 unless
  // the edit changed.
  auto take = [](QDoubleSpinBox* e, double& v) {
    if (e->value() != e->valueFromText(e->textFromValue(v))) v = e->value();
  };
  take(x, p.m_dShiftX);
  take(y, p.m_dShiftY);
  // The shift dialog offers no options, so every flag bit is cleared.
  p.m_nFlag = 0;
  p.m_nLapMode = wrap->currentIndex();
  p.Validate();
  prm = p;
  return true;
}
