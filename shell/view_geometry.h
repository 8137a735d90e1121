// Zoom steps, zoom with an anchor, scroll clamping and the mapping between window points and
// image positions of an image view. Pure arithmetic on the view's state; the widget supplies
// the client size and applies the results.
#pragma once

#include "model/img_inf.h"

// The zoom table in percent, in order.
inline constexpr int kZoomSteps[] = {1,   3,   6,   12,  25,  38,  50,  66,   75,   88,   100,
                                     120, 150, 200, 300, 400, 600, 800, 1200, 1600, 2400, 3200};

// Next zoom up (the first step greater than `zoom`, else 3200) and down (the last step smaller
// than `zoom`, else 1).
int ZoomStepUp(int zoom);
int ZoomStepDown(int zoom);
inline int ZoomStep(int zoom, int direction) { return direction > 0 ? ZoomStepUp(zoom) : ZoomStepDown(zoom); }

// What a view needs to place its image.
struct ViewGeometry {
  int clientWidth = 0;
  int clientHeight = 0;
  int marginX = 50;
  int marginY = 50;
  int layoutWidth = 0;  // layout size at the current zoom (RenderLayoutSize)
  int layoutHeight = 0;
  bool centred = false;  // environment flag ENVF_CENTER
};

// Scroll range: the layout plus the margin on both sides.
int ScrollWidth(const ViewGeometry& g);
int ScrollHeight(const ViewGeometry& g);
// The client area a view keeps for a scroll size of scrollW x scrollH when its whole inside is
// fullW x fullH (no scroll bars) and a scroll bar takes `bar` pixels: a bar appears only
// along an axis that does not fit, and the room it takes may make the other axis need one too.
struct ClientSize {
  int width = 0;
  int height = 0;
};
ClientSize ClientWithScrollBars(int scrollW, int scrollH, int fullW, int fullH, int bar);
// Clamps a scroll position to 0..(scroll size - client size) on each axis.
CPoint ClampScroll(const ViewGeometry& g, CPoint scroll);
// Window position of the layout's top-left corner at scroll (0, 0): the margin, or, when
// centred and the scroll size is smaller than the client, the offset that centres the layout.
CPoint ImageOrigin(const ViewGeometry& g);
// Layout position of a window point (window + scroll - origin), and the reverse.
CPoint WindowToLayout(const ViewGeometry& g, CPoint scroll, CPoint window);
CPoint LayoutToWindow(const ViewGeometry& g, CPoint scroll, CPoint layout);

// Result of a zoom change.
struct ZoomChange {
  bool changed = false;  // false: nothing to do
  int zoom = 100;
  CPoint scroll;  // new scroll position, clamped to the new scroll range
};

// Set zoom: `zoom` is clamped to 1..3200; unless `force`, an unchanged value does nothing.
// The image position under the anchor (default: the client centre) is kept under the anchor
// when the anchor lies within 1/8 of the client size from the centre on that axis, else (and
// always with `centre`) it moves to the client centre on that axis. `newLayoutWidth/Height`
// are the layout size at the new zoom.
ZoomChange SetZoom(const ViewGeometry& g, int oldZoom, CPoint scroll, int zoom, const CPoint* anchor,
                   bool force, bool centre, int newLayoutWidth, int newLayoutHeight);

// Largest zoom (1..3200) at which a layout of w x h at 100 % fits a client of cw x ch; 1 when
// nothing fits, 3200 for an empty layout.
int FitZoom(int w100, int h100, int clientWidth, int clientHeight);
// The fit of "ウィンドウに合わせる": the largest zoom at which the layout and its margins fit a
// client of fullW x fullH (its size without scroll bars), so that no scroll bar appears.
int FitZoomWithMargins(int w100, int h100, int fullWidth, int fullHeight, int marginX, int marginY);
// Rectangle zoom of the zoom tool: min(round(W*100/w), round(H*100/h)), 3200 for a zero side,
// clamped to 1..3200.
int RectZoom(int rectW, int rectH, int clientWidth, int clientHeight);

// Image position of a layout position at a zoom: integer part of layout / (zoom / 100).
CPoint LayoutToImage(CPoint layout, int zoom);
// The level under a layout position at a zoom: the shown level, or in the all-levels layout the
// level whose rectangle holds it; -1 outside every level. `levelPos` receives the position in
// that level's pixels.
int LevelAt(const CImgInf& img, int shownLevel, int zoom, CPoint layout, CPoint* levelPos);
