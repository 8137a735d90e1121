// The palette grid: drawing the boxes and the marching ants, the click rule, colour drags
// out of it and colour drops onto it.
#include "app/palette/pal_panel_widget.h"

#include <QContextMenuEvent>
#include <QDrag>
#include <QDragEnterEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <algorithm>

#include "app/frame/qt_clipboard.h"
#include "app/palette/palette_window.h"
#include "document/quovo_doc.h"
#include "editing/pal_edit.h"
#include "model/clip_blocks.h"
#include "model/img_inf.h"
#include "model/pal_panel_layout.h"
#include "shell/command_ids.h"

namespace {

// The grid is 16 boxes on each side, so the widget is a square 16 box sizes wide; paintEvent also
// uses this as the right edge for the insertion bar at the end of a full row.
constexpr int kGrid = 16 * kPalBoxSize;

// Turns Qt modifiers into the selection's key flags: Shift adds kRangeKey and Ctrl adds
// kToggleKey. No modifier gives 0, which mousePressEvent treats as a plain click.
int Keys(Qt::KeyboardModifiers m) {
  return (m & Qt::ShiftModifier ? CColSel::kRangeKey : 0) |
         (m & Qt::ControlModifier ? CColSel::kToggleKey : 0);
}

// Alpha is dropped here; paintEvent shows alpha separately, as a grey whose level is the alpha
// value.
QColor Q(RGBA c) { return QColor(c.r, c.g, c.b); }

// The bank a dragged colour block came from, or false when the data holds no readable block.
bool DraggedBlock(const QMimeData* data, PalBlock& block) {
  ClipBytes bytes;
  // Both the format lookup and the parse must succeed, so a block that cannot be read makes the
  // drag unacceptable over the grid.
  return MimeGetData(data, kClipFmtPalCol, bytes) && ReadPalBlock(bytes.data(), bytes.size(), block);
}

}  // namespace

PalGridWidget::PalGridWidget(PaletteWindow& owner)
    : QWidget(&owner), m_owner(owner), m_timer(new QTimer(this)) {
  setObjectName(QStringLiteral("palGrid"));
  setFixedSize(kGrid, kGrid);
  setAcceptDrops(true);
  // Mouse tracking lets hover reports reach the info window while no button is held.
  setMouseTracking(true);
  m_timer->setInterval(150);
  // The ants phase cycles 0..3 every 150 ms, matching the dash period of 4; with nothing selected,
  // neither the phase nor the widget changes.
  connect(m_timer, &QTimer::timeout, this, [this] {
    if (m_owner.Panel().Sel().Count() == 0) return;
    m_phase = (m_phase + 1) & 3;
    update();
  });
  m_timer->start();
}

// Only y is shifted, by kPalGridTop, because the grid begins at the left of the panel; PalBoxAt
// and PalInsertPointAt expect panel coordinates.
QPoint PalGridWidget::ToPanel(const QPoint& p) { return QPoint(p.x(), p.y() + kPalGridTop); }

QPoint PalGridWidget::BoxCentre(int entry) {
  // Entries run row by row, 16 to a row: entry 37 is column 5, row 2, so its centre lies 5.5 box
  // sizes across and 2.5 box sizes down.
  return QPoint((entry % 16) * kPalBoxSize + kPalBoxSize / 2, (entry / 16) * kPalBoxSize + kPalBoxSize / 2);
}

QPoint PalGridWidget::InsertPoint(int position) {
  // An insertion position is the left edge of the box at that position, half a box down, so
  // position 16 lands at x 0 of row 1 rather than at the end of row 0.
  return QPoint((position % 16) * kPalBoxSize, (position / 16) * kPalBoxSize + kPalBoxSize / 2);
}

