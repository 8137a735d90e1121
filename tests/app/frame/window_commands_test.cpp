// Window commands of the document frames: closing with Ctrl+W whatever the frame's state, and
// the two fit commands (the zoom that fits the window, the window that fits the picture).
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QScreen>
#include <QScrollBar>
#include <QToolBar>
#include <QToolButton>
#include <QTranslator>
#include <functional>
#include <memory>
#include <utility>

#include "app/frame/qt_translations.h"
#include "app/gui_fixture.h"
#include "platform/message_box.h"
#include "shell/command_ids.h"
#include "shell/menu_table.h"

namespace {

class WindowCommandTest : public GuiTest {
 protected:
  ChildFrame* OpenPicture(int w, int h) {
    CImgInf img;
    img.m_aryImg.push_back(testutil::DirectPlane(w, h, 1));
    img.Renumber();
    CQuovoDoc* doc = app->Docs().PasteAsNew(img);
    EXPECT_NE(doc, nullptr);
    ChildFrame* frame = window->OpenFrame(*doc);
    doc->SetModifiedFlag(false);
    QApplication::processEvents();
    return frame;
  }
};

TEST_F(WindowCommandTest, CtrlWClosesTheActiveFrameNormalOrMaximised) {
  window->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
  for (bool maximised : {false, true}) {
    SCOPED_TRACE(maximised);
    ChildFrame* frame = OpenPicture(16, 8);
    if (maximised) frame->showMaximized();
    QApplication::processEvents();
    frame->View()->setFocus();
    QTest::keyClick(frame->View(), Qt::Key_W, Qt::ControlModifier);
    QApplication::processEvents();
    EXPECT_TRUE(Titles().empty());
  }
}

TEST_F(WindowCommandTest, FitCommandsLeaveNoScrollBarAndResizeTheFrame) {
  window->resize(1000, 800);
  ChildFrame* frame = OpenPicture(320, 240);
  frame->resize(700, 540);
  QApplication::processEvents();
  ImageView* view = frame->View();
  window->RunCommand(CMD_ZOOM_FIT_WINDOW);
  QApplication::processEvents();
  EXPECT_GT(view->State().zoom, 100);
  EXPECT_EQ(view->horizontalScrollBar()->maximum(), 0);
  EXPECT_EQ(view->verticalScrollBar()->maximum(), 0);
  EXPECT_EQ(view->FitZoom(), view->State().zoom);

  // 画像サイズに合わせる: at 100 % the frame shrinks around the picture, without scroll bars.
  view->SetZoom(100);
  const QSize before = frame->size();
  window->RunCommand(CMD_ZOOM_FIT_FRAME);
  QApplication::processEvents();
  EXPECT_LT(frame->width(), before.width());
  EXPECT_LT(frame->height(), before.height());
  EXPECT_EQ(view->horizontalScrollBar()->maximum(), 0);
  EXPECT_EQ(view->verticalScrollBar()->maximum(), 0);
  const QSize room = view->viewport()->size();
  EXPECT_LE(room.width() - (320 + 2 * view->State().marginX), 2);
  EXPECT_LE(room.height() - (240 + 2 * view->State().marginY), 2);
}

// A new document's frame takes the size of its picture at its zoom: a small picture gets a
// small frame without scroll bars, a large one is cut to the MDI area and stays inside it, and
// new frames cascade from the area's top-left corner.
TEST_F(WindowCommandTest, NewFramesTakeTheSizeOfTheirPictureWithinTheArea) {
  window->resize(1000, 800);
  QApplication::processEvents();
  const QRect area = window->MdiArea()->viewport()->rect();
  ChildFrame* small = OpenPicture(320, 240);
  ImageView* view = small->View();
  EXPECT_EQ(view->State().zoom, 100);
  EXPECT_EQ(view->horizontalScrollBar()->maximum(), 0);
  EXPECT_EQ(view->verticalScrollBar()->maximum(), 0);
  EXPECT_FALSE(view->horizontalScrollBar()->isVisible());
  EXPECT_FALSE(view->verticalScrollBar()->isVisible());
  EXPECT_EQ(view->viewport()->size(),
            QSize(320 + 2 * view->State().marginX, 240 + 2 * view->State().marginY));
  EXPECT_EQ(small->pos(), QPoint(0, 0));
  EXPECT_LT(small->width(), area.width());
  EXPECT_LT(small->height(), area.height());

  ChildFrame* large = OpenPicture(3000, 2000);
  EXPECT_TRUE(area.contains(large->geometry())) << large->geometry().x() << "," << large->geometry().y();
  EXPECT_EQ(large->size(), area.size());
  EXPECT_GT(large->View()->horizontalScrollBar()->maximum(), 0);
  EXPECT_GT(large->View()->verticalScrollBar()->maximum(), 0);

  ChildFrame* third = OpenPicture(40, 30);
  EXPECT_EQ(third->pos(), QPoint(56, 56));
  EXPECT_TRUE(area.contains(third->geometry()));
}

// In a smaller area the frame first shows with scroll bars; once it has the picture's size
// they go: bars shown for the first size must not keep themselves.
TEST_F(WindowCommandTest, ANewFrameGrownToItsPictureLosesItsFirstScrollBars) {
  window->resize(760, 620);
  QApplication::processEvents();
  const QSize area = window->MdiArea()->viewport()->size();
  ASSERT_LT(area.height() * 2 / 3, 340 + 30);
  ASSERT_GT(area.height(), 340 + 40);
  ChildFrame* frame = OpenPicture(320, 240);
  ImageView* view = frame->View();
  EXPECT_EQ(view->horizontalScrollBar()->maximum(), 0);
  EXPECT_EQ(view->verticalScrollBar()->maximum(), 0);
  EXPECT_FALSE(view->horizontalScrollBar()->isVisible());
  EXPECT_FALSE(view->verticalScrollBar()->isVisible());
  EXPECT_EQ(view->viewport()->size(), QSize(420, 340));
}

// Menus show each keyboard shortcut as the menu texts write it ("Shift+Ctrl+S"), where Qt
// would write "Ctrl+Shift+S": every item of the menu bar and the context menus that has one.
TEST_F(WindowCommandTest, MenusShowTheShortcutsAsTheMenuTextsWriteThem) {
  int checked = 0;
  // Every item of a menu and its submenus.
  std::function<void(QMenu*)> check = [&](QMenu* menu) {
    auto* shown = qobject_cast<CommandMenu*>(menu);
    ASSERT_NE(shown, nullptr) << menu->title().toStdString();
    for (QAction* a : menu->actions()) {
      if (a->menu()) {
        check(a->menu());
        continue;
      }
      const MenuEntry* e = FindMenuItem(a->data().toInt());
      const std::string_view key = e ? MenuShortcut(e->text) : std::string_view();
      if (key.empty()) continue;
      const QString text = shown->ItemText(a);
      EXPECT_TRUE(text.endsWith(QLatin1Char('\t') + QString::fromUtf8(key.data(), qsizetype(key.size()))))
          << text.toStdString();
      ++checked;
    }
  };
  for (QAction* top : window->menuBar()->actions())
    if (top->menu()) check(top->menu());
  EXPECT_EQ(checked, 31);
  for (int i : {0, 1}) {
    std::unique_ptr<QMenu> popup(window->Actions().BuildPopup(i, window.get()));
    ASSERT_NE(popup, nullptr);
    check(popup.get());
  }
  EXPECT_GT(checked, 31);
  QMenu* file = nullptr;
  for (QMenu* m : window->menuBar()->findChildren<QMenu*>())
    if (m->actions().contains(window->Actions().Action(CMD_FILE_SAVE_AS))) file = m;
  ASSERT_NE(qobject_cast<CommandMenu*>(file), nullptr);
  EXPECT_EQ(qobject_cast<CommandMenu*>(file)->ItemText(window->Actions().Action(CMD_FILE_SAVE_AS)),
            QStringLiteral("名前を付けて保存(&A)...\tShift+Ctrl+S"));
}

}  // namespace

