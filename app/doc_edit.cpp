// Whole-content edits with undo and redo.
#include "app/doc_edit.h"

#include "document/quovo_doc.h"
#include "history/snapshots.h"

// The copy `before` is the fallback when `op` fails. The snapshots are added under 0 (the content
// before `op`) and 1 (the content after it). Without `Commit`, the record scope ends uncommitted.
bool EditContent(CQuovoDoc& doc, const std::string& name, const std::function<bool(CImgInf&)>& op) {
  CImgInf& img = doc.m_imgInf;
  CHistScope record(doc.m_histMng, name);
  CImgInf before(img);
  doc.m_histMng.AddCmd(0, MakeContentSnapshot(img));
  if (!op(img)) {
    img = std::move(before);
    doc.UpdateAllViews();
    return false;
  }
  doc.SetModifiedHist(true);
  doc.m_histMng.AddCmd(1, MakeContentSnapshot(img));
  record.Commit();
  doc.UpdateAllViews();
  return true;
}