void PalGridWidget::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), palette().window());
  CPalPanelModel& panel = m_owner.Panel();
  const CImgInf* img = panel.Content();
  const CPalDatIf* bank = img && m_owner.Usable() ? img->Pal(panel.CurBank()) : nullptr;
  // With no image, no usable palette or a missing bank, only the background is drawn.
  if (!bank) return;
  // Mode 0 draws the colour, mode 1 the alpha grey, and mode 2 the colour above the grey; DispMode
  // reports 0 for images without alpha.
  const int mode = m_owner.DispMode();
  // The cap at 256 keeps every box inside the 16 x 16 grid.
  const int n = std::min(panel.ColNum(), 256);
  for (int e = 0; e < n; ++e) {
    const RGBA c = bank->m_pCol[e];
    const QRect box((e % 16) * kPalBoxSize, (e / 16) * kPalBoxSize, kPalBoxSize, kPalBoxSize);
    RGBA light, dark;
    // Light top and left edges with dark bottom and right edges frame each box in tones chosen
    // from its colour.
    PalBoxFrameTones(c, light, dark);
    const QColor grey(c.a, c.a, c.a);
    const QRect inner = box.adjusted(1, 1, -1, -1);
    if (mode == 1) {
      p.fillRect(inner, grey);
    } else if (mode == 2) {
      // The top two thirds show the colour and the rest shows the alpha grey: an inner height of
      // 12 gives 8 rows of colour and 4 of grey.
      const int top = inner.height() * 2 / 3;
      p.fillRect(QRect(inner.left(), inner.top(), inner.width(), top), Q(c));
      p.fillRect(QRect(inner.left(), inner.top() + top, inner.width(), inner.height() - top), grey);
    } else {
      p.fillRect(inner, Q(c));
    }
    p.setPen(Q(light));
    p.drawLine(box.left(), box.top(), box.right(), box.top());
    p.drawLine(box.left(), box.top(), box.left(), box.bottom());
    p.setPen(Q(dark));
    p.drawLine(box.left(), box.bottom(), box.right(), box.bottom());
    p.drawLine(box.right(), box.top(), box.right(), box.bottom());
  }
  // Marching ants around connected selected boxes: a dash of period 4 whose phase moves.
  const CColSel& sel = panel.Sel();
  // Positions outside the grid or past the colour count count as unselected, so a selected box on
  // the border, or next to unused boxes, is outlined on that side.
  auto selected = [&](int col, int row) {
    return col >= 0 && col < 16 && row >= 0 && row < 16 && row * 16 + col < n &&
           sel.IsSelected(row * 16 + col);
  };
  // Walks pixel by pixel along a horizontal or vertical edge from the first point to the second.
  // (x + y + phase) & 3 gives black for 0 and 1 and white for 2 and 3, so the dashes are two
  // pixels long, and each phase step shifts them by one pixel.
  auto dashed = [&](int x0, int y0, int x1, int y1) {
    for (int x = x0, y = y0;; x += (x1 > x0), y += (y1 > y0)) {
      p.setPen(((x + y + m_phase) & 3) < 2 ? Qt::black : Qt::white);
      p.drawPoint(x, y);
      if (x == x1 && y == y1) break;
    }
  };
  // Only edges that face an unselected neighbour are drawn, so a group of adjacent selected boxes
  // gets a single outline around it.
  for (int e = 0; e < n; ++e) {
    const int col = e % 16, row = e / 16;
    if (!selected(col, row)) continue;
    const int x = col * kPalBoxSize, y = row * kPalBoxSize, r = x + kPalBoxSize - 1, b = y + kPalBoxSize - 1;
    if (!selected(col, row - 1)) dashed(x, y, r, y);
    if (!selected(col, row + 1)) dashed(x, b, r, b);
    if (!selected(col - 1, row)) dashed(x, y, x, b);
    if (!selected(col + 1, row)) dashed(r, y, r, b);
  }
  // The drop target: a box outline for a copy, a bar at the insertion point for a move.
  if (m_dropTarget >= 0) {
    p.setPen(QPen(Qt::red, 2));
    if (m_dropCopy) {
      p.drawRect((m_dropTarget % 16) * kPalBoxSize + 1, (m_dropTarget / 16) * kPalBoxSize + 1,
                 kPalBoxSize - 2, kPalBoxSize - 2);
    } else {
      // A bar at the left edge of the box at the position; the end of a full row is its right edge.
      int t = m_dropTarget, x = (t % 16) * kPalBoxSize + 1, y = (t / 16) * kPalBoxSize;
      // A position at the start of a row that is past the last colour would otherwise show in an
      // empty row. With 32 colours, position 32 draws at x kGrid - 1 in row 1 instead; t > 0 keeps
      // position 0 where it is.
      if (t % 16 == 0 && t > 0 && t >= m_owner.Panel().ColNum()) {
        x = kGrid - 1;
        y -= kPalBoxSize;
      }
      p.drawLine(x, y, x, y + kPalBoxSize - 1);
    }
  }
}

