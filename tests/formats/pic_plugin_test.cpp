// The Softimage PIC codec: the mixed run-length encoder's bytes, the three decoders and their
// damaged packets, round trips, the "Compress" setting, and agreement with stb_image on our
// files and on the PIC corpus.
#include "formats/pic_plugin.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "codec_test_util.h"
#include "formats/byte_io.h"
#include "formats/host_result.h"
#include "formats/plugin_manager.h"
#include "platform/image_budget.h"
#include "settings/app_profile.h"
#include "settings/profile.h"
#include "support/codec_harness.h"
#include "support/image_builders.h"
#include "support/temp_dir.h"

#ifdef QUOVEX_HAVE_STB
#include <stb/stb_image.h>
#endif

namespace {

// A PIC file: header, channel packets (chained, bits, encoding, mask), then the data.
std::vector<uint8_t> PicFile(int width, int height, const std::vector<std::array<uint8_t, 4>>& packets,
                             const std::vector<uint8_t>& data) {
  // The header is kPicHeaderSize zero bytes with fixed leading bytes, "PICT" at offset 88, and
  // width and height as big-endian 16-bit values at 92 and 94. The packets follow at once, then
  // the data.
  std::vector<uint8_t> f(kPicHeaderSize, 0);
  f[0] = 0x53, f[1] = 0x80, f[2] = 0xF6, f[3] = 0x34;
  std::memcpy(&f[88], "PICT", 4);
  WriteU16Be(&f[92], uint16_t(width));
  WriteU16Be(&f[94], uint16_t(height));
  for (const auto& p : packets) f.insert(f.end(), p.begin(), p.end());
  f.insert(f.end(), data.begin(), data.end());
  return f;
}

// mng loads files through the plug-in manager, while the two harnesses call the PIC codec
// functions directly and return QVP codes rather than PIRC codes.
class PicCodec : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(mng.Scan({&kPicPlugin}), 1); }
  int Load(const std::string& path, CImgInf& img) { return mng.Load(path, img, false, -1); }
  int LoadBytes(const std::vector<uint8_t>& bytes, CImgInf& img) {
    return loader.LoadWith([&](QvpProcess* r) { return PicLoadFromBytes(r, bytes.data(), bytes.size()); },
                           img);
  }
  // The compress flag goes straight to PicSave, so no profile setting is involved.
  int SaveWith(const std::string& path, const CImgInf& img, int compress) {
    return saver.Save(path, img, 0, 0, [compress](QvpProcess* r, const QvpFile* f) {
      return PicSave(r, f->path, PicSettings{compress});
    });
  }
  CPluginMng mng{""};
  testutil::CodecHarness loader{kPicPlugin, kPicLoaderId};
  testutil::CodecHarness saver{kPicPlugin, kPicSaverId};
  testutil::TempDir dir;
};

