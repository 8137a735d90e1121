// CColSpcConv: building the matrices and the curve, and precision reduction.
#include "reduce/col_spc_conv.h"

#include <algorithm>
#include <cmath>

#include "reduce/col_rdct_prm.h"

namespace {

// Per space: the red, green and blue weights of the luminance row, the scales of the two
// difference rows and of alpha, a luminance gain, and the angle the difference plane is turned by.
struct SpaceBase {
  double wr, wg, wb, s1, s2, sa, gain, theta;
};

constexpr SpaceBase kSpaces[4] = {
    {0.298912, 0.58661, 0.114478, 0.8354934, 0.44655266, 0.5, 1.866666, 0.0},
    {0.298912, 0.58661, 0.114478, 0.877193, 0.490196, 0.5, 2.0, 0.5759035},
    {0.298912, 0.58661, 0.114478, 0.877193, 0.490196, 0.5, 2.0, 0.0},
    {0.25, 0.5, 0.25, 1.0, 1.0, 0.5, 1.0, 0.0},
};

constexpr uint8_t kMask[9] = {0x00, 0x80, 0xC0, 0xE0, 0xF0, 0xF8, 0xFC, 0xFE, 0xFF};

int ClampBits(int n) { return n < 0 ? 0 : (n > 8 ? 8 : n); }

}  // namespace

// kMask[n] keeps the top n bits. The step is the distance between n-bit levels: 5 bits give 8, and
// 0 bits give 0.
uint8_t PrecisionMask(int n) { return kMask[ClampBits(n)]; }
int PrecisionStep(int n) {
  n = ClampBits(n);
  return n == 0 ? 0 : 256 >> n;
}

void CColSpcConv::Build(const CColRdctPrm& prm) {
  Build(prm.m_nColSpcType, prm.m_fPriIntentChroma, prm.m_fPriHueBalance, prm.m_fPriRgbAlpha);
}

void CColSpcConv::SetCurve(double gamma) {
  // A gamma of 1 leaves the identity table and clears m_bCurved, so From takes the plain inverse.
  m_bCurved = gamma != 1.0;
  for (int i = 0; i < 256; ++i)
    m_curve[i] = m_bCurved ? float(255.0 * std::pow(i / 255.0, gamma)) : float(i);
}

uint8_t CColSpcConv::CurveByte(float level) const {
  // The search needs the table to rise with i, as the power curve does for a positive gamma.
  const float* at = std::lower_bound(m_curve, m_curve + 256, level);
  if (at == m_curve) return 0;
  if (at == m_curve + 256) return 255;
  // The nearer of the two levels around `level`; the lower one on a tie.
  return uint8_t(level - at[-1] <= at[0] - level ? at - m_curve - 1 : at - m_curve);
}

RGBA CColSpcConv::FromCurved(const ColVec& v) const {
  RGBA c;
  c.r = CurveByte(m_inv[0][0] * v.v[0] + m_inv[0][1] * v.v[1] + m_inv[0][2] * v.v[2]);
  c.g = CurveByte(m_inv[1][0] * v.v[0] + m_inv[1][1] * v.v[1] + m_inv[1][2] * v.v[2]);
  c.b = CurveByte(m_inv[2][0] * v.v[0] + m_inv[2][1] * v.v[1] + m_inv[2][2] * v.v[2]);
  // Alpha takes no curve and is rounded as in the plain inverse.
  c.a = ToByte(v.v[3] * m_inv[3][3] + 0.5f);
  return c;
}

