// The drawing tools' pointer handling in an image view.
#include "app/view/view_tool_input.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <algorithm>
#include <cmath>

#include "app/frame/app_context.h"
#include "app/view/image_view.h"
#include "document/quovo_doc.h"
#include "shell/command_ids.h"
#include "shell/view_geometry.h"
#include "shell/view_tools.h"

namespace {

// A zoom drag becomes a rectangle after this many window pixels on either axis.
constexpr int kZoomDragThreshold = 8;

// Converts a Qt point to the CPoint that the shell's tool helpers take.
CPoint ToC(const QPoint& p) { return CPoint{p.x(), p.y()}; }

}  // namespace

// Parented to the view, so it is deleted with it; the drag works on the view's document and the
// application's shared tool state.
ViewToolInput::ViewToolInput(ImageView& view, AppContext& app)
    : QObject(&view),
      m_view(view),
      m_app(app),
      m_drag(std::make_unique<CToolDrag>(view.Document(), app.Tools())) {}

ViewToolInput::~ViewToolInput() = default;

int ViewToolInput::ToolAt(Qt::KeyboardModifiers modifiers) const {
  // The tool in effect combines the chosen tool, Ctrl, a held space bar and whether the image is
  // valid at all levels; it may be kToolNone.
  return EffectiveTool(m_app.Tools().tool, modifiers & Qt::ControlModifier, m_space,
                       m_view.Document().m_imgInf.IsImgValid(IMG_ALL));
}

QPoint ViewToolInput::LayoutPoint(const QPointF& window) const {
  const CPoint p = PointerToLayout(window.x(), window.y(), ToC(m_view.Origin()));
  return QPoint(p.x, p.y);
}

QRect ViewToolInput::ImageToWindow(const QRect& image) const {
  // Image pixels of the view's layout at 100 % to window pixels at the view's zoom.
  const int zoom = m_view.State().zoom;
  const QPoint o = m_view.Origin();
  // Every edge is floored the same way, so neighbouring pixels meet exactly: at zoom 150, pixels 3
  // to 4 give l = floor(4.5) = 4 and r = floor(7.5) = 7, that is window columns 4 to 6 past the
  // origin.
  auto scaled = [zoom](int v) { return int(std::floor(double(v) * zoom / 100.0)); };
  const int l = scaled(image.left()), t = scaled(image.top());
  const int r = scaled(image.right() + 1), b = scaled(image.bottom() + 1);
  // std::max keeps at least one window pixel below 100 %: at zoom 25, pixel 1 gives l = r = 0, and
  // the rectangle is still one pixel wide.
  return QRect(QPoint(o.x() + l, o.y() + t),
               QPoint(o.x() + std::max(r, l + 1) - 1, o.y() + std::max(b, t + 1) - 1));
}

QRect ViewToolInput::OverlayRect() const {
  if (m_tool == CMD_TOOL_ZOOM)
    return m_zoomRect ? QRect(m_pressWindow, m_nowWindow).normalized().adjusted(-2, -2, 2, 2) : QRect();
  if (m_tool == CMD_TOOL_LINE || m_tool == CMD_TOOL_BOX || m_tool == CMD_TOOL_FILLBOX) {
    const CPoint s = m_drag->Start(), c = m_drag->Current();
    // Normalising makes a drag up or to the left give the same rectangle as one down or to the
    // right.
    const QRect image = QRect(QPoint(s.x, s.y), QPoint(c.x, c.y)).normalized();
    return ImageToWindow(image).adjusted(-2, -2, 2, 2);
  }
  if (m_tool == CMD_TOOL_IMPRCT && m_drag->HasPending()) {
    const ImpRct& r = m_drag->Pending();
    CRect level;
    // The pending region is placed by its level's rectangle at 100 %, in the all-levels layout
    // when the view shows IMG_ALL; with no such rectangle there is no overlay.
    if (!m_view.Document().m_imgInf.GetLevelRect(r.level, 100, m_view.State().level == IMG_ALL, level))
      return {};
    // The region spans its half sizes on both sides of its centre: x = 10 with halfW = 3 covers
    // columns 7 to 13 past the level's left edge.
    const QRect image(QPoint(level.left + r.x - r.halfW, level.top + r.y - r.halfH),
                      QPoint(level.left + r.x + r.halfW, level.top + r.y + r.halfH));
    return ImageToWindow(image).adjusted(-2, -2, 2, 2);
  }
  return {};
}

