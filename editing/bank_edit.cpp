// Palette bank commands on the panel's document.
#include "editing/bank_edit.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "document/doc_ui.h"
#include "editing/edit_record.h"
#include "editing/pal_cmd_names.h"
#include "formats/filter_list.h"
#include "formats/host_result.h"
#include "formats/plugin_manager.h"
#include "history/doc_cmds.h"
#include "history/img_cmds.h"
#include "history/snapshots.h"
#include "model/default_colour.h"
#include "platform/message_box.h"

namespace {

bool Usable(const CPalPanelModel& p) { return p.IsAttached() && p.HasPalette(); }

// The whole bank (colours and colour count), restored into its number.
CHistChain WholeBank(CImgInf& img, int bank) { return MakeBankSnapshot(img, bank, 1); }

CHistChain AllBanks(CImgInf& img) { return MakeBankSnapshot(img, 0, kMaxBanks); }

// Overwrite from "fill" on: every entry the default colour, then the block's colours from 0.
void FillFromBlock(CImgInf& img, int bank, const PalBlock& block) {
  CPalDatIf* b = img.Pal(bank);
  if (!b) return;
  const RGBA def = DefaultColour();
  for (int i = 0; i < b->Capacity(); ++i) b->m_pCol[i] = def;
  WritePalBlock(block, img.HasAlpha(), *b, 0);
}

}  // namespace

// Nothing is recorded unless at least two banks exist, so a document always keeps one bank. Any
// early return after the EditRecord is created leaves it uncommitted, and its destructor cancels
// the record.
bool BankDeleteCurrent(CPalPanelModel& panel) {
  if (!Usable(panel) || panel.BankNum() < 2) return false;
  const int cur = panel.CurBank();
  EditRecord rec(panel, ID_PAL_DELBANK);
  CImgInf& img = rec.Img();
  // The undo half stores the panel's bank state, the whole bank with its colour count, and a
  // re-insert of a new bank at the same index. Together these give back the removed bank exactly.
  rec.Undo(panel.BankRecord(cur));
  rec.Undo(WholeBank(img, cur));
  rec.Undo(MakeChain<CHsCmdPdInsertNewPalBnk>(&rec.Doc(), cur, 1));
  // The record is already open here, so a failed removal returns and the uncommitted record is
  // cancelled.
  if (!img.RemovePal(cur)) return false;
  rec.SetModified();
  rec.Redo(panel.BankRecord(cur));
  rec.Redo(MakeChain<CHsCmdPdRemovePalBnk>(&rec.Doc(), cur));
  rec.Commit();
  // The index is kept after removal, so the bank that slid down into `cur` becomes current.
  panel.SetCurBankForce(cur, true);
  return true;
}

// Asking for the current count records nothing and returns false.
bool BankSetCount(CPalPanelModel& panel, int count) {
  if (!Usable(panel) || count < 1 || count > kMaxBanks) return false;
  const int old = panel.BankNum();
  if (count == old) return false;
  EditRecord rec(panel, ID_PAL_BANKNUM);
  CImgInf& img = rec.Img();
  rec.Undo(panel.BankRecord(old - 1));
  rec.Undo(MakeChain<CHsCmdDocUpdateAllViews>(&rec.Doc()));
  // Shrinking discards banks, so the undo half snapshots every bank slot before SetPalNum. Growing
  // only adds fresh banks, so its undo half only sets the count back to `old`.
  if (count < old) {
    rec.Undo(AllBanks(img));
    if (img.SetPalNum(count) < 0) return false;
    rec.SetModified();
    rec.Redo(panel.BankRecord(count - 1));
    rec.Redo(MakeChain<CHsCmdDocUpdateAllViews>(&rec.Doc()));
    rec.Redo(MakeChain<CHsCmdSetPalBnkNum>(&img, count));
  } else {
    rec.Undo(MakeChain<CHsCmdSetPalBnkNum>(&img, old));
    // Besides InsertPal's own result, the final count is checked. A short insert returns false and
    // the record is cancelled.
    if (!img.InsertPal(old, count - old) || img.PalNum() != count) return false;
    rec.SetModified();
    rec.Redo(panel.BankRecord(count - 1));
    rec.Redo(MakeChain<CHsCmdDocUpdateAllViews>(&rec.Doc()));
    rec.Redo(MakeChain<CHsCmdPdInsertNewPalBnk>(&rec.Doc(), 100, count - old));
  }
  rec.Commit();
  // The last bank becomes current after either shrinking or growing.
  panel.SetCurBankForce(count - 1, true);
  return true;
}

// The block is emptied first, so it is empty whenever the result is false. A null selection asks
// for the whole bank.
bool BankDragBlock(const CPalPanelModel& panel, int bank, ClipBytes& block) {
  block.clear();
  return Usable(panel) && BuildPalBlock(*panel.Content(), bank, nullptr, block);
}