namespace {

// Qt's own texts speak Japanese: the standard buttons and the file dialog's labels.
TEST_F(WindowCommandTest, QtsOwnTextsAreJapanese) {
  QTranslator* ja = InstallQtJapanese(*QCoreApplication::instance());
  ASSERT_NE(ja, nullptr) << "Qt's Japanese translations are not installed (qt6-translations-l10n)";
  QDialogButtonBox box(QDialogButtonBox::Cancel | QDialogButtonBox::Yes | QDialogButtonBox::No);
  EXPECT_EQ(box.button(QDialogButtonBox::Cancel)->text(), QStringLiteral("キャンセル"));
  QFileDialog dlg(window.get(), QStringLiteral("開く"));
  dlg.setOption(QFileDialog::DontUseNativeDialog);
  QStringList labels;
  for (QLabel* l : dlg.findChildren<QLabel*>()) labels << l->text();
  EXPECT_FALSE(labels.contains(QStringLiteral("File &name:"))) << labels.join(' ').toStdString();
  EXPECT_FALSE(labels.contains(QStringLiteral("Look in:"))) << labels.join(' ').toStdString();
  QCoreApplication::removeTranslator(ja);
  delete ja;
}

}  // namespace

namespace {

// The image and palette bars hold commands of their menus, follow their toggles, and their
// buttons run the commands.
TEST_F(WindowCommandTest, ImageAndPaletteBarsHoldTheirMenusCommands) {
  ChildFrame* frame = OpenPicture(16, 8);
  window->UpdateCommands();
  const struct {
    int toggle;
    QString title;
    int sample;
  } bars[] = {{CMD_TOOLBAR_IMAGE, QStringLiteral("イメージ"), CMD_ROT_RIGHT},
              {CMD_TOOLBAR_PALETTE, QStringLiteral("パレット"), CMD_PAL_SORT}};
  for (const auto& b : bars) {
    SCOPED_TRACE(b.title.toStdString());
    QToolBar* bar = nullptr;
    for (QToolBar* t : window->findChildren<QToolBar*>())
      if (t->windowTitle() == b.title) bar = t;
    ASSERT_NE(bar, nullptr);
    EXPECT_GE(bar->actions().size(), 5);
    EXPECT_TRUE(bar->actions().contains(window->Actions().Action(b.sample)));
    QAction* toggle = MenuAction(b.toggle);
    EXPECT_TRUE(toggle->isEnabled());
    EXPECT_TRUE(toggle->isChecked());
    ClickMenu(b.toggle);
    EXPECT_FALSE(bar->isVisible());
    window->UpdateCommands();
    EXPECT_FALSE(toggle->isChecked());
    ClickMenu(b.toggle);
    EXPECT_TRUE(bar->isVisible());
  }
  // A button of the image bar turns the picture.
  QToolBar* image = nullptr;
  for (QToolBar* t : window->findChildren<QToolBar*>())
    if (t->windowTitle() == QStringLiteral("イメージ")) image = t;
  auto* button = qobject_cast<QToolButton*>(image->widgetForAction(window->Actions().Action(CMD_ROT_RIGHT)));
  ASSERT_NE(button, nullptr);
  ASSERT_TRUE(button->isEnabled());
  button->click();
  QApplication::processEvents();
  EXPECT_EQ(frame->Document()->m_imgInf.m_aryImg[0].m_nWidth, 8);
}

}  // namespace

