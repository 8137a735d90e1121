// InfoWindow: the information window. It shows the colour, index and position of the pixel
// under the pointer of the active view, the view's status text and a drawing tool's text.
// A field is rewritten only when its value changes.
#pragma once

#include <QDockWidget>
#include <QPoint>

#include "shell/view_texts.h"

class ImageView;
class QLabel;

class InfoWindow : public QDockWidget {
  Q_OBJECT
 public:
  explicit InfoWindow(QWidget* parent);

  void ShowPointer(const ImageView& view, int level, QPoint pos);
  void SetToolText(const QString& text);
  // The palette entry under the pointer in the palette window, and the selection's text.
  void ShowPaletteEntry(const InfoFields& fields, const QString& selection);
  void Clear();
  // The field texts in order R, G, B, A, index, X, Y, W, H, status, tool (tests).
  QStringList Texts() const;

 private:
  void Set(int field, const QString& text);

  QLabel* m_fields[11];
};
