// Zoom steps and the placement arithmetic of an image view.
#include "shell/view_geometry.h"

#include <algorithm>
#include <cmath>

#include "shell/view_render.h"

int ZoomStepUp(int zoom) {
  // Scans the table upward. Example: 100 and 110 both give 120. Anything at or above the last step
  // reaches kZoomMax.
  for (size_t i = 1; i < std::size(kZoomSteps); ++i)
    if (kZoomSteps[i] > zoom) return kZoomSteps[i];
  return kZoomMax;
}

int ZoomStepDown(int zoom) {
  // Scans from the end. Example: 100 gives 88. A zoom at or below the first step gives kZoomMin.
  for (size_t i = std::size(kZoomSteps); i-- > 0;)
    if (kZoomSteps[i] < zoom) return kZoomSteps[i];
  return kZoomMin;
}

int ScrollWidth(const ViewGeometry& g) { return g.layoutWidth + 2 * g.marginX; }
int ScrollHeight(const ViewGeometry& g) { return g.layoutHeight + 2 * g.marginY; }

ClientSize ClientWithScrollBars(int scrollW, int scrollH, int fullW, int fullH, int bar) {
  // A bar below is needed when the width does not fit, and a bar beside when the height does not.
  // Example: full 400x300, bar 16, scroll 390x310. The height overflows, so a bar goes beside. The
  // width then must fit 384, and 390 does not, so the result is 384x284. With a scroll width of
  // 380 it would be 384x300.
  bool barBelow = scrollW > fullW, barBeside = scrollH > fullH;
  if (barBelow && !barBeside) barBeside = scrollH > fullH - bar;
  if (barBeside && !barBelow) barBelow = scrollW > fullW - bar;
  return ClientSize{std::max(0, fullW - (barBeside ? bar : 0)), std::max(0, fullH - (barBelow ? bar : 0))};
}

CPoint ClampScroll(const ViewGeometry& g, CPoint scroll) {
  // When the scroll size is smaller than the client the maximum is 0, which forces the scroll
  // position to 0.
  const int maxX = std::max(ScrollWidth(g) - g.clientWidth, 0);
  const int maxY = std::max(ScrollHeight(g) - g.clientHeight, 0);
  return CPoint{std::clamp(scroll.x, 0, maxX), std::clamp(scroll.y, 0, maxY)};
}

CPoint ImageOrigin(const ViewGeometry& g) {
  CPoint o{g.marginX, g.marginY};
  if (g.centred) {
    // Centring applies only when layout plus margins fit. Example: client 800, layout 400, margin
    // 50. The scroll width is 500, less than 800, so o.x = 200.
    if (ScrollWidth(g) < g.clientWidth) o.x = (g.clientWidth - g.layoutWidth) / 2;
    if (ScrollHeight(g) < g.clientHeight) o.y = (g.clientHeight - g.layoutHeight) / 2;
  }
  return o;
}

CPoint WindowToLayout(const ViewGeometry& g, CPoint scroll, CPoint window) {
  const CPoint o = ImageOrigin(g);
  return CPoint{window.x + scroll.x - o.x, window.y + scroll.y - o.y};
}

CPoint LayoutToWindow(const ViewGeometry& g, CPoint scroll, CPoint layout) {
  const CPoint o = ImageOrigin(g);
  return CPoint{layout.x - scroll.x + o.x, layout.y - scroll.y + o.y};
}