void ViewToolInput::PaintOverlay(QPainter& painter) const {
  // Nothing is drawn outside a drag.
  if (!Dragging()) return;
  painter.save();
  QPen dark(Qt::black, 1, Qt::SolidLine);
  QPen light(Qt::white, 1, Qt::DashLine);
  // Each shape is drawn twice, solid black and then white dashes over it, so it shows on light and
  // dark pixels alike.
  auto both = [&](auto draw) {
    painter.setPen(dark);
    draw();
    painter.setPen(light);
    draw();
  };
  painter.setBrush(Qt::NoBrush);
  const int zoom = m_view.State().zoom;
  const QPoint o = m_view.Origin();
  if (m_tool == CMD_TOOL_ZOOM && m_zoomRect) {
    const QRect r = QRect(m_pressWindow, m_nowWindow).normalized();
    both([&] { painter.drawRect(r); });
  } else if (m_tool == CMD_TOOL_LINE) {
    // From the centre of the first pixel to the centre of the pixel under the pointer.
    auto centre = [&](CPoint p) {
      return QPointF(o.x() + (p.x + 0.5) * zoom / 100.0, o.y() + (p.y + 0.5) * zoom / 100.0);
    };
    const QPointF a = centre(m_drag->Start()), b = centre(m_drag->Current());
    both([&] { painter.drawLine(a, b); });
  } else if (m_tool == CMD_TOOL_BOX || m_tool == CMD_TOOL_FILLBOX || m_tool == CMD_TOOL_IMPRCT) {
    // The 2-pixel margin from OverlayRect is taken off again; the further -1 keeps QPainter's
    // outline, drawn one pixel wider and taller than the rectangle, inside the region.
    const QRect r = OverlayRect().adjusted(2, 2, -2, -2);
    if (!r.isEmpty()) both([&] { painter.drawRect(r.adjusted(0, 0, -1, -1)); });
  }
  painter.restore();
}

void ViewToolInput::UpdateCursor(Qt::KeyboardModifiers modifiers) {
  // During a drag the cursor follows the tool that started it, not the modifiers held now.
  const int tool = Dragging() ? m_tool : ToolAt(modifiers);
  Qt::CursorShape shape = Qt::ArrowCursor;
  switch (tool) {
    case CMD_TOOL_HAND: shape = Dragging() ? Qt::ClosedHandCursor : Qt::OpenHandCursor; break;
    case CMD_TOOL_ZOOM: shape = Qt::PointingHandCursor; break;
    case CMD_TOOL_PEN:
    case CMD_TOOL_LINE:
    case CMD_TOOL_BOX:
    case CMD_TOOL_FILLBOX:
    case CMD_TOOL_IMPRCT: shape = Qt::CrossCursor; break;
    case CMD_TOOL_EYEDROPPER: shape = Qt::UpArrowCursor; break;
    default: break;
  }
  m_view.viewport()->setCursor(shape);
}

