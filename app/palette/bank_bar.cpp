// The bank controls: navigation, the eight bank buttons, bank drags and bank drops.
#include "app/palette/bank_bar.h"

#include <QContextMenuEvent>
#include <QDragEnterEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>

#include "app/frame/qt_clipboard.h"
#include "app/palette/palette_window.h"
#include "editing/bank_edit.h"
#include "model/clip_blocks.h"

namespace {

// Navigation buttons are 32-pixel squares at y 2; the row of bank buttons starts at y 40 and is 24
// pixels high.
constexpr int kNavY = 2, kNavSize = 32, kButtonY = 40, kButtonH = 24;
// Two navigation buttons sit at the left and two at the right, which leaves x 64 to 192 for the
// bank count drawn in paintEvent.
const int kNavX[4] = {0, 32, 192, 224};

// True only when the drag carries bank data that parses as a palette block; `bytes` keeps the raw
// data for drops that copy.
bool DraggedBank(const QMimeData* data, PalBlock& block, ClipBytes& bytes) {
  return MimeGetData(data, kClipFmtPalBnk, bytes) && ReadPalBlock(bytes.data(), bytes.size(), block);
}

}  // namespace

// The bar is as wide as 16 palette boxes.
BankBar::BankBar(PaletteWindow& owner) : QWidget(&owner), m_owner(owner) {
  setObjectName(QStringLiteral("bankBar"));
  setFixedSize(16 * kPalBoxSize, kHeight);
  setAcceptDrops(true);
}

QRect BankBar::NavRect(int nav) { return QRect(kNavX[nav], kNavY, kNavSize, kNavSize); }

// Bank buttons sit side by side, with button i starting at i times kBankButtonWidth.
QRect BankBar::ButtonRect(int button) {
  return QRect(button * kBankButtonWidth, kButtonY, kBankButtonWidth, kButtonH);
}

void BankBar::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), palette().window());
  CPalPanelModel& panel = m_owner.Panel();
  const bool usable = m_owner.Usable();
  const QColor text = palette().color(QPalette::WindowText);
  const QColor disabled = palette().color(QPalette::Disabled, QPalette::WindowText);
  // Draws a bevel with light top-left edges and shadowed bottom-right edges; when pressed the
  // edges swap and the label moves one pixel down and right.
  auto button = [&](const QRect& r, bool pressed, bool enabled, const QString& label) {
    p.fillRect(r.adjusted(1, 1, -1, -1), pressed ? palette().mid() : palette().button());
    p.setPen(pressed ? palette().color(QPalette::Shadow) : palette().color(QPalette::Light));
    p.drawLine(r.left(), r.top(), r.right() - 1, r.top());
    p.drawLine(r.left(), r.top(), r.left(), r.bottom() - 1);
    p.setPen(pressed ? palette().color(QPalette::Light) : palette().color(QPalette::Shadow));
    p.drawLine(r.left(), r.bottom(), r.right(), r.bottom());
    p.drawLine(r.right(), r.top(), r.right(), r.bottom());
    p.setPen(enabled ? text : disabled);
    p.drawText(r.translated(pressed ? 1 : 0, pressed ? 1 : 0), Qt::AlignCenter, label);
  };
  const char* arrows[4] = {"≪", "＜", "＞", "≫"};
  for (int nav = 0; nav < 4; ++nav)
    button(NavRect(nav), false, usable && BankNavEnabled(nav, panel.CurBank(), panel.BankNum()),
           QString::fromUtf8(arrows[nav]));
  // The bank count between the navigation buttons.
  p.setPen(usable ? text : disabled);
  p.drawText(QRect(64, kNavY, 128, kNavSize), Qt::AlignCenter,
             usable ? QStringLiteral("%1 / %2").arg(panel.CurBank()).arg(panel.BankNum()) : QString());
  for (int i = 0; i < kBankButtons; ++i) {
    // A value of -1 means the button shows no bank, either because the palette is unusable or
    // because it is past the last bank. Such a button is drawn disabled with no label, and the
    // current bank's button is drawn pressed.
    const int bank = usable ? BankOnButton(panel.TopBank(), i, panel.BankNum()) : -1;
    button(ButtonRect(i), bank >= 0 && bank == panel.CurBank(), bank >= 0,
           bank >= 0 ? QString::number(bank) : QString());
  }
  // The drop place: a bar before or after a button for an insert, a frame for an overwrite.
  if (m_drop.valid) {
    // The index is relative to the first button shown. The insert bar is clamped so that a bar at
    // x 0 or at the far right stays visible under the 3-pixel pen.
    const int i = m_drop.bank - panel.TopBank();
    p.setPen(QPen(Qt::red, 3));
    if (m_drop.insert) {
      const int x = std::clamp(i * kBankButtonWidth, 1, 16 * kPalBoxSize - 2);
      p.drawLine(x, kButtonY - 3, x, kButtonY + kButtonH + 2);
    } else {
      p.drawRect(ButtonRect(i).adjusted(1, 1, -2, -2));
    }
  }
}

