// Document: loading, titles and numbering, the modified flag with the history, saving with the
// warning about what the saver cannot keep, and result siblings.
#include "document/quovo_doc.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>

#include "document/quovo_doc_mng.h"
#include "formats/filter_list.h"
#include "formats/host_result.h"
#include "formats/plugin_manager.h"
#include "history/doc_cmds.h"
#include "platform/message_box.h"
#include "platform/paths.h"

namespace {

// The part after the last slash, or the whole path when it has none: "a/b.png" gives "b.png".
std::string FileNameOf(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// True only for a file that exists and that this process cannot write; a missing file is not
// read-only, so a new path still saves directly.
bool IsReadOnlyFile(const std::string& path) {
  return access(path.c_str(), F_OK) == 0 && access(path.c_str(), W_OK) != 0;
}

}  // namespace

CQuovoDoc::CQuovoDoc(CQuovoDocMng& mng) : m_mng(mng) {}

void CQuovoDoc::SetTitle(const std::string& title) {
  m_strTitle = title;
  UpdateDispTitle();
}

// The title follows the file-name part of the path, and the display title is rebuilt from it.
void CQuovoDoc::SetPathName(const std::string& path) {
  m_strPathName = path;
  m_strTitle = FileNameOf(path);
  UpdateDispTitle();
}

void CQuovoDoc::UpdateAllViews() {
  for (IDocView* v : m_views) v->UpdateView(0, 0, 0);
}

IHistView* CQuovoDoc::FindView(int viewId) {
  for (IDocView* v : m_views)
    if (v->ViewId() == viewId) return v;
  return nullptr;
}

void CQuovoDoc::AttachView(IDocView* view) {
  // A null or already attached view is not added again; the first view attached becomes active
  // when none is.
  if (view && std::find(m_views.begin(), m_views.end(), view) == m_views.end()) m_views.push_back(view);
  if (!m_pActive) m_pActive = view;
}

void CQuovoDoc::DetachView(IDocView* view) {
  m_views.erase(std::remove(m_views.begin(), m_views.end(), view), m_views.end());
  // When the active view leaves, the first remaining view becomes active, or none.
  if (m_pActive == view) m_pActive = m_views.empty() ? nullptr : m_views.front();
}

IDocView* CQuovoDoc::ActiveView() const {
  return m_pActive ? m_pActive : (m_views.empty() ? nullptr : m_views.front());
}

void CQuovoDoc::SetActiveView(IDocView* view) {
  // A view that is not attached is ignored, so the active view stays one of the attached views.
  if (std::find(m_views.begin(), m_views.end(), view) != m_views.end()) m_pActive = view;
}

bool CQuovoDoc::Load(const std::string& path, int loaderEntry) {
  CImgInf content;
  int loader = -1;
  // Loads into a local content first so that a failed load leaves m_imgInf and m_nPluginIdx
  // unchanged.
  const int rc = m_mng.LoadFile(path, content, loaderEntry, loader);
  if (rc != PIRC_OK) {
    m_mng.Plugins().ShowError(path, rc);
    return false;
  }
  m_imgInf = std::move(content);
  m_nPluginIdx = loader;
  return true;
}

// The leading :: calls the free function of the same name, not this member, passing the document
// and its history.
void CQuovoDoc::SetModifiedHist(bool modified) { ::SetModifiedHist(*this, m_histMng, modified); }

void CQuovoDoc::UpdateDispTitle() {
  m_strDispTitle = m_strTitle;
  // Number 0 shows the bare title; number n shows n+1, so the document numbered 1 reads "name
  // (№2)".
  if (m_nDocNo != 0) {
    char buf[32];
    std::snprintf(buf, sizeof(buf), " (№%d)", m_nDocNo + 1);
    m_strDispTitle += buf;
  }
}

// The highest m_nDocNo among the manager's documents with the same title, or -1 when none;
// includeSelf decides whether this document counts.
int CQuovoDoc::FindMaxDocNo(bool includeSelf) const {
  int best = -1;
  for (const auto& d : m_mng.Documents()) {
    if (!includeSelf && d.get() == this) continue;
    if (d->m_strTitle == m_strTitle) best = std::max(best, d->m_nDocNo);
  }
  return best;
}

CQuovoDoc* CQuovoDoc::CreateSibling() {
  CQuovoDoc* doc = m_mng.AddDocument();
  // Counts this document in the search: an original numbered 0 gives its sibling 1. The new
  // document still has an empty title here, so it does not match itself.
  doc->m_nDocNo = FindMaxDocNo(true) + 1;
  doc->m_strPathName = m_strPathName;
  doc->m_strTitle = m_strTitle;
  // Modified, with a proposed path, so that Save asks for a name instead of replacing the file the
  // path names.
  doc->m_bModified = true;
  doc->m_bPathProposed = true;
  doc->m_histMng.ForgetSaved();  // no file holds its content
  doc->UpdateDispTitle();
  return doc;
}

bool CQuovoDoc::SaveWouldReplaceAnotherFile() const {
  return m_bPathProposed && !m_strPathName.empty() && access(m_strPathName.c_str(), F_OK) == 0;
}

bool CQuovoDoc::Save() {
  // Save as is used when there is no path, the file cannot be written, or a proposed path names an
  // existing file.
  if (m_strPathName.empty() || IsReadOnlyFile(m_strPathName) || SaveWouldReplaceAnotherFile())
    return SaveAs();
  const std::string ext = paths::ExtensionOf(FileNameOf(m_strPathName));
  if (ext.empty()) return SaveAs();
  CFltrInfList list(m_mng.Plugins());
  list.Build(kKindSave, &m_imgInf, 0, 0);
  // Chooses a saver from the extension and the plug-in index the document was last loaded or saved
  // with; no match falls back to asking.
  const int item = list.Choose(ext, m_nPluginIdx);
  if (item < 0) return SaveAs();
  // The choice reaches DoSave through the manager's m_nForcedPlugin, which DoSave reads and
  // resets.
  m_mng.m_nForcedPlugin = list.IndexOfItem(item);
  return DoSave(m_strPathName);
}

bool CQuovoDoc::SaveAs() {
  IDocDialogs* dialogs = m_mng.Dialogs();
  if (!dialogs) return false;
  CFltrInfList list(m_mng.Plugins());
  list.Build(kKindSave, &m_imgInf, 0, 0);
  if (list.Count() == 0) return false;
  std::string path = m_strPathName;
  if (path.empty()) {
    // Without a path, the proposed name is the title up to its first space, #, %, ;, slash or
    // backslash ("scan 2" gives "scan"), plus the default extension of the first saver listed.
    path = m_strTitle.substr(0, m_strTitle.find_first_of(" #%;/\\"));
    const auto* first = static_cast<const CPiPrcFile*>(list.GetProcess(0).process);
    if (first && !first->m_defExt.empty()) path += "." + first->m_defExt;
  }
  // The proposed name decides the type; the last type chosen serves a name of no known type,
  // whose extension then follows that type.
  int filter = list.FilterForName(FileNameOf(path), list.ItemOfIndex(m_mng.m_nLastSaveFilter));
  // Otherwise the extension chooses with the document's plug-in index, and failing that the first
  // item.
  if (filter < 0) filter = list.Choose(paths::ExtensionOf(FileNameOf(path)), m_nPluginIdx);
  if (filter < 0) filter = 0;
  path = list.NameForFilter(path, filter);
  if (!dialogs->AskSavePath(list, path, filter)) {
    // Cancelling clears the forced saver so that a later save does not take it over.
    m_mng.m_nForcedPlugin = -1;
    return false;
  }
  // A typed extension wins over the type left selected.
  filter = list.FilterForName(FileNameOf(path), filter);
  const int process = list.IndexOfItem(filter);
  m_mng.m_nForcedPlugin = process;
  // The process index is remembered rather than the list item, because the list is rebuilt for
  // each content.
  m_mng.m_nLastSaveFilter = process;
  if (!DoSave(path)) return false;
  // The path and title change only after a successful save.
  SetPathName(path);
  return true;
}

bool CQuovoDoc::DoSave(const std::string& path) {
  CPluginMng& mng = m_mng.Plugins();
  // Read and reset at once so that the forced saver serves this save only, whether it succeeds or
  // not.
  const int process = m_mng.m_nForcedPlugin;
  m_mng.m_nForcedPlugin = -1;
  int level = 0, bank = 0;
  // The active view's level and bank are passed to the save; without a view both are 0.
  if (const IDocView* view = ActiveView()) {
    level = view->CurrentLevel();
    bank = view->CurrentBank();
  }
  // What the file cannot keep is asked about after the saver's options dialog, with the
  // settings the save will really use.
  bool refused = false;
  auto confirm = [&] {
    std::string loss;
    // SaveLossText returning true means there is something to warn about; any answer but Yes
    // refuses. SaveFile calls this after the options dialog.
    refused = mng.SaveLossText(m_imgInf, process, loss) &&
              m_mng.Messages().Show(loss, "", MSG_YESNO | MSG_ICONWARNING) != MSG_ID_YES;
    return !refused;
  };
  int saver = -1;
  const int rc = m_mng.SaveFile(path, m_imgInf, process, level, bank, saver, confirm);
  // A refusal returns without an error message; SaveFile has returned PIRC_CANCEL for it.
  if (refused) return false;
  if (rc != PIRC_OK) {
    mng.ShowError(path, rc);
    return false;
  }
  // Records the saver that wrote the file, ends the proposed-path state so the next Save may write
  // here, and marks the history as saved.
  m_nPluginIdx = saver;
  m_bPathProposed = false;
  MarkDocumentSaved(*this, m_histMng);
  return true;
}

void CQuovoDoc::Undo() {
  // The views are redrawn after the history step has changed the content.
  UndoDocument(*this, m_histMng);
  UpdateAllViews();
}

void CQuovoDoc::Redo() {
  RedoDocument(*this, m_histMng);
  UpdateAllViews();
}
