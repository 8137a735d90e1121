// Bank commands on a document: delete, count, insert and overwrite copies, moves (a bank keeps
// its own colour count through all of them and their undo), and bank files through the plug-ins.
#include "editing/bank_edit.h"

#include "edit_fixture.h"
#include "editing/pal_cmd_names.h"
#include "formats/filter_list.h"
#include "formats/host_result.h"
#include "support/temp_dir.h"

namespace {

using testutil::EditFixture;

// Banks tells banks apart by their entry 0, and Tags reads those marks back so that a test can
// check the whole bank order with one vector comparison.
class BankEdit : public EditFixture {
 protected:
  // Banks whose entry 0 tells them apart: bank k's entry 0 is (k, k, k).
  static CImgInf Banks(int count, int colours = 16) {
    CImgInf img = testutil::PaletteImage(4, 4, colours, count);
    // Only entry 0 is overwritten and the builder's other entries stay as they were. The tag is a
    // uint8_t, so tags stay distinct only up to 256 banks; the tests use at most 100.
    for (int k = 0; k < count; ++k)
      img.m_aryPal[size_t(k)].m_pCol[0] = RGBA{uint8_t(k), uint8_t(k), uint8_t(k), 255};
    return img;
  }
  // The red channel of entry 0 holds the index the bank had when Banks built it, so after a delete
  // or move it still names the bank's original position.
  int Tag(int bank) { return Img().m_aryPal[size_t(bank)].m_pCol[0].r; }
  std::vector<int> Tags() {
    std::vector<int> t;
    // Each bank's tag in current order. For example, deleting bank 2 of five gives {0, 1, 3, 4}.
    for (int k = 0; k < Img().PalNum(); ++k) t.push_back(Tag(k));
    return t;
  }
};

TEST_F(BankEdit, DeleteBankTwoOfFiveAndUndo) {
  Open(Banks(5), 2);
  const auto before = Bytes();
  // The shown index stays at 2, which now holds the former bank 3.
  ASSERT_TRUE(BankDeleteCurrent(panel));
  EXPECT_EQ(Tags(), (std::vector<int>{0, 1, 3, 4}));
  EXPECT_EQ(panel.CurBank(), 2);
  EXPECT_EQ(Tag(panel.CurBank()), 3);
  EXPECT_EQ(doc->m_histMng.Current()->m_strName, "現在のパレットバンクを削除");
  // Undo must give back the five banks and show bank 2 again. Redo must delete it once more.
  ExpectUndoRedo(before, 2);
  // This undoes ExpectUndoRedo's redo, leaving five banks again with the original bank 2 shown.
  doc->Undo();
  EXPECT_EQ(Tag(panel.CurBank()), 2);
  // Deleting the last bank shows the new last one.
  panel.SetCurBank(4);
  // With five banks, deleting index 4 leaves four, so the panel falls back to the new last index,
  // 3.
  ASSERT_TRUE(BankDeleteCurrent(panel));
  EXPECT_EQ(panel.CurBank(), 3);
  // One bank is never deleted.
  Open(Banks(1));
  // A lone bank is refused, and nothing is recorded.
  EXPECT_FALSE(BankDeleteCurrent(panel));
}

// A bank of 16 colours beside banks of 256 keeps its count and its 256 entries through delete,
// undo and moves.
TEST_F(BankEdit, BankKeepsItsOwnColourCount) {
  CImgInf img = Banks(4, 256);
  // Bank 1 is cut to 16 colours, but its array still holds 256 entries.
  img.m_aryPal[1].SetColNum(16);
  // ContentBytes skips entries past a bank's count, so entry 200 is checked directly rather than
  // through Bytes.
  img.m_aryPal[1].m_pCol[200] = RGBA{9, 8, 7, 6};  // bytes past the count travel too
  Open(std::move(img), 1);
  const auto before = Bytes();
  ASSERT_TRUE(BankDeleteCurrent(panel));
  doc->Undo();
  EXPECT_EQ(Bytes(), before);
  EXPECT_EQ(Img().GetColNum(1), 16);
  EXPECT_EQ(Img().m_aryPal[1].m_pCol[200], (RGBA{9, 8, 7, 6}));
  // A second redo and undo round trip shows that the restored bank survives history replay, not
  // just one undo.
  doc->Redo();
  doc->Undo();
  EXPECT_EQ(Bytes(), before);

  // Position 4 is an insertion point past the last bank. The bank is taken out first, so it lands
  // at index 3, giving tags {0, 2, 3, 1}.
  ASSERT_TRUE(BankMove(panel, 1, 4));
  EXPECT_EQ(Tags(), (std::vector<int>{0, 2, 3, 1}));
  EXPECT_EQ(Img().GetColNum(3), 16);
  EXPECT_EQ(Img().GetColNum(1), 256);
  EXPECT_EQ(Img().m_aryPal[3].m_pCol[200], (RGBA{9, 8, 7, 6}));
  EXPECT_EQ(panel.CurBank(), 3);
  // The panel's colour count follows the shown bank, which is now the 16-colour one.
  EXPECT_EQ(panel.ColNum(), 16);
  ExpectUndoRedo(before, 1);
  // Moving it to the front shows that the count travels to index 0 as well.
  ASSERT_TRUE(BankMove(panel, 3, 0));
  EXPECT_EQ(Img().GetColNum(0), 16);
}

TEST_F(BankEdit, MoveToPositionFourLeavesItAtThree) {
  Open(Banks(5), 1);
  const auto before = Bytes();
  // Inserting a bank before itself (1) or just after itself (2) leaves the order unchanged. Both
  // moves are refused without a history step.
  EXPECT_FALSE(BankMove(panel, 1, 1));
  EXPECT_FALSE(BankMove(panel, 1, 2));
  EXPECT_EQ(doc->m_histMng.StepCount(), 0);
  // Banks after index 1 shift down once it is removed, so position 4 becomes index 3.
  ASSERT_TRUE(BankMove(panel, 1, 4));
  EXPECT_EQ(Tags(), (std::vector<int>{0, 2, 3, 1, 4}));
  EXPECT_EQ(panel.CurBank(), 3);
  EXPECT_EQ(doc->m_histMng.Current()->m_strName, "パレットバンクの移動");
  ExpectUndoRedo(before, 1);
  // The last bank (tag 4) moves in front of everything.
  ASSERT_TRUE(BankMove(panel, 4, 0));
  EXPECT_EQ(Tags(), (std::vector<int>{4, 0, 2, 3, 1}));
}

TEST_F(BankEdit, BankCountUpAndDown) {
  CImgInf img = Banks(3, 16);
  // Bank 1 gets a different count so that the new banks show whose count they copy.
  img.m_aryPal[1].SetColNum(8);
  Open(std::move(img));
  const auto before = Bytes();
  // Going from 3 to 5 adds banks 3 and 4, and the panel shows the new last one.
  ASSERT_TRUE(BankSetCount(panel, 5));
  ASSERT_EQ(Img().PalNum(), 5);
  EXPECT_EQ(panel.CurBank(), 4);
  for (int k = 3; k < 5; ++k) {
    EXPECT_EQ(Img().GetColNum(k), 16);  // bank 0's count
    for (int i = 0; i < 16; ++i) EXPECT_EQ(Img().m_aryPal[size_t(k)].m_pCol[i], DefaultColour());
  }
  ExpectUndoRedo(before, 2);  // undo shows the old last bank
  doc->Undo();
  // After the undo there are three banks again. Setting the count to 1 drops banks 1 and 2 and
  // shows bank 0.
  ASSERT_TRUE(BankSetCount(panel, 1));
  EXPECT_EQ(panel.CurBank(), 0);
  ExpectUndoRedo(before, 2);
  // 101 banks are refused. Together with the insert test below, this makes 100 the ceiling.
  EXPECT_FALSE(BankSetCount(panel, 101));
}

TEST_F(BankEdit, InsertAndOverwriteCopiesFromAnotherDocument) {
  CImgInf other = Banks(3, 16);
  ClipBytes block;
  {
    // The source document is added to the same manager. The dragged block is a byte copy, so it
    // stays usable after this scope ends.
    CQuovoDoc* src = docs.AddDocument();
    src->m_imgInf = other;
    CPalPanelModel srcPanel;
    srcPanel.Attach(src, 2);
    ASSERT_TRUE(BankDragBlock(srcPanel, 2, block));
  }
  Open(Banks(2, 16), 1);
  const auto before = Bytes();
  // Inserting at 0 pushes both existing banks up one place, and the panel shows the inserted copy.
  ASSERT_TRUE(BankInsertCopy(panel, block.data(), block.size(), 0));
  EXPECT_EQ(Tags(), (std::vector<int>{2, 0, 1}));
  EXPECT_EQ(panel.CurBank(), 0);
  // Tags only prove entry 0 came across, so a later entry is compared too.
  EXPECT_EQ(Img().m_aryPal[0].m_pCol[5].g, other.m_aryPal[2].m_pCol[5].g);
  EXPECT_EQ(doc->m_histMng.Current()->m_strName, "パレットバンクの挿入コピー");
  ExpectUndoRedo(before, 1);
  doc->Undo();
  // After undoing the insert, the copy replaces bank 0 in place and the bank count stays at 2.
  ASSERT_TRUE(BankOverwriteCopy(panel, block.data(), block.size(), 0));
  EXPECT_EQ(Tags(), (std::vector<int>{2, 1}));
  EXPECT_EQ(doc->m_histMng.Current()->m_strName, "パレットバンクの上書きコピー");
  ExpectUndoRedo(before, 0);  // undo shows the overwritten bank
  // Past the end, onto a missing bank, from a damaged block: nothing happens.
  const int steps = doc->m_histMng.StepCount();
  EXPECT_FALSE(BankInsertCopy(panel, block.data(), block.size(), 3));
  EXPECT_FALSE(BankOverwriteCopy(panel, block.data(), block.size(), 2));
  // The block is cut to 10 bytes, so it is read as damaged.
  EXPECT_FALSE(BankInsertCopy(panel, block.data(), 10, 0));
  EXPECT_EQ(doc->m_histMng.StepCount(), steps);
}

TEST_F(BankEdit, InsertIntoAHundredBanksRecordsNothing) {
  Open(Banks(100));
  ClipBytes block;
  ASSERT_TRUE(BankDragBlock(panel, 3, block));
  // At 100 banks the insert is refused, and the count and history stay as they were.
  EXPECT_FALSE(BankInsertCopy(panel, block.data(), block.size(), 0));
  EXPECT_EQ(Img().PalNum(), 100);
  EXPECT_EQ(doc->m_histMng.StepCount(), 0);
}

class BankFiles : public EditFixture {
 protected:
  // Builds the save filters offered for img and turns the one found by extension into the index
  // that plugins.Save takes.
  int Saver(const std::string& ext, const CImgInf& img) {
    CFltrInfList list(plugins);
    list.Build(kKindSave, &img, 0, 0);
    return list.IndexOfItem(list.FindByExt(ext, -1));
  }
  // Every file the tests write goes under this temporary directory.
  testutil::TempDir dir;
};

TEST_F(BankFiles, LoadSixteenColoursAppendedToTwoHundredFiftySix) {
  const CImgInf file = testutil::PaletteImage(4, 4, 16);
  const std::string path = dir / "pal16.bmp";
  // A single bank of 16 colours is written as a bmp file.
  ASSERT_EQ(plugins.Save(path, file, false, Saver("bmp", file), 0, 0), PIRC_OK);
  Open(testutil::PaletteImage(8, 8, 256, 2));
  const auto before = Bytes();
  // With false the file's palette is added as a new last bank, and the panel moves to it.
  ASSERT_EQ(BankLoad(panel, plugins, messages, path, false, -1), BANKLOAD_OK);
  ASSERT_EQ(Img().PalNum(), 3);
  EXPECT_EQ(panel.CurBank(), 2);
  // The added bank takes the document's 256-entry count. The file's 16 colours come in opaque, and
  // the rest get the default colour.
  EXPECT_EQ(Img().GetColNum(2), 256);
  for (int i = 0; i < 16; ++i) {
    const RGBA want = file.m_aryPal[0].m_pCol[i];
    EXPECT_EQ((RGBA{want.r, want.g, want.b, 255}), Img().m_aryPal[2].m_pCol[i]) << i;
  }
  for (int i = 16; i < 256; ++i) EXPECT_EQ(Img().m_aryPal[2].m_pCol[i], DefaultColour()) << i;
  // The image levels are untouched.
  EXPECT_EQ(Img().ImgNum(), 1);
  ExpectUndoRedo(before, 1);  // undo shows the old last bank
  doc->Undo();
  // With true the loaded bank replaces every bank, leaving one bank shown at index 0.
  ASSERT_EQ(BankLoad(panel, plugins, messages, path, true, -1), BANKLOAD_OK);
  EXPECT_EQ(Img().PalNum(), 1);
  EXPECT_EQ(panel.CurBank(), 0);
  ExpectUndoRedo(before, 0);
}

TEST_F(BankFiles, FilesWithoutPaletteOrUnreadableAreRefused) {
  const CImgInf direct = testutil::DirectImage(4, 4);
  const std::string path = dir / "rgb.bmp";
  // A direct image saves a bmp without a palette.
  ASSERT_EQ(plugins.Save(path, direct, false, Saver("bmp", direct), 0, 0), PIRC_OK);
  Open(testutil::PaletteImage(4, 4, 16));
  const auto before = Bytes();
  // Such a file is refused and the user is told why.
  EXPECT_EQ(BankLoad(panel, plugins, messages, path, true, -1), BANKLOAD_NOPALETTE);
  ASSERT_FALSE(messages.shown.empty());
  EXPECT_EQ(messages.shown.back().text, PalString(IDS_BANK_NOPALETTE));
  // A file that does not exist gives the plain failure code.
  EXPECT_EQ(BankLoad(panel, plugins, messages, dir / "missing.bmp", true, -1), BANKLOAD_FAILED);
  // Neither refusal touches the content or the history.
  EXPECT_EQ(Bytes(), before);
  EXPECT_EQ(doc->m_histMng.StepCount(), 0);
}

// Saving all banks lists only savers of several banks (the native format) and saving one bank
// every saver of palettes (with the palette modules); the saved banks load back.
TEST_F(BankFiles, SaveBanksRoundTripsAndLeavesTheDocumentAlone) {
  // A second manager also scans the Plugins folder beside the binaries, so that palette-only
  // savers can show up.
  CPluginMng withModules(std::string(QUOVEX_BIN_DIR) + "/Plugins", &messages);
  withModules.Scan(BuiltinPlugins());
  CImgInf img = testutil::PaletteImage(4, 4, 16, 3);
  Open(std::move(img), 2);
  CFltrInfList one(withModules), all(withModules);
  // false lists the savers for the shown bank alone, true those for all banks.
  BuildBankSaveList(one, false);
  BuildBankSaveList(all, true);
  EXPECT_LT(all.Count(), one.Count());
  EXPECT_LT(all.FindByExt("pal", -1), 0);
  const int qvf = all.IndexOfItem(all.FindByExt("qvf", -1));
  ASSERT_GE(qvf, 0);
  const auto before = Bytes();
  // All three banks go to the native format.
  ASSERT_EQ(BankSave(panel, withModules, dir / "banks.qvf", true, qvf), PIRC_OK);
  CImgInf back;
  // The file loads back with three banks and no image levels.
  ASSERT_EQ(withModules.Load(dir / "banks.qvf", back, false, -1), PIRC_OK);
  EXPECT_EQ(back.PalNum(), 3);
  EXPECT_EQ(back.ImgNum(), 0);
  const int pal = one.IndexOfItem(one.FindByExt("pal", -1));
  // A pal saver exists only if a palette module was found, so this part is skipped otherwise.
  if (pal >= 0) {
    ASSERT_EQ(BankSave(panel, withModules, dir / "bank.pal", false, pal), PIRC_OK);
    CImgInf single;
    ASSERT_EQ(withModules.Load(dir / "bank.pal", single, false, -1), PIRC_OK);
    ASSERT_EQ(single.PalNum(), 1);
    // The single saved bank is the shown bank, 2.
    EXPECT_EQ(single.m_aryPal[0].m_pCol[7].g, Img().m_aryPal[2].m_pCol[7].g);
  }
  // Saving leaves the content, the modified flag and the history as they were.
  EXPECT_EQ(Bytes(), before);
  EXPECT_FALSE(doc->IsModified());
  EXPECT_EQ(doc->m_histMng.StepCount(), 0);
}

}  // namespace
