// The sheet's pages on colour count and depth, optimisation priorities and dithering.
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>
#include <cmath>

#include "app/frame/enabled_follower.h"
#include "app/reduce/col_rdct_sheet_pages.h"
#include "reduce/col_rdct_sheet_model.h"

RealSlider::RealSlider(double lo, double hi, double step, QWidget* parent)
    : QSlider(Qt::Horizontal, parent), m_step(step) {
  setRange(int(std::lround(lo / step)), int(std::lround(hi / step)));
  setTickPosition(QSlider::TicksBelow);
  setTickInterval(std::max(1, (maximum() - minimum()) / 10));
  m_label = new QLabel(parent);
  // Wide enough for "-0.00" plus 4 pixels.
  m_label->setMinimumWidth(m_label->fontMetrics().horizontalAdvance(QStringLiteral("-0.00")) + 4);
  m_label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  connect(this, &QSlider::valueChanged, this, [this] { ShowValue(); });
  ShowValue();
}

// Keeps the exact loaded value and its position, so an untouched slider returns what was loaded
// rather than position times step. For example, 0.333 with step 0.02 sits at position 17 and still
// reads 0.333. Moving to 16 reads 0.32, and moving back to 17 reads 0.333 again.
void RealSlider::SetReal(float v) {
  m_loaded = v;
  m_loadedPos = int(std::lround(v / m_step));
  setValue(m_loadedPos);
  // Called directly because setValue emits nothing when the position is unchanged, and the label
  // must still show the new exact value.
  ShowValue();
}

float RealSlider::Real() const { return value() == m_loadedPos ? m_loaded : float(value() * m_step); }

void RealSlider::ShowValue() { m_label->setText(QString::fromStdString(SliderValueText(Real()))); }

