// The drawing tools' logic: effective tool, pointer mapping, drag texts, recorded drawing,
// the eyedropper and the important-region records.
#include "shell/view_tools.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "document/quovo_doc.h"
#include "history/img_cmds.h"
#include "history/snapshots.h"
#include "model/col_sel.h"
#include "model/default_colour.h"
#include "shell/view_geometry.h"
#include "shell/view_render.h"

namespace {

// Record names of the region tool (the string table's 20114 and 20113).
constexpr const char* kImpRctCreate = "重要領域の作成";
constexpr const char* kImpRctDelete = "重要領域の削除";

// Keeps a caller's zoom within kZoomMin..kZoomMax before it is used as a scale factor;
// PointerToImage and Press both pass their zoom through here, so Press and ToImage work with the
// same clamped value.
int ClampZoom(int zoom) { return std::clamp(zoom, kZoomMin, kZoomMax); }

// Records a table change: the table before to undo, `change` applied, the table after to redo.
template <class Change>
bool RecordImpRct(CQuovoDoc& doc, const std::string& name, int commandId, Change change) {
  CHistMng& hist = doc.m_histMng;
  CImgInf& img = doc.m_imgInf;
  // A nonzero command id wins: the record is then named through ToolCommandText, and `name` is
  // ignored.
  if (commandId)
    hist.BeginByID(commandId, ToolCommandText);
  else
    hist.Begin(name);
  // The slot-0 command is made before `change` runs, so undo brings back the table as it was
  // before this call.
  hist.AddCmd(0, std::make_unique<CHsCmdImpRct>(&img, img.m_impRct));
  // When `change` reports failure, Cancel drops the open record with its slot-0 command, and the
  // document's modified state is not touched, because SetModifiedHist runs only after a success.
  if (!change(img.m_impRct)) {
    hist.Cancel();
    return false;
  }
  doc.SetModifiedHist(true);
  // The slot-1 command is made after the change, so redo brings back the changed table.
  hist.AddCmd(1, std::make_unique<CHsCmdImpRct>(&img, img.m_impRct));
  hist.End();
  return true;
}

}  // namespace

std::string ToolCommandText(int id) {
  switch (id) {
    case CMD_TOOL_HAND: return "ハンドツール\nハンド";
    case CMD_TOOL_ZOOM: return "ズームツール\nズーム";
    case CMD_TOOL_PEN: return "ペンツール\nペン";
    case CMD_TOOL_LINE: return "ラインツール\nライン";
    case CMD_TOOL_BOX: return "四角ラインツール\n四角ライン";
    case CMD_TOOL_FILLBOX: return "四角塗り潰しツール\n四角塗り潰し";
    case CMD_TOOL_EYEDROPPER: return "スポイトツール\nスポイト";
    case CMD_TOOL_IMPRCT: return "重要色指定ツール\n重要色";
    case CMD_DRAWCH_RGBA: return "RGBAチャンネルに描画\nRGBA描画";
    case CMD_DRAWCH_RGB: return "RGBチャンネルに描画\nRGB描画";
    case CMD_DRAWCH_ALPHA: return "アルファチャンネルに描画\nアルファ描画";
    case CMD_IMPRCT_DELETE_ALL: return "全ての重要領域を削除します\n重要領域を全て削除";
    default: return {};
  }
}

// The order of the tests sets the priority: no image beats everything, and Space beats Ctrl. Ctrl
// changes only the tools IsDrawingTool accepts, so Ctrl with the hand or the region tool keeps
// that tool. For the region tool, Press then treats Ctrl as a delete. Example: the pen with Ctrl
// and Space gives the hand.
int EffectiveTool(int chosen, bool ctrl, bool space, bool hasImage) {
  if (!hasImage) return kToolNone;
  if (space) return CMD_TOOL_HAND;
  if (ctrl && IsDrawingTool(chosen)) return CMD_TOOL_EYEDROPPER;
  return chosen;
}

// floor, not truncation: a pointer 0.5 left of the origin gives -1, not 0, so the column just left
// of the layout never maps onto its first column.
CPoint PointerToLayout(double windowX, double windowY, CPoint origin) {
  return CPoint{int(std::floor(windowX - origin.x)), int(std::floor(windowY - origin.y))};
}

