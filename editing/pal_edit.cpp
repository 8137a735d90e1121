// Palette editing commands on the panel's document.
#include "editing/pal_edit.h"

#include <algorithm>
#include <cstdio>
#include <memory>

#include "editing/clip_data.h"
#include "editing/edit_record.h"
#include "editing/pal_cmd_names.h"
#include "history/doc_cmds.h"
#include "history/img_cmds.h"
#include "history/snapshots.h"
#include "model/default_colour.h"
#include "reduce/col_spc_nearest.h"

namespace {

bool Usable(const CPalPanelModel& p) { return p.IsAttached() && p.HasPalette(); }

CPalDatIf* CurPal(CPalPanelModel& p) { return p.Content()->Pal(p.CurBank()); }

// Clears entries from `limit` up to 255. A negative limit clears all 256.
void ClearAbove(CColSel& sel, int limit) {
  for (int i = std::max(limit, 0); i < 256; ++i) sel.Reset(i);
}

// For example, Exactly(16, 4, 7, 4) selects entries 4 to 7 only, with the anchor at 4.
CColSel Exactly(int limit, int first, int last, int anchor) {
  CColSel s(limit);
  s.SelectRange(first, last);
  ClearAbove(s, limit);
  s.SetAnchor(anchor);
  return s;
}

// Writes a colour block from `first` on inside an open record; the count written.
int WriteBlock(CPalPanelModel& panel, const PalBlock& block, int first) {
  CImgInf& img = *panel.Content();
  CPalDatIf* b = CurPal(panel);
  return b ? WritePalBlock(block, img.HasAlpha(), *b, first) : 0;
}

}  // namespace

// Selection clicks entry 0, then range-clicks up to the colour count, capped at 255, and finally
// clears from the colour count on. With 16 colours, the range 0 to 16 ends as 0 to 15.
void PalSelectAll(CPalPanelModel& panel) {
  CColSel& s = panel.Sel();
  s.Click(0, 0);
  s.Click(std::min(panel.ColNum(), 255), CColSel::kRangeKey);
  ClearAbove(s, panel.ColNum());
}

void PalSelectInvert(CPalPanelModel& panel) {
  panel.Sel().Invert();
  ClearAbove(panel.Sel(), panel.ColNum());
}

// Selects each entry below the colour count that no pixel uses. Nothing changes if MarkUsed fails.
bool PalSelectUnused(CPalPanelModel& panel) {
  if (!Usable(panel)) return false;
  CColSel used(256);
  if (!panel.Content()->MarkUsed(used)) return false;
  CColSel& s = panel.Sel();
  for (int i = 0; i < 256; ++i) s.Set(i, i < panel.ColNum() && !used.IsSelected(i));
  return true;
}

// Needs exactly one selected entry as the reference. dispMode 1 matches alpha only, 2 matches all
// four channels, and any other value matches RGB only.
bool PalSelectSameColour(CPalPanelModel& panel, int dispMode) {
  if (!Usable(panel) || panel.Sel().Count() != 1) return false;
  const CPalDatIf* b = CurPal(panel);
  const RGBA ref = b->m_pCol[panel.Sel().First()];
  CColSel& s = panel.Sel();
  s.SelectNone();
  for (int i = 0; i < std::min(panel.ColNum(), b->Capacity()); ++i) {
    const RGBA c = b->m_pCol[i];
    const bool rgb = c.r == ref.r && c.g == ref.g && c.b == ref.b;
    const bool same = dispMode == 1 ? c.a == ref.a : dispMode == 2 ? rgb && c.a == ref.a : rgb;
    if (same) s.Set(i);
  }
  return true;
}

bool PalCopyColours(const CPalPanelModel& panel, ClipBytes& block) {
  block.clear();
  if (!Usable(panel) || panel.Sel().Count() < 1) return false;
  return BuildPalBlock(*panel.Content(), panel.CurBank(), &panel.Sel(), block);
}

// The block is written from the first selected entry, or from 0 when nothing is selected.
bool PalPasteColours(CPalPanelModel& panel, const uint8_t* bytes, size_t length) {
  PalBlock block;
  if (!Usable(panel) || !ReadPalBlock(bytes, length, block)) return false;
  const int p = std::max(panel.Sel().First(), 0);
  EditRecord rec(panel, ID_PAL_PASTECOL);
  rec.Undo(panel.BankRecord());
  rec.Undo(rec.BankColours(panel.CurBank()));
  const int c = WriteBlock(panel, block, p);
  if (c < 1) return false;
  // The selection becomes exactly the written entries. For example, p = 10 and c = 4 select
  // entries 10 to 13.
  panel.SetSelection(Exactly(panel.ColNum(), p, p + c - 1, p));
  rec.Undo(panel.SelRecord());
  rec.SetModified();
  rec.Redo(panel.SelRecord());
  rec.Redo(panel.BankRecord());
  rec.Redo(rec.BankColours(panel.CurBank()));
  rec.Commit();
  return true;
}

