// The image view: state, scrolling, zoom, titles, commands and painting of the visible area.
#include "app/view/image_view.h"

#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QInputDialog>
#include <QMdiSubWindow>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <algorithm>

#include "app/frame/app_context.h"
#include "app/view/image_info_dialog.h"
#include "app/view/view_command_groups.h"
#include "app/view/view_tool_input.h"
#include "document/quovo_doc.h"
#include "shell/app_texts.h"
#include "shell/command_ids.h"
#include "shell/view_geometry.h"
#include "shell/view_options.h"
#include "shell/view_render.h"
#include "shell/view_texts.h"
#include "shell/window_placement.h"

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }

}  // namespace

// The view is attached and its state fitted to the image first, because the scroll range is
// measured from that state. The command groups and tool input come after.
ImageView::ImageView(AppContext& app, CQuovoDoc& doc, int viewId, int windowNo, QWidget* parent)
    : QAbstractScrollArea(parent), m_app(app), m_doc(doc), m_id(viewId), m_windowNo(windowNo) {
  setMouseTracking(true);
  viewport()->setMouseTracking(true);
  // paintEvent covers every pixel of the region from RenderView, so Qt need not clear the viewport
  // first.
  viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
  setFocusPolicy(Qt::StrongFocus);
  horizontalScrollBar()->setSingleStep(16);
  verticalScrollBar()->setSingleStep(16);
  m_doc.AttachView(this);
  FitViewToDocument(m_state, m_doc.m_imgInf);
  UpdateScrollRange();
  m_groups = MakeViewCommandGroups(*this, m_app);
  m_toolInput = new ViewToolInput(*this, m_app);
}

// Detaching keeps the document from calling back into a destroyed view.
ImageView::~ImageView() { m_doc.DetachView(this); }

void ImageView::StateChanged() {
  UpdateScrollRange();
  RefreshTitle();
  viewport()->update();
}

// The area around the image is drawn in the palette's Dark colour, packed by RenderPixel.
RenderParams ImageView::Params() const {
  RenderParams p = MakeRenderParams(m_state, m_doc.m_imgInf, m_app.Options(), &m_app.Background());
  const QColor window = palette().color(QPalette::Dark);
  p.windowColour = RenderPixel(uint8_t(window.red()), uint8_t(window.green()), uint8_t(window.blue()));
  return p;
}

// The layout size at the given zoom with all other parameters current, so sizes can be measured
// before a zoom change.
QSize ImageView::LayoutSize(int zoomPercent) const {
  RenderParams p = Params();
  p.zoom = zoomPercent;
  int w = 0, h = 0;
  RenderLayoutSize(p, w, h);
  return {w, h};
}

// The client size here is the viewport, which leaves out any scroll bars shown. Margins, the
// layout at the current zoom and the ENVF_CENTER flag complete the geometry.
ViewGeometry ImageView::Geometry() const {
  ViewGeometry g;
  g.clientWidth = viewport()->width();
  g.clientHeight = viewport()->height();
  g.marginX = m_state.marginX;
  g.marginY = m_state.marginY;
  const QSize content = LayoutSize(m_state.zoom);
  g.layoutWidth = content.width();
  g.layoutHeight = content.height();
  g.centred = (m_app.Options().m_dwFlag & ENVF_CENTER) != 0;
  return g;
}

// The image origin in viewport coordinates: with an origin of (10,10) and scroll values of (50,0),
// the result is (-40,10).
QPoint ImageView::Origin() const {
  const CPoint o = ImageOrigin(Geometry());
  return QPoint(o.x - horizontalScrollBar()->value(), o.y - verticalScrollBar()->value());
}

// The range is the scrolled size minus the client size, never below 0, and the page step is at
// least 1. For example, a width of 1000 with a client of 600 gives 0..400 with a page of 600.
void ImageView::UpdateScrollRange() {
  // Judged on the whole inside of the view: bars shown for an earlier, smaller size must not
  // keep themselves (their room making the picture seem not to fit).
  const ViewGeometry g = Geometry();
  const QSize full = FullClientSize();
  const ClientSize client =
      ClientWithScrollBars(ScrollWidth(g), ScrollHeight(g), full.width(), full.height(), ScrollBarExtent());
  horizontalScrollBar()->setRange(0, std::max(0, ScrollWidth(g) - client.width));
  verticalScrollBar()->setRange(0, std::max(0, ScrollHeight(g) - client.height));
  horizontalScrollBar()->setPageStep(std::max(1, client.width));
  verticalScrollBar()->setPageStep(std::max(1, client.height));
}

