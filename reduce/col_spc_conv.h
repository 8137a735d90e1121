// CColSpcConv: the reducer's own four-component colour space (luminance, two colour
// differences, alpha), scaled so that squared Euclidean distance expresses the user's
// priorities, and the reduction of a colour to fewer bits per channel. The best-quality mode
// uses a second kind of space instead: red, green and blue each through a power curve, turned
// to a lightness axis and two colour axes.
//
// The matrices are computed in double precision and stored, like every vector, in single
// precision; all per-colour arithmetic is single precision in a fixed order so that results
// are the same bytes on every machine.
#pragma once

#include <cstdint>

#include "model/rgba.h"

class CColRdctPrm;

struct ColVec {
  float v[4];  // luminance, first difference, second difference, alpha
};

class CColSpcConv {
 public:
  float m_fwd[4][4] = {};  // rows: Y, D1, D2, A; columns: R, G, B, A
  float m_inv[4][4] = {};  // rows: R, G, B, A; columns: Y, D1, D2, A
  int32_t m_nType = 0;
  float m_fPriIntentChroma = 0.0f;
  float m_fPriHueBalance = 0.0f;
  float m_fPriRgbAlpha = 0.0f;

  // The level of each byte value on the channel axes: the byte itself, or its power curve.
  float m_curve[256] = {};
  bool m_bCurved = false;

  CColSpcConv() { Build(0, 0.0f, 0.0f, 0.0f); }
  void Build(const CColRdctPrm& prm);
  void Build(int32_t type, float priIntentChroma, float priHueBalance, float priRgbAlpha);
  // The curved RGB space: red, green and blue at (v / 255)^gamma, turned by an orthonormal
  // matrix to lightness (R + G + B) / sqrt(3) and two colour axes (R - G) / sqrt(2) and
  // (R + G - 2B) / sqrt(6), which are then scaled by chromaGain; alpha is scaled by
  // alphaScale. With a gain of 1 its distance is the RGB error (of the curved levels) that PSNR
  // measures; a gain above 1 gives colour errors the extra weight perceptual measures give
  // them, and a gamma above 1 gives bright colours a little more weight than dark ones.
  void BuildCurvedRgb(double gamma, double chromaGain, float alphaScale);

  ColVec To(RGBA c) const {
    const float r = m_curve[c.r], g = m_curve[c.g], b = m_curve[c.b];
    ColVec o;
    for (int k = 0; k < 3; ++k) o.v[k] = m_fwd[k][0] * r + m_fwd[k][1] * g + m_fwd[k][2] * b;
    o.v[3] = float(c.a) * m_fwd[3][3];
    return o;
  }

  RGBA From(const ColVec& v) const {
    if (m_bCurved) return FromCurved(v);
    RGBA c;
    c.r = ToByte(m_inv[0][0] * v.v[0] + m_inv[0][1] * v.v[1] + m_inv[0][2] * v.v[2] + 0.5f);
    c.g = ToByte(m_inv[1][0] * v.v[0] + m_inv[1][1] * v.v[1] + m_inv[1][2] * v.v[2] + 0.5f);
    c.b = ToByte(m_inv[2][0] * v.v[0] + m_inv[2][1] * v.v[1] + m_inv[2][2] * v.v[2] + 0.5f);
    c.a = ToByte(v.v[3] * m_inv[3][3] + 0.5f);
    return c;
  }

  // Brings the colour to the bit counts (red, green, blue, alpha) under the flags
  // CRF_MASK and CRF_NO_REPLICATE.
  void ReducePrecision(RGBA& c, int nr, int ng, int nb, int na, uint32_t flags) const;

  // Bit replication of a byte whose low 8 - n bits are zero.
  static uint8_t Expand(uint8_t v, int n);

 private:
  void SetCurve(double gamma);
  // From() of the curved space: each channel's level goes back to the byte of nearest level.
  RGBA FromCurved(const ColVec& v) const;
  uint8_t CurveByte(float level) const;
  static uint8_t ToByte(float f) {
    // NaN and out-of-range values are limited before the conversion (no undefined cast).
    if (!(f > 0.0f)) return 0;
    if (f >= 255.0f) return 255;
    return uint8_t(f);
  }
};

// The top n bits of a byte, and the distance between two levels of n bits.
uint8_t PrecisionMask(int n);
int PrecisionStep(int n);
