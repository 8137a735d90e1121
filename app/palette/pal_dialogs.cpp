// The Qt dialogs of the palette commands: colour change, tone, gradient, sort, rotate shift,
// unification, the replacement of deleted colours, the colour and bank counts and the bank
// file options.
#include "app/palette/pal_dialogs.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "app/frame/enabled_follower.h"
#include "app/palette/colour_button.h"
#include "app/palette/colour_picker_dialog.h"
#include "editing/pal_cmd_names.h"
#include "model/col_picker.h"

namespace {

// Turns the UTF-8 literals of these dialogs into QString.
QString U(const char* text) { return QString::fromUtf8(text); }

// A dialog with OK and Cancel; `check` runs on OK and keeps the dialog open when false.
struct Dlg {
  // The dialog is a member, so it lives on the caller's stack; widgets and layouts added to box
  // become children of d.
  QDialog d;
  QVBoxLayout* box;
  std::function<bool()> check;
  Dlg(QWidget* parent, const char* title) : d(parent) {
    d.setWindowTitle(U(title));
    box = new QVBoxLayout(&d);
  }
  // The button box is added last, so it sits below everything the caller placed in box.
  bool Run() {
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &d);
    buttons->button(QDialogButtonBox::Cancel)->setText(U("キャンセル"));
    box->addWidget(buttons);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &d, [this] {
      // Without a check, OK accepts at once; a check that returns false keeps the dialog open, as
      // RangeOk does after its message.
      if (!check || check()) d.accept();
    });
    QObject::connect(buttons, &QDialogButtonBox::rejected, &d, &QDialog::reject);
    return d.exec() == QDialog::Accepted;
  }
};

// The value of an integer field in lo..hi; else the range message of `stringId` with `shown`.
bool RangeOk(QWidget* parent, QLineEdit* edit, int lo, int hi, int stringId, int shown, int& value) {
  // Surrounding spaces are accepted. On a parse failure or a value outside lo..hi, a warning is
  // built from the PalString format and `shown` (for example, 256 for the colour count), and the
  // field is focused and selected for retyping.
  bool ok = false;
  const int v = edit->text().trimmed().toInt(&ok);
  if (ok && v >= lo && v <= hi) {
    value = v;
    return true;
  }
  char text[256];
  std::snprintf(text, sizeof(text), PalString(stringId).c_str(), shown);
  QMessageBox::warning(parent, U("Quovo"), U(text));
  edit->setFocus();
  edit->selectAll();
  return false;
}

// A row label whose mnemonic moves the focus to `buddy`.
QLabel* Buddy(const char* text, QWidget* buddy) {
  auto* label = new QLabel(U(text));
  label->setBuddy(buddy);
  return label;
}

QRadioButton* Radio(QVBoxLayout* box, QButtonGroup* group, const char* text, int id) {
  auto* r = new QRadioButton(U(text));
  group->addButton(r, id);
  box->addWidget(r);
  return r;
}

// A strip of colours (the sort preview).
class ColourStrip : public QWidget {
 public:
  std::vector<RGBA> colours;
  ColourStrip() { setMinimumSize(256, 20); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.fillRect(rect(), palette().window());
    const int n = int(colours.size());
    for (int i = 0; i < n; ++i) {
      // Colour i spans width*i/n to width*(i+1)/n and is at least 1 px wide; for example, width
      // 256 and n = 3 give 0..85, 85..170 and 170..256. With no colours only the background is
      // drawn.
      const int x0 = width() * i / n, x1 = width() * (i + 1) / n;
      p.fillRect(x0, 0, std::max(x1 - x0, 1), height(), QColor(colours[i].r, colours[i].g, colours[i].b));
    }
  }
};

}  // namespace

bool QtPalDialogs::PickColour(QWidget* parent, RGBA& colour, bool alpha,
                              const std::function<void(RGBA, bool)>& preview) {
  // Without alpha the picker is opened with CPO_NOALPHA; the preview callback is passed on
  // unchanged.
  return ::PickColour(parent, colour, alpha ? 0u : CPO_NOALPHA, preview);
}

