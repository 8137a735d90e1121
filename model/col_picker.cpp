// Colour picker model: conversions, the kept colour and HSV pair, pointer mappings, rendering
// of the field and strips, and the colour button's text.
#include "model/col_picker.h"

#include <algorithm>
#include <cstdio>

namespace {

// Rounds half up, then clamps, so 254.6 gives 255 and negative results give 0.
uint8_t Round255(float x) { return uint8_t(std::clamp(int(x + 0.5f), 0, 255)); }

// Integer division that never divides by zero: a control of one pixel maps to 0.
int Scale(int num, int max, int den) { return den > 0 ? num * max / den : 0; }

}  // namespace

// Value scales the largest channel to percent, so 255 gives 100 and 128 gives 50. Black returns h
// = s = v = 0 with the alpha kept, and grey stops after saturation with hue 0.
HsvColour RgbToHsv(RGBA c) {
  HsvColour out;
  out.a = c.a;
  const int mx = std::max({c.r, c.g, c.b});
  const int mn = std::min({c.r, c.g, c.b});
  if (mx == 0) return out;
  out.v = uint16_t(int(float(mx) * 0.39215687f + 0.5f));
  out.s = uint16_t(int(float(mx - mn) / float(mx) * 100.0f + 0.5f));
  if (mx == mn) return out;
  const float d = float(mx - mn);
  int h;
  // The hue is taken from the sector of the largest channel; pure green (0, 255, 0) lands in the
  // second case as (0 + 2) * 60 = 120. Negative results are wrapped by adding 360.
  if (mx == c.r)
    h = int(float(int(c.g) - int(c.b)) / d * 60.0f + 0.5f);
  else if (mx == c.g)
    h = int((float(int(c.b) - int(c.r)) / d + 2.0f) * 60.0f + 0.5f);
  else
    h = int((float(int(c.r) - int(c.g)) / d + 4.0f) * 60.0f + 0.5f);
  if (h < 0) h += 360;
  out.h = uint16_t(h);
  return out;
}

// c is the largest channel and e the smallest; the hue's 60-degree sector picks which channel
// rises or falls between them. Example: h 90, s 100, v 100 → sector 1, f 0.5, so red = 127.5,
// which rounds to 128, giving (128, 255, 0).
RGBA HsvToRgb(const HsvColour& hsv) {
  RGBA out;
  out.a = uint8_t(std::min<int>(hsv.a, 255));
  const float v = float(hsv.v) * 0.01f;
  const float c = v * 255.0f;
  if (hsv.s == 0) {
    out.r = out.g = out.b = Round255(c);
    return out;
  }
  const float e = v * (1.0f - float(hsv.s) * 0.01f) * 255.0f;
  // Taking h modulo 360 sends 360 to sector 0, so both 0 and 360 are red.
  const int h = hsv.h % 360;
  const int sector = h / 60;
  const float f = float(h % 60) / 60.0f;
  const float falling = e + (1.0f - f) * (c - e);
  const float rising = e + f * (c - e);
  float r, g, b;
  switch (sector) {
    case 0: r = c, g = rising, b = e; break;
    case 1: r = falling, g = c, b = e; break;
    case 2: r = e, g = c, b = rising; break;
    case 3: r = e, g = falling, b = c; break;
    case 4: r = rising, g = e, b = c; break;
    default: r = c, g = e, b = falling; break;
  }
  out.r = Round255(r);
  out.g = Round255(g);
  out.b = Round255(b);
  return out;
}

int PickerChannelMax(int mode) {
  switch (mode) {
    case PICK_H: return 360;
    case PICK_S:
    case PICK_V: return 100;
    default: return 255;
  }
}

int PickerFieldMaxX(int mode) {
  switch (mode) {
    case PICK_H: return 100;  // S
    case PICK_S:
    case PICK_V: return 360;  // H
    default: return 255;
  }
}

// Modes up to PICK_V put saturation or value on the vertical axis (0..100); the byte modes put a
// channel there (0..255).
int PickerFieldMaxY(int mode) { return mode <= PICK_V ? 100 : 255; }