CPoint PointerToImage(double windowX, double windowY, CPoint origin, int zoom) {
  const double f = ClampZoom(zoom) / 100.0;
  return CPoint{int(std::floor((windowX - origin.x) / f)), int(std::floor((windowY - origin.y) / f))};
}

std::string LineExtentText(CPoint s, CPoint c) {
  // Turns a signed difference into an inclusive pixel count that keeps the sign: d = 0 gives 1, d
  // = 3 gives 4 and d = -3 gives -4. The differences are taken in 64 bits so that extreme
  // coordinates do not overflow int.
  auto count = [](int64_t d) { return d >= 0 ? d + 1 : d - 1; };
  char buf[64];
  std::snprintf(buf, sizeof(buf), "⊿X:%+5lld\n⊿Y:%+5lld", static_cast<long long>(count(int64_t(c.x) - s.x)),
                static_cast<long long>(count(int64_t(c.y) - s.y)));
  return buf;
}

std::string SizeText(int w, int h) {
  char buf[64];
  std::snprintf(buf, sizeof(buf), "W：%4d (%04X)\nH：%4d (%04X)", w, unsigned(w), h, unsigned(h));
  return buf;
}

// An inclusive span, either direction: s = (2, 5) and c = (0, 5) give W 3 and H 1.
std::string SpanText(CPoint s, CPoint c) {
  return SizeText(std::abs(c.x - s.x) + 1, std::abs(c.y - s.y) + 1);
}

std::string PenColourText(const ToolState& tools) {
  std::string out;
  char buf[32];
  const int values[5] = {tools.pen.r, tools.pen.g, tools.pen.b, tools.pen.a, tools.penIndex};
  // The index line appears only for a pen index in 0..255; the -1 that PickPenColour sets for a
  // direct image gives four lines.
  const int lines = tools.penIndex >= 0 && tools.penIndex <= 255 ? 5 : 4;
  for (int i = 0; i < lines; ++i) {
    std::snprintf(buf, sizeof(buf), "%3d(%02X)", values[i], unsigned(values[i]));
    if (i) out += '\n';
    out += buf;
  }
  return out;
}

// The palette test looks at level 0's type only. For a palette image the index travels in the red
// byte of `colour`, and a pen index outside 0..255 draws index 0.
bool ToolDrawColour(const CImgInf& img, const ToolState& tools, RGBA& colour, uint32_t& mask) {
  if (!img.IsImgValid(IMG_ALL)) return false;
  if (img.GetImgType(0) == IMGTYPE_IDX) {
    colour = RGBA{uint8_t(tools.penIndex >= 0 && tools.penIndex <= 255 ? tools.penIndex : 0), 0, 0, 0};
    mask = CHMASK_ALL;
  } else {
    colour = tools.pen;
    mask = tools.ChannelMask();
  }
  return true;
}

bool PickPenColour(const CImgInf& img, int level, CPoint pos, int bank, ToolState& tools) {
  RGBA colour;
  uint16_t cell = 0;
  // A negative level is refused before GetPixel is asked. `cell` receives the raw cell, whose low
  // byte is the index of a palette level.
  if (level < 0 || !img.GetPixel(level, pos.x, pos.y, bank, colour, &cell)) return false;
  if (!img.HasAlpha()) colour.a = OpaqueAlpha();
  tools.pen = colour;
  // Unlike ToolDrawColour, this test uses the type of the picked level.
  tools.penIndex = img.Img(level)->m_nType == IMGTYPE_IDX ? int(cell & 0xFF) : -1;
  return true;
}

// Add returns the new entry's index, or a negative value when it refuses; a refusal cancels the
// record. Press checks kMaxImpRects before a region is even started.
bool AddImpRct(CQuovoDoc& doc, const ImpRct& region) {
  return RecordImpRct(doc, kImpRctCreate, 0, [&](CImpRctAry& table) {
    const int i = table.Add();
    if (i < 0) return false;
    table[i] = region;
    return true;
  });
}