bool QtPalDialogs::AskTone(QWidget* parent, PalToneValues& values,
                           const std::function<void(const PalToneValues&, bool)>& preview) {
  Dlg dlg(parent, "色調調整");
  auto* form = new QFormLayout;
  dlg.box->addLayout(form);
  QSlider* sliders[3];
  QLabel* labels[3];
  const char* names[3] = {"色相(&H)", "彩度(&S)", "明度(&V)"};
  // Hue moves by up to ±180, saturation and brightness by up to ±100.
  const int ranges[3] = {180, 100, 100};
  int* fields[3] = {&values.hue, &values.saturation, &values.brightness};
  for (int i = 0; i < 3; ++i) {
    auto* row = new QHBoxLayout;
    sliders[i] = new QSlider(Qt::Horizontal);
    sliders[i]->setRange(-ranges[i], ranges[i]);
    sliders[i]->setValue(*fields[i]);
    sliders[i]->setMinimumWidth(200);
    labels[i] = new QLabel(QString::number(*fields[i]));
    labels[i]->setMinimumWidth(32);
    row->addWidget(sliders[i]);
    row->addWidget(labels[i]);
    auto* name = new QLabel(U(names[i]));
    name->setBuddy(sliders[i]);
    form->addRow(name, row);
  }
  auto* check = new QCheckBox(U("プレビュー(&P)"));
  check->setChecked(true);
  dlg.box->addWidget(check);
  // `v` is written to `values` only on OK; update captures locals by reference, which stay valid
  // because the dialog runs inside this function.
  PalToneValues v = values;
  auto update = [&] {
    for (int i = 0; i < 3; ++i) labels[i]->setText(QString::number(sliders[i]->value()));
    v = PalToneValues{sliders[0]->value(), sliders[1]->value(), sliders[2]->value()};
    // Sent on every slider move and every toggle, with the check state, so the owner can show or
    // drop the preview.
    if (preview) preview(v, check->isChecked());
  };
  for (QSlider* s : sliders) QObject::connect(s, &QSlider::valueChanged, &dlg.d, update);
  QObject::connect(check, &QCheckBox::toggled, &dlg.d, update);
  if (!dlg.Run()) return false;
  values = v;
  return true;
}

