// The scaling dialog "スケーリング" and the canvas-size dialog "画像サイズ": a size mode, the two
// values of that mode, the current size, the new size and its aspect ratio; scaling adds the
// interpolation methods and options, the canvas size the 3 x 3 layout and the wrap mode.
#include <QButtonGroup>
#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QRadioButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <functional>

#include "app/imageops/image_op_dialogs.h"
#include "app/imageops/op_dialog_parts.h"

namespace {

// The size fields both records share; `m3` is the area (scaling) or the maximum (canvas).
struct SizeFields {
  // The size mode, 0..3; a value outside that range is shown and edited as mode 0.
  int type = 0;
  int absW = 1, absH = 1;
  float sclW = 100, sclH = 100;
  int relW = 0, relH = 0;
  // The fourth mode's pair, which each caller loads from and stores to its own record fields.
  int m3W = 1, m3H = 1;
  bool keepAspect = false;
};

// Copies the fields both records name alike; bit 0 of m_nFlag is the keep-ratio option. The m3
// pair is read by each caller because the field names differ.
template <class Prm>
void ReadCommon(const Prm& p, SizeFields& f) {
  f.type = p.m_nSizeType;
  f.absW = p.m_nSizeAbsW, f.absH = p.m_nSizeAbsH;
  f.sclW = p.m_fSizeSclW, f.sclH = p.m_fSizeSclH;
  f.relW = p.m_nSizeRelW, f.relH = p.m_nSizeRelH;
  f.keepAspect = (p.m_nFlag & 1) != 0;
}
// Only bit 0 of m_nFlag is touched; every other flag bit of the record is kept.
template <class Prm>
void WriteCommon(const SizeFields& f, Prm& p) {
  p.m_nSizeType = f.type;
  p.m_nSizeAbsW = f.absW, p.m_nSizeAbsH = f.absH;
  p.m_fSizeSclW = f.sclW, p.m_fSizeSclH = f.sclH;
  p.m_nSizeRelW = f.relW, p.m_nSizeRelH = f.relH;
  p.m_nFlag = f.keepAspect ? (p.m_nFlag | 1) : (p.m_nFlag & ~1);
}

// The size part of both dialogs. `calc` gives the new size of the fields.
class SizeEditor {
 public:
  // `f` is held by reference, so every Store writes into the caller's SizeFields, which the caller
  // commits after exec. `calc` is only called while `current` is non-null (Refresh returns
  // earlier), so callers may dereference it there.
  SizeEditor(QDialog& dlg, QVBoxLayout* layout, bool imageSize, const OpSizeInfo* current, SizeFields& f,
             std::function<OpSize(const SizeFields&)> calc)
      : m_f(f), m_cur(current), m_calc(std::move(calc)) {
    auto* group = new QGroupBox(QStringLiteral("サイズ指定"), &dlg);
    auto* gl = new QGridLayout(group);
    m_modes = new QButtonGroup(&dlg);
    for (int i = 0; i < 4; ++i) {
      auto* r = new QRadioButton(U8(SizeModeName(i, imageSize)), group);
      r->setObjectName(QStringLiteral("mode%1").arg(i));
      m_modes->addButton(r, i);
      // Two buttons per row: mode i goes to row i / 2, column i % 2, so mode 2 lands at row 1,
      // column 0.
      gl->addWidget(r, i / 2, i % 2);
    }
    gl->addWidget(new QLabel(QStringLiteral("幅"), group), 2, 0);
    m_w = new QDoubleSpinBox(group);
    m_w->setObjectName(QStringLiteral("width"));
    gl->addWidget(m_w, 2, 1);
    gl->addWidget(new QLabel(QStringLiteral("高さ"), group), 3, 0);
    m_h = new QDoubleSpinBox(group);
    m_h->setObjectName(QStringLiteral("height"));
    gl->addWidget(m_h, 3, 1);
    m_keep = new QCheckBox(QStringLiteral("縦横比を維持する"), group);
    m_keep->setObjectName(QStringLiteral("keepAspect"));
    m_keep->setChecked(f.keepAspect);
    gl->addWidget(m_keep, 4, 0, 1, 2);
    layout->addWidget(group);

    auto* info = new QGroupBox(QStringLiteral("サイズ"), &dlg);
    auto* il = new QGridLayout(info);
    il->addWidget(new QLabel(QStringLiteral("現在のサイズ"), info), 0, 0);
    il->addWidget(new QLabel(current ? QStringLiteral("%1 × %2").arg(current->width).arg(current->height)
                                     : QStringLiteral("-"),
                             info),
                  0, 1);
    il->addWidget(new QLabel(QStringLiteral("新しいサイズ"), info), 1, 0);
    m_newSize = new QLabel(info);
    m_newSize->setObjectName(QStringLiteral("newSize"));
    il->addWidget(m_newSize, 1, 1);
    il->addWidget(new QLabel(QStringLiteral("縦横比"), info), 2, 0);
    m_ratio = new QLabel(info);
    il->addWidget(m_ratio, 2, 1);
    // Without a current size (a batch record) the size group is disabled and shows "-".
    info->setEnabled(current != nullptr);
    layout->addWidget(info);

    // Clamped so button(type) always exists.
    const int type = f.type >= 0 && f.type <= 3 ? f.type : 0;
    m_modes->button(type)->setChecked(true);
    LoadMode(type);
    // Store runs while m_f.type is still the old mode, so the edits go to that mode's fields; only
    // then the type changes and the new mode's values load. Swapping the order would write the old
    // values into the new mode.
    QObject::connect(m_modes, &QButtonGroup::idClicked, &dlg, [this](int id) {
      Store();
      m_f.type = id;
      LoadMode(id);
    });
    // valueChanged also fires from LoadMode and from the partner update; m_busy makes Edited
    // ignore those.
    QObject::connect(m_w, &QDoubleSpinBox::valueChanged, &dlg, [this] { Edited(true); });
    QObject::connect(m_h, &QDoubleSpinBox::valueChanged, &dlg, [this] { Edited(false); });
    QObject::connect(m_keep, &QCheckBox::toggled, &dlg, [this](bool on) {
      m_f.keepAspect = on;
      // Turning the option on makes the height follow the width; turning it off changes nothing.
      if (on) Edited(true);
    });
  }

