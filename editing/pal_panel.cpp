// Palette panel state and its side of the history.
#include "editing/pal_panel.h"

#include <algorithm>
#include <memory>

#include "document/quovo_doc.h"
#include "history/doc_cmds.h"
#include "model/pal_panel_layout.h"

// Detaching on destruction means the document no longer finds this panel as its palette display
// once the panel is gone.
CPalPanelModel::~CPalPanelModel() { Detach(); }

// Bank and selection are reset before the refresh, and the bank is then set with force. Because of
// the force, the view hook runs even when `bank` is 0 and equals the reset current bank.
void CPalPanelModel::Attach(CQuovoDoc* doc, int bank) {
  Detach();
  m_pDoc = doc;
  if (!doc) return;
  doc->SetPalDisp(this);
  m_sel = CColSel(0);
  m_nCurBnk = 0;
  m_nTopBnk = 0;
  Refresh();
  SetCurBankForce(bank, true);
}

void CPalPanelModel::Detach() {
  // The document's display is cleared only if it still points to this panel, so a panel attached
  // later is not unhooked by this one.
  if (m_pDoc && m_pDoc->PalDisp() == this) m_pDoc->SetPalDisp(nullptr);
  m_pDoc = nullptr;
  m_nCurBnk = m_nTopBnk = m_nBnkNum = m_nColNum = 0;
  m_sel = CColSel(0);
}

CImgInf* CPalPanelModel::Content() const { return m_pDoc ? &m_pDoc->m_imgInf : nullptr; }

bool CPalPanelModel::HasPalette() const { return m_pDoc && m_pDoc->m_imgInf.HasPalette(); }

void CPalPanelModel::Refresh() {
  const CImgInf* img = Content();
  m_nBnkNum = img ? img->PalNum() : 0;
  // With no banks the upper limit becomes 0, so the current bank is 0; with 3 banks a current bank
  // of 5 becomes 2.
  m_nCurBnk = std::clamp(m_nCurBnk, 0, std::max(m_nBnkNum - 1, 0));
  m_nColNum = img ? img->GetColNum(m_nCurBnk) : 0;
  m_sel.SetLimit(m_nColNum);
  m_nTopBnk = MakeBankVisible(m_nTopBnk, m_nCurBnk, m_nBnkNum);
}

void CPalPanelModel::SetCurBankForce(int bank, bool force) {
  if (!m_pDoc) return;
  // Refreshing first makes the clamp below use the document's present bank count rather than a
  // stale one.
  Refresh();
  bank = std::clamp(bank, 0, std::max(m_nBnkNum - 1, 0));
  if (bank != m_nCurBnk || force) {
    m_nCurBnk = bank;
    // The second refresh loads the new bank's colour count and re-limits the selection to it.
    Refresh();
    if (m_onBankChanged) m_onBankChanged(bank);
  }
  m_nTopBnk = MakeBankVisible(m_nTopBnk, m_nCurBnk, m_nBnkNum);
}

void CPalPanelModel::SetTopBank(int top) {
  // The top is kept where the bank buttons still fill; with 20 banks and 8 buttons it ranges
  // 0..12.
  m_nTopBnk = std::clamp(top, 0, std::max(m_nBnkNum - kBankButtons, 0));
}

bool CPalPanelModel::Navigate(int nav) {
  if (!m_pDoc || !BankNavEnabled(nav, m_nCurBnk, m_nBnkNum)) return false;
  const BankWindow w = BankNavigate(BankWindow{m_nCurBnk, m_nTopBnk}, nav, m_nBnkNum);
  SetCurBankForce(w.cur, false);
  // SetCurBankForce kept the old window visible around the new bank; this replaces it with the
  // window the navigation computed, still made to show the current bank.
  m_nTopBnk = MakeBankVisible(w.top, m_nCurBnk, m_nBnkNum);  // the window moves with the jump
  return true;
}

bool CPalPanelModel::ClickBankButton(int button) {
  const int bank = BankOnButton(m_nTopBnk, button, m_nBnkNum);
  // A negative bank from BankOnButton is refused, as is any click while detached.
  if (!m_pDoc || bank < 0) return false;
  SetCurBankForce(bank, false);
  return true;
}

void CPalPanelModel::SetSelection(const CColSel& sel) {
  // Refreshing before the assignment lets the recorded selection be limited to the colour count
  // the current bank has now.
  Refresh();
  m_sel = sel;
  m_sel.SetLimit(m_nColNum);
}

CHistChain CPalPanelModel::SelRecord() const { return MakeChain<CHsCmdPdColBoxSel>(m_pDoc, m_sel); }

CHistChain CPalPanelModel::BankRecord(int bank) const { return MakeChain<CHsCmdPdChgPalBnk>(m_pDoc, bank); }
