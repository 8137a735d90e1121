// The save-loss warning of the built-in savers with their settings: it names alpha exactly when
// the file written with those settings does not give the alpha back.
#include "formats/builtin_saver_settings.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "formats/bmp_plugin.h"
#include "formats/builtin_table.h"
#include "formats/gif_plugin.h"
#include "formats/host_result.h"
#include "formats/jpeg_plugin.h"
#include "formats/plugin_manager.h"
#include "formats/png_plugin.h"
#include "formats/tiff_plugin.h"
#include "settings/prof_sect.h"
#include "settings/profile.h"
#include "support/image_builders.h"
#include "support/temp_dir.h"

namespace {

const char kAlphaLine[] = "  ●アルファチャンネルの情報を保存できません。\n";

// Binary alpha: a palette image whose entry 3 is transparent, or a direct image with a
// transparent diagonal.
CImgInf AlphaImage(bool palette) {
  CImgInf img =
      palette ? testutil::PaletteImage(12, 8, 16, 1, 1, true) : testutil::DirectImage(12, 8, 1, true);
  if (palette) {
    for (int i = 0; i < 16; ++i) img.m_aryPal[0].m_pCol[i].a = i == 3 ? 0 : 255;
  } else {
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 12; ++x) img.m_aryImg[0].Cell(x, y)[3] = x == y ? 0 : 255;
  }
  return img;
}

// The alpha of every pixel (through the palette for palette images).
std::vector<uint8_t> PixelAlpha(const CImgInf& img) {
  std::vector<uint8_t> a;
  const CImgDatIf& p = img.m_aryImg[0];
  for (int y = 0; y < p.m_nHeight; ++y)
    for (int x = 0; x < p.m_nWidth; ++x) {
      const uint8_t* c = p.Cell(x, y);
      a.push_back(!img.HasAlpha() ? 255 : p.m_nType == IMGTYPE_IDX ? img.m_aryPal[0].m_pCol[c[0]].a : c[3]);
    }
  return a;
}

TEST(SaverLossWarning, NamesAlphaExactlyWhenTheFileLosesIt) {
  struct Case {
    int32_t saver;
    const char* ext;
    bool palette;
    std::vector<std::pair<const char*, int>> settings;
    bool keeps;
  } cases[] = {
      {kGifSaverId, "gif", true, {}, false},
      {kGifSaverId, "gif", true, {{"TransGif", 1}, {"TransMode", 1}}, true},
      {kGifSaverId, "gif", true, {{"TransGif", 1}}, false},  // index 0 made transparent instead
      {kGifSaverId, "gif", true, {{"GifType", 0}, {"TransGif", 1}, {"TransMode", 1}}, false},
      {kBmpSaverId, "bmp", false, {}, false},
      {kBmpSaverId, "bmp", false, {{"HeaderType", 2}}, true},
      {kBmpSaverId, "bmp", true, {{"HeaderType", 2}}, false},
      {kTiffSaverId, "tif", false, {}, true},
      {kTiffSaverId, "tif", false, {{"CompressLZW", 1}, {"BigEndian", 1}}, true},
      {kTiffSaverId, "tif", true, {}, false},
      {kPngSaverId, "png", true, {}, true},
      {kPngSaverId, "png", false, {}, true},
  };
  testutil::TempDir dir;
  int n = 0;
  for (const auto& c : cases) {
    CProfSect root;
    CProfile profile(&root);
    BuiltinHost host;
    host.profile = &profile;
    const BuiltinSaverSettings* table = FindBuiltinSaverSettings(c.saver);
    ASSERT_NE(table, nullptr);
    for (const auto& [key, value] : c.settings) root.SetInt(table->section, key, value);
    CPluginMng mng(dir / "Plugins");
    mng.Scan(BuiltinPlugins(), &host);
    const int saver = mng.FindBuiltinProcess(c.saver);
    const CImgInf img = AlphaImage(c.palette);
    std::string text;
    const bool warned = mng.SaveLossText(img, saver, text) && text.find(kAlphaLine) != std::string::npos;
    const std::string label = std::string(c.ext) + " case " + std::to_string(n);
    EXPECT_EQ(warned, !c.keeps) << label << "\n" << text;
    // The file tells the truth of the warning.
    const std::string path = dir / ("f" + std::to_string(n++) + "." + c.ext);
    ASSERT_EQ(mng.Save(path, img, false, saver, 0, 0), PIRC_OK) << label;
    CImgInf back;
    ASSERT_EQ(mng.Load(path, back, false, -1), PIRC_OK) << label;
    EXPECT_EQ(PixelAlpha(back) == PixelAlpha(img), c.keeps) << label;
    // An image without alpha never gets the alpha line.
    CImgInf opaque = AlphaImage(c.palette);
    opaque.SetAlphaFlag(false);
    text.clear();
    mng.SaveLossText(opaque, saver, text);
    EXPECT_EQ(text.find(kAlphaLine), std::string::npos) << label;
  }
}

TEST(SaverLossWarning, TablesMatchTheSaversKeys) {
  // Every built-in saver with settings has its table, with defaults inside their ranges.
  for (int32_t id : {kBmpSaverId, kGifSaverId, kJpegSaverId, kPngSaverId, kTiffSaverId}) {
    const BuiltinSaverSettings* t = FindBuiltinSaverSettings(id);
    ASSERT_NE(t, nullptr) << std::hex << id;
    EXPECT_EQ(t->section.rfind("Plugins\\", 0), 0u);
    for (const auto& k : t->keys) {
      EXPECT_LE(k.lo, k.def) << k.key;
      EXPECT_LE(k.def, k.hi) << k.key;
      EXPECT_FALSE(k.meaning.empty()) << k.key;
    }
  }
  EXPECT_EQ(FindBuiltinSaverSettings(0x7FFF0001), nullptr);  // the native format has none
  EXPECT_EQ(FindBuiltinSaverSettings(kJpegSaverId)->keys.size(), 5u);
}

}  // namespace
