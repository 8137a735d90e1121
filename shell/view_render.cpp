// The view renderer: bounded tiles of layout pixels, each sampled row by row into a small
// colour row, shaded straight into the caller's buffer, then overlaid with the grids and the
// important regions.
//
// Sampling follows the float rule of the view (s = 100 / zoom as a float, level position =
// zoomed position x s), so that the same pixels come out whatever the tile split. The column
// and row maps of a tile are computed once per tile; rows that map to the same level row are
// copied when the shading does not depend on the screen row.
#include "shell/view_render.h"

#include <algorithm>
#include <cstring>

namespace {

// A tile is at most kTileW x kTileH layout pixels. Wide tiles read long runs of each image row
// (rows of a large image lie in different memory pages, and short runs defeat prefetching);
// the scratch memory stays bounded whatever the zoom or the area.
constexpr int kTileW = 2048;
constexpr int kTileH = 64;

inline uint32_t ToPixel(uint32_t rgba) {
  // RGBA little-endian (red lowest) to 0xFFRRGGBB.
  return 0xFF000000u | ((rgba & 0xFFu) << 16) | (rgba & 0xFF00u) | ((rgba >> 16) & 0xFFu);
}
inline uint32_t GreyPixel(uint32_t rgba) {
  const uint32_t a = rgba >> 24;
  return 0xFF000000u | a << 16 | a << 8 | a;
}
inline uint32_t LoadU32(const uint8_t* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}
inline uint32_t* RowPtr(uint32_t* dst, ptrdiff_t stride, int y) {
  return reinterpret_cast<uint32_t*>(reinterpret_cast<uint8_t*>(dst) + stride * y);
}

inline int Clamp255(int v) { return v < 0 ? 0 : v > 255 ? 255 : v; }

// Everything that stays fixed during one RenderView call.
struct Context {
  const RenderParams* p = nullptr;
  const CImgInf* img = nullptr;
  float s = 1.0f;  // level pixels per zoomed pixel
  int zoom = 100;
  int mode = VIEWMODE_RGB;  // effective mode
  bool palette = false;
  uint32_t lut[256] = {};  // palette image: the bank's 256 stored entries as RGBA words
  // Blending.
  bool blend = false;
  const CImgDatIf* bg = nullptr;
  bool bgPalette = false;
  uint32_t bgLut[256] = {};
  bool bgZoomed = false;
  int opaque = 255;
  bool clamp = false;
  bool overlays = true;  // grids and important regions
};

// Fills the bank's stored entries (beyond the colour count too: the view shows what is stored)
// and, past the buffer of a borrowed bank, the default colour black with the opaque alpha.
void FillLut(const CPalDatIf* bank, int opaque, uint32_t lut[256]) {
  const uint32_t def = uint32_t(opaque) << 24;
  const int cap = bank && bank->m_pCol ? std::min(bank->Capacity(), 256) : 0;
  for (int i = 0; i < 256; ++i) lut[i] = i < cap ? RgbaToU32(bank->m_pCol[i]) : def;
}

const CPalDatIf* ShownBank(const CImgInf& img, int bank) {
  if (img.PalNum() == 0) return nullptr;
  return img.Pal(std::clamp(bank, 0, img.PalNum() - 1));
}

// Blending one row of image colours f over background colours b (RGBA words) into output
// pixels. The loops are written so that the compiler can run them on vectors. A quotient
// n / d with |n| <= 255 x 255 and 1 <= d <= 255 is exact after truncation when taken as a
// float division: the division is correctly rounded, an exact quotient stays exact, and any
// other lies at least 1/d from the integers, farther than the rounding error.
inline int Channel(uint32_t v, int k) { return int((v >> (8 * k)) & 0xFFu); }
inline uint32_t Pack(int r, int g, int b) {
  return 0xFF000000u | uint32_t(Clamp255(r)) << 16 | uint32_t(Clamp255(g)) << 8 | uint32_t(Clamp255(b));
}

__attribute__((target_clones("avx2", "default"))) void BlendAlphaRow(const uint32_t* f, const uint32_t* b,
                                                                     int n, int opaque, bool clamp,
                                                                     uint32_t* out) {
  const float o = float(opaque);
  const int limit = clamp ? opaque : 255;
  for (int k = 0; k < n; ++k) {
    const int m = std::min(int(f[k] >> 24), limit);
    int v[3];
    for (int ch = 0; ch < 3; ++ch) {
      const int bc = Channel(b[k], ch);
      v[ch] = bc + int(float(m * (Channel(f[k], ch) - bc)) / o);
    }
    out[k] = Pack(v[0], v[1], v[2]);
  }
}

void BlendOtherRow(int type, const uint32_t* f, const uint32_t* b, int n, uint32_t* out) {
  switch (type) {
    case BLEND_ADD:
      for (int k = 0; k < n; ++k)
        out[k] = Pack(Channel(f[k], 0) + Channel(b[k], 0), Channel(f[k], 1) + Channel(b[k], 1),
                      Channel(f[k], 2) + Channel(b[k], 2));
      break;
    case BLEND_SUB:
      for (int k = 0; k < n; ++k)
        out[k] = Pack(Channel(b[k], 0) - Channel(f[k], 0), Channel(b[k], 1) - Channel(f[k], 1),
                      Channel(b[k], 2) - Channel(f[k], 2));
      break;
    case BLEND_MUL:
      for (int k = 0; k < n; ++k)
        out[k] = Pack(int(float(Channel(f[k], 0) * Channel(b[k], 0)) / 255.0f),
                      int(float(Channel(f[k], 1) * Channel(b[k], 1)) / 255.0f),
                      int(float(Channel(f[k], 2) * Channel(b[k], 2)) / 255.0f));
      break;
    default:
      for (int k = 0; k < n; ++k) out[k] = ToPixel(f[k]);
      break;
  }
}

// Column and row maps of one tile of one level.
struct TileMaps {
  // Nearest: level column per tile column; bilinear: the two neighbours and the weight.
  int x0[kTileW], x1[kTileW];
  float fx[kTileW];
  int y0[kTileH], y1[kTileH];
  float fy[kTileH];
  bool contiguous = false;  // nearest at 100 %: x0[k] == x0[0] + k
};

// Nearest and bilinear neighbours of zoomed positions first..first + n - 1 on an axis of
// `size` level pixels.
void AxisMap(const Context& c, int first, int n, int size, int* i0, int* i1, float* f) {
  for (int k = 0; k < n; ++k) {
    const float pos = float(first + k) * c.s;
    if (!c.p->bilinear) {
      const int i = std::min(int(pos), size - 1);
      i0[k] = i1[k] = i;
      f[k] = 0.0f;
    } else {
      float u = pos - 0.5f;
      if (u < 0.0f) u = 0.0f;
      const int i = std::min(int(u), size - 1);
      i0[k] = i;
      i1[k] = std::min(i + 1, size - 1);
      f[k] = u - float(int(u));
    }
  }
}

// Colours (RGBA words) of one tile row.
void SampleRow(const Context& c, const CImgDatIf& plane, const TileMaps& m, int row, int n, uint32_t* out) {
  const int cs = plane.CellSize();
  const uint8_t* r0 = plane.m_pData + size_t(m.y0[row]) * size_t(plane.m_nWidth) * cs;
  if (!c.p->bilinear) {
    if (m.contiguous) {
      const uint8_t* src = r0 + size_t(m.x0[0]) * cs;
      if (c.palette) {
        for (int k = 0; k < n; ++k) out[k] = c.lut[src[size_t(k) * 2]];
      } else {
        std::memcpy(out, src, size_t(n) * 4);
      }
    } else if (c.palette) {
      for (int k = 0; k < n; ++k) out[k] = c.lut[r0[size_t(m.x0[k]) * 2]];
    } else {
      for (int k = 0; k < n; ++k) out[k] = LoadU32(r0 + size_t(m.x0[k]) * 4);
    }
    return;
  }
  const uint8_t* r1 = plane.m_pData + size_t(m.y1[row]) * size_t(plane.m_nWidth) * cs;
  const float fv = m.fy[row];
  auto at = [&](const uint8_t* r, int x) {
    return c.palette ? c.lut[r[size_t(x) * 2]] : LoadU32(r + size_t(x) * 4);
  };
  for (int k = 0; k < n; ++k) {
    const uint32_t c00 = at(r0, m.x0[k]), c10 = at(r0, m.x1[k]);
    const uint32_t c01 = at(r1, m.x0[k]), c11 = at(r1, m.x1[k]);
    if (c00 == c10 && c00 == c01 && c00 == c11) {
      out[k] = c00;
      continue;
    }
    const float fu = m.fx[k];
    uint32_t v = 0;
    for (int ch = 0; ch < 4; ++ch) {
      const int sh = 8 * ch;
      const float a00 = float((c00 >> sh) & 0xFF), a10 = float((c10 >> sh) & 0xFF);
      const float a01 = float((c01 >> sh) & 0xFF), a11 = float((c11 >> sh) & 0xFF);
      const float top = (1.0f - fu) * a00 + fu * a10;
      const float bottom = (1.0f - fu) * a01 + fu * a11;
      const float value = (1.0f - fv) * top + fv * bottom;
      v |= uint32_t(Clamp255(int(value))) << sh;
    }
    out[k] = v;
  }
}

// Background colours (RGBA words) for one tile row: `bx` holds the background columns.
inline uint32_t BgAt(const Context& c, const uint8_t* bgRow, int bx) {
  return c.bgPalette ? c.bgLut[bgRow[size_t(bx) * 2]] : LoadU32(bgRow + size_t(bx) * 4);
}

int PositiveMod(int v, int m) {
  const int r = v % m;
  return r < 0 ? r + m : r;
}

void DrawHLineDotted(uint32_t* dst, ptrdiff_t stride, int y, int xBegin, int xEnd, int tileX, int step,
                     uint32_t colour) {
  uint32_t* row = RowPtr(dst, stride, y);
  // Dots at zoomed positions that are multiples of the step.
  int first = xBegin + PositiveMod(-(tileX + xBegin), step);
  for (int x = first; x < xEnd; x += step) row[x] = colour;
}

void DrawVLineDotted(uint32_t* dst, ptrdiff_t stride, int x, int yBegin, int yEnd, int tileY, int step,
                     uint32_t colour) {
  int first = yBegin + PositiveMod(-(tileY + yBegin), step);
  for (int y = first; y < yEnd; y += step) RowPtr(dst, stride, y)[x] = colour;
}

// Dotted lines at every multiple of `cell` level pixels. The tile covers zoomed positions
// tx..tx + w - 1 and ty..ty + h - 1 and is written at dst.
void DrawGrid(const Context& c, int cell, int step, uint32_t colour, int tx, int ty, int w, int h,
              uint32_t* dst, ptrdiff_t stride) {
  const float s = c.s;
  // Vertical lines: level columns k x cell whose screen column lies in the tile.
  const int firstLevelX = int(float(tx) * s);
  for (int k = firstLevelX / cell * cell;; k += cell) {
    const int sx = int(float(k) / s) - tx;
    if (sx >= w) break;
    if (sx >= 0) DrawVLineDotted(dst, stride, sx, 0, h, ty, step, colour);
  }
  const int firstLevelY = int(float(ty) * s);
  for (int k = firstLevelY / cell * cell;; k += cell) {
    const int sy = int(float(k) / s) - ty;
    if (sy >= h) break;
    if (sy >= 0) DrawHLineDotted(dst, stride, sy, 0, w, tx, step, colour);
  }
}

uint32_t TwoThirds(uint32_t colour) {
  const uint32_t r = ((colour >> 16) & 0xFF) * 2 / 3, g = ((colour >> 8) & 0xFF) * 2 / 3,
                 b = (colour & 0xFF) * 2 / 3;
  return 0xFF000000u | r << 16 | g << 8 | b;
}

void DrawRegions(const Context& c, int level, int tx, int ty, int w, int h, uint32_t* dst, ptrdiff_t stride) {
  const CImpRctAry& regions = c.img->m_impRct;
  const uint32_t white = RenderPixel(255, 255, 255), black = RenderPixel(0, 0, 0);
  for (int i = 0; i < regions.Count() && i < kMaxImpRects; ++i) {
    const ImpRct& r = regions[i];
    if (r.level != level) continue;
    // Inclusive level bounds to exclusive zoomed bounds.
    const int64_t l = int64_t(r.x) - r.halfW, t = int64_t(r.y) - r.halfH;
    const int64_t rr = int64_t(r.x) + r.halfW + 1, b = int64_t(r.y) + r.halfH + 1;
    auto zoomed = [&](int64_t v) { return int64_t(float(v) / c.s); };
    int64_t zl = zoomed(l), zt = zoomed(t), zr = zoomed(rr), zb = zoomed(b);
    if (zr <= zl) zr = zl + 1;
    if (zb <= zt) zb = zt + 1;
    // Clip to the tile.
    const int64_t cl = std::max<int64_t>(zl, tx), ct = std::max<int64_t>(zt, ty);
    const int64_t cr = std::min<int64_t>(zr, int64_t(tx) + w), cb = std::min<int64_t>(zb, int64_t(ty) + h);
    if (cl >= cr || ct >= cb) continue;
    for (int64_t y = ct; y < cb; ++y) {
      uint32_t* row = RowPtr(dst, stride, int(y - ty));
      for (int64_t x = cl + PositiveMod(-int((cl + y) & 3), 4); x < cr; x += 4) row[x - tx] = white;
      if (y == zt || y == zb - 1) {
        for (int64_t x = cl; x < cr; ++x) row[x - tx] = black;
      } else {
        if (zl >= cl && zl < cr) row[zl - tx] = black;
        if (zr - 1 >= cl && zr - 1 < cr) row[zr - 1 - tx] = black;
      }
    }
  }
}

// RGBA cells to output pixels.
__attribute__((target_clones("avx2", "default"))) void ConvertRow(const uint8_t* src, int n, uint32_t* out) {
  for (int k = 0; k < n; ++k) out[k] = ToPixel(LoadU32(src + size_t(k) * 4));
}

// Background colours behind one tile row. A background that keeps its size on screen is
// periodic along the row: one period is gathered and then doubled by copies.
void FillBackRow(const Context& c, const uint8_t* bgRow, int tx, const int* bgCol, int w, uint32_t* back) {
  const int bw = c.bg->m_nWidth;
  if (c.bgZoomed || c.bgPalette || bw > w) {
    for (int k = 0; k < w; ++k) back[k] = BgAt(c, bgRow, bgCol[k]);
    return;
  }
  const int phase = PositiveMod(tx, bw);
  std::memcpy(back, bgRow + size_t(phase) * 4, size_t(bw - phase) * 4);
  std::memcpy(back + (bw - phase), bgRow, size_t(phase) * 4);
  for (int filled = bw; filled < w;) {
    const int n = std::min(filled, w - filled);
    std::memcpy(back + filled, back, size_t(n) * 4);
    filled += n;
  }
}

// Renders zoomed level positions (tx, ty) .. + (w, h) of one level into dst.
void RenderTile(const Context& c, int level, const CImgDatIf& plane, int tx, int ty, int w, int h,
                uint32_t* dst, ptrdiff_t stride, TileMaps& m) {
  AxisMap(c, tx, w, plane.m_nWidth, m.x0, m.x1, m.fx);
  AxisMap(c, ty, h, plane.m_nHeight, m.y0, m.y1, m.fy);
  m.contiguous = !c.p->bilinear && m.x0[w - 1] - m.x0[0] == w - 1;
  uint32_t colours[kTileW];
  int bgCol[kTileW];
  const RenderParams& p = *c.p;
  if (c.blend) {
    const int bw = c.bg->m_nWidth;
    for (int k = 0; k < w; ++k) bgCol[k] = PositiveMod(c.bgZoomed ? m.x0[k] : tx + k, bw);
  }
  int lastY0 = -1, lastY1 = -1;
  uint32_t back[kTileW];
  const uint8_t* lastBgRow = nullptr;
  for (int row = 0; row < h; ++row) {
    uint32_t* out = RowPtr(dst, stride, row);
    const bool sameSource =
        row > 0 && m.y0[row] == lastY0 && m.y1[row] == lastY1 && m.fy[row] == m.fy[row - 1];
    if (sameSource && !c.blend) {
      std::memcpy(out, RowPtr(dst, stride, row - 1), size_t(w) * 4);
      continue;
    }
    lastY0 = m.y0[row];
    lastY1 = m.y1[row];
    if (m.contiguous && !c.palette && !c.blend && c.mode == VIEWMODE_RGB) {
      // 100 %: straight from the image row, asking for the next row meanwhile (it starts in
      // another memory page, where the hardware does not look ahead).
      const size_t rowBytes = size_t(plane.m_nWidth) * 4;
      const uint8_t* src = plane.m_pData + size_t(m.y0[row]) * rowBytes + size_t(m.x0[0]) * 4;
      if (row + 1 < h && m.y0[row + 1] == m.y0[row] + 1)
        for (size_t off = 0; off < size_t(w) * 4; off += 64) __builtin_prefetch(src + rowBytes + off);
      ConvertRow(src, w, out);
      continue;
    }
    if (!sameSource) SampleRow(c, plane, m, row, w, colours);
    if (c.blend) {
      const int by = PositiveMod(c.bgZoomed ? m.y0[row] : ty + row, c.bg->m_nHeight);
      const size_t bgBytes = size_t(c.bg->m_nWidth) * size_t(c.bg->CellSize());
      const uint8_t* bgRow = c.bg->m_pData + size_t(by) * bgBytes;
      // Rows of a tile background repeat: a background row like the last one gives the same
      // colours behind this row.
      const bool sameBack = lastBgRow && (bgRow == lastBgRow ||
                                          (bgBytes <= 4096 && std::memcmp(bgRow, lastBgRow, bgBytes) == 0));
      if (!sameBack) {
        FillBackRow(c, bgRow, tx, bgCol, w, back);
        lastBgRow = bgRow;
      }
      // The same image row over the same background row: the same pixels as the row above.
      if (sameSource && sameBack) {
        std::memcpy(out, RowPtr(dst, stride, row - 1), size_t(w) * 4);
        continue;
      }
      if (p.blendType == BLEND_ALPHA)
        BlendAlphaRow(colours, back, w, c.opaque, c.clamp, out);
      else
        BlendOtherRow(p.blendType, colours, back, w, out);
    } else if (c.mode == VIEWMODE_ALPHA) {
      for (int k = 0; k < w; ++k) out[k] = GreyPixel(colours[k]);
    } else {
      ConvertRow(reinterpret_cast<const uint8_t*>(colours), w, out);
    }
  }
  if (!c.overlays) return;
  if (p.flags & RENDERF_GRID) {
    const int grid = std::max(p.gridSize, 1);
    if (grid > 1 && 1.0f / c.s >= 16.0f)
      DrawGrid(c, 1, 4, TwoThirds(p.gridColour), tx, ty, w, h, dst, stride);
    if (float(grid) / c.s >= 6.0f)
      DrawGrid(c, grid, 2, p.gridColour | 0xFF000000u, tx, ty, w, h, dst, stride);
  }
  DrawRegions(c, level, tx, ty, w, h, dst, stride);
}

void FillRect(uint32_t* dst, ptrdiff_t stride, int x, int y, int w, int h, uint32_t colour) {
  if (w <= 0) return;
  const bool bytewise = (colour & 0xFF) * 0x01010101u == colour;  // white, black: memset
  for (int r = 0; r < h; ++r) {
    uint32_t* row = RowPtr(dst, stride, y + r) + x;
    if (bytewise)
      std::memset(row, int(colour & 0xFF), size_t(w) * 4);
    else
      std::fill_n(row, w, colour);
  }
}

CRect Intersect(const CRect& a, const CRect& b) {
  CRect r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
          std::min(a.bottom, b.bottom)};
  if (r.IsEmpty()) r = CRect{};
  return r;
}

