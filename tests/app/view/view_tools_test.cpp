// The drawing tools in a view, driven by the mouse: the pen, the line with its drag text, the
// eyedropper under Ctrl, the important-region tool, the zoom tool, the end of a drag at a loss
// of focus, and the tool window that chooses the tool and shows the pen.
#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QDialog>
#include <QDir>
#include <QFocusEvent>
#include <QLabel>
#include <QMdiSubWindow>
#include <QScrollBar>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "app/frame/qt_app_dialogs.h"
#include "app/gui_fixture.h"
#include "app/palette/palette_window.h"
#include "app/palette/colour_button.h"
#include "app/view/info_window.h"
#include "app/view/tool_window.h"
#include "model/default_colour.h"
#include "shell/command_ids.h"

namespace {

// Builds on GuiTest with helpers that open a 16 x 16 picture at 800 %, choose a tool through the
// tool window and send mouse events straight to the viewport, so each test drives the view the way
// a user would and then inspects the document.
class ToolTest : public GuiTest {
 protected:
  // A 16 x 16 direct picture (regions: the given count at (8, 8)) open at 800 %.
  ImageView* OpenPicture(int regions = 0) {
    const std::string path = dir / "p.qvf";
    // EXPECT_EQ rather than ASSERT_EQ, because the ASSERT macros return from the enclosing
    // function and so only work in functions returning void.
    EXPECT_EQ(app->Plugins().Save(path, testutil::DirectImage(16, 16), false,
                                  app->Plugins().FindBuiltinProcess(0x7FFF0001), 0, 0),
              PIRC_OK);
    window->OpenPath(path);
    ImageView* view = window->ActiveView();
    // Regions go straight into the document's table, not through a tool, so they leave no undo
    // step and do not mark the document modified; the tests that count steps start from zero.
    CImpRctAry& table = view->Document().m_imgInf.m_impRct;
    for (int i = 0; i < regions; ++i) {
      const int k = table.Add();
      table[k].x = 8;
      table[k].y = 8;
    }
    // At 800 % each picture pixel covers 8 x 8 window pixels, the scale At() assumes; the events
    // are processed so that Origin() is read after the view has laid itself out.
    view->SetZoom(800, nullptr, true);
    QApplication::processEvents();
    return view;
  }
  void ChooseTool(int id) {
    window->Tools()->ToolButton(id)->click();
    ASSERT_EQ(app->Tools().tool, id);
  }
  // The window point at the centre of a picture pixel.
  QPoint At(ImageView* view, int x, int y) { return view->Origin() + QPoint(x * 8 + 4, y * 8 + 4); }
  void Send(ImageView* view, QEvent::Type type, QPoint p, Qt::MouseButtons held,
            Qt::KeyboardModifiers keys = Qt::NoModifier) {
    // A move names no changing button, while a press or release names the left one; `held` gives
    // the buttons that are down during the event.
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent e(type, QPointF(p), view->viewport()->mapToGlobal(QPointF(p)), button, held, keys);
    // sendEvent delivers synchronously, so the view has handled the event when Send returns and
    // the test can check the document at once.
    QApplication::sendEvent(view->viewport(), &e);
  }
  void Press(ImageView* v, QPoint p, Qt::KeyboardModifiers k = {}) {
    Send(v, QEvent::MouseButtonPress, p, Qt::LeftButton, k);
  }
  void Move(ImageView* v, QPoint p, Qt::KeyboardModifiers k = {}) {
    Send(v, QEvent::MouseMove, p, Qt::LeftButton, k);
  }
  void Release(ImageView* v, QPoint p, Qt::KeyboardModifiers k = {}) {
    Send(v, QEvent::MouseButtonRelease, p, Qt::NoButton, k);
  }
  void Click(ImageView* v, QPoint p, Qt::KeyboardModifiers k = {}) {
    Press(v, p, k);
    Release(v, p, k);
  }
  // Entry 10 of the information window holds the text a tool shows while dragging; it is empty
  // when no drag is in progress.
  QString ToolText() const { return window->Info()->Texts()[10]; }
  // Counts the pixels of the first image whose four bytes differ between the two pictures, walking
  // a's size, so both must have the same dimensions.
  static int Changed(const CImgInf& a, const CImgInf& b) {
    int n = 0;
    const CImgDatIf& p = a.m_aryImg[0];
    const CImgDatIf& q = b.m_aryImg[0];
    for (int y = 0; y < p.m_nHeight; ++y)
      for (int x = 0; x < p.m_nWidth; ++x) n += std::memcmp(p.Cell(x, y), q.Cell(x, y), 4) != 0;
    return n;
  }
};

TEST_F(ToolTest, APenClickChangesOnePixelAndAddsOneUndoStep) {
  ImageView* view = OpenPicture();
  CQuovoDoc& doc = view->Document();
  ChooseTool(CMD_TOOL_PEN);
  app->Tools().pen = RGBA{1, 254, 3, 255};
  const CImgInf before = doc.m_imgInf;
  Click(view, At(view, 5, 6));
  EXPECT_EQ(Changed(before, doc.m_imgInf), 1);
  RGBA c;
  ASSERT_TRUE(doc.m_imgInf.GetPixel(0, 5, 6, 0, c));
  EXPECT_EQ(c, (RGBA{1, 254, 3, 255}));
  // The click is one history step, and the undo command's text names that step after the pen.
  EXPECT_EQ(doc.m_histMng.UndoSteps(), 1);
  window->UpdateCommands();
  EXPECT_EQ(MenuAction(CMD_EDIT_UNDO)->text(), QStringLiteral("元に戻す(&U) ： ペン"));
  ClickMenu(CMD_EDIT_UNDO);
  EXPECT_EQ(Changed(before, doc.m_imgInf), 0);
}

TEST_F(ToolTest, PointerPositionsLeftOfThePictureAreNotItsFirstColumn) {
  ImageView* view = OpenPicture();
  ChooseTool(CMD_TOOL_PEN);
  const CImgInf before = view->Document().m_imgInf;
  // 1 to 7 window pixels left of the picture: pixel -1 (truncation would give column 0).
  Click(view, view->Origin() + QPoint(-3, 20));
  // No pixel changes and no history step is made, because pixel -1 is outside the picture.
  EXPECT_EQ(Changed(before, view->Document().m_imgInf), 0);
  EXPECT_EQ(view->Document().m_histMng.UndoSteps(), 0);
}

TEST_F(ToolTest, ALineDragShowsItsSignedExtentsAndDrawsAtTheRelease) {
  ImageView* view = OpenPicture();
  CQuovoDoc& doc = view->Document();
  ChooseTool(CMD_TOOL_LINE);
  const CImgInf before = doc.m_imgInf;
  // From (10, 10) to (7, 12) the text counts pixels inclusively with a sign: 10 down to 7 is 4
  // pixels leftward (-4), and 10 up to 12 is 3 pixels downward (+3).
  Press(view, At(view, 10, 10));
  Move(view, At(view, 7, 12));
  EXPECT_EQ(ToolText(), QStringLiteral("⊿X:   -4\n⊿Y:   +3"));
  // Nothing is written to the document until the button is released.
  EXPECT_EQ(Changed(before, doc.m_imgInf), 0);
  Release(view, At(view, 7, 12));
  EXPECT_EQ(ToolText(), QString());
  // The line covers its larger extent, 4 pixels, so four cells change, all in one history step
  // named ライン.
  EXPECT_EQ(Changed(before, doc.m_imgInf), 4);
  EXPECT_EQ(doc.m_histMng.UndoSteps(), 1);
  EXPECT_EQ(doc.m_histMng.Current()->m_strName, "ライン");
}

TEST_F(ToolTest, CtrlWithTheLineToolPicksInsteadOfDrawing) {
  ScopedOpaqueAlpha opaque(255);
  ImageView* view = OpenPicture();
  CQuovoDoc& doc = view->Document();
  ChooseTool(CMD_TOOL_LINE);
  const CImgInf before = doc.m_imgInf;
  // Every event carries Ctrl, so the line tool takes the colour at the release point (9, 9) and
  // draws nothing.
  Press(view, At(view, 3, 2), Qt::ControlModifier);
  Move(view, At(view, 9, 9), Qt::ControlModifier);
  Release(view, At(view, 9, 9), Qt::ControlModifier);
  EXPECT_EQ(Changed(before, doc.m_imgInf), 0);
  EXPECT_EQ(doc.m_histMng.UndoSteps(), 0);
  RGBA c;
  ASSERT_TRUE(doc.m_imgInf.GetPixel(0, 9, 9, 0, c));
  EXPECT_EQ(app->Tools().pen, c);
  // The tool window shows the picked colour; the tool stays the line.
  EXPECT_EQ(window->Tools()->PenText(),
            QString::asprintf("%3d(%02X)\n%3d(%02X)\n%3d(%02X)\n255(FF)", c.r, c.r, c.g, c.g, c.b, c.b));
  EXPECT_EQ(window->Tools()->PenButton()->Color(), c);
  EXPECT_EQ(app->Tools().tool, CMD_TOOL_LINE);
}

TEST_F(ToolTest, TheRegionToolCreatesOneRecordedRegion) {
  ImageView* view = OpenPicture();
  CQuovoDoc& doc = view->Document();
  ChooseTool(CMD_TOOL_IMPRCT);
  // The region is centred on the press point: dragging from (4, 4) to (14, 5) gives offsets 10 and
  // 1, so the widths are 2 * 10 + 1 = 21 and 2 * 1 + 1 = 3, shown in decimal and hex.
  Press(view, At(view, 4, 4));
  Move(view, At(view, 14, 5));
  EXPECT_EQ(ToolText(), QStringLiteral("W：  21 (0015)\nH：   3 (0003)"));
  Release(view, At(view, 14, 5));
  ASSERT_EQ(doc.m_imgInf.m_impRct.Count(), 1);
  // The stored half width is the horizontal offset of the drag, 10.
  EXPECT_EQ(doc.m_imgInf.m_impRct[0].halfW, 10);
  EXPECT_EQ(doc.m_histMng.Current()->m_strName, "重要領域の作成");
  EXPECT_EQ(ToolText(), QString());
}

TEST_F(ToolTest, WithSixtyFourRegionsNothingIsAdded) {
  // The table is already full at kMaxImpRects entries, so the drag must be refused without a
  // history step and without marking the document modified.
  ImageView* view = OpenPicture(kMaxImpRects);
  CQuovoDoc& doc = view->Document();
  ChooseTool(CMD_TOOL_IMPRCT);
  Press(view, At(view, 2, 2));
  Move(view, At(view, 12, 12));
  Release(view, At(view, 12, 12));
  EXPECT_EQ(doc.m_imgInf.m_impRct.Count(), kMaxImpRects);
  EXPECT_EQ(doc.m_histMng.UndoSteps(), 0);
  EXPECT_FALSE(doc.IsModified());
}

TEST_F(ToolTest, CtrlClickRemovesARegionAndUndoRestoresIt) {
  ImageView* view = OpenPicture(1);
  CQuovoDoc& doc = view->Document();
  // A copy of the table with its one region, to compare with after undo.
  const CImpRctAry table = doc.m_imgInf.m_impRct;
  ChooseTool(CMD_TOOL_IMPRCT);
  // Pixel (9, 9) lies on the region that OpenPicture added at (8, 8); Ctrl with the region tool
  // removes it.
  Click(view, At(view, 9, 9), Qt::ControlModifier);
  EXPECT_EQ(doc.m_imgInf.m_impRct.Count(), 0);
  EXPECT_EQ(doc.m_histMng.Current()->m_strName, "重要領域の削除");
  ClickMenu(CMD_EDIT_UNDO);
  EXPECT_TRUE(doc.m_imgInf.m_impRct == table);
}

TEST_F(ToolTest, DeleteAllRegionsIsOneStepAndOnlyEnabledWithRegions) {
  ImageView* view = OpenPicture(3);
  CQuovoDoc& doc = view->Document();
  // All three regions go in one step, so a single undo brings all three back.
  ClickMenu(CMD_IMPRCT_DELETE_ALL);
  EXPECT_EQ(doc.m_imgInf.m_impRct.Count(), 0);
  EXPECT_EQ(doc.m_histMng.UndoSteps(), 1);
  window->UpdateCommands();
  EXPECT_FALSE(MenuAction(CMD_IMPRCT_DELETE_ALL)->isEnabled());
  EXPECT_EQ(MenuAction(CMD_EDIT_UNDO)->text(), QStringLiteral("元に戻す(&U) ： 重要領域を全て削除"));
  ClickMenu(CMD_EDIT_UNDO);
  EXPECT_EQ(doc.m_imgInf.m_impRct.Count(), 3);
}

TEST_F(ToolTest, FocusLossMidStrokeLeavesOneClosedRecord) {
  ImageView* view = OpenPicture();
  CQuovoDoc& doc = view->Document();
  ChooseTool(CMD_TOOL_PEN);
  const CImgInf before = doc.m_imgInf;
  // The press at (1, 1) and the move to (6, 1) paint pixels 1 to 6 of row 1 while the history
  // record stays open.
  Press(view, At(view, 1, 1));
  Move(view, At(view, 6, 1));
  ASSERT_TRUE(doc.m_histMng.IsOpen());
  QFocusEvent out(QEvent::FocusOut, Qt::ActiveWindowFocusReason);
  // Losing focus must close the record, leaving one undo step that holds the six painted pixels.
  QApplication::sendEvent(view, &out);
  EXPECT_FALSE(doc.m_histMng.IsOpen());
  EXPECT_EQ(doc.m_histMng.UndoSteps(), 1);
  const int drawn = Changed(before, doc.m_imgInf);
  EXPECT_EQ(drawn, 6);
  // The rest of the gesture draws nothing more.
  Move(view, At(view, 6, 9));
  Release(view, At(view, 6, 9));
  EXPECT_EQ(Changed(before, doc.m_imgInf), drawn);
  ClickMenu(CMD_EDIT_UNDO);
  EXPECT_EQ(Changed(before, doc.m_imgInf), 0);
}

TEST_F(ToolTest, SpaceMakesAnyToolTheHand) {
  ImageView* view = OpenPicture();
  window->Frames().front()->resize(320, 260);
  // At 3200 % the 16 x 16 picture is 512 x 512 window pixels, more than the 320 x 260 frame, so
  // both scroll bars have room to move.
  view->SetZoom(3200, nullptr, true);  // 512 x 512: larger than the window
  QApplication::processEvents();
  ChooseTool(CMD_TOOL_PEN);
  const CImgInf before = view->Document().m_imgInf;
  QTest::keyPress(view, Qt::Key_Space);
  const QPoint scroll0(view->horizontalScrollBar()->value(), view->verticalScrollBar()->value());
  const QPoint p = view->viewport()->rect().center();
  Press(view, p);
  Move(view, p - QPoint(40, 10));
  QTest::keyRelease(view, Qt::Key_Space);  // the tool stays the hand for the whole drag
  Move(view, p - QPoint(50, 20));
  Release(view, p - QPoint(50, 20));
  // In all, the pointer travelled 50 left and 20 up, and the scroll values rose by the same
  // amounts, so the picture followed the pointer; the pen drew nothing.
  EXPECT_EQ(view->horizontalScrollBar()->value(), scroll0.x() + 50);
  EXPECT_EQ(view->verticalScrollBar()->value(), scroll0.y() + 20);
  EXPECT_EQ(Changed(before, view->Document().m_imgInf), 0);
}

TEST_F(ToolTest, TheZoomToolStepsAndZoomsToARectangle) {
  ImageView* view = OpenPicture();
  view->SetZoom(100, nullptr, true);
  ChooseTool(CMD_TOOL_ZOOM);
  const QPoint p = view->Origin() + QPoint(8, 8);
  // A plain click zooms in one step of the zoom table, from 100 to 120; with Ctrl it steps back
  // out to 100.
  Click(view, p);
  EXPECT_EQ(view->State().zoom, 120);
  Click(view, view->Origin() + QPoint(8, 8), Qt::ControlModifier);
  EXPECT_EQ(view->State().zoom, 100);
  // A 4 x 4 pixel rectangle fills the window.
  const QPoint a = view->Origin() + QPoint(2, 2);
  Press(view, a);
  Move(view, a + QPoint(3, 3));  // within 8 window pixels: still a click
  EXPECT_EQ(ToolText(), QString());
  Move(view, a + QPoint(12, 9));
  // At 100 % window and picture pixels are equal, so offsets 2 to 14 across and 2 to 11 down span
  // 13 and 10 pixels, counted inclusively.
  EXPECT_EQ(ToolText(), QStringLiteral("W：  13 (000D)\nH：  10 (000A)"));
  Release(view, a + QPoint(12, 9));
  const QSize client = view->viewport()->size();
  // The rectangle should just fit the client area: a 400 x 300 client, for example, gives
  // min(round(40000 / 13), round(30000 / 10)) = min(3077, 3000) = 3000 %, then kept within 1 to
  // 3200.
  const int expected =
      std::min(int(std::lround(client.width() * 100.0 / 13)), int(std::lround(client.height() * 100.0 / 10)));
  EXPECT_EQ(view->State().zoom, std::clamp(expected, 1, 3200));
  // Zooming out stops at 1 %.
  view->SetZoom(1, nullptr, true);
  Click(view, view->viewport()->rect().center(), Qt::ControlModifier);
  EXPECT_EQ(view->State().zoom, 1);
  // A double click on the zoom tool's button: 100 %.
  QTest::mouseDClick(window->Tools()->ToolButton(CMD_TOOL_ZOOM), Qt::LeftButton);
  EXPECT_EQ(view->State().zoom, 100);
}

TEST_F(ToolTest, TheToolWindowTogglesAndChoosesChannels) {
  ImageView* view = OpenPicture();
  ToolWindow* tools = window->Tools();
  ASSERT_TRUE(tools->isVisible());
  EXPECT_TRUE(tools->ToolButton(CMD_TOOL_HAND)->isChecked());
  ClickMenu(CMD_WND_TOOL);
  EXPECT_FALSE(tools->isVisible());
  window->UpdateCommands();
  EXPECT_FALSE(MenuAction(CMD_WND_TOOL)->isChecked());
  // Hidden, it stays hidden at the next start.
  window->SavePlacement();
  {
    MainWindow again(*app);
    again.RestorePlacement();
    again.show();
    EXPECT_FALSE(again.Tools()->isVisible());
  }
  ClickMenu(CMD_WND_TOOL);
  EXPECT_TRUE(tools->isVisible());
  // Drawing into the alpha channel only leaves red, green and blue alone.
  view->Document().m_imgInf.SetAlphaFlag(true);
  tools->ChannelButton(CMD_DRAWCH_ALPHA)->click();
  EXPECT_EQ(app->Tools().ChannelMask(), 8u);
  ChooseTool(CMD_TOOL_PEN);
  app->Tools().pen = RGBA{0, 0, 0, 7};
  RGBA before;
  ASSERT_TRUE(view->Document().m_imgInf.GetPixel(0, 2, 2, 0, before));
  Click(view, At(view, 2, 2));
  RGBA after;
  ASSERT_TRUE(view->Document().m_imgInf.GetPixel(0, 2, 2, 0, after));
  // The pen's alpha of 7 lands in the pixel, while its red, green and blue stay as they were.
  EXPECT_EQ(after, (RGBA{before.r, before.g, before.b, 7}));
}

TEST_F(ToolTest, ThePenButtonOpensThePickerAndDropsThePenIndex) {
  // With a pen index set, the pen text carries one more line: five lines with four line breaks,
  // instead of four lines.
  app->Tools().penIndex = 4;  // no view: the picker opens
  ToolWindow* tools = window->Tools();
  tools->Refresh();
  EXPECT_EQ(tools->PenText().count('\n'), 4);
  bool seen = false;
  // The picker is modal, so click() below blocks inside its event loop; this zero-delay timer runs
  // within that loop, fills in the dialog and closes it, and `seen` shows that it ran.
  QTimer::singleShot(0, [&] {
    QWidget* dlg = QApplication::activeModalWidget();
    // An ASSERT here returns from the lambda only; `seen` then stays false, and the check after
    // the click fails.
    ASSERT_NE(dlg, nullptr);
    seen = true;
    EXPECT_EQ(dlg->windowTitle(), QStringLiteral("カラーピッカー"));
    // Opened without preview and without the pen-colour button.
    EXPECT_FALSE(dlg->findChild<QWidget*>(QStringLiteral("previewCheck"))->isVisible());
    EXPECT_FALSE(dlg->findChild<QWidget*>(QStringLiteral("penColourButton"))->isVisible());
    auto* edit = dlg->findChild<QAbstractSpinBox*>(QStringLiteral("editG"));
    edit->selectAll();
    QTest::keyClicks(edit, "99");
    dlg->findChild<QAbstractButton*>(QStringLiteral("okButton"))->click();
  });
  tools->PenButton()->click();
  EXPECT_TRUE(seen);
  EXPECT_EQ(app->Tools().pen.g, 99);
  // Choosing a colour in the picker drops the pen index, so the pen text loses its extra line.
  EXPECT_EQ(app->Tools().penIndex, -1);
  EXPECT_EQ(tools->PenText().count('\n'), 3);
}

}  // namespace