// The cases show the encoding. A count byte from 0 to 127 starts a literal of count + 1 values. A
// byte b above 128 starts a run of b - 127 equal values (129 gives 2, 254 gives 127). The byte 128
// followed by a big-endian 16-bit count starts a long run, which is used from 128 equal values up;
// for example, 200 nines become 128, 00 C8, 9.
TEST_F(PicCodec, MixedRunLengthEncoderBytes) {
  std::vector<uint8_t> distinct(300);
  // Neighbours differ by 7, or by 8 where i / 256 steps up, modulo 256, so no two adjacent values
  // are equal and no run can form.
  for (size_t i = 0; i < distinct.size(); ++i) distinct[i] = uint8_t(i * 7 + i / 256);
  struct Case {
    const char* what;
    std::vector<uint8_t> values;
    size_t size;
    std::vector<uint8_t> bytes;
  } cases[] = {
      {"200 equal values", std::vector<uint8_t>(200, 9), 1, {128, 0x00, 0xC8, 9}},
      {"1 2 3 3", {1, 2, 3, 3}, 1, {1, 1, 2, 129, 3}},
      {"one value", {5}, 1, {0, 5}},
      {"two equal", {5, 5}, 1, {129, 5}},
      {"run then literal then run", {4, 4, 4, 1, 2, 2}, 1, {130, 4, 0, 1, 129, 2}},
      {"127 equal", std::vector<uint8_t>(127, 1), 1, {254, 1}},
      {"128 equal", std::vector<uint8_t>(128, 1), 1, {128, 0, 128, 1}},
      {"3-byte values", {1, 2, 3, 1, 2, 3, 4, 5, 6}, 3, {129, 1, 2, 3, 0, 4, 5, 6}},
  };
  for (const auto& c : cases) {
    std::vector<uint8_t> out;
    // The second argument counts values, not bytes: nine bytes of 3-byte values make three values.
    PicEncodeMixedRle(c.values.data(), c.values.size() / c.size, c.size, out);
    EXPECT_EQ(out, c.bytes) << c.what;
  }
  // 300 distinct values: literal packets of 128, 128 and 44 values.
  std::vector<uint8_t> out;
  PicEncodeMixedRle(distinct.data(), distinct.size(), 1, out);
  // 303 bytes are the 300 values plus one count byte for each of the three literal packets.
  ASSERT_EQ(out.size(), 303u);
  // The count bytes sit at 0, 129 (1 + 128) and 258 (129 + 1 + 128). A count of 127 means 128
  // values and 43 means 44.
  EXPECT_EQ(out[0], 127);
  EXPECT_EQ(out[129], 127);
  EXPECT_EQ(out[258], 43);
  // Dropping the three count bytes must give back the input in order.
  std::vector<uint8_t> values(out.begin() + 1, out.begin() + 129);
  values.insert(values.end(), out.begin() + 130, out.begin() + 258);
  values.insert(values.end(), out.begin() + 259, out.end());
  EXPECT_EQ(values, distinct);
}

// Per these cases, the packet bytes are chained (1 while another packet follows), bits, encoding
// (0 raw, 1 pure run-length, 2 mixed) and a channel mask in which 0x80, 0x40, 0x20 and 0x10 select
// red, green, blue and alpha. In pure run-length data a count byte comes before one value per
// channel: 1, (10, 20, 30) then 2, (40, 50, 60) fill the three pixels.
TEST_F(PicCodec, DecodersAndChannelPackets) {
  // 3 x 1: an RGB packet in each encoding and an alpha packet, or RGB alone.
  struct Case {
    const char* what;
    std::vector<std::array<uint8_t, 4>> packets;
    std::vector<uint8_t> data;
    bool alpha;
    std::vector<uint8_t> rgba;  // of the three pixels; alpha only checked with the flag
  } cases[] = {
      {"raw rgb",
       {{0, 8, 0, 0xE0}},
       {1, 2, 3, 4, 5, 6, 7, 8, 9},
       false,
       {1, 2, 3, 0, 4, 5, 6, 0, 7, 8, 9, 0}},
      {"raw rgb + pure run-length alpha",
       {{1, 8, 0, 0xE0}, {0, 8, 1, 0x10}},
       {1, 2, 3, 4, 5, 6, 7, 8, 9, 2, 50, 200, 60},  // count 200 is cut to the one pixel left
       true,
       {1, 2, 3, 50, 4, 5, 6, 50, 7, 8, 9, 60}},
      {"pure run-length rgb",
       {{0, 8, 1, 0xE0}},
       {1, 10, 20, 30, 2, 40, 50, 60},
       false,
       {10, 20, 30, 0, 40, 50, 60, 0, 40, 50, 60, 0}},
      {"mixed: long run",
       {{0, 8, 2, 0xE0}},
       {128, 0, 3, 7, 8, 9},
       false,
       {7, 8, 9, 0, 7, 8, 9, 0, 7, 8, 9, 0}},
      {"mixed: literal and short run",
       {{0, 8, 2, 0xE0}},
       {0, 1, 2, 3, 129, 4, 5, 6},
       false,
       {1, 2, 3, 0, 4, 5, 6, 0, 4, 5, 6, 0}},
      {"separate channel packets",
       {{1, 8, 0, 0x80}, {1, 8, 0, 0x40}, {1, 8, 0, 0x20}, {0, 8, 2, 0x10}},
       {1, 2, 3, 4, 5, 6, 7, 8, 9, 130, 77},
       true,
       {1, 4, 7, 77, 2, 5, 8, 77, 3, 6, 9, 77}},
  };
  for (const auto& c : cases) {
    CImgInf img;
    ASSERT_EQ(LoadBytes(PicFile(3, 1, c.packets, c.data), img), QVP_OK) << c.what;
    EXPECT_EQ(img.HasAlpha(), c.alpha) << c.what;
    ASSERT_EQ(img.ImgNum(), 1);
    for (int i = 0; i < 12; ++i) {
      // Without an alpha packet the alpha byte is left out of the comparison.
      if (i % 4 == 3 && !c.alpha) continue;
      // m_pData holds four interleaved bytes per pixel in RGBA order, as the expected values are
      // laid out.
      EXPECT_EQ(img.m_aryImg[0].m_pData[i], c.rgba[size_t(i)]) << c.what << " byte " << i;
    }
  }
}

