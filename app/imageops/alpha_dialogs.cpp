// The alpha dialogs: "アルファチャンネルの読み込み" (the source channel and tiling) and
// "アルファ値を修正" (scaling, offset and clamping of the alpha values).
#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>
#include <algorithm>

#include "app/imageops/image_op_dialogs.h"
#include "app/imageops/op_dialog_parts.h"

// Scale choices 0 to 2 map to fixed percents through the table, and any other value, whether 3
// (the edit) or out of range, falls back to scaleValue. For example, scale 1 gives 50, and scale 3
// with scaleValue 150 gives 150.
int AlphaModifyChoice::Percent() const {
  static const int kPercents[] = {100, 50, 200};
  return scale >= 0 && scale < 3 ? kPercents[scale] : scaleValue;
}
// The edit counts only while offset is 1, so offset 0 with offsetValue 20 still gives 0.
int AlphaModifyChoice::Offset() const { return offset == 1 ? offsetValue : 0; }
// Choices 0 and 1 both start at 0, and choice 2 gives -1 for both bounds. Choice 3 and any other
// value take the smaller edit, so edits entered reversed (clampA 200, clampB 50) still give the
// range 50 to 200.
int AlphaModifyChoice::MinAlpha() const {
  switch (clamp) {
    case 0:
    case 1: return 0;
    case 2: return -1;
    default: return std::min(clampA, clampB);
  }
}
// This must stay in step with MinAlpha: with choice 0 the range is 0 to 255, with choice 1 it is 0
// to 128, choice 2 gives -1 for both bounds, and otherwise the larger of the two edits is used.
int AlphaModifyChoice::MaxAlpha() const {
  switch (clamp) {
    case 0: return 255;
    case 1: return 128;
    case 2: return -1;
    default: return std::max(clampA, clampB);
  }
}

// The caller sets sourceHasAlpha and sourceSmaller before opening. Only channel and tile are
// written back, and only on OK; Cancel returns false and leaves the choice untouched.
bool AskAlphaLoad(QWidget* parent, AlphaLoadChoice& choice) {
  QDialog dlg(parent);
  dlg.setObjectName(QStringLiteral("alphaLoadDialog"));
  dlg.setWindowTitle(QStringLiteral("アルファチャンネルの読み込み"));
  auto* layout = new QVBoxLayout(&dlg);
  auto* group = new QGroupBox(QStringLiteral("使用するチャンネル"), &dlg);
  auto* gl = new QVBoxLayout(group);
  auto* channels = new QButtonGroup(&dlg);
  const char* names[] = {"Ｒチャンネルを使用する", "Gチャンネルを使用する", "Bチャンネルを使用する",
                         "アルファチャンネルを使用する"};
  for (int i = 0; i < 4; ++i) {
    auto* r = new QRadioButton(U8(names[i]), group);
    r->setObjectName(QStringLiteral("channel%1").arg(i));
    channels->addButton(r, i);
    gl->addWidget(r);
  }
  channels->button(3)->setEnabled(choice.sourceHasAlpha);
  // The stored channel is clamped to 0 to 3 and moved to R when alpha is asked for but missing, so
  // some enabled button always starts checked and checkedId below yields a real channel.
  int channel = std::clamp(choice.channel, 0, 3);
  if (channel == 3 && !choice.sourceHasAlpha) channel = 0;
  channels->button(channel)->setChecked(true);
  layout->addWidget(group);
  auto* tile = new QCheckBox(QStringLiteral("画像が小さい場合はリピートする"), &dlg);
  tile->setObjectName(QStringLiteral("tile"));
  tile->setChecked(choice.tile);
  // The box is disabled unless the source is smaller, but its stored value is still shown and
  // handed back unchanged.
  tile->setEnabled(choice.sourceSmaller);
  layout->addWidget(tile);
  AddOkCancel(dlg, layout);
  if (dlg.exec() != QDialog::Accepted) return false;
  choice.channel = channels->checkedId();
  choice.tile = tile->isChecked();
  return true;
}