bool SetUp(const RenderParams& p, Context& c) {
  if (!p.image || p.displayMode == VIEWMODE_HIDDEN || !p.image->IsImgValid(IMG_ALL)) return false;
  const CImgInf& img = *p.image;
  for (const CImgDatIf& plane : img.m_aryImg)
    if (plane.m_nType != img.m_aryImg[0].m_nType) return false;
  c.p = &p;
  c.img = &img;
  c.zoom = std::clamp(p.zoom, kZoomMin, kZoomMax);
  c.s = 100.0f / float(c.zoom);
  c.opaque = std::max<int>(p.opaqueAlpha, 1);
  c.clamp = p.alphaClamp && p.alphaType != 0;
  c.palette = img.GetImgType(0) == IMGTYPE_IDX;
  if (c.palette) FillLut(ShownBank(img, p.bank), c.opaque, c.lut);
  c.mode = img.HasAlpha() ? p.displayMode : VIEWMODE_RGB;
  if (c.mode == VIEWMODE_BLEND && p.background && p.background->IsImgValid(0)) {
    const CImgDatIf* bg = p.background->Img(0);
    if (bg->m_nType == IMGTYPE_DIR) {
      c.blend = true;
    } else if (p.background->IsPalValid(0)) {
      c.blend = true;
      c.bgPalette = true;
      FillLut(p.background->Pal(0), c.opaque, c.bgLut);
    }
    c.bg = bg;
    c.bgZoomed = (p.flags & RENDERF_BG_ZOOMED) != 0;
  }
  if (c.mode == VIEWMODE_BLEND && !c.blend) c.mode = VIEWMODE_RGB;
  return true;
}

}  // namespace

