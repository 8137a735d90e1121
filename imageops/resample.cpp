// Scaling: the four resamplers (nearest neighbour, bilinear, bicubic, area averaging), the
// pre-reduction that bilinear and bicubic make before shrinking, and the two-pass reduction.
//
// Coordinates follow the pixel-centre map X = j * sx + (sx / 2 - 0.5) with sx = W / w in single
// precision. Taps outside the image wrap when the loop flag of their axis is set and are
// clamped otherwise. Kernel sums are truncated, not rounded.
#include "imageops/resample.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

#include "imageops/map_coord.h"
#include "imageops/op_image.h"
#include "imageops/row_runner.h"

namespace {

// Out-of-range taps repeat across the axis when loop is set and are clamped to the edge otherwise.
int Wrap(int64_t c, int n, bool loop) { return MapCoord(c, n, loop ? LAP_REPEAT : LAP_CLAMP); }

// Zero, negative and not-a-number values give 0, values from 255 up give 255, and the rest are
// truncated, so 254.9 gives 254.
uint8_t TruncByte(float v) {
  if (!(v > 0.0f)) return 0;
  return v >= 255.0f ? 255 : uint8_t(v);
}

// Rounds half up before clamping, so 127.5 gives 128 and -3.2 gives 0.
uint8_t RoundByte(float v) { return TruncByte(std::trunc(v + 0.5f)); }

// Kernel taps along one axis: for output position j the first source index, and the fraction.
struct LinearTaps {
  // i1 is the tap after i0, and both are already wrapped or clamped; f is the weight of i1, so i0
  // gets 1 - f.
  std::vector<int> i0, i1;
  std::vector<float> f;
};

// With in 4 and out 2, s = 2 and off = 0.5, so j = 1 lands on X = 2.5 with taps 2 and 3 at f 0.5.
// With in 2 and out 4, j = 0 lands on X = -0.25, so x0 = -1 is wrapped or clamped and f = 0.75.
LinearTaps MakeLinearTaps(int out, int in, bool loop) {
  LinearTaps t;
  t.i0.resize(size_t(out));
  t.i1.resize(size_t(out));
  t.f.resize(size_t(out));
  const float s = float(in) / float(out);
  const float off = s / 2.0f - 0.5f;
  for (int j = 0; j < out; ++j) {
    const float X = float(j) * s + off;
    const float x0 = std::floor(X);
    t.f[size_t(j)] = X - x0;
    t.i0[size_t(j)] = Wrap(int64_t(x0), in, loop);
    t.i1[size_t(j)] = Wrap(int64_t(x0) + 1, in, loop);
  }
  return t;
}

// Cubic convolution kernel with a = -0.5.
float Cubic(float t) {
  // t is the distance |k - fx| of a tap. The weight is 1 at distance 0 and 0 at distances 1 and 2.
  // The outer taps can get negative weights, so sums may fall below 0 or rise past 255; TruncByte
  // clamps them later.
  if (t < 1.0f) return 1.0f - 2.5f * t * t + 1.5f * t * t * t;
  if (t < 2.0f) return 2.0f - 4.0f * t + 2.5f * t * t - 0.5f * t * t * t;
  return 0.0f;
}

struct CubicTaps {
  // Tap k = -1..2 of position j is stored at j * 4 + k + 1, in both idx and w.
  std::vector<int> idx;  // 4 per position
  std::vector<float> w;  // 4 per position
};

CubicTaps MakeCubicTaps(int out, int in, bool loop) {
  CubicTaps t;
  t.idx.resize(size_t(out) * 4);
  t.w.resize(size_t(out) * 4);
  const float s = float(in) / float(out);
  const float off = s / 2.0f - 0.5f;
  for (int j = 0; j < out; ++j) {
    const float X = float(j) * s + off;
    const float x0 = std::floor(X);
    const float fx = X - x0;
    // For fx = 0.25 the four distances are 1.25, 0.25, 0.75 and 1.75.
    for (int k = -1; k <= 2; ++k) {
      t.idx[size_t(j) * 4 + size_t(k + 1)] = Wrap(int64_t(x0) + k, in, loop);
      t.w[size_t(j) * 4 + size_t(k + 1)] = Cubic(std::fabs(float(k) - fx));
    }
  }
  return t;
}

// Area boxes along one axis: for output position j the source indices and their coverage.
struct AreaTaps {
  // The taps of position j run from start[j] to start[j + 1] - 1, so the extra last entry closes
  // the final box.
  std::vector<int> start;  // offsets into idx / w, out + 1 entries
  std::vector<int> idx;
  std::vector<float> w;
  // Total coverage of each box, used as the divisor. It is s for a full box but can differ where
  // weights were dropped.
  std::vector<float> sum;
};

// Box j covers [j * s, j * s + s). With in 5 and out 2, s = 2.5: box 0 takes columns 0, 1 and 2 at
// weights 1, 1 and 0.5, and box 1 takes columns 2, 3 and 4 at 0.5, 1 and 1, each summing to 2.5.
AreaTaps MakeAreaTaps(int out, int in, bool loop) {
  AreaTaps t;
  t.start.reserve(size_t(out) + 1);
  t.sum.resize(size_t(out));
  const float s = float(in) / float(out);
  for (int j = 0; j < out; ++j) {
    t.start.push_back(int(t.idx.size()));
    const float x0 = float(j) * s;
    const float x1 = x0 + s;
    const int64_t c0 = int64_t(std::trunc(x0)), c1 = int64_t(std::ceil(x1)) - 1;
    float total = 0.0f;
    for (int64_t c = c0; c <= c1; ++c) {
      const float w = std::min(float(c + 1), x1) - std::max(float(c), x0);
      // Float rounding at the box ends can give a zero or negative overlap. Such taps are dropped,
      // so no tap carries zero weight.
      if (!(w > 0.0f)) continue;
      t.idx.push_back(Wrap(c, in, loop));
      t.w.push_back(w);
      total += w;
    }
    t.sum[size_t(j)] = total;
  }
  // The final offset that closes the last box.
  t.start.push_back(int(t.idx.size()));
  return t;
}

// ------------------------------------------------------------------ nearest neighbour

int NearestPass(ProgressRange* prog, const CImgDatIf& s, CImgDatIf& d) {
  // This mapping has no -0.5 offset, so it picks the pixel holding the output centre. With W 4 and
  // w 3, sx is about 1.333, and columns 0, 1 and 2 read 0, 2 and 3. The clamp guards against float
  // overshoot at the far edge.
  const int W = s.m_nWidth, H = s.m_nHeight, w = d.m_nWidth, h = d.m_nHeight;
  const float sx = float(W) / float(w), sy = float(H) / float(h);
  // Four-byte cells are copied as four bytes, and any other cell size as two.
  const int cell = s.CellSize();
  std::vector<int> cols(static_cast<size_t>(w));
  for (int j = 0; j < w; ++j)
    cols[size_t(j)] = std::clamp(int(std::trunc(float(j) * sx + sx / 2.0f)), 0, W - 1);
  // Rows are independent, since each reads only the source and writes its own output row, so
  // RunRows may spread them over threads.
  return RunRows(prog, h, [&](int i) {
    const int r = std::clamp(int(std::trunc(float(i) * sy + sy / 2.0f)), 0, H - 1);
    const uint8_t* srow = s.Cell(0, r);
    uint8_t* drow = d.Cell(0, i);
    if (cell == 4)
      for (int j = 0; j < w; ++j) std::memcpy(drow + size_t(j) * 4, srow + size_t(cols[size_t(j)]) * 4, 4);
    else
      for (int j = 0; j < w; ++j) std::memcpy(drow + size_t(j) * 2, srow + size_t(cols[size_t(j)]) * 2, 2);
  });
}

// ------------------------------------------------------------------ area averaging

int AreaPass(ProgressRange* prog, const CImgDatIf& s, CImgDatIf& d, bool alpha, bool separate, int flags) {
  const int W = s.m_nWidth, w = d.m_nWidth, h = d.m_nHeight;
  const AreaTaps tx = MakeAreaTaps(w, W, flags & SCLF_LOOP_LR);
  const AreaTaps ty = MakeAreaTaps(h, s.m_nHeight, flags & SCLF_LOOP_UD);
  // Every channel, alpha included, is averaged by coverage without looking at transparency.
  if (!separate) {
    // Columns first: the weighted sum of the covered rows, then the covered columns of it.
    return RunRows(prog, h, [&](int i) {
      // Holds the coverage-weighted sum of all covered source rows across the full source width,
      // four floats per pixel. It is allocated per output row, so threads share no buffer.
      std::vector<float> acc(size_t(W) * 4, 0.0f);
      for (int k = ty.start[size_t(i)]; k < ty.start[size_t(i) + 1]; ++k) {
        const float wy = ty.w[size_t(k)];
        const uint8_t* row = s.Cell(0, ty.idx[size_t(k)]);
        for (size_t c = 0; c < size_t(W) * 4; ++c) acc[c] += wy * float(row[c]);
      }
      const float sy = ty.sum[size_t(i)];
      uint8_t* out = d.Cell(0, i);
      for (int j = 0; j < w; ++j) {
        float v[4] = {0, 0, 0, 0};
        for (int k = tx.start[size_t(j)]; k < tx.start[size_t(j) + 1]; ++k) {
          const float wx = tx.w[size_t(k)];
          const float* a = &acc[size_t(tx.idx[size_t(k)]) * 4];
          v[0] += wx * a[0], v[1] += wx * a[1], v[2] += wx * a[2], v[3] += wx * a[3];
        }
        // The product of both coverages, so the result is the mean. A 2.5 x 2.5 box divides by
        // 6.25.
        const float total = tx.sum[size_t(j)] * sy;
        uint8_t* o = out + size_t(j) * 4;
        o[0] = RoundByte(v[0] / total);
        o[1] = RoundByte(v[1] / total);
        o[2] = RoundByte(v[2] / total);
        // Without alpha the alpha byte is written as 0.
        o[3] = alpha ? RoundByte(v[3] / total) : 0;
      }
    });
  }
  // Separate from transparent: visible and fully transparent pixels are summed apart.
  return RunRows(prog, h, [&](int i) {
    uint8_t* out = d.Cell(0, i);
    for (int j = 0; j < w; ++j) {
      float so[3] = {0, 0, 0}, st[3] = {0, 0, 0}, wo = 0, wt = 0, as = 0;
      for (int ky = ty.start[size_t(i)]; ky < ty.start[size_t(i) + 1]; ++ky) {
        const uint8_t* row = s.Cell(0, ty.idx[size_t(ky)]);
        const float wy = ty.w[size_t(ky)];
        for (int kx = tx.start[size_t(j)]; kx < tx.start[size_t(j) + 1]; ++kx) {
          const uint8_t* p = row + size_t(tx.idx[size_t(kx)]) * 4;
          const float wgt = tx.w[size_t(kx)] * wy;
          if (p[3] != 0) {
            so[0] += wgt * p[0], so[1] += wgt * p[1], so[2] += wgt * p[2];
            wo += wgt;
          } else {
            st[0] += wgt * p[0], st[1] += wgt * p[1], st[2] += wgt * p[2];
            wt += wgt;
          }
          as += wgt * p[3];
        }
      }
      uint8_t* o = out + size_t(j) * 4;
      // Mean alpha over the whole coverage, rounded.
      const uint8_t a = RoundByte(as / (wo + wt));
      // Visible colours are used when the mean alpha survives rounding and some visible pixel
      // contributed, or when no transparent pixel did. In a 6.25 box where one 0.1-weight tap has
      // alpha 2, as / 6.25 rounds to 0, so the transparent pixels' colours are kept.
      const bool visible = (a > 0 && wo > 0) || wt <= 0;
      const float* sum = visible ? so : st;
      const float ws = visible ? wo : wt;
      // A group with no weight gives colour 0 rather than a division by zero.
      for (int c = 0; c < 3; ++c) o[c] = ws > 0 ? RoundByte(sum[c] / ws) : 0;
      o[3] = a;
    }
  });
}

// ------------------------------------------------------------------ bilinear and bicubic

int BilinearPass(ProgressRange* prog, const CImgDatIf& s, const CImgDatIf* ext, CImgDatIf& d, bool alpha,
                 int flags) {
  const int w = d.m_nWidth, h = d.m_nHeight;
  const LinearTaps tx = MakeLinearTaps(w, s.m_nWidth, flags & SCLF_LOOP_LR);
  const LinearTaps ty = MakeLinearTaps(h, s.m_nHeight, flags & SCLF_LOOP_UD);
  return RunRows(prog, h, [&](int i) {
    // fy weights row i1 and gy weights row i0.
    const float fy = ty.f[size_t(i)], gy = 1.0f - fy;
    const uint8_t* r0 = s.Cell(0, ty.i0[size_t(i)]);
    const uint8_t* r1 = s.Cell(0, ty.i1[size_t(i)]);
    // Rows of the colour-extended copy, at the same indices as the source rows.
    const uint8_t* e0 = ext ? ext->Cell(0, ty.i0[size_t(i)]) : nullptr;
    const uint8_t* e1 = ext ? ext->Cell(0, ty.i1[size_t(i)]) : nullptr;
    uint8_t* out = d.Cell(0, i);
    for (int j = 0; j < w; ++j) {
      const float fx = tx.f[size_t(j)], gx = 1.0f - fx;
      const size_t a = size_t(tx.i0[size_t(j)]) * 4, b = size_t(tx.i1[size_t(j)]) * 4;
      uint8_t* o = out + size_t(j) * 4;
      uint8_t av = 0;
      // Alpha is computed first because it decides where the colours come from.
      if (alpha)
        av = TruncByte(gy * (gx * r0[a + 3] + fx * r0[b + 3]) + fy * (gx * r1[a + 3] + fx * r1[b + 3]));
      // For a pixel that stays visible, colours come from the extended copy. There, transparent
      // taps carry colours spread from their visible neighbours, so edges do not blend toward
      // hidden colours.
      const uint8_t* p0 = (ext && av > 0) ? e0 : r0;
      const uint8_t* p1 = (ext && av > 0) ? e1 : r1;
      for (int c = 0; c < 3; ++c)
        o[c] = TruncByte(gy * (gx * p0[a + size_t(c)] + fx * p0[b + size_t(c)]) +
                         fy * (gx * p1[a + size_t(c)] + fx * p1[b + size_t(c)]));
      o[3] = av;
    }
  });
}

int BicubicPass(ProgressRange* prog, const CImgDatIf& s, const CImgDatIf* ext, CImgDatIf& d, bool alpha,
                int flags) {
  // Each tap set holds four taps per output position along its axis.
  const int W = s.m_nWidth, w = d.m_nWidth, h = d.m_nHeight;
  const CubicTaps tx = MakeCubicTaps(w, W, flags & SCLF_LOOP_LR);
  const CubicTaps ty = MakeCubicTaps(h, s.m_nHeight, flags & SCLF_LOOP_UD);
  // Down the four tap rows first, into one row of the source width; then across it. The sum is
  // the same 4 x 4 weighted sum, at a quarter of the work when enlarging.
  auto columnSums = [&](const CImgDatIf& plane, int i, std::vector<float>& row) {
    const uint8_t* r[4];
    float wy[4];
    for (int l = 0; l < 4; ++l) {
      r[l] = plane.Cell(0, ty.idx[size_t(i) * 4 + size_t(l)]);
      wy[l] = ty.w[size_t(i) * 4 + size_t(l)];
    }
    for (size_t c = 0; c < size_t(W) * 4; ++c)
      row[c] = wy[0] * r[0][c] + wy[1] * r[1][c] + wy[2] * r[2][c] + wy[3] * r[3][c];
  };
  return RunRows(prog, h, [&](int i) {
    // Per-thread buffers reused across rows. They are resized on every row because W can differ
    // from one call to the next.
    thread_local std::vector<float> srow, erow;
    srow.resize(size_t(W) * 4);
    columnSums(s, i, srow);
    if (ext) {
      erow.resize(size_t(W) * 4);
      columnSums(*ext, i, erow);
    }
    uint8_t* out = d.Cell(0, i);
    for (int j = 0; j < w; ++j) {
      const int* ix = &tx.idx[size_t(j) * 4];
      const float* wx = &tx.w[size_t(j) * 4];
      auto across = [&](const std::vector<float>& row, float v[4]) {
        const float* a = &row[size_t(ix[0]) * 4];
        const float* b = &row[size_t(ix[1]) * 4];
        const float* c = &row[size_t(ix[2]) * 4];
        const float* e = &row[size_t(ix[3]) * 4];
        for (int k = 0; k < 4; ++k) v[k] = wx[0] * a[k] + wx[1] * b[k] + wx[2] * c[k] + wx[3] * e[k];
      };
      float v[4];
      across(srow, v);
      uint8_t* o = out + size_t(j) * 4;
      // Alpha is taken from the source sums before v can be overwritten. Overshoot from negative
      // weights is clamped to 0..255.
      const uint8_t av = alpha ? TruncByte(v[3]) : 0;
      // Replaces v with the extended sums only for visible pixels. Its alpha is ignored, because
      // av is already fixed.
      if (ext && av >= 1) across(erow, v);
      o[0] = TruncByte(v[0]);
      o[1] = TruncByte(v[1]);
      o[2] = TruncByte(v[2]);
      o[3] = av;
    }
  });
}

// Requires exactly one level that is valid and not palette-only.
bool IsOneLevelImage(const CImgInf& img) { return img.ImgNum() == 1 && img.IsValid() && !img.IsPalOnly(); }

// Bilinear and bicubic: average down to 1.25 x the target first, then the kernel.
int KernelResample(int method, ProgressRange* prog, const CImgInf& src, CImgInf& dst, int w, int h,
                   int flags) {
  // Kernel interpolation needs direct pixels.
  if (src.GetImgType(0) != IMGTYPE_DIR) return IMGRC_ERROR;
  const CImgDatIf& s0 = src.m_aryImg[0];
  const int W = s0.m_nWidth, H = s0.m_nHeight;
  const CImgInf* work = &src;
  CImgInf reduced;
  // Pre-reduction by area averaging. With W 1000 and w 100, Wp = trunc(125.5) = 125. An axis that
  // is not shrinking keeps its size.
  if (w < W || h < H) {
    const int Wp = w < W ? std::min(int(std::trunc(double(w) * 1.25 + 0.5)), W) : W;
    const int Hp = h < H ? std::min(int(std::trunc(double(h) * 1.25 + 0.5)), H) : H;
    // Nothing to do when both axes stay unchanged. For example, w = 900 gives 1125, which is
    // clamped back to W = 1000.
    if (Wp != W || Hp != H) {
      // The reduction takes 30% of the current range. The share's destructor hands the rest on to
      // the steps that follow.
      ProgressShare share(prog, 0.3f);
      const int rc = Resample(ITP_AREA, prog, src, reduced, Wp, Hp, flags);
      if (rc != IMGRC_OK) return rc;
      // reduced outlives every use of work, since both last until return.
      work = &reduced;
    }
  }
  const bool alpha = src.HasAlpha();
  CImgInf extended;
  // The extension runs on work, so it matches the reduced size the kernel reads. It uses three
  // passes for bilinear and four for bicubic.
  if (alpha && (flags & SCLF_SEPARATE)) {
    int rc = CopyContent(*work, extended);
    if (rc != IMGRC_OK) return rc;
    ProgressShare share(prog, 0.3f);
    rc = ExtendEdgeColours(prog, extended, method == ITP_BILINEAR ? 3 : 4, flags & SCLF_LOOP_LR,
                           flags & SCLF_LOOP_UD);
    if (rc != IMGRC_OK) return rc;
  }
  // The result is started from work, which may be the reduced image.
  const int rc = StartResult(*work, dst, w, h);
  if (rc != IMGRC_OK) return rc;
  // ext is set only when extended holds a level, which happens only in separate mode.
  const CImgDatIf* ext = extended.ImgNum() ? &extended.m_aryImg[0] : nullptr;
  return method == ITP_BILINEAR ? BilinearPass(prog, work->m_aryImg[0], ext, dst.m_aryImg[0], alpha, flags)
                                : BicubicPass(prog, work->m_aryImg[0], ext, dst.m_aryImg[0], alpha, flags);
}

}  // namespace

