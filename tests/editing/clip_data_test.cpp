// Clipboard holders: fetching kinds (kind 6 prefers the content block) and reading bitmaps,
// including run-length ones and one whose runs would expand without bound.
#include "editing/clip_data.h"

#include <gtest/gtest.h>

#include <map>

#include "model/img_inf.h"

namespace {

void Put32(ClipBytes& b, size_t at, uint32_t v) {
  for (int k = 0; k < 4; ++k) b[at + size_t(k)] = uint8_t(v >> (8 * k));
}

// An 8-bit info header with a two-entry colour table.
ClipBytes Rle8(int w, int h, std::initializer_list<uint8_t> data) {
  ClipBytes b(40 + 8, 0);
  Put32(b, 0, 40);
  Put32(b, 4, uint32_t(w));
  Put32(b, 8, uint32_t(h));
  b[12] = 1;
  b[14] = 8;
  Put32(b, 16, 1);  // RLE8
  Put32(b, 20, uint32_t(data.size()));
  Put32(b, 32, 2);
  b[40 + 4] = 255;  // entry 1: blue
  for (uint8_t v : data) b.push_back(v);
  return b;
}

TEST(ClipData, RunLengthBitmaps) {
  CImgInf img;
  const ClipBytes small = Rle8(4, 1, {3, 1, 1, 0, 0, 1});
  ASSERT_TRUE(ReadDibBlock(small.data(), small.size(), img));
  ASSERT_EQ(img.GetImgType(0), IMGTYPE_IDX);
  EXPECT_EQ(img.m_aryImg[0].Cell(0, 0)[0], 1);
  EXPECT_EQ(img.m_aryImg[0].Cell(2, 0)[0], 1);
  EXPECT_EQ(img.m_aryImg[0].Cell(3, 0)[0], 0);
  // 20000 x 20000 from a few bytes: refused before 400 MB are allocated, content untouched.
  const ClipBytes huge = Rle8(20000, 20000, {0, 1});
  EXPECT_FALSE(ReadDibBlock(huge.data(), huge.size(), img));
  EXPECT_EQ(img.m_aryImg[0].m_nWidth, 4);
}

class MapClipboard : public IClipboard {
 public:
  std::map<std::string, ClipBytes> formats;
  bool HasFormat(const std::string& f) const override { return formats.count(f) != 0; }
  bool GetData(const std::string& f, ClipBytes& bytes) const override {
    if (!HasFormat(f)) return false;
    bytes = formats.at(f);
    return true;
  }
  bool SetData(std::vector<ClipItem>) override { return false; }
};

TEST(ClipData, FetchKinds) {
  MapClipboard clip;
  CClipData data;
  EXPECT_FALSE(data.Fetch(clip, CLIPK_ANYIMAGE));
  EXPECT_EQ(data.Kind(), CLIPK_NONE);
  clip.formats[kClipFmtDib] = Rle8(4, 1, {3, 1, 1, 0, 0, 1});
  ASSERT_TRUE(data.Fetch(clip, CLIPK_ANYIMAGE));
  EXPECT_EQ(data.Kind(), CLIPK_DIB);
  clip.formats[kClipFmtImgInf] = ClipBytes(16, 0);
  ASSERT_TRUE(data.Fetch(clip, CLIPK_ANYIMAGE));
  EXPECT_EQ(data.Kind(), CLIPK_IMGINF);
  CImgInf img;
  EXPECT_FALSE(data.ReadImage(img));  // header size 0
  EXPECT_FALSE(data.Fetch(clip, CLIPK_PALCOL));
  EXPECT_FALSE(CClipData::IsAvailable(clip, CLIPK_PALBNK));
  data.Clear();
  EXPECT_EQ(data.Size(), 0u);
}

}  // namespace