bool ViewToolInput::MousePress(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return false;
  // A new press first ends any drag still in progress, such as one whose release went elsewhere.
  EndDrag();
  const int tool = ToolAt(event->modifiers());
  if (tool == kToolNone) return false;
  // Ctrl and Shift are kept from the press: the zoom release uses them to choose the step
  // direction and whether to fit the frame.
  m_ctrl = event->modifiers() & Qt::ControlModifier;
  m_shift = event->modifiers() & Qt::ShiftModifier;
  m_pressWindow = m_nowWindow = event->position().toPoint();
  m_zoomRect = false;
  if (tool == CMD_TOOL_HAND) {
    // Hand moves are measured from the scroll position at the press, not added up from step to
    // step.
    m_pressScroll = QPoint(m_view.horizontalScrollBar()->value(), m_view.verticalScrollBar()->value());
    m_tool = tool;
    UpdateCursor(event->modifiers());
    return true;
  }
  if (tool == CMD_TOOL_ZOOM) {
    // The zoom tool does nothing at the press; the release decides between a click step and a
    // rectangle.
    m_tool = tool;
    return true;
  }
  const ViewState& s = m_view.State();
  const bool started =
      m_drag->Press(tool, ToolView{s.level, s.bank, s.zoom}, ToC(LayoutPoint(event->position())), m_ctrl);
  if (m_drag->Refused()) QApplication::beep();
  if (m_drag->Picked()) emit penChanged();
  if (!m_drag->Dirty().IsEmpty()) {
    const CRect& d = m_drag->Dirty();
    // The dirty area is in layout pixels at 100 %; it is mapped to the window with one extra pixel
    // on each side before repainting.
    m_view.viewport()->update(
        ImageToWindow(QRect(d.left, d.top, d.Width(), d.Height())).adjusted(-1, -1, 1, 1));
  }
  // m_tool is not set here, so no drag follows a press that did not start one.
  if (!started) {
    // A region deleted with Ctrl+click.
    emit edited();
    return true;
  }
  m_tool = tool;
  emit toolText(QString::fromStdString(m_drag->InfoText()));
  m_view.viewport()->update(OverlayRect());
  return true;
}

bool ViewToolInput::MouseMove(QMouseEvent* event) {
  if (!Dragging()) {
    UpdateCursor(event->modifiers());
    return false;
  }
  if (!(event->buttons() & Qt::LeftButton)) {
    // The release went elsewhere: the drag ends here.
    EndDrag();
    return false;
  }
  m_nowWindow = event->position().toPoint();
  if (m_tool == CMD_TOOL_HAND) {
    // Only along an axis where the image is larger than the window.
    const QSize layout = m_view.LayoutSize(m_view.State().zoom);
    const QPoint delta = m_nowWindow - m_pressWindow;
    // Scrolling by the press value minus the delta makes the picture follow the pointer: a drag 20
    // pixels to the right lowers the horizontal value by 20.
    if (layout.width() > m_view.viewport()->width())
      m_view.horizontalScrollBar()->setValue(m_pressScroll.x() - delta.x());
    if (layout.height() > m_view.viewport()->height())
      m_view.verticalScrollBar()->setValue(m_pressScroll.y() - delta.y());
    return true;
  }
  // The overlay is taken before the move, so the repaint below covers both the old and the new
  // outline.
  const QRect before = OverlayRect();
  if (m_tool == CMD_TOOL_ZOOM) {
    const QPoint d = m_nowWindow - m_pressWindow;
    // A move of 9 pixels on either axis turns the click into a rectangle, which then stays on
    // until Finish, even if the pointer comes back.
    if (std::abs(d.x()) > kZoomDragThreshold || std::abs(d.y()) > kZoomDragThreshold) m_zoomRect = true;
    if (m_zoomRect) {
      const CPoint o = ToC(m_view.Origin());
      const int zoom = m_view.State().zoom;
      const CPoint a = PointerToImage(m_pressWindow.x(), m_pressWindow.y(), o, zoom);
      const CPoint b = PointerToImage(m_nowWindow.x(), m_nowWindow.y(), o, zoom);
      emit toolText(QString::fromStdString(SpanText(a, b)));
    }
  } else {
    m_drag->Move(ToC(LayoutPoint(event->position())));
    if (m_drag->Picked()) emit penChanged();
    if (!m_drag->Dirty().IsEmpty()) {
      const CRect& d = m_drag->Dirty();
      m_view.viewport()->update(
          ImageToWindow(QRect(d.left, d.top, d.Width(), d.Height())).adjusted(-1, -1, 1, 1));
    }
    emit toolText(QString::fromStdString(m_drag->InfoText()));
  }
  m_view.viewport()->update(before.united(OverlayRect()));
  return true;
}