namespace {

QLabel* Small(const char* text, QWidget* parent) { return new QLabel(QString::fromUtf8(text), parent); }

// A slider row: caption (buddy), low text, slider, high text, value.
void AddSliderRow(QGridLayout* grid, int row, QWidget* parent, const char* caption, const char* low,
                  const char* high, RealSlider* slider) {
  // Without a caption the low end's text carries the mnemonic.
  auto* label = Small(caption, parent);
  // An empty caption is "", whose first character is zero, so the low-end text becomes the buddy
  // and carries the mnemonic.
  auto* lowLabel = Small(low, parent);
  (*caption ? label : lowLabel)->setBuddy(slider);
  auto* highLabel = Small(high, parent);
  grid->addWidget(label, row, 0);
  grid->addWidget(lowLabel, row, 1, Qt::AlignRight);
  grid->addWidget(slider, row, 2);
  grid->addWidget(highLabel, row, 3);
  grid->addWidget(slider->ValueLabel(), row, 4);
  // All four labels of the row are handed to FollowEnabled with the slider.
  FollowEnabled(slider, {label, lowLabel, highLabel, slider->ValueLabel()});
}

class ColNumPage : public ColRdctSheetPage {
 public:
  explicit ColNumPage(SheetShared& s) : ColRdctSheetPage(s, "減色色数設定") {
    auto* layout = new QVBoxLayout(this);
    auto* counts = new QGroupBox(QStringLiteral("減色後の色数"), this);
    auto* cl = new QGridLayout(counts);
    m_radios = new QButtonGroup(this);
    // Radio 0 spans the whole first row. Radios 1 up to the one before custom fill rows of three
    // from row 1: radio 1 goes to (1,0) and radio 4 to (2,0). The custom radio goes to row 3,
    // beside the spin box.
    for (int i = 0; i < kColNumRadioCount; ++i) {
      auto* r = new QRadioButton(QString::fromUtf8(kColNumRadios[i].text), counts);
      m_radios->addButton(r, i);
      if (i == 0)
        cl->addWidget(r, 0, 0, 1, 3);
      else if (i < kColNumRadioCustom)
        cl->addWidget(r, 1 + (i - 1) / 3, (i - 1) % 3);
      else
        cl->addWidget(r, 3, 0);
    }
    m_count = new QSpinBox(counts);
    m_count->setObjectName(QStringLiteral("colourCount"));
    m_count->setRange(kCustomColNumMin, kCustomColNumMax);
    cl->addWidget(m_count, 3, 1);
    cl->addWidget(Small("色 (2～256)", counts), 3, 2);
    layout->addWidget(counts);

    auto* depth = new QGroupBox(QStringLiteral("色精度"), this);
    auto* dl = new QGridLayout(depth);
    auto* presetLabel = Small("色精度(&C)", depth);
    m_preset = new QComboBox(depth);
    m_preset->setObjectName(QStringLiteral("depthPreset"));
    for (const auto& p : kDepthPresets) m_preset->addItem(QString::fromUtf8(p.text));
    presetLabel->setBuddy(m_preset);
    dl->addWidget(presetLabel, 0, 0);
    dl->addWidget(m_preset, 0, 1, 1, 2);
    const char* captions[4] = {"&R：", "&G：", "&B：", "&A："};
    for (int i = 0; i < 4; ++i) {
      auto* label = Small(captions[i], depth);
      m_bits[i] = new QSlider(Qt::Horizontal, depth);
      m_bits[i]->setObjectName(QStringLiteral("depthBits%1").arg(i));
      // Alpha may have 0 bits; red, green and blue keep at least 1.
      m_bits[i]->setRange(i == 3 ? 0 : 1, 8);
      m_bits[i]->setPageStep(1);
      m_bits[i]->setTickPosition(QSlider::TicksBelow);
      m_bits[i]->setTickInterval(1);
      label->setBuddy(m_bits[i]);
      FollowEnabled(m_bits[i], {label});
      dl->addWidget(label, 1 + i, 0);
      dl->addWidget(m_bits[i], 1 + i, 1, 1, 2);
      // Moving a bit slider only refreshes the depth text; the preset choice stays as it is.
      connect(m_bits[i], &QSlider::valueChanged, this, [this] { ShowDepth(); });
    }
    m_depthLabel = new QLabel(depth);
    m_depthLabel->setObjectName(QStringLiteral("depthLabel"));
    dl->addWidget(m_depthLabel, 5, 1);
    layout->addWidget(depth);

    m_maskOpt = new QCheckBox(QStringLiteral("マスク最適化を行う(&O)"), this);
    m_maskCorr = new QCheckBox(QStringLiteral("マスク補正を行う(&M)"), this);
    layout->addWidget(m_maskOpt);
    layout->addWidget(m_maskCorr);
    // Room for further options of the palette search (one more check box).
    m_extra = new QVBoxLayout;
    layout->addLayout(m_extra);
    // These boxes write to the shared state as soon as they are toggled, not through Store.
    // StoreRefine saves them only after OK or start.
    if (m_shared.offerRefine) {
      auto* refine = new QCheckBox(QStringLiteral("パレットを反復改良する(&K)"), this);
      refine->setObjectName(QStringLiteral("refinePalette"));
      refine->setToolTip(QStringLiteral("パレット作成後、色の割り当てを繰り返し調整して誤差を減らします"));
      refine->setChecked(m_shared.refine);
      connect(refine, &QCheckBox::toggled, this, [this](bool on) { m_shared.refine = on; });
      m_extra->addWidget(refine);
      auto* best = new QCheckBox(QStringLiteral("最高品質で減色する (RGB 色空間・平坦部重視)(&Q)"), this);
      best->setObjectName(QStringLiteral("bestQuality"));
      best->setToolTip(QStringLiteral(
          "RGB に近い色空間で、平坦な部分を重視してパレットを作成・改良します。\n"
          "ディザなしで 64 色以下のときは、改良した各色をその色になる画素の平均に置きます。\n"
          "誤差拡散で 128 色以下のときは、明るさと色差の色空間で画像の色全体を覆うパレットを作ります。\n"
          "色空間と優先度の設定は使われません"));
      best->setChecked(m_shared.best);
      connect(best, &QCheckBox::toggled, this, [this](bool on) { m_shared.best = on; });
      m_extra->addWidget(best);
    }
    layout->addStretch();

    // idToggled fires for the radio turned off as well as the one turned on; reacting only to "on"
    // gives one broadcast per change.
    connect(m_radios, &QButtonGroup::idToggled, this, [this](int, bool on) {
      if (on) CountChanged();
    });
    connect(m_count, &QSpinBox::valueChanged, this, [this] { CountChanged(); });
    // Activated comes only from the user, so the preset index set in Load does not trigger it. A
    // preset before the custom entry copies its four depths into the sliders; SyncDepth then
    // enables the sliders only for custom.
    connect(m_preset, &QComboBox::activated, this, [this](int i) {
      if (i < kDepthPresetCustom)
        for (int c = 0; c < 4; ++c) m_bits[c]->setValue(kDepthPresets[i].depth[c]);
      SyncDepth();
    });
  }

