// The colour button: drawing, the value text and opening the picker.
#include "app/palette/colour_button.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPainter>

#include "app/palette/colour_picker_dialog.h"
#include "model/col_picker.h"

// A single click opens the picker only when ColBtnOpensPicker accepts the flags with false for a
// plain click; mouseDoubleClickEvent asks the same function with true, so the flags choose which
// gesture opens the picker.
CColBtn::CColBtn(uint32_t flags, QWidget* parent) : QAbstractButton(parent), m_flags(flags) {
  connect(this, &QAbstractButton::clicked, this, [this] {
    if (ColBtnOpensPicker(m_flags, false)) OpenPicker();
  });
}

// Both setters rewrite the value label's text and schedule a repaint, so the face and the label
// keep showing the current colour and flags.
void CColBtn::SetColor(RGBA c) {
  m_col = c;
  RefreshText();
  update();
}

void CColBtn::SetFlags(uint32_t flags) {
  m_flags = flags;
  RefreshText();
  update();
}

// Writes the text at once, so a label attached after SetColor still shows the current value when
// CLRBTN_TEXT is set.
void CColBtn::SetValueLabel(QLabel* label) {
  m_label = label;
  RefreshText();
}

QSize CColBtn::sizeHint() const { return {40, 24}; }

void CColBtn::paintEvent(QPaintEvent*) {
  QPainter p(this);
  // One pixel is taken off the right and bottom so that the outline drawn by drawRect stays inside
  // the widget.
  const QRect r = rect().adjusted(0, 0, -1, -1);
  p.setPen(Qt::black);
  p.setBrush(QColor(m_col.r, m_col.g, m_col.b));
  p.drawRect(r);
  if (m_flags & CLRBTN_ALPHA) {
    p.setBrush(QColor(m_col.a, m_col.a, m_col.a));
    // Alpha is painted as a grey with red, green and blue all equal to alpha over the quarter from
    // the centre to the bottom-right corner; for example, alpha 128 gives grey 128.
    p.drawRect(QRect(r.center(), r.bottomRight()));
  }
  if (hasFocus() && !(m_flags & CLRBTN_NOFOCUS)) {
    p.setPen(QPen(palette().highlight().color(), 1, Qt::DotLine));
    p.setBrush(Qt::NoBrush);
    p.drawRect(r.adjusted(2, 2, -2, -2));
  }
}

void CColBtn::mouseDoubleClickEvent(QMouseEvent* event) {
  if (ColBtnOpensPicker(m_flags, true) && event->button() == Qt::LeftButton) {
    OpenPicker();
    return;
  }
  QAbstractButton::mouseDoubleClickEvent(event);
}

// The picker edits a copy. With a preview callback, CPO_NOPREVIEW is cleared so that the preview
// check is offered. On cancel, the callback gets the button's own colour with the preview off, so
// the owner can restore its state.
void CColBtn::OpenPicker() {
  RGBA c = m_col;
  uint32_t options = ColBtnPickerOptions(m_flags);
  if (m_preview) options &= ~CPO_NOPREVIEW;
  if (!PickColour(this, c, options, m_preview)) {
    if (m_preview) m_preview(m_col, false);
    return;
  }
  SetColor(c);
  emit colorChanged(c);
}

void CColBtn::RefreshText() {
  if (!m_label || !(m_flags & CLRBTN_TEXT)) return;
  m_label->setText(QString::fromStdString(ColBtnText(m_col, m_flags & CLRBTN_ALPHA)));
}
