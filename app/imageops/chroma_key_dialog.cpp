// The chroma-key dialog "クロマキー": the key colour (a colour button, its values, taking the pen
// colour now or whenever the dialog opens), the key type, the five levels, the two options and
// the preview with its three display buttons.
#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QVBoxLayout>

#include "app/imageops/image_op_dialogs.h"
#include "app/imageops/op_dialog_parts.h"
#include "app/palette/colour_button.h"
#include "shell/view_render.h"

namespace {

// Each channel goes on its own line as a padded decimal and two hex digits; r = 255 gives
// "R：255(FF)". The monospace font set on the label keeps the three lines aligned.
QString KeyColourText(RGBA c) {
  return QString::asprintf("R：%3d(%02X)\nG：%3d(%02X)\nB：%3d(%02X)", c.r, c.r, c.g, c.g, c.b, c.b);
}

// For example, flags 0b0101 with bit 0b0100 and on false gives 0b0001; all other bits are left as
// they were.
int SetBit(int flags, int bit, bool on) { return on ? (flags | bit) : (flags & ~bit); }

}  // namespace

// The hooks are null when there is no document, and then every pen and preview control is
// disabled. The caller's record is replaced only on OK.
bool EditChromaKey(QWidget* parent, ChromaKeyPrm& prm, const ChromaKeyHooks* hooks) {
  ChromaKeyPrm p = prm;
  p.Validate();
  // With auto-pen on, the key colour takes the pen's RGB as the dialog opens, and the alpha comes
  // from the top byte of the stored key colour.
  if (hooks && (p.m_nFlag & CKF_AUTO_PEN)) {
    const RGBA pen = hooks->pen;
    p.m_dwKeyCol = RgbaToU32(RGBA{pen.r, pen.g, pen.b, uint8_t(p.m_dwKeyCol >> 24)});
  }
  QDialog dlg(parent);
  dlg.setObjectName(QStringLiteral("chromaKeyDialog"));
  dlg.setWindowTitle(QStringLiteral("クロマキー"));
  auto* layout = new QVBoxLayout(&dlg);

  auto* keyBox = new QGroupBox(QStringLiteral("キーの色"), &dlg);
  auto* kl = new QGridLayout(keyBox);
  auto* colour = new CColBtn(CLRBTN_CLICK, keyBox);
  colour->setObjectName(QStringLiteral("keyColour"));
  colour->setMinimumSize(48, 48);
  colour->SetColor(U32ToRgba(p.m_dwKeyCol));
  kl->addWidget(colour, 0, 0, 2, 1);
  auto* values = new QLabel(KeyColourText(colour->Color()), keyBox);
  values->setObjectName(QStringLiteral("keyValues"));
  // Fixed pitch keeps the columns of KeyColourText lined up across the R, G and B lines.
  QFont mono = values->font();
  mono.setStyleHint(QFont::Monospace);
  mono.setFamily(QStringLiteral("monospace"));
  values->setFont(mono);
  kl->addWidget(values, 0, 1, 2, 1);
  auto* takePen = new QPushButton(QStringLiteral("ペン色を取得"), keyBox);
  takePen->setObjectName(QStringLiteral("takePen"));
  // Not auto-default, so Enter in the dialog does not land on this button and overwrite the key
  // colour.
  takePen->setAutoDefault(false);
  kl->addWidget(takePen, 0, 2);
  auto* autoPen = new QCheckBox(QStringLiteral("自動でペン色を取得"), keyBox);
  autoPen->setObjectName(QStringLiteral("autoPen"));
  autoPen->setChecked(p.m_nFlag & CKF_AUTO_PEN);
  kl->addWidget(autoPen, 1, 2);
  // Without a document there is no pen colour to take.
  takePen->setEnabled(hooks != nullptr);
  autoPen->setEnabled(hooks != nullptr);
  layout->addWidget(keyBox);

  auto* typeBox = new QGroupBox(QStringLiteral("キーの種類"), &dlg);
  auto* tl = new QHBoxLayout(typeBox);
  auto* types = new QButtonGroup(&dlg);
  const char* typeNames[] = {"クロマキー", "カラーキー"};
  for (int i = 0; i < 2; ++i) {
    auto* r = new QRadioButton(U8(typeNames[i]), typeBox);
    r->setObjectName(i == 0 ? QStringLiteral("chromaKey") : QStringLiteral("colourKey"));
    types->addButton(r, i);
    tl->addWidget(r);
  }
  // Any stored key type other than 1 shows as the chroma key.
  types->button(p.m_nKeyType == 1 ? 1 : 0)->setChecked(true);
  layout->addWidget(typeBox);

  auto* levelBox = new QGroupBox(QStringLiteral("レベル"), &dlg);
  auto* ll = new QGridLayout(levelBox);
  // Pointers to members let one table drive both building the sliders here and reading them back
  // in current; row i is tied to sliders[i].
  const struct {
    const char* name;
    const char* label;
    int32_t ChromaKeyPrm::*field;
  } rows[] = {{"chromaLev", "有効色相範囲", &ChromaKeyPrm::m_nChromaLev},
              {"chrSoftLev", "色相ソフトレベル", &ChromaKeyPrm::m_nChrSoftLev},
              {"achromaLev", "無彩色判定範囲", &ChromaKeyPrm::m_nAchromaLev},
              {"achSoftLev", "無彩色ソフトレベル", &ChromaKeyPrm::m_nAchSoftLev},
              {"colCanLev", "カラーキャンセル強度", &ChromaKeyPrm::m_nColCanLev}};
  QSlider* sliders[5];
  for (int i = 0; i < 5; ++i) {
    ll->addWidget(new QLabel(U8(rows[i].label), levelBox), i, 0);
    auto* slider = new QSlider(Qt::Horizontal, levelBox);
    slider->setObjectName(QString::fromLatin1(rows[i].name));
    // A stored level outside 0 to 100 is pulled to the nearest end by the slider, and that
    // adjusted value is what OK writes back.
    slider->setRange(0, 100);
    slider->setMinimumWidth(200);
    slider->setValue(p.*rows[i].field);
    ll->addWidget(slider, i, 1);
    auto* number = new QLabel(QString::number(slider->value()), levelBox);
    number->setMinimumWidth(28);
    number->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // The number label beside each slider tracks the slider's value as it moves.
    QObject::connect(slider, &QSlider::valueChanged, number,
                     [number](int v) { number->setText(QString::number(v)); });
    ll->addWidget(number, i, 2);
    sliders[i] = slider;
  }
  // The levels shape only the chroma key.
  auto syncType = [=] { levelBox->setEnabled(types->checkedId() == 0); };
  // Switching the key type enables or disables the whole level box.
  QObject::connect(types, &QButtonGroup::idClicked, &dlg, syncType);
  syncType();
  layout->addWidget(levelBox);

  auto* inherit = new QCheckBox(QStringLiteral("明るさを継承する"), &dlg);
  inherit->setObjectName(QStringLiteral("inherit"));
  inherit->setChecked(p.m_nFlag & CKF_INHERIT);
  layout->addWidget(inherit);
  auto* keep = new QCheckBox(QStringLiteral("既存のアルファを残す"), &dlg);
  keep->setObjectName(QStringLiteral("keepAlpha"));
  keep->setChecked(p.m_nFlag & CKF_KEEP_ALPHA);
  layout->addWidget(keep);

  auto* previewRow = new QHBoxLayout;
  auto* preview = new QCheckBox(QStringLiteral("プレビュー"), &dlg);
  preview->setObjectName(QStringLiteral("preview"));
  preview->setChecked(p.m_nFlag & CKF_PREVIEW);
  previewRow->addWidget(preview);
  previewRow->addStretch();
  const struct {
    const char* text;
    int mode;
  } displays[] = {{"RGB", VIEWMODE_RGB}, {"アルファ", VIEWMODE_ALPHA}, {"ブレンド", VIEWMODE_BLEND}};
  // The display buttons work only when hooks carries a display function. The lambda captures the
  // hooks pointer, which can be reached only through an enabled button.
  for (const auto& d : displays) {
    auto* b = new QPushButton(U8(d.text), &dlg);
    b->setAutoDefault(false);
    b->setEnabled(hooks && hooks->display);
    const int mode = d.mode;
    QObject::connect(b, &QPushButton::clicked, &dlg, [hooks, mode] { hooks->display(mode); });
    previewRow->addWidget(b);
  }
  // Without a preview hook the box is disabled, but its stored state is still written back through
  // current.
  preview->setEnabled(hooks && hooks->preview);
  layout->addLayout(previewRow);

  // current starts from p, so fields the dialog does not show are kept. Each flag bit is set or
  // cleared from its check box, and all other bits are left as they were.
  auto current = [&] {
    ChromaKeyPrm v = p;
    v.m_dwKeyCol = RgbaToU32(colour->Color());
    v.m_nKeyType = types->checkedId();
    for (int i = 0; i < 5; ++i) v.*rows[i].field = sliders[i]->value();
    v.m_nFlag = SetBit(v.m_nFlag, CKF_INHERIT, inherit->isChecked());
    v.m_nFlag = SetBit(v.m_nFlag, CKF_KEEP_ALPHA, keep->isChecked());
    v.m_nFlag = SetBit(v.m_nFlag, CKF_AUTO_PEN, autoPen->isChecked());
    v.m_nFlag = SetBit(v.m_nFlag, CKF_PREVIEW, preview->isChecked());
    return v;
  };
  // While the preview is on, every change sends the full current record to the hook; switching it
  // off sends null once. Without a preview hook this does nothing.
  auto refresh = [&] {
    if (!hooks || !hooks->preview) return;
    if (preview->isChecked()) {
      const ChromaKeyPrm v = current();
      hooks->preview(&v);
    } else {
      hooks->preview(nullptr);
    }
  };
  QObject::connect(colour, &CColBtn::colorChanged, &dlg, [&](RGBA c) {
    values->setText(KeyColourText(c));
    refresh();
  });
  // Only reachable with hooks, since the button is disabled otherwise. Taking the pen colour keeps
  // the key colour's current alpha, and the text is updated here as well as by colorChanged.
  QObject::connect(takePen, &QPushButton::clicked, &dlg, [&] {
    const RGBA pen = hooks->pen;
    colour->SetColor(RGBA{pen.r, pen.g, pen.b, colour->Color().a});
    values->setText(KeyColourText(colour->Color()));
    refresh();
  });
  // This is the second handler on the same signal, after syncType, so a type change both updates
  // the level box and refreshes the preview.
  QObject::connect(types, &QButtonGroup::idClicked, &dlg, refresh);
  for (QSlider* s : sliders) QObject::connect(s, &QSlider::valueChanged, &dlg, refresh);
  QObject::connect(inherit, &QCheckBox::toggled, &dlg, refresh);
  QObject::connect(keep, &QCheckBox::toggled, &dlg, refresh);
  QObject::connect(preview, &QCheckBox::toggled, &dlg, refresh);
  AddOkCancel(dlg, layout);
  // A preview that was on when the dialog opens is shown straight away, before the first edit.
  refresh();
  PlaceBesidePreviewed(dlg, parent);
  if (dlg.exec() != QDialog::Accepted) return false;
  // The final record is rebuilt from the widgets and validated again before it replaces the
  // caller's record.
  p = current();
  p.Validate();
  prm = p;
  return true;
}