  void Load(const CColRdctPrm& p) override {
    // The spin box is filled before the radio, so a count of its own is already in the field when
    // the custom radio turns on. The check boxes show the absence of CRF_MASK and
    // CRF_NO_REPLICATE.
    const ColNumChoice c = ColNumChoiceFor(p.m_nOutColNum);
    m_count->setValue(c.field);
    m_radios->button(c.radio)->setChecked(true);
    for (int i = 0; i < 4; ++i) m_bits[i]->setValue(p.m_byDepth[i]);
    m_preset->setCurrentIndex(DepthPresetFor(p.m_byDepth));
    m_maskOpt->setChecked(!(p.m_dwFlags & CRF_MASK));
    m_maskCorr->setChecked(!(p.m_dwFlags & CRF_NO_REPLICATE));
    // Called explicitly because setting an already-checked radio or an unchanged spin value emits
    // nothing, yet the other pages still need the loaded count.
    SyncDepth();
    CountChanged();
  }

  void Store(CColRdctPrm& p) const override {
    // The count comes from the checked radio, with the spin box value used for the custom choice
    // through ColNumOfChoice.
    p.m_nOutColNum = Count();
    for (int i = 0; i < 4; ++i) p.m_byDepth[i] = uint8_t(m_bits[i]->value());
    SetFlag(p.m_dwFlags, CRF_MASK, !m_maskOpt->isChecked());
    SetFlag(p.m_dwFlags, CRF_NO_REPLICATE, !m_maskCorr->isChecked());
  }

 private:
  int Count() const { return ColNumOfChoice(m_radios->checkedId(), m_count->value()); }
  void CountChanged() {
    // The spin box is editable only with the custom radio. The live count is broadcast only when a
    // handler is set.
    m_count->setEnabled(m_radios->checkedId() == kColNumRadioCustom);
    m_shared.liveColNum = Count();
    if (m_shared.colNumChanged) m_shared.colNumChanged();
  }
  void SyncDepth() {
    const bool custom = m_preset->currentIndex() == kDepthPresetCustom;
    for (QSlider* s : m_bits) s->setEnabled(custom);
    ShowDepth();
  }
  void ShowDepth() {
    uint8_t d[4];
    for (int i = 0; i < 4; ++i) d[i] = uint8_t(m_bits[i]->value());
    m_depthLabel->setText(QString::fromStdString(DepthLabel(d)));
  }