namespace {

// After 保存せずに全て閉じる nothing is left to undo or redo: the arrows are off at once.
TEST_F(WindowCommandTest, CloseAllWithoutSavingTurnsTheUndoArrowsOff) {
  OpenPicture(16, 8);
  ClickMenu(CMD_FLIP_H);
  ClickMenu(CMD_EDIT_UNDO);
  window->UpdateCommands();
  QAction* redo = window->Actions().Action(CMD_EDIT_REDO);
  ASSERT_TRUE(redo->isEnabled());
  messages.answers = {MSG_ID_OK, MSG_ID_OK};
  ClickMenu(CMD_CLOSE_ALL_NOSAVE);
  EXPECT_TRUE(Titles().empty());
  EXPECT_FALSE(redo->isEnabled());
  EXPECT_FALSE(window->Actions().Action(CMD_EDIT_UNDO)->isEnabled());
}

}  // namespace

namespace {

// The preview dialogs (色調調整, クロマキー) open beside the picture they preview, not over it.
TEST_F(WindowCommandTest, PreviewDialogsOpenBesideTheirPicture) {
  window->setGeometry(0, 0, 420, 360);
  ChildFrame* frame = OpenPicture(32, 16);
  frame->setGeometry(0, 0, 200, 160);
  QApplication::processEvents();
  ImageView* view = frame->View();
  const QRect picture(view->mapToGlobal(QPoint(0, 0)), view->size());
  QScreen* screen = QGuiApplication::primaryScreen();
  ASSERT_NE(screen, nullptr);
  const std::pair<int, const char*> previews[] = {{CMD_TONE_ADJUST, "toneDialog"},
                                                  {CMD_CHROMA_KEY, "chromaKeyDialog"}};
  for (const auto& [command, name] : previews) {
    SCOPED_TRACE(name);
    QRect shown;
    WhenDialog(QString::fromLatin1(name), [&](QDialog* d) {
      shown = d->frameGeometry();
      d->reject();
    });
    ClickMenu(command);
    ASSERT_FALSE(shown.isNull());
    if (picture.right() + 8 + shown.width() <= screen->availableGeometry().right() + 1) {
      EXPECT_FALSE(shown.intersects(picture)) << shown.x() << "," << shown.y();
      EXPECT_GE(shown.left(), picture.right());
    }
  }
}

}  // namespace