ZoomChange SetZoom(const ViewGeometry& g, int oldZoom, CPoint scroll, int zoom, const CPoint* anchor,
                   bool force, bool centre, int newLayoutWidth, int newLayoutHeight) {
  ZoomChange r;
  zoom = std::clamp(zoom, kZoomMin, kZoomMax);
  // oldZoom is clamped too, so the ratio never divides by zero.
  oldZoom = std::clamp(oldZoom, kZoomMin, kZoomMax);
  r.zoom = zoom;
  r.scroll = scroll;
  if (zoom == oldZoom && !force) return r;
  r.changed = true;
  const CPoint mid{g.clientWidth / 2, g.clientHeight / 2};
  const CPoint a = anchor ? *anchor : mid;
  // The image position under the anchor at the old zoom, scaled to the new zoom.
  const CPoint o = ImageOrigin(g);
  const double ratio = double(zoom) / double(oldZoom);
  const double ix = double(a.x + scroll.x - o.x) * ratio;
  const double iy = double(a.y + scroll.y - o.y) * ratio;
  const bool keepX = !centre && std::abs(a.x - mid.x) <= g.clientWidth / 8;
  const bool keepY = !centre && std::abs(a.y - mid.y) <= g.clientHeight / 8;
  const int targetX = keepX ? a.x : mid.x;
  const int targetY = keepY ? a.y : mid.y;
  ViewGeometry ng = g;
  ng.layoutWidth = newLayoutWidth;
  ng.layoutHeight = newLayoutHeight;
  const CPoint no = ImageOrigin(ng);
  // The scroll is chosen so the scaled point lands on the target. Example: old 100 %, new 200 %,
  // client 800x600, margin 50, scroll 0, anchor (420, 300). The anchor is 20 from the centre,
  // within 100, so it is kept. ix = 370 x 2 = 740 and s.x = 50 + 740 - 420 = 370; check: 740 - 370
  // + 50 = 420. The origin comes from the new layout because centring may differ there.
  const CPoint s{int(std::lround(no.x + ix - targetX)), int(std::lround(no.y + iy - targetY))};
  r.scroll = ClampScroll(ng, s);
  return r;
}

int FitZoom(int w100, int h100, int clientWidth, int clientHeight) {
  // An empty layout gives kZoomMax, and a negative client counts as 0, which ends at kZoomMin.
  if (w100 <= 0 || h100 <= 0) return kZoomMax;
  // The largest zoom z with w100 * z / 100 <= client on both axes.
  const int64_t zx = int64_t(std::max(clientWidth, 0)) * 100 / w100;
  const int64_t zy = int64_t(std::max(clientHeight, 0)) * 100 / h100;
  int z = int(std::clamp<int64_t>(std::min(zx, zy), kZoomMin, kZoomMax));
  // Layout sizes truncate; step up while the next zoom still fits.
  while (z < kZoomMax && int64_t(w100) * (z + 1) / 100 <= clientWidth &&
         int64_t(h100) * (z + 1) / 100 <= clientHeight)
    ++z;
  return z;
}

int FitZoomWithMargins(int w100, int h100, int fullWidth, int fullHeight, int marginX, int marginY) {
  // The margin is taken from both sides, and negative margins count as 0.
  return FitZoom(w100, h100, fullWidth - 2 * std::max(marginX, 0), fullHeight - 2 * std::max(marginY, 0));
}

int RectZoom(int rectW, int rectH, int clientWidth, int clientHeight) {
  if (rectW <= 0 || rectH <= 0) return kZoomMax;
  // Rounding, not truncation: a rectangle 300 wide in a client of 800 gives 267, not 266.
  const double zx = std::round(double(clientWidth) * 100.0 / rectW);
  const double zy = std::round(double(clientHeight) * 100.0 / rectH);
  return int(std::clamp(std::min(zx, zy), double(kZoomMin), double(kZoomMax)));
}

CPoint LayoutToImage(CPoint layout, int zoom) {
  zoom = std::clamp(zoom, kZoomMin, kZoomMax);
  const double f = double(zoom) / 100.0;
  // floor rather than truncation, so a layout position of -1 at 200 % gives -1, not 0.
  return CPoint{int(std::floor(layout.x / f)), int(std::floor(layout.y / f))};
}

int LevelAt(const CImgInf& img, int shownLevel, int zoom, CPoint layout, CPoint* levelPos) {
  zoom = std::clamp(zoom, kZoomMin, kZoomMax);
  const bool all = shownLevel == IMG_ALL;
  const int first = all ? 0 : shownLevel;
  const int last = all ? img.ImgNum() - 1 : shownLevel;
  for (int level = first; level <= last; ++level) {
    CRect r;
    // The first level whose rectangle cannot be got ends the search.
    if (!img.GetLevelRect(level, zoom, all, r)) break;
    if (layout.x < r.left || layout.y < r.top || layout.x >= r.right || layout.y >= r.bottom) continue;
    const CPoint p = LayoutToImage(CPoint{layout.x - r.left, layout.y - r.top}, zoom);
    const CImgDatIf* plane = img.Img(level);
    if (levelPos) {
      // The position is clamped to the level's last column and row.
      levelPos->x = std::min(p.x, plane->m_nWidth - 1);
      levelPos->y = std::min(p.y, plane->m_nHeight - 1);
    }
    return level;
  }
  return -1;
}