TEST_F(PicCodec, DamagedFiles) {
  // The decoders' own checks, behind the image budget (which refuses the huge sizes here as
  // too large before them: tests/formats/image_budget_load_test.cpp).
  ScopedMaxImagePixels unlimited(UINT64_MAX);
  // A mixed-encoded RGB packet, used by the scanline cases.
  const std::array<uint8_t, 4> rgb = {0, 8, 2, 0xE0};
  // Nine single-channel packets, all chained except the last, and nine are rejected as bad data.
  std::vector<std::array<uint8_t, 4>> nine(9, {1, 8, 0, 0x80});
  nine.back()[0] = 0;
  // A valid 1 by 1 raw RGB file with one byte overwritten. Since the width is big-endian at 92,
  // zeroing byte 93 turns a width of 1 into 0.
  auto badHeader = [](size_t at, uint8_t v) {
    auto f = PicFile(1, 1, {{0, 8, 0, 0xE0}}, {1, 2, 3});
    f[at] = v;
    return f;
  };
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    int code;
  } cases[] = {
      {"header cut short", std::vector<uint8_t>(50, 0), QVP_ERR_FILE},
      {"wrong magic", badHeader(1, 0), QVP_ERR_PARAM},
      {"no PICT", badHeader(88, 'X'), QVP_ERR_PARAM},
      {"width 0", badHeader(93, 0), QVP_ERR_PARAM},
      {"packets cut short", PicFile(1, 1, {{1, 8, 0, 0xE0}}, {}), QVP_ERR_FILE},
      {"nine packets", PicFile(1, 1, nine, std::vector<uint8_t>(9, 0)), QVP_ERR_DATA},
      {"16 bits per channel", PicFile(1, 1, {{0, 16, 0, 0xE0}}, {1, 2, 3, 4, 5, 6}), QVP_ERR_DATA},
      {"encoding 3", PicFile(1, 1, {{0, 8, 3, 0xE0}}, {1, 2, 3}), QVP_ERR_PARAM},
      {"run longer than the scanline", PicFile(3, 1, {rgb}, {131, 1, 2, 3}), QVP_ERR_DATA},
      {"long run longer than the scanline", PicFile(3, 1, {rgb}, {128, 0, 4, 1, 2, 3}), QVP_ERR_DATA},
      {"literal longer than the scanline", PicFile(2, 2, {rgb}, {2, 1, 2, 3, 4, 5, 6, 7, 8, 9}),
       QVP_ERR_DATA},
      {"data cut short", PicFile(2, 2, {rgb}, {129, 1, 2, 3}), QVP_ERR_FILE},
      {"huge picture, no data", PicFile(65535, 65535, {rgb}, {}), QVP_ERR_FILE},
  };
  // Runs and literals may not cross the end of a scanline: 131 is a run of 4 in a 3-pixel line,
  // and a literal count of 2 asks for 3 values in a 2-pixel line. A single 129 covers only 2 of
  // the 4 pixels of a 2 by 2 picture, so that data ends early.
  for (const auto& c : cases) {
    CImgInf img;
    EXPECT_EQ(LoadBytes(c.bytes, img), c.code) << c.what;
  }
  // The file type is told by its header, whatever the name.
  testutil::WriteFile(dir / "a.bin", PicFile(1, 1, {{0, 8, 0, 0xE0}}, {1, 2, 3}));
  testutil::WriteFile(dir / "b.pic", badHeader(0, 0));
  CImgInf img;
  // A valid header loads despite the .bin name, while a .pic whose first byte is zeroed is not
  // handled.
  EXPECT_EQ(Load(dir / "a.bin", img), PIRC_OK);
  EXPECT_EQ(Load(dir / "b.pic", img), PIRC_NOTHANDLED);
}