// The thicker of the two bars' size hints, taken as the room either bar needs.
int ImageView::ScrollBarExtent() const {
  return std::max(verticalScrollBar()->sizeHint().width(), horizontalScrollBar()->sizeHint().height());
}

void ImageView::RefreshTitle() { emit titleChanged(TitleText()); }

QString ImageView::TitleText() const {
  return Q(ViewTitle(m_doc.m_strDispTitle, m_doc.IsModified(), m_state.zoom, m_doc.m_imgInf, m_state.level,
                     m_state.bank, m_windowNo, m_doc.CountViews()));
}

QString ImageView::StatusText(int levelUnderPointer) const {
  return Q(ViewStatusText(m_doc.m_imgInf, m_state.bank, levelUnderPointer));
}

// Converts a viewport point to layout coordinates by subtracting Origin. It returns the level
// under it and the position inside that level.
int ImageView::LevelAt(const QPoint& p, QPoint& levelPos) const {
  const QPoint o = Origin();
  CPoint pos;
  const int level =
      ::LevelAt(m_doc.m_imgInf, m_state.level, m_state.zoom, CPoint{p.x() - o.x(), p.y() - o.y()}, &pos);
  levelPos = QPoint(pos.x, pos.y);
  return level;
}

// IMG_ALL is always accepted and a level that is not valid is ignored. The current level is set
// again only when force is true.
void ImageView::ShowLevel(int level, bool force) {
  if (level != IMG_ALL && !m_doc.m_imgInf.IsImgValid(level)) return;
  if (level == m_state.level && !force) return;
  m_state.level = level;
  UpdateScrollRange();
  RefreshTitle();
  viewport()->update();
}

void ImageView::FrameFitViewSize(bool flag) {
  if (flag) ResizeFrameToImage();
}

// The arguments are not used. levelsChanged is emitted only when the level count differs from the
// last one seen.
void ImageView::UpdateView(int64_t, int64_t, int64_t) {
  FitViewToDocument(m_state, m_doc.m_imgInf);
  const int levels = m_doc.m_imgInf.ImgNum();
  if (levels != m_state.lastLevelCount) {
    m_state.lastLevelCount = levels;
    emit levelsChanged();
  }
  UpdateScrollRange();
  RefreshTitle();
  viewport()->update();
}

// The new layout is measured at the zoom clamped to kZoomMin..kZoomMax. The scroll values are
// applied after the range update, because setValue clamps to the range in force.
void ImageView::SetZoom(int value, const QPoint* anchor, bool force, bool centre) {
  const ViewGeometry g = Geometry();
  const CPoint scroll{horizontalScrollBar()->value(), verticalScrollBar()->value()};
  const QSize newSize = LayoutSize(std::clamp(value, kZoomMin, kZoomMax));
  CPoint a;
  if (anchor) a = CPoint{anchor->x(), anchor->y()};
  const ZoomChange z = ::SetZoom(g, m_state.zoom, scroll, value, anchor ? &a : nullptr, force, centre,
                                 newSize.width(), newSize.height());
  if (!z.changed) return;
  m_state.zoom = z.zoom;
  UpdateScrollRange();
  horizontalScrollBar()->setValue(z.scroll.x);
  verticalScrollBar()->setValue(z.scroll.y);
  RefreshTitle();
  viewport()->update();
}

// FitZoomWithMargins sizes the zoom-100 layout plus margins against the whole inside of the view.
int ImageView::FitZoom() const {
  // Measured without scroll bars: at the fitting zoom none are needed.
  const QSize size = LayoutSize(100);
  const QSize full = FullClientSize();
  return FitZoomWithMargins(size.width(), size.height(), full.width(), full.height(), m_state.marginX,
                            m_state.marginY);
}

// The widget size less the frame on both sides, which is the viewport area when no scroll bars are
// shown.
QSize ImageView::FullClientSize() const {
  const int f = 2 * frameWidth();
  return size() - QSize(f, f);
}