  // Writes the edits into the fields of the current mode.
  void Store() {
    // Untouched edits keep the stored values exactly (the percent edits round to 2 places).
    if (!m_touched) return;
    // Pixel modes have 0 decimals, so int() drops no fraction; the percent mode keeps two places
    // as a float.
    const double w = m_w->value(), h = m_h->value();
    switch (m_f.type) {
      case SIZE_ABS: m_f.absW = int(w), m_f.absH = int(h); break;
      case SIZE_SCALE: m_f.sclW = float(w), m_f.sclH = float(h); break;
      case SIZE_REL: m_f.relW = int(w), m_f.relH = int(h); break;
      // The fourth mode: the area for scaling, the maximum for the canvas size.
      default: m_f.m3W = int(w), m_f.m3H = int(h); break;
    }
  }

 private:
  // Sets up the edits for `mode` from its stored fields: pixel modes 1..kMaxOpSize, relative
  // -kMaxOpSize..kMaxOpSize, percent 0..kMaxOpSize with 2 decimals.
  void LoadMode(int mode) {
    m_busy = true;
    double lo = 1, w = 0, h = 0;
    int decimals = 0;
    QString suffix = QStringLiteral(" ピクセル");
    switch (mode) {
      case SIZE_ABS: w = m_f.absW, h = m_f.absH; break;
      case SIZE_SCALE: lo = 0, decimals = 2, suffix = QStringLiteral(" %"), w = m_f.sclW, h = m_f.sclH; break;
      case SIZE_REL: lo = -kMaxOpSize, w = m_f.relW, h = m_f.relH; break;
      default: w = m_f.m3W, h = m_f.m3H; break;
    }
    // Decimals and range come before the values so nothing is rounded or clamped by the previous
    // mode's settings; a relative -50 set under the pixel range would become 1.
    for (QDoubleSpinBox* s : {m_w, m_h}) {
      s->setDecimals(decimals);
      s->setRange(lo, kMaxOpSize);
      s->setSuffix(suffix);
    }
    m_w->setValue(w);
    m_h->setValue(h);
    m_busy = false;
    // Cleared after loading, so an OK without edits hits Store's early return and keeps the stored
    // values exactly.
    m_touched = false;
    // With the ratio kept, the stored height is made to follow the stored width: OK without an
    // edit must not distort the picture.
    if (m_f.keepAspect && m_cur) {
      // If following the width changes the height, m_touched is set so Store writes the adjusted
      // pair rather than the stored one.
      const double kept = AspectPartner(mode, true, m_w->value(), m_h->value(), m_cur->width, m_cur->height);
      if (kept != m_h->value()) {
        m_busy = true;
        m_h->setValue(kept);
        m_busy = false;
        m_touched = true;
      }
    }
    Refresh();
  }