void PalGridWidget::mousePressEvent(QMouseEvent* event) {
  // Cleared first, so a press with another button or on an unusable panel leaves no pending drag
  // or deferred click.
  m_pressed = -1;
  if (event->button() != Qt::LeftButton || !m_owner.Usable()) return;
  CPalPanelModel& panel = m_owner.Panel();
  const QPoint p = ToPanel(event->position().toPoint());
  // PalBoxAt gives a negative value outside every box, including boxes past the colour count.
  const int e = PalBoxAt(p.x(), p.y(), panel.ColNum());
  if (e < 0) return;
  m_pressed = e;
  const int keys = Keys(event->modifiers());
  // A plain press on a selected entry may start a drag of the whole selection: the selection
  // collapses onto the entry only when the button comes up without a drag.
  m_clickAtRelease = keys == 0 && panel.Sel().IsSelected(e) && panel.Sel().Count() > 1;
  if (m_clickAtRelease) return;
  panel.Sel().Click(e, keys);
  // Only a plain click takes the pen from the entry; Shift and Ctrl clicks change the selection
  // alone.
  if (keys == 0) m_owner.TakePenFrom(e);
  m_owner.Redraw();
}

void PalGridWidget::mouseMoveEvent(QMouseEvent* event) {
  ReportHover(event->position().toPoint());
  if (m_pressed < 0 || !(event->buttons() & Qt::LeftButton) || !m_owner.Usable()) return;
  CPalPanelModel& panel = m_owner.Panel();
  const QPoint p = ToPanel(event->position().toPoint());
  const int e = PalBoxAt(p.x(), p.y(), panel.ColNum());
  // Movement inside the pressed box does not start a drag.
  if (e < 0 || e == m_pressed) return;
  // Moving onto another box drags the selected colours, the pressed one among them.
  const int pressed = m_pressed;
  // Cleared before the drag runs, so later move events cannot start a second drag and the release
  // that ends it does not collapse the selection.
  m_pressed = -1;
  m_clickAtRelease = false;
  // A Ctrl press can toggle the pressed entry off; Set is then called on it so that it is included
  // in the copied colours.
  if (!panel.Sel().IsSelected(pressed)) panel.Sel().Set(pressed);
  ClipBytes block;
  // Without a serialised block no drag starts. RunDrag records this document as the drag origin,
  // which DropTargetAt compares against.
  if (!PalCopyColours(panel, block)) return;
  m_owner.Redraw();
  m_owner.RunDrag(MakeClipMimeData({{kClipFmtPalCol, std::move(block)}}), this);
}

void PalGridWidget::mouseReleaseEvent(QMouseEvent*) {
  if (m_clickAtRelease && m_pressed >= 0 && m_owner.Usable()) {
    // Reached only after a deferred plain press with no drag: the plain click rule then applies to
    // the pressed entry.
    m_owner.Panel().Sel().Click(m_pressed, 0);
    m_owner.TakePenFrom(m_pressed);
    m_owner.Redraw();
  }
  m_clickAtRelease = false;
  m_pressed = -1;
}

void PalGridWidget::mouseDoubleClickEvent(QMouseEvent* event) {
  // Only an unmodified left double click on a box runs the change-colour command.
  if (event->button() != Qt::LeftButton || event->modifiers() != Qt::NoModifier) return;
  const QPoint p = ToPanel(event->position().toPoint());
  if (PalBoxAt(p.x(), p.y(), m_owner.Panel().ColNum()) < 0) return;
  // Cleared so that a move after the double click cannot start a drag.
  m_pressed = -1;
  m_owner.OnCommand(CMD_PAL_CHANGE_COL);
}

