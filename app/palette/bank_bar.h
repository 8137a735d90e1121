// BankBar: the bank controls above the palette grid: back and forward by eight and by one,
// and eight bank buttons showing the window of banks. A bank dragged from a button carries the
// whole bank; a bank dropped on the buttons is inserted before, written over or inserted
// after the bank under the pointer, as the drop mode and the place on the button say.
#pragma once

#include <QPoint>
#include <QWidget>

#include "model/pal_panel_layout.h"

class PaletteWindow;
class QMimeData;

class BankBar : public QWidget {
  Q_OBJECT
 public:
  explicit BankBar(PaletteWindow& owner);

  static constexpr int kHeight = kPalGridTop;
  // Places of the navigation buttons (BANKNAV_...) and of the bank buttons 0..7.
  static QRect NavRect(int nav);
  static QRect ButtonRect(int button);
  BankDropTarget DropTarget() const { return m_drop; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dragLeaveEvent(QDragLeaveEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  BankDropTarget TargetAt(const QMimeData* data, const QPoint& pos, Qt::KeyboardModifiers keys) const;

  PaletteWindow& m_owner;
  int m_pressedButton = -1;
  QPoint m_pressPos;
  BankDropTarget m_drop;
};
