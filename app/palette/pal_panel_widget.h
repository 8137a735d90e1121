// PalGridWidget: the 16 x 16 grid of colour boxes of the palette window. A click applies the
// selection's click rule (Shift range, Ctrl toggle); selected boxes are outlined with marching
// ants; pressing on a box and moving onto another drags the selected colours; colours dropped
// on it are copied onto a box or moved to an insertion point.
#pragma once

#include <QWidget>

class PaletteWindow;
class QMimeData;
class QTimer;

class PalGridWidget : public QWidget {
  Q_OBJECT
 public:
  explicit PalGridWidget(PaletteWindow& owner);

  // Panel coordinates (the grid starts at y = 72 of the panel) of a point of this widget.
  static QPoint ToPanel(const QPoint& p);
  // Centre of an entry's box and the point of an insertion position, in this widget.
  static QPoint BoxCentre(int entry);
  static QPoint InsertPoint(int position);
  // The drop target shown while colours are dragged over the grid (-1 none).
  int DropTarget() const { return m_dropTarget; }
  bool DropIsCopy() const { return m_dropCopy; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dragLeaveEvent(QDragLeaveEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  // The target of colours dragged to `pos`: copy onto a box or move to an insertion point.
  bool DropTargetAt(const QMimeData* data, const QPoint& pos, Qt::KeyboardModifiers keys, bool& copy,
                    int& target) const;
  void ReportHover(const QPoint& pos);

  PaletteWindow& m_owner;
  QTimer* m_timer;
  int m_phase = 0;
  int m_pressed = -1;
  bool m_clickAtRelease = false;  // a plain press on a selected entry: click when released
  int m_dropTarget = -1;
  bool m_dropCopy = false;
};