bool BankInsertCopy(CPalPanelModel& panel, const uint8_t* bytes, size_t length, int position) {
  PalBlock block;
  if (!Usable(panel) || !ReadPalBlock(bytes, length, block)) return false;
  // `position` may equal the bank count, which appends at the end. The insert is refused when the
  // document already has kMaxBanks banks.
  if (position < 0 || position > panel.BankNum() || panel.BankNum() >= kMaxBanks) return false;
  EditRecord rec(panel, PalString(IDS_BANK_INSERTCOPY));
  CImgInf& img = rec.Img();
  rec.Undo(panel.BankRecord());
  // The undo half removes the inserted bank. The redo half below re-inserts it and then restores
  // its colours from the WholeBank snapshot taken after the fill.
  rec.Undo(MakeChain<CHsCmdPdRemovePalBnk>(&rec.Doc(), position));
  if (!img.InsertPal(position, 1)) return false;
  FillFromBlock(img, position, block);
  rec.SetModified();
  rec.Redo(panel.BankRecord(position));
  rec.Redo(WholeBank(img, position));
  rec.Redo(MakeChain<CHsCmdPdInsertNewPalBnk>(&rec.Doc(), position, 1));
  rec.Commit();
  panel.SetCurBankForce(position, true);
  return true;
}

// The bank index must already exist. The block replaces the bank's entries in place, and the bank
// count does not change.
bool BankOverwriteCopy(CPalPanelModel& panel, const uint8_t* bytes, size_t length, int bank) {
  PalBlock block;
  if (!Usable(panel) || bank < 0 || bank >= panel.BankNum() || !ReadPalBlock(bytes, length, block))
    return false;
  EditRecord rec(panel, PalString(IDS_BANK_OVERWRITE));
  CImgInf& img = rec.Img();
  rec.Undo(panel.BankRecord(bank));
  rec.Undo(WholeBank(img, bank));
  // Entries past the block's colours become the default colour, not their old values;
  // FillFromBlock writes every entry up to the capacity.
  FillFromBlock(img, bank, block);
  rec.SetModified();
  rec.Redo(panel.BankRecord(bank));
  rec.Redo(WholeBank(img, bank));
  rec.Commit();
  panel.SetCurBankForce(bank, true);
  return true;
}

bool BankMove(CPalPanelModel& panel, int from, int to) {
  if (!Usable(panel)) return false;
  const int n = panel.BankNum();
  // A move to `from` or `from + 1` would leave the bank where it is. For example, with n = 3, from
  // = 1 and to = 2, the removal would be followed by an insert back at index 1.
  if (from < 0 || from >= n || to < 0 || to > n || to == from || to == from + 1) return false;
  CImgInf& img = *panel.Content();
  // The bank is copied before RemovePal, because the removal destroys its slot in m_aryPal.
  const CPalDatIf moved(img.m_aryPal[size_t(from)]);
  if (!moved.IsValid()) return false;
  EditRecord rec(panel, PalString(IDS_BANK_MOVE));
  rec.Undo(panel.BankRecord(from));
  rec.Undo(WholeBank(img, from));
  rec.Undo(MakeChain<CHsCmdPdInsertNewPalBnk>(&rec.Doc(), from, 1));
  if (!img.RemovePal(from)) return false;
  // Removing `from` shifts later banks down by one, so a later insertion point moves with them.
  // For example, with n = 3, from = 0 and to = 3, the bank is reinserted at index 2, which is the
  // end.
  if (from < to) --to;
  rec.Undo(MakeChain<CHsCmdPdRemovePalBnk>(&rec.Doc(), to));
  if (!img.InsertPal(to, 1)) return false;
  // The bank moves whole: its own colour count and every entry.
  img.m_aryPal[size_t(to)] = moved;
  // Renumber is called after m_aryPal is written directly, as in BankLoad's rollback.
  img.Renumber();
  rec.SetModified();
  rec.Redo(panel.BankRecord(to));
  rec.Redo(WholeBank(img, to));
  rec.Redo(MakeChain<CHsCmdPdInsertNewPalBnk>(&rec.Doc(), to, 1));
  rec.Redo(MakeChain<CHsCmdPdRemovePalBnk>(&rec.Doc(), from));
  rec.Commit();
  panel.SetCurBankForce(to, true);
  return true;
}

int BuildBankLoadList(CFltrInfList& list) {
  // Load candidates are asked for both IMGCAP_IDX and IMGCAP_PALONLY in the last capability
  // argument.
  return list.Build(kKindLoad, nullptr, 0, IMGCAP_IDX | IMGCAP_PALONLY);
}