  QButtonGroup* m_radios;
  QSpinBox* m_count;
  QComboBox* m_preset;
  QSlider* m_bits[4];
  QLabel* m_depthLabel;
  QCheckBox* m_maskOpt;
  QCheckBox* m_maskCorr;
  QVBoxLayout* m_extra;
};

class PriorityPage : public ColRdctSheetPage {
 public:
  explicit PriorityPage(SheetShared& s) : ColRdctSheetPage(s, "最適化優先度") {
    auto* layout = new QVBoxLayout(this);
    auto* pri = new QGroupBox(QStringLiteral("優先度"), this);
    auto* grid = new QGridLayout(pri);
    // Both priorities run from -1 to 1 in steps of 0.02.
    m_intent = new RealSlider(-1, 1, 0.02, pri);
    m_intent->setObjectName(QStringLiteral("priIntentChroma"));
    m_hue = new RealSlider(-1, 1, 0.02, pri);
    m_hue->setObjectName(QStringLiteral("priHueBalance"));
    AddSliderRow(grid, 0, pri, "", "輝度(&I)", "色合い", m_intent);
    AddSliderRow(grid, 1, pri, "", "寒色系(&H)", "暖色系", m_hue);
    grid->setColumnStretch(2, 1);
    layout->addWidget(pri);
    auto* space = new QGroupBox(QStringLiteral("色空間"), this);
    auto* sl = new QVBoxLayout(space);
    m_space = new QButtonGroup(this);
    const char* names[] = {"RGBモニタ用色空間(&M)", "ＮＴＳＣ用色空間(&N)", "ＰＡＬ用色空間(&P)",
                           "RGB均等色空間(&K)"};
    for (int i = 0; i < 4; ++i) {
      auto* r = new QRadioButton(QString::fromUtf8(names[i]), space);
      m_space->addButton(r, i);
      sl->addWidget(r);
    }
    layout->addWidget(space);
    layout->addStretch();
  }
  void Load(const CColRdctPrm& p) override {
    m_intent->SetReal(p.m_fPriIntentChroma);
    m_hue->SetReal(p.m_fPriHueBalance);
    // Out-of-range stored values are clamped to a valid id, because QButtonGroup::button returns
    // null for an unknown id.
    m_space->button(std::clamp(p.m_nColSpcType, 0, 3))->setChecked(true);
  }
  void Store(CColRdctPrm& p) const override {
    p.m_fPriIntentChroma = m_intent->Real();
    p.m_fPriHueBalance = m_hue->Real();
    // Load always checks one radio, so the id stays in 0..3.
    p.m_nColSpcType = m_space->checkedId();
  }

 private:
  RealSlider* m_intent;
  RealSlider* m_hue;
  QButtonGroup* m_space;
};

class DitherPage : public ColRdctSheetPage {
 public:
  explicit DitherPage(SheetShared& s) : ColRdctSheetPage(s, "ディザリング") {
    auto* layout = new QVBoxLayout(this);
    auto* modes = new QGroupBox(QStringLiteral("ディザモード"), this);
    auto* ml = new QVBoxLayout(modes);
    m_mode = new QButtonGroup(this);
    const char* names[] = {"ディザ無し(&N)", "パターンディザ(&P)", "誤差拡散(&G)"};
    for (int i = 0; i < 3; ++i) {
      auto* r = new QRadioButton(QString::fromUtf8(names[i]), modes);
      m_mode->addButton(r, i);
      ml->addWidget(r);
    }
    layout->addWidget(modes);
    auto* level = new QGroupBox(QStringLiteral("ディザ強度"), this);
    auto* grid = new QGridLayout(level);
    // The dither strength runs from 0 to 1 in steps of 0.05.
    m_level = new RealSlider(0, 1, 0.05, level);
    m_level->setObjectName(QStringLiteral("dithLevel"));
    AddSliderRow(grid, 0, level, "ディザ強度(&K)", "弱い", "強い", m_level);
    grid->setColumnStretch(2, 1);
    layout->addWidget(level);
    m_noAlpha = new QCheckBox(QStringLiteral("アルファ値はディザリングを行わない(&A)"), this);
    layout->addWidget(m_noAlpha);
    layout->addStretch();
  }
  void Load(const CColRdctPrm& p) override {
    m_mode->button(std::clamp(p.m_nDithMode, 0, 2))->setChecked(true);
    m_level->SetReal(p.m_fDithLevel);
    // Unlike the mask boxes, this one shows the flag directly: checked means CRF_ALPHA_NODITH is
    // set.
    m_noAlpha->setChecked(p.m_dwFlags & CRF_ALPHA_NODITH);
  }
  void Store(CColRdctPrm& p) const override {
    p.m_nDithMode = m_mode->checkedId();
    p.m_fDithLevel = m_level->Real();
    SetFlag(p.m_dwFlags, CRF_ALPHA_NODITH, m_noAlpha->isChecked());
  }

 private:
  QButtonGroup* m_mode;
  RealSlider* m_level;
  QCheckBox* m_noAlpha;
};

}  // namespace

// These factories let ColRdctSheet build the pages from a table without seeing the page classes.
// Each returns a new page that the sheet adds to its stack.
ColRdctSheetPage* MakeColNumPage(SheetShared& s) { return new ColNumPage(s); }
ColRdctSheetPage* MakePriorityPage(SheetShared& s) { return new PriorityPage(s); }
ColRdctSheetPage* MakeDitherPage(SheetShared& s) { return new DitherPage(s); }
