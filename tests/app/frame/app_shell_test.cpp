// The application around the views: cancelling a load with Escape, dropped files, the
// options and what their changes rebuild, what exit writes back, help, and the plug-in list.
#include <fstream>

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QLabel>
#include <QListWidget>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QStatusBar>
#include <QTextBrowser>
#include <QTimer>
#include <QUrl>

#include "app/codecs/plugin_list_dialog.h"
#include "app/frame/help_window.h"
#include "app/frame/status_progress.h"
#include "app/palette/palette_window.h"
#include "app/gui_fixture.h"
#include "app/view/info_window.h"
#include "formats/plugin_manager.h"
#include "platform/message_box.h"
#include "settings/app_profile.h"
#include "settings/profile.h"
#include "shell/app_texts.h"
#include "shell/command_ids.h"

namespace {

using ShellTest = GuiTest;

TEST_F(ShellTest, EscapeDuringALoadCancelsItAndOpensNothing) {
  // Saved as a BMP with a direct-colour 64x512 image, then loaded back through OpenPath below.
  CImgInf img = testutil::DirectImage(64, 512);
  const std::string bmp = dir / "tall.bmp";
  ASSERT_EQ(app->Plugins().Save(bmp, img, false, app->Plugins().FindBuiltinProcess(0x7FFF0003), 0, 0),
            PIRC_OK);
  // The load keeps the interface running; the first events it lets through press Escape.
  bool sawProgress = false;
  // With `window` as context, the timer runs on the first events the load lets through. It records
  // whether the progress bar is showing, then presses Escape.
  QTimer::singleShot(0, window.get(), [&] {
    sawProgress =
        window->Progress()->IsRunning() && window->statusBar()->findChild<QProgressBar*>()->isVisible();
    QTest::keyClick(window.get(), Qt::Key_Escape);
  });
  // A cancelled load returns no document.
  EXPECT_EQ(window->OpenPath(bmp), nullptr);
  EXPECT_TRUE(sawProgress);
  ASSERT_EQ(messages.shown.size(), 1u);
  // The report is the path, a blank line, then the cancel result's text.
  EXPECT_EQ(messages.shown[0].text, bmp + "\n\n" + HostResultText(PIRC_CANCEL));
  EXPECT_TRUE(Titles().empty());
  EXPECT_EQ(DocCount(), 0u);
  EXPECT_FALSE(window->Progress()->IsRunning());
  // Once the load ends, the progress widgets give way to the ready label again.
  EXPECT_TRUE(window->statusBar()->findChild<QLabel*>(QStringLiteral("readyLabel"))->isVisible());
  // Without Escape the same file opens.
  messages.shown.clear();
  // Repeating the load with no timer pending proves that the Escape, not the file, stopped the
  // first one.
  EXPECT_NE(window->OpenPath(bmp), nullptr);
  EXPECT_TRUE(messages.shown.empty());
}

TEST_F(ShellTest, FilesDroppedOnTheMainWindowOpen) {
  const std::string a = WritePng("a.png"), b = WritePng("b.png");
  QMimeData data;
  data.setUrls(
      {QUrl::fromLocalFile(QString::fromStdString(a)), QUrl::fromLocalFile(QString::fromStdString(b))});
  const QPoint at(200, 200);
  QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(window.get(), &enter);
  // The window must accept the drag-enter, or Qt would never deliver the drop.
  EXPECT_TRUE(enter.isAccepted());
  QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(window.get(), &drop);
  const auto titles = Titles();
  ASSERT_EQ(titles.size(), 2u);
  // The title reads name, zoom, then width*height and colour kind; WritePng's image is 4x2 RGB.
  EXPECT_EQ(titles[0], QStringLiteral("a.png @ 100% 4*2 RGB"));
}

// What a changed option asks for, and the background each leaves.
TEST_F(ShellTest, OptionChangesRebuildTheBackgroundOnlyWhenItShows) {
  const struct {
    const char* what;
    void (*change)(CEnvOpt&);
    uint32_t flags;
    int backgroundWidth;
  } cases[] = {
      {"tile colour while single colour", [](CEnvOpt& o) { o.m_nBgType = ENV_BG_MONO; }, 0x102, 1},
      {"tile colour, still single colour", [](CEnvOpt& o) { o.m_dwTileCol1 = EnvColour(1, 2, 3); }, 0x1, 1},
      {"tiles of 5",
       [](CEnvOpt& o) {
         o.m_nBgType = ENV_BG_TILE;
         o.m_nTileSize = 5;
       },
       0x102, 10},
      {"grid size", [](CEnvOpt& o) { o.m_nGridSize = 4; }, 0x2, 10},
  };
  // Each case edits the options the previous case left, since Options() is read fresh. Case two
  // stays single-colour only because case one set it, and the grid case still sees 5-pixel tiles.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    CEnvOpt edited = app->Options();
    c.change(edited);
    // ApplyOptions returns flags saying what the change needs; the cases fix them exactly.
    EXPECT_EQ(app->ApplyOptions(edited), c.flags);
    // The single-colour background is 1 pixel wide; after switching to 5-pixel tiles it is 10, and
    // the grid change leaves it so.
    EXPECT_EQ(app->Background().m_aryImg[0].m_nWidth, c.backgroundWidth);
  }
}

