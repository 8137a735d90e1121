// The tool window: tool and channel buttons, the pen display and the pen-colour button.
#include "app/view/tool_window.h"

#include <QButtonGroup>
#include <QEvent>
#include <QFontDatabase>
#include <QGridLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/palette/colour_button.h"
#include "app/palette/colour_picker_dialog.h"
#include "shell/command_ids.h"
#include "shell/view_tools.h"

namespace {

// The two fields of a command's text: the tip and the short name.
QString Field(int id, int n) {
  // The command text holds the tip and the short name split by a newline; value(n) gives an empty
  // string when field n is absent, so a text with no newline yields an empty short name.
  return QString::fromStdString(ToolCommandText(id)).split(QLatin1Char('\n')).value(n);
}

QToolButton* MakeButton(int id, QWidget* parent) {
  auto* b = new QToolButton(parent);
  b->setText(Field(id, 1));
  b->setToolTip(Field(id, 0));
  b->setCheckable(true);
  b->setAutoRaise(false);
  b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  b->setObjectName(QStringLiteral("tool%1").arg(id));
  return b;
}

}  // namespace

ToolWindow::ToolWindow(ToolState& tools, QWidget* parent)
    : QDockWidget(QStringLiteral("ツール"), parent), m_tools(tools) {
  setObjectName(QStringLiteral("toolWindow"));
  auto* body = new QWidget(this);
  auto* layout = new QVBoxLayout(body);
  layout->setContentsMargins(4, 4, 4, 4);
  layout->setSpacing(4);

  auto* toolGrid = new QGridLayout;
  toolGrid->setSpacing(2);
  m_toolGroup = new QButtonGroup(this);
  m_toolGroup->setExclusive(true);
  // The button's id in the group is the command id itself, which assumes the tool ids run without
  // gaps from CMD_TOOL_HAND to CMD_TOOL_IMPRCT.
  for (int id = CMD_TOOL_HAND; id <= CMD_TOOL_IMPRCT; ++id) {
    QToolButton* b = MakeButton(id, body);
    m_toolGroup->addButton(b, id);
    const int k = id - CMD_TOOL_HAND;
    // Two buttons per row: k = 0 and 1 fill row 0, and k = 5, for example, lands on row 2, column
    // 1.
    toolGrid->addWidget(b, k / 2, k % 2);
    // Only the tool buttons are filtered, so eventFilter sees their double clicks and the channel
    // buttons get none of that handling.
    b->installEventFilter(this);
  }
  layout->addLayout(toolGrid);

  auto* channelRow = new QVBoxLayout;
  channelRow->setSpacing(2);
  m_channelGroup = new QButtonGroup(this);
  m_channelGroup->setExclusive(true);
  // The channel buttons are stacked in one column, each keyed by its command id like the tool
  // buttons.
  for (int id = CMD_DRAWCH_RGBA; id <= CMD_DRAWCH_ALPHA; ++id) {
    QToolButton* b = MakeButton(id, body);
    m_channelGroup->addButton(b, id);
    channelRow->addWidget(b);
  }
  layout->addLayout(channelRow);

  auto* penRow = new QHBoxLayout;
  m_penButton = new CColBtn(CLRBTN_ALPHA | CLRBTN_NOFOCUS, body);
  m_penButton->setObjectName(QStringLiteral("penButton"));
  m_penButton->setToolTip(QStringLiteral("ペン色"));
  m_penButton->setFixedSize(32, 32);
  penRow->addWidget(m_penButton, 0, Qt::AlignTop);
  m_penText = new QLabel(body);
  m_penText->setObjectName(QStringLiteral("penText"));
  m_penText->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  m_penText->setTextInteractionFlags(Qt::TextSelectableByMouse);
  penRow->addWidget(m_penText, 1);
  layout->addLayout(penRow);
  layout->addStretch(1);
  setWidget(body);
  // The chosen tool and channels stand out.
  body->setStyleSheet(QStringLiteral(
      "QToolButton:checked { background: palette(highlight); color: palette(highlighted-text); }"));

  // Clicks write straight into the shared ToolState; the views read it at their next press, so
  // nothing else needs notifying.
  connect(m_toolGroup, &QButtonGroup::idClicked, this, [this](int id) { m_tools.tool = id; });
  connect(m_channelGroup, &QButtonGroup::idClicked, this, [this](int id) { m_tools.channel = id; });
  connect(m_penButton, &QAbstractButton::clicked, this, &ToolWindow::PenButtonClicked);
  // The initial checked buttons and the pen display come from the ToolState as it stands.
  Refresh();
}

// Until this is called, m_run and m_hasView are empty, so the zoom shortcut and the palette route
// for the pen are skipped.
void ToolWindow::SetCommandRunner(std::function<void(int)> run, std::function<bool()> hasView) {
  m_run = std::move(run);
  m_hasView = std::move(hasView);
}

QAbstractButton* ToolWindow::ToolButton(int id) const { return m_toolGroup->button(id); }
QAbstractButton* ToolWindow::ChannelButton(int id) const { return m_channelGroup->button(id); }
QString ToolWindow::PenText() const { return m_penText->text(); }

void ToolWindow::Refresh() {
  // button() returns null for an id not in the group, and then the checked button is left as it
  // was.
  if (QAbstractButton* b = m_toolGroup->button(m_tools.tool)) b->setChecked(true);
  if (QAbstractButton* b = m_channelGroup->button(m_tools.channel)) b->setChecked(true);
  m_penText->setText(QString::fromStdString(PenColourText(m_tools)));
  m_penButton->SetColor(m_tools.pen);
}

bool ToolWindow::eventFilter(QObject* watched, QEvent* event) {
  // Any double click selects its tool; on the zoom tool it also sets the zoom to 100 %.
  if (event->type() == QEvent::MouseButtonDblClick)
    if (auto* b = qobject_cast<QAbstractButton*>(watched)) {
      const int id = m_toolGroup->id(b);
      if (id >= 0) {
        b->setChecked(true);
        m_tools.tool = id;
        // The 100 % zoom runs only when both callbacks are set and a view is active; the tool is
        // selected regardless.
        if (id == CMD_TOOL_ZOOM && m_run && m_hasView && m_hasView()) m_run(CMD_ZOOM_100);
        // Returning true consumes the double click, so the button itself never receives it.
        return true;
      }
    }
  return QDockWidget::eventFilter(watched, event);
}

void ToolWindow::PenButtonClicked() {
  // A pen tied to a palette entry (penIndex >= 0) is changed through the palette commands, and
  // only with an active view; the entry is selected first so that the colour change applies to it.
  if (m_tools.penIndex >= 0 && m_run && m_hasView && m_hasView()) {
    // The pen's palette entry is edited in the palette panel.
    m_run(CMD_PAL_SELECT_PEN);
    m_run(CMD_PAL_CHANGE_COL);
    return;
  }
  RGBA colour = m_tools.pen;
  // A cancelled picker leaves the pen as it was.
  if (!PickColour(this, colour, CPO_NOPREVIEW | CPO_NOPENCOL)) return;
  m_tools.pen = colour;
  // A picked colour is a free RGBA value, so the pen drops its palette index; the next click opens
  // this picker again rather than the palette route.
  m_tools.penIndex = -1;
  Refresh();
}
