// Building the pixel records of a run.
#include "reduce/pixel_records.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <new>

#include "model/img_inf.h"
#include "reduce/col_spc_conv.h"
#include "reduce/rdct_threads.h"

namespace {

void AddWeight(PixelRec& r, int64_t add) {
  const int64_t w = int64_t(r.weight) + add;
  r.weight = uint16_t(std::min<int64_t>(w, 65535));
}

// Transparency weighting by alpha, indexed by round(a / opaque x 255) / 16.
constexpr int kAlphaWeight[16] = {0, 1, 2, 3, 4, 5, 6, 6, 7, 7, 8, 8, 9, 9, 9, 10};

// The weight of a pixel by the contrast around it: the largest, over red, green and blue, of
// the sum of the second differences across and down (the plane's border repeats outwards).
// A flat pixel weighs kContrastWeightMax and the weight falls off as 1 + (max - 1) / (1 +
// contrast / 6), rounded, so that the palette spends its entries where banding shows rather
// than on texture that hides it.
//
// With edgeDamp above 0 the weight is then divided by 1 + edgeDamp s / (s + 16), s being the
// largest, over red, green and blue, of the sum of the differences between the neighbours
// across and down (the slope, four times its mean per pixel), and rounded, at least 1: the
// colours on a slope are mostly mixes of the two sides of an edge, which the palette need not
// hold, while a gradient of a level a pixel keeps 1 / (1 + edgeDamp / 9) of its weight.
uint16_t ContrastWeight(const CImgDatIf& plane, int x, int y, float edgeDamp) {
  const int xl = x > 0 ? x - 1 : x, xr = x + 1 < plane.m_nWidth ? x + 1 : x;
  const int yu = y > 0 ? y - 1 : y, yd = y + 1 < plane.m_nHeight ? y + 1 : y;
  const uint8_t *c = plane.Cell(x, y), *l = plane.Cell(xl, y), *r = plane.Cell(xr, y), *u = plane.Cell(x, yu),
                *d = plane.Cell(x, yd);
  int contrast = 0, slope = 0;
  for (int ch = 0; ch < 3; ++ch) {
    contrast = std::max(contrast, std::abs(2 * c[ch] - l[ch] - r[ch]) + std::abs(2 * c[ch] - u[ch] - d[ch]));
    slope = std::max(slope, std::abs(r[ch] - l[ch]) + std::abs(d[ch] - u[ch]));
  }
  const int spread = 6 * (kContrastWeightMax - 1), den = 6 + contrast;
  const int weight = 1 + (2 * spread + den) / (2 * den);
  if (!(edgeDamp > 0.0f)) return uint16_t(weight);
  const double damped = weight * double(slope + 16) / (16.0 + (1.0 + double(edgeDamp)) * slope);
  return uint16_t(std::max(1, int(damped + 0.5)));
}

}  // namespace

int PixelWeightUnit(uint64_t pixelCount) { return int(std::clamp<uint64_t>(pixelCount / 1000, 10, 655)); }

CPixelRecordRows::CPixelRecordRows(const PixelRecordInput& in) : m_in(in) {
  for (const auto& p : in.source->m_aryImg) m_total += p.PixelCount();
  m_unit = PixelWeightUnit(m_total);
  m_regionAdd = int64_t(in.importantRate) * m_unit / 10;
  const CImpRctAry* table = in.regions ? &in.regions->m_impRct : nullptr;
  m_regionCount = table ? std::clamp(table->Count(), 0, kMaxImpRects) : 0;
}