int Resample(int method, ProgressRange* prog, const CImgInf& src, CImgInf& dst, int w, int h, int flags) {
  // Rejects non-positive sizes, sources that are not one valid level, and a destination that is
  // the source itself.
  if (w <= 0 || h <= 0 || !IsOneLevelImage(src) || &src == &dst) return IMGRC_ERROR;
  switch (method) {
    // Nearest neighbour copies whole cells, so unlike the other methods it does not require a
    // direct image.
    case ITP_NEAREST: {
      const int rc = StartResult(src, dst, w, h);
      return rc != IMGRC_OK ? rc : NearestPass(prog, src.m_aryImg[0], dst.m_aryImg[0]);
    }
    case ITP_BILINEAR:
    case ITP_BICUBIC: return KernelResample(method, prog, src, dst, w, h, flags);
    case ITP_AREA: {
      if (src.GetImgType(0) != IMGTYPE_DIR) return IMGRC_ERROR;
      const int rc = StartResult(src, dst, w, h);
      if (rc != IMGRC_OK) return rc;
      const bool alpha = src.HasAlpha();
      // Separate averaging applies only when the source has alpha.
      return AreaPass(prog, src.m_aryImg[0], dst.m_aryImg[0], alpha, alpha && (flags & SCLF_SEPARATE), flags);
    }
    default: return IMGRC_UNSUPPORTED;
  }
}

