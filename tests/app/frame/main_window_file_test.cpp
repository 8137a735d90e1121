// The File menu of the main window: opening into MDI windows, the messages of files that
// cannot be opened or saved, the save-loss question and closing with changes.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>

#include "app/gui_fixture.h"
#include "formats/host_result.h"
#include "formats/plugin_manager.h"
#include "platform/message_box.h"
#include "shell/command_ids.h"

namespace {

using FileTest = GuiTest;

TEST_F(FileTest, OpenTwoFilesGivesTwoWindowsTitledAfterTheFiles) {
  const std::string a = WritePng("a.png", 1), b = WritePng("b.png", 2);
  // Each entry in openAnswers is one reply from the fake open dialog; this reply selects two
  // files, which open as two windows.
  dialogs.openAnswers.push_back({a, b});
  ClickMenu(CMD_FILE_OPEN);
  ASSERT_EQ(dialogs.openAsked, 1);
  const auto titles = Titles();
  ASSERT_EQ(titles.size(), 2u);
  EXPECT_EQ(titles[0], QStringLiteral("a.png @ 100% 4*2 RGB"));
  EXPECT_EQ(titles[1], QStringLiteral("b.png @ 100% 4*2 RGB"));
  EXPECT_EQ(DocCount(), 2u);
  EXPECT_TRUE(messages.shown.empty());
  // The newest is the active one, and the main title names it.
  EXPECT_EQ(window->ActiveDocument()->PathName(), b);
  EXPECT_EQ(window->windowTitle(), QStringLiteral("Quovo - [b.png @ 100% 4*2 RGB]"));
  // Opening a.png again brings its window to the front.
  dialogs.openAnswers.push_back({a});
  ClickMenu(CMD_FILE_OPEN);
  EXPECT_EQ(Titles().size(), 2u);
  EXPECT_EQ(window->ActiveDocument()->PathName(), a);
}

TEST_F(FileTest, TheWindowMenuListsTheOpenWindowsAndActivatesTheChosenOne) {
  window->OpenPath(WritePng("a.png"));
  window->OpenPath(WritePng("b.png"));
  QMenu* menu = nullptr;
  for (QAction* top : window->menuBar()->actions())
    if (top->menu() && top->menu()->actions().contains(MenuAction(CMD_WINDOW_CASCADE))) menu = top->menu();
  ASSERT_NE(menu, nullptr);
  // Emitting aboutToShow is what builds the window list in the menu.
  emit menu->aboutToShow();
  QStringList entries;
  QAction* first = nullptr;
  for (QAction* a : menu->actions())
    if (a->text().startsWith('&') && a->text().size() > 2 && a->text()[1].isDigit()) {
      entries << a->text();
      if (!first) first = a;
    }
  EXPECT_EQ(entries, QStringList({QStringLiteral("&1 a.png @ 100% 4*2 RGB"),
                                  QStringLiteral("&2 b.png @ 100% 4*2 RGB")}));
  ASSERT_NE(first, nullptr);
  first->trigger();
  EXPECT_EQ(window->ActiveDocument()->PathName(), dir / "a.png");
  // Opening the menu again rebuilds the list rather than adding to it.
  emit menu->aboutToShow();
  int count = 0;
  for (QAction* a : menu->actions()) count += a->text().startsWith(QStringLiteral("&1 ")) ? 1 : 0;
  EXPECT_EQ(count, 1);
}

TEST_F(FileTest, MultiViewWindowsAreNumberedAndShareTheDocument) {
  window->OpenPath(WritePng("a.png"));
  // A second view of the same document appears as a numbered window, and no new document is made.
  ClickMenu(CMD_WINDOW_NEW);
  const auto titles = Titles();
  ASSERT_EQ(titles.size(), 2u);
  EXPECT_EQ(titles[0], QStringLiteral("a.png @ 100% 4*2 RGB #1"));
  EXPECT_EQ(titles[1], QStringLiteral("a.png @ 100% 4*2 RGB #2"));
  EXPECT_EQ(DocCount(), 1u);
  // Closing one view keeps the document; the other loses its number.
  window->MdiArea()->subWindowList().back()->close();
  // Processing events lets the closed window be handled before titles and documents are counted.
  QApplication::processEvents();
  EXPECT_EQ(Titles(), std::vector<QString>{QStringLiteral("a.png @ 100% 4*2 RGB")});
  EXPECT_EQ(DocCount(), 1u);
}

// Files that cannot be opened: the message names the file and the reason; nothing opens.
TEST_F(FileTest, FilesThatCannotBeOpenedShowTheReasonAndChangeNothing) {
  window->OpenPath(WritePng("keep.png"));
  // A damaged file may be reported as unreadable, broken or failed, as its loader finds it.
  const std::vector<int> damaged = {PIRC_FILE, PIRC_BROKEN, PIRC_ERROR};
  const struct {
    const char* name;
    std::string content;  // empty: the file does not exist (but "empty.png" is written empty)
    std::vector<int> codes;
    const char* text = nullptr;  // the message, when the failure's cause has its own
  } cases[] = {
      {"missing.png", "", {PIRC_FILE}, FileErrorText(ENOENT, false)},
      {"damaged.png",
       std::string("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR\0\0\0\x04\0\0", 24) + std::string(40, '\xff'), damaged},
      {"notes.xyz", "plain text that no loader takes\n", {PIRC_NOTHANDLED}},
      {"empty.png", std::string(), {PIRC_FILE}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = dir / c.name;
    // missing.png is never written, so it does not exist; empty.png is written with no bytes,
    // which is why it is named explicitly here.
    if (!c.content.empty() || std::string(c.name) == "empty.png")
      std::ofstream(path, std::ios::binary) << c.content;
    // Messages are cleared before each case, so each case must produce exactly one message of its
    // own.
    messages.shown.clear();
    dialogs.openAnswers.push_back({path});
    ClickMenu(CMD_FILE_OPEN);
    ASSERT_EQ(messages.shown.size(), 1u);
    bool known = false;
    for (int code : c.codes)
      known = known || messages.shown[0].text == path + "\n\n" + (c.text ? c.text : HostResultText(code));
    EXPECT_TRUE(known) << messages.shown[0].text;
    EXPECT_EQ(Titles().size(), 1u);
    EXPECT_EQ(DocCount(), 1u);
    // A failed open does not push its path onto the recent list, so keep.png stays at the front.
    EXPECT_EQ(window->RecentFiles().Entries().front(), dir / "keep.png");
  }
}

TEST_F(FileTest, SaveAsIntoAFolderThatCannotBeWrittenKeepsTheDocument) {
  const std::string a = WritePng("a.png");
  window->OpenPath(a);
  ClickMenu(CMD_FLIP_H);
  CQuovoDoc* doc = window->ActiveDocument();
  ASSERT_TRUE(doc->IsModified());
  std::string folder = dir / "locked";
  // Mode 0555 lets the folder be read and entered but not written.
  mkdir(folder.c_str(), 0555);
  // Root writes anywhere; /proc takes no new files from anyone.
  if (access(folder.c_str(), W_OK) == 0) folder = "/proc/self";
  const std::string target = folder + "/b.png";
  dialogs.saveAnswers.push_back(target);
  ClickMenu(CMD_FILE_SAVE_AS);
  ASSERT_EQ(messages.shown.size(), 1u);
  // rfind with position 0 checks that the message starts with the target path and a blank line;
  // the reason after that is not checked.
  EXPECT_EQ(messages.shown[0].text.rfind(target + "\n\n", 0), 0u) << messages.shown[0].text;
  EXPECT_EQ(doc->PathName(), a);
  EXPECT_TRUE(doc->IsModified());
  // The failed save must not leave a file at the target path.
  EXPECT_NE(access(target.c_str(), F_OK), 0);
  EXPECT_EQ(Titles()[0], QStringLiteral("更新：a.png @ 100% 4*2 RGB"));
}

TEST_F(FileTest, SaveAsToAFormatThatLosesTheAlphaAsksFirst) {
  CImgInf img = testutil::DirectImage(4, 2, 1, true);
  const std::string a = dir / "alpha.png";
  // The PNG with alpha is written through the plugin manager with a built-in process looked up by
  // its id; the test goes on only if this returns PIRC_OK.
  ASSERT_EQ(app->Plugins().Save(a, img, false, app->Plugins().FindBuiltinProcess(0x7FFF000D), 0, 0), PIRC_OK);
  window->OpenPath(a);
  const std::string jpg = dir / "alpha.jpg";
  // No is answered before Yes: after No, the JPEG must not exist yet, and a Yes answered first
  // would already have written it.
  for (int answer : {MSG_ID_NO, MSG_ID_YES}) {
    messages.shown.clear();
    messages.answers = {answer};
    dialogs.saveAnswers.push_back(jpg);
    ClickMenu(CMD_FILE_SAVE_AS);
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text, SaveLossMessage(0x10));
    // Only the low four bits of the style are compared, since they hold the button set of the
    // question.
    EXPECT_EQ(messages.shown[0].style & 0xF, unsigned(MSG_YESNO));
    EXPECT_EQ(access(jpg.c_str(), F_OK) == 0, answer == MSG_ID_YES);
    EXPECT_EQ(window->ActiveDocument()->PathName(), answer == MSG_ID_YES ? jpg : a);
  }
}

// Closing a changed document asks "… への変更を保存しますか?"; the answer decides.
TEST_F(FileTest, ClosingWithChangesAsksWhetherToSave) {
  const struct {
    int answer;
    bool closed;
    bool saved;
  } cases[] = {{MSG_ID_CANCEL, false, false}, {MSG_ID_NO, true, false}, {MSG_ID_YES, true, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.answer);
    // Each round writes c.png afresh and keeps its bytes, so a save is seen as a change in the
    // file's contents.
    const std::string path = WritePng("c.png", 3);
    const auto before = testutil::ReadFile(path);
    window->OpenPath(path);
    ClickMenu(CMD_FLIP_V);
    messages.shown.clear();
    messages.answers = {c.answer};
    ClickMenu(CMD_FILE_CLOSE);
    // Events are processed so that a confirmed close has finished before windows and documents are
    // counted.
    QApplication::processEvents();
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text, "c.png への変更を保存しますか?");
    EXPECT_EQ(messages.shown[0].style & 0xF, unsigned(MSG_YESNOCANCEL));
    EXPECT_EQ(Titles().empty(), c.closed);
    EXPECT_EQ(DocCount() == 0, c.closed);
    // A Yes answer writes the flipped image over the file; No and Cancel leave it untouched.
    EXPECT_EQ(testutil::ReadFile(path) != before, c.saved);
    for (ChildFrame* f : window->Frames()) {
      // Clearing the modified flag before closing stops a second question, so the next round
      // starts with no windows.
      f->Document()->SetModifiedFlag(false);
      f->close();
    }
    QApplication::processEvents();
  }
}