// Walks up the parents to the MDI subwindow, which is left alone when maximised or minimised. With
// cascade >= 0 the frame moves to a cascade position for its wanted size, bounded by the area;
// otherwise it keeps its place. extra is the frame's size beyond the full client area.
void ImageView::ResizeFrameToImage(int cascade) {
  // The view sits in a body widget of the frame.
  QMdiSubWindow* frame = nullptr;
  for (QWidget* w = parentWidget(); w && !frame; w = w->parentWidget()) frame = qobject_cast<QMdiSubWindow*>(w);
  if (!frame || frame->isMaximized() || frame->isMinimized()) return;
  QWidget* area = frame->parentWidget();
  if (!area) return;
  const QSize content = LayoutSize(m_state.zoom) + QSize(2 * m_state.marginX, 2 * m_state.marginY);
  const QSize extra = frame->size() - FullClientSize();
  const int bar = ScrollBarExtent();
  CPoint pos{frame->x(), frame->y()};
  if (cascade >= 0) {
    const QSize want = (content + extra).boundedTo(area->size());
    pos = CascadePosition(cascade, want.width(), want.height(), area->width(), area->height());
  }
  const CRect r = FrameRectForContent(pos, content.width(), content.height(), extra.width(), extra.height(),
                                      bar, area->width(), area->height());
  frame->setGeometry(r.left, r.top, r.Width(), r.Height());
}

// Unlike StateChanged, this does not recompute the scroll range.
void ImageView::SetBank(int bank) {
  m_state.bank = bank;
  FitViewToDocument(m_state, m_doc.m_imgInf);
  RefreshTitle();
  viewport()->update();
}

namespace {

// Commands that change only the view state (display, blend, bilinear, levels).
bool IsViewStateCommand(int id) {
  // Depends on each of the two ID ranges being contiguous.
  return (id >= CMD_VIEW_RGB && id <= CMD_VIEW_BILINEAR) || (id >= CMD_LEVEL_ALL && id <= CMD_LEVEL_9);
}

}  // namespace

// View-state commands count as handled even when ApplyViewCommand reports no change. Unhandled ids
// go to the command groups in order, and the first that accepts wins.
bool ImageView::OnCommand(int id) {
  // Shift is read when the command runs. With zoom in, out or 100 %, it also fits the frame to the
  // image.
  const bool shift = QGuiApplication::keyboardModifiers() & Qt::ShiftModifier;
  if (IsViewStateCommand(id)) {
    if (ApplyViewCommand(m_state, m_doc.m_imgInf, id)) StateChanged();
    return true;
  }
  switch (id) {
    case CMD_ZOOM_IN:
    case CMD_ZOOM_OUT:
    case CMD_ZOOM_100:
      SetZoom(id == CMD_ZOOM_IN    ? ZoomStepUp(m_state.zoom)
              : id == CMD_ZOOM_OUT ? ZoomStepDown(m_state.zoom)
                                   : 100);
      if (shift) ResizeFrameToImage();
      return true;
    case CMD_ZOOM_DIALOG: {
      bool ok = false;
      // The dialog offers kZoomMin..kZoomMax in steps of 1, starting from the current zoom.
      const int z = QInputDialog::getInt(this, QString::fromUtf8(kZoomDialogTitle), QStringLiteral("倍率(%)"),
                                         m_state.zoom, kZoomMin, kZoomMax, 1, &ok);
      if (ok) SetZoom(z);
      return true;
    }
    // The fitting zoom is applied with the view centred.
    case CMD_ZOOM_FIT_WINDOW: SetZoom(FitZoom(), nullptr, false, true); return true;
    case CMD_ZOOM_FIT_FRAME: ResizeFrameToImage(); return true;
    case CMD_IMAGE_INFO: ShowImageInfoDialog(this, m_doc); return true;
    default: break;
  }
  for (auto& group : m_groups)
    if (group->OnCommand(id)) return true;
  return false;
}

bool ImageView::OnUpdateCommand(int id, CmdUi& ui) {
  const CImgInf& img = m_doc.m_imgInf;
  if (IsViewStateCommand(id)) {
    ui.enabled = IsViewCommandEnabled(m_state, img, id);
    ui.checked = IsViewCommandChecked(m_state, id);
    return true;
  }
  switch (id) {
    case CMD_ZOOM_IN: ui.enabled = m_state.zoom < kZoomMax; return true;
    case CMD_ZOOM_OUT: ui.enabled = m_state.zoom > kZoomMin; return true;
    case CMD_ZOOM_100:
    case CMD_ZOOM_DIALOG:
    case CMD_ZOOM_FIT_WINDOW:
    case CMD_ZOOM_FIT_FRAME:
    case CMD_IMAGE_INFO: ui.enabled = true; return true;
    default: break;
  }
  for (auto& group : m_groups)
    if (group->OnUpdateCommand(id, ui)) return true;
  return false;
}