bool DeleteImpRctAt(CQuovoDoc& doc, int level, CPoint pos, int zoom) {
  // The hit test runs before any record is opened, so a miss leaves the history untouched.
  const int hit = doc.m_imgInf.m_impRct.HitTest(level, pos.x, pos.y, zoom);
  if (hit < 0) return false;
  return RecordImpRct(doc, kImpRctDelete, 0, [hit](CImpRctAry& table) { return table.Remove(hit); });
}

bool DeleteAllImpRct(CQuovoDoc& doc) {
  // An empty table opens no record. Otherwise the record is named by CMD_IMPRCT_DELETE_ALL through
  // ToolCommandText, and the empty name goes unused.
  if (doc.m_imgInf.m_impRct.Count() == 0) return false;
  return RecordImpRct(doc, {}, CMD_IMPRCT_DELETE_ALL, [](CImpRctAry& table) {
    table.RemoveAll();
    return true;
  });
}

// ---- one drag ----

CPoint CToolDrag::ToImage(CPoint layout) const { return LayoutToImage(layout, m_view.zoom); }

// Two inclusive corners become a half-open rectangle grown by `pad` and are merged into m_dirty.
// Example: a = (3, 5) and b = (1, 2) with pad 0 give {1, 2, 4, 6}.
void CToolDrag::AddDirty(CPoint a, CPoint b, int pad) {
  const CRect r{std::min(a.x, b.x) - pad, std::min(a.y, b.y) - pad, std::max(a.x, b.x) + 1 + pad,
                std::max(a.y, b.y) + 1 + pad};
  // An empty m_dirty is replaced, not merged, because merging with an empty {0, 0, 0, 0} would
  // pull the origin into the rectangle.
  if (m_dirty.IsEmpty()) {
    m_dirty = r;
    return;
  }
  m_dirty = CRect{std::min(m_dirty.left, r.left), std::min(m_dirty.top, r.top),
                  std::max(m_dirty.right, r.right), std::max(m_dirty.bottom, r.bottom)};
}

bool CToolDrag::Press(int tool, const ToolView& view, CPoint layout, bool ctrl) {
  // End comes first so that a drag still open, such as a pen stroke with its record, is closed
  // before its state is reset. m_refused and m_picked are reset so that they report only this
  // press.
  End();
  m_view = view;
  m_view.zoom = ClampZoom(view.zoom);
  m_refused = m_picked = false;
  m_dirty = CRect{};
  m_text.clear();
  CImgInf& img = m_doc.m_imgInf;
  // Without a valid image nothing starts; m_tool stays kToolNone from End.
  if (!img.IsImgValid(IMG_ALL)) return false;
  m_start = m_cur = ToImage(layout);
  switch (tool) {
    case CMD_TOOL_PEN: {
      RGBA colour;
      uint32_t mask;
      if (!ToolDrawColour(img, m_tools, colour, mask)) return false;
      // The pen's record stays open through every Move; each Segment adds its commands to it, and
      // End closes it.
      m_doc.m_histMng.BeginByID(CMD_TOOL_PEN, ToolCommandText);
      m_recordOpen = true;
      m_tool = tool;
      // A click without moving sets the pixel under the pointer.
      Segment(m_start, m_start);
      return true;
    }
    // Lines and rectangles draw nothing until the release; until then only the extent text
    // changes.
    case CMD_TOOL_LINE:
      m_tool = tool;
      m_text = LineExtentText(m_start, m_cur);
      return true;
    case CMD_TOOL_BOX:
    case CMD_TOOL_FILLBOX:
      m_tool = tool;
      m_text = SpanText(m_start, m_cur);
      return true;
    case CMD_TOOL_EYEDROPPER:
      m_tool = tool;
      Pick(layout);
      return true;
    case CMD_TOOL_IMPRCT: {
      CPoint pos;
      // LevelAt gives the level under the layout point and the level-local position in `pos`, or a
      // negative level off every level.
      const int level = LevelAt(img, m_view.level, m_view.zoom, layout, &pos);
      // A Ctrl press never starts a drag, even when it deletes a region; the views are updated
      // only when something was deleted.
      if (ctrl) {
        if (level >= 0 && DeleteImpRctAt(m_doc, level, pos, m_view.zoom)) m_doc.UpdateAllViews();
        return false;
      }
      // The limit is tested before the level, so a full table refuses the press (the view beeps)
      // even off every level.
      if (img.m_impRct.Count() >= kMaxImpRects) {
        m_refused = true;
        return false;
      }
      if (level < 0) return false;
      // m_pending holds exactly one entry. Its half sizes are whatever Add leaves, and the text
      // shows them as 2 * half + 1.
      m_pending.RemoveAll();
      m_pending.Add();
      m_pending[0].level = int16_t(level);
      m_pending[0].x = pos.x;
      m_pending[0].y = pos.y;
      int w = 0, h = 0;
      img.GetImgSize(level, w, h);
      // The clamp is the whole level, so SizePending keeps the region inside the level it was
      // started in.
      m_pendingClamp = CRect{0, 0, w, h};
      m_tool = tool;
      m_text = SizeText(2 * m_pending[0].halfW + 1, 2 * m_pending[0].halfH + 1);
      return true;
    }
    default: return false;
  }
}