void CColSpcConv::BuildCurvedRgb(double gamma, double chromaGain, float alphaScale) {
  SetCurve(gamma);
  m_nType = 0;
  m_fPriIntentChroma = m_fPriHueBalance = m_fPriRgbAlpha = 0.0f;
  // Rows: lightness, the two colour axes, alpha; columns: red, green, blue, alpha. The matrix
  // is orthonormal, so its inverse is its transpose, with the scales undone.
  const double s3 = 1.0 / std::sqrt(3.0), s2 = 1.0 / std::sqrt(2.0), s6 = 1.0 / std::sqrt(6.0);
  const double turn[3][3] = {{s3, s3, s3}, {s2, -s2, 0.0}, {s6, s6, -2.0 * s6}};
  const double scale[3] = {1.0 / 255.0, chromaGain / 255.0, chromaGain / 255.0};
  for (int r = 0; r < 4; ++r)
    for (int k = 0; k < 4; ++k) m_fwd[r][k] = m_inv[r][k] = 0.0f;
  for (int r = 0; r < 3; ++r)
    for (int k = 0; k < 3; ++k) {
      m_fwd[r][k] = float(turn[r][k] * scale[r]);
      m_inv[k][r] = float(turn[r][k] / scale[r]);
    }
  m_fwd[3][3] = alphaScale;
  // An alpha scale of 0 gives an inverse of 0, so every alpha maps back to 0.
  m_inv[3][3] = alphaScale != 0.0f ? 1.0f / alphaScale : 0.0f;
}

void CColSpcConv::Build(int32_t type, float priIntentChroma, float priHueBalance, float priRgbAlpha) {
  SetCurve(1.0);
  // Types outside 0..3 are clamped, so kSpaces is never indexed out of range.
  m_nType = type < 0 ? 0 : (type > 3 ? 3 : type);
  m_fPriIntentChroma = priIntentChroma;
  m_fPriHueBalance = priHueBalance;
  m_fPriRgbAlpha = priRgbAlpha;
  const SpaceBase& b = kSpaces[m_nType];
  const double p = priIntentChroma, h = priHueBalance, q = priRgbAlpha;

  // The intent-chroma priority sets the luminance weight: p = 1 halves the gain, and p = -1
  // doubles it.
  double L = p >= 0 ? b.gain * (1.0 - p / 2.0) : b.gain * (1.0 - p);
  // Hue balance sets the ratio of the two difference scales: h = 1 gives 3, h = 0 gives 1, and h =
  // -1 gives 1/3. Dividing by g puts hp / g and 1 / g on the unit circle.
  double hp = h > 0 ? 2.0 * h + 1.0 : h * 2.0 / 3.0 + 1.0;
  double g = std::sqrt(hp * hp + 1.0);
  double s1 = b.s1 * (hp / g) * 1.41421356;
  double s2 = b.s2 * (1.0 / g) * 1.41421356;
  double u = 255.0 * std::sqrt(L * L + s1 * s1 + s2 * s2);
  // The three weights are rescaled so that their combined length is 1/255. Priorities therefore
  // change only the balance between them, never the overall size of distances. The guard avoids
  // dividing by nearly zero.
  if (u > 1e-7) {
    L /= u;
    s1 /= u;
    s2 /= u;
  }
  // The alpha priority multiplies the alpha scale by 4 at q = 1 and by 0.25 at q = -1.
  double sa = b.sa * (q > 0 ? 3.0 * q + 1.0 : 0.75 * q + 1.0) * 0.003921569;

  const double Y[3] = {b.wr, b.wg, b.wb};
  // D1 is red minus luminance, and D2 is blue minus luminance.
  const double D1[3] = {1.0 - b.wr, -b.wg, -b.wb};
  const double D2[3] = {-b.wr, -b.wg, 1.0 - b.wb};
  const double c = std::cos(b.theta), s = std::sin(b.theta);
  double fwd[4][4] = {};
  for (int k = 0; k < 3; ++k) {
    fwd[0][k] = L * Y[k];
    fwd[1][k] = s1 * (c * D1[k] - s * D2[k]);
    fwd[2][k] = s2 * (s * D1[k] + c * D2[k]);
  }
  fwd[3][3] = sa;

  // Inverse of the unrotated, unscaled rows, times the rotation by -theta, columns divided
  // by the scales.
  const double base[4][4] = {{1, 1, 0, 0}, {1, -b.wr / b.wg, -b.wb / b.wg, 0}, {1, 0, 1, 0}, {0, 0, 0, 1}};
  const double rot[4][4] = {{1, 0, 0, 0}, {0, c, s, 0}, {0, -s, c, 0}, {0, 0, 0, 1}};
  const double scale[4] = {L, s1, s2, sa};
  for (int r = 0; r < 4; ++r)
    for (int k = 0; k < 4; ++k) {
      double v = 0.0;
      for (int j = 0; j < 4; ++j) v += base[r][j] * rot[j][k];
      m_inv[r][k] = float(scale[k] != 0.0 ? v / scale[k] : 0.0);
      m_fwd[r][k] = float(fwd[r][k]);
    }
}