namespace {

// The two field values of the current state (x, y) and the strip value.
void FieldValues(int mode, const HsvColour& hsv, RGBA c, int& x, int& y) {
  switch (mode) {
    case PICK_H: x = hsv.s, y = hsv.v; break;
    case PICK_S: x = hsv.h, y = hsv.v; break;
    case PICK_V: x = hsv.h, y = hsv.s; break;
    case PICK_R: x = c.g, y = c.b; break;
    case PICK_G: x = c.r, y = c.b; break;
    default: x = c.r, y = c.g; break;
  }
}

int StripValue(int mode, const HsvColour& hsv, RGBA c) {
  switch (mode) {
    case PICK_H: return hsv.h;
    case PICK_S: return hsv.s;
    case PICK_V: return hsv.v;
    case PICK_R: return c.r;
    case PICK_G: return c.g;
    case PICK_B: return c.b;
    default: return c.a;
  }
}

// The state with the field values (x, y) put in: HSV modes change the HSV, byte modes the colour.
void PutField(int mode, int x, int y, HsvColour& hsv, RGBA& c) {
  switch (mode) {
    case PICK_H: hsv.s = uint16_t(x), hsv.v = uint16_t(y); break;
    case PICK_S: hsv.h = uint16_t(x), hsv.v = uint16_t(y); break;
    case PICK_V: hsv.h = uint16_t(x), hsv.s = uint16_t(y); break;
    case PICK_R: c.g = uint8_t(x), c.b = uint8_t(y); break;
    case PICK_G: c.r = uint8_t(x), c.b = uint8_t(y); break;
    default: c.r = uint8_t(x), c.g = uint8_t(y); break;
  }
}

void PutStrip(int mode, int value, HsvColour& hsv, RGBA& c) {
  switch (mode) {
    case PICK_H: hsv.h = uint16_t(value); break;
    case PICK_S: hsv.s = uint16_t(value); break;
    case PICK_V: hsv.v = uint16_t(value); break;
    case PICK_R: c.r = uint8_t(value); break;
    case PICK_G: c.g = uint8_t(value); break;
    case PICK_B: c.b = uint8_t(value); break;
    // The alpha strip writes both the colour's and the HSV's alpha, keeping the pair in step.
    default: c.a = uint8_t(value), hsv.a = uint16_t(value); break;
  }
}

}  // namespace

void CColPickerModel::Reset() {
  m_dwOptions = 0;
  m_col = m_initial = RGBA{};
  m_hsv = HsvColour{};
}

// Also records the initial colour, which RestoreInitial returns to.
void CColPickerModel::SetColor(RGBA c) {
  m_initial = c;
  SetRgb(c);
}

// HSV is derived from the colour here, so a grey or black colour loses its hue and saturation.
// SetHsv keeps the HSV as given, which is how they survive in HSV modes.
void CColPickerModel::SetRgb(RGBA c) {
  m_col = c;
  m_hsv = RgbToHsv(c);
}

void CColPickerModel::SetHsv(const HsvColour& hsv) {
  m_hsv = hsv;
  m_col = HsvToRgb(hsv);
}

// Out-of-range input is clamped, so 300 becomes 255 and -5 becomes 0.
void CColPickerModel::SetAlpha(int a) {
  a = std::clamp(a, 0, 255);
  m_col.a = uint8_t(a);
  m_hsv.a = uint16_t(a);
}

int CColPickerModel::FieldValue(int field) const {
  switch (field) {
    case 0: return m_hsv.h;
    case 1: return m_hsv.s;
    case 2: return m_hsv.v;
    case 3: return m_col.r;
    case 4: return m_col.g;
    case 5: return m_col.b;
    case 6: return m_col.a;
    default: return -1;
  }
}

// sscanf takes a leading integer, so "12abc" reads as 12. The limit is 360 for H, 100 for S and V,
// and 255 otherwise. An unchanged value returns false so that no update follows.
bool CColPickerModel::EditField(int field, const std::string& text) {
  if (field < 0 || field > 6) return false;
  int value;
  if (std::sscanf(text.c_str(), "%d", &value) != 1) return false;
  const int max = field == 0 ? 360 : field <= 2 ? 100 : 255;
  if (value == FieldValue(field) || value < 0 || value > max) return false;
  if (field <= 2) {
    HsvColour hsv = m_hsv;
    (field == 0 ? hsv.h : field == 1 ? hsv.s : hsv.v) = uint16_t(value);
    SetHsv(hsv);
  } else if (field <= 5) {
    RGBA c = m_col;
    (field == 3 ? c.r : field == 4 ? c.g : c.b) = uint8_t(value);
    SetRgb(c);
  } else {
    SetAlpha(value);
  }
  return true;
}

// The top row gives the axis maximum and the bottom row 0. With w = 101 in PICK_H, x 50 scales to
// 50 * 100 / 100 = 50 saturation. A one-pixel control maps to 0 because Scale avoids dividing by
// zero.
void CColPickerModel::PickField(int x, int y, int w, int h) {
  x = std::clamp(x, 0, std::max(w - 1, 0));
  y = std::clamp(y, 0, std::max(h - 1, 0));
  const int vx = Scale(x, PickerFieldMaxX(m_nMode), w - 1);
  const int vy = Scale(h - 1 - y, PickerFieldMaxY(m_nMode), h - 1);
  HsvColour hsv = m_hsv;
  RGBA c = m_col;
  PutField(m_nMode, vx, vy, hsv, c);
  if (m_nMode <= PICK_V)
    SetHsv(hsv);
  else
    SetRgb(c);
}