TEST_F(ShellTest, ABackgroundPictureThatCannotBeLoadedFallsBackToOneColour) {
  CEnvOpt edited = app->Options();
  edited.m_nBgType = ENV_BG_IMAGE;
  edited.m_strBgImgFile = dir / "gone.png";
  // The file does not exist, so loading the background picture fails.
  app->ApplyOptions(edited);
  ASSERT_EQ(messages.shown.size(), 1u);
  EXPECT_EQ(messages.shown[0].text, "背景画像ファイル名：\n  " + (dir / "gone.png") +
                                        "\n\n背景画像の読み込みに失敗しました。\n単色背景に設定します。");
  // The failure rewrites the option itself to single colour, not only the background shown.
  EXPECT_EQ(app->Options().m_nBgType, ENV_BG_MONO);
  EXPECT_EQ(app->Background().m_aryImg[0].m_nWidth, 1);
}

TEST_F(ShellTest, ExitWritesTheOptionsAndRecentFilesToTheStore) {
  window->OpenPath(WritePng("a.png"));
  CEnvOpt edited = app->Options();
  edited.m_nGridSize = 32;
  app->ApplyOptions(edited);
  // The main window closes and is destroyed before Exit, which then writes the store that is read
  // back from dir/Quovo.ini.
  ASSERT_TRUE(window->close());
  window.reset();
  app->Exit();
  CAppProfile stored(dir / "Quovo.ini");
  ASSERT_TRUE(stored.Load());
  const CProfile prof(&stored);
  EXPECT_EQ(prof.GetInt("Options", "GridSize", 0), 32);
  EXPECT_EQ(prof.GetString("Recent File List", "File1", ""), dir / "a.png");
  // A nonzero right edge shows the main window's placement was written too.
  EXPECT_NE(prof.GetInt("Window\\Main", "right", 0), 0);
}

// A store file that cannot be read is reported once at start and left as it was at exit.
TEST_F(ShellTest, AnUnreadableStoreIsReportedOnceAndKept) {
  const std::string store = dir / "Quovo.ini";
  const std::vector<uint8_t> garbage = {'[', 'O', 'p', 't', 0, 0xFF, 0x10, '\n', 0};
  testutil::WriteFile(store, garbage);
  // Load fails on these bytes, so the store is marked unread.
  ASSERT_FALSE(app->Store().Load());
  messages.shown.clear();
  app->ReportUnreadStore();
  // The second call must not add a message: the report happens once per start.
  app->ReportUnreadStore();
  ASSERT_EQ(messages.shown.size(), 1u);
  EXPECT_EQ(messages.shown[0].text, AppProfileUnreadText(store));
  CEnvOpt edited = app->Options();
  edited.m_nGridSize = 24;
  app->ApplyOptions(edited);
  ASSERT_TRUE(window->close());
  window.reset();
  app->Exit();
  // Even after an options change and Exit, the unreadable file keeps every byte.
  EXPECT_EQ(testutil::ReadFile(store), garbage);
}

// A first start (nothing stored) opens large in the work area with the palette window shown.
TEST_F(ShellTest, AFirstStartUsesTheScreenAndShowsThePaletteWindow) {
  MainWindow first(*app);
  // Nothing is stored for placement, so the first-start defaults apply.
  first.RestorePlacement();
  first.show();
  QScreen* screen = QGuiApplication::primaryScreen();
  ASSERT_NE(screen, nullptr);
  const QRect work = screen->availableGeometry();
  // Each side takes at least 80% of the work area and the window stays inside it.
  EXPECT_GE(first.width(), work.width() * 8 / 10);
  EXPECT_GE(first.height(), work.height() * 8 / 10);
  EXPECT_TRUE(work.contains(first.geometry()));
  EXPECT_TRUE(first.Palette()->isVisible());
}

TEST_F(ShellTest, StoredPlacementsComeBackAndAHiddenInformationWindowStaysHidden) {
  CProfile& prof = app->Profile();
  const struct {
    const char* section;
    int rect[4];
    // All three windows are stored with show = 0.
    int show;
  } stored[] = {{"Window\\Main", {30, 40, 530, 440}, 0},
                {"Window\\Info", {0, 0, 200, 300}, 0},
                // Hidden by the user: a shown palette window would need more height than 400.
                {"Window\\Pal", {0, 0, 200, 300}, 0}};
  for (const auto& s : stored) {
    prof.WriteInt(s.section, "left", s.rect[0]);
    prof.WriteInt(s.section, "top", s.rect[1]);
    prof.WriteInt(s.section, "right", s.rect[2]);
    prof.WriteInt(s.section, "bottom", s.rect[3]);
    prof.WriteInt(s.section, "show", s.show);
  }
  MainWindow restored(*app);
  restored.RestorePlacement();
  restored.show();
  // The main window shows even when stored hidden; the information window stays hidden.
  EXPECT_EQ(restored.geometry(), QRect(30, 40, 500, 400));
  // The main window shows although its stored show flag is 0.
  EXPECT_TRUE(restored.isVisible());
  EXPECT_FALSE(restored.Info()->isVisible());
}