int ScaleImage(ProgressRange* prog, const ScalingPrm& prm, const CImgInf& src, CImgInf& dst, int newW,
               int newH) {
  if (newW <= 0 || newH <= 0 || !IsOneLevelImage(src) || &src == &dst) return IMGRC_ERROR;
  const int W = src.m_aryImg[0].m_nWidth, H = src.m_aryImg[0].m_nHeight;
  const bool direct = src.GetImgType(0) == IMGTYPE_DIR;
  int rc;
  // Non-direct images are always scaled with nearest neighbour, whatever the record asks.
  if (!direct) {
    rc = Resample(ITP_NEAREST, prog, src, dst, newW, newH, prm.m_nFlag);
  } else if ((prm.m_nFlag & SCLF_MIN_METHOD) && (newW < W || newH < H) &&
             prm.m_nItpTypeMin != prm.m_nItpTypeNorm) {
    // The first pass shrinks only the axes that shrink. For 800 x 600 to 400 x 900, it reduces to
    // 400 x 600 with the reducing method, and the normal method then stretches to 400 x 900.
    const int w1 = std::min(newW, W), h1 = std::min(newH, H);
    // When both axes shrink, a single pass of the reducing method reaches the target.
    if (w1 == newW && h1 == newH) {
      rc = Resample(prm.m_nItpTypeMin, prog, src, dst, newW, newH, prm.m_nFlag);
    } else {
      CImgInf first;
      {
        // Scoped so that its destructor moves the range to the second half before the second pass
        // reports.
        ProgressShare share(prog, 0.5f);
        rc = Resample(prm.m_nItpTypeMin, prog, src, first, w1, h1, prm.m_nFlag);
      }
      if (rc == IMGRC_OK) rc = Resample(prm.m_nItpTypeNorm, prog, first, dst, newW, newH, prm.m_nFlag);
    }
  } else {
    rc = Resample(prm.m_nItpTypeNorm, prog, src, dst, newW, newH, prm.m_nFlag);
  }
  if (rc != IMGRC_OK) return rc;
  // Positions are truncated and half-sizes rounded. With sx = 0.5, x = 101 becomes 50 and halfW =
  // 5 becomes trunc(3.0) = 3.
  const float sx = float(newW) / float(W), sy = float(newH) / float(H);
  for (int i = 0; i < dst.m_impRct.Count(); ++i) {
    ImpRct& r = dst.m_impRct[i];
    // Regions naming a level the result lacks are left as they are.
    if (r.level < 0 || r.level >= dst.ImgNum()) continue;
    r.x = ToI32(std::trunc(float(r.x) * sx));
    r.y = ToI32(std::trunc(float(r.y) * sy));
    r.halfW = ToI32(std::trunc(float(r.halfW) * sx + 0.5f));
    r.halfH = ToI32(std::trunc(float(r.halfH) * sy + 0.5f));
  }
  CleanRegions(dst);
  return IMGRC_OK;
}
