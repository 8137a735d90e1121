// History records of the palette and bank edits.
#include "editing/edit_record.h"

#include <memory>

#include "editing/pal_cmd_names.h"
#include "history/ch_buf.h"
#include "history/doc_cmds.h"
#include "history/img_cmds.h"

// BeginByID takes the command's resource text through PalCommandText.
EditRecord::EditRecord(CPalPanelModel& panel, int commandId) : m_panel(panel), m_doc(*panel.Doc()) {
  m_doc.m_histMng.BeginByID(commandId, PalCommandText);
}

EditRecord::EditRecord(CPalPanelModel& panel, const std::string& name) : m_panel(panel), m_doc(*panel.Doc()) {
  m_doc.m_histMng.Begin(name);
}

// An EditRecord destroyed without Commit cancels its open record. This is why every early return
// in the edits records nothing.
EditRecord::~EditRecord() {
  if (!m_bDone) m_doc.m_histMng.Cancel();
}

// The record is closed before the panel and views refresh, so they see the finished state.
void EditRecord::Commit() {
  m_doc.m_histMng.End();
  m_bDone = true;
  m_panel.Refresh();
  m_doc.UpdateAllViews();
}

// Every entry up to the bank's capacity is saved, not just the colour count. A missing or invalid
// bank gives an empty chain.
CHistChain EditRecord::BankColours(int bank) {
  CHistChain chain;
  CPalDatIf* b = Img().Pal(bank);
  if (!b || !b->IsValid()) return chain;
  CHsChBuf buf = CHsChBuf::Channels(CHMASK_ALL);
  for (int i = 0; i < b->Capacity(); ++i) buf.Save(reinterpret_cast<const uint8_t*>(&b->m_pCol[i]));
  chain.push_back(std::make_unique<CHsCmdPalCol>(&Img(), bank, 0, std::move(buf)));
  return chain;
}

CHistChain EditRecord::OrderCmds(const CPalRemap& remap) {
  CHistChain chain = MakeChain<CHsCmdPdDoMovePalColForImg>(&m_doc, remap, IMG_ALL);
  chain.push_back(std::make_unique<CHsCmdPdDoMovePalCol>(&m_doc, remap, -1));
  return chain;
}

void EditRecord::ValueEditBefore() {
  Undo(m_panel.SelRecord());
  Undo(m_panel.BankRecord());
  Undo(BankColours(m_panel.CurBank()));
}

void EditRecord::ValueEditAfter() {
  SetModified();
  Redo(m_panel.SelRecord());
  Redo(m_panel.BankRecord());
  Redo(BankColours(m_panel.CurBank()));
}

// The redo half replays `remap` and the undo half replays its inverse. Each half is preceded by
// the selection and bank state the panel holds once the change is applied.
void EditRecord::OrderEditAfter(const CPalRemap& remap) {
  SetModified();
  CPalRemap inverse = remap;
  inverse.Invert();
  Redo(m_panel.SelRecord());
  Redo(m_panel.BankRecord());
  Redo(OrderCmds(remap));
  Undo(m_panel.SelRecord());
  Undo(m_panel.BankRecord());
  Undo(OrderCmds(inverse));
}

void ApplyOrder(CImgInf& img, const CPalRemap& remap) {
  // Pixel indices are remapped only when the content has image levels. A palette-only content is
  // just permuted.
  img.PermutePal(remap.NewToOld(), PAL_ALL);
  if (img.ImgNum() > 0) img.RemapImg(remap.m_table, IMG_ALL);
}
