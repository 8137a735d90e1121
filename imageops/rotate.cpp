// Rotation by an angle (optionally growing the canvas, with bilinear antialiasing that can keep
// hidden colours of fully transparent pixels out of visible edges) and shift.
#include "imageops/rotate.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "imageops/map_coord.h"
#include "imageops/op_image.h"
#include "imageops/resample.h"
#include "imageops/row_runner.h"

namespace {

// Pi divided by 180.
constexpr double kDegToRad = 0.017453292519943295;

// Rounds half up and clamps to 0..255.
uint8_t RoundTap(double v) {
  v = std::trunc(v + 0.5);
  return v <= 0.0 ? 0 : v >= 255.0 ? 255 : uint8_t(v);
}

// t0 and t1 are the top-left and top-right taps, and t2 and t3 the bottom ones. fx weights the
// right taps and fy the bottom ones.
double Lerp4(double fx, double fy, double t0, double t1, double t2, double t3) {
  return (1.0 - fy) * ((1.0 - fx) * t0 + fx * t1) + fy * ((1.0 - fx) * t2 + fx * t3);
}

// Four bilinear taps of a direct plane, outside taps taking `outside`.
struct Taps {
  // Tap k lies at x0 + (k & 1), y0 + (k >> 1), so 0 is top-left, 1 top-right, 2 bottom-left and 3
  // bottom-right.
  RGBA t[4];
  bool inside[4];
};

Taps Fetch(const CImgDatIf& p, int64_t x0, int64_t y0, int lap, RGBA outside) {
  Taps taps;
  for (int k = 0; k < 4; ++k) {
    const int x = MapCoord(x0 + (k & 1), p.m_nWidth, lap);
    const int y = MapCoord(y0 + (k >> 1), p.m_nHeight, lap);
    // A negative mapped coordinate means there is no source pixel, and the tap takes outside
    // instead.
    taps.inside[k] = x >= 0 && y >= 0;
    taps.t[k] = taps.inside[k] ? ReadRgba(p.Cell(x, y)) : outside;
  }
  return taps;
}

uint8_t Interp(const Taps& t, int c, double fx, double fy) {
  // Channel c is read as the c-th byte of the RGBA value.
  auto ch = [c](RGBA v) { return double(reinterpret_cast<const uint8_t*>(&v)[c]); };
  return RoundTap(Lerp4(fx, fy, ch(t.t[0]), ch(t.t[1]), ch(t.t[2]), ch(t.t[3])));
}

// Coordinates beyond any image become far outside without overflowing the tap arithmetic.
int64_t FloorCoord(double v) {
  // Not-a-number values fail the first test and land far outside. Clamping to one billion keeps x0
  // + 1 and the mapping well inside int64.
  if (!(v > -1.0e9)) return -1000000000;
  if (v > 1.0e9) return 1000000000;
  return int64_t(std::floor(v));
}

struct RotateJob {
  const CImgDatIf* s;
  const CImgDatIf* ext;  // extended copy (separate mode) or null
  CImgDatIf* d;
  // Angle -theta maps each destination pixel back to its source point.
  double cosN, sinN;  // of -theta
  int lap;
  bool antialias, alpha;
  RGBA fill;
};

void RotateRow(const RotateJob& j, int t) {
  const CImgDatIf& s = *j.s;
  CImgDatIf& d = *j.d;
  const int cell = s.CellSize();
  const double Ws = s.m_nWidth, Hs = s.m_nHeight;
  // Centre-relative position of the row's pixel centre. A destination 10 rows high gives dy = -4.5
  // for t = 0.
  const double dy = t - d.m_nHeight / 2.0 + 0.5;
  uint8_t fillCell[4] = {j.fill.r, j.fill.g, j.fill.b, j.fill.a};
  for (int u = 0; u < d.m_nWidth; ++u) {
    const double dx = u - d.m_nWidth / 2.0 + 0.5;
    // Rotates the destination offset by -theta and re-centres it on the source. At theta 0 with
    // equal sizes, X = u + 0.5, the centre of source column u.
    const double X = dx * j.cosN - dy * j.sinN + Ws / 2.0;
    const double Y = dy * j.cosN + dx * j.sinN + Hs / 2.0;
    uint8_t* o = d.Cell(u, t);
    if (!j.antialias) {
      // Without antialiasing, the pixel containing the point is copied whole. Points with no
      // source pixel take the fill cell.
      const int x = MapCoord(FloorCoord(X), s.m_nWidth, j.lap);
      const int y = MapCoord(FloorCoord(Y), s.m_nHeight, j.lap);
      std::memcpy(o, (x < 0 || y < 0) ? fillCell : s.Cell(x, y), size_t(cell));
      continue;
    }
    // Subtracting 0.5 turns the centre coordinates into tap indices. X = 3.7 gives x0 = 3 and fx =
    // 0.2.
    const int64_t x0 = FloorCoord(X - 0.5), y0 = FloorCoord(Y - 0.5);
    const double fx = X - 0.5 - double(x0), fy = Y - 0.5 - double(y0);
    // The fast path applies only without the extended copy and with all four taps inside the
    // plane.
    if (!j.ext && x0 >= 0 && y0 >= 0 && x0 + 1 < s.m_nWidth && y0 + 1 < s.m_nHeight) {
      // All four taps inside: read them in place (the same arithmetic as below).
      const uint8_t* t0 = s.Cell(int(x0), int(y0));
      const uint8_t* t2 = t0 + size_t(s.m_nWidth) * 4;
      // Without alpha only the three colour bytes are written.
      const int channels = j.alpha ? 4 : 3;
      for (int c = 0; c < channels; ++c) o[c] = RoundTap(Lerp4(fx, fy, t0[c], t0[c + 4], t2[c], t2[c + 4]));
      continue;
    }
    const Taps taps = Fetch(s, x0, y0, j.lap, j.fill);
    // Alpha comes first because it decides which plane supplies the colours.
    uint8_t a = 0;
    if (j.alpha) o[3] = a = Interp(taps, 3, fx, fy);
    if (j.ext && a > 0) {
      RGBA f = j.fill;
      // With a transparent fill and no wrapping, outside taps of the extended plane take the mean
      // colour of the visible original taps. Visible taps of (200,0,0) and (100,0,0) give
      // (150,0,0).
      if (f.a == 0 && j.lap == LAP_NONE) {
        unsigned sum[3] = {0, 0, 0}, n = 0;
        for (int k = 0; k < 4; ++k)
          if (taps.t[k].a != 0) sum[0] += taps.t[k].r, sum[1] += taps.t[k].g, sum[2] += taps.t[k].b, ++n;
        if (n) f.r = uint8_t(sum[0] / n), f.g = uint8_t(sum[1] / n), f.b = uint8_t(sum[2] / n);
      }
      Taps e = Fetch(*j.ext, x0, y0, j.lap, f);
      // With a visible fill and no wrapping, if some tap is outside and every inside tap is
      // transparent, all four take the fill, so the pixel shows the fill colour alone.
      if (f.a != 0 && j.lap == LAP_NONE) {
        bool anyOutside = false, insideClear = true;
        for (int k = 0; k < 4; ++k) {
          if (!e.inside[k])
            anyOutside = true;
          else if (e.t[k].a != 0)
            insideClear = false;
        }
        if (anyOutside && insideClear)
          for (auto& v : e.t) v = f;
      }
      for (int c = 0; c < 3; ++c) o[c] = Interp(e, c, fx, fy);
    } else {
      for (int c = 0; c < 3; ++c) o[c] = Interp(taps, c, fx, fy);
    }
  }
}

// Runs rows of level k of n within the reporter's range.
template <class Fn>
int RunLevelRows(ProgressRange* prog, int k, int n, int rows, Fn&& fn) {
  // Without a reporter, all rows run with no range bookkeeping.
  if (!prog) return RunRows(nullptr, rows, fn);
  const float base = prog->Base(), span = prog->Span();
  // Level k of n takes the k-th of n equal slices. With base 0, span 100 and n 4, level 2 reports
  // within 50..75.
  prog->SetRange(base + span * float(k) / float(n), span / float(n));
  const int rc = RunRows(prog, rows, fn);
  // Restores the range so the next level slices the same whole.
  prog->SetRange(base, span);
  return rc;
}

}  // namespace

