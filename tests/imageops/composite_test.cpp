// The complex composite loop: order, checks, report texts.
#include "imageops/composite.h"

#include <gtest/gtest.h>

#include <map>

#include "support/image_builders.h"

namespace {

// A fake loader that serves images from a map by path. It records every path asked for, in order,
// so the test can check the load order. An unknown path fills in the error text and returns false,
// and ComposeFiles copies that text into its report.
struct Files {
  std::map<std::string, CImgInf> images;
  std::vector<std::string> loaded;
  CompositeLoader Loader() {
    return [this](const std::string& path, CImgInf& img, std::string& error) {
      loaded.push_back(path);
      auto it = images.find(path);
      if (it == images.end()) {
        error = "ファイルが開けません";
        return false;
      }
      img = it->second;
      return true;
    };
  }
};

TEST(SortPathsNoCase, IgnoresLetterCase) {
  std::vector<std::string> p = {"b.png", "A.png", "c.png"};
  SortPathsNoCase(p);
  EXPECT_EQ(p, (std::vector<std::string>{"A.png", "b.png", "c.png"}));
}

TEST(ComposeFiles, ReportsAndCounts) {
  Files f;
  f.images["A.png"] = testutil::PaletteImage(4, 4, 16);
  f.images["b.png"] = testutil::PaletteImage(4, 4, 16, 1, 1, false);
  f.images["d.png"] = testutil::DirectImage(4, 4);
  bool unused = false;
  {
    CImgInf img = testutil::PaletteImage(4, 4, 16);
    // The paths arrive as b, A but are loaded A then b, sorted without regard to case. A is added
    // as a second bank. b then fails because the palette is full, so its reason appears in the
    // report before the count of one.
    const auto out = ComposeFiles(img, {"b.png", "A.png"}, f.Loader(), nullptr, unused);
    EXPECT_EQ(f.loaded, (std::vector<std::string>{"A.png", "b.png"}));
    EXPECT_EQ(out.added, 1);
    EXPECT_EQ(out.report,
              "b.png\n\nパレットがいっぱいです。合成できませんでした。\n\n\n1 枚の画像を合成しました。");
    EXPECT_EQ(img.PalNum(), 2);
    EXPECT_EQ(img.GetColNum(0), 256);
  }
  {
    CImgInf img = testutil::PaletteImage(4, 4, 16);
    const CImgInf before = img;
    // A direct image cannot be composited. The report says so, and the target image keeps its
    // content exactly.
    const auto out = ComposeFiles(img, {"d.png"}, f.Loader(), nullptr, unused);
    EXPECT_EQ(out.added, 0);
    EXPECT_EQ(
        out.report,
        "d.png\n\nこの画像はインデックスカラー画像ではありません。\n"
        "コンプレックス合成で合成するにはインデックスカラー画像が必要です。\n\n\n合成は行われませんでした。");
    EXPECT_TRUE(testutil::SameContent(img, before));
  }
  {
    CImgInf img = testutil::PaletteImage(4, 4, 16);
    const auto out = ComposeFiles(img, {"missing.png"}, f.Loader(), nullptr, unused);
    EXPECT_EQ(out.report, "missing.png\n\nファイルが開けません\n\n\n合成は行われませんでした。");
  }
  {
    CImgInf img = testutil::PaletteImage(4, 4, 16);
    int asked = 0;
    // The callback returning false ends the run after it has been asked once. The result is marked
    // cancelled and no bank is added.
    const auto out = ComposeFiles(
        img, {"A.png"}, f.Loader(), [&](bool&) { return ++asked, false; }, unused);
    EXPECT_TRUE(out.cancelled);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(img.PalNum(), 1);
  }
}

}  // namespace
