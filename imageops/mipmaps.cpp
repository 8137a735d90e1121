// Mipmap generation by box filtering from level 0.
#include "imageops/mipmaps.h"

#include <algorithm>

#include "imageops/op_image.h"
#include "reduce/col_rdct_engine.h"

namespace {

// Uses the bit trick that v & (v - 1) clears the lowest set bit, so it is zero only for a power of
// two: 8 & 7 = 0, but 12 & 11 = 8.
bool IsPow2(int v) { return v > 0 && (v & (v - 1)) == 0; }

// Floor of log2, found by counting right shifts until v reaches 1: 256 gives 8, 300 also gives 8.
int Log2(int v) {
  int n = 0;
  while (v > 1) v >>= 1, ++n;
  return n;
}

}  // namespace

int MaxMipLevels(int width, int height) {
  // Example: 256 x 64 gives min(8, 6) = 6 levels; 512 x 1000 gives -1.
  if (width > 512 || height > 512 || !IsPow2(width) || !IsPow2(height)) return -1;
  return std::min(Log2(width), Log2(height));
}

bool MakeMipLevel(CImgInf& image, int k, bool separate) {
  if (k < 1 || k >= kMaxLevels || !image.IsImgValid(0)) return false;
  const CImgDatIf& base = image.m_aryImg[0];
  const int d = 1 << k;
  // Integer division drops any remainder, so a 100 x 64 base at k = 2 (blocks of 4) gives 25 x 16.
  const int w = base.m_nWidth / d, h = base.m_nHeight / d;
  if (w <= 0 || h <= 0) return false;
  CImgDatIf level;
  level.m_nIndex = k;
  if (NewPlane(level, base.m_nType, w, h) != IMGRC_OK) return false;
  // Palette indices are sampled, not averaged: each output cell copies the 2-byte cell at its
  // block's top-left corner.
  if (base.m_nType == IMGTYPE_IDX) {
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) std::memcpy(level.Cell(x, y), base.Cell(x * d, y * d), 2);
  } else {
    // The number of cells in a block: k = 2 gives 16.
    const unsigned all = unsigned(d) * unsigned(d);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        unsigned vis[4] = {0, 0, 0, 0}, trs[3] = {0, 0, 0}, nv = 0, nt = 0;
        for (int by = 0; by < d; ++by) {
          const uint8_t* p = base.Cell(x * d, y * d + by);
          for (int bx = 0; bx < d; ++bx, p += 4) {
            if (p[3] != 0) {
              vis[0] += p[0], vis[1] += p[1], vis[2] += p[2], vis[3] += p[3];
              ++nv;
            } else {
              trs[0] += p[0], trs[1] += p[1], trs[2] += p[2];
              ++nt;
            }
          }
        }
        uint8_t* o = level.Cell(x, y);
        // Without separate, hidden colours are averaged in with visible ones. Alpha is always
        // divided by all cells, so two opaque pixels out of four give 510 / 4 = 127.
        if (!separate) {
          for (int c = 0; c < 3; ++c) o[c] = uint8_t(std::min(255u, (vis[c] + trs[c]) / all));
          o[3] = uint8_t(std::min(255u, vis[3] / all));
        } else if (nv > 0) {
          for (int c = 0; c < 3; ++c) o[c] = uint8_t(std::min(255u, vis[c] / nv));
          o[3] = uint8_t(std::min(255u, vis[3] / all));
        } else {
          for (int c = 0; c < 3; ++c) o[c] = uint8_t(std::min(255u, trs[c] / nt));
          o[3] = 0;
        }
      }
  }
  // Grows the level count only when level k does not exist yet; an existing level k is replaced.
  if (image.ImgNum() <= k && image.SetImgNum(k + 1) < 0) return false;
  image.m_aryImg[size_t(k)] = std::move(level);
  return true;
}

