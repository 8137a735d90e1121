// Child frames: the view, its title and the level list.
#include "app/frame/child_frame.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QMenu>
#include <QToolBar>
#include <QVBoxLayout>

#include "app/frame/main_window.h"
#include "app/view/image_view.h"
#include "document/quovo_doc.h"
#include "shell/command_ids.h"
#include "shell/view_texts.h"

ChildFrame::ChildFrame(MainWindow& main, ImageView* view)
    : m_main(main), m_view(view), m_doc(&view->Document()) {
  setAttribute(Qt::WA_DeleteOnClose);
  auto* body = new QWidget;
  auto* layout = new QVBoxLayout(body);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  m_bar = new QToolBar(body);
  m_levels = new QComboBox(m_bar);
  m_levels->setSizeAdjustPolicy(QComboBox::AdjustToContents);
  m_bar->addWidget(m_levels);
  layout->addWidget(m_bar);
  layout->addWidget(view);
  setWidget(body);
  setWindowTitle(view->TitleText());
  connect(view, &ImageView::titleChanged, this, [this](const QString& title) {
    setWindowTitle(title);
    // The list follows a level chosen through the menu.
    const int level = m_view ? m_view->CurrentLevel() : 100;
    m_levels->setCurrentIndex(level == 100 ? 0 : level + 1);
  });
  connect(view, &ImageView::levelsChanged, this, &ChildFrame::RefillLevels);
  connect(m_levels, &QComboBox::activated, this, [this](int i) {
    m_view->OnCommand(CommandOfLevel(i == 0 ? 100 : i - 1));
    m_main.UpdateCommands();
  });
  RefillLevels();
  // The window's own menu closes with Ctrl+W too; the File menu's command owns that key (two
  // owners make it do nothing while the window is maximised).
  if (QMenu* menu = systemMenu())
    for (QAction* a : menu->actions()) {
      QList<QKeySequence> keys = a->shortcuts();
      if (keys.removeAll(QKeySequence(Qt::CTRL | Qt::Key_W)) > 0) a->setShortcuts(keys);
    }
}

void ChildFrame::RefillLevels() {
  m_levels->clear();
  for (const std::string& t : LevelListTexts(m_doc->m_imgInf)) m_levels->addItem(QString::fromStdString(t));
  m_levels->setCurrentIndex(0);
  m_bar->setVisible(m_doc->m_imgInf.ImgNum() > 1);
}

void ChildFrame::closeEvent(QCloseEvent* event) {
  if (!m_view) {
    event->accept();
    return;
  }
  if (m_doc->CountViews() == 1 && !m_main.CanCloseDocument(*m_doc)) {
    event->ignore();
    return;
  }
  // The view leaves the document before the document may go.
  delete m_view;
  m_view = nullptr;
  event->accept();
  m_main.FrameClosed(m_doc);
}