void CToolDrag::Move(CPoint layout) {
  if (!Active()) return;
  // Cleared for each event, so Dirty reports only what this event drew.
  m_dirty = CRect{};
  const CPoint prev = m_cur;
  m_cur = ToImage(layout);
  switch (m_tool) {
    case CMD_TOOL_PEN:
      // No segment while the pointer stays on the same image pixel, so no empty duplicate commands
      // are recorded.
      if (!(m_cur == prev)) Segment(prev, m_cur);
      break;
    case CMD_TOOL_LINE: m_text = LineExtentText(m_start, m_cur); break;
    case CMD_TOOL_BOX:
    case CMD_TOOL_FILLBOX: m_text = SpanText(m_start, m_cur); break;
    case CMD_TOOL_EYEDROPPER: Pick(layout); break;
    case CMD_TOOL_IMPRCT: SizePending(layout); break;
    default: break;
  }
}

void CToolDrag::Release(CPoint layout) {
  if (!Active()) return;
  // Move first, so the release position counts. m_dirty is then cleared, so after a release it
  // holds only what Shape draws; the pen's last segment needs none, because End updates all views.
  Move(layout);
  m_dirty = CRect{};
  switch (m_tool) {
    case CMD_TOOL_LINE:
    case CMD_TOOL_BOX:
    case CMD_TOOL_FILLBOX: Shape(m_tool, m_start, m_cur); break;
    case CMD_TOOL_IMPRCT:
      if (HasPending()) {
        // The region is copied before RemoveAll clears the entry it comes from. It is then added
        // as one record of its own.
        const ImpRct region = m_pending[0];
        m_pending.RemoveAll();
        if (AddImpRct(m_doc, region)) m_doc.UpdateAllViews();
      }
      break;
    default: break;
  }
  End();
}

// End can be called any number of times, by Press and by the destructor too. Only an open pen
// record is closed and followed by a view update; an undrawn line or rectangle and a pending
// region are simply dropped.
void CToolDrag::End() {
  if (m_recordOpen) {
    m_recordOpen = false;
    m_doc.m_histMng.End();
    m_doc.UpdateAllViews();
  }
  m_pending.RemoveAll();
  m_tool = kToolNone;
  m_text.clear();
}

void CToolDrag::Segment(CPoint a, CPoint b) {
  CImgInf& img = m_doc.m_imgInf;
  RGBA colour;
  uint32_t mask;
  // Nothing is drawn when EffectiveMask reports no channel to write. Segment never opens a record:
  // it adds to the one Press opened.
  if (!ToolDrawColour(img, m_tools, colour, mask) || !img.EffectiveMask(mask)) return;
  const bool all = m_view.level == IMG_ALL;
  const int level = all ? IMG_ALL : m_view.level;
  CHistMng& hist = m_doc.m_histMng;
  // The snapshot holds every cell the line writes: none means the segment misses the image,
  // and nothing is drawn or recorded.
  CHistChain snap = MakeLineSnapshot(img, a, b, mask, level, all);
  if (snap.empty()) return;
  // Order: the snapshot goes into slot 0 for undo before the pixels change, then the drawing, then
  // a draw command with the same arguments into slot 1, so redo repeats the stroke exactly.
  hist.AddCmd(0, std::move(snap));
  img.DrawLine(a, b, colour, mask, level, all);
  m_doc.SetModifiedHist(true);
  hist.AddCmd(1, MakeChain<CHsCmdDrawLine>(&img, DrawArgs{a, b, colour, mask, level, all}));
  AddDirty(a, b);
}