// A navigation button changes bank at once. A bank button that ClickBankButton accepts is
// remembered together with the press point as a possible drag start.
void BankBar::mousePressEvent(QMouseEvent* event) {
  m_pressedButton = -1;
  if (event->button() != Qt::LeftButton || !m_owner.Usable()) return;
  CPalPanelModel& panel = m_owner.Panel();
  const QPoint pos = event->position().toPoint();
  for (int nav = 0; nav < 4; ++nav) {
    if (NavRect(nav).contains(pos)) {
      if (panel.Navigate(nav)) m_owner.Redraw();
      return;
    }
  }
  for (int i = 0; i < kBankButtons; ++i) {
    if (ButtonRect(i).contains(pos) && panel.ClickBankButton(i)) {
      m_pressedButton = i;
      m_pressPos = pos;
      m_owner.Redraw();
      return;
    }
  }
}

void BankBar::mouseMoveEvent(QMouseEvent* event) {
  if (m_pressedButton < 0 || !(event->buttons() & Qt::LeftButton)) return;
  const QPoint pos = event->position().toPoint();
  const QPoint d = pos - m_pressPos;
  const bool otherControl = !ButtonRect(m_pressedButton).contains(pos);
  // The drag starts once the pointer leaves the pressed button or moves more than 35 in squared
  // distance: a move of (4,4) gives 32 and waits, while (5,4) gives 41 and starts.
  if (!otherControl && d.x() * d.x() + d.y() * d.y() <= 35) return;
  CPalPanelModel& panel = m_owner.Panel();
  const int bank = BankOnButton(panel.TopBank(), m_pressedButton, panel.BankNum());
  // The press is cleared before the drag, so one press starts at most one drag.
  m_pressedButton = -1;
  ClipBytes block;
  if (bank < 0 || !BankDragBlock(panel, bank, block)) return;
  m_owner.RunDrag(MakeClipMimeData({{kClipFmtPalBnk, std::move(block)}}), this);
}

void BankBar::mouseReleaseEvent(QMouseEvent*) { m_pressedButton = -1; }

void BankBar::contextMenuEvent(QContextMenuEvent* event) { m_owner.PopupMenu(event->globalPos()); }

// Returns an invalid target unless the palette is usable, the data is a readable bank and the
// point lies in the button row. The drop mode depends on whether the drag came from this panel's
// document, on Ctrl and on the bank count. BankDropAt then uses the button under x and the offset
// within it to choose the bank.
BankDropTarget BankBar::TargetAt(const QMimeData* data, const QPoint& pos, Qt::KeyboardModifiers keys) const {
  PalBlock block;
  ClipBytes bytes;
  if (!m_owner.Usable() || !DraggedBank(data, block, bytes)) return {};
  if (pos.y() < kButtonY || pos.y() >= kButtonY + kButtonH || pos.x() < 0 || pos.x() >= 16 * kPalBoxSize)
    return {};
  CPalPanelModel& panel = m_owner.Panel();
  const int mode =
      BankDropModeOf(m_owner.DragOrigin() == panel.Doc(), keys & Qt::ControlModifier, panel.BankNum());
  const int button = pos.x() / kBankButtonWidth;
  return BankDropAt(mode, panel.TopBank() + button, pos.x() % kBankButtonWidth, panel.BankNum());
}

// Entry is accepted on the format alone; the full check runs on each move.
void BankBar::dragEnterEvent(QDragEnterEvent* event) {
  if (MimeHasFormat(event->mimeData(), kClipFmtPalBnk)) event->acceptProposedAction();
}

void BankBar::dragMoveEvent(QDragMoveEvent* event) {
  const BankDropTarget t = TargetAt(event->mimeData(), event->position().toPoint(), event->modifiers());
  // The drop is a move when the drag came from this same document without Ctrl, and a copy
  // otherwise.
  const bool move =
      m_owner.DragOrigin() == m_owner.Panel().Doc() && !(event->modifiers() & Qt::ControlModifier);
  if (t.valid) {
    event->setDropAction(move ? Qt::MoveAction : Qt::CopyAction);
    event->accept();
  } else {
    event->ignore();
  }
  // Repaints only when the target changes, not on every move event.
  if (!(t == m_drop)) {
    m_drop = t;
    update();
  }
}

void BankBar::dragLeaveEvent(QDragLeaveEvent*) {
  m_drop = {};
  update();
}

// The target is checked again at the drop. A move uses the source bank stored in the block, while
// copies use the raw bytes. The drop is accepted even when the edit fails; in that case only the
// bar is repainted, which clears the drop mark reset just above.
void BankBar::dropEvent(QDropEvent* event) {
  m_drop = {};
  const BankDropTarget t = TargetAt(event->mimeData(), event->position().toPoint(), event->modifiers());
  PalBlock block;
  ClipBytes bytes;
  if (!t.valid || !DraggedBank(event->mimeData(), block, bytes)) {
    event->ignore();
    update();
    return;
  }
  CPalPanelModel& panel = m_owner.Panel();
  const bool move = m_owner.DragOrigin() == panel.Doc() && !(event->modifiers() & Qt::ControlModifier);
  bool done;
  if (move)
    done = BankMove(panel, block.bank, t.bank);
  else if (t.insert)
    done = BankInsertCopy(panel, bytes.data(), bytes.size(), t.bank);
  else
    done = BankOverwriteCopy(panel, bytes.data(), bytes.size(), t.bank);
  event->setDropAction(move ? Qt::MoveAction : Qt::CopyAction);
  event->accept();
  if (done)
    m_owner.Changed();
  else
    update();
}