int RotateImage(ProgressRange* prog, const CImgInf& src, CImgInf& dst, const ImgRotPrm& prm, RGBA fill) {
  if (&src == &dst || !src.IsValid() || src.IsPalOnly()) return IMGRC_ERROR;
  int flags = prm.m_nFlag;
  const bool palette = src.GetImgType(0) == IMGTYPE_IDX;
  // Several levels keep their sizes, since resizing is dropped for them.
  if (src.ImgNum() > 1) flags &= ~ROTF_RESIZE;
  // Palette cells are never interpolated, so they are always copied by nearest.
  if (palette) flags &= ~(ROTF_ANTIALIAS | ROTF_SEPARATE);
  // A wrap mode outside 0..3 becomes LAP_NONE.
  const int lap = (prm.m_nLapMode >= 0 && prm.m_nLapMode <= 3) ? prm.m_nLapMode : LAP_NONE;
  const bool separate = src.HasAlpha() && (flags & ROTF_ANTIALIAS) && (flags & ROTF_SEPARATE);

  CImgInf extended;
  if (separate) {
    int rc = CopyContent(src, extended);
    if (rc != IMGRC_OK) return rc;
    ProgressShare share(prog, 0.3f);
    // Without wrapping, three passes of extension are made; with wrapping, it runs until every
    // reachable pixel is filled. The extension itself never loops.
    rc = ExtendEdgeColours(prog, extended, lap == LAP_NONE ? 3 : -1, false, false);
    if (rc != IMGRC_OK) return rc;
  }
  CImgInf result;
  int rc = CopyContent(src, result);
  if (rc != IMGRC_OK) return rc;
  // Each valid level is given its rotated size, and a new plane is made only when that size
  // differs.
  if (flags & ROTF_RESIZE)
    for (auto& p : result.m_aryImg) {
      if (!p.IsValid()) continue;
      const OpSize sz = prm.RotatedSize(p.m_nWidth, p.m_nHeight);
      if (sz.width == p.m_nWidth && sz.height == p.m_nHeight) continue;
      if ((rc = NewPlane(p, p.m_nType, sz.width, sz.height)) != IMGRC_OK) return rc;
    }

  const double theta = prm.EffectiveAngle() * kDegToRad;
  const int n = src.ImgNum();
  for (int k = 0; k < n; ++k) {
    const CImgDatIf& s = src.m_aryImg[size_t(k)];
    if (!s.IsValid()) continue;
    RotateJob job{&s,
                  separate ? &extended.m_aryImg[size_t(k)] : nullptr,
                  &result.m_aryImg[size_t(k)],
                  std::cos(-theta),
                  std::sin(-theta),
                  lap,
                  (flags & ROTF_ANTIALIAS) != 0,
                  src.HasAlpha(),
                  fill};
    // Rows are counted over the destination plane, which may be larger than the source.
    rc = RunLevelRows(prog, k, n, job.d->m_nHeight, [&](int t) { RotateRow(job, t); });
    if (rc != IMGRC_OK) return rc;
  }

  // Regions move forward by +theta about the level centres. At 90 degrees, c = 0 and s = 1, so x
  // becomes Wd/2 - l and y becomes Hd/2 + m.
  const double c = std::cos(theta), s = std::sin(theta);
  for (int i = 0; i < result.m_impRct.Count(); ++i) {
    ImpRct& r = result.m_impRct[i];
    if (r.level < 0 || r.level >= n) continue;
    const CImgDatIf& ps = src.m_aryImg[size_t(r.level)];
    const CImgDatIf& pd = result.m_aryImg[size_t(r.level)];
    const double m = r.x - ps.m_nWidth / 2.0 + 0.5, l = r.y - ps.m_nHeight / 2.0 + 0.5;
    r.x = ToI32(std::floor(pd.m_nWidth / 2.0 + m * c - l * s));
    r.y = ToI32(std::floor(pd.m_nHeight / 2.0 + m * s + l * c));
  }
  CleanRegions(result);
  // dst is replaced only on success; every earlier return leaves it untouched.
  dst = std::move(result);
  return IMGRC_OK;
}