void RenderLayoutSize(const RenderParams& p, int& width, int& height) {
  width = height = 0;
  if (!p.image || !p.image->IsImgValid(IMG_ALL)) return;
  CRect r;
  const int zoom = std::clamp(p.zoom, kZoomMin, kZoomMax);
  if (p.image->GetLevelRect(p.level == IMG_ALL ? IMG_ALL : p.level, zoom, p.level == IMG_ALL, r)) {
    width = r.Width();
    height = r.Height();
  }
}

namespace {

void Render(const RenderParams& p, const CRect& area, uint32_t* dst, ptrdiff_t strideBytes, bool overlays) {
  if (area.IsEmpty() || !dst) return;
  const uint32_t window = p.windowColour | 0xFF000000u;
  Context c;
  if (!SetUp(p, c)) {
    FillRect(dst, strideBytes, 0, 0, area.Width(), area.Height(), window);
    return;
  }
  c.overlays = overlays;
  {
    // The window colour goes only where the layout does not reach; the levels and the hatch
    // cover the layout rectangle.
    CRect layout;
    int lw, lh;
    RenderLayoutSize(p, lw, lh);
    layout = Intersect(CRect{0, 0, lw, lh}, area);
    if (layout.IsEmpty()) layout = CRect{area.left, area.top, area.left, area.top};
    const int aw = area.Width();
    FillRect(dst, strideBytes, 0, 0, aw, layout.top - area.top, window);
    FillRect(dst, strideBytes, 0, layout.bottom - area.top, aw, area.bottom - layout.bottom, window);
    FillRect(dst, strideBytes, 0, layout.top - area.top, layout.left - area.left, layout.Height(), window);
    FillRect(dst, strideBytes, layout.right - area.left, layout.top - area.top, area.right - layout.right,
             layout.Height(), window);
  }
  const int type0 = p.image->GetImgType(0);
  const CImgInf& img = *p.image;
  const bool all = p.level == IMG_ALL;
  const int first = all ? 0 : p.level;
  const int last = all ? std::min(img.ImgNum(), kMaxLevels) - 1 : p.level;
  CRect layout;
  if (all) img.GetLevelRect(IMG_ALL, c.zoom, true, layout);
  TileMaps maps;
  for (int level = first; level <= last; ++level) {
    const CImgDatIf* plane = img.Img(level);
    if (!plane || !plane->IsValid() || plane->m_nType != type0) break;
    CRect lr;
    if (!img.GetLevelRect(level, c.zoom, all, lr)) break;
    const CRect part = Intersect(lr, area);
    for (int ty = part.top; ty < part.bottom; ty += kTileH) {
      const int th = std::min(kTileH, part.bottom - ty);
      for (int tx = part.left; tx < part.right; tx += kTileW) {
        const int tw = std::min(kTileW, part.right - tx);
        uint32_t* out = RowPtr(dst, strideBytes, ty - area.top) + (tx - area.left);
        RenderTile(c, level, *plane, tx - lr.left, ty - lr.top, tw, th, out, strideBytes, maps);
      }
    }
    if (all) {
      // The space under a level shorter than the first: a diagonal cross hatch.
      const CRect below = Intersect(CRect{lr.left, lr.bottom, lr.right, layout.bottom}, area);
      for (int y = below.top; y < below.bottom; ++y) {
        uint32_t* row = RowPtr(dst, strideBytes, y - area.top) - area.left;
        for (int x = below.left; x < below.right; ++x) {
          const bool ink = ((x + y) & 7) == 0 || ((x - y) & 7) == 0;
          row[x] = ink ? kHatchInk : kHatchPaper;
        }
      }
    }
  }
}

}  // namespace

void RenderView(const RenderParams& p, const CRect& area, uint32_t* dst, ptrdiff_t strideBytes) {
  Render(p, area, dst, strideBytes, true);
}

uint32_t RenderLevelPixel(const RenderParams& p, int level, int sx, int sy) {
  RenderParams q = p;
  q.level = level;
  uint32_t out = p.windowColour | 0xFF000000u;
  Render(q, CRect{sx, sy, sx + 1, sy + 1}, &out, 4, false);
  return out;
}