bool PalCopyToClipboard(const CPalPanelModel& panel, IClipboard& clip) {
  ClipBytes block;
  if (!PalCopyColours(panel, block)) return false;
  std::vector<ClipItem> items;
  items.push_back(ClipItem{kClipFmtPalCol, std::move(block)});
  return clip.SetData(std::move(items));
}

bool PalCanPaste(const CPalPanelModel& panel, const IClipboard& clip) {
  return Usable(panel) && CClipData::IsAvailable(clip, CLIPK_PALCOL);
}

bool PalPasteFromClipboard(CPalPanelModel& panel, const IClipboard& clip) {
  CClipData data;
  if (!PalCanPaste(panel, clip) || !data.Fetch(clip, CLIPK_PALCOL)) return false;
  return PalPasteColours(panel, data.Bytes().data(), data.Size());
}

// The drop target must lie inside the colour count. The block is written from there, and the
// written range becomes the selection.
bool PalDropCopyColours(CPalPanelModel& panel, const uint8_t* bytes, size_t length, int target) {
  PalBlock block;
  if (!Usable(panel) || target < 0 || target >= panel.ColNum() || !ReadPalBlock(bytes, length, block))
    return false;
  EditRecord rec(panel, PalString(IDS_PAL_DROPCOPY));
  rec.ValueEditBefore();
  const int c = WriteBlock(panel, block, target);
  if (c < 1) return false;
  panel.SetSelection(Exactly(panel.ColNum(), target, target + c - 1, target));
  rec.ValueEditAfter();
  rec.Commit();
  return true;
}

bool PalMoveColours(CPalPanelModel& panel, int insertPoint) {
  const int n = panel.ColNum();
  if (!Usable(panel) || panel.Sel().Count() < 1 || insertPoint < 0 || insertPoint > n) return false;
  // The remap is built before the record opens, so a move changes both bank order and pixel
  // indices through ApplyOrder.
  const CPalRemap t = MakeMoveRemap(panel.Sel(), n, insertPoint);
  EditRecord rec(panel, PalString(IDS_PAL_MOVECOL));
  rec.Undo(panel.SelRecord());
  ApplyOrder(rec.Img(), t);
  panel.SetSelection(Exactly(n, t.m_nInsertPos, t.m_nInsertPos + t.m_nMoved - 1, t.m_nInsertPos));
  rec.OrderEditAfter(t);
  rec.Commit();
  return true;
}

bool PalChangeColour(CPalPanelModel& panel, RGBA colour) {
  if (!Usable(panel) || panel.Sel().Count() < 1) return false;
  EditRecord rec(panel, PalString(IDS_PAL_CHANGECOL));
  rec.ValueEditBefore();
  CPalDatIf* b = CurPal(panel);
  // Each selected entry below the bank's capacity gets the same colour.
  for (int i = panel.Sel().First(); i >= 0 && i < b->Capacity(); i = panel.Sel().Next(i))
    b->m_pCol[i] = colour;
  rec.ValueEditAfter();
  rec.Commit();
  return true;
}

bool PalToneAdjust(CPalPanelModel& panel, int hue, int saturation, int brightness) {
  if (!Usable(panel) || panel.Sel().Count() < 1) return false;
  EditRecord rec(panel, ID_PAL_TONEADJUST);
  rec.ValueEditBefore();
  CImgInf& img = rec.Img();
  if (!img.ToneAdjust(img, hue, saturation, brightness, IMG_ALL, panel.CurBank(), &panel.Sel())) return false;
  rec.ValueEditAfter();
  rec.Commit();
  return true;
}

bool PalGradient(CPalPanelModel& panel, RGBA start, RGBA end, double slope, int target) {
  // A gradient needs at least three selected entries. Without alpha the target is forced to RGB,
  // and the slope is clamped to the range -1 to 1.
  if (!Usable(panel) || panel.Sel().Count() < 3) return false;
  if (!panel.Content()->HasAlpha()) target = PALGRAD_RGB;
  EditRecord rec(panel, ID_PAL_GRADIENT);
  rec.ValueEditBefore();
  WriteGradient(*CurPal(panel), panel.Sel(), start, end, std::clamp(slope, -1.0, 1.0), target);
  rec.ValueEditAfter();
  rec.Commit();
  return true;
}