// All editing happens on the copy c, and the caller's choice is replaced only on OK.
bool AskAlphaModify(QWidget* parent, AlphaModifyChoice& choice) {
  AlphaModifyChoice c = choice;
  QDialog dlg(parent);
  dlg.setObjectName(QStringLiteral("alphaModifyDialog"));
  dlg.setWindowTitle(QStringLiteral("アルファ値を修正"));
  auto* layout = new QVBoxLayout(&dlg);
  // The starting value is clamped into the spin box's range, so a remembered scaleValue of 30000
  // shows as 25500.
  auto spin = [&](QWidget* parent, const char* name, int lo, int hi, int value) {
    auto* s = new QSpinBox(parent);
    s->setObjectName(QString::fromLatin1(name));
    s->setRange(lo, hi);
    s->setValue(std::clamp(value, lo, hi));
    return s;
  };
  // One group of exclusive choices; returns the button group.
  auto group = [&](const char* title, std::initializer_list<const char*> texts, const char* prefix,
                   int current, QGridLayout*& grid) {
    // The grid is handed back through the reference so the caller can put an edit in column 1
    // beside a radio. Each button's id is its position in texts, which is the numbering
    // AlphaModifyChoice uses.
    auto* box = new QGroupBox(U8(title), &dlg);
    grid = new QGridLayout(box);
    auto* buttons = new QButtonGroup(&dlg);
    int i = 0;
    for (const char* t : texts) {
      auto* r = new QRadioButton(U8(t), box);
      r->setObjectName(QStringLiteral("%1%2").arg(QLatin1String(prefix)).arg(i));
      buttons->addButton(r, i);
      grid->addWidget(r, i, 0);
      ++i;
    }
    // When current has no button (out of range), nothing starts checked, and checkedId gives -1 on
    // OK unless the user picks one.
    if (QAbstractButton* b = buttons->button(current)) b->setChecked(true);
    layout->addWidget(box);
    return buttons;
  };
  QGridLayout* sg = nullptr;
  QButtonGroup* scale =
      group("スケーリング",
            {"スケーリング無し", "アルファ値を半分にする(50%)", "アルファ値を２倍にする(200%)", "倍率を指定"},
            "scale", c.scale, sg);
  // This sits in row 3 beside the fourth radio, the one that selects the edit.
  QSpinBox* scaleValue = spin(&dlg, "scaleValue", -25500, 25500, c.scaleValue);
  scaleValue->setSuffix(QStringLiteral(" %"));
  sg->addWidget(scaleValue, 3, 1);
  QGridLayout* og = nullptr;
  QButtonGroup* offset =
      group("オフセット", {"オフセット無し", "オフセット値を指定する"}, "offset", c.offset, og);
  QSpinBox* offsetValue = spin(&dlg, "offsetValue", -256, 256, c.offsetValue);
  // Row 1 is beside the second offset radio, the one that selects the edit.
  og->addWidget(offsetValue, 1, 1);
  QGridLayout* cg = nullptr;
  QButtonGroup* clamp = group("クランプ",
                              {"0～255(FF)にクランプする", "0～128(80)にクランプする",
                               "クランプは行わない（8ビットのマスク）", "クランプ範囲を指定する"},
                              "clamp", c.clamp, cg);
  QSpinBox* clampA = spin(&dlg, "clampA", 0, 255, c.clampA);
  QSpinBox* clampB = spin(&dlg, "clampB", 0, 255, c.clampB);
  auto* range = new QHBoxLayout;
  range->addWidget(clampA);
  range->addWidget(new QLabel(QStringLiteral("～"), &dlg));
  range->addWidget(clampB);
  // The two range edits share row 3 of the clamp group, beside the fourth radio.
  cg->addLayout(range, 3, 1);
  // Each edit is live only while its choice is selected.
  auto sync = [=] {
    scaleValue->setEnabled(scale->checkedId() == 3);
    offsetValue->setEnabled(offset->checkedId() == 1);
    clampA->setEnabled(clamp->checkedId() == 3);
    clampB->setEnabled(clamp->checkedId() == 3);
  };
  // Each radio click re-runs sync so the edits follow the selection.
  for (QButtonGroup* g : {scale, offset, clamp}) QObject::connect(g, &QButtonGroup::idClicked, &dlg, sync);
  // The initial enabled state has to match the remembered choices before any click happens.
  sync();
  AddOkCancel(dlg, layout);
  if (dlg.exec() != QDialog::Accepted) return false;
  // Disabled edits are stored too, so their values come back the next time the dialog opens during
  // the run.
  c.scale = scale->checkedId();
  c.scaleValue = scaleValue->value();
  c.offset = offset->checkedId();
  c.offsetValue = offsetValue->value();
  c.clamp = clamp->checkedId();
  c.clampA = clampA->value();
  c.clampB = clampB->value();
  choice = c;
  return true;
}