uint8_t CColSpcConv::Expand(uint8_t v, int n) {
  // Replication copies the kept bits into the low bits: at 2 bits 0x40 becomes 0x55, and at 5 bits
  // 0xF8 becomes 0xFF. From 4 bits on, one shift fills them.
  switch (ClampBits(n)) {
    case 0:
      return 0;
    case 1:
      return (v & 0x80) ? 255 : 0;
    case 2:
      return uint8_t(v | v >> 2 | v >> 4 | v >> 6);
    case 3:
      return uint8_t(v | v >> 3 | v >> 6);
    default:
      return uint8_t(v | v >> n);
  }
}

void CColSpcConv::ReducePrecision(RGBA& c, int nr, int ng, int nb, int na, uint32_t flags) const {
  nr = ClampBits(nr);
  ng = ClampBits(ng);
  nb = ClampBits(nb);
  na = ClampBits(na);
  // Full red, green and blue precision, with alpha at 8 or 0 bits, needs no search.
  if (nr == 8 && ng == 8 && nb == 8) {
    if (na == 8) return;
    if (na == 0) {
      c.a = 0;
      return;
    }
  }
  const bool replicate = (flags & CRF_NO_REPLICATE) == 0;
  auto level = [replicate](int v, int n) {
    uint8_t m = uint8_t(v & kMask[n]);
    return replicate ? Expand(m, n) : m;
  };
  // Alpha is only truncated and replicated; it takes no part in the nearest-level search.
  c.a = level(c.a, na);
  if (flags & CRF_MASK) {
    c.r = level(c.r, nr);
    c.g = level(c.g, ng);
    c.b = level(c.b, nb);
    return;
  }
  const ColVec ref = To(c);
  const int bits[3] = {nr, ng, nb};
  const uint8_t in[3] = {c.r, c.g, c.b};
  uint8_t cand[3][2];
  for (int ch = 0; ch < 3; ++ch) {
    // Each channel gets two candidates: the input's level and the level one step up, capped at
    // 255. For example, red 203 at 5 bits with replication gives 206 and 214.
    int hi = in[ch] + PrecisionStep(bits[ch]);
    cand[ch][0] = level(in[ch], bits[ch]);
    cand[ch][1] = level(hi > 255 ? 255 : hi, bits[ch]);
  }
  // To colour space of each combination, from the products of each candidate level with its
  // matrix column: the same multiplications and the same order of additions as To().
  float pr[3][2], pg[3][2], pb[3][2];
  for (int k = 0; k < 3; ++k)
    for (int i = 0; i < 2; ++i) {
      pr[k][i] = m_fwd[k][0] * m_curve[cand[0][i]];
      pg[k][i] = m_fwd[k][1] * m_curve[cand[1][i]];
      pb[k][i] = m_fwd[k][2] * m_curve[cand[2][i]];
    }
  float best = 0.0f;
  RGBA out = c;
  bool first = true;
  for (int ir = 0; ir < 2; ++ir)
    for (int ig = 0; ig < 2; ++ig)
      for (int ib = 0; ib < 2; ++ib) {
        // Only the first three components are compared, so alpha does not affect the choice.
        const float d0 = (pr[0][ir] + pg[0][ig] + pb[0][ib]) - ref.v[0];
        const float d1 = (pr[1][ir] + pg[1][ig] + pb[1][ib]) - ref.v[1];
        const float d2 = (pr[2][ir] + pg[2][ig] + pb[2][ib]) - ref.v[2];
        const float d = d0 * d0 + d1 * d1 + d2 * d2;
        // Strict < keeps the first of equal distances, so ties go to the earliest combination:
        // lower red first, then green, then blue.
        if (first || d < best) {
          best = d;
          out.r = cand[0][ir];
          out.g = cand[1][ig];
          out.b = cand[2][ib];
          first = false;
        }
      }
  c = out;
}