void CColPickerModel::PickStrip(int y, int h) {
  y = std::clamp(y, 0, std::max(h - 1, 0));
  const int v = Scale(h - 1 - y, PickerChannelMax(m_nMode), h - 1);
  HsvColour hsv = m_hsv;
  RGBA c = m_col;
  PutStrip(m_nMode, v, hsv, c);
  if (m_nMode <= PICK_V)
    SetHsv(hsv);
  else
    SetRgb(c);
}

void CColPickerModel::PickAlphaStrip(int y, int h) {
  y = std::clamp(y, 0, std::max(h - 1, 0));
  SetAlpha(Scale(h - 1 - y, 255, h - 1));
}

// Each range is one larger than its axis maximum, so the last column still reaches the maximum.
// For example, with w = 361 in an S or V mode, column 360 gives 360 * 361 / 361 = 360.
RGBA PickerFieldPixel(int mode, const HsvColour& hsv, RGBA colour, int col, int row, int w, int h) {
  const int rx = mode == PICK_H ? 101 : mode <= PICK_V ? 361 : 256;
  const int ry = mode <= PICK_V ? 101 : 256;
  const int x = w > 0 ? col * rx / w : 0;
  const int y = h > 0 ? (h - 1 - row) * ry / h : 0;
  HsvColour v = hsv;
  RGBA c = colour;
  PutField(mode, x, y, v, c);
  return mode <= PICK_V ? HsvToRgb(v) : c;
}

RGBA PickerStripPixel(int mode, const HsvColour& hsv, RGBA colour, int row, int h) {
  const int r = mode == PICK_H ? 361 : mode <= PICK_V ? 101 : 256;
  const int value = h > 0 ? (h - 1 - row) * r / h : 0;
  HsvColour v = hsv;
  RGBA c = colour;
  // The hue strip fixes saturation and value at 100, so it shows full colours whatever the current
  // colour is.
  if (mode == PICK_H) v.s = v.v = 100;
  PutStrip(mode, value, v, c);
  return mode <= PICK_V ? HsvToRgb(v) : c;
}

// The inverse of PickField's mapping, with integer rounding down. The divisors are the fixed axis
// maxima, never zero.
void PickerFieldMarker(int mode, const HsvColour& hsv, RGBA colour, int w, int h, int& x, int& y) {
  int vx, vy;
  FieldValues(mode, hsv, colour, vx, vy);
  x = (w - 1) * vx / PickerFieldMaxX(mode);
  y = (h - 1) - (h - 1) * vy / PickerFieldMaxY(mode);
}

int PickerStripMarker(int mode, const HsvColour& hsv, RGBA colour, int h) {
  return (h - 1) - (h - 1) * StripValue(mode, hsv, colour) / PickerChannelMax(mode);
}

RGBA PickerMarkerColour(RGBA c) {
  return int(c.r) + c.g + c.b < 384 ? RGBA{255, 255, 255, 255} : RGBA{8, 8, 8, 255};
}

// Each channel is mixed as bg + a * (c - bg) / o. With o = 255 and a = 128, white (255) over a
// black square gives 128, and over a white square it stays 255.
RGBA AlphaOverChecker(RGBA colour, int a, int col, int row, int opaque, bool clampAlpha) {
  // The opaque alpha value divides: a stored value of 0 would divide by zero.
  const int o = std::max(opaque, 1);
  if (clampAlpha) a = std::min(a, o);
  const int bg = ((row / 8) + (col / 8)) % 2 == 0 ? 0 : 255;
  auto mix = [&](int c) { return uint8_t(std::clamp(bg + a * (c - bg) / o, 0, 255)); };
  return RGBA{mix(colour.r), mix(colour.g), mix(colour.b), 255};
}

// Each channel is shown as a decimal padded to three places and as two hex digits, one channel per
// line.
std::string ColBtnText(RGBA c, bool withAlpha) {
  char buf[128];
  if (withAlpha)
    std::snprintf(buf, sizeof(buf), "R：%3d(%02X)\nG：%3d(%02X)\nB：%3d(%02X)\nA：%3d(%02X)", c.r, c.r, c.g,
                  c.g, c.b, c.b, c.a, c.a);
  else
    std::snprintf(buf, sizeof(buf), "R：%3d(%02X)\nG：%3d(%02X)\nB：%3d(%02X)", c.r, c.r, c.g, c.g, c.b, c.b);
  return buf;
}

// With CLRBTN_DBLCLK only a double-click opens the picker; without it only a single click does.
// Without CLRBTN_CLICK nothing opens it.
bool ColBtnOpensPicker(uint32_t flags, bool doubleClick) {
  if (!(flags & CLRBTN_CLICK)) return false;
  return (flags & CLRBTN_DBLCLK) ? doubleClick : !doubleClick;
}

// Previews are always turned off; alpha is turned off unless the button has CLRBTN_ALPHA.
uint32_t ColBtnPickerOptions(uint32_t flags) {
  return CPO_NOPREVIEW | ((flags & CLRBTN_ALPHA) ? 0u : CPO_NOALPHA);
}
