// CPalPanelModel: the state of the palette editor attached to one document: the current bank
// (mirrored by the view), the bank window, the bank and colour counts and the entry selection.
// It is the history's palette panel (IHistPalDisp), so undo and redo bring back the bank and
// the selection an edit recorded. The palette window of the desktop program draws from it;
// the edits of pal_edit.h and bank_edit.h work through it.
#pragma once

#include <functional>

#include "history/hist_cmd.h"
#include "history/hist_target.h"
#include "model/col_sel.h"

class CQuovoDoc;
class CImgInf;

class CPalPanelModel : public IHistPalDisp {
 public:
  CPalPanelModel() = default;
  ~CPalPanelModel() override;
  CPalPanelModel(const CPalPanelModel&) = delete;
  CPalPanelModel& operator=(const CPalPanelModel&) = delete;

  // Attaches to the document (which then finds this panel for its history) showing `bank`.
  void Attach(CQuovoDoc* doc, int bank = 0);
  void Detach();
  CQuovoDoc* Doc() const { return m_pDoc; }
  CImgInf* Content() const;
  bool IsAttached() const { return m_pDoc != nullptr; }
  // The document has a usable palette (every palette command needs one).
  bool HasPalette() const;

  int CurBank() const { return m_nCurBnk; }
  int TopBank() const { return m_nTopBnk; }
  int BankNum() const { return m_nBnkNum; }
  int ColNum() const { return m_nColNum; }
  CColSel& Sel() { return m_sel; }
  const CColSel& Sel() const { return m_sel; }

  // Clamps the bank; when it differs (or with force) it becomes current, the view follows
  // through the hook, and the bank window shows it.
  void SetCurBankForce(int bank, bool force);
  void SetTopBank(int top);
  // The navigation buttons (BANKNAV_...) and the bank buttons 0..7; false when disabled.
  bool Navigate(int nav);
  bool ClickBankButton(int button);

  // IHistPalDisp
  void SetCurBank(int bank) override { SetCurBankForce(bank, false); }
  void SetSelection(const CColSel& sel) override;
  void RefreshBankCount() override { Refresh(); }

  // Bank count, colour count, current bank and selection limit from the document.
  void Refresh();

  // Called with the new current bank so that the attached view shows it.
  std::function<void(int)> m_onBankChanged;

  // History records of the panel state: the selection and the current bank.
  CHistChain SelRecord() const;
  CHistChain BankRecord(int bank) const;
  CHistChain BankRecord() const { return BankRecord(m_nCurBnk); }

 private:
  CQuovoDoc* m_pDoc = nullptr;
  int m_nCurBnk = 0;
  int m_nTopBnk = 0;
  int m_nBnkNum = 0;
  int m_nColNum = 0;
  CColSel m_sel{0};
};