  // Keeps the ratio of the current size when asked, then shows the new size.
  void Edited(bool widthChanged) {
    // m_busy also stops the partner's setValue from re-entering here; without it each edit would
    // keep rewriting the other.
    if (m_busy) return;
    m_touched = true;
    if (m_f.keepAspect) {
      m_busy = true;
      QDoubleSpinBox* from = widthChanged ? m_w : m_h;
      QDoubleSpinBox* to = widthChanged ? m_h : m_w;
      // Without a current size the partner gets 0 × 0 as the size whose ratio is kept.
      to->setValue(AspectPartner(m_f.type, widthChanged, from->value(), to->value(), m_cur ? m_cur->width : 0,
                                 m_cur ? m_cur->height : 0));
      m_busy = false;
    }
    Refresh();
  }

  // Store comes first so m_calc sees the latest edits; with no current size, the fields are only
  // written by the Store each dialog calls after OK.
  void Refresh() {
    if (!m_cur) {
      m_newSize->setText(QStringLiteral("-"));
      m_ratio->setText(QStringLiteral("-"));
      return;
    }
    Store();
    const OpSize s = m_calc(m_f);
    m_newSize->setText(QStringLiteral("%1 × %2").arg(s.width).arg(s.height));
    // Width over height with four decimals, e.g. 640 × 480 gives 1.3333; a zero height shows
    // 0.0000.
    m_ratio->setText(QString::asprintf("%4.4f", s.height > 0 ? double(s.width) / double(s.height) : 0.0));
  }

  // A reference into the caller's fields, which must outlive this editor.
  SizeFields& m_f;
  const OpSizeInfo* m_cur;
  std::function<OpSize(const SizeFields&)> m_calc;
  QButtonGroup* m_modes;
  QDoubleSpinBox* m_w;
  QDoubleSpinBox* m_h;
  QCheckBox* m_keep;
  QLabel* m_newSize;
  QLabel* m_ratio;
  bool m_busy = false;
  bool m_touched = false;
};

// A list of methods with their values as item data.
QComboBox* MethodList(QWidget* parent, std::initializer_list<int> values, int current) {
  auto* list = new QComboBox(parent);
  // The method value is the item data, so an item's index need not equal its value.
  for (int v : values) list->addItem(U8(InterpolationName(v)), v);
  // A stored value the list does not offer shows no choice and stays as it is.
  list->setCurrentIndex(list->findData(current));
  return list;
}

// Index -1 (a stored value the list did not offer) leaves the stored value unchanged.
void TakeMethod(const QComboBox* list, int32_t& value) {
  if (list->currentIndex() >= 0) value = list->currentData().toInt();
}

}  // namespace

// Edits a copy; the fourth size mode of scaling is the area pair.
bool EditScaling(QWidget* parent, ScalingPrm& prm, const OpSizeInfo* current) {
  ScalingPrm p = prm;
  SizeFields f;
  ReadCommon(p, f);
  f.m3W = p.m_nSizeAreaW, f.m3H = p.m_nSizeAreaH;
  QDialog dlg(parent);
  dlg.setObjectName(QStringLiteral("scalingDialog"));
  dlg.setWindowTitle(QStringLiteral("スケーリング"));
  auto* layout = new QVBoxLayout(&dlg);
  // The calculation works on a copy of p with the fields written in, so showing the new size never
  // changes p itself.
  SizeEditor size(dlg, layout, false, current, f, [&p, current](const SizeFields& s) {
    ScalingPrm t = p;
    WriteCommon(s, t);
    t.m_nSizeAreaW = s.m3W, t.m_nSizeAreaH = s.m3H;
    return t.CalcSize(current->width, current->height);
  });

  auto* methods = new QGroupBox(QStringLiteral("補間方法"), &dlg);
  auto* ml = new QGridLayout(methods);
  ml->addWidget(new QLabel(QStringLiteral("通常/拡大 補間方法"), methods), 0, 0);
  QComboBox* norm = MethodList(methods, {ITP_NEAREST, ITP_BILINEAR, ITP_BICUBIC}, p.m_nItpTypeNorm);
  norm->setObjectName(QStringLiteral("methodNorm"));
  ml->addWidget(norm, 0, 1);
  auto* useMin = new QCheckBox(QStringLiteral("縮小時補間方法"), methods);
  useMin->setObjectName(QStringLiteral("useMinMethod"));
  // The minification method list is enabled only while this box is checked; its choice is still
  // taken on OK either way.
  useMin->setChecked(p.m_nFlag & SCLF_MIN_METHOD);
  ml->addWidget(useMin, 1, 0);
  QComboBox* min = MethodList(methods, {ITP_NEAREST, ITP_BILINEAR, ITP_BICUBIC, ITP_AREA}, p.m_nItpTypeMin);
  min->setObjectName(QStringLiteral("methodMin"));
  min->setEnabled(useMin->isChecked());
  QObject::connect(useMin, &QCheckBox::toggled, min, &QWidget::setEnabled);
  ml->addWidget(min, 1, 1);
  layout->addWidget(methods);

  auto* options = new QGroupBox(QStringLiteral("オプション"), &dlg);
  auto* ol = new QVBoxLayout(options);
  const struct {
    int bit;
    const char* text;
  } boxes[] = {{SCLF_SEPARATE, "完全透明から分離して補間する"},
               {SCLF_LOOP_LR, "画像の左右の端をループして補間する"},
               {SCLF_LOOP_UD, "画像の上下の端をループして補間する"}};
  QCheckBox* checks[3];
  for (int i = 0; i < 3; ++i) {
    checks[i] = new QCheckBox(U8(boxes[i].text), options);
    checks[i]->setChecked(p.m_nFlag & boxes[i].bit);
    ol->addWidget(checks[i]);
  }
  layout->addWidget(options);
  AddOkCancel(dlg, layout);
  if (dlg.exec() != QDialog::Accepted) return false;

  // This final Store is the only one for a batch record, where Refresh never stores; it must
  // precede WriteCommon.
  size.Store();
  WriteCommon(f, p);
  p.m_nSizeAreaW = f.m3W, p.m_nSizeAreaH = f.m3H;
  TakeMethod(norm, p.m_nItpTypeNorm);
  TakeMethod(min, p.m_nItpTypeMin);
  // Sets or clears only the minification-method bit; the option loop below handles its own three
  // bits.
  p.m_nFlag = useMin->isChecked() ? (p.m_nFlag | SCLF_MIN_METHOD) : (p.m_nFlag & ~SCLF_MIN_METHOD);
  for (int i = 0; i < 3; ++i)
    p.m_nFlag = checks[i]->isChecked() ? (p.m_nFlag | boxes[i].bit) : (p.m_nFlag & ~boxes[i].bit);
  p.Validate();
  prm = p;
  return true;
}

