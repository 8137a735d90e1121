// The image view inside the main window: zoom commands and titles, display modes and the
// information window's readout under the pointer.
#include <QComboBox>
#include <QGlyphRun>
#include <QLabel>
#include <QRawFont>
#include <QScrollBar>
#include <QTextLayout>

#include "app/gui_fixture.h"
#include "app/view/info_window.h"
#include "shell/command_ids.h"

namespace {

using ViewTest = GuiTest;

TEST_F(ViewTest, ZoomCommandsStepThroughTheTableAndNameTheZoomInTheTitle) {
  window->OpenPath(WritePng("a.png"));
  const struct {
    int command;
    int zoom;
  } steps[] = {
      {CMD_ZOOM_IN, 120}, {CMD_ZOOM_IN, 150}, {CMD_ZOOM_OUT, 120}, {CMD_ZOOM_100, 100}, {CMD_ZOOM_OUT, 88}};
  for (const auto& s : steps) {
    ClickMenu(s.command);
    EXPECT_EQ(window->ActiveView()->State().zoom, s.zoom);
    EXPECT_EQ(Titles()[0], QStringLiteral("a.png @ %1% 4*2 RGB").arg(s.zoom));
  }
  // Fit to window: a 4 x 2 picture in a window hundreds of pixels wide hits the top zoom (a new
  // frame is only as large as its picture).
  window->Frames()[0]->resize(600, 450);
  QApplication::processEvents();
  ClickMenu(CMD_ZOOM_FIT_WINDOW);
  EXPECT_EQ(window->ActiveView()->State().zoom, 3200);
  window->UpdateCommands();
  EXPECT_FALSE(MenuAction(CMD_ZOOM_IN)->isEnabled());
}

TEST_F(ViewTest, AlphaDisplayNeedsAnAlphaChannel) {
  window->OpenPath(WritePng("a.png"));
  window->UpdateCommands();
  EXPECT_FALSE(MenuAction(CMD_VIEW_ALPHA)->isEnabled());
  EXPECT_TRUE(MenuAction(CMD_VIEW_RGB)->isChecked());
  CImgInf img = testutil::DirectImage(4, 2, 1, true);
  const std::string b = dir / "alpha.png";
  ASSERT_EQ(app->Plugins().Save(b, img, false, app->Plugins().FindBuiltinProcess(0x7FFF000D), 0, 0), PIRC_OK);
  window->OpenPath(b);
  ClickMenu(CMD_VIEW_ALPHA);
  EXPECT_EQ(window->ActiveView()->State().displayMode, 1);
  EXPECT_TRUE(MenuAction(CMD_VIEW_ALPHA)->isChecked());
  EXPECT_FALSE(MenuAction(CMD_VIEW_RGB)->isChecked());
}

TEST_F(ViewTest, PointerOverThePictureFillsTheInformationWindow) {
  window->OpenPath(WritePng("a.png"));
  ImageView* view = window->ActiveView();
  window->Frames()[0]->resize(600, 450);  // a new frame is only as large as its picture
  QApplication::processEvents();
  ClickMenu(CMD_ZOOM_FIT_WINDOW);  // 3200 %: each picture pixel is 32 screen pixels
  const QPoint origin = view->Origin();
  // Pixel (1, 1) of the picture.
  QTest::mouseMove(view->viewport(), origin + QPoint(32 + 5, 32 + 5));
  QApplication::processEvents();
  const QStringList t = window->Info()->Texts();
  const CImgDatIf plane = testutil::DirectPlane(4, 2, 0);
  const uint8_t* c = plane.Cell(1, 1);
  EXPECT_EQ(t[0], QString::asprintf("%3d (%02X)", c[0], c[0]));
  EXPECT_EQ(t[2], QString::asprintf("%3d (%02X)", c[2], c[2]));
  EXPECT_EQ(t[5], QStringLiteral("   1 (0001)"));
  EXPECT_EQ(t[7], QStringLiteral("   4 (0004)"));
  EXPECT_EQ(t[9], QStringLiteral("MMﾚﾍﾞﾙ：0/0\nRGB\n"));
  // Off the picture every value is blank.
  QTest::mouseMove(view->viewport(), QPoint(1, 1));
  QApplication::processEvents();
  EXPECT_EQ(window->Info()->Texts()[0], QString());
}

TEST_F(ViewTest, ALevelListAppearsForMipLevelsAndFollowsTheLevelCommands) {
  CImgInf img = testutil::DirectImage(16, 8, 3);
  const std::string qvf = dir / "mips.qvf";
  ASSERT_EQ(app->Plugins().Save(qvf, img, false, app->Plugins().FindBuiltinProcess(0x7FFF0001), 0, 0),
            PIRC_OK);
  window->OpenPath(qvf);
  ChildFrame* frame = window->Frames().front();
  QComboBox* levels = frame->LevelList();
  ASSERT_EQ(levels->count(), 4);
  EXPECT_EQ(levels->itemText(0), QStringLiteral("全て"));
  EXPECT_EQ(levels->itemText(2), QStringLiteral("レベル1（1/2）"));
  EXPECT_TRUE(levels->isVisibleTo(frame));
  // All levels side by side: 16 + 8 + 4 wide, as high as level 0.
  EXPECT_EQ(Titles()[0], QStringLiteral("mips.qvf @ 100% 28*8 RGB"));
  ClickMenu(CMD_LEVEL_0 + 1);
  EXPECT_EQ(window->ActiveView()->CurrentLevel(), 1);
  EXPECT_EQ(levels->currentIndex(), 2);
  EXPECT_EQ(Titles()[0], QStringLiteral("mips.qvf @ 100% 8*4 RGB"));
  window->UpdateCommands();
  EXPECT_FALSE(MenuAction(CMD_LEVEL_0 + 3)->isEnabled());
  EXPECT_TRUE(MenuAction(CMD_LEVEL_0 + 1)->isChecked());
  // A one-level picture has no list.
  window->OpenPath(WritePng("flat.png"));
  EXPECT_FALSE(window->Frames().back()->LevelList()->isVisibleTo(window->Frames().back()));
}

TEST_F(ViewTest, TheContextMenuSharesTheMenuBarsActions) {
  window->OpenPath(WritePng("a.png"));
  std::unique_ptr<QMenu> popup(window->Actions().BuildPopup(0, window.get()));
  ASSERT_NE(popup, nullptr);
  EXPECT_EQ(popup->title(), QStringLiteral("イメージ用"));
  const QList<QAction*> items = popup->actions();
  EXPECT_TRUE(items.contains(MenuAction(CMD_VIEW_RGB)));
  EXPECT_TRUE(items.contains(MenuAction(CMD_IMAGE_INFO)));
  // One action per command: checking it in one place shows in both.
  ClickMenu(CMD_VIEW_BILINEAR);
  EXPECT_TRUE(window->ActiveView()->State().bilinear);
  EXPECT_TRUE(MenuAction(CMD_VIEW_BILINEAR)->isChecked());
}

// The image information: "幅:320 (0140)  ×  高さ:240 (00F0)" is drawn in one font, so the
// figures after 高さ come out the same size as those after 幅 (a Latin-only font hands the run
// after kana to a fallback font of another size).
TEST_F(ViewTest, ImageInformationDrawsItsMixedTextsInOneFont) {
  window->OpenPath(WritePng("a.png"));
  std::vector<QString> fonts;
  QString text;
  WhenDialog(QStringLiteral("imageInfoDialog"), [&](QDialog* d) {
    for (QLabel* l : d->findChildren<QLabel*>())
      if (l->text().startsWith(QStringLiteral("幅:"))) text = l->text();
    QTextLayout layout(text, d->font());
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    for (const QGlyphRun& run : layout.glyphRuns())
      fonts.push_back(run.rawFont().familyName() + QLatin1Char(' ') +
                      QString::number(run.rawFont().pixelSize()));
    d->accept();
  });
  ClickMenu(CMD_IMAGE_INFO);
  EXPECT_EQ(text, QStringLiteral("幅:4 (0004)  ×  高さ:2 (0002)"));
  ASSERT_FALSE(fonts.empty());
  for (const QString& f : fonts) EXPECT_EQ(f, fonts.front()) << text.toStdString();
}

}  // namespace
