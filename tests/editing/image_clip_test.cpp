// Image copy and paste into the image through a clipboard held in memory: the blocks put on the
// clipboard, paste of palette images with the same or another palette, of direct images reduced
// onto the current bank, of a bare bitmap, and refusals that change nothing.
#include "editing/image_clip.h"

#include <map>

#include "edit_fixture.h"
#include "reduce/col_rdct_engine.h"

namespace {

class MemoryClipboard : public IClipboard {
 public:
  std::map<std::string, ClipBytes> formats;
  bool HasFormat(const std::string& f) const override { return formats.count(f) != 0; }
  bool GetData(const std::string& f, ClipBytes& bytes) const override {
    auto it = formats.find(f);
    if (it == formats.end()) return false;
    bytes = it->second;
    return true;
  }
  bool SetData(std::vector<ClipItem> items) override {
    formats.clear();
    for (auto& i : items) formats[i.format] = std::move(i.bytes);
    return true;
  }
};

class ImageClip : public testutil::EditFixture {
 protected:
  MemoryClipboard clip;
};

TEST_F(ImageClip, CopyPutsContentBlockAndBitmap) {
  const CImgInf img = testutil::PaletteImage(2, 1, 4);
  ASSERT_TRUE(ImageCopy(clip, img, 0, 0));
  ASSERT_TRUE(clip.HasFormat(kClipFmtImgInf));
  ASSERT_TRUE(clip.HasFormat(kClipFmtDib));
  EXPECT_EQ(clip.formats[kClipFmtImgInf].size(), 84u);
  EXPECT_EQ(clip.formats[kClipFmtDib].size(), 40u + 16u + 4u);
  EXPECT_TRUE(CanPasteImage(clip, img));
  // All levels side by side are joined into one level.
  const CImgInf levels = testutil::PaletteImage(8, 4, 16, 1, 3);
  ASSERT_TRUE(ImageCopy(clip, levels, IMG_ALL, 0));
  CClipData data;
  ASSERT_TRUE(data.Fetch(clip, CLIPK_ANYIMAGE));
  EXPECT_EQ(data.Kind(), CLIPK_IMGINF);
  CImgInf back;
  ASSERT_TRUE(data.ReadImage(back));
  EXPECT_EQ(back.m_aryImg[0].m_nWidth, 8 + 4 + 2);
}

TEST_F(ImageClip, PaletteImageWithTheSameBankPastesIndices) {
  CImgInf source = testutil::PaletteImage(3, 2, 16, 2, 1);
  for (int x = 0; x < 3; ++x) source.m_aryImg[0].Cell(x, 0)[0] = uint8_t(15 - x);
  ASSERT_TRUE(ImageCopy(clip, source, 0, 1));  // bank 1 of the source
  Open(testutil::PaletteImage(5, 5, 16, 2, 1), 1);
  const auto before = Bytes();
  ASSERT_TRUE(ImagePaste(*doc, clip, 0, 1, false, CHMASK_ALL));
  for (int x = 0; x < 3; ++x) EXPECT_EQ(Img().m_aryImg[0].Cell(x, 0)[0], 15 - x);
  EXPECT_EQ(Img().m_aryImg[0].Cell(3, 0)[0], testutil::PaletteImage(5, 5, 16).m_aryImg[0].Cell(3, 0)[0]);
  EXPECT_EQ(doc->m_histMng.Current()->m_strName, "画像に貼り付け");
  ExpectUndoRedo(before, 1);
}

TEST_F(ImageClip, PaletteImageWithAnotherBankBecomesDirectThenReduced) {
  // The pasted image's colours are all in the document's bank, in another order.
  CImgInf doc16 = testutil::PaletteImage(4, 4, 16);
  CImgInf source = testutil::PaletteImage(4, 1, 16);
  for (int i = 0; i < 16; ++i) source.m_aryPal[0].m_pCol[i] = doc16.m_aryPal[0].m_pCol[15 - i];
  source.SetAlphaFlag(false);
  for (int x = 0; x < 4; ++x) source.m_aryImg[0].Cell(x, 0)[0] = uint8_t(x);
  ASSERT_TRUE(ImageCopy(clip, source, 0, 0));
  doc16.m_aryPal[0].SetAlphaAll(255);
  Open(std::move(doc16));
  ASSERT_TRUE(ImagePaste(*doc, clip, 0, 0, false, CHMASK_ALL));
  for (int x = 0; x < 4; ++x) EXPECT_EQ(Img().m_aryImg[0].Cell(x, 0)[0], 15 - x) << x;
}

TEST_F(ImageClip, IntoADirectImage) {
  const CImgInf source = testutil::PaletteImage(2, 2, 4);
  ASSERT_TRUE(ImageCopy(clip, source, 0, 0));
  clip.formats.erase(kClipFmtImgInf);  // only the bitmap, as another program would leave it
  Open(testutil::DirectImage(4, 4));
  const auto before = Bytes();
  ASSERT_TRUE(ImagePaste(*doc, clip, 0, 0, false, CHMASK_ALL));
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 2; ++x) {
      RGBA want, got;
      source.GetPixel(0, x, y, 0, want);
      Img().GetPixel(0, x, y, 0, got);
      EXPECT_EQ((RGBA{got.r, got.g, got.b, 0}), (RGBA{want.r, want.g, want.b, 0}));
    }
  ExpectUndoRedo(before, 0);
}

TEST_F(ImageClip, CancelledReductionAndDamagedBlocksChangeNothing) {
  ASSERT_TRUE(ImageCopy(clip, testutil::DirectImage(3, 3), 0, 0));
  Open(testutil::PaletteImage(4, 4, 16));
  const auto before = Bytes();
  EXPECT_FALSE(ImagePaste(*doc, clip, 0, 0, false, CHMASK_ALL, [](CColRdctEngine&) { return false; }));
  EXPECT_EQ(Bytes(), before);
  EXPECT_EQ(doc->m_histMng.StepCount(), 0);
  EXPECT_FALSE(doc->IsModified());
  // The same paste, reduced on the calling thread, goes through.
  EXPECT_TRUE(ImagePaste(*doc, clip, 0, 0, false, CHMASK_ALL));
  clip.formats[kClipFmtImgInf][0] = 20;  // header size
  clip.formats.erase(kClipFmtDib);
  const auto after = Bytes();
  EXPECT_FALSE(ImagePaste(*doc, clip, 0, 0, false, CHMASK_ALL));
  EXPECT_EQ(Bytes(), after);
  clip.formats.clear();
  EXPECT_FALSE(CanPasteImage(clip, Img()));
  EXPECT_FALSE(ImagePaste(*doc, clip, 0, 0, false, CHMASK_ALL));
}

TEST_F(ImageClip, ReduceToBankUsesTheBankColours) {
  CImgInf img = testutil::DirectImage(4, 1);
  CPalDatIf bank = testutil::Bank(8);
  bank.SetAlphaAll(255);
  for (int x = 0; x < 4; ++x) {
    RGBA c = bank.m_pCol[7 - x];
    std::memcpy(img.m_aryImg[0].Cell(x, 0), &c, 4);
  }
  ASSERT_TRUE(ReduceToBank(img, bank));
  ASSERT_EQ(img.GetImgType(0), IMGTYPE_IDX);
  for (int x = 0; x < 4; ++x) EXPECT_EQ(img.m_aryImg[0].Cell(x, 0)[0], 7 - x);
}

}  // namespace
