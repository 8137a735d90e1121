// Window placements of the main frame and the three tool windows, kept in the per-user store
// (sections "Window\Main", "Window\Tool", "Window\Info", "Window\Pal"; integer keys "left",
// "top", "right", "bottom", "show"), and the rules that bring a stored placement back on screen.
#pragma once

#include "model/img_types.h"

class CProfile;

enum PlacedWindow : int {
  PLACED_MAIN = 0,
  PLACED_TOOL = 1,
  PLACED_INFO = 2,
  PLACED_PAL = 3,
};
const char* PlacementSection(PlacedWindow w);

// Show commands as stored.
inline constexpr int kShowHide = 0;
inline constexpr int kShowNormal = 1;
inline constexpr int kShowMinimised = 2;
inline constexpr int kShowMaximised = 3;

struct WindowPlacement {
  CRect rect;              // normal position, exclusive right and bottom
  int show = kShowNormal;  // 0 when the window is not visible
};

// Writes the five keys.
bool SavePlacement(CProfile& prof, PlacedWindow w, const WindowPlacement& placement);
// Reads the five keys, defaulting to `current` and show 1.
WindowPlacement LoadPlacement(const CProfile& prof, PlacedWindow w, const CRect& current);

struct RestoredPlacement {
  bool apply = false;      // false: an empty stored rectangle, leave the window as it is
  CRect rect;              // kept inside the work area
  int show = kShowNormal;  // 0 hide, 1 normal, 3 maximised (other stored values pass through)
};
// Show 2 becomes 1; show 0 becomes 1 for the main frame (tool windows may stay hidden). The
// main frame takes the whole stored rectangle, a tool window only its top-left corner with its
// current size. The rectangle is then moved (and if larger, cut) to lie inside the work area.
RestoredPlacement RestorePlacement(PlacedWindow w, const WindowPlacement& stored, const CRect& current,
                                   const CRect& workArea);

// The main window's rectangle at a first start (nothing stored): nine tenths of the work area
// on each axis, centred in it, so that the palette window and a picture both have room.
CRect FirstRunMainRect(const CRect& work);

// Where a preview dialog of w x h goes beside `target` (the previewed window, in screen
// pixels) inside `work`: to its right when it fits there, else to its left, else against the
// work area's right edge; level with the target's top, kept inside the work area.
CPoint PlaceBeside(const CRect& target, int w, int h, const CRect& work);

// Where the n-th new child frame (0 = the first) of w x h goes in an MDI area of areaW x
// areaH: frames cascade from the top-left corner in steps of 28 pixels and start over at the
// corner when the next step would leave the area.
CPoint CascadePosition(int n, int w, int h, int areaW, int areaH);

// The rectangle of a child frame at `pos` in an MDI area of areaW x areaH that shows content of
// contentW x contentH (the picture and its margins at its zoom) inside `frameW` x `frameH` of
// frame around it (title bar, borders, tool bar): just large enough for the content, cut to the
// area; when one side is cut, its scroll bar (`scrollBar` pixels across) is added to the other
// side while the area has room for it. The frame is then moved left and up as far as it must
// to lie inside the area.
CRect FrameRectForContent(CPoint pos, int contentW, int contentH, int frameW, int frameH, int scrollBar,
                          int areaW, int areaH);
