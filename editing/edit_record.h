// EditRecord: one history record of a palette or bank edit on the panel's document, opened
// by command id or by name, with the recording shapes those edits share. The record is
// cancelled when it goes out of scope uncommitted, so an edit that fails half-way records
// nothing.
#pragma once

#include <string>

#include "document/quovo_doc.h"
#include "editing/pal_panel.h"
#include "history/hist_cmd.h"
#include "model/pal_remap.h"

class EditRecord {
 public:
  EditRecord(CPalPanelModel& panel, int commandId);
  EditRecord(CPalPanelModel& panel, const std::string& name);
  ~EditRecord();
  EditRecord(const EditRecord&) = delete;
  EditRecord& operator=(const EditRecord&) = delete;

  CImgInf& Img() { return m_doc.m_imgInf; }
  CQuovoDoc& Doc() { return m_doc; }
  void Undo(CHistChain&& chain) { m_doc.m_histMng.AddCmd(0, std::move(chain)); }
  void Redo(CHistChain&& chain) { m_doc.m_histMng.AddCmd(1, std::move(chain)); }
  // The modified flag through the history.
  void SetModified() { m_doc.SetModifiedHist(true); }
  void Commit();

  // All four channels of every entry (256) of the bank: restores a value edit byte for byte.
  CHistChain BankColours(int bank);
  // Rewrite of all pixel indices, then permutation of all banks.
  CHistChain OrderCmds(const CPalRemap& remap);
  // Value-edit shape, the half before the change and the half after it.
  void ValueEditBefore();
  void ValueEditAfter();
  // Order-edit shape after the change has been applied with `remap`.
  void OrderEditAfter(const CPalRemap& remap);

 private:
  CPalPanelModel& m_panel;
  CQuovoDoc& m_doc;
  bool m_bDone = false;
};

// Applies an order table to every bank and every level.
void ApplyOrder(CImgInf& img, const CPalRemap& remap);