int GenerateMipLevels(ProgressRange* prog, CImgInf& image, int first, int last, int bank, bool separate,
                      int* made, const MipReduceRunner& run) {
  if (made) *made = 0;
  if (last < first || first <= 0 || !image.IsImgValid(0)) return IMGRC_ERROR;
  first = std::min(first, kMaxLevels - 1);
  last = std::min(last, kMaxLevels - 1);
  separate = separate && image.HasAlpha();
  const bool palette = image.GetImgType(0) == IMGTYPE_IDX;
  if (palette && (!image.IsPalValid(bank) || first > image.ImgNum())) return IMGRC_ERROR;
  // The work happens on a copy, so that a failure or an abort leaves the image as it was.
  CImgInf work;
  int rc = CopyContent(image, work);
  if (rc != IMGRC_OK) return rc;
  if (palette && !work.ConvIdx2Dir(bank)) return IMGRC_MEMORY;
  // Cuts the copy back to levels 0..first-1, so every level from first on is rebuilt.
  if (work.SetImgNum(first) < 0) return IMGRC_ERROR;
  int count = 0;
  const double share = palette ? 0.5 : 1.0;
  for (int k = first; k <= last; ++k) {
    // A level that cannot be built ends the run without an error; the copy is cut there, and count
    // holds the levels made so far.
    if (!MakeMipLevel(work, k, separate)) {
      work.SetImgNum(k);
      break;
    }
    ++count;
    // Palette images report at most half here and the rest at the end. For first = 1, last = 4,
    // after k = 2: 2 / 4 * 100 * 0.5 = 25.
    if (ReportAbort(prog, double(k - first + 1) * 100.0 / double(last - first + 1) * share))
      return IMGRC_ABORTED;
  }
  if (!palette) {
    CleanRegions(work);
    image = std::move(work);
    if (made) *made = count;
    return IMGRC_OK;
  }
  // Palette image: the new levels are mapped onto the bank's colours by the colour reduction.
  CImgInf result;
  // Levels below first and all banks come from the untouched image, so old levels keep their
  // indices.
  if (!result.CopyFrom(image, 0, first, 0, kMaxBanks)) return IMGRC_MEMORY;
  if (count > 0) {
    CImgInf fresh;
    if (!fresh.CopyFrom(work, first, count, 0, 0)) return IMGRC_MEMORY;
    const CPalDatIf& pal = image.m_aryPal[size_t(bank)];
    const int colours = std::clamp(std::min(pal.m_nColNum, pal.Capacity()), 1, 256);
    CColRdctPrm prm;
    // A fixed palette equal to the bank forces the reduction to map onto exactly those colours.
    prm.m_dwFlags = CRF_FIXPAL | CRF_ALPHA;
    prm.m_nOutColNum = colours;  // one colour too: the engine then maps onto a bank of one entry
    prm.m_nFixPalColNum = colours;
    for (int i = 0; i < colours; ++i) prm.m_aFixPal[i] = pal.m_pCol[i];
    prm.DeriveGroupLayout(colours);
    CColRdctEngine engine;
    engine.InitForImage(prm, &fresh, 0);
    if (run) {
      if (!run(engine) || engine.Error() != RDCTERR_NONE)
        return engine.Error() == RDCTERR_CANCELLED ? IMGRC_ABORTED : IMGRC_MEMORY;
    } else if (const int err = engine.RunNow(); err != RDCTERR_NONE) {
      return err == RDCTERR_CANCELLED ? IMGRC_ABORTED : IMGRC_MEMORY;
    }
    auto reduced = engine.TakeResult();
    // Refuses a result of the wrong type or level count before it is appended.
    if (!reduced || reduced->GetImgType(0) != IMGTYPE_IDX || reduced->ImgNum() != count) return IMGRC_ERROR;
    if (!result.Append(*reduced, 0, count, 0, 0)) return IMGRC_ERROR;
  }
  if (ReportAbort(prog, 100.0)) return IMGRC_ABORTED;
  CleanRegions(result);
  image = std::move(result);
  if (made) *made = count;
  return IMGRC_OK;
}