void PalGridWidget::contextMenuEvent(QContextMenuEvent* event) { m_owner.PopupMenu(event->globalPos()); }

void PalGridWidget::leaveEvent(QEvent*) { m_owner.ShowHoverEntry(-1); }

void PalGridWidget::ReportHover(const QPoint& pos) {
  CPalPanelModel& panel = m_owner.Panel();
  const QPoint p = ToPanel(pos);
  // -1 clears the info window when the panel is unusable or the pointer is between boxes.
  m_owner.ShowHoverEntry(m_owner.Usable() ? PalBoxAt(p.x(), p.y(), panel.ColNum()) : -1);
}

bool PalGridWidget::DropTargetAt(const QMimeData* data, const QPoint& pos, Qt::KeyboardModifiers keys,
                                 bool& copy, int& target) const {
  // The target is reset before any early return, so callers see -1 whenever false comes back.
  target = -1;
  PalBlock block;
  if (!m_owner.Usable() || !DraggedBlock(data, block)) return false;
  CPalPanelModel& panel = m_owner.Panel();
  // PalColourDropIsCopy weighs the same-document test, the source bank, the current bank and Ctrl;
  // a copy overwrites the box under the pointer, while a move targets an insertion point between
  // boxes.
  copy = PalColourDropIsCopy(m_owner.DragOrigin() == panel.Doc(), block.bank, panel.CurBank(),
                             keys & Qt::ControlModifier);
  const QPoint p = ToPanel(pos);
  target = copy ? PalBoxAt(p.x(), p.y(), panel.ColNum()) : PalInsertPointAt(p.x(), p.y(), panel.ColNum());
  return target >= 0;
}

void PalGridWidget::dragEnterEvent(QDragEnterEvent* event) {
  // Only the format is checked on entry; readability and a valid target are checked on every move.
  if (MimeHasFormat(event->mimeData(), kClipFmtPalCol)) event->acceptProposedAction();
}

void PalGridWidget::dragMoveEvent(QDragMoveEvent* event) {
  bool copy = false;
  int target = -1;
  if (DropTargetAt(event->mimeData(), event->position().toPoint(), event->modifiers(), copy, target)) {
    event->setDropAction(copy ? Qt::CopyAction : Qt::MoveAction);
    event->accept();
  } else {
    event->ignore();
  }
  // A repaint happens only when the target or its kind changes, not on every move event.
  if (target != m_dropTarget || copy != m_dropCopy) {
    m_dropTarget = target;
    m_dropCopy = copy;
    update();
  }
}

void PalGridWidget::dragLeaveEvent(QDragLeaveEvent*) {
  m_dropTarget = -1;
  update();
}

void PalGridWidget::dropEvent(QDropEvent* event) {
  // Cleared first, so the indicator disappears whatever the outcome.
  m_dropTarget = -1;
  bool copy = false;
  int target = -1;
  if (!DropTargetAt(event->mimeData(), event->position().toPoint(), event->modifiers(), copy, target)) {
    event->ignore();
    update();
    return;
  }
  CPalPanelModel& panel = m_owner.Panel();
  bool done;
  if (copy) {
    ClipBytes bytes;
    // A copy needs the dragged bytes themselves; a move is given only the target position.
    MimeGetData(event->mimeData(), kClipFmtPalCol, bytes);
    done = PalDropCopyColours(panel, bytes.data(), bytes.size(), target);
  } else {
    done = PalMoveColours(panel, target);
  }
  // The source keeps its colours either way: a move has already happened here.
  event->setDropAction(copy ? Qt::CopyAction : Qt::MoveAction);
  event->accept();
  // Changed refreshes the panel, the views and the commands; a drop that changed nothing only
  // repaints to remove the indicator.
  if (done)
    m_owner.Changed();
  else
    update();
}
