// The palette panel state: bank window navigation on a document, the view following the
// current bank, the colour count dialog lines and the clipboard round trip of colours.
#include "editing/pal_panel.h"

#include <map>

#include "edit_fixture.h"
#include "editing/clip_data.h"
#include "editing/pal_edit.h"
#include "model/pal_panel_layout.h"

namespace {

class PalPanel : public testutil::EditFixture {};

// The numbers fit a window of eight bank buttons that ends on the opened bank. Opening at bank 19
// puts the top at 12, so banks 12..19 are shown and stepping forward from the last one fails. Back
// eight lands on 11 with the top at 4, and button 2 then selects 4 + 2 = 6.
TEST_F(PalPanel, EightBackMovesTheWindow) {
  std::vector<int> shown;
  panel.m_onBankChanged = [&](int b) { shown.push_back(b); };
  Open(testutil::PaletteImage(2, 2, 16, 20), 19);
  EXPECT_EQ(panel.CurBank(), 19);
  EXPECT_EQ(panel.TopBank(), 12);
  EXPECT_FALSE(panel.Navigate(BANKNAV_FWD1));
  ASSERT_TRUE(panel.Navigate(BANKNAV_BACK8));
  EXPECT_EQ(panel.CurBank(), 11);
  EXPECT_EQ(panel.TopBank(), 4);
  ASSERT_TRUE(panel.ClickBankButton(2));
  EXPECT_EQ(panel.CurBank(), 6);
  EXPECT_FALSE(panel.ClickBankButton(8));
  // Only moves that succeed reach the callback; the refused forward step and button 8 add nothing.
  EXPECT_EQ(shown, (std::vector<int>{19, 11, 6}));
}

TEST_F(PalPanel, ColourCountLines) {
  CImgInf img = testutil::PaletteImage(4, 4, 20);
  // 16 + x % 2 gives the first row the indices 16, 17, 16, 17. When the count drops to 16, the
  // four entries 16..19 are cut, and two of them are in use.
  for (int x = 0; x < 4; ++x) img.m_aryImg[0].Cell(x, 0)[0] = uint8_t(16 + x % 2);
  Open(std::move(img));
  const PalCountInfo fewer = PalColourCountInfo(panel, 16);
  EXPECT_EQ(fewer.current, 20);
  EXPECT_EQ(fewer.remove, 4);
  EXPECT_EQ(fewer.removeUsed, 2);
  EXPECT_EQ(fewer.add, 0);
  EXPECT_EQ(PalColourCountInfo(panel, 24).add, 4);
  EXPECT_EQ(PalCountText(4), "4色");
  EXPECT_EQ(PalCountText(0), "無し");
}

class OneFormatClipboard : public IClipboard {
 public:
  std::map<std::string, ClipBytes> formats;
  bool HasFormat(const std::string& f) const override { return formats.count(f) != 0; }
  bool GetData(const std::string& f, ClipBytes& bytes) const override {
    if (!HasFormat(f)) return false;
    bytes = formats.at(f);
    return true;
  }
  // Each call replaces everything held, so only the formats from the latest set can be read.
  bool SetData(std::vector<ClipItem> items) override {
    formats.clear();
    for (auto& i : items) formats[i.format] = std::move(i.bytes);
    return true;
  }
};

TEST_F(PalPanel, ColoursThroughTheClipboard) {
  OneFormatClipboard clip;
  Open(testutil::PaletteImage(4, 4, 16, 2));
  // Nothing has been copied yet, so paste is not offered.
  EXPECT_FALSE(PalCanPaste(panel, clip));
  Select({1, 2, 3});
  ASSERT_TRUE(PalCopyToClipboard(panel, clip));
  ASSERT_EQ(clip.formats[kClipFmtPalCol].size(), 32u);
  panel.SetCurBank(1);
  Select({10});
  ASSERT_TRUE(PalPasteFromClipboard(panel, clip));
  for (int k = 0; k < 3; ++k) {
    // Alpha is cleared on both sides, so only the red, green and blue of bank 0 entries 1..3 must
    // reach bank 1 entries 10..12.
    const RGBA a = Img().m_aryPal[0].m_pCol[1 + k], b = Img().m_aryPal[1].m_pCol[10 + k];
    EXPECT_EQ((RGBA{a.r, a.g, a.b, 0}), (RGBA{b.r, b.g, b.b, 0}));
  }
  clip.formats.clear();
  // With no formats held, paste reports failure.
  EXPECT_FALSE(PalPasteFromClipboard(panel, clip));
}

}  // namespace