// Pictures of the drawing tools for a person to look at, taken when QUOVEX_SCREENSHOTS names a
// folder (scripts/screenshot_tools.sh runs this under Xvfb): a line being dragged with its
// extents in the information window, the picture after a filled rectangle and a pen stroke,
// the colour picker opened from the pen button on a colour taken with the eyedropper (H and R
// modes) and the new-image dialog.
TEST_F(ToolTest, Screenshots) {
  const char* folder = std::getenv("QUOVEX_SCREENSHOTS");
  if (!folder || !*folder) GTEST_SKIP() << "QUOVEX_SCREENSHOTS is not set";
  const QString out = QString::fromUtf8(folder);
  QDir().mkpath(out);
  window->resize(1024, 720);
  window->Palette()->show();
  window->Info()->show();
  // A 96 x 64 gradient from blue to yellow, open at 400 %.
  CImgInf img;
  img.SetImgNum(1);
  img.m_aryImg[0].Create(IMGTYPE_DIR, 96, 64);
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 96; ++x) {
      uint8_t* p = img.m_aryImg[0].Cell(x, y);
      // t runs from 0 at the left edge to 255 at x = 95, and s from 0 at the top to 64 at y = 63;
      // red rises from 0x20 to 0xf0, blue falls from 0xc0 to 0x20, and green rises from 0x60 to
      // 0xd0, plus up to 16 more further down, capped at 255.
      const int t = x * 255 / 95, s = y * 64 / 63;
      p[0] = uint8_t(0x20 + (0xf0 - 0x20) * t / 255);
      p[1] = uint8_t(std::min(255, 0x60 + (0xd0 - 0x60) * t / 255 + s / 4));
      p[2] = uint8_t(0xc0 - (0xc0 - 0x20) * t / 255);
      p[3] = 255;
    }
  const std::string path = dir / "gradient.qvf";
  ASSERT_EQ(app->Plugins().Save(path, img, false, app->Plugins().FindBuiltinProcess(0x7FFF0001), 0, 0), PIRC_OK);
  window->OpenPath(path);
  ImageView* view = window->ActiveView();
  ASSERT_NE(view, nullptr);
  for (QMdiSubWindow* sub : window->findChildren<QMdiSubWindow*>()) sub->resize(480, 360);
  view->SetZoom(400, nullptr, true);
  QApplication::processEvents();
  const auto at = [&](int x, int y) { return view->Origin() + QPoint(x * 4 + 2, y * 4 + 2); };
  const auto grabWindow = [&](const QString& name) {
    QApplication::processEvents();
    EXPECT_TRUE(window->grab().save(out + "/" + name));
  };

  ChooseTool(CMD_TOOL_LINE);
  Press(view, at(10, 10));
  Move(view, at(40, 30));
  // The grab is taken mid-drag, so the information window shows the line's extents; the release
  // afterwards draws the line.
  EXPECT_FALSE(ToolText().isEmpty());
  grabWindow(QStringLiteral("tools-line.png"));
  Release(view, at(40, 30));

  app->Tools().pen = RGBA{200, 40, 40, 255};
  window->Tools()->Refresh();
  ChooseTool(CMD_TOOL_FILLBOX);
  Press(view, at(50, 8));
  Move(view, at(70, 24));
  Release(view, at(70, 24));
  ChooseTool(CMD_TOOL_PEN);
  Press(view, at(20, 50));
  // The stroke climbs one row every three columns: at x = 60 it reaches 50 - 40 / 3 = 37, where
  // the release is.
  for (int x = 21; x <= 60; ++x) Move(view, at(x, 50 - (x - 20) / 3));
  Release(view, at(60, 37));
  // One history step each for the line, the filled box and the pen stroke.
  EXPECT_EQ(view->Document().m_histMng.UndoSteps(), 3);
  grabWindow(QStringLiteral("tools-drawn.png"));

  // The eyedropper takes a colour of the gradient; the pen button opens the picker on it.
  ChooseTool(CMD_TOOL_EYEDROPPER);
  Click(view, at(80, 40));
  // The timer is queued before the blocking click that opens the picker, so it fires inside the
  // picker's modal loop; it grabs the picker in its first mode and, when a modeR button exists, in
  // that mode too, then rejects it.
  QTimer::singleShot(50, [&] {
    auto* dlg = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(dlg, nullptr);
    QApplication::processEvents();
    EXPECT_TRUE(dlg->grab().save(out + "/picker.png"));
    if (auto* r = dlg->findChild<QAbstractButton*>(QStringLiteral("modeR"))) r->click();
    QApplication::processEvents();
    EXPECT_TRUE(dlg->grab().save(out + "/picker-r.png"));
    dlg->reject();
  });
  window->Tools()->PenButton()->click();

  QTimer::singleShot(50, [&] {
    auto* dlg = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(dlg, nullptr);
    QApplication::processEvents();
    EXPECT_TRUE(dlg->grab().save(out + "/new-image.png"));
    dlg->reject();
  });
  NewImageParams params;
  QtAppDialogs(nullptr, window.get()).AskNewImage(params);
}
