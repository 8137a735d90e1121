// Palette editing on a document: moves keep the picture, paste and drops, every value and
// order edit with its undo and redo, unify, deletion and the colour count.
#include "editing/pal_edit.h"

#include <functional>

#include "edit_fixture.h"
#include "editing/pal_panel.h"
#include "model/clip_blocks.h"
#include "support/image_builders.h"

namespace {

using testutil::EditFixture;
using testutil::Rendering;

// Uses the shared fixture unchanged.
class PalEdit : public EditFixture {};

TEST_F(PalEdit, MoveToInsertionPointKeepsThePicture) {
  // Two banks and two levels, so the move must rewrite every bank and every level.
  Open(testutil::PaletteImage(16, 8, 16, 2, 2));
  const std::vector<RGBA> view0 = Rendering(Img(), 0), view1 = Rendering(Img(), 1);
  const CImgInf old = Img();
  const auto before = Bytes();
  Select({2, 5});
  // Moving the selected 2 and 5 to insertion point 0 puts them first in their order, with the rest
  // following in theirs.
  ASSERT_TRUE(PalMoveColours(panel, 0));
  const int order[] = {2, 5, 0, 1, 3, 4, 6, 7};
  // Only the first 8 entries are checked, since the moved ones all lie below 8.
  for (int i = 0; i < 8; ++i)
    for (int k = 0; k < 2; ++k)
      EXPECT_EQ(Img().m_aryPal[size_t(k)].m_pCol[i], old.m_aryPal[size_t(k)].m_pCol[order[i]]);
  for (int k = 0; k < 2; ++k) {
    const auto& p = Img().m_aryImg[size_t(k)];
    const auto& q = old.m_aryImg[size_t(k)];
    // Each pixel takes two bytes and the first is the index. Pixels that used entry 2 must now use
    // 0.
    for (size_t i = 0; i < p.PixelCount(); ++i)
      if (q.m_pData[i * 2] == 2) {
        EXPECT_EQ(p.m_pData[i * 2], 0);
      }
  }
  // Entries and pixel indices moved together, so each level still renders the same colours.
  EXPECT_EQ(Rendering(Img(), 0), view0);
  EXPECT_EQ(Rendering(Img(), 1), view1);
  // The selection follows the moved colours to 0 and 1.
  EXPECT_EQ(panel.Sel().Count(), 2);
  EXPECT_TRUE(panel.Sel().IsSelected(0) && panel.Sel().IsSelected(1));
  EXPECT_EQ(doc->m_histMng.Current()->m_strName, "パレットカラーの移動");
  ExpectUndoRedo(before, 0);
  doc->Undo();
  // Undo also gives back the selection from before the move.
  EXPECT_TRUE(panel.Sel().IsSelected(2) && panel.Sel().IsSelected(5));
}

TEST_F(PalEdit, PasteTenColoursAt250WritesSix) {
  Open(testutil::PaletteImage(4, 4, 256));
  // The source has 32 colours, and the block takes ten of them, 10 to 19.
  CImgInf other = testutil::PaletteImage(2, 2, 32, 1, 1, true);
  CColSel ten(32);
  ten.SetRange(10, 19, true);
  ClipBytes block;
  ASSERT_TRUE(BuildPalBlock(other, 0, &ten, block));
  const auto before = Bytes();
  const uint8_t alpha250 = Img().m_aryPal[0].m_pCol[250].a;
  Select({250});
  // Only entries 250 to 255 exist, so six colours are written and the count stays at 256.
  ASSERT_TRUE(PalPasteColours(panel, block.data(), block.size()));
  for (int k = 0; k < 6; ++k) {
    const RGBA src = other.m_aryPal[0].m_pCol[10 + k];
    const RGBA got = Img().m_aryPal[0].m_pCol[250 + k];
    // Alpha is masked out because only RGB is compared here.
    EXPECT_EQ((RGBA{got.r, got.g, got.b, 0}), (RGBA{src.r, src.g, src.b, 0})) << k;
  }
  EXPECT_EQ(Img().m_aryPal[0].m_pCol[250].a, alpha250);  // no alpha channel: alpha not written
  EXPECT_EQ(Img().GetColNum(0), 256);
  // The selection covers exactly the entries that were written.
  EXPECT_EQ(panel.Sel().Count(), 6);
  EXPECT_EQ(panel.Sel().First(), 250);
  EXPECT_EQ(panel.Sel().Last(), 255);
  ExpectUndoRedo(before, 0);
}

TEST_F(PalEdit, DropCopyAndRefusedBlocks) {
  Open(testutil::PaletteImage(4, 4, 16, 1, 1, true));
  ClipBytes block;
  CImgInf other = testutil::PaletteImage(2, 2, 16, 1, 1, false);
  ASSERT_TRUE(BuildPalBlock(other, 0, nullptr, block));
  const auto before = Bytes();
  // Dropping at 14 on 16 colours fits two block colours: block entry 0 goes to 14 and entry 1 to
  // 15.
  ASSERT_TRUE(PalDropCopyColours(panel, block.data(), block.size(), 14));
  // With an alpha channel a block without alpha gives the opaque alpha value.
  EXPECT_EQ(Img().m_aryPal[0].m_pCol[15], (RGBA{other.m_aryPal[0].m_pCol[1].r, other.m_aryPal[0].m_pCol[1].g,
                                                other.m_aryPal[0].m_pCol[1].b, 255}));
  EXPECT_EQ(doc->m_histMng.Current()->m_strName, "パレットカラーのコピー");
  ExpectUndoRedo(before, 0);
  const int steps = doc->m_histMng.StepCount();
  ClipBytes bad = block;
  bad[12] = 0;  // no colours
  // The emptied block is refused.
  EXPECT_FALSE(PalPasteColours(panel, bad.data(), bad.size()));
  // 16 is past the last entry, 15.
  EXPECT_FALSE(PalDropCopyColours(panel, block.data(), block.size(), 16));
  // Neither refusal records a step.
  EXPECT_EQ(doc->m_histMng.StepCount(), steps);
}

// One table row: a trace name, the entries selected before the edit, the edit itself, and the
// history name it must record.
struct EditCase {
  const char* name;
  std::vector<int> selection;
  std::function<bool(CPalPanelModel&)> edit;
  const char* record;
};

// Every recorded palette edit: it changes the content, names its record, and undo and redo give
// back the bytes before and after it exactly (all 256 entries of every bank and every pixel).
TEST_F(PalEdit, EveryEditUndoesAndRedoesByteForByte) {
  const EditCase cases[] = {
      {"colour change",
       {1, 4},
       [](CPalPanelModel& p) {
         // Writes one colour over the selected entries 1 and 4.
         return PalChangeColour(p, RGBA{1, 2, 3, 4});
       },
       "パレットカラーの変更"},
      {"tone",
       {0, 1, 2},
       [](CPalPanelModel& p) { return PalToneAdjust(p, 40, -20, 10); },
       "選択カラーの色調調整"},
      {"gradient",
       {2, 3, 4, 5},
       [](CPalPanelModel& p) {
         return PalGradient(p, RGBA{0, 0, 0, 0}, RGBA{255, 255, 255, 255}, 0.5, 1);
       },
       "グラデーション"},
      {"sort luminance",
       {},
       [](CPalPanelModel& p) {
         return PalSort(p, {PALSORT_LUMINANCE, 20, 3, true});
       },
       "ソート"},
      {"sort rgb",
       {3, 8, 9},
       [](CPalPanelModel& p) {
         return PalSort(p, {PALSORT_RGB, 20, 3, true});
       },
       "ソート"},
      {"sort hue",
       {},
       [](CPalPanelModel& p) {
         return PalSort(p, {PALSORT_HUESPLIT, 5, 3, true});
       },
       "ソート"},
      {"sort alpha",
       {},
       [](CPalPanelModel& p) {
         return PalSort(p, {PALSORT_ALPHA, 20, 3, true});
       },
       "ソート"},
      {"sort frequency",
       {},
       [](CPalPanelModel& p) {
         return PalSort(p, {PALSORT_FREQUENCY, 20, 3, false});
       },
       "ソート"},
      {"reverse",
       {1, 3, 4, 9},
       [](CPalPanelModel& p) { return PalReverse(p); },
       "パレットカラーの並びを反転"},
      {"rotate all banks",
       {1, 3, 4},
       [](CPalPanelModel& p) { return PalRotate(p, 1, false); },
       "ローテートシフト"},
      {"rotate this bank",
       {1, 3, 4},
       [](CPalPanelModel& p) { return PalRotate(p, -2, true); },
       "ローテートシフト"},
      {"delete",
       {0, 7},
       [](CPalPanelModel& p) { return PalDeleteColours(p, {}, 32848); },
       "選択カラーを削除"},
      {"delete to index",
       {3},
       [](CPalPanelModel& p) {
         return PalDeleteColours(p, {1, 2}, 32848);
       },
       "選択カラーを削除"},
      {"more colours",
       {},
       [](CPalPanelModel& p) { return PalSetColourCount(p, 20, {}); },
       "パレットカラー数の変更"},
      {"fewer colours",
       {},
       [](CPalPanelModel& p) { return PalSetColourCount(p, 5, {}); },
       "パレットカラー数の変更"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case gets a fresh document, so its history and content start clean.
    doc = docs.AddDocument();
    // Three banks with bank 1 shown; ExpectUndoRedo then checks that undo shows bank 1 again.
    Open(testutil::PaletteImage(12, 7, 12, 3, 2, true), 1);
    // A non-opaque alpha in the shown bank means undo must give back alpha as well as RGB.
    Img().m_aryPal[1].m_pCol[3].a = 17;
    const auto before = Bytes();
    // The selection is set without an anchor, unlike in Select. An empty list leaves nothing
    // selected.
    CColSel s(panel.ColNum());
    for (int e : c.selection) s.Set(e);
    panel.SetSelection(s);
    ASSERT_TRUE(c.edit(panel));
    EXPECT_EQ(doc->m_histMng.Current()->m_strName, c.record);
    ExpectUndoRedo(before, 1);
  }
}

TEST_F(PalEdit, RotateOfOneBankKeepsPixelsAndOtherBanks) {
  Open(testutil::PaletteImage(8, 8, 8, 2), 1);
  const CImgInf old = Img();
  Select({1, 3, 4});
  // Within bank 1 each selected entry moves one selected slot on and the last wraps to the first:
  // 1 goes to 3, 3 to 4, and 4 to 1.
  ASSERT_TRUE(PalRotate(panel, 1, true));
  // The pixels of level 0 and bank 0's entries are left alone.
  EXPECT_EQ(testutil::Bytes(Img().m_aryImg[0]), testutil::Bytes(old.m_aryImg[0]));
  EXPECT_EQ(Img().m_aryPal[0].m_pCol[3], old.m_aryPal[0].m_pCol[3]);
  EXPECT_EQ(Img().m_aryPal[1].m_pCol[3], old.m_aryPal[1].m_pCol[1]);
  EXPECT_EQ(Img().m_aryPal[1].m_pCol[1], old.m_aryPal[1].m_pCol[4]);
  // A shift of 0 is refused, as is 3 with three selected entries.
  EXPECT_FALSE(PalRotate(panel, 0, true));
  EXPECT_FALSE(PalRotate(panel, 3, true));  // beyond n - 1
}

TEST_F(PalEdit, UnifyOverThreeSevenNine) {
  CImgInf img = testutil::PaletteImage(16, 4, 12);
  // Entries 3, 7 and 9 share one colour, so 7 and 9 are duplicates of 3.
  for (int e : {3, 7, 9}) img.m_aryPal[0].m_pCol[e] = RGBA{5, 6, 7, 255};
  Open(std::move(img));
  const auto before = Bytes();
  const std::vector<RGBA> view = Rendering(Img(), 0);
  // Returns 2, the number of duplicates whose pixels were moved onto entry 3.
  EXPECT_EQ(PalUnify(panel, {}), 2);
  CColSel used(256);
  // MarkUsed selects every index that some pixel uses.
  Img().MarkUsed(used);
  EXPECT_FALSE(used.IsSelected(7));
  EXPECT_FALSE(used.IsSelected(9));
  EXPECT_TRUE(used.IsSelected(3));
  EXPECT_EQ(panel.Sel().Count(), 2);
  // The now unused duplicates are left selected.
  EXPECT_TRUE(panel.Sel().IsSelected(7) && panel.Sel().IsSelected(9));
  EXPECT_EQ(Rendering(Img(), 0), view);
  ExpectUndoRedo(before, 0);
  // The entries still hold the colour, so a second run unifies them again.
  EXPECT_EQ(PalUnify(panel, {}), 2);
  // With the candidates limited to a selection without duplicates there is nothing to do.
  Select({1, 2});
  PalUnifyPrm onlySel;
  onlySel.selectionOnly = true;
  const int steps = doc->m_histMng.StepCount();
  // Returns 0 and records no step.
  EXPECT_EQ(PalUnify(panel, onlySel), 0);
  EXPECT_EQ(doc->m_histMng.StepCount(), steps);
}

TEST_F(PalEdit, DeletingEverythingKeepsEntryZero) {
  Open(testutil::PaletteImage(8, 8, 16, 2));
  const RGBA first0 = Img().m_aryPal[0].m_pCol[0], first1 = Img().m_aryPal[1].m_pCol[0];
  PalSelectAll(panel);
  EXPECT_EQ(panel.Sel().Count(), 16);
  // Deleting all 16 is cut back so that one entry remains. Pixels use the deleted entries, so a
  // replacement is needed.
  EXPECT_EQ(PalDeleteRemaining(panel), 1);
  EXPECT_TRUE(PalDeleteNeedsReplacement(panel));
  EXPECT_FALSE(PalDeleteColours(panel, {1, 1}, 32848));  // index outside 0..0
  // Index 0 is the only valid replacement: every pixel points to it and both banks shrink to one
  // colour.
  ASSERT_TRUE(PalDeleteColours(panel, {1, 0}, 32848));
  EXPECT_EQ(Img().GetColNum(0), 1);
  EXPECT_EQ(Img().GetColNum(1), 1);
  EXPECT_EQ(Img().m_aryPal[0].m_pCol[0], first0);
  EXPECT_EQ(Img().m_aryPal[1].m_pCol[0], first1);
  for (size_t i = 0; i < Img().m_aryImg[0].PixelCount(); ++i) EXPECT_EQ(Img().m_aryImg[0].m_pData[i * 2], 0);
  EXPECT_EQ(panel.ColNum(), 1);
  // The selection empties because nothing selected survives.
  EXPECT_EQ(panel.Sel().Count(), 0);
}

TEST_F(PalEdit, DeleteReplacesWithTheNearestKeptColour) {
  CImgInf img = testutil::PaletteImage(4, 1, 4);
  // Black, near-white, dark grey and light grey. Pixel x uses entry x.
  const RGBA cols[] = {{0, 0, 0, 255}, {250, 250, 250, 255}, {10, 10, 10, 255}, {240, 240, 240, 255}};
  for (int i = 0; i < 4; ++i) img.m_aryPal[0].m_pCol[i] = cols[i];
  for (int x = 0; x < 4; ++x) img.m_aryImg[0].Cell(x, 0)[0] = uint8_t(x);
  Open(std::move(img));
  Select({2, 3});
  // Each pixel of a deleted entry goes to the nearest kept colour.
  ASSERT_TRUE(PalDeleteColours(panel, {}, 32848));
  const uint8_t* px = Img().m_aryImg[0].m_pData;
  EXPECT_EQ(px[0], 0);
  EXPECT_EQ(px[2], 1);
  EXPECT_EQ(px[4], 0);  // 10,10,10 -> black
  EXPECT_EQ(px[6], 1);  // 240 -> 250
}

TEST_F(PalEdit, ColourCountUpAndDown) {
  Open(testutil::PaletteImage(4, 4, 16, 2));
  // Both banks grow from 16 to 20, the new entries get the default colour, and they become the
  // selection.
  ASSERT_TRUE(PalSetColourCount(panel, 20, {}));
  for (int k = 0; k < 2; ++k)
    for (int i = 16; i < 20; ++i) EXPECT_EQ(Img().m_aryPal[size_t(k)].m_pCol[i], DefaultColour());
  EXPECT_EQ(panel.ColNum(), 20);
  EXPECT_EQ(panel.Sel().Count(), 4);
  EXPECT_EQ(panel.Sel().First(), 16);
  // Back to 16: nothing uses 16..19, so no replacement is asked for.
  panel.SetSelection(CColSel(20));
  CColSel high(20);
  high.SetRange(16, 19, true);
  panel.SetSelection(high);
  EXPECT_FALSE(PalDeleteNeedsReplacement(panel));
  // Both banks shrink back to 16; bank 1 is checked here.
  ASSERT_TRUE(PalSetColourCount(panel, 16, {}));
  EXPECT_EQ(Img().GetColNum(1), 16);
  // An unchanged count is refused, and so is 257.
  EXPECT_FALSE(PalSetColourCount(panel, 16, {}));
  EXPECT_FALSE(PalSetColourCount(panel, 257, {}));
}

TEST_F(PalEdit, SelectionCommands) {
  CImgInf img = testutil::PaletteImage(2, 1, 8);
  // Pixels use only entries 1 and 6.
  img.m_aryImg[0].Cell(0, 0)[0] = 1;
  img.m_aryImg[0].Cell(1, 0)[0] = 6;
  img.m_aryPal[0].m_pCol[4] = img.m_aryPal[0].m_pCol[1];
  // Entry 4 has entry 1's RGB but a different alpha.
  img.m_aryPal[0].m_pCol[4].a = 3;
  Open(std::move(img));
  PalSelectAll(panel);
  EXPECT_EQ(panel.Sel().Count(), 8);
  // The six entries no pixel uses are selected.
  ASSERT_TRUE(PalSelectUnused(panel));
  EXPECT_EQ(panel.Sel().Count(), 6);
  EXPECT_FALSE(panel.Sel().IsSelected(1) || panel.Sel().IsSelected(6));
  // Inverting leaves only the used entries, 1 and 6.
  PalSelectInvert(panel);
  EXPECT_EQ(panel.Sel().Count(), 2);
  Select({1});
  // With argument 0, entry 4 counts as the same colour as entry 1 despite its alpha.
  ASSERT_TRUE(PalSelectSameColour(panel, 0));
  EXPECT_EQ(panel.Sel().Count(), 2);
  Select({1});
  // With argument 2 it does not, so only entry 1 stays selected.
  ASSERT_TRUE(PalSelectSameColour(panel, 2));
  EXPECT_EQ(panel.Sel().Count(), 1);
}

TEST_F(PalEdit, CommandsOutsideTheirConditionsRecordNothing) {
  Open(testutil::PaletteImage(4, 4, 16));
  const auto before = Bytes();
  Select({1, 2});
  // Two selected entries are refused for a gradient, and one for reverse.
  EXPECT_FALSE(PalGradient(panel, RGBA{}, RGBA{}, 0, 0));
  Select({1});
  EXPECT_FALSE(PalReverse(panel));
  Select({});
  // With nothing selected, both change and move are refused.
  EXPECT_FALSE(PalChangeColour(panel, RGBA{}));
  EXPECT_FALSE(PalMoveColours(panel, 0));
  EXPECT_EQ(Bytes(), before);
  EXPECT_EQ(doc->m_histMng.StepCount(), 0);
  // A direct image has no palette to edit.
  Open(testutil::DirectImage(4, 4));
  // Even a sort with default parameters is refused.
  EXPECT_FALSE(PalSort(panel, {}));
  EXPECT_EQ(doc->m_histMng.StepCount(), 0);
}

}  // namespace