TEST_F(ShellTest, HelpWithoutItsFileSaysWhereItLooked) {
  ClickMenu(CMD_HELP_CONTENTS);
  ASSERT_EQ(messages.shown.size(), 1u);
  // The message names the path where help was looked for: dir/no-help.html.
  EXPECT_EQ(messages.shown[0].text, HelpMissingMessage(dir / "no-help.html"));
}

TEST_F(ShellTest, HelpWithoutABrowserShowsTheManualInTheHelpWindow) {
  std::ofstream(dir / "no-help.html") << "<html><head><meta charset=\"utf-8\"><title>目次ページ</title></head>"
                                         "<body><a href=\"second.html\">次のページ</a></body></html>";
  std::ofstream(dir / "second.html") << "<html><head><meta charset=\"utf-8\"><title>二ページ目</title></head>"
                                        "<body>本文</body></html>";
  // Without a browser, help opens in the program's own HelpWindow.
  window->SetHelpInBrowser(false);
  ClickMenu(CMD_HELP_CONTENTS);
  EXPECT_TRUE(messages.shown.empty());
  HelpWindow* help = window->Help();
  ASSERT_NE(help, nullptr);
  EXPECT_TRUE(help->isVisible());
  // The window title is taken from the page's <title>.
  EXPECT_EQ(help->windowTitle(), QStringLiteral("目次ページ"));
  EXPECT_TRUE(help->Browser()->toPlainText().contains(QStringLiteral("次のページ")));
  // Links between pages stay in the window, with the way back.
  help->Browser()->setSource(QUrl::fromLocalFile(QString::fromStdString(dir / "second.html")));
  EXPECT_EQ(help->windowTitle(), QStringLiteral("二ページ目"));
  EXPECT_TRUE(help->Browser()->isBackwardAvailable());
  // The command again shows the same window at the start page.
  ClickMenu(CMD_HELP_CONTENTS);
  // The same HelpWindow is reused and reset to the start page.
  EXPECT_EQ(window->Help(), help);
  EXPECT_EQ(help->windowTitle(), QStringLiteral("目次ページ"));
}

TEST_F(ShellTest, PluginListShowsPluginsProcessesAndTheirButtons) {
  PluginListDialog dlg(app->Plugins(), window.get());
  CPluginMng& mng = app->Plugins();
  ASSERT_EQ(dlg.PluginList()->count(), mng.PluginCount());
  EXPECT_EQ(dlg.PluginList()->item(0)->text(), QString::fromStdString(mng.Plugin(0)->m_name));
  int bmp = -1;
  for (int i = 0; i < mng.PluginCount(); ++i)
    if (mng.Plugin(i)->m_name.rfind("BMP", 0) == 0) bmp = i;
  ASSERT_GE(bmp, 0);
  dlg.PluginList()->setCurrentRow(bmp);
  EXPECT_EQ(dlg.AboutText()->toPlainText(), QString::fromStdString(mng.Plugin(bmp)->m_about));
  // The BMP plugin lists exactly two processes: loader first, saver second.
  ASSERT_EQ(dlg.ProcessList()->count(), 2);
  // The saver has settings ("*"), the loader has none.
  EXPECT_EQ(dlg.ProcessList()->item(0)->text(), QStringLiteral(" BMPフォーマットローダ"));
  EXPECT_EQ(dlg.ProcessList()->item(1)->text(), QStringLiteral("*BMPフォーマットセーバ"));
  // The button stays off until a process with options is selected; row 1, the saver, enables it.
  EXPECT_FALSE(dlg.OptionsButton()->isEnabled());
  dlg.ProcessList()->setCurrentRow(1);
  EXPECT_TRUE(dlg.OptionsButton()->isEnabled());
  // The about box comes through the program's message box, captioned with the plug-in.
  ASSERT_TRUE(dlg.AboutButton()->isEnabled());
  // The about text goes through the program's message box, so it is captured in messages.shown
  // with the plugin name as caption.
  QTest::mouseClick(dlg.AboutButton(), Qt::LeftButton);
  ASSERT_EQ(messages.shown.size(), 1u);
  EXPECT_EQ(messages.shown[0].caption, mng.Plugin(bmp)->m_name);
  EXPECT_EQ(messages.shown[0].text, mng.Plugin(bmp)->m_about);
}

}  // namespace
