// Undo and redo through the Edit menu and its shortcuts: content, modified flag, title and
// menu texts follow the history.
#include "app/gui_fixture.h"
#include "shell/command_ids.h"

namespace {

using EditTest = GuiTest;

// Returns the first image's bytes as a vector, so each call takes a snapshot of the pixels at that
// moment that later edits cannot change.
std::vector<uint8_t> Pixels(const CQuovoDoc& doc) { return testutil::Bytes(doc.m_imgInf.m_aryImg[0]); }

TEST_F(EditTest, UndoAndRedoThroughTheMenuRestoreContentFlagAndTitle) {
  window->OpenPath(WritePng("a.png", 5));
  CQuovoDoc& doc = *window->ActiveDocument();
  const auto original = Pixels(doc);
  // UpdateCommands is called before every check of menu state, so the enabled flag and the texts
  // reflect the history as it stands at that point.
  window->UpdateCommands();
  EXPECT_FALSE(MenuAction(CMD_EDIT_UNDO)->isEnabled());
  EXPECT_EQ(MenuAction(CMD_EDIT_UNDO)->text(), QStringLiteral("元に戻す(&U)"));

  ClickMenu(CMD_FLIP_H);
  const auto flipped = Pixels(doc);
  ASSERT_NE(flipped, original);
  EXPECT_TRUE(doc.IsModified());
  EXPECT_EQ(Titles()[0], QStringLiteral("更新：a.png @ 100% 4*2 RGB"));
  window->UpdateCommands();
  // After one edit, the Undo text carries the action's name after the separator.
  EXPECT_EQ(MenuAction(CMD_EDIT_UNDO)->text(), QStringLiteral("元に戻す(&U) ： 左右反転"));
  EXPECT_FALSE(MenuAction(CMD_EDIT_REDO)->isEnabled());

  // Undoing the only edit returns the document to its opened state, so the modified flag clears
  // and the title loses its changed-marker prefix.
  ClickMenu(CMD_EDIT_UNDO);
  EXPECT_EQ(Pixels(doc), original);
  EXPECT_FALSE(doc.IsModified());
  EXPECT_EQ(Titles()[0], QStringLiteral("a.png @ 100% 4*2 RGB"));
  window->UpdateCommands();
  // The comparison is exact, so the spacing before the separator in the Redo text has to match
  // character for character.
  EXPECT_EQ(MenuAction(CMD_EDIT_REDO)->text(), QStringLiteral("やり直し(&R)  ： 左右反転"));

  ClickMenu(CMD_EDIT_REDO);
  EXPECT_EQ(Pixels(doc), flipped);
  EXPECT_TRUE(doc.IsModified());
}

TEST_F(EditTest, ShortcutsReachTheActiveDocumentOnly) {
  window->OpenPath(WritePng("a.png", 1));
  CQuovoDoc& a = *window->ActiveDocument();
  // a.png gets its own change first, so the test can later show that keys sent to b.png's view
  // leave a.png alone.
  ClickMenu(CMD_ROT_RIGHT);
  window->OpenPath(WritePng("b.png", 2));
  CQuovoDoc& b = *window->ActiveDocument();
  ASSERT_NE(&a, &b);
  ClickMenu(CMD_FLIP_V);
  const auto bChanged = Pixels(b);
  QWidget* focus = window->ActiveView()->viewport();
  // The shortcut is sent to the viewport of the active view, which belongs to b.png, the newest
  // window.
  QTest::keyClick(focus, Qt::Key_Z, Qt::ControlModifier);
  EXPECT_NE(Pixels(b), bChanged);
  // b.png had a single edit, so undoing it leaves b.png unmodified again.
  EXPECT_FALSE(b.IsModified());
  // a.png's rotation is still there: 4 x 2 became 2 x 4.
  EXPECT_EQ(a.m_imgInf.m_aryImg[0].m_nWidth, 2);
  EXPECT_TRUE(a.IsModified());
  // Ctrl+Y redoes the flip, and b.png's pixels match the snapshot taken after the edit.
  QTest::keyClick(focus, Qt::Key_Y, Qt::ControlModifier);
  EXPECT_EQ(Pixels(b), bChanged);
}

TEST_F(EditTest, UndoAfterSavingMarksTheDocumentChangedAgain) {
  const std::string a = WritePng("a.png", 4);
  window->OpenPath(a);
  CQuovoDoc& doc = *window->ActiveDocument();
  ClickMenu(CMD_FLIP_H);
  ClickMenu(CMD_FILE_SAVE);
  EXPECT_TRUE(messages.shown.empty());
  // Saving makes the current state the clean one.
  EXPECT_FALSE(doc.IsModified());
  // Undoing after the save moves the document away from the saved state, so it counts as changed
  // again.
  ClickMenu(CMD_EDIT_UNDO);
  EXPECT_TRUE(doc.IsModified());
  EXPECT_EQ(Titles()[0], QStringLiteral("更新：a.png @ 100% 4*2 RGB"));
}

}  // namespace