int BuildBankSaveList(CFltrInfList& list, bool allBanks) {
  // Save candidates pass their capabilities in the third argument. IMGCAP_MULTIBNK is added only
  // when every bank is to be written.
  return list.Build(kKindSave, nullptr, allBanks ? (IMGCAP_PALONLY | IMGCAP_MULTIBNK) : IMGCAP_PALONLY, 0);
}

int BankLoad(CPalPanelModel& panel, CPluginMng& plugins, IMessageBox& messages, const std::string& path,
             bool replace, int loaderProcess, IFileOpRunner* runner) {
  // Nothing is loaded without an attached panel that has a palette.
  if (!Usable(panel)) return BANKLOAD_NOTHING;
  const CImgInf* target = panel.Content();
  CImgInf loaded;
  int rc = PIRC_ERROR;
  // `rc` starts at PIRC_ERROR, so if the lambda never runs the load counts as failed.
  RunFileOp(runner, [&] { rc = plugins.Load(path, loaded, true, loaderProcess); });
  if (rc != PIRC_OK) {
    plugins.ShowError(path, rc);
    return BANKLOAD_FAILED;
  }
  // The panel may have moved to another document while the file was read on the runner.
  if (!Usable(panel) || panel.Content() != target) return BANKLOAD_NOTHING;
  if (loaded.PalNum() == 0 || !loaded.IsPalValid(PAL_ALL)) {
    messages.Show(PalString(IDS_BANK_NOPALETTE), "", MSG_OK | MSG_ICONWARNING);
    return BANKLOAD_NOPALETTE;
  }
  // Image levels are dropped so that only the palettes are appended. Each loaded bank is then cut
  // or padded to the panel's colour count so that it matches the document's banks.
  loaded.SetImgNum(0);
  loaded.SetColNumAll(panel.ColNum());
  // Files without alpha get opaque alpha in every loaded bank.
  if (!loaded.HasAlpha())
    for (auto& b : loaded.m_aryPal) b.SetAlphaAll(OpaqueAlpha());

  const int old = panel.BankNum();
  // Appending is refused when the document already holds kMaxBanks banks. Replacing is still
  // allowed.
  if (!replace && old >= kMaxBanks) return BANKLOAD_FAILED;
  EditRecord rec(panel, ID_PAL_LOADBANK);
  CImgInf& img = rec.Img();
  rec.Undo(panel.BankRecord(replace ? 0 : old - 1));
  rec.Undo(MakeChain<CHsCmdDocUpdateAllViews>(&rec.Doc()));
  rec.Undo(AllBanks(img));
  rec.Undo(MakeChain<CHsCmdSetPalBnkNum>(&img, old));
  // The banks are kept aside because SetPalNum(0) or a partial Append may already have changed
  // them. Cancelling the record only drops the history entries and does not restore the document.
  std::vector<CPalDatIf> before = img.m_aryPal;
  if (replace) img.SetPalNum(0);
  if (!img.Append(loaded, 0, 0, 0, kMaxBanks) || img.PalNum() == 0) {
    img.m_aryPal = std::move(before);  // the record is cancelled: leave the banks as they were
    img.Renumber();
    return BANKLOAD_FAILED;
  }
  rec.SetModified();
  // The first new bank is bank 0 when replacing, or the old count when appending. For example,
  // appending two banks to three gives banks 3 and 4, with 3 made current.
  const int first = replace ? 0 : old;
  rec.Redo(panel.BankRecord(first));
  rec.Redo(MakeChain<CHsCmdDocUpdateAllViews>(&rec.Doc()));
  rec.Redo(AllBanks(img));
  rec.Redo(MakeChain<CHsCmdSetPalBnkNum>(&img, img.PalNum()));
  rec.Commit();
  panel.SetCurBankForce(first, true);
  return BANKLOAD_OK;
}

int BankSave(const CPalPanelModel& panel, CPluginMng& plugins, const std::string& path, bool allBanks,
             int saverProcess, IFileOpRunner* runner) {
  if (!Usable(panel)) return PIRC_ERROR;
  const CImgInf& img = *panel.Content();
  CImgInf out;
  // When saving only the current bank, the copy covers one bank starting at the current one. When
  // saving all, it covers bank 0 through the bank count.
  const int first = allBanks ? 0 : panel.CurBank();
  const int count = allBanks ? img.PalNum() : 1;
  if (!out.CopyFrom(img, 0, 0, first, count)) return PIRC_MEMORY;
  // The document's flags are carried over to the copy before the empty CImpRctAry is assigned to
  // m_impRct. The document itself is only read.
  out.m_dwFlags = img.m_dwFlags;
  out.m_impRct = CImpRctAry{};
  int rc = PIRC_ERROR;
  RunFileOp(runner, [&] { rc = plugins.Save(path, out, true, saverProcess, 0, 0); });
  if (rc != PIRC_OK) plugins.ShowError(path, rc);
  return rc;
}
