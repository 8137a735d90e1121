// What the colour-reduction settings sheet shows and computes without a window: the
// colour-count radios, the colour-depth presets, the texts of the sliders and colour labels,
// the fixed palette's remaining count and fill ramps, and the group layout of the
// group-assignment page.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "reduce/col_rdct_prm.h"

class CImgInf;

// ---- colour count ----

struct ColNumRadio {
  const char* text;
  int32_t count;  // 0: the number in the field beside the radio
};
inline constexpr int kColNumRadioCount = 7;
inline constexpr int kColNumRadioCustom = 6;  // "色数指定(&U)"
extern const ColNumRadio kColNumRadios[kColNumRadioCount];
inline constexpr int kCustomColNumMin = 2;
inline constexpr int kCustomColNumMax = 256;

// The radio a record's count selects and the number its field shows (256 for direct colour).
struct ColNumChoice {
  int radio = 1;
  int field = 256;
};
ColNumChoice ColNumChoiceFor(int32_t outColNum);
// The count a radio stands for; the field's number is clamped to 2..256.
int32_t ColNumOfChoice(int radio, int field);

// ---- colour depth ----

struct DepthPreset {
  const char* text;
  uint8_t depth[4];  // red, green, blue, alpha
};
inline constexpr int kDepthPresetCount = 8;
inline constexpr int kDepthPresetCustom = 7;  // "ビット数を指定": the sliders
extern const DepthPreset kDepthPresets[kDepthPresetCount];
// The entry whose counts match, else the custom entry.
int DepthPresetFor(const uint8_t depth[4]);
// "RGBA：8888", or "RGB ：565" when the alpha count is 0.
std::string DepthLabel(const uint8_t depth[4]);

// ---- texts ----

// A slider value as "%.2f".
std::string SliderValueText(double v);
// "R：255(FF)\nG：0(00)\nB：255(FF)", with an alpha line when `withAlpha`.
std::string ColourComponentsText(RGBA c, bool withAlpha);

// ---- fixed palette ----

// "残りの色数：": the output count minus the fixed count, within 0..256; 0 for direct colour.
int RemainingColours(int32_t outColNum, int32_t fixPalColNum);
// The grey ramp of the "グレースケール(&G)" button: `count` kept within 2..256, entry i has the
// level i * 255 / (count - 1) (255 minus it when inverted) and the opaque alpha. Returns the
// number of entries written.
int FillGreyRamp(RGBA (&pal)[256], int count, bool inverted, uint8_t opaque);

// "ファイルから取得(&F)": the entries of the image's first palette bank (at most 256), each with
// the opaque alpha when the image has no alpha. Returns the count, 0 when it has no palette.
int FixPalFromImagePalette(const CImgInf& img, RGBA (&pal)[256], uint8_t opaque);
// "重要領域から取得(&J)": for each important region in table order, the colour at its centre in
// its level (through `bank` for a palette image), with the opaque alpha when the image has no
// alpha. Regions whose centre cannot be read are passed over. Returns the count.
int FixPalFromImportantRegions(const CImgInf& img, int bank, RGBA (&pal)[256], uint8_t opaque);

// ---- group assignment ----

// Group 0 shows what groups 1..7 leave of the output count, never below 0 (0 for direct
// colour); every group starts where the groups before it end.
std::array<ColGroup, kGroupCount> SheetGroupLayout(const int32_t (&counts1to7)[kGroupCount - 1],
                                                   int32_t outColNum);
// "%d(%02X)～%d(%02X)" for a group's first and last index, "割り当て無し" when it is empty or
// the count is direct colour.
std::string GroupRangeText(const ColGroup& g, bool direct);