// Each rectangle of the region is rendered on its own into an RGB32 image in layout coordinates.
// CRect's right and bottom are exclusive, hence the +1: a 10-pixel-wide rectangle at x gives
// x..x+10. The tool overlay is painted last, on top.
void ImageView::paintEvent(QPaintEvent* event) {
  QPainter painter(viewport());
  const RenderParams params = Params();
  const QPoint o = Origin();
  for (const QRect& rect : event->region()) {
    // Only the clip rectangle is rendered, in layout pixels.
    const QRect area = rect.translated(-o);
    QImage part(area.size(), QImage::Format_RGB32);
    RenderView(params, CRect{area.left(), area.top(), area.right() + 1, area.bottom() + 1},
               reinterpret_cast<uint32_t*>(part.bits()), part.bytesPerLine());
    painter.drawImage(rect.topLeft(), part);
  }
  m_toolInput->PaintOverlay(painter);
}

void ImageView::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  // A new size can change whether scroll bars are needed.
  UpdateScrollRange();
}

// The whole viewport is repainted rather than scrolled, since Origin depends on the scroll values.
void ImageView::scrollContentsBy(int, int) { viewport()->update(); }

void ImageView::mouseMoveEvent(QMouseEvent* event) {
  QPoint pos;
  // The level under the pointer is reported before the tool sees the move.
  const int level = LevelAt(event->position().toPoint(), pos);
  emit pointerMoved(this, level, pos);
  if (m_toolInput->MouseMove(event)) return;
  QAbstractScrollArea::mouseMoveEvent(event);
}

void ImageView::leaveEvent(QEvent* event) {
  // Level -1 tells listeners that the pointer is outside the view.
  emit pointerMoved(this, -1, {});
  QAbstractScrollArea::leaveEvent(event);
}

void ImageView::wheelEvent(QWheelEvent* event) {
  // The wheel scrolls first, so the pointer sits over new content and is reported again.
  QAbstractScrollArea::wheelEvent(event);
  QPoint pos;
  const int level = LevelAt(event->position().toPoint(), pos);
  emit pointerMoved(this, level, pos);
}

void ImageView::contextMenuEvent(QContextMenuEvent* event) { emit contextMenuAt(this, event->globalPos()); }

void ImageView::focusInEvent(QFocusEvent* event) {
  // Makes this the document's active view before announcing it.
  m_doc.SetActiveView(this);
  emit activated(this);
  QAbstractScrollArea::focusInEvent(event);
}

// The drawing tools get the pointer, the keys and the loss of the focus or of the pointer.
void ImageView::mousePressEvent(QMouseEvent* event) {
  // The press takes the focus first, so key events reach this view's tools.
  setFocus(Qt::MouseFocusReason);
  if (!m_toolInput->MousePress(event)) QAbstractScrollArea::mousePressEvent(event);
}

void ImageView::mouseReleaseEvent(QMouseEvent* event) {
  if (!m_toolInput->MouseRelease(event)) QAbstractScrollArea::mouseReleaseEvent(event);
}

void ImageView::mouseDoubleClickEvent(QMouseEvent* event) {
  // A double click is a second press of the tool.
  if (!m_toolInput->MousePress(event)) QAbstractScrollArea::mouseDoubleClickEvent(event);
}

void ImageView::keyPressEvent(QKeyEvent* event) {
  // The tools see every key, and the base class still handles it afterwards (for example for
  // scrolling).
  m_toolInput->KeyPress(event);
  QAbstractScrollArea::keyPressEvent(event);
}

void ImageView::keyReleaseEvent(QKeyEvent* event) {
  m_toolInput->KeyRelease(event);
  QAbstractScrollArea::keyReleaseEvent(event);
}

void ImageView::focusOutEvent(QFocusEvent* event) {
  // Losing the focus ends any drag in progress.
  m_toolInput->EndDrag();
  QAbstractScrollArea::focusOutEvent(event);
}

bool ImageView::viewportEvent(QEvent* event) {
  // A lost mouse grab or a hidden view ends the drag too, since no release would arrive.
  if (event->type() == QEvent::UngrabMouse || event->type() == QEvent::Hide) m_toolInput->EndDrag();
  return QAbstractScrollArea::viewportEvent(event);
}
