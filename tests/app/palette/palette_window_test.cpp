// The palette window driven with the mouse: selection clicks, a colour drag that moves
// entries exactly as the core move does, bank drops on the three zones of a bank button, the
// bank navigation, and commands through the menu with a scripted dialog.
#include "app/palette/palette_window.h"

#include <QDragEnterEvent>
#include <QFile>
#include <QMimeData>
#include <optional>

#include "app/frame/qt_clipboard.h"
#include "app/gui_fixture.h"
#include "app/palette/bank_bar.h"
#include "app/palette/colour_button.h"
#include "app/palette/pal_panel_widget.h"
#include "app/view/info_window.h"
#include "app/view/tool_window.h"
#include "editing/pal_edit.h"
#include "editing/pal_panel.h"
#include "model/pal_panel_layout.h"
#include "platform/message_box.h"
#include "shell/command_ids.h"
#include "shell/view_texts.h"
#include "shell/view_tools.h"

namespace {

class PaletteWindowTest : public GuiTest {
 protected:
  // A palette document shown in a frame of its own; the palette window follows it.
  CQuovoDoc& Open(const CImgInf& img) {
    CQuovoDoc* doc = app->Docs().PasteAsNew(img);
    EXPECT_NE(doc, nullptr);
    frames.push_back(window->OpenFrame(*doc));
    pal()->show();
    window->UpdateCommands();
    return *doc;
  }
  PaletteWindow* pal() { return window->Palette(); }

  void Press(QWidget* w, QPoint p, Qt::KeyboardModifiers keys = Qt::NoModifier) {
    QTest::mousePress(w, Qt::LeftButton, keys, p);
  }
  // A move with the left button held (what a drag of the mouse sends).
  void DragMove(QWidget* w, QPoint p, Qt::KeyboardModifiers keys = Qt::NoModifier) {
    QMouseEvent e(QEvent::MouseMove, QPointF(p), QPointF(w->mapToGlobal(p)), Qt::NoButton, Qt::LeftButton,
                  keys);
    QApplication::sendEvent(w, &e);
  }
  // What the system's drag loop does at the drop: enter, move and drop at `p` of `target`.
  static Qt::DropAction DropOn(QWidget* target, const QMimeData* data, QPoint p,
                               Qt::KeyboardModifiers keys = Qt::NoModifier) {
    const Qt::DropActions allowed = Qt::CopyAction | Qt::MoveAction;
    QDragEnterEvent enter(p, allowed, data, Qt::LeftButton, keys);
    QApplication::sendEvent(target, &enter);
    if (!enter.isAccepted()) return Qt::IgnoreAction;
    QDragMoveEvent move(p, allowed, data, Qt::LeftButton, keys);
    QApplication::sendEvent(target, &move);
    if (!move.isAccepted()) return Qt::IgnoreAction;
    QDropEvent drop(QPointF(p), allowed, data, Qt::LeftButton, keys);
    QApplication::sendEvent(target, &drop);
    return drop.isAccepted() ? drop.dropAction() : Qt::IgnoreAction;
  }