bool PalSort(CPalPanelModel& panel, const PalSortPrm& prm) {
  if (!Usable(panel)) return false;
  const CPalRemap t = MakeSortRemap(*panel.Content(), panel.CurBank(), panel.Sel(), panel.ColNum(), prm);
  EditRecord rec(panel, ID_PAL_SORT);
  ApplyOrder(rec.Img(), t);
  rec.OrderEditAfter(t);
  rec.Commit();
  return true;
}

bool PalReverse(CPalPanelModel& panel) {
  if (!Usable(panel) || panel.Sel().Count() < 2) return false;
  const CPalRemap t = MakeReverseRemap(panel.Sel());
  EditRecord rec(panel, ID_PAL_REVERSE);
  ApplyOrder(rec.Img(), t);
  rec.OrderEditAfter(t);
  rec.Commit();
  return true;
}

// The rotation amount must be non-zero and within one less than the selection size. For example,
// with four selected entries, 1 to 3 or -3 to -1 are accepted.
bool PalRotate(CPalPanelModel& panel, int amount, bool currentBankOnly) {
  const int n = panel.Sel().Count();
  if (!Usable(panel) || n < 2 || amount == 0 || amount < -(n - 1) || amount > n - 1) return false;
  const CPalRemap t = MakeRotateRemap(panel.Sel(), amount);
  EditRecord rec(panel, ID_PAL_ROTATE);
  if (!currentBankOnly) {
    ApplyOrder(rec.Img(), t);
    rec.OrderEditAfter(t);
    rec.Commit();
    return true;
  }
  // Rotating only the current bank permutes that bank and leaves pixel indices untouched. Its
  // history commands therefore name the bank instead of -1.
  const int bank = panel.CurBank();
  rec.Img().PermutePal(t.NewToOld(), bank);
  rec.SetModified();
  CPalRemap inverse = t;
  inverse.Invert();
  rec.Redo(panel.SelRecord());
  rec.Redo(panel.BankRecord());
  rec.Redo(MakeChain<CHsCmdPdDoMovePalCol>(&rec.Doc(), t, bank));
  rec.Undo(panel.SelRecord());
  rec.Undo(panel.BankRecord());
  rec.Undo(MakeChain<CHsCmdPdDoMovePalCol>(&rec.Doc(), inverse, bank));
  rec.Commit();
  return true;
}

// Only pixel indices are remapped, and bank colours are not changed. The return value is the
// remap's moved count, and 0 means nothing was recorded.
int PalUnify(CPalPanelModel& panel, const PalUnifyPrm& prm) {
  if (!Usable(panel) || !panel.Content()->IsImgValid(IMG_ALL)) return 0;
  CColSel unified;
  const CPalRemap t =
      MakeUnifyRemap(*panel.Content(), panel.CurBank(), panel.Sel(), panel.ColNum(), prm, unified);
  if (t.m_nMoved == 0) return 0;
  EditRecord rec(panel, ID_PAL_UNIFY);
  rec.Undo(panel.SelRecord());
  rec.Undo(panel.BankRecord());
  // Undo restores a full content snapshot, while redo replays the index remap.
  rec.Undo(MakeContentSnapshot(rec.Img()));
  rec.Img().RemapImg(t.m_table, IMG_ALL);
  if (prm.selectUnified) {
    CColSel s(panel.ColNum());
    for (int i = unified.First(); i >= 0; i = unified.Next(i)) s.Set(i);
    s.SetAnchor(unified.First());
    panel.SetSelection(s);
  }
  rec.SetModified();
  rec.Redo(panel.SelRecord());
  rec.Redo(panel.BankRecord());
  rec.Redo(MakeChain<CHsCmdPdDoMovePalColForImg>(&rec.Doc(), t, IMG_ALL));
  rec.Commit();
  return t.m_nMoved;
}

namespace {

// The entries a deletion removes: the selection, without entry 0 when it holds everything.
CColSel DeleteSet(const CPalPanelModel& panel) {
  CColSel d(panel.ColNum());
  for (int i = panel.Sel().First(); i >= 0; i = panel.Sel().Next(i)) d.Set(i);
  // For example, with 8 colours all selected, entry 0 is kept and 7 entries are deleted.
  if (d.Count() >= panel.ColNum()) d.Reset(0);
  return d;
}

// Returns false also when MarkUsed fails, in which case no replacement is asked for.
bool AnyUsed(const CImgInf& img, const CColSel& d) {
  CColSel used(256);
  if (!img.MarkUsed(used)) return false;
  for (int i = d.First(); i >= 0; i = d.Next(i))
    if (used.IsSelected(i)) return true;
  return false;
}

}  // namespace