int ShiftImage(ProgressRange* prog, const CImgInf& src, CImgInf& dst, const ImgShiftPrm& prm, RGBA fill) {
  if (&src == &dst || !src.IsValid() || src.IsPalOnly()) return IMGRC_ERROR;
  // Bounding the shift keeps the rounded int64 offsets and the tap coordinates in range.
  if (!std::isfinite(prm.m_dShiftX) || !std::isfinite(prm.m_dShiftY) || std::fabs(prm.m_dShiftX) > 1.0e9 ||
      std::fabs(prm.m_dShiftY) > 1.0e9)
    return IMGRC_ERROR;
  const int lap = (prm.m_nLapMode >= 0 && prm.m_nLapMode <= 3) ? prm.m_nLapMode : LAP_NONE;
  // Rounds half up, so 1.5 gives 2 and -0.5 gives 0.
  const int64_t ix = int64_t(std::floor(prm.m_dShiftX + 0.5)), iy = int64_t(std::floor(prm.m_dShiftY + 0.5));
  const bool fractional =
      prm.m_dShiftX != std::trunc(prm.m_dShiftX) || prm.m_dShiftY != std::trunc(prm.m_dShiftY);
  const bool palette = src.GetImgType(0) == IMGTYPE_IDX;
  CImgInf result;
  int rc = CopyContent(src, result);
  if (rc != IMGRC_OK) return rc;
  const int n = src.ImgNum();
  const uint8_t fillCell[4] = {fill.r, fill.g, fill.b, fill.a};
  for (int k = 0; k < n; ++k) {
    const CImgDatIf& s = src.m_aryImg[size_t(k)];
    CImgDatIf& d = result.m_aryImg[size_t(k)];
    if (!s.IsValid()) continue;
    const int cell = s.CellSize();
    // Palette levels and whole-pixel shifts are copied cell by cell. A fractional shift of a
    // palette image uses these rounded offsets.
    if (palette || !fractional) {
      std::vector<int> cols(static_cast<size_t>(s.m_nWidth));
      // Source columns are mapped once per level and shared by every row.
      for (int x = 0; x < s.m_nWidth; ++x) cols[size_t(x)] = MapCoord(x - ix, s.m_nWidth, lap);
      rc = RunLevelRows(prog, k, n, s.m_nHeight, [&](int y) {
        const int sy = MapCoord(y - iy, s.m_nHeight, lap);
        for (int x = 0; x < s.m_nWidth; ++x) {
          const int sx = cols[size_t(x)];
          std::memcpy(d.Cell(x, y), (sx < 0 || sy < 0) ? fillCell : s.Cell(sx, sy), size_t(cell));
        }
      });
    } else {
      const bool alpha = src.HasAlpha();
      rc = RunLevelRows(prog, k, n, s.m_nHeight, [&](int y) {
        // Pixel indices map straight to pixel indices, with no centre offset. A shift of 0.25
        // gives X = 4.75 for x = 5, blending 0.25 of pixel 4 with 0.75 of pixel 5.
        const double Y = y - prm.m_dShiftY;
        const int64_t y0 = FloorCoord(Y);
        const double fy = Y - double(y0);
        for (int x = 0; x < s.m_nWidth; ++x) {
          const double X = x - prm.m_dShiftX;
          const int64_t x0 = FloorCoord(X);
          const double fx = X - double(x0);
          const Taps taps = Fetch(s, x0, y0, lap, fill);
          uint8_t* o = d.Cell(x, y);
          // Alpha is written only when the source has alpha.
          if (alpha) o[3] = Interp(taps, 3, fx, fy);
          for (int c = 0; c < 3; ++c) o[c] = Interp(taps, c, fx, fy);
        }
      });
    }
    if (rc != IMGRC_OK) return rc;
  }
  // Regions of every level move by the rounded offsets and are not wrapped; CleanRegions runs
  // afterwards.
  for (int i = 0; i < result.m_impRct.Count(); ++i) {
    result.m_impRct[i].x = ToI32(double(result.m_impRct[i].x) + double(ix));
    result.m_impRct[i].y = ToI32(double(result.m_impRct[i].y) + double(iy));
  }
  CleanRegions(result);
  dst = std::move(result);
  return IMGRC_OK;
}
