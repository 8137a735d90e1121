// The tone adjustment dialog "色調調整": hue, saturation and brightness, each a slider with an
// edit, and the preview box that shows the adjustment in the document while the dialog is open.
#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QProgressBar>
#include <QSlider>
#include <QSpinBox>
#include <QVBoxLayout>

#include "app/imageops/image_op_dialogs.h"
#include "app/imageops/op_dialog_parts.h"

// p is validated before its values reach the sliders and edits. The rows table pairs each control
// with its record field by member pointer, so one loop builds each row and values() reads them
// back.
bool EditToneAdjust(QWidget* parent, ToneAdjPrm& prm, const PreviewFn<ToneAdjPrm>& preview) {
  ToneAdjPrm p = prm;
  p.Validate();
  QDialog dlg(parent);
  dlg.setObjectName(QStringLiteral("toneDialog"));
  dlg.setWindowTitle(QStringLiteral("色調調整"));
  auto* layout = new QVBoxLayout(&dlg);
  auto* grid = new QGridLayout;
  const struct {
    const char* name;
    const char* label;
    int lo, hi;
    const char* unit;
    int32_t ToneAdjPrm::*field;
  } rows[] = {{"hue", "色相", -180, 180, "°", &ToneAdjPrm::m_nAdjH},
              {"saturation", "彩度", -100, 100, "%", &ToneAdjPrm::m_nAdjS},
              {"value", "明度", -100, 100, "%", &ToneAdjPrm::m_nAdjV}};
  QSpinBox* edits[3];
  for (int i = 0; i < 3; ++i) {
    grid->addWidget(new QLabel(U8(rows[i].label), &dlg), i, 0);
    auto* slider = new QSlider(Qt::Horizontal, &dlg);
    slider->setRange(rows[i].lo, rows[i].hi);
    slider->setMinimumWidth(220);
    slider->setValue(p.*rows[i].field);
    grid->addWidget(slider, i, 1);
    auto* edit = new QSpinBox(&dlg);
    edit->setObjectName(QString::fromLatin1(rows[i].name));
    edit->setRange(rows[i].lo, rows[i].hi);
    edit->setValue(p.*rows[i].field);
    grid->addWidget(edit, i, 2);
    grid->addWidget(new QLabel(U8(rows[i].unit), &dlg), i, 3);
    // Each control follows the other; setting the same value emits nothing, so the pair does not
    // loop.
    QObject::connect(slider, &QSlider::valueChanged, edit, &QSpinBox::setValue);
    QObject::connect(edit, &QSpinBox::valueChanged, slider, &QSlider::setValue);
    edits[i] = edit;
  }
  layout->addLayout(grid);
  auto* previewBox = new QCheckBox(QStringLiteral("プレビュー"), &dlg);
  previewBox->setObjectName(QStringLiteral("preview"));
  auto* bar = new QProgressBar(&dlg);
  bar->setRange(0, 100);
  bar->setTextVisible(false);
  bar->setMaximumHeight(10);
  layout->addWidget(previewBox);
  layout->addWidget(bar);
  // With no preview callback (a batch record) the box is disabled and the bar hidden.
  previewBox->setEnabled(bool(preview));
  bar->setVisible(bool(preview));

  // Starts from p so fields other than the three adjustments are kept.
  auto values = [&] {
    ToneAdjPrm v = p;
    for (int i = 0; i < 3; ++i) v.*rows[i].field = edits[i]->value();
    return v;
  };
  // Checked: previews the current values, the bar going 0 then 100 around the call. Unchecked:
  // preview(nullptr) asks the caller to put the document back.
  auto refresh = [&] {
    if (!preview) return;
    bar->setValue(0);
    if (previewBox->isChecked()) {
      const ToneAdjPrm v = values();
      preview(&v);
      bar->setValue(100);
    } else {
      preview(nullptr);
    }
  };
  // Only the edits are connected; a slider change reaches refresh through its edit.
  for (QSpinBox* e : edits) QObject::connect(e, &QSpinBox::valueChanged, &dlg, refresh);
  QObject::connect(previewBox, &QCheckBox::toggled, &dlg, refresh);
  // Checking emits toggled, so the first preview is shown before the dialog opens.
  if (preview) previewBox->setChecked(true);
  AddOkCancel(dlg, layout);
  // Called after the buttons are added, so the size it places is the finished dialog's.
  PlaceBesidePreviewed(dlg, parent);
  if (dlg.exec() != QDialog::Accepted) return false;
  // The values are read once more after OK; whatever the preview showed is not reused.
  p = values();
  p.Validate();
  prm = p;
  return true;
}