bool QtPalDialogs::AskGradient(QWidget* parent, PalGradientPrm& prm, bool alpha,
                               const std::function<void(const PalGradientPrm&)>& preview) {
  Dlg dlg(parent, "グラデーション");
  dlg.d.setObjectName(QStringLiteral("palGradientDialog"));
  PalGradientPrm p = prm;
  // Without alpha the target is forced to RGB, and the RGBA and alpha-only radios are disabled.
  if (!alpha) p.target = PALGRAD_RGB;
  auto* colours = new QFormLayout;
  dlg.box->addLayout(colours);
  auto* startBtn = new CColBtn(CLRBTN_CLICK | (alpha ? CLRBTN_ALPHA : 0));
  auto* endBtn = new CColBtn(CLRBTN_CLICK | (alpha ? CLRBTN_ALPHA : 0));
  startBtn->SetColor(p.start);
  endBtn->SetColor(p.end);
  startBtn->setObjectName(QStringLiteral("gradientStart"));
  endBtn->setObjectName(QStringLiteral("gradientEnd"));
  // The end colours preview live while their picker is open, as the rest of the dialog does.
  startBtn->SetPreview([&](RGBA c, bool on) {
    PalGradientPrm shown = p;
    if (on) shown.start = c;
    if (preview) preview(shown);
  });
  endBtn->SetPreview([&](RGBA c, bool on) {
    PalGradientPrm shown = p;
    if (on) shown.end = c;
    if (preview) preview(shown);
  });
  colours->addRow(U("始点色(S)"), startBtn);
  colours->addRow(U("終点色(E)"), endBtn);
  auto* slopeRow = new QHBoxLayout;
  auto* slope = new QSlider(Qt::Horizontal);
  slope->setRange(-25, 25);  // steps of 0.04
  // Slider steps cover -1.0..1.0 in steps of 0.04; a slope between steps is rounded to the nearest
  // step.
  slope->setValue(int(std::lround(p.slope / 0.04)));
  auto* slopeText = new QLabel;
  slopeText->setMinimumWidth(40);
  slopeRow->addWidget(slope);
  slopeRow->addWidget(slopeText);
  colours->addRow(Buddy("傾き(&K)", slope), slopeRow);
  auto* targets = new QGroupBox(U("対象"));
  auto* tbox = new QVBoxLayout(targets);
  auto* group = new QButtonGroup(&dlg.d);
  Radio(tbox, group, "ＲＧＢ(&R)", PALGRAD_RGB);
  Radio(tbox, group, "ＲＧＢＡ(&F)", PALGRAD_RGBA)->setEnabled(alpha);
  Radio(tbox, group, "アルファのみ(&A)", PALGRAD_ALPHA)->setEnabled(alpha);
  // Assumes `p.target` is one of the three radio ids.
  group->button(p.target)->setChecked(true);
  dlg.box->addWidget(targets);
  auto* check = new QCheckBox(U("プレビュー(&P)"));
  check->setChecked(p.preview);
  dlg.box->addWidget(check);
  auto update = [&] {
    p.start = startBtn->Color();
    p.end = endBtn->Color();
    p.slope = slope->value() * 0.04;
    slopeText->setText(QString::number(p.slope, 'f', 2));
    p.target = group->checkedId();
    p.preview = check->isChecked();
    if (preview) preview(p);
  };
  QObject::connect(startBtn, &CColBtn::colorChanged, &dlg.d, update);
  QObject::connect(endBtn, &CColBtn::colorChanged, &dlg.d, update);
  QObject::connect(slope, &QSlider::valueChanged, &dlg.d, update);
  QObject::connect(group, &QButtonGroup::idClicked, &dlg.d, update);
  QObject::connect(check, &QCheckBox::toggled, &dlg.d, update);
  // The first call fills the slope text and sends the initial preview before the dialog shows.
  update();
  if (!dlg.Run()) return false;
  prm = p;
  return true;
}

bool QtPalDialogs::AskSort(QWidget* parent, PalSortPrm& prm, bool alpha, bool frequency,
                           const std::function<std::vector<RGBA>(const PalSortPrm&)>& sorted) {
  Dlg dlg(parent, "ソート");
  dlg.d.setObjectName(QStringLiteral("palSortDialog"));
  PalSortPrm p = prm;
  // A saved method that is not available here falls back to the luminance sort.
  if ((p.method == PALSORT_ALPHA && !alpha) || (p.method == PALSORT_FREQUENCY && !frequency))
    p.method = PALSORT_LUMINANCE;
  auto* methods = new QGroupBox(U("ソート方法"));
  auto* mbox = new QVBoxLayout(methods);
  auto* group = new QButtonGroup(&dlg.d);
  Radio(mbox, group, "輝度順ソート(&B)", PALSORT_LUMINANCE);
  Radio(mbox, group, "ＲＧＢ順ソート(&R)", PALSORT_RGB);
  Radio(mbox, group, "色相分散分割ソート(&H)", PALSORT_HUESPLIT);
  Radio(mbox, group, "アルファ値順ソート(&A)", PALSORT_ALPHA)->setEnabled(alpha);
  Radio(mbox, group, "使用頻度順ソート(&U)", PALSORT_FREQUENCY)->setEnabled(frequency);
  group->button(p.method)->setChecked(true);
  dlg.box->addWidget(methods);
  auto* form = new QFormLayout;
  auto* angle = new QSlider(Qt::Horizontal);
  angle->setRange(1, 90);
  angle->setValue(p.splitAngle);
  auto* achromatic = new QSlider(Qt::Horizontal);
  achromatic->setRange(0, 20);
  achromatic->setValue(p.achromatic);
  auto *angleText = new QLabel, *achroText = new QLabel;
  auto* r1 = new QHBoxLayout;
  r1->addWidget(angle);
  r1->addWidget(angleText);
  auto* r2 = new QHBoxLayout;
  r2->addWidget(achromatic);
  r2->addWidget(achroText);
  QLabel* angleCaption = Buddy("分割角度(&D)", angle);
  QLabel* achroCaption = Buddy("無彩色判定レベル(&M)", achromatic);
  form->addRow(angleCaption, r1);
  form->addRow(achroCaption, r2);
  // Only the hue-split sort reads them; their texts are greyed with them.
  angle->setObjectName(QStringLiteral("splitAngle"));
  achromatic->setObjectName(QStringLiteral("achromatic"));
  FollowEnabled(angle, {angleCaption, angleText});
  FollowEnabled(achromatic, {achroCaption, achroText});
  dlg.box->addLayout(form);
  auto* reverse = new QCheckBox(U("逆順(&V)"));
  reverse->setChecked(p.reverse);
  dlg.box->addWidget(reverse);
  auto* strip = new ColourStrip;
  dlg.box->addWidget(strip);
  auto update = [&] {
    p.method = group->checkedId();
    p.splitAngle = angle->value();
    p.achromatic = achromatic->value();
    p.reverse = reverse->isChecked();
    angleText->setText(QString::number(p.splitAngle));
    achroText->setText(QString::number(p.achromatic));
    angle->setEnabled(p.method == PALSORT_HUESPLIT);
    achromatic->setEnabled(p.method == PALSORT_HUESPLIT);
    // The strip shows the sort result for the current parameters; without a callback it keeps its
    // previous colours.
    if (sorted) strip->colours = sorted(p);
    strip->update();
  };
  // idToggled fires for both the button switched off and the one switched on; reacting only to
  // "on" runs one update per change.
  QObject::connect(group, &QButtonGroup::idToggled, &dlg.d, [&](int, bool on) {
    if (on) update();
  });
  QObject::connect(angle, &QSlider::valueChanged, &dlg.d, update);
  QObject::connect(achromatic, &QSlider::valueChanged, &dlg.d, update);
  QObject::connect(reverse, &QCheckBox::toggled, &dlg.d, update);
  // The first call sets which sliders are enabled and fills the strip before the dialog shows.
  update();
  if (!dlg.Run()) return false;
  prm = p;
  return true;
}

