// Operation parameter records: size helpers, repair rules on load, keys and descriptions.
#include "imageops/op_prms.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "imageops/resample.h"
#include "model/result_text.h"
#include "settings/app_profile.h"
#include "settings/prof_mng.h"
#include "settings/profile.h"
#include "support/image_builders.h"

namespace {

// Each case sets one size mode on a fresh ScalingPrm and checks the width, height and ok flag from
// CalcSize. 33.3 % of 10 is 3.33, which is cut to 3. Fitting 400 x 100 into 256 x 256 scales by
// 256 / 400 = 0.64, giving 256 x 64. In the shown cases ok is false exactly where a side had to be
// raised to 1.
TEST(OpSizeHelpers, EdgeCases) {
  struct Case {
    const char* what;
    int mode;
    float scl;
    int areaW, areaH;
    int w, h;
    OpSize want;
  } cases[] = {
      {"0 % gives 1 x 1 and clears ok", SIZE_SCALE, 0.0f, 0, 0, 10, 10, {1, 1, false}},
      {"33.3 % of 10 truncates to 3", SIZE_SCALE, 33.3f, 0, 0, 10, 10, {3, 3, true}},
      {"fit 400 x 100 into 256 x 256", SIZE_AREA, 0, 256, 256, 400, 100, {256, 64, true}},
      {"9999 % is cut at 9999", SIZE_SCALE, 9999.0f, 0, 0, 5000, 1, {9999, 100, true}},
      {"area of a zero side gives 1", SIZE_AREA, 0, 256, 256, 0, 100, {1, 1, false}},
  };
  for (const auto& c : cases) {
    ScalingPrm p;
    p.m_nSizeType = c.mode;
    // Both factors get the same value, so every case scales uniformly.
    p.m_fSizeSclW = p.m_fSizeSclH = c.scl;
    p.m_nSizeAreaW = c.areaW, p.m_nSizeAreaH = c.areaH;
    EXPECT_EQ(p.CalcSize(c.w, c.h), c.want) << c.what;
  }
}

// AspectPartner returns the partner side's value for a side just given. In absolute mode it
// follows the picture's ratio and rounds: 256 wide of 192 x 128 is 256 * 128 / 192 = 170.67, so
// 171, and the result stays within 1..kMaxOpSize. A percentage is returned unchanged, and a
// relative change is scaled by the ratio, so +8 on 32 x 16 gives 4. Area mode and an empty picture
// return the partner's current value.
TEST(OpSizeHelpers, AspectPartnerKeepsThePicturesRatio) {
  const struct {
    const char* what;
    int mode;
    bool widthGiven;
    // value is the size just given for the side chosen by widthGiven; other is the partner's
    // current value.
    double value, other;
    int w, h;
    double want;
  } cases[] = {
      {"256 wide of 192 x 128", SIZE_ABS, true, 256, 256, 192, 128, 171},
      {"128 high of 192 x 128", SIZE_ABS, false, 128, 5, 192, 128, 192},
      {"never below one pixel", SIZE_ABS, true, 1, 9, 1000, 1, 1},
      {"never above the limit", SIZE_ABS, false, 9999, 9, 1000, 1, kMaxOpSize},
      {"a percentage is shared", SIZE_SCALE, true, 50, 200, 192, 128, 50},
      {"a change of +8 on 32 x 16", SIZE_REL, true, 8, 0, 32, 16, 4},
      {"an area is left alone", SIZE_AREA, true, 256, 64, 192, 128, 64},
      {"an empty picture leaves it", SIZE_ABS, true, 256, 77, 0, 128, 77},
  };
  for (const auto& c : cases)
    EXPECT_EQ(AspectPartner(c.mode, c.widthGiven, c.value, c.other, c.w, c.h), c.want) << c.what;
}

// Relative mode adds the change to each side: 101 - 1 is 100, while 100 - 200 would be -100, so
// the height is raised to 1 and ok clears.
TEST(OpSizeHelpers, RelativeAndMaximumAndOffsets) {
  ImgSizePrm p;
  p.m_nSizeType = SIZE_REL;
  p.m_nSizeRelW = -1, p.m_nSizeRelH = -200;
  EXPECT_EQ(p.CalcSize(101, 100), (OpSize{100, 1, false}));
  int x = 9, y = 9;
  // With the height change back at 0 the new size is 100 x 100, one pixel narrower than the 101 x
  // 100 picture, so centring computes (100 - 101) / 2.
  p.m_nSizeRelH = 0;
  p.m_nLayoutType = 4;  // centre
  EXPECT_TRUE(p.CalcOffset(101, 100, x, y));
  EXPECT_EQ(x, 0);  // -1 / 2 truncates toward zero
  EXPECT_EQ(y, 0);
  // Here each side is capped at its own maximum without keeping the ratio: 100 becomes 50 under a
  // width limit of 50, while the height of 100 stays below its limit of 500.
  p.m_nSizeType = SIZE_AREA;
  p.m_nSizeMaxW = 50, p.m_nSizeMaxH = 500;
  EXPECT_EQ(p.CalcSize(100, 100), (OpSize{50, 100, true}));
  p.m_nSizeType = SIZE_ABS;
  p.m_nSizeAbsW = p.m_nSizeAbsH = 6;
  // Placing 4 x 4 at the bottom right of 6 x 6 offsets both axes by 6 - 4 = 2.
  p.m_nLayoutType = 8;  // bottom right
  EXPECT_TRUE(p.CalcOffset(4, 4, x, y));
  EXPECT_EQ(x, 2);
  EXPECT_EQ(y, 2);
}

// EffectiveAngle wraps the stored angle into one turn and negates it for direction 1: 370 becomes
// 10 and then -10, and 360 becomes 0. RotatedSize gives the bounding box of the turned picture. 90
// degrees swaps 100 x 50 to 50 x 100, and 45 degrees gives 100 * 0.7071 + 50 * 0.7071 = 106.07, so
// 106 on both sides.
TEST(OpSizeHelpers, RotationAngleAndSize) {
  struct Case {
    double angle;
    int dir;
    double eff;
    int w, h, rw, rh;
  } cases[] = {
      {370.0, 1, -10.0, 100, 50, 0, 0},    {360.0, 1, 0.0, 100, 50, 100, 50},
      {90.0, 0, 90.0, 100, 50, 50, 100},   {45.0, 0, 45.0, 100, 50, 106, 106},
      {45.0, 1, -45.0, 100, 50, 106, 106},
  };
  for (const auto& c : cases) {
    ImgRotPrm p;
    p.m_dAngle = c.angle, p.m_nDirType = c.dir;
    EXPECT_NEAR(p.EffectiveAngle(), c.eff, 1e-9) << c.angle;
    // A zero expected width marks a case whose size is not checked.
    if (c.rw) {
      const OpSize s = p.RotatedSize(c.w, c.h);
      EXPECT_EQ(s.width, c.rw) << c.angle;
      EXPECT_EQ(s.height, c.rh) << c.angle;
    }
  }
}

// Writes raw values into a settings tree and loads a record from it.
template <class Prm>
Prm LoadFrom(const std::vector<std::tuple<const char*, const char*, double>>& keys, bool real = false) {
  // Each call builds its own settings tree, so nothing carries over between loads.
  CProfMng mng;
  CProfile prof(&mng.Root());
  for (const auto& [sect, key, v] : keys) {
    // Whole finite values are written as integers unless real is set. Fractions, NaN and
    // infinities always go through WriteReal, since converting them to int would lose them or is
    // undefined.
    if (real || std::trunc(v) != v || std::isnan(v) || std::isinf(v))
      prof.WriteReal(sect, key, v);
    else
      prof.WriteInt(sect, key, int(v));
  }
  Prm p;
  // A null prefix reads the section names exactly as written in the keys.
  p.Load(prof, nullptr);
  return p;
}

// Each block writes out-of-range raw values and checks what Load keeps. Numbers past a limit are
// pulled to that limit, an unknown choice ends at a fixed value, and a missing key or one that is
// not a finite number leaves the record's default.
TEST(OpPrmLoad, RepairsEveryFieldToItsRange) {
  const double inf = std::numeric_limits<double>::infinity(), nan = std::nan("");
  {
    auto p = LoadFrom<ScalingPrm>({{"ImageScalingParam", "ItpTypeNorm", 7},
                                   {"ImageScalingParam", "ItpTypeMin", 3},
                                   {"ImageScalingParam", "SizeAbsW", -5},
                                   {"ImageScalingParam", "SizeAbsH", 100000},
                                   {"ImageScalingParam", "SizeType", 9},
                                   {"ImageScalingParam", "SizeRelW", -2000000000}});
    // The unknown method 7 ends as bicubic.
    EXPECT_EQ(p.m_nItpTypeNorm, ITP_BICUBIC);
    EXPECT_EQ(p.m_nItpTypeMin, ITP_LANCZOS3);  // kept, though it has no engine
    // -5 is raised to the minimum of 1, and 100000 is cut to kMaxOpSize.
    EXPECT_EQ(p.m_nSizeAbsW, 1);
    EXPECT_EQ(p.m_nSizeAbsH, kMaxOpSize);
    // The unknown size type 9 ends as SIZE_ABS.
    EXPECT_EQ(p.m_nSizeType, SIZE_ABS);
    EXPECT_EQ(p.m_nSizeRelW, -kMaxOpSize);
    EXPECT_EQ(p.m_nFlag, 5);  // missing key keeps the default
  }
  {
    auto p = LoadFrom<ScalingPrm>(
        {{"ImageScalingParam", "SizeSclW", nan}, {"ImageScalingParam", "SizeSclH", 1e30}}, true);
    EXPECT_EQ(p.m_fSizeSclW, 100.0f);  // not a number is refused: the value stays
    // 1e30 is far past the limit and is cut to kMaxOpSize, held as a float.
    EXPECT_EQ(p.m_fSizeSclH, float(kMaxOpSize));
  }
  {
    auto p = LoadFrom<ScalingPrm>({{"ImageScalingParam", "SizeSclW", -3.5}}, true);
    // A negative percentage is raised to 0.
    EXPECT_EQ(p.m_fSizeSclW, 0.0f);
  }
  {
    auto p =
        LoadFrom<ImgRotPrm>({{"ImageRotateParam", "Angle", -30.0}, {"ImageRotateParam", "DirType", 5}}, true);
    // The sign of a negative angle is dropped, leaving 30. Direction 5 is not a known choice, so
    // it ends as 0.
    EXPECT_EQ(p.m_dAngle, 30.0);
    EXPECT_EQ(p.m_nDirType, 0);
    auto q = LoadFrom<ImgRotPrm>({{"ImageRotateParam", "Angle", inf}}, true);
    // An infinite angle is refused and the default of 45 stays, while a finite 1e300 is cut to
    // kMaxAngle.
    EXPECT_EQ(q.m_dAngle, 45.0);
    auto r = LoadFrom<ImgRotPrm>({{"ImageRotateParam", "Angle", 1e300}}, true);
    EXPECT_EQ(r.m_dAngle, kMaxAngle);
  }
  {
    auto p = LoadFrom<ImgShiftPrm>({{"ImageShiftParam", "ShiftX", 1e12}, {"ImageShiftParam", "ShiftY", -inf}},
                                   true);
    // A huge finite shift is cut to kMaxShift, but minus infinity is refused and the default 0
    // stays.
    EXPECT_EQ(p.m_dShiftX, kMaxShift);
    EXPECT_EQ(p.m_dShiftY, 0.0);
  }
  {
    auto p = LoadFrom<TrsEdgCoExtPrm>({{"TrsEdgColExtParam", "ExtPixNum", 0}});
    // 0 is raised to 1. Both -5 and a count past the limit become -1, which the description prints
    // as the whole image.
    EXPECT_EQ(p.m_nExtPixNum, 1);
    auto q = LoadFrom<TrsEdgCoExtPrm>({{"TrsEdgColExtParam", "ExtPixNum", -5}});
    EXPECT_EQ(q.m_nExtPixNum, -1);
    auto r = LoadFrom<TrsEdgCoExtPrm>({{"TrsEdgColExtParam", "ExtPixNum", 2000000000}});
    EXPECT_EQ(r.m_nExtPixNum, -1);
  }
  {
    auto p = LoadFrom<ChromaKeyPrm>({{"ChromakeyParam", "ChromaLev", 500},
                                     {"ChromakeyParam", "ColCanLev", -1},
                                     {"ChromakeyParam", "KeyType", 2}});
    // Levels are held to 0..100, and key type 2 ends as 0. AchromaLev was not written and keeps
    // its default of 50.
    EXPECT_EQ(p.m_nChromaLev, 100);
    EXPECT_EQ(p.m_nColCanLev, 0);
    EXPECT_EQ(p.m_nKeyType, 0);
    EXPECT_EQ(p.m_nAchromaLev, 50);
  }
  {
    auto p = LoadFrom<ToneAdjPrm>({{"ToneAdjustParam", "AdjH", 999}, {"ToneAdjustParam", "AdjV", -101}});
    // The hue change is held to 180 and the value change to -100.
    EXPECT_EQ(p.m_nAdjH, 180);
    EXPECT_EQ(p.m_nAdjV, -100);
  }
  {
    auto p = LoadFrom<UniTrsColPrm>({{"UniTrsColParam", "TrsAlphVal", 300}});
    // The alpha value is held to 255.
    EXPECT_EQ(p.m_nTrsAlphVal, 255);
  }
  {
    // Each byte of the pattern names the source channel of one output channel, lowest byte first,
    // so 0x03090102 reads 2, 1, 9, 3.
    auto p = LoadFrom<SwizzlePrm>({{"SwizzleParam", "Pattern", 0x03090102}});
    EXPECT_EQ(p.m_bySrc[0], 2);
    EXPECT_EQ(p.m_bySrc[1], 1);
    EXPECT_EQ(p.m_bySrc[2], 2);  // byte 9 reset to blue's own channel only
    EXPECT_EQ(p.m_bySrc[3], 3);
  }
  {
    auto p = LoadFrom<ImgSizePrm>({{"ImageSizeParam", "LayoutType", 9}, {"ImageSizeParam", "LapMode", 4}});
    EXPECT_EQ(p.m_nLayoutType, 4);
    EXPECT_EQ(p.m_nLapMode, LAP_NONE);
  }
}

// A stored method 3 ("Lanczos3", which has no engine) is kept, and a scaling that would use it
// fails as unsupported: for enlarging, and for reducing when the reduction method is separate.
TEST(OpPrmLoad, StoredMethodThreeFailsTheScaling) {
  const CImgInf src = testutil::DirectImage(8, 8);
  struct Case {
    const char* what;
    int norm, min, flag, size, code;
  } cases[] = {
      {"enlarging with 3", 3, 2, SCLF_KEEP_ASPECT, 16, IMGRC_UNSUPPORTED},
      {"reducing with a separate 3", 2, 3, SCLF_MIN_METHOD, 4, IMGRC_UNSUPPORTED},
      {"reducing, 3 not asked for", 2, 3, 0, 4, IMGRC_OK},
      {"enlarging, 3 only for reducing", 2, 3, SCLF_MIN_METHOD, 16, IMGRC_OK},
  };
  for (const auto& c : cases) {
    auto p = LoadFrom<ScalingPrm>({{"ImageScalingParam", "ItpTypeNorm", c.norm},
                                   {"ImageScalingParam", "ItpTypeMin", c.min},
                                   {"ImageScalingParam", "Flag", c.flag}});
    EXPECT_EQ(p.m_nItpTypeNorm, c.norm) << c.what;
    EXPECT_EQ(p.m_nItpTypeMin, c.min) << c.what;
    CImgInf out;
    // The 8 x 8 source goes to 16 x 16 to enlarge and to 4 x 4 to reduce. The reduction method is
    // used only when SCLF_MIN_METHOD is set, as the third and fourth cases show.
    EXPECT_EQ(ScaleImage(nullptr, p, src, out, c.size, c.size), c.code) << c.what;
  }
}

TEST(OpPrmLoad, SaveThenLoadUnderACallersPrefix) {
  CProfMng mng;
  CProfile file(&mng.Root());
  ScalingPrm s;
  s.m_nFlag = 0x1f, s.m_nSizeType = 1, s.m_fSizeSclW = 12.5f, s.m_fSizeSclH = 300.25f,
  s.m_nItpTypeMin = ITP_AREA;
  // Load given the same prefix reads back what Save wrote, so the whole description text matches.
  ASSERT_TRUE(s.Save(file, "Batch\\Step1"));
  ScalingPrm back;
  back.Load(file, "Batch\\Step1");
  EXPECT_EQ(back.GetText(), s.GetText());
  // 300.25 is exact in a float, so equality after the round trip is a fair check.
  EXPECT_EQ(back.m_fSizeSclH, 300.25f);
  EXPECT_EQ(back.m_nItpTypeMin, ITP_AREA);
  ChromaKeyPrm c;
  c.m_dwKeyCol = 0xFF102030u;
  c.m_nAchSoftLev = 7;
  // Both calls here pass a null prefix and use the plain section name.
  c.Save(file, nullptr);
  ChromaKeyPrm cb;
  cb.Load(file, nullptr);
  EXPECT_EQ(cb.m_dwKeyCol, 0xFF102030u);
  EXPECT_EQ(cb.m_nAchSoftLev, 7);
  // Flag was never changed on c, so 3073 is its default value as written by Save.
  EXPECT_EQ(file.GetInt("ChromakeyParam", "Flag", 0), 3073);
}

// GetText ends every line with CR LF. It writes the size mode and the sides first, then the
// method, joined by " / " to the reduction method when SCLF_MIN_METHOD is set, then one line per
// set flag.
TEST(OpPrmText, Descriptions) {
  ScalingPrm s;
  s.m_nFlag = SCLF_MIN_METHOD | SCLF_SEPARATE | SCLF_LOOP_UD;
  s.m_nItpTypeMin = ITP_AREA;
  EXPECT_EQ(
      s.GetText(),
      "絶対サイズ指定\r\n幅   : 256 ピクセル\r\n高さ : 256 ピクセル\r\nバイキュービック法 / 平均操作法\r\n"
      "完全透明から分離して補間する\r\n画像の上下の端をループして補間する\r\n");
  s.m_nSizeType = SIZE_SCALE;
  s.m_nFlag = 0;
  // Percentages print with six decimals, and with no flags only the method line follows the sides.
  EXPECT_EQ(s.GetText(), "倍率指定\r\n幅   : 100.000000 %\r\n高さ : 100.000000 %\r\nバイキュービック法\r\n");
  ImgSizePrm z;
  z.m_nSizeType = SIZE_AREA;
  EXPECT_EQ(z.GetText(),
            "最大サイズ指定\r\n幅   : 256 ピクセル\r\n高さ : 256 ピクセル\r\n配置 : 中中\r\nラップ無し\r\n");
  ImgRotPrm r;
  // Direction 1 prints as a left turn of the stored, unsigned angle.
  r.m_nDirType = 1;
  r.m_nLapMode = LAP_MIRROR;
  EXPECT_EQ(r.GetText(),
            "左回転 45.000000°\r\nミラー\r\n画像サイズを変更する\r\nアンチエイリアス処理を行う\r\n"
            "完全透明から分離してアンチエイリアス処理を行う\r\n");
  EXPECT_EQ(ImgShiftPrm().GetText(),
            "横方向 : 0.000000 ピクセル\r\n縦方向 : 0.000000 ピクセル\r\nラップ無し\r\n");
  TrsEdgCoExtPrm e;
  // An extension count of -1 prints as the whole image.
  e.m_nExtPixNum = -1, e.m_bLoopLR = 1;
  EXPECT_EQ(e.GetText(), "拡張するピクセル数 : 全体\r\n画像の左右の端をループして拡張する\r\n");
  UniTrsColPrm u;
  // Flag 3 adds two lines, with the alpha value line between them.
  u.m_nFlag = 3, u.m_nTrsAlphVal = 16;
  EXPECT_EQ(u.GetText(),
            "統一色 R:255(FF) G:0(00) B:255(FF)\r\n完全透明アルファ値を指定する\r\n"
            "完全透明と認識するアルファ値 : 16\r\nアルファ値を0にする\r\n");
  EXPECT_EQ(ChromaKeyPrm().GetText(),
            "キーの種類 : クロマキー\r\nキーの色 R:0(00) G:0(00) B:255(FF)\r\n有効色相範囲 : 50\r\n"
            "色相ソフトレベル : 50\r\n無彩色判定範囲 : 50\r\n無彩色ソフトレベル : 50\r\nカラーキャンセル強度 "
            ": 50\r\n"
            "既存のアルファを残す\r\n");
  EXPECT_EQ(ToneAdjPrm().GetText(), "色相調整値:0\r\n彩度調整値:0\r\n明度調整値:0\r\n");
  SwizzlePrm w;
  // Bytes 2, 0, 1, 3 make red read from blue and blue read from red.
  w.SetPattern(0x03000102);
  EXPECT_EQ(w.GetText(), "R <- B\r\nG <- G\r\nB <- R\r\nA <- A\r\n");
  EXPECT_EQ(SwizzlePrm().Pattern(), 50462976);
  // InterpolationName(5) and LayoutName(9) give an empty string, while WrapModeName(3) names
  // clamp.
  EXPECT_STREQ(InterpolationName(5), "");
  EXPECT_STREQ(WrapModeName(3), "クランプ");
  EXPECT_STREQ(LayoutName(9), "");
}

}  // namespace

namespace {

TEST(OpPrmLoad, UserStoreKeepsRecordsUnderSettings) {
  CAppProfile app("/nonexistent-dir/quovex-test.ini");  // never flushed
  ImgRotPrm r;
  r.m_dAngle = 12.5;
  r.m_nDirType = 1;
  // SaveAppDefault stores the record under a Settings prefix in the application store, as the
  // direct read below confirms.
  ASSERT_TRUE(r.SaveAppDefault(&app));
  CProfile prof(&app);
  EXPECT_EQ(prof.GetReal("Settings\\ImageRotateParam", "Angle", 0.0), 12.5);
  ImgRotPrm back;
  back.LoadAppDefault(&app);
  EXPECT_EQ(back.m_dAngle, 12.5);
  // The stored angle is positive, and direction 1 negates it.
  EXPECT_EQ(back.EffectiveAngle(), -12.5);
}

}  // namespace