void CToolDrag::Shape(int tool, CPoint a, CPoint b) {
  CImgInf& img = m_doc.m_imgInf;
  RGBA colour;
  uint32_t mask;
  if (!ToolDrawColour(img, m_tools, colour, mask) || !img.EffectiveMask(mask)) return;
  const bool all = m_view.level == IMG_ALL;
  const int level = all ? IMG_ALL : m_view.level;
  const DrawArgs args{a, b, colour, mask, level, all};
  // The half-open bounding box of the two inclusive corners. The snapshot kind follows the shape:
  // the line's cells, the outline for CMD_TOOL_BOX, the whole box otherwise.
  const CRect box{std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x) + 1, std::max(a.y, b.y) + 1};
  CHistChain snap = tool == CMD_TOOL_LINE  ? MakeLineSnapshot(img, a, b, mask, level, all)
                    : tool == CMD_TOOL_BOX ? MakeWireSnapshot(img, box, mask, level, all)
                                           : MakeBoxSnapshot(img, box, mask, level, all);
  if (snap.empty()) return;  // wholly outside the image
  CHistMng& hist = m_doc.m_histMng;
  // Unlike the pen, each shape begins and ends its own record here, so it is one undo step.
  hist.BeginByID(tool, ToolCommandText);
  hist.AddCmd(0, std::move(snap));
  if (tool == CMD_TOOL_LINE)
    img.DrawLine(a, b, colour, mask, level, all);
  else if (tool == CMD_TOOL_BOX)
    img.DrawBoxPts(a, b, colour, mask, level, all);
  else
    img.FillBoxPts(a, b, colour, mask, level, all);
  m_doc.SetModifiedHist(true);
  if (tool == CMD_TOOL_LINE)
    hist.AddCmd(1, MakeChain<CHsCmdDrawLine>(&img, args));
  else if (tool == CMD_TOOL_BOX)
    hist.AddCmd(1, MakeChain<CHsCmdDrawBoxWire>(&img, args));
  else
    hist.AddCmd(1, MakeChain<CHsCmdDrawBoxFill>(&img, args));
  hist.End();
  AddDirty(a, b);
  m_doc.UpdateAllViews();
}

void CToolDrag::Pick(CPoint layout) {
  CImgInf& img = m_doc.m_imgInf;
  CPoint pos;
  const int level = LevelAt(img, m_view.level, m_view.zoom, layout, &pos);
  // A failed pick leaves m_picked as it was; since Press resets it, Picked tells whether any event
  // of the drag changed the pen.
  if (level < 0 || !PickPenColour(img, level, pos, m_view.bank, m_tools)) return;
  m_picked = true;
  // For a palette image, the palette panel's selection follows the picked index when the document
  // has a palette display.
  if (m_tools.penIndex >= 0)
    if (IHistPalDisp* panel = m_doc.PalDisp()) {
      CColSel sel;
      sel.Click(m_tools.penIndex, 0);
      panel->SetSelection(sel);
    }
}

void CToolDrag::SizePending(CPoint layout) {
  if (!HasPending()) return;
  const ImpRct& r = m_pending[0];
  // The corner in the region's level: the layout position made level-local.
  CRect levelRect;
  const bool all = m_view.level == IMG_ALL;
  // GetLevelRect places the region's level in the layout at this zoom and in this layout mode;
  // when it fails, the region and the text stay as they are.
  if (!m_doc.m_imgInf.GetLevelRect(r.level, m_view.zoom, all, levelRect)) return;
  const CPoint p = LayoutToImage(CPoint{layout.x - levelRect.left, layout.y - levelRect.top}, m_view.zoom);
  // SetHalfFromPoint sets the half sizes from the level-local corner, limited by m_pendingClamp.
  // `r` refers to m_pending[0], so the next line reads the new halves.
  m_pending.SetHalfFromPoint(0, p.x, p.y, &m_pendingClamp);
  m_text = SizeText(2 * r.halfW + 1, 2 * r.halfH + 1);
}