// RGB and RGBA pictures saved raw or compressed read back the same in our loader and in
// stb_image; palette pictures are written through their bank.
TEST_F(PicCodec, RoundTrips) {
  // All eight combinations of compression, alpha and palette are saved and read back.
  for (int compress : {0, 1}) {
    for (bool alpha : {false, true}) {
      for (bool palette : {false, true}) {
        // Direct pictures are 300 wide, and in each of them the first 200 pixels of row 2 are set
        // to 40 in all four bytes. That gives a long run (over 128) followed by other values.
        CImgInf img = palette ? testutil::PaletteImage(150, 7, 5, 2, 1, alpha)
                              : testutil::DirectImage(300, 5, 1, alpha);
        // Long runs and literals side by side.
        if (!palette)
          for (int x = 0; x < 200; ++x) std::memset(img.m_aryImg[0].Cell(x, 2), 40, 4);
        const std::string path = dir / "r.pic";
        ASSERT_EQ(SaveWith(path, img, compress), QVP_OK);
        const auto bytes = testutil::ReadFile(path);
        const codectest::Rgba want = codectest::ModelRgba(img);
        if (!compress) {
          // The raw size is the header, one 4-byte packet for RGB or two for RGB plus alpha, then
          // 3 or 4 bytes per pixel, where want.px.size() / 4 is the pixel count. For example, 300
          // by 5 RGB gives kPicHeaderSize + 4 + 4500.
          EXPECT_EQ(bytes.size(), kPicHeaderSize + (alpha ? 8 : 4) + want.px.size() / 4 * (alpha ? 4 : 3));
        }
        CImgInf back;
        ASSERT_EQ(Load(path, back), PIRC_OK);
        EXPECT_EQ(back.HasAlpha(), alpha);
        const codectest::Rgba got = codectest::ModelRgba(back);
        ASSERT_EQ(got.px.size(), want.px.size());
        for (size_t i = 0; i < want.px.size(); ++i) {
          if (i % 4 == 3 && !alpha) continue;
          ASSERT_EQ(got.px[i], want.px[i]) << compress << alpha << palette << " at " << i;
        }
#ifdef QUOVEX_HAVE_STB
        int w = 0, h = 0, n = 0;
        // stb is asked for 4 channels whatever the file has, and n reports the file's own channel
        // count, 3 or 4.
        uint8_t* px = stbi_load_from_memory(bytes.data(), int(bytes.size()), &w, &h, &n, 4);
        ASSERT_NE(px, nullptr) << stbi_failure_reason();
        EXPECT_EQ(n, alpha ? 4 : 3);
        ASSERT_EQ(size_t(w) * size_t(h) * 4, want.px.size());
        for (size_t i = 0; i < want.px.size(); ++i) {
          if (i % 4 == 3 && !alpha) continue;
          ASSERT_EQ(px[i], want.px[i]) << "stb: " << compress << alpha << palette << " at " << i;
        }
        stbi_image_free(px);
#endif
      }
    }
  }
  // Sizes above 65535 do not fit the header.
  EXPECT_EQ(SaveWith(dir / "w.pic", testutil::DirectImage(1, 70000), 1), QVP_ERR_PARAM);
}