bool QtPalDialogs::AskRotate(QWidget* parent, int n, int& amount, bool& bankOnly, bool& preview,
                             const std::function<void(int, bool, bool)>& apply) {
  Dlg dlg(parent, "ローテートシフト");
  auto* row = new QHBoxLayout;
  auto* name = new QLabel(U("シフト量(&S)"));
  auto* slider = new QSlider(Qt::Horizontal);
  // The shift range is ±(n - 1); for example, n = 16 gives -15..15. The stored amount is clamped
  // into that range.
  slider->setRange(-(n - 1), n - 1);
  slider->setValue(std::clamp(amount, -(n - 1), n - 1));
  auto* edit = new QLineEdit(QString::number(slider->value()));
  edit->setMaximumWidth(56);
  name->setBuddy(edit);
  row->addWidget(name);
  row->addWidget(slider, 1);
  row->addWidget(edit);
  row->addWidget(new QLabel(QStringLiteral("(%1 ～ %2)").arg(-(n - 1)).arg(n - 1)));
  dlg.box->addLayout(row);
  auto* bank = new QCheckBox(U("このバンクのパレットカラーのみシフトする(&C)"));
  bank->setChecked(bankOnly);
  auto* check = new QCheckBox(U("プレビュー(&P)"));
  check->setChecked(preview);
  dlg.box->addWidget(bank);
  dlg.box->addWidget(check);
  auto update = [&] {
    if (apply) apply(slider->value(), bank->isChecked(), check->isChecked());
  };
  QObject::connect(slider, &QSlider::valueChanged, &dlg.d, [&](int v) {
    // The text is rewritten only when its number differs, so typed text such as "05", which moves
    // the slider to 5, is left as typed.
    if (edit->text().toInt() != v) edit->setText(QString::number(v));
    update();
  });
  QObject::connect(edit, &QLineEdit::textEdited, &dlg.d, [&](const QString& t) {
    bool ok = false;
    const int v = t.toInt(&ok);
    // Text that is not a number or is out of range leaves the slider alone; the result is always
    // read from the slider.
    if (ok && v >= slider->minimum() && v <= slider->maximum()) slider->setValue(v);
  });
  QObject::connect(bank, &QCheckBox::toggled, &dlg.d, update);
  QObject::connect(check, &QCheckBox::toggled, &dlg.d, update);
  update();
  if (!dlg.Run()) return false;
  amount = slider->value();
  bankOnly = bank->isChecked();
  preview = check->isChecked();
  return true;
}

