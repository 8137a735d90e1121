// Colour extension into fully transparent pixels: each pass gives every transparent pixel next
// to a visible (or already filled) one the mean colour of those neighbours, so that resampling
// and reduction do not pull hidden colours into visible edges.
//
// A pass only looks at transparent pixels that touch a pixel filled in the pass before (or any
// visible pixel, in the first pass); the others could not change, so the result is the same
// as visiting every transparent pixel, without the cost on large, mostly transparent images.
#include <algorithm>
#include <new>
#include <vector>

#include "imageops/op_image.h"
#include "imageops/resample.h"

namespace {

int Neighbour(int c, int n, bool loop) {
  if (c >= 0 && c < n) return c;
  if (loop) return c < 0 ? c + n : c - n;
  return c < 0 ? 0 : n - 1;
}

int ExtendLevel(ProgressRange* prog, CImgDatIf& p, int passes, bool loopLR, bool loopUD) {
  const int W = p.m_nWidth, H = p.m_nHeight;
  const size_t N = p.PixelCount();
  std::vector<uint8_t> marked, queued;
  std::vector<uint32_t> candidates, filled, next;
  try {
    marked.assign(N, 0);
    queued.assign(N, 0);
  } catch (const std::bad_alloc&) {
    return IMGRC_MEMORY;
  }
  size_t total = 0;
  for (size_t i = 0; i < N; ++i)
    if (p.m_pData[i * 4 + 3] == 0) marked[i] = 1, ++total;
  if (total == 0) return IMGRC_OK;
  const int limit = passes < 0 ? std::max(W, H) : passes;
  try {
    candidates.reserve(total);
    for (size_t i = 0; i < N; ++i)
      if (marked[i]) candidates.push_back(uint32_t(i));
  } catch (const std::bad_alloc&) {
    return IMGRC_MEMORY;
  }
  size_t done = 0;
  std::vector<uint8_t> colours;
  for (int pass = 0; pass < limit && !candidates.empty(); ++pass) {
    filled.clear();
    colours.clear();
    for (uint32_t i : candidates) {
      queued[i] = 0;
      const int x = int(i % uint32_t(W)), y = int(i / uint32_t(W));
      unsigned sum[3] = {0, 0, 0}, count = 0;
      for (int dy = -1; dy <= 1; ++dy) {
        const int ny = Neighbour(y + dy, H, loopUD);
        for (int dx = -1; dx <= 1; ++dx) {
          const int nx = Neighbour(x + dx, W, loopLR);
          const size_t n = size_t(ny) * size_t(W) + size_t(nx);
          if (marked[n]) continue;
          const uint8_t* c = p.m_pData + n * 4;
          sum[0] += c[0], sum[1] += c[1], sum[2] += c[2];
          ++count;
        }
      }
      if (!count) continue;
      filled.push_back(i);
      colours.push_back(uint8_t(sum[0] / count));
      colours.push_back(uint8_t(sum[1] / count));
      colours.push_back(uint8_t(sum[2] / count));
    }
    if (filled.empty()) break;  // nothing reachable is left
    next.clear();
    for (size_t k = 0; k < filled.size(); ++k) {
      uint8_t* c = p.m_pData + size_t(filled[k]) * 4;
      c[0] = colours[k * 3], c[1] = colours[k * 3 + 1], c[2] = colours[k * 3 + 2];
      marked[filled[k]] = 0;
    }
    for (uint32_t i : filled) {
      const int x = int(i % uint32_t(W)), y = int(i / uint32_t(W));
      for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
          const size_t n =
              size_t(Neighbour(y + dy, H, loopUD)) * size_t(W) + size_t(Neighbour(x + dx, W, loopLR));
          if (marked[n] && !queued[n]) queued[n] = 1, next.push_back(uint32_t(n));
        }
    }
    candidates.swap(next);
    done += filled.size();
    const double pc = passes < 0 ? double(done) * 100.0 / double(total) : double(pass + 1) * 100.0 / limit;
    if (ReportAbort(prog, pc)) return IMGRC_ABORTED;
  }
  return IMGRC_OK;
}

}  // namespace

int ExtendEdgeColours(ProgressRange* prog, CImgInf& image, int passes, bool loopLR, bool loopUD) {
  if (!image.IsValid() || image.IsPalOnly() || image.GetImgType(0) != IMGTYPE_DIR) return IMGRC_ERROR;
  if (!image.HasAlpha()) return IMGRC_OK;
  const int levels = image.ImgNum();
  for (int k = 0; k < levels; ++k) {
    CImgDatIf& p = image.m_aryImg[size_t(k)];
    if (!p.IsValid() || p.m_nType != IMGTYPE_DIR) continue;
    int rc;
    {
      const float base = prog ? prog->Base() : 0.0f, span = prog ? prog->Span() : 0.0f;
      if (prog) prog->SetRange(base + span * float(k) / float(levels), span / float(levels));
      rc = ExtendLevel(prog, p, passes, loopLR, loopUD);
      if (prog) prog->SetRange(base, span);
    }
    if (rc != IMGRC_OK) return rc;
  }
  return IMGRC_OK;
}