// Same flow as EditScaling; here the fourth size mode is the maximum pair, and the new area is
// placed by layout and filled per wrap mode.
bool EditImageSize(QWidget* parent, ImgSizePrm& prm, const OpSizeInfo* current) {
  ImgSizePrm p = prm;
  SizeFields f;
  ReadCommon(p, f);
  f.m3W = p.m_nSizeMaxW, f.m3H = p.m_nSizeMaxH;
  QDialog dlg(parent);
  dlg.setObjectName(QStringLiteral("imageSizeDialog"));
  dlg.setWindowTitle(QStringLiteral("画像サイズ"));
  auto* layout = new QVBoxLayout(&dlg);
  SizeEditor size(dlg, layout, true, current, f, [&p, current](const SizeFields& s) {
    ImgSizePrm t = p;
    WriteCommon(s, t);
    t.m_nSizeMaxW = s.m3W, t.m_nSizeMaxH = s.m3H;
    return t.CalcSize(current->width, current->height);
  });

  auto* place = new QGroupBox(QStringLiteral("配置"), &dlg);
  auto* pl = new QGridLayout(place);
  auto* layouts = new QButtonGroup(&dlg);
  // Nine checkable buttons in a 3 × 3 grid at row i / 3, column i % 3; index 4 is the middle cell.
  for (int i = 0; i < 9; ++i) {
    auto* b = new QPushButton(U8(LayoutName(i)), place);
    b->setCheckable(true);
    // Not auto-default, so Return does not press a layout button instead of OK.
    b->setAutoDefault(false);
    b->setObjectName(QStringLiteral("layout%1").arg(i));
    layouts->addButton(b, i);
    pl->addWidget(b, i / 3, i % 3);
  }
  layouts->setExclusive(true);
  // A stored layout outside 0..8 shows as 4, the middle cell.
  layouts->button(p.m_nLayoutType >= 0 && p.m_nLayoutType <= 8 ? p.m_nLayoutType : 4)->setChecked(true);
  layout->addWidget(place);
  auto* wrapRow = new QHBoxLayout;
  wrapRow->addWidget(new QLabel(QStringLiteral("ラップモード"), &dlg));
  QComboBox* wrap = MakeWrapList(&dlg, p.m_nLapMode);
  wrapRow->addWidget(wrap, 1);
  layout->addLayout(wrapRow);
  AddOkCancel(dlg, layout);
  if (dlg.exec() != QDialog::Accepted) return false;

  size.Store();
  WriteCommon(f, p);
  p.m_nSizeMaxW = f.m3W, p.m_nSizeMaxH = f.m3H;
  // The exclusive group always has one button checked, so this is 0..8.
  p.m_nLayoutType = layouts->checkedId();
  p.m_nLapMode = wrap->currentIndex();
  p.Validate();
  prm = p;
  return true;
}