TEST_F(PicCodec, CorpusMatchesStbImage) {
#ifndef QUOVEX_HAVE_STB
  GTEST_SKIP() << "stb_image missing";
#else
  // Corpora() is empty when no corpus folder is available, and the test is then skipped.
  const std::string corpora = codectest::Corpora();
  if (corpora.empty()) GTEST_SKIP() << "corpora missing";
  int files = 0;
  for (const auto& e : std::filesystem::directory_iterator(corpora + "/pic")) {
    const std::string path = e.path().string();
    CImgInf img;
    ASSERT_EQ(Load(path, img), PIRC_OK) << path;
    const auto bytes = testutil::ReadFile(path);
    int w = 0, h = 0, n = 0;
    uint8_t* px = stbi_load_from_memory(bytes.data(), int(bytes.size()), &w, &h, &n, 4);
    ASSERT_NE(px, nullptr) << path;
    EXPECT_EQ(img.HasAlpha(), n == 4) << path;
    const codectest::Rgba ours = codectest::ModelRgba(img);
    ASSERT_EQ(ours.width, w);
    ASSERT_EQ(ours.height, h);
    size_t diffs = 0;
    for (size_t i = 0; i < ours.px.size(); ++i)
      if ((i % 4 != 3 || n == 4) && ours.px[i] != px[i]) ++diffs;
    EXPECT_EQ(diffs, 0u) << path;
    stbi_image_free(px);
    ++files;
  }
  // The corpus must hold exactly two PIC files, so a missing or extra file fails here.
  EXPECT_EQ(files, 2);
#endif
}

TEST_F(PicCodec, CompressSettingInTheProfile) {
  CAppProfile app("");
  CProfile profile(&app);
  // BuiltinHost hands the profile to the plug-in, and the saver reads "Compress" from kPicSection
  // at save time, as the second save shows.
  BuiltinHost host{&profile};
  CPluginMng withProfile("");
  ASSERT_EQ(withProfile.Scan({&kPicPlugin}, &host), 1);
  CPlugin* plugin = withProfile.Plugin(0);
  // Process 1 is the saver and has options; process 0, the loader, has none.
  EXPECT_TRUE(plugin->HasOptions(*plugin->Process(1)));
  EXPECT_FALSE(plugin->HasOptions(*plugin->Process(0)));
  const CImgInf img = testutil::DirectImage(64, 4);
  // Default: compressed, a flat picture is much smaller than raw.
  ASSERT_EQ(withProfile.Save(dir / "c.pic", img, false, 1, 0, 0), PIRC_OK);
  profile.WriteInt(kPicSection, "Compress", 0);
  ASSERT_EQ(withProfile.Save(dir / "u.pic", img, false, 1, 0, 0), PIRC_OK);
  // A 64 by 4 raw RGB file is the header, one 4-byte packet, then 64 * 4 * 3 = 768 bytes.
  EXPECT_EQ(testutil::ReadFile(dir / "u.pic").size(), kPicHeaderSize + 4 + 64 * 4 * 3);
  // The byte two past the header is the first packet's encoding: 2 (mixed) by default and 0 (raw)
  // once Compress is 0.
  EXPECT_EQ(testutil::ReadFile(dir / "c.pic")[kPicHeaderSize + 2], 2);
  EXPECT_EQ(testutil::ReadFile(dir / "u.pic")[kPicHeaderSize + 2], 0);
}

}  // namespace
