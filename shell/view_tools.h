// The drawing tools of the image views without the widgets: which tool acts on a mouse event,
// how a pointer position becomes an image position, the texts shown while dragging, the pen,
// line, rectangle, eyedropper and important-region drags with their history records, and the
// deletion of important regions. The view feeds it positions and paints what it reports.
#pragma once

#include <cstdint>
#include <string>

#include "model/img_inf.h"
#include "shell/tool_state.h"

class CQuovoDoc;

// "tip\nshort name" of the tool and channel commands and of 32772 (what BeginByID names a record
// after); empty for any other id.
std::string ToolCommandText(int id);

inline constexpr int kToolNone = 0;
inline bool IsDrawingTool(int tool) { return tool >= CMD_TOOL_PEN && tool <= CMD_TOOL_FILLBOX; }
// The tool that acts at a press: Space makes any tool the hand, Ctrl makes a drawing tool the
// eyedropper; without a valid image there is none.
int EffectiveTool(int chosen, bool ctrl, bool space, bool hasImage);

// Image position of a window point: floor((window - origin) * 100 / zoom) per axis, so points
// left of or above the image give negative positions. `origin` is the window position of the
// layout's top-left corner (scroll included).
CPoint PointerToImage(double windowX, double windowY, CPoint origin, int zoom);
// The same for layout (zoomed, origin-relative) positions: floor(layout).
CPoint PointerToLayout(double windowX, double windowY, CPoint origin);

// "⊿X:%+5d\n⊿Y:%+5d": the signed pixel counts from s to c (d + 1 for d >= 0, d - 1 below).
std::string LineExtentText(CPoint s, CPoint c);
// "W：%4d (%04X)\nH：%4d (%04X)" of a width and height, and of the inclusive span s..c.
std::string SizeText(int w, int h);
std::string SpanText(CPoint s, CPoint c);

// The tool window's pen display: red, green, blue and alpha as "%3d(%02X)" lines, then the pen
// index in the same form when there is one.
std::string PenColourText(const ToolState& tools);

// The colour and channel mask a stroke draws with: the pen and the channels for a direct
// image, the cell (pen index or 0, 0) with all channels for a palette image. False without a
// valid image.
bool ToolDrawColour(const CImgInf& img, const ToolState& tools, RGBA& colour, uint32_t& mask);

// Eyedropper: the pixel at `pos` of `level` read through `bank` becomes the pen (alpha = the
// opaque alpha value without an alpha channel) and, for a palette image, the pen index; false
// (nothing changes) outside the level.
bool PickPenColour(const CImgInf& img, int level, CPoint pos, int bank, ToolState& tools);

// Important regions, each change one history record. Deleting at a position removes the region
// the hit test finds there; false (no record) when none. Deleting all is the view command 32772.
bool AddImpRct(CQuovoDoc& doc, const ImpRct& region);
bool DeleteImpRctAt(CQuovoDoc& doc, int level, CPoint pos, int zoom);
bool DeleteAllImpRct(CQuovoDoc& doc);

// What a view tells a drag about itself.
struct ToolView {
  int level = IMG_ALL;  // the shown level, or IMG_ALL for the side-by-side layout
  int bank = 0;
  int zoom = 100;
};

// One drag of a tool in a view, from the press to the release (or to End when the view loses
// the pointer or the focus). Positions are layout positions at the view's zoom, relative to the
// layout's top-left corner. The tool is fixed at the press. A pen stroke or a region keeps its
// record open until the drag ends; End always closes it, so nothing stays half recorded.
class CToolDrag {
 public:
  CToolDrag(CQuovoDoc& doc, ToolState& tools) : m_doc(doc), m_tools(tools) {}
  ~CToolDrag() { End(); }
  CToolDrag(const CToolDrag&) = delete;
  CToolDrag& operator=(const CToolDrag&) = delete;

  // Starts a drag of the effective tool (pen, line, rectangles, eyedropper, region) at a press;
  // `ctrl` with the region tool deletes the region under the point. False when nothing starts.
  bool Press(int tool, const ToolView& view, CPoint layout, bool ctrl);
  void Move(CPoint layout);
  void Release(CPoint layout);
  // Ends the drag where it is: a pen record is closed with what was drawn, a pending region and
  // an undrawn line or rectangle are dropped.
  void End();

  bool Active() const { return m_tool != kToolNone; }
  int Tool() const { return m_tool; }
  // The text of the information window while dragging ("" when none).
  const std::string& InfoText() const { return m_text; }
  // Image positions of the press and of the pointer now (line and rectangle rubber bands).
  CPoint Start() const { return m_start; }
  CPoint Current() const { return m_cur; }
  // The region being created (its outline is shown), valid while HasPending().
  bool HasPending() const { return m_pending.Count() > 0; }
  const ImpRct& Pending() const { return m_pending[0]; }
  // A press the region table refused (the view beeps).
  bool Refused() const { return m_refused; }
  // The eyedropper changed the pen.
  bool Picked() const { return m_picked; }
  // Image rectangle (half open) the last event changed, in positions of the view's layout at
  // 100 %; empty when nothing was drawn.
  const CRect& Dirty() const { return m_dirty; }

 private:
  CPoint ToImage(CPoint layout) const;
  void Segment(CPoint a, CPoint b);
  void Shape(int tool, CPoint a, CPoint b);
  void Pick(CPoint layout);
  void SizePending(CPoint layout);
  void AddDirty(CPoint a, CPoint b, int pad = 0);

  CQuovoDoc& m_doc;
  ToolState& m_tools;
  ToolView m_view;
  int m_tool = kToolNone;
  bool m_recordOpen = false;
  CPoint m_start, m_cur;
  std::string m_text;
  CImpRctAry m_pending;
  CRect m_pendingClamp;
  bool m_refused = false;
  bool m_picked = false;
  CRect m_dirty;
};