bool ViewToolInput::MouseRelease(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || !Dragging()) return false;
  m_nowWindow = event->position().toPoint();
  const int tool = m_tool;
  if (tool == CMD_TOOL_ZOOM) {
    const QRect overlay = OverlayRect();
    const int zoom = m_view.State().zoom;
    if (m_zoomRect) {
      // The rectangle fills the window, centred on its centre.
      const CPoint o = ToC(m_view.Origin());
      const CPoint a = PointerToImage(m_pressWindow.x(), m_pressWindow.y(), o, zoom);
      const CPoint b = PointerToImage(m_nowWindow.x(), m_nowWindow.y(), o, zoom);
      // The span counts both end pixels: a.x = 10 and b.x = 29 give 20 pixels, and RectZoom picks
      // the zoom that fits that span into the viewport.
      const int z = RectZoom(std::abs(b.x - a.x) + 1, std::abs(b.y - a.y) + 1, m_view.viewport()->width(),
                             m_view.viewport()->height());
      // The midpoint of press and release in window pixels is the anchor, and the true last
      // argument centres it.
      const QPoint centre = (m_pressWindow + m_nowWindow) / 2;
      // The drag state is cleared and the old outline's window area repainted while that rectangle
      // still refers to the layout before the zoom changes.
      Finish();
      m_view.viewport()->update(overlay);
      m_view.SetZoom(z, &centre, false, true);
    } else {
      const QPoint at = m_pressWindow;
      Finish();
      // A plain click steps the zoom up about the press point, Ctrl steps it down, and Shift then
      // fits the frame to the new size.
      m_view.SetZoom(m_ctrl ? ZoomStepDown(zoom) : ZoomStepUp(zoom), &at);
      if (m_shift) m_view.OnCommand(CMD_ZOOM_FIT_FRAME);
    }
    return true;
  }
  if (tool == CMD_TOOL_HAND) {
    Finish();
    UpdateCursor(event->modifiers());
    return true;
  }
  const QRect before = OverlayRect();
  // The outline taken before the release is repainted afterwards, so the last overlay is wiped.
  m_drag->Release(ToC(LayoutPoint(event->position())));
  if (m_drag->Picked()) emit penChanged();
  Finish();
  m_view.viewport()->update(before);
  // Every drawing release reports an edit, whatever the tool changed.
  emit edited();
  return true;
}

void ViewToolInput::Finish() {
  // Only hand drags emit no tool text, so only drags with other tools clear it; a zero m_tool
  // means no drag.
  const bool hadText = m_tool != CMD_TOOL_HAND && m_tool != 0;
  m_tool = 0;
  m_zoomRect = false;
  if (hadText) emit toolText(QString());
}

void ViewToolInput::EndDrag() {
  if (!Dragging()) return;
  const QRect before = OverlayRect();
  // Only the drawing tools have a CToolDrag to end and report an edit; hand and zoom drags just
  // reset their state.
  const bool drawing = m_tool != CMD_TOOL_HAND && m_tool != CMD_TOOL_ZOOM;
  if (drawing) m_drag->End();
  Finish();
  m_view.viewport()->update(before);
  if (drawing) emit edited();
}

void ViewToolInput::KeyPress(QKeyEvent* event) {
  // Auto-repeat is ignored, so a held space bar sets the flag once; the cursor is updated on every
  // key, so a pressed Ctrl shows at once.
  if (event->key() == Qt::Key_Space && !event->isAutoRepeat()) m_space = true;
  UpdateCursor(event->modifiers());
}

void ViewToolInput::KeyRelease(QKeyEvent* event) {
  if (event->key() == Qt::Key_Space && !event->isAutoRepeat()) m_space = false;
  UpdateCursor(event->modifiers());
}
