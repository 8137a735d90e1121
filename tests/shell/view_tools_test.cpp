// The drawing tools without a display: effective tool, pointer mapping, drag texts, and the
// pen, line, rectangle, eyedropper and region drags with their history records.
#include "shell/view_tools.h"

#include <gtest/gtest.h>

#include <cstring>

#include "document/quovo_doc.h"
#include "document/quovo_doc_mng.h"
#include "formats/builtin_table.h"
#include "formats/plugin_manager.h"
#include "model/default_colour.h"
#include "support/image_builders.h"
#include "support/scripted_messages.h"

namespace {

// Space gives the hand over any chosen tool, even with Ctrl held. Ctrl turns the drawing tools
// into the eyedropper but leaves zoom and region tools as they are. Without an image no tool
// applies.
TEST(EffectiveTool, ModifiersAndImageDecideTheTool) {
  const struct {
    int chosen;
    bool ctrl, space, image;
    int expected;
  } cases[] = {
      {CMD_TOOL_PEN, false, false, true, CMD_TOOL_PEN},
      {CMD_TOOL_LINE, true, false, true, CMD_TOOL_EYEDROPPER},
      {CMD_TOOL_FILLBOX, true, false, true, CMD_TOOL_EYEDROPPER},
      {CMD_TOOL_ZOOM, true, false, true, CMD_TOOL_ZOOM},      // Ctrl zooms out, still the zoom
      {CMD_TOOL_IMPRCT, true, false, true, CMD_TOOL_IMPRCT},  // Ctrl deletes a region
      {CMD_TOOL_PEN, true, true, true, CMD_TOOL_HAND},        // Space wins
      {CMD_TOOL_ZOOM, false, true, true, CMD_TOOL_HAND},
      {CMD_TOOL_PEN, false, false, false, kToolNone},
  };
  for (const auto& c : cases)
    EXPECT_EQ(EffectiveTool(c.chosen, c.ctrl, c.space, c.image), c.expected)
        << c.chosen << " ctrl " << c.ctrl << " space " << c.space;
}

// Zoom is a percentage, so one image pixel spans 32 screen pixels at 3200 % and half a pixel at 50
// %. For example, y 64.5 / 32 = 2.01 gives 2, and x 3 / 0.5 gives 6. Negative offsets floor: -33 /
// 32 gives -2.
TEST(PointerToImage, FloorsTowardsMinusInfinity) {
  const struct {
    double x, y;
    int zoom;
    CPoint expected;
  } cases[] = {
      {50 + 0.0, 50 + 31.9, 3200, {0, 0}},   {50 + 32.0, 50 + 64.5, 3200, {1, 2}},
      {50 - 1.0, 50 - 0.25, 3200, {-1, -1}},  // truncation would give (0, 0): inside the image
      {50 - 33.0, 50 + 0.0, 3200, {-2, 0}},  {50 + 3.0, 50 + 1.0, 50, {6, 2}},
      {50 - 0.5, 50 + 0.5, 100, {-1, 0}},
  };
  for (const auto& c : cases) {
    const CPoint p = PointerToImage(c.x, c.y, CPoint{50, 50}, c.zoom);
    EXPECT_EQ(p, c.expected) << c.x << "," << c.y << " @" << c.zoom;
  }
  // The layout mapping takes no zoom and floors as well, so -0.5 becomes -1.
  EXPECT_EQ(PointerToLayout(49.5, 50.0, CPoint{50, 50}), (CPoint{-1, 0}));
}

// Line extents count both end pixels and keep the direction. From x 10 to 7 is 4 pixels leftward,
// so -4. A single point is +1 on each axis. SpanText counts inclusively without a sign: 3 to 1
// gives 3. An unknown command id gives empty text, and a fifth line with the index appears once
// penIndex is set.
TEST(DragTexts, CountPixelsWithTheirSign) {
  EXPECT_EQ(LineExtentText({10, 10}, {7, 12}), "⊿X:   -4\n⊿Y:   +3");
  EXPECT_EQ(LineExtentText({5, 5}, {5, 5}), "⊿X:   +1\n⊿Y:   +1");
  EXPECT_EQ(SpanText({3, 4}, {1, 4}), "W：   3 (0003)\nH：   1 (0001)");
  EXPECT_EQ(SizeText(300, 15), "W： 300 (012C)\nH：  15 (000F)");
  EXPECT_EQ(ToolCommandText(CMD_TOOL_PEN), "ペンツール\nペン");
  EXPECT_EQ(ToolCommandText(12345), "");
  ToolState pen;
  pen.pen = RGBA{255, 16, 0, 128};
  EXPECT_EQ(PenColourText(pen), "255(FF)\n 16(10)\n  0(00)\n128(80)");
  pen.penIndex = 200;
  EXPECT_EQ(PenColourText(pen), "255(FF)\n 16(10)\n  0(00)\n128(80)\n200(C8)");
}

// The fixture loads the built-in plugins, adds one document and gives it a 16×16 direct image. The
// members are declared as messages, plugins, docs because each constructor takes references to the
// earlier ones, and members are initialised in declaration order.
class ToolDragTest : public ::testing::Test {
 protected:
  ToolDragTest() : plugins("", &messages), docs(plugins, messages) {
    plugins.Scan(BuiltinPlugins());
    doc = docs.AddDocument();
    doc->m_imgInf = testutil::DirectImage(16, 16);
  }
  CImgInf& Img() { return doc->m_imgInf; }
  RGBA Pixel(int x, int y, int level = 0) {
    RGBA c;
    EXPECT_TRUE(Img().GetPixel(level, x, y, 0, c));
    return c;
  }
  // Pixels of level 0 that differ from `before`.
  int Changed(const CImgInf& before) {
    int n = 0;
    const CImgDatIf& a = before.m_aryImg[0];
    const CImgDatIf& b = Img().m_aryImg[0];
    // Only the first four bytes of each cell are compared, and `before` supplies the dimensions,
    // so both images must share level 0's size.
    for (int y = 0; y < a.m_nHeight; ++y)
      for (int x = 0; x < a.m_nWidth; ++x) n += std::memcmp(a.Cell(x, y), b.Cell(x, y), 4) != 0;
    return n;
  }