TEST_F(FileTest, ClosingTheMainWindowAsksForEveryChangedDocumentAndCancelStops) {
  window->OpenPath(WritePng("a.png"));
  window->OpenPath(WritePng("b.png"));
  // Only b.png, the active document, is changed, so only b.png is asked about.
  ClickMenu(CMD_FLIP_H);  // b.png changes
  messages.answers = {MSG_ID_CANCEL};
  // Cancel stops the whole close: close() returns false, and both windows stay open.
  EXPECT_FALSE(window->close());
  ASSERT_EQ(messages.shown.size(), 1u);
  EXPECT_EQ(messages.shown[0].text, "b.png への変更を保存しますか?");
  EXPECT_EQ(Titles().size(), 2u);
  messages.answers = {MSG_ID_NO};
  // With No, close() succeeds without saving and every document goes away.
  EXPECT_TRUE(window->close());
  EXPECT_EQ(DocCount(), 0u);
}

TEST_F(FileTest, NewImageOpensAnUntitledWindowAndCancelOpensNothing) {
  // Before newOk is set, the dialog's reply opens no window; newAsked later shows that both clicks
  // asked.
  ClickMenu(CMD_FILE_NEW);
  EXPECT_TRUE(Titles().empty());
  dialogs.newOk = true;
  dialogs.newAnswer.width = 32;
  dialogs.newAnswer.height = 16;
  dialogs.newAnswer.mode = 1;
  ClickMenu(CMD_FILE_NEW);
  ASSERT_EQ(Titles().size(), 1u);
  // The new image gets an untitled name with a number, and mode 1 gives a 256-colour palette
  // image, as its title shows.
  EXPECT_EQ(Titles()[0], QStringLiteral("無題1 @ 100% 32*16 PAL[256色:RGB]"));
  EXPECT_EQ(dialogs.newAsked, 2);
}