bool QtPalDialogs::AskUnify(QWidget* parent, PalUnifyPrm& prm, bool severalBanks, bool alpha,
                            bool selection) {
  Dlg dlg(parent, "重複カラーの統一");
  auto* c1 = new QCheckBox(U("現在のパレットバンク内のみで判定する(&B)"));
  auto* c2 = new QCheckBox(U("アルファ値は無視する(&A)"));
  auto* c3 = new QCheckBox(U("選択カラー内のみで統一する(&S)"));
  auto* c4 = new QCheckBox(U("統一により未使用となったパレットカラーを選択状態にする(&U)"));
  c1->setChecked(prm.currentBankOnly);
  c2->setChecked(prm.ignoreAlpha);
  c3->setChecked(prm.selectionOnly);
  c4->setChecked(prm.selectUnified);
  c1->setEnabled(severalBanks);
  c2->setEnabled(alpha);
  c3->setEnabled(selection);
  for (QCheckBox* c : {c1, c2, c3, c4}) dlg.box->addWidget(c);
  if (!dlg.Run()) return false;
  // Rebuilt from the four boxes in order; a disabled box still reports its checked state.
  prm = PalUnifyPrm{c1->isChecked(), c2->isChecked(), c3->isChecked(), c4->isChecked()};
  return true;
}

bool QtPalDialogs::AskDeleteReplacement(QWidget* parent, int remaining, PalDeletePrm& prm) {
  Dlg dlg(parent, "パレットカラーの削除オプション");
  auto* text =
      new QLabel(U("削除するパレットカラーは画像内で使用されています。\n"
                   "使用されている部分のインデックス番号の置き換え方法を指定して下さい。"));
  dlg.box->addWidget(text);
  auto* group = new QButtonGroup(&dlg.d);
  Radio(dlg.box, group, "色の近いインデックス番号に置き換える(&N)", 0);
  Radio(dlg.box, group, "指定のインデックス番号に置き換える(&R)", 1);
  // Any mode other than 1 starts on the nearest-colour choice.
  group->button(prm.mode == 1 ? 1 : 0)->setChecked(true);
  auto* row = new QHBoxLayout;
  auto* name = new QLabel(U("置き換えるインデックス番号(&I)"));
  // The index shown is clamped into 0..remaining - 1, with the upper bound kept at no less than 0.
  auto* edit = new QLineEdit(QString::number(std::clamp(prm.index, 0, std::max(remaining - 1, 0))));
  edit->setMaximumWidth(56);
  name->setBuddy(edit);
  row->addSpacing(20);
  row->addWidget(name);
  row->addWidget(edit);
  row->addWidget(new QLabel(QStringLiteral("(0～%1)").arg(remaining - 1)));
  row->addStretch();
  dlg.box->addLayout(row);
  // The index field is enabled only for the choice of a specified index.
  auto enable = [&] { edit->setEnabled(group->checkedId() == 1); };
  QObject::connect(group, &QButtonGroup::idClicked, &dlg.d, enable);
  enable();
  PalDeletePrm p = prm;
  // On OK, the nearest-colour choice is always accepted; a specified index must lie in
  // 0..remaining - 1.
  dlg.check = [&] {
    p.mode = group->checkedId();
    if (p.mode != 1) return true;
    return RangeOk(&dlg.d, edit, 0, remaining - 1, IDS_PAL_REPLACE_RANGE, remaining - 1, p.index);
  };
  if (!dlg.Run()) return false;
  prm = p;
  return true;
}

