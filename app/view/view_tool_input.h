// ViewToolInput: the mouse and keyboard side of the drawing tools in one image view. The view
// forwards its pointer, key and focus events; this decides the effective tool at a press, keeps
// it for the whole drag, scrolls (hand), zooms (zoom), feeds the drawing, eyedropper and region
// drags of the core, and paints the rubber line, rectangle and pending region over the view.
#pragma once

#include <QObject>
#include <QPoint>
#include <QRect>
#include <memory>

class AppContext;
class CToolDrag;
class ImageView;
class QKeyEvent;
class QMouseEvent;
class QPainter;

class ViewToolInput : public QObject {
  Q_OBJECT
 public:
  ViewToolInput(ImageView& view, AppContext& app);
  ~ViewToolInput() override;

  // Each returns true when the event was used.
  bool MousePress(QMouseEvent* event);
  bool MouseMove(QMouseEvent* event);
  bool MouseRelease(QMouseEvent* event);
  void KeyPress(QKeyEvent* event);
  void KeyRelease(QKeyEvent* event);
  // The view lost the focus or the pointer: the drag ends where it is.
  void EndDrag();
  // The rubber band or the pending region, in viewport coordinates.
  void PaintOverlay(QPainter& painter) const;

  bool Dragging() const { return m_tool != 0; }
  int DragTool() const { return m_tool; }

 signals:
  // The information window's drawing-tool text ("" when a drag ends).
  void toolText(const QString& text);
  // The eyedropper changed the pen.
  void penChanged();
  // The document changed (the menus may update).
  void edited();

 private:
  int ToolAt(Qt::KeyboardModifiers modifiers) const;
  QPoint LayoutPoint(const QPointF& window) const;
  QRect OverlayRect() const;
  QRect ImageToWindow(const QRect& image) const;
  void UpdateCursor(Qt::KeyboardModifiers modifiers);
  void Finish();

  ImageView& m_view;
  AppContext& m_app;
  std::unique_ptr<CToolDrag> m_drag;
  int m_tool = 0;  // the tool of the drag in progress
  bool m_space = false;
  QPoint m_pressWindow, m_nowWindow;
  QPoint m_pressScroll;
  bool m_zoomRect = false;
  bool m_ctrl = false, m_shift = false;
};