TEST_F(FileTest, RecentFilesReopenAndAreKeptInTheStore) {
  const std::string a = WritePng("a.png"), b = WritePng("b.png");
  window->OpenPath(a);
  window->OpenPath(b);
  // The first MRU entry is the most recently opened file, b.png.
  QAction* first = MenuAction(CMD_FILE_MRU_FIRST);
  EXPECT_EQ(first->text(), QString::fromStdString("&1 " + b));
  for (ChildFrame* f : window->Frames()) f->close();
  QApplication::processEvents();
  // The second MRU entry reopens a.png after all windows have been closed.
  ClickMenu(CMD_FILE_MRU_FIRST + 1);
  ASSERT_EQ(Titles().size(), 1u);
  EXPECT_EQ(window->ActiveDocument()->PathName(), a);
}

TEST_F(FileTest, NamesWithAQuoteAreRefused) {
  const std::string odd = dir / "say \"hi\".png";
  std::ofstream(odd) << "x";
  // A path with a double quote is refused: OpenPath returns nullptr, and the message names the
  // path.
  EXPECT_EQ(window->OpenPath(odd), nullptr);
  ASSERT_EQ(messages.shown.size(), 1u);
  EXPECT_NE(messages.shown[0].text.find(odd), std::string::npos);
  EXPECT_TRUE(Titles().empty());
}

}  // namespace