  ScriptedMessageBox messages;
  CPluginMng plugins;
  CQuovoDocMng docs;
  CQuovoDoc* doc = nullptr;
  ToolState tools;
};

// The press opens a history record and the release closes it, leaving one undo step named ペン. Undo
// restores the pixels and clears the modified flag.
TEST_F(ToolDragTest, APenClickSetsOnePixelInOneUndoStep) {
  CToolDrag pen(*doc, tools);
  tools.pen = RGBA{250, 1, 2, 255};
  const CImgInf before = Img();
  ASSERT_TRUE(pen.Press(CMD_TOOL_PEN, ToolView{0, 0, 100}, {3, 4}, false));
  EXPECT_TRUE(doc->m_histMng.IsOpen());
  pen.Release({3, 4});
  EXPECT_EQ(Changed(before), 1);
  EXPECT_EQ(Pixel(3, 4), (RGBA{250, 1, 2, 255}));
  EXPECT_FALSE(doc->m_histMng.IsOpen());
  EXPECT_EQ(doc->m_histMng.UndoSteps(), 1);
  EXPECT_EQ(doc->m_histMng.Current()->m_strName, "ペン");
  EXPECT_TRUE(doc->IsModified());
  doc->Undo();
  EXPECT_EQ(Changed(before), 0);
  EXPECT_FALSE(doc->IsModified());
}

TEST_F(ToolDragTest, APenStrokeIsOneRecordThatUndoesAndRedoesWhole) {
  CToolDrag pen(*doc, tools);
  tools.pen = RGBA{9, 9, 9, 255};
  const CImgInf before = Img();
  ASSERT_TRUE(pen.Press(CMD_TOOL_PEN, ToolView{0, 0, 200}, {0, 0}, false));
  pen.Move({1, 1});    // same pixel at 200 %: nothing new
  pen.Move({10, 0});   // pixel (5, 0)
  pen.Move({10, 10});  // pixel (5, 5)
  pen.Release({10, 10});
  // The stroke joins its points: (0,0) to (5,0) covers x 0..5 (6 pixels), and (5,0) to (5,5) adds
  // y 1..5 (5 pixels).
  EXPECT_EQ(Changed(before), 6 + 5);
  EXPECT_EQ(Pixel(5, 5), tools.pen);
  const CImgInf drawn = Img();
  EXPECT_EQ(doc->m_histMng.UndoSteps(), 1);
  doc->Undo();
  EXPECT_EQ(Changed(before), 0);
  doc->Redo();
  EXPECT_TRUE(testutil::SameContent(Img(), drawn));
}

// Each case takes a fresh document, so its record is the only undo step. The move to (9,9) is
// ignored at the release, so (1,1) to (4,3) decides. The line covers 4 pixels along its longer
// axis, the outline covers 4×3 minus the 2 inner pixels (10), and the fill covers all 12.
TEST_F(ToolDragTest, LineAndRectanglesDrawAtTheReleaseInOneNamedRecord) {
  const struct {
    int tool;
    const char* name;
    int changed;  // from (1, 1) to (4, 3)
  } cases[] = {
      {CMD_TOOL_LINE, "ライン", 4},
      {CMD_TOOL_BOX, "四角ライン", 10},
      {CMD_TOOL_FILLBOX, "四角塗り潰し", 12},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    doc = docs.AddDocument();
    doc->m_imgInf = testutil::DirectImage(16, 16);
    CToolDrag d(*doc, tools);
    const CImgInf before = Img();
    ASSERT_TRUE(d.Press(c.tool, ToolView{0, 0, 100}, {1, 1}, false));
    d.Move({9, 9});
    EXPECT_EQ(Changed(before), 0) << "nothing is drawn while dragging";
    EXPECT_FALSE(d.InfoText().empty());
    d.Release({4, 3});
    EXPECT_EQ(d.InfoText(), "");
    EXPECT_EQ(Changed(before), c.changed);
    EXPECT_EQ(doc->m_histMng.UndoSteps(), 1);
    EXPECT_EQ(doc->m_histMng.Current()->m_strName, c.name);
    const CImgInf drawn = Img();
    doc->Undo();
    EXPECT_EQ(Changed(before), 0);
    doc->Redo();
    EXPECT_TRUE(testutil::SameContent(Img(), drawn));
  }
}

// The drag text matches LineExtentText of the press point and the current point.
TEST_F(ToolDragTest, TheLineShowsSignedExtentsWhileDragging) {
  CToolDrag d(*doc, tools);
  ASSERT_TRUE(d.Press(CMD_TOOL_LINE, ToolView{0, 0, 100}, {10, 10}, false));
  d.Move({7, 12});
  EXPECT_EQ(d.InfoText(), "⊿X:   -4\n⊿Y:   +3");
}

// The pen index goes into the cell's first byte whatever the channel is, and a negative penIndex
// writes 0.
TEST_F(ToolDragTest, PaletteImagesDrawThePenIndexOnAllChannels) {
  doc->m_imgInf = testutil::PaletteImage(8, 8, 16);
  tools.channel = CMD_DRAWCH_ALPHA;  // ignored for palette images
  const struct {
    int penIndex;
    uint8_t cell;
  } cases[] = {{5, 5}, {-1, 0}};
  for (const auto& c : cases) {
    tools.penIndex = c.penIndex;
    CToolDrag d(*doc, tools);
    ASSERT_TRUE(d.Press(CMD_TOOL_PEN, ToolView{0, 0, 100}, {2, 3}, false));
    d.Release({2, 3});
    EXPECT_EQ(Img().Img(0)->Cell(2, 3)[0], c.cell);
  }
}

// The press is still accepted, but with no alpha channel nothing is drawn, so no record stays open
// and the document stays unmodified.
TEST_F(ToolDragTest, AlphaChannelOfAnImageWithoutAlphaDrawsNothingAndRecordsNothing) {
  tools.channel = CMD_DRAWCH_ALPHA;
  const CImgInf before = Img();
  CToolDrag d(*doc, tools);
  ASSERT_TRUE(d.Press(CMD_TOOL_PEN, ToolView{0, 0, 100}, {2, 3}, false));
  d.Release({2, 3});
  EXPECT_EQ(Changed(before), 0);
  EXPECT_EQ(doc->m_histMng.UndoSteps(), 0);
  EXPECT_FALSE(doc->IsModified());
}

// x -1 is left of the image and x 16 is just past its right edge. The eyedropper there reports
// nothing picked and leaves the pen as it was.
TEST_F(ToolDragTest, OutsideTheImageNothingIsDrawnOrPicked) {
  CToolDrag d(*doc, tools);
  const CImgInf before = Img();
  ASSERT_TRUE(d.Press(CMD_TOOL_PEN, ToolView{0, 0, 100}, {-1, 3}, false));
  d.Release({-1, 3});
  EXPECT_EQ(Changed(before), 0);
  EXPECT_EQ(doc->m_histMng.UndoSteps(), 0);
  const RGBA pen = tools.pen;
  ASSERT_TRUE(d.Press(CMD_TOOL_EYEDROPPER, ToolView{0, 0, 100}, {16, 0}, false));
  EXPECT_FALSE(d.Picked());
  EXPECT_EQ(tools.pen, pen);
}

// ScopedOpaqueAlpha makes 128 the alpha given to pixels without an alpha channel while it lives.
// The same drag object is reused after the image is swapped, so each press reads the document's
// current image.
TEST_F(ToolDragTest, TheEyedropperTakesColourAndIndex) {
  ScopedOpaqueAlpha opaque(128);
  CToolDrag d(*doc, tools);
  tools.penIndex = 7;
  // Direct image without alpha: the opaque alpha value, no index.
  ASSERT_TRUE(d.Press(CMD_TOOL_EYEDROPPER, ToolView{0, 0, 100}, {2, 1}, false));
  RGBA expected = Pixel(2, 1);
  expected.a = 128;
  EXPECT_EQ(tools.pen, expected);
  EXPECT_EQ(tools.penIndex, -1);
  // Picks again on every move.
  d.Move({3, 1});
  expected = Pixel(3, 1);
  expected.a = 128;
  EXPECT_EQ(tools.pen, expected);
  d.Release({3, 1});
  // Palette image: the entry's colour and its index.
  doc->m_imgInf = testutil::PaletteImage(8, 8, 16);
  ASSERT_TRUE(d.Press(CMD_TOOL_EYEDROPPER, ToolView{0, 0, 100}, {4, 5}, false));
  const uint8_t index = Img().Img(0)->Cell(4, 5)[0];
  EXPECT_EQ(tools.penIndex, index);
  EXPECT_EQ(tools.pen.r, Img().Pal(0)->m_pCol[index].r);
}

// A press creates a pending region of at least 15×15 (half 7), and a side is 2×half+1. Once the
// drag widens one axis beyond the minimum, both axes follow the pointer: x 0 gives half 8 and y 9
// gives half 1, so 17×3.
TEST_F(ToolDragTest, ARegionIsCreatedSizedAndRecorded) {
  CToolDrag d(*doc, tools);
  ASSERT_TRUE(d.Press(CMD_TOOL_IMPRCT, ToolView{0, 0, 100}, {8, 8}, false));
  EXPECT_TRUE(d.HasPending());
  EXPECT_EQ(d.InfoText(), SizeText(15, 15));
  d.Move({30, 9});  // the corner is clamped into the level: x 15
  EXPECT_EQ(d.Pending().halfW, 7);
  EXPECT_EQ(d.Pending().halfH, 7);  // not enlarged on y: keeps the minimum
  d.Move({0, 9});                   // enlarged: the minimum no longer holds on either axis
  EXPECT_EQ(d.Pending().halfW, 8);
  EXPECT_EQ(d.Pending().halfH, 1);
  EXPECT_EQ(d.InfoText(), SizeText(17, 3));
  EXPECT_EQ(Img().m_impRct.Count(), 0) << "the table changes at the release";
  d.Release({0, 9});
  ASSERT_EQ(Img().m_impRct.Count(), 1);
  EXPECT_EQ(Img().m_impRct[0].x, 8);
  EXPECT_EQ(Img().m_impRct[0].halfW, 8);
  EXPECT_EQ(doc->m_histMng.Current()->m_strName, "重要領域の作成");
  doc->Undo();
  EXPECT_EQ(Img().m_impRct.Count(), 0);
}

// With kMaxImpRects regions the press is refused. It returns false, sets Refused, and leaves the
// table and history untouched.
TEST_F(ToolDragTest, AFullRegionTableRefusesAndRecordsNothing) {
  for (int i = 0; i < kMaxImpRects; ++i) Img().m_impRct.Add();
  CToolDrag d(*doc, tools);
  EXPECT_FALSE(d.Press(CMD_TOOL_IMPRCT, ToolView{0, 0, 100}, {8, 8}, false));
  EXPECT_TRUE(d.Refused());
  EXPECT_EQ(Img().m_impRct.Count(), kMaxImpRects);
  EXPECT_EQ(doc->m_histMng.UndoSteps(), 0);
}

// A Ctrl press returns false whether or not it deletes, so the result shows up in the table and
// history. At 400 %, the 16-screen-pixel reach is 4 image pixels: (15,15) misses the region at
// (3,3) and (5,5) hits it.
TEST_F(ToolDragTest, CtrlClickDeletesTheRegionUnderThePointerAndUndoRestoresIt) {
  Img().m_impRct.Add();
  Img().m_impRct[0].x = 3;
  Img().m_impRct[0].y = 3;
  const CImpRctAry table = Img().m_impRct;
  CToolDrag d(*doc, tools);
  // Far from the region (beyond 16 screen pixels at 400 %: 4 pixels): nothing.
  EXPECT_FALSE(d.Press(CMD_TOOL_IMPRCT, ToolView{0, 0, 400}, {4 * 15, 4 * 15}, true));
  EXPECT_EQ(doc->m_histMng.UndoSteps(), 0);
  EXPECT_FALSE(d.Press(CMD_TOOL_IMPRCT, ToolView{0, 0, 400}, {4 * 5, 4 * 5}, true));
  EXPECT_EQ(Img().m_impRct.Count(), 0);
  EXPECT_EQ(doc->m_histMng.Current()->m_strName, "重要領域の削除");
  doc->Undo();
  EXPECT_TRUE(Img().m_impRct == table);
}

// On an empty table nothing is deleted and no record is made.
TEST_F(ToolDragTest, DeleteAllIsOneRecordAndNeedsRegions) {
  EXPECT_FALSE(DeleteAllImpRct(*doc));
  EXPECT_EQ(doc->m_histMng.UndoSteps(), 0);
  Img().m_impRct.Add();
  Img().m_impRct.Add();
  const CImpRctAry table = Img().m_impRct;
  ASSERT_TRUE(DeleteAllImpRct(*doc));
  EXPECT_EQ(Img().m_impRct.Count(), 0);
  EXPECT_EQ(doc->m_histMng.Current()->m_strName, "重要領域を全て削除");
  doc->Undo();
  EXPECT_TRUE(Img().m_impRct == table);
  doc->Redo();
  EXPECT_EQ(Img().m_impRct.Count(), 0);
}

// End closes the pen's open record and keeps its pixels, and later moves and releases on that drag
// change nothing. For line and region drags, End drops the pending shape without drawing or
// recording and leaves the drag inactive.
TEST_F(ToolDragTest, EndingADragClosesItsRecordAndDropsWhatIsPending) {
  // Pen: what was drawn stays, as one closed record; a later release does nothing.
  CToolDrag pen(*doc, tools);
  ASSERT_TRUE(pen.Press(CMD_TOOL_PEN, ToolView{0, 0, 100}, {1, 1}, false));
  pen.Move({4, 1});
  pen.End();
  EXPECT_FALSE(doc->m_histMng.IsOpen());
  EXPECT_EQ(doc->m_histMng.UndoSteps(), 1);
  const CImgInf drawn = Img();
  pen.Move({4, 9});
  pen.Release({4, 9});
  EXPECT_TRUE(testutil::SameContent(Img(), drawn));
  EXPECT_EQ(doc->m_histMng.UndoSteps(), 1);
  // Line and region: nothing drawn, nothing added, nothing recorded.
  for (int tool : {CMD_TOOL_LINE, CMD_TOOL_IMPRCT}) {
    CToolDrag d(*doc, tools);
    ASSERT_TRUE(d.Press(tool, ToolView{0, 0, 100}, {1, 1}, false));
    d.Move({9, 9});
    d.End();
    EXPECT_FALSE(d.Active());
    EXPECT_EQ(d.InfoText(), "");
    EXPECT_TRUE(testutil::SameContent(Img(), drawn));
    EXPECT_EQ(Img().m_impRct.Count(), 0);
    EXPECT_EQ(doc->m_histMng.UndoSteps(), 1);
  }
}

// With IMG_ALL, layout x 9 lies in level 1, which starts at x 8, so level 1's pixel (1,2) is
// painted.
TEST_F(ToolDragTest, AllLevelsDrawThroughTheSideBySideLayout) {
  doc->m_imgInf = testutil::DirectImage(8, 8, 2);  // level 1 (4 x 4) sits at x 8..11
  CToolDrag d(*doc, tools);
  tools.pen = RGBA{1, 2, 3, 255};
  ASSERT_TRUE(d.Press(CMD_TOOL_PEN, ToolView{IMG_ALL, 0, 100}, {9, 2}, false));
  d.Release({9, 2});
  EXPECT_EQ(Pixel(1, 2, 1), tools.pen);
  EXPECT_EQ(doc->m_histMng.UndoSteps(), 1);
}

}  // namespace
