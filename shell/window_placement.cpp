// Window placements in the per-user store and their return onto the work area.
#include "shell/window_placement.h"

#include <algorithm>

#include "settings/profile.h"

// PLACED_MAIN and any value outside the enumeration both map to the main section.
const char* PlacementSection(PlacedWindow w) {
  switch (w) {
    case PLACED_TOOL: return "Window\\Tool";
    case PLACED_INFO: return "Window\\Info";
    case PLACED_PAL: return "Window\\Pal";
    default: return "Window\\Main";
  }
}

bool SavePlacement(CProfile& prof, PlacedWindow w, const WindowPlacement& pl) {
  const char* s = PlacementSection(w);
  // `&=` goes on writing the remaining keys after a failed write; the result is true only when all
  // five writes succeeded.
  bool ok = prof.WriteInt(s, "left", pl.rect.left);
  ok &= prof.WriteInt(s, "top", pl.rect.top);
  ok &= prof.WriteInt(s, "right", pl.rect.right);
  ok &= prof.WriteInt(s, "bottom", pl.rect.bottom);
  ok &= prof.WriteInt(s, "show", pl.show);
  return ok;
}

WindowPlacement LoadPlacement(const CProfile& prof, PlacedWindow w, const CRect& current) {
  const char* s = PlacementSection(w);
  WindowPlacement pl;
  // Each missing key falls back on its own: a store holding only "left" gives that left with
  // current's top, right and bottom.
  pl.rect.left = prof.GetInt(s, "left", current.left);
  pl.rect.top = prof.GetInt(s, "top", current.top);
  pl.rect.right = prof.GetInt(s, "right", current.right);
  pl.rect.bottom = prof.GetInt(s, "bottom", current.bottom);
  pl.show = prof.GetInt(s, "show", kShowNormal);
  return pl;
}

RestoredPlacement RestorePlacement(PlacedWindow w, const WindowPlacement& stored, const CRect& current,
                                   const CRect& workArea) {
  RestoredPlacement r;
  if (stored.rect.IsEmpty()) return r;
  r.apply = true;
  r.show = stored.show;
  // A window never comes back minimised, and the main frame never comes back hidden; a tool window
  // keeps a stored hide.
  if (r.show == kShowMinimised) r.show = kShowNormal;
  if (r.show == kShowHide && w == PLACED_MAIN) r.show = kShowNormal;
  CRect rect = stored.rect;
  if (w != PLACED_MAIN) {
    // Tool windows keep their size and take only the position.
    rect.right = rect.left + current.Width();
    rect.bottom = rect.top + current.Height();
  }
  // With an empty work area the rectangle is used as stored.
  if (!workArea.IsEmpty()) {
    // Larger than the work area: cut; then move inside it.
    const int width = std::min(rect.Width(), workArea.Width());
    const int height = std::min(rect.Height(), workArea.Height());
    const int left = std::clamp(rect.left, workArea.left, workArea.right - width);
    const int top = std::clamp(rect.top, workArea.top, workArea.bottom - height);
    rect = CRect{left, top, left + width, top + height};
  }
  r.rect = rect;
  return r;
}

CRect FirstRunMainRect(const CRect& work) {
  // Example: a work area of 1000 x 800 at the origin gives 900 x 720 at (50, 40).
  const int w = work.Width() * 9 / 10, h = work.Height() * 9 / 10;
  const int x = work.left + (work.Width() - w) / 2, y = work.top + (work.Height() - h) / 2;
  return CRect{x, y, x + w, y + h};
}

CPoint PlaceBeside(const CRect& target, int w, int h, const CRect& work) {
  constexpr int kGap = 8;
  int x;
  if (target.right + kGap + w <= work.right)
    x = target.right + kGap;
  else if (target.left - kGap - w >= work.left)
    x = target.left - kGap - w;
  else
    x = work.right - w;
  const int y = std::min(target.top, work.bottom - h);
  // The final max makes the left and top edges win, so a dialog larger than the work area sits at
  // the work area's top-left corner.
  return CPoint{std::max(x, work.left), std::max(y, work.top)};
}

CPoint CascadePosition(int n, int w, int h, int areaW, int areaH) {
  constexpr int kStep = 28;
  // The count of cascade positions that fit. Example: an area of 800 x 600 and a frame of 400 x
  // 300 give min(400, 300) / 28 + 1 = 11, so the 12th frame (n = 11) returns to the corner. The
  // max keeps the count at least 1 for a frame larger than the area, and a negative n counts as 0.
  const int room = std::max(1, std::min(areaW - w, areaH - h) / kStep + 1);
  const int k = std::max(n, 0) % room;
  return CPoint{k * kStep, k * kStep};
}

CRect FrameRectForContent(CPoint pos, int contentW, int contentH, int frameW, int frameH, int scrollBar,
                          int areaW, int areaH) {
  int w = contentW + frameW, h = contentH + frameH;
  // Both cut tests use the sizes before any scroll bar is added, so a scroll bar that pushes the
  // other side past the area adds no second one. Example: content 500 x 300, frame 10 x 40, scroll
  // bar 17 and area 400 x 600 give w = 510, which is cut, so h = 340 + 17 = 357 and then w = 400.
  const bool cutW = w > areaW, cutH = h > areaH;
  if (cutW) h += scrollBar;
  if (cutH) w += scrollBar;
  w = std::max(1, std::min(w, areaW));
  h = std::max(1, std::min(h, areaH));
  const int x = std::max(0, std::min(pos.x, areaW - w));
  const int y = std::max(0, std::min(pos.y, areaH - h));
  return CRect{x, y, x + w, y + h};
}