void CPixelRecordRows::Row(int level, int y, PixelRec* out) const {
  const PixelRecordInput& in = m_in;
  const RdctSetup& setup = *in.setup;
  const uint32_t flags = setup.dwFlags;
  const int alphaBits = setup.nBits[3];
  const uint8_t alphaMask = PrecisionMask(alphaBits);
  const uint8_t opaque = in.opaqueAlpha;
  const int unit = m_unit;
  const CImgDatIf& plane = in.source->m_aryImg[size_t(level)];
  const CImgDatIf* groups = nullptr;
  if (in.groupImage && level < in.groupImage->ImgNum()) {
    const CImgDatIf& g = in.groupImage->m_aryImg[size_t(level)];
    if (g.IsValid() && g.m_nType == IMGTYPE_IDX) groups = &g;
  }
  for (int x = 0; x < plane.m_nWidth; ++x) {
    const uint8_t* c = plane.Cell(x, y);
    PixelRec& r = out[x];
    r = PixelRec{c[0], c[1], c[2], c[3], 0, 0, 1};
    if (setup.bContrastWeight) r.weight = ContrastWeight(plane, x, y, setup.fEdgeDamp);
    if ((flags & CRF_IMPRECT) && m_regionCount > 0) {
      for (int i = 0; i < m_regionCount; ++i) {
        const ImpRct& rc = in.regions->m_impRct[i];
        if (rc.level == level && rc.Contains(x, y)) AddWeight(r, m_regionAdd);
      }
    }
    if (groups && x < groups->m_nWidth && y < groups->m_nHeight) {
      const int g = groups->Cell(x, y)[0] & 7;
      if (setup.aGroup[g].m_nCount > 0) r.group = uint8_t(g);
    }
    if ((flags & CRF_NUKI) && r.r == in.transparent.r && r.g == in.transparent.g && r.b == in.transparent.b)
      r.flags |= PIXREC_NUKI;
    if (flags & CRF_PRE_REDUCE) {
      RGBA col = r.Rgba();
      setup.Reduce(col);
      r.r = col.r, r.g = col.g, r.b = col.b, r.a = col.a;
    }
    if (in.alphaInUse) {
      uint8_t a = r.a;
      if (!(flags & CRF_ALPHA_RAW_TEST)) a = CColSpcConv::Expand(uint8_t(a & alphaMask), alphaBits);
      if ((flags & CRF_ALPHA_WEIGHT) && opaque > 0) {
        const int level255 = std::min(int(std::lround(double(a) / double(opaque) * 255.0)), 255);
        AddWeight(r, int64_t(unit) * kAlphaWeight[level255 / 16]);
      }
      if ((flags & CRF_ALPHA_EDGE) && (a == 0 || a == opaque)) AddWeight(r, 20 * int64_t(unit));
      if ((flags & CRF_INVIS_UNIFY) && a == 0) {
        r.r = in.invisible.r, r.g = in.invisible.g, r.b = in.invisible.b, r.a = 0;
      }
    } else {
      r.a = opaque;
    }
  }
}

int BuildPixelRecords(const PixelRecordInput& in, std::vector<PixelRec>& records,
                      const RdctProgress& progress) {
  const CPixelRecordRows maker(in);
  const uint64_t total = maker.Total();
  try {
    records.assign(size_t(total), PixelRec{});
  } catch (const std::bad_alloc&) {
    return RDCT_NOMEM;
  }
  const CImgInf& src = *in.source;
  const int threads = total < 16384 ? 1 : std::max(in.setup->nThreads, 1);
  uint64_t before = 0;
  size_t offset = 0;
  for (int level = 0; level < src.ImgNum(); ++level) {
    const CImgDatIf& plane = src.m_aryImg[size_t(level)];
    const size_t w = size_t(plane.m_nWidth);
    PixelRec* base = records.data() + offset;
    const auto percent = [&](size_t rows) {
      return int((before + uint64_t(rows) * w) * 100 / std::max<uint64_t>(total, 1));
    };
    const bool done = RunBlocks(
        size_t(std::max(plane.m_nHeight, 0)), threads, std::max<size_t>(1, 16384 / std::max<size_t>(w, 1)),
        [&](size_t first, size_t last, int) {
          for (size_t y = first; y < last; ++y) maker.Row(level, int(y), base + y * w);
        },
        [&](size_t rows) { return ReportCancelled(progress, percent(rows)) ? 1 : 0; });
    if (!done) return RDCT_CANCELLED;
    before += plane.PixelCount();
    offset += plane.PixelCount();
    if (ReportCancelled(progress, int(before * 100 / std::max<uint64_t>(total, 1)))) return RDCT_CANCELLED;
  }
  return RDCT_OK;
}
