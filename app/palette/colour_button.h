// CColBtn: the small button that shows a colour in dialogs (a bordered rectangle of its red,
// green and blue, with alpha as a grey quarter when CLRBTN_ALPHA is set) and opens the colour
// picker when clicked; on OK it takes the colour and emits colorChanged.
#pragma once

#include <QAbstractButton>
#include <cstdint>

#include "app/palette/colour_picker_dialog.h"
#include "model/col_picker.h"
#include "model/rgba.h"

class QLabel;

class CColBtn : public QAbstractButton {
  Q_OBJECT
 public:
  explicit CColBtn(uint32_t flags = CLRBTN_CLICK, QWidget* parent = nullptr);

  void SetColor(RGBA c);
  RGBA Color() const { return m_col; }
  void SetFlags(uint32_t flags);
  uint32_t Flags() const { return m_flags; }
  // The label that shows the value text with CLRBTN_TEXT.
  void SetValueLabel(QLabel* label);
  // With a preview the picker offers "プレビュー" and reports every change to it; a cancelled
  // picker reports the button's own colour with the preview off.
  void SetPreview(PickerPreview preview) { m_preview = std::move(preview); }

  QSize sizeHint() const override;

 signals:
  // The picker closed with OK and the button took its colour.
  void colorChanged(RGBA colour);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;

 private:
  void OpenPicker();
  void RefreshText();

  uint32_t m_flags;
  RGBA m_col{255, 255, 255, 255};
  QLabel* m_label = nullptr;
  PickerPreview m_preview;
};
