// The image view's renderer: draws the visible part of a zoomed image model into a
// caller-supplied 32-bit buffer, without a display and without ever allocating a bitmap of
// the zoomed image. The caller (the view widget) owns the buffer, usually a QImage of format
// RGB32 of the size of the paint's clip rectangle.
//
// Coordinates: "layout pixels" are the side-by-side layout of the levels at the current zoom
// (CImgInf::GetLevelRect with the all-levels flag, or the one shown level), origin top-left.
// The view maps a window point to layout pixels as window + scroll - image origin (see
// view_geometry.h).
#pragma once

#include <cstddef>
#include <cstdint>

#include "model/img_inf.h"

// Display modes and blend types of a view.
enum ViewDisplayMode : int32_t {
  VIEWMODE_RGB = 0,
  VIEWMODE_ALPHA = 1,
  VIEWMODE_BLEND = 2,
  VIEWMODE_HIDDEN = 3,
};
enum ViewBlendType : int32_t {
  BLEND_ALPHA = 0,
  BLEND_ADD = 1,
  BLEND_SUB = 2,
  BLEND_MUL = 3,
};

// RenderParams::flags bits.
inline constexpr uint32_t RENDERF_BG_ZOOMED = 0x01;  // the background scales with the zoom
inline constexpr uint32_t RENDERF_GRID = 0x02;       // the grid is shown

// Zoom limits in percent.
inline constexpr int kZoomMin = 1;
inline constexpr int kZoomMax = 3200;

// Output pixels: 0xFFRRGGBB in native byte order (QImage::Format_RGB32).
inline constexpr uint32_t RenderPixel(uint8_t r, uint8_t g, uint8_t b) {
  return 0xFF000000u | uint32_t(r) << 16 | uint32_t(g) << 8 | b;
}

// Colours of the cross hatch that fills the space below the smaller levels.
inline constexpr uint32_t kHatchInk = RenderPixel(152, 152, 152);
inline constexpr uint32_t kHatchPaper = RenderPixel(192, 192, 192);

struct RenderParams {
  uint32_t flags = 0;              // RENDERF_...
  const CImgInf* image = nullptr;  // the document's image model
  int zoom = 100;                  // percent, clamped to kZoomMin..kZoomMax
  int level = 0;                   // 0..9, or IMG_ALL for every level side by side
  int bank = 0;                    // palette bank for a palette image (clamped to the banks)
  int displayMode = VIEWMODE_RGB;  // ViewDisplayMode; 1 and 2 act as 0 without an alpha channel
  int blendType = BLEND_ALPHA;     // ViewBlendType
  bool bilinear = false;
  // From the environment options.
  const CImgInf* background = nullptr;  // one-level background image; null: blend acts as RGB
  uint8_t opaqueAlpha = 255;            // CEnvOpt::OpaqueAlpha(); treated as at least 1
  int alphaType = 0;                    // CEnvOpt::m_nAlpType
  bool alphaClamp = false;              // CEnvOpt flag ENVF_ALPHA_CLAMP
  int gridSize = 16;                    // 1..1024 level pixels
  uint32_t gridColour = RenderPixel(255, 0, 0);
  // Colour of layout pixels that no level covers (outside the image).
  uint32_t windowColour = RenderPixel(255, 255, 255);
};

// Size of the layout at the params' zoom (0 x 0 when there is nothing to show).
void RenderLayoutSize(const RenderParams& p, int& width, int& height);

// Renders the layout rectangle `area` (layout pixels; any part outside the layout gets the
// window colour) into `dst`: area.Width() x area.Height() pixels, `strideBytes` apart per row
// (a multiple of 4, at least 4 x width). Display mode 3, or an image without valid levels,
// fills the area with the window colour. Works in bounded tiles (up to 2048 x 64 layout pixels) and
// allocates nothing that grows with the zoom or the area.
void RenderView(const RenderParams& p, const CRect& area, uint32_t* dst, ptrdiff_t strideBytes);

// One displayed pixel of a level without the grids and regions: (sx, sy) in zoomed pixels of
// that level alone (origin at the level's top-left corner).
uint32_t RenderLevelPixel(const RenderParams& p, int level, int sx, int sy);
