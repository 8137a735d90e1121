// Texts and arithmetic of the colour-reduction settings sheet.
#include "reduce/col_rdct_sheet_model.h"

#include <algorithm>
#include <cstdio>

#include "model/img_inf.h"

// In dialog order. The custom entry's count 0 is never matched, since ColNumChoiceFor searches
// only the entries before it.
const ColNumRadio kColNumRadios[kColNumRadioCount] = {
    {"ダイレクトカラー減色(&D)", kDirectColourCount},
    {"256色(&1)", 256},
    {"128色(&2)", 128},
    {"64色(&3)", 64},
    {"32色(&4)", 32},
    {"16色(&5)", 16},
    {"色数指定(&U)", 0},
};

const DepthPreset kDepthPresets[kDepthPresetCount] = {
    {"RGBA：8888 (32bpp)", {8, 8, 8, 8}},   {"RGB  ：888   (24bpp)", {8, 8, 8, 0}},
    {"RGB  ：565   (16bpp)", {5, 6, 5, 0}}, {"RGBA：5551 (16bpp)", {5, 5, 5, 1}},
    {"RGB  ：555   (16bpp)", {5, 5, 5, 0}}, {"RGBA：4444 (16bpp)", {4, 4, 4, 4}},
    {"RGBA：3328 (16bpp)", {3, 3, 2, 8}},   {"ビット数を指定", {0, 0, 0, 0}},
};

// For example, 4095 selects radio 0 with the field at 256. A count of 100 matches no radio and
// gives the custom radio with 100, and 1000 gives the custom radio with 256.
ColNumChoice ColNumChoiceFor(int32_t outColNum) {
  ColNumChoice c;
  for (int i = 0; i < kColNumRadioCustom; ++i)
    if (kColNumRadios[i].count == outColNum) {
      c.radio = i;
      c.field = outColNum == kDirectColourCount ? 256 : outColNum;
      return c;
    }
  c.radio = kColNumRadioCustom;
  c.field = std::clamp<int32_t>(outColNum, kCustomColNumMin, kCustomColNumMax);
  return c;
}

int32_t ColNumOfChoice(int radio, int field) {
  // Any index outside the fixed radios, the custom one included, takes the clamped field.
  if (radio >= 0 && radio < kColNumRadioCustom) return kColNumRadios[radio].count;
  return std::clamp(field, kCustomColNumMin, kCustomColNumMax);
}

int DepthPresetFor(const uint8_t depth[4]) {
  // The custom entry is left out of the search, so its zero counts never match.
  for (int i = 0; i < kDepthPresetCustom; ++i)
    if (std::equal(depth, depth + 4, kDepthPresets[i].depth)) return i;
  return kDepthPresetCustom;
}

std::string DepthLabel(const uint8_t depth[4]) {
  char buf[64];
  // For example, {5, 6, 5, 0} gives the RGB form with 565.
  if (depth[3] != 0)
    std::snprintf(buf, sizeof buf, "RGBA：%d%d%d%d", depth[0], depth[1], depth[2], depth[3]);
  else
    std::snprintf(buf, sizeof buf, "RGB ：%d%d%d", depth[0], depth[1], depth[2]);
  return buf;
}

std::string SliderValueText(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.2f", v);
  return buf;
}

std::string ColourComponentsText(RGBA c, bool withAlpha) {
  char buf[128];
  int n =
      std::snprintf(buf, sizeof buf, "R：%d(%02X)\nG：%d(%02X)\nB：%d(%02X)", c.r, c.r, c.g, c.g, c.b, c.b);
  // The alpha line is appended at the length the colour lines took.
  if (withAlpha) std::snprintf(buf + n, sizeof buf - size_t(n), "\nA：%d(%02X)", c.a, c.a);
  return buf;
}

int RemainingColours(int32_t outColNum, int32_t fixPalColNum) {
  if (outColNum == kDirectColourCount) return 0;
  // For example, 256 colours with 40 fixed leaves 216, and 16 with 40 fixed leaves 0.
  return std::clamp(outColNum - fixPalColNum, 0, 256);
}

int FillGreyRamp(RGBA (&pal)[256], int count, bool inverted, uint8_t opaque) {
  // The colour-count page may say direct colour (4095): the ramp still fits the table.
  count = std::clamp(count, 2, 256);
  for (int i = 0; i < count; ++i) {
    // For example, count 4 gives the levels 0, 85, 170 and 255; entries from count on are left as
    // they were.
    int level = i * 255 / (count - 1);
    if (inverted) level = 255 - level;
    pal[i] = RGBA{uint8_t(level), uint8_t(level), uint8_t(level), opaque};
  }
  return count;
}

int FixPalFromImagePalette(const CImgInf& img, RGBA (&pal)[256], uint8_t opaque) {
  // Without a palette or a valid first bank, nothing is written.
  if (img.PalNum() <= 0 || !img.m_aryPal[0].IsValid()) return 0;
  const CPalDatIf& bank = img.m_aryPal[0];
  // Bounded by the bank's colour count, its capacity and the table size.
  const int n = std::min({bank.m_nColNum, bank.Capacity(), 256});
  for (int i = 0; i < n; ++i) {
    pal[i] = bank.m_pCol[i];
    if (!img.HasAlpha()) pal[i].a = opaque;
  }
  return n;
}

int FixPalFromImportantRegions(const CImgInf& img, int bank, RGBA (&pal)[256], uint8_t opaque) {
  int n = 0;
  // Regions passed over take no entry, so the table stays packed; the loop ends at 256 entries.
  for (int i = 0; i < img.m_impRct.Count() && n < 256; ++i) {
    const ImpRct& r = img.m_impRct[i];
    RGBA c;
    if (!img.GetPixel(r.level, r.x, r.y, bank, c)) continue;
    if (!img.HasAlpha()) c.a = opaque;
    pal[n++] = c;
  }
  return n;
}

std::array<ColGroup, kGroupCount> SheetGroupLayout(const int32_t (&counts1to7)[kGroupCount - 1],
                                                   int32_t outColNum) {
  std::array<ColGroup, kGroupCount> g{};
  const bool direct = outColNum == kDirectColourCount;
  int64_t others = 0;
  for (int i = 1; i < kGroupCount; ++i) {
    g[size_t(i)].m_nCount = direct ? 0 : std::clamp(counts1to7[i - 1], 0, 256);
    others += g[size_t(i)].m_nCount;
  }
  // For example, 256 colours with groups 1..7 at 32 each: the others take 224, group 0 gets 32,
  // and the starts run 0, 32, 64 up to 224. With 300 in the others, group 0 gets 0 and the total
  // exceeds the count.
  g[0].m_nCount = direct ? 0 : int32_t(std::max<int64_t>(0, outColNum - others));
  int32_t start = 0;
  for (auto& group : g) {
    group.m_nStart = start;
    start += group.m_nCount;
  }
  return g;
}

std::string GroupRangeText(const ColGroup& g, bool direct) {
  if (direct || g.m_nCount <= 0) return "割り当て無し";
  // For example, start 16 and count 16 give 16(10)～31(1F).
  const int first = g.m_nStart, last = g.m_nStart + g.m_nCount - 1;
  char buf[64];
  std::snprintf(buf, sizeof buf, "%d(%02X)～%d(%02X)", first, first, last, last);
  return buf;
}