bool PalDeleteNeedsReplacement(const CPalPanelModel& panel) {
  return Usable(panel) && AnyUsed(*panel.Content(), DeleteSet(panel));
}

int PalDeleteRemaining(const CPalPanelModel& panel) { return panel.ColNum() - DeleteSet(panel).Count(); }

bool PalDeleteColours(CPalPanelModel& panel, const PalDeletePrm& prm, int commandId) {
  if (!Usable(panel)) return false;
  const int n = panel.ColNum();
  const CColSel d = DeleteSet(panel);
  const int r = n - d.Count();
  if (d.Count() < 1 || r < 1) return false;
  const bool used = AnyUsed(*panel.Content(), d);
  // In mode 1, used pixels are set to a single index, which must be one of the `r` remaining
  // entries.
  if (used && prm.mode == 1 && (prm.index < 0 || prm.index >= r)) return false;

  EditRecord rec(panel, commandId);
  CImgInf& img = rec.Img();
  rec.Undo(panel.SelRecord());
  rec.Undo(panel.BankRecord());
  rec.Undo(MakeContentSnapshot(img));
  // Moving the deleted entries to the end keeps the others in order at 0..r-1. For example, with n
  // = 8, deleting entries 2 and 5 leaves them at indices 6 and 7.
  ApplyOrder(img, MakeMoveRemap(d, n, n));
  if (used) {
    CColSel gone(256), kept(256);
    gone.SetRange(r, n - 1, true);
    kept.SetRange(0, r - 1, true);
    // Pixels on deleted entries take prm.index in mode 1. In other modes they take the nearest
    // kept colour of the current bank.
    if (prm.mode == 1)
      img.SetIndexOf(gone, prm.index);
    else
      img.RemapToNearest(gone, panel.CurBank(), kept, CColSpcNearest());
  }
  // The deleted entries at r..n-1 are cut off every bank.
  img.SetColNumAll(r);
  rec.SetModified();
  panel.Refresh();
  panel.SetSelection(CColSel(r));
  rec.Redo(panel.SelRecord());
  rec.Redo(panel.BankRecord());
  rec.Redo(MakeContentSnapshot(img));
  rec.Commit();
  return true;
}

// For example, with current = 16 and count = 12, remove is 4 and add is 0. removeUsed counts the
// pixel-used entries among 12 to 15.
PalCountInfo PalColourCountInfo(const CPalPanelModel& panel, int count) {
  PalCountInfo info;
  info.current = panel.ColNum();
  info.remove = std::max(info.current - count, 0);
  info.add = std::max(count - info.current, 0);
  CColSel used(256);
  if (info.remove > 0 && Usable(panel) && panel.Content()->MarkUsed(used))
    for (int i = std::max(count, 0); i < info.current; ++i) info.removeUsed += used.IsSelected(i);
  return info;
}

std::string PalCountText(int colours) {
  // Zero colours gives the table's "none" string instead of a formatted count.
  if (colours == 0) return PalString(IDS_PAL_NONE);
  char buf[32];
  std::snprintf(buf, sizeof(buf), PalString(IDS_PAL_COUNT_FMT).c_str(), colours);
  return buf;
}

bool PalSetColourCount(CPalPanelModel& panel, int count, const PalDeletePrm& prm) {
  if (!Usable(panel) || count < 1 || count > 256) return false;
  const int n = panel.ColNum();
  if (count == n) return false;
  // Shrinking selects the tail and deletes it. For example, n = 16 and count = 12 select entries
  // 12 to 15, and used pixels are replaced per `prm`.
  if (count < n) {
    panel.SetSelection(Exactly(n, count, n - 1, count));
    return PalDeleteColours(panel, prm, ID_PAL_COLNUM);
  }
  EditRecord rec(panel, ID_PAL_COLNUM);
  rec.Undo(panel.SelRecord());
  rec.Undo(panel.BankRecord());
  rec.Undo(MakeChain<CHsCmdChangePalColEntryNum>(&rec.Img(), n));
  rec.Img().SetColNumAll(count);
  rec.SetModified();
  panel.Refresh();
  // After growing, the new entries n to count - 1 are selected. The undo half sets the entry count
  // back to n.
  panel.SetSelection(Exactly(count, n, count - 1, n));
  rec.Redo(panel.SelRecord());
  rec.Redo(panel.BankRecord());
  rec.Redo(MakeChain<CHsCmdChangePalColEntryNum>(&rec.Img(), count));
  rec.Commit();
  return true;
}