bool QtPalDialogs::AskColourCount(QWidget* parent, int& count, const std::function<PalCountInfo(int)>& info) {
  Dlg dlg(parent, "パレットカラー数の変更");
  auto* form = new QFormLayout;
  auto* edit = new QLineEdit(QString::number(count));
  edit->setMaximumWidth(64);
  auto* row = new QHBoxLayout;
  row->addWidget(edit);
  row->addWidget(new QLabel(U("色  (1～256)")));
  row->addStretch();
  form->addRow(Buddy("パレットカラー数の指定(&C)", edit), row);
  QLabel* lines[4];
  const char* names[4] = {"現在のパレットカラー数", "削除されるカラー数",
                          "削除されるカラーで使用中のカラー数", "追加されるカラー数"};
  for (int i = 0; i < 4; ++i) {
    lines[i] = new QLabel;
    form->addRow(U(names[i]), lines[i]);
  }
  dlg.box->addLayout(form);
  auto update = [&] {
    bool ok = false;
    const int v = edit->text().trimmed().toInt(&ok);
    // The info callback gets the typed count clamped to 1..256, or the starting count when the
    // text is not a number; for example, "300" gives 256. Without a callback every line shows
    // zero.
    const PalCountInfo in = info ? info(ok ? std::clamp(v, 1, 256) : count) : PalCountInfo{};
    const int values[4] = {in.current, in.remove, in.removeUsed, in.add};
    for (int i = 0; i < 4; ++i) lines[i]->setText(QString::fromStdString(PalCountText(values[i])));
  };
  QObject::connect(edit, &QLineEdit::textChanged, &dlg.d, update);
  update();
  int result = count;
  // Only OK with a valid count in 1..256 writes `result`; the live preview above does not.
  dlg.check = [&] { return RangeOk(&dlg.d, edit, 1, 256, IDS_PAL_COLNUM_RANGE, 256, result); };
  if (!dlg.Run()) return false;
  count = result;
  return true;
}

bool QtPalDialogs::AskBankCount(QWidget* parent, int current, int& count) {
  Dlg dlg(parent, "パレットバンク数の変更");
  auto* form = new QFormLayout;
  form->addRow(U("現在のパレットバンク数"), new QLabel(QString::fromUtf8("%1バンク").arg(current)));
  auto* edit = new QLineEdit(QString::number(count));
  edit->setMaximumWidth(64);
  auto* row = new QHBoxLayout;
  row->addWidget(edit);
  row->addWidget(new QLabel(U("バンク  (1～100)")));
  row->addStretch();
  form->addRow(Buddy("パレットバンク数(&B)", edit), row);
  dlg.box->addLayout(form);
  int result = count;
  // Accepts 1..100 banks; out of range, the bank range message shows 100.
  dlg.check = [&] { return RangeOk(&dlg.d, edit, 1, 100, IDS_PAL_COLNUM_RANGE_BANK, 100, result); };
  if (!dlg.Run()) return false;
  count = result;
  return true;
}

bool QtPalDialogs::AskBankLoadMode(QWidget* parent, bool& replace) {
  Dlg dlg(parent, "パレットバンクの読み込み");
  auto* group = new QButtonGroup(&dlg.d);
  // Id 1 replaces the banks, id 0 appends the loaded banks at the end.
  Radio(dlg.box, group, "読み込んだパレットバンクに置き換える(&R)", 1);
  Radio(dlg.box, group, "読み込んだパレットバンクを最後に追加(&A)", 0);
  group->button(replace ? 1 : 0)->setChecked(true);
  if (!dlg.Run()) return false;
  replace = group->checkedId() == 1;
  return true;
}

bool QtPalDialogs::AskBankSaveMode(QWidget* parent, bool& allBanks) {
  Dlg dlg(parent, "パレットバンクの保存");
  auto* group = new QButtonGroup(&dlg.d);
  // Id 1 saves all banks, id 0 saves only the bank now shown.
  Radio(dlg.box, group, "全てのパレットバンクを保存する(&A)", 1);
  Radio(dlg.box, group, "現在表示中のパレットバンクを１バンク保存する(&D)", 0);
  group->button(allBanks ? 1 : 0)->setChecked(true);
  if (!dlg.Run()) return false;
  allBanks = group->checkedId() == 1;
  return true;
}