  std::vector<ChildFrame*> frames;
};

TEST_F(PaletteWindowTest, ClicksFollowTheSelectionRuleAndAPlainClickTakesThePen) {
  CQuovoDoc& doc = Open(testutil::PaletteImage(8, 4, 16));
  PalGridWidget* grid = pal()->Grid();
  QTest::mouseClick(grid, Qt::LeftButton, Qt::NoModifier, PalGridWidget::BoxCentre(3));
  EXPECT_EQ(app->Tools().penIndex, 3);
  EXPECT_EQ(app->Tools().pen.r, doc.m_imgInf.Pal(0)->m_pCol[3].r);
  // The tool window shows the new pen at once: its text and its button.
  EXPECT_EQ(window->Tools()->PenText().toStdString(), PenColourText(app->Tools()));
  EXPECT_EQ(window->Tools()->PenText().split('\n').size(), 5);
  EXPECT_EQ(window->Tools()->PenButton()->Color().r, app->Tools().pen.r);
  QTest::mouseClick(grid, Qt::LeftButton, Qt::ShiftModifier, PalGridWidget::BoxCentre(6));
  QTest::mouseClick(grid, Qt::LeftButton, Qt::ControlModifier, PalGridWidget::BoxCentre(4));
  const CColSel& sel = pal()->Panel().Sel();
  std::vector<int> got;
  for (int e = sel.First(); e >= 0; e = sel.Next(e)) got.push_back(e);
  EXPECT_EQ(got, (std::vector<int>{3, 5, 6}));
  EXPECT_EQ(app->Tools().penIndex, 3);  // keys do not change the pen
  // A click outside the colour count selects nothing new.
  QTest::mouseClick(grid, Qt::LeftButton, Qt::NoModifier, PalGridWidget::BoxCentre(200));
  EXPECT_EQ(sel.Count(), 3);
  EXPECT_FALSE(doc.m_histMng.CanUndo());  // selection changes are not recorded
}

TEST_F(PaletteWindowTest, MovingEntriesByDragGivesTheCoreMoveResult) {
  const CImgInf original = testutil::PaletteImage(8, 4, 16, 2);
  CQuovoDoc& doc = Open(original);
  PalGridWidget* grid = pal()->Grid();
  // The expected result: the core move of entries 2 and 5 to insertion point 0.
  CQuovoDoc* expected = app->Docs().PasteAsNew(original);
  {
    CPalPanelModel model;
    model.Attach(expected);
    model.Sel().Set(2);
    model.Sel().Set(5);
    ASSERT_TRUE(PalMoveColours(model, 0));
  }
  QTest::mouseClick(grid, Qt::LeftButton, Qt::NoModifier, PalGridWidget::BoxCentre(2));
  QTest::mouseClick(grid, Qt::LeftButton, Qt::ControlModifier, PalGridWidget::BoxCentre(5));
  Qt::DropAction result = Qt::IgnoreAction;
  bool originMarked = false;
  pal()->SetDragRunner([&](QMimeData* data, QWidget*) {
    originMarked = pal()->DragOrigin() == &doc;
    result = DropOn(grid, data, PalGridWidget::InsertPoint(0));
    return result;
  });
  // Ctrl+press on 5 toggles it off; the drag takes it back in before it starts.
  Press(grid, PalGridWidget::BoxCentre(5), Qt::ControlModifier);
  DragMove(grid, PalGridWidget::BoxCentre(7), Qt::ControlModifier);
  QTest::mouseRelease(grid, Qt::LeftButton, Qt::NoModifier, PalGridWidget::BoxCentre(7));
  EXPECT_TRUE(originMarked);
  EXPECT_EQ(result, Qt::MoveAction);
  EXPECT_EQ(pal()->DragOrigin(), nullptr);
  EXPECT_TRUE(testutil::SameContent(doc.m_imgInf, expected->m_imgInf));
  // The moved block is selected and one undo step brings the old order back.
  EXPECT_TRUE(pal()->Panel().Sel().IsSelected(0));
  EXPECT_TRUE(pal()->Panel().Sel().IsSelected(1));
  EXPECT_EQ(pal()->Panel().Sel().Count(), 2);
  ClickMenu(CMD_EDIT_UNDO);
  EXPECT_TRUE(testutil::SameContent(doc.m_imgInf, original));
  EXPECT_FALSE(doc.m_histMng.CanUndo());
  app->Docs().Close(expected);
}

// The entry under the pointer and the selection size are told in the information window.
TEST_F(PaletteWindowTest, HoverReportsTheEntryInTheInformationWindow) {
  CQuovoDoc& doc = Open(testutil::PaletteImage(8, 4, 16));
  PalGridWidget* grid = pal()->Grid();
  QTest::mouseClick(grid, Qt::LeftButton, Qt::NoModifier, PalGridWidget::BoxCentre(3));
  QTest::mouseClick(grid, Qt::LeftButton, Qt::ShiftModifier, PalGridWidget::BoxCentre(4));
  QTest::mouseMove(grid, PalGridWidget::BoxCentre(5));
  QMouseEvent move(QEvent::MouseMove, QPointF(PalGridWidget::BoxCentre(5)),
                   QPointF(grid->mapToGlobal(PalGridWidget::BoxCentre(5))), Qt::NoButton, Qt::NoButton,
                   Qt::NoModifier);
  QApplication::sendEvent(grid, &move);
  const QStringList t = window->Info()->Texts();
  const RGBA c = doc.m_imgInf.Pal(0)->m_pCol[5];
  EXPECT_EQ(t[0].toStdString(), InfoByteText(c.r));
  EXPECT_EQ(t[1].toStdString(), InfoByteText(c.g));
  EXPECT_EQ(t[2].toStdString(), InfoByteText(c.b));
  EXPECT_EQ(t[3], QString());  // no alpha channel
  EXPECT_EQ(t[4], QStringLiteral("  5 (05)"));
  EXPECT_EQ(t[9].toStdString(), PalSelectionInfo(2));
  QEvent leave(QEvent::Leave);
  QApplication::sendEvent(grid, &leave);
  EXPECT_EQ(window->Info()->Texts()[4], QString());
}

// A plain press on a selected entry drags the whole selection, as in every list; a press and
// release without a drag selects that entry alone.
TEST_F(PaletteWindowTest, APlainPressOnTheSelectionDragsAllOfIt) {
  Open(testutil::PaletteImage(8, 4, 16));
  PalGridWidget* grid = pal()->Grid();
  QTest::mouseClick(grid, Qt::LeftButton, Qt::NoModifier, PalGridWidget::BoxCentre(3));
  QTest::mouseClick(grid, Qt::LeftButton, Qt::ShiftModifier, PalGridWidget::BoxCentre(5));
  const CColSel& sel = pal()->Panel().Sel();
  ASSERT_EQ(sel.Count(), 3);
  int dragged = -1;
  pal()->SetDragRunner([&](QMimeData*, QWidget*) {
    dragged = sel.Count();
    return Qt::IgnoreAction;
  });
  Press(grid, PalGridWidget::BoxCentre(4));
  EXPECT_EQ(sel.Count(), 3) << "the press keeps the selection";
  DragMove(grid, PalGridWidget::BoxCentre(9));
  QTest::mouseRelease(grid, Qt::LeftButton, Qt::NoModifier, PalGridWidget::BoxCentre(9));
  EXPECT_EQ(dragged, 3);
  EXPECT_EQ(sel.Count(), 3);
  // Without a drag the click selects the pressed entry alone and takes the pen.
  QTest::mouseClick(grid, Qt::LeftButton, Qt::NoModifier, PalGridWidget::BoxCentre(4));
  EXPECT_EQ(sel.Count(), 1);
  EXPECT_TRUE(sel.IsSelected(4));
  EXPECT_EQ(app->Tools().penIndex, 4);
}

TEST_F(PaletteWindowTest, ColoursFromAnotherBankAreCopiedOntoTheBoxUnderThePointer) {
  CImgInf img = testutil::PaletteImage(8, 4, 16, 2, 1, true);
  CQuovoDoc& doc = Open(img);
  PalGridWidget* grid = pal()->Grid();
  QTest::mouseClick(grid, Qt::LeftButton, Qt::NoModifier, PalGridWidget::BoxCentre(1));
  QTest::mouseClick(grid, Qt::LeftButton, Qt::ShiftModifier, PalGridWidget::BoxCentre(2));
  pal()->SetDragRunner([&](QMimeData* data, QWidget*) {
    // Bank 1 is shown when the colours of bank 0 arrive: a copy, not a move.
    pal()->Panel().SetCurBankForce(1, false);
    return DropOn(grid, data, PalGridWidget::BoxCentre(10));
  });
  Press(grid, PalGridWidget::BoxCentre(1), Qt::ControlModifier);
  DragMove(grid, PalGridWidget::BoxCentre(3), Qt::ControlModifier);
  const CPalDatIf& b0 = *doc.m_imgInf.Pal(0);
  const CPalDatIf& b1 = *doc.m_imgInf.Pal(1);
  EXPECT_EQ(b1.m_pCol[10], b0.m_pCol[1]);
  EXPECT_EQ(b1.m_pCol[11], b0.m_pCol[2]);
  EXPECT_EQ(b1.m_pCol[9], img.Pal(1)->m_pCol[9]);
  EXPECT_EQ(testutil::Bytes(doc.m_imgInf.m_aryImg[0]), testutil::Bytes(img.m_aryImg[0]));
  EXPECT_EQ(
      QString::fromStdString(doc.m_histMng.UndoMenuText()).contains(QStringLiteral("パレットカラーのコピー")),
      true);
}

TEST_F(PaletteWindowTest, ColoursDraggedOverAnotherDocumentWindowLandInItsPalette) {
  const CImgInf a = testutil::PaletteImage(8, 4, 16, 1, 1, true);
  CImgInf b = testutil::PaletteImage(8, 4, 16, 1, 1, true);
  for (int i = 0; i < 16; ++i) b.Pal(0)->m_pCol[i] = RGBA{0, 0, 0, 255};
  CQuovoDoc& docB = Open(b);
  ChildFrame* frameB = frames.back();
  CQuovoDoc& docA = Open(a);
  frames.back()->move(frameB->geometry().bottomRight() + QPoint(10, 10));  // B stays uncovered
  PalGridWidget* grid = pal()->Grid();
  QTest::mouseClick(grid, Qt::LeftButton, Qt::NoModifier, PalGridWidget::BoxCentre(2));
  pal()->SetDragRunner([&](QMimeData* data, QWidget*) {
    // Over B's window on the way to the palette: B becomes the active document.
    const QPoint overB = window->MdiArea()->viewport()->mapTo(window.get(), frameB->geometry().center());
    const Qt::DropActions allowed = Qt::CopyAction | Qt::MoveAction;
    QDragEnterEvent enter(overB, allowed, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(window.get(), &enter);
    QDragMoveEvent move(overB, allowed, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(window.get(), &move);
    EXPECT_FALSE(move.isAccepted());  // nothing lands on the image itself
    EXPECT_EQ(window->ActiveDocument(), &docB);
    EXPECT_EQ(pal()->Panel().Doc(), &docB);
    return DropOn(grid, data, PalGridWidget::BoxCentre(5));
  });
  Press(grid, PalGridWidget::BoxCentre(2));
  DragMove(grid, PalGridWidget::BoxCentre(3));
  EXPECT_EQ(docB.m_imgInf.Pal(0)->m_pCol[5], a.Pal(0)->m_pCol[2]);
  EXPECT_TRUE(testutil::SameContent(docA.m_imgInf, a));
}

// A bank of another document dropped on the three zones of the button of bank 0.
TEST_F(PaletteWindowTest, BankDroppedOnTheThreeZonesOfAButtonInsertsBeforeOverwritesOrInsertsAfter) {
  struct Case {
    int dx;
    int banks;      // bank count after the drop
    int landed;     // where the dropped bank is
    bool replaced;  // the old bank 0 is gone
  };
  const Case cases[] = {{2, 4, 0, false}, {16, 3, 0, true}, {29, 4, 1, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dx);
    CImgInf targetImg = testutil::PaletteImage(4, 4, 16, 3);
    CImgInf sourceImg = testutil::PaletteImage(4, 4, 16, 3);
    for (int i = 0; i < 16; ++i) sourceImg.Pal(2)->m_pCol[i] = RGBA{uint8_t(i), 7, 99, 255};
    CQuovoDoc& target = Open(targetImg);
    ChildFrame* targetFrame = frames.back();
    CQuovoDoc& source = Open(sourceImg);
    BankBar* bar = pal()->Banks();
    pal()->SetDragRunner([&](QMimeData* data, QWidget*) {
      // The pointer reaches the other document's palette while the drag runs.
      window->MdiArea()->setActiveSubWindow(targetFrame);
      window->UpdateCommands();
      const QRect b = BankBar::ButtonRect(0);
      return DropOn(bar, data, QPoint(b.left() + c.dx, b.center().y()));
    });
    Press(bar, BankBar::ButtonRect(2).center());
    DragMove(bar, BankBar::ButtonRect(2).center() + QPoint(0, 7));  // 49 > 35: a drag
    ASSERT_EQ(target.m_imgInf.PalNum(), c.banks);
    const CPalDatIf& landed = *target.m_imgInf.Pal(c.landed);
    for (int i = 0; i < 16; ++i) ASSERT_EQ(landed.m_pCol[i], sourceImg.Pal(2)->m_pCol[i]) << i;
    const int old0 = c.replaced ? -1 : (c.landed == 0 ? 1 : 0);
    if (old0 >= 0) {
      EXPECT_EQ(target.m_imgInf.Pal(old0)->m_pCol[5], targetImg.Pal(0)->m_pCol[5]);
    }
    EXPECT_EQ(pal()->Panel().CurBank(), c.landed);
    EXPECT_TRUE(testutil::SameContent(source.m_imgInf, sourceImg));  // a copy leaves the source
    window->RunCommand(CMD_EDIT_UNDO);
    EXPECT_TRUE(testutil::SameContent(target.m_imgInf, targetImg));
    for (ChildFrame* f : frames) f->close();
    frames.clear();
    QApplication::processEvents();
  }
}

TEST_F(PaletteWindowTest, BankDraggedWithinItsDocumentMoves) {
  CImgInf img = testutil::PaletteImage(4, 4, 16, 5);
  CQuovoDoc& doc = Open(img);
  BankBar* bar = pal()->Banks();
  pal()->SetDragRunner([&](QMimeData* data, QWidget*) {
    const QRect b = BankBar::ButtonRect(3);
    return DropOn(bar, data, QPoint(b.right() - 2, b.center().y()));  // after bank 3: position 4
  });
  Press(bar, BankBar::ButtonRect(1).center());
  DragMove(bar, BankBar::ButtonRect(2).center());  // onto another control
  ASSERT_EQ(doc.m_imgInf.PalNum(), 5);
  EXPECT_EQ(doc.m_imgInf.Pal(3)->m_pCol[4], img.Pal(1)->m_pCol[4]);
  EXPECT_EQ(doc.m_imgInf.Pal(1)->m_pCol[4], img.Pal(2)->m_pCol[4]);
  EXPECT_EQ(pal()->Panel().CurBank(), 3);
}

// Drops that cannot land are refused while the drag runs and change nothing.
TEST_F(PaletteWindowTest, DamagedOrMisplacedDropsAreRefused) {
  const CImgInf img = testutil::PaletteImage(4, 4, 16, 3);
  CQuovoDoc& doc = Open(img);
  ClipBytes bank;
  ASSERT_TRUE(BuildPalBlock(img, 1, nullptr, bank));
  ClipBytes cut(bank.begin(), bank.begin() + 12);
  ClipBytes huge = bank;
  huge[12] = 0xFF;  // n far beyond the bytes
  huge[13] = 0xFF;
  struct Case {
    const char* name;
    const char* format;
    ClipBytes bytes;
    bool onBar;
    QPoint at;
  };
  const QPoint button5 = BankBar::ButtonRect(5).center();  // no bank 5 to overwrite
  const Case cases[] = {
      {"cut bank", kClipFmtPalBnk, cut, true, BankBar::ButtonRect(0).center()},
      {"huge bank", kClipFmtPalBnk, huge, true, BankBar::ButtonRect(0).center()},
      {"beyond the banks", kClipFmtPalBnk, bank, true, button5},
      {"above the buttons", kClipFmtPalBnk, bank, true, QPoint(40, 10)},
      {"cut colours", kClipFmtPalCol, cut, false, PalGridWidget::BoxCentre(0)},
      {"beyond the colours", kClipFmtPalCol, bank, false, PalGridWidget::BoxCentre(40)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<QMimeData> data(MakeClipMimeData({{c.format, c.bytes}}));
    QWidget* target = c.onBar ? static_cast<QWidget*>(pal()->Banks()) : pal()->Grid();
    EXPECT_EQ(DropOn(target, data.get(), c.at), Qt::IgnoreAction);
    EXPECT_TRUE(testutil::SameContent(doc.m_imgInf, img));
    EXPECT_FALSE(doc.m_histMng.CanUndo());
  }
}

TEST_F(PaletteWindowTest, NavigationButtonsMoveTheBankWindow) {
  Open(testutil::PaletteImage(4, 4, 4, 20));
  BankBar* bar = pal()->Banks();
  CPalPanelModel& panel = pal()->Panel();
  panel.SetCurBankForce(19, false);
  EXPECT_EQ(panel.TopBank(), 12);
  QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, BankBar::NavRect(BANKNAV_FWD1).center());
  EXPECT_EQ(panel.CurBank(), 19);  // disabled at the last bank
  QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, BankBar::NavRect(BANKNAV_BACK8).center());
  EXPECT_EQ(panel.CurBank(), 11);
  EXPECT_EQ(panel.TopBank(), 4);
  EXPECT_EQ(window->ActiveView()->CurrentBank(), 11);  // the view shows the same bank
  QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, BankBar::ButtonRect(2).center());
  EXPECT_EQ(panel.CurBank(), 6);
  EXPECT_EQ(window->ActiveView()->CurrentBank(), 6);
}

TEST_F(PaletteWindowTest, DisplayModesDrawTheColourTheAlphaOrBoth) {
  const CImgInf img = testutil::PaletteImage(4, 4, 16, 1, 1, true);
  Open(img);
  const RGBA c = img.Pal(0)->m_pCol[7];
  const QRgb colour = qRgb(c.r, c.g, c.b), alpha = qRgb(c.a, c.a, c.a);
  const QPoint centre = PalGridWidget::BoxCentre(7);
  const struct {
    int command;
    QRgb top, bottom;  // inside the box: 3 pixels below its top, 2 above its bottom
  } cases[] = {{CMD_PAL_VIEW_ALPHA, alpha, alpha},
               {CMD_PAL_VIEW_RGBA, colour, alpha},
               {CMD_PAL_VIEW_RGB, colour, colour}};
  for (const auto& m : cases) {
    SCOPED_TRACE(m.command);
    ClickMenu(m.command);
    EXPECT_TRUE(MenuAction(m.command)->isChecked());
    const QImage shot = pal()->Grid()->grab().toImage();
    EXPECT_EQ(shot.pixel(centre.x(), centre.y() - 5) & 0xFFFFFF, m.top & 0xFFFFFF);
    EXPECT_EQ(shot.pixel(centre.x(), centre.y() + 5) & 0xFFFFFF, m.bottom & 0xFFFFFF);
  }
  // A selected box is outlined with black and white dashes, an unselected one is not.
  QTest::mouseClick(pal()->Grid(), Qt::LeftButton, Qt::NoModifier, centre);
  const QImage shot = pal()->Grid()->grab().toImage();
  int black = 0, white = 0;
  for (int x = 7 * 16; x < 8 * 16; ++x) {
    const QRgb p = shot.pixel(x, 0) & 0xFFFFFF;
    black += p == 0;
    white += p == 0xFFFFFF;
  }
  EXPECT_EQ(black, 8);
  EXPECT_EQ(white, 8);
  EXPECT_NE(shot.pixel(6 * 16 + 8, 0) & 0xFFFFFF, 0u);
}

// Dialogs answered by the test: the delete replacement and the unify options.
class ScriptedPalDialogs : public QtPalDialogs {
 public:
  int deleteAsked = 0;
  int unifyAsked = 0;
  int countAnswer = 0;
  bool AskDeleteReplacement(QWidget*, int, PalDeletePrm& prm) override {
    ++deleteAsked;
    prm.mode = 1;
    prm.index = 0;
    return true;
  }
  bool AskUnify(QWidget*, PalUnifyPrm&, bool, bool, bool) override {
    ++unifyAsked;
    return true;
  }
  bool AskColourCount(QWidget*, int& count, const std::function<PalCountInfo(int)>&) override {
    count = countAnswer;
    return true;
  }
  // The picker shows `preview` first, then answers `pick` (or cancels without one).
  std::optional<RGBA> pick;
  RGBA preview{1, 2, 3, 255};
  std::function<void()> whilePreviewing;
  bool PickColour(QWidget*, RGBA& colour, bool, const std::function<void(RGBA, bool)>& show) override {
    show(preview, true);
    if (whilePreviewing) whilePreviewing();
    if (!pick) return false;
    colour = *pick;
    return true;
  }
  bool AskBankLoadMode(QWidget*, bool& replace) override {
    replace = false;
    return true;
  }
};

TEST_F(PaletteWindowTest, MenuCommandsFollowTheirEnableRulesAndAskTheirDialogs) {
  CQuovoDoc& doc = Open(testutil::PaletteImage(8, 4, 16));
  ScriptedPalDialogs dialogs;
  pal()->SetDialogs(&dialogs);
  window->UpdateCommands();
  EXPECT_FALSE(MenuAction(CMD_PAL_DELETE)->isEnabled());  // nothing selected
  EXPECT_FALSE(MenuAction(CMD_PAL_VIEW_ALPHA)->isEnabled());
  EXPECT_TRUE(MenuAction(CMD_PAL_VIEW_RGB)->isChecked());
  QTest::mouseClick(pal()->Grid(), Qt::LeftButton, Qt::NoModifier, PalGridWidget::BoxCentre(15));
  ClickMenu(CMD_PAL_DELETE);
  EXPECT_EQ(dialogs.deleteAsked, 1);  // pixels use entry 15
  EXPECT_EQ(doc.m_imgInf.GetColNum(0), 15);
  // No duplicates: the message and no record.
  const std::string before = doc.m_histMng.UndoMenuText();
  ClickMenu(CMD_PAL_UNIFY);
  EXPECT_EQ(dialogs.unifyAsked, 1);
  ASSERT_FALSE(messages.shown.empty());
  EXPECT_EQ(messages.shown.back().text, "重複カラーはありませんでした");
  EXPECT_EQ(doc.m_histMng.UndoMenuText(), before);
  dialogs.countAnswer = 20;
  ClickMenu(CMD_PAL_COL_COUNT);
  EXPECT_EQ(doc.m_imgInf.GetColNum(0), 20);
  EXPECT_EQ(pal()->Panel().Sel().Count(), 5);
  ClickMenu(CMD_WND_PAL);
  EXPECT_FALSE(pal()->isVisible());
  window->UpdateCommands();
  EXPECT_FALSE(MenuAction(CMD_WND_PAL)->isChecked());
  pal()->SetDialogs(nullptr);
}

TEST_F(PaletteWindowTest, ColourChangePreviewsIntoTheSelectedEntriesAndRestoresOnCancel) {
  const CImgInf img = testutil::PaletteImage(8, 4, 16, 1, 1, true);
  CQuovoDoc& doc = Open(img);
  ScriptedPalDialogs dialogs;
  pal()->SetDialogs(&dialogs);
  QTest::mouseClick(pal()->Grid(), Qt::LeftButton, Qt::NoModifier, PalGridWidget::BoxCentre(4));
  QTest::mouseClick(pal()->Grid(), Qt::LeftButton, Qt::ControlModifier, PalGridWidget::BoxCentre(9));
  std::vector<RGBA> seen;
  dialogs.whilePreviewing = [&] {
    for (int e : {3, 4, 9}) seen.push_back(doc.m_imgInf.Pal(0)->m_pCol[e]);
  };
  ClickMenu(CMD_PAL_CHANGE_COL);  // cancelled
  EXPECT_EQ(seen, (std::vector<RGBA>{img.Pal(0)->m_pCol[3], dialogs.preview, dialogs.preview}));
  EXPECT_TRUE(testutil::SameContent(doc.m_imgInf, img));
  EXPECT_FALSE(doc.m_histMng.CanUndo());
  dialogs.pick = RGBA{9, 8, 7, 6};
  ClickMenu(CMD_PAL_CHANGE_COL);
  EXPECT_EQ(doc.m_imgInf.Pal(0)->m_pCol[4], *dialogs.pick);
  EXPECT_EQ(doc.m_imgInf.Pal(0)->m_pCol[9], *dialogs.pick);
  EXPECT_EQ(doc.m_imgInf.Pal(0)->m_pCol[5], img.Pal(0)->m_pCol[5]);
  ClickMenu(CMD_EDIT_UNDO);
  EXPECT_TRUE(testutil::SameContent(doc.m_imgInf, img));
  pal()->SetDialogs(nullptr);
}

TEST_F(PaletteWindowTest, BankSavedThroughThePluginLoadsBackAppended) {
  CImgInf img = testutil::PaletteImage(4, 4, 16);
  Open(img);
  ScriptedPalDialogs answers;
  pal()->SetDialogs(&answers);
  // A folder that does not exist: the plug-in framework reports the error.
  dialogs.saveAnswers.push_back(dir / "missing/bank.pal");
  ClickMenu(CMD_PAL_BANK_SAVE);
  EXPECT_EQ(messages.shown.size(), 1u);
  messages.shown.clear();
  const std::string path = dir / "bank.pal";
  dialogs.saveAnswers.push_back(path);
  ClickMenu(CMD_PAL_BANK_SAVE);  // one bank: saved without asking which
  ASSERT_EQ(dialogs.saveAsked, 2);
  ASSERT_TRUE(QFile::exists(QString::fromStdString(path)));
  CImgInf other = testutil::PaletteImage(4, 4, 32, 2);
  CQuovoDoc& doc = Open(other);
  dialogs.openAnswers.push_back({path});
  ClickMenu(CMD_PAL_BANK_LOAD);
  EXPECT_TRUE(messages.shown.empty());
  // Bank files are asked for as palette files, which remember a folder of their own.
  EXPECT_EQ(dialogs.saveKinds, (std::vector<FileKind>{FileKind::Palette, FileKind::Palette}));
  EXPECT_EQ(dialogs.openKinds, std::vector<FileKind>{FileKind::Palette});
  ASSERT_EQ(doc.m_imgInf.PalNum(), 3);
  const CPalDatIf& loaded = *doc.m_imgInf.Pal(2);
  EXPECT_EQ(loaded.m_nColNum, 32);  // the document's colour count
  for (int i = 0; i < 16; ++i) {
    EXPECT_EQ(loaded.m_pCol[i].r, img.Pal(0)->m_pCol[i].r);
    EXPECT_EQ(loaded.m_pCol[i].b, img.Pal(0)->m_pCol[i].b);
  }
  EXPECT_EQ(pal()->Panel().CurBank(), 2);
  EXPECT_EQ(window->ActiveView()->CurrentBank(), 2);
  ClickMenu(CMD_EDIT_UNDO);
  EXPECT_TRUE(testutil::SameContent(doc.m_imgInf, other));
  pal()->SetDialogs(nullptr);
}

TEST_F(PaletteWindowTest, VisibilityIsKeptInTheStore) {
  for (const bool shown : {true, false}) {
    SCOPED_TRACE(shown);
    pal()->setVisible(shown);
    window->SavePlacement();
    EXPECT_EQ(app->Profile().GetInt("Window\\Pal", "show", -1), shown ? 1 : 0);
    MainWindow restored(*app);
    restored.RestorePlacement();
    restored.show();
    EXPECT_EQ(restored.Palette()->isVisible(), shown);
  }
}

TEST_F(PaletteWindowTest, ClosingTheDocumentDetachesThePanel) {
  Open(testutil::PaletteImage(4, 4, 16));
  ASSERT_TRUE(pal()->Usable());
  messages.answers.push_back(MSG_ID_NO);  // not saved
  ClickMenu(CMD_FILE_CLOSE);
  QApplication::processEvents();
  window->UpdateCommands();
  EXPECT_FALSE(pal()->Usable());
  EXPECT_FALSE(MenuAction(CMD_PAL_SORT)->isEnabled());
  pal()->Grid()->repaint();  // draws an empty grid without a document
}

}  // namespace
