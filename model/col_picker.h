// The colour picker's model: the HSV conversions with their rounding, the colour and HSV pair
// the picker keeps (so hue and saturation survive black and grey in an HSV mode), the edit
// fields, the channel-locked field and strip mappings and rendering, the alpha-over-checker
// display and the value text of the colour button. The dialog and the button draw from it.
#pragma once

#include <cstdint>
#include <string>

#include "model/rgba.h"

// H 0..360 (360 and 0 both red), S and V 0..100 percent, A 0..255.
struct HsvColour {
  uint16_t h = 0;
  uint16_t s = 0;
  uint16_t v = 0;
  uint16_t a = 0;
  friend bool operator==(const HsvColour&, const HsvColour&) = default;
};

HsvColour RgbToHsv(RGBA c);
RGBA HsvToRgb(const HsvColour& hsv);

// Channel modes of the picker: the strip varies the chosen channel, the field the other two.
enum PickerMode : int {
  PICK_H = 0,
  PICK_S = 1,
  PICK_V = 2,
  PICK_R = 3,
  PICK_G = 4,
  PICK_B = 5,
  PICK_A = 6,  // the alpha strip
};

// Option bits.
inline constexpr uint32_t CPO_NOALPHA = 0x1;
inline constexpr uint32_t CPO_NOPREVIEW = 0x2;
inline constexpr uint32_t CPO_NOPENCOL = 0x4;

// Largest value of a mode's channel (360, 100 or 255) and of the field's axes.
int PickerChannelMax(int mode);
int PickerFieldMaxX(int mode);
int PickerFieldMaxY(int mode);

class CColPickerModel {
 public:
  bool m_bPreview = true;
  int m_nMode = PICK_H;
  uint32_t m_dwOptions = 0;

  // Options, colours and HSV back to 0; preview and mode stay.
  void Reset();
  // Colour and initial colour = c, HSV derived.
  void SetColor(RGBA c);
  RGBA Color() const { return m_col; }
  RGBA InitialColor() const { return m_initial; }
  const HsvColour& Hsv() const { return m_hsv; }

  // Inputs. Each sets one of colour and HSV and derives the other (alpha sets both).
  void SetRgb(RGBA c);  // red, green, blue (and alpha) as given, e.g. the pen colour
  void SetHsv(const HsvColour& hsv);
  void SetAlpha(int a);
  void RestoreInitial() { SetRgb(m_initial); }
  // Edit field 0..6 = H, S, V, R, G, B, A: a number read with "%d" that differs from the
  // current value and lies in 0..max is taken (true); anything else is ignored.
  bool EditField(int field, const std::string& text);
  int FieldValue(int field) const;

  // Pointer input on the field and the strips of a client of w x h pixels; the position is
  // clamped into the control. In modes 0..2 the HSV is set, in 3..5 the colour.
  void PickField(int x, int y, int w, int h);
  void PickStrip(int y, int h);
  void PickAlphaStrip(int y, int h);

  // Whether the owner should be sent a preview now (an owner exists, previews allowed, on).
  bool ShouldPreview(bool hasOwner) const { return hasOwner && !(m_dwOptions & CPO_NOPREVIEW) && m_bPreview; }

 private:
  RGBA m_col{};
  RGBA m_initial{};
  HsvColour m_hsv{};
};

// Rendering of the picker's items. The field pixel (col, row) of a w x h field, the strip
// row of an h-row strip, and the marker positions of the current values.
RGBA PickerFieldPixel(int mode, const HsvColour& hsv, RGBA colour, int col, int row, int w, int h);
RGBA PickerStripPixel(int mode, const HsvColour& hsv, RGBA colour, int row, int h);
void PickerFieldMarker(int mode, const HsvColour& hsv, RGBA colour, int w, int h, int& x, int& y);
int PickerStripMarker(int mode, const HsvColour& hsv, RGBA colour, int h);
// The marker is white over dark colours (red + green + blue below 384), else near-black.
RGBA PickerMarkerColour(RGBA colour);
// A colour with alpha a shown over the 8 x 8 checkerboard at pixel (col, row): black squares
// where (row / 8 + col / 8) is even. `opaque` is the opaque alpha value; with `clampAlpha`
// the alpha is first lowered to it.
RGBA AlphaOverChecker(RGBA colour, int a, int col, int row, int opaque, bool clampAlpha);

// Flags of a colour button.
inline constexpr uint32_t CLRBTN_ALPHA = 0x01;
inline constexpr uint32_t CLRBTN_CLICK = 0x02;
inline constexpr uint32_t CLRBTN_DBLCLK = 0x04;
inline constexpr uint32_t CLRBTN_TEXT = 0x08;
inline constexpr uint32_t CLRBTN_NOFOCUS = 0x10;

// The value text shown beside a colour button with CLRBTN_TEXT.
std::string ColBtnText(RGBA colour, bool withAlpha);
// Whether a click (or a double-click) opens the picker.
bool ColBtnOpensPicker(uint32_t flags, bool doubleClick);
// Options a colour button opens its picker with.
uint32_t ColBtnPickerOptions(uint32_t flags);
