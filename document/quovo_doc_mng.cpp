// Document manager: new images, opening files, paste as new, closing.
#include "document/quovo_doc_mng.h"

#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "formats/host_result.h"
#include "formats/plugin_manager.h"
#include "history/doc_cmds.h"
#include "platform/message_box.h"

namespace {

std::string AbsolutePath(const std::string& path) {
  // Empty and absolute paths come back unchanged, as does the path when the working folder cannot
  // be read.
  if (path.empty() || path[0] == '/') return path;
  char cwd[PATH_MAX];
  if (!getcwd(cwd, sizeof(cwd))) return path;
  return std::string(cwd) + "/" + path;
}

}  // namespace

CQuovoDocMng::CQuovoDocMng(CPluginMng& plugins, IMessageBox& messages, IDocDialogs* dialogs)
    : m_plugins(plugins), m_messages(messages), m_pDialogs(dialogs) {}

CQuovoDoc* CQuovoDocMng::AddDocument() {
  // The manager owns each document; the pointer returned stays valid until Close or
  // CloseAllWithoutSaving destroys it.
  m_docs.push_back(std::make_unique<CQuovoDoc>(*this));
  return m_docs.back().get();
}

void CQuovoDocMng::Close(CQuovoDoc* doc) {
  // Destroys the document; a pointer not held here is ignored.
  for (auto it = m_docs.begin(); it != m_docs.end(); ++it) {
    if (it->get() == doc) {
      m_docs.erase(it);
      return;
    }
  }
}

CQuovoDoc* CQuovoDocMng::NewDocument() {
  if (!m_pDialogs) return nullptr;
  // The dialog edits a copy, so cancelling leaves the remembered values unchanged.
  NewImageParams params = m_newParams;
  if (!m_pDialogs->AskNewImage(params)) return nullptr;
  m_newParams = params;
  return NewImage(params);
}

CQuovoDoc* CQuovoDocMng::NewImage(const NewImageParams& p) {
  // Values outside the dialog's 1..9999 range, or an unknown mode, fail without a message.
  if (p.width < 1 || p.width > 9999 || p.height < 1 || p.height > 9999 || (p.mode != 0 && p.mode != 1))
    return nullptr;
  // Four bytes per pixel in direct mode, two in palette mode, in 64 bits: 4000 x 4000 direct is
  // 64,000,000 bytes, above kLargeNewImageBytes, so the user is asked; 3000 x 3000 (36,000,000) is
  // not.
  const uint64_t bytes = uint64_t(p.width) * uint64_t(p.height) * (p.mode == 0 ? 4u : 2u);
  if (bytes > kLargeNewImageBytes &&
      m_messages.Show("作成される画像がかなり大きくなっています。\n\nこのまま続けますか？", "",
                      MSG_YESNO | MSG_ICONQUESTION) != MSG_ID_YES)
    return nullptr;
  CImgInf content;
  content.SetImgNum(1);
  CImgDatIf& plane = content.m_aryImg[0];
  // Palette mode: an indexed plane with one 256-entry palette whose entry 0 holds the colour with
  // alpha 0.
  if (p.mode == 1) {
    if (!plane.Create(IMGTYPE_IDX, p.width, p.height)) return nullptr;
    content.SetPalNum(1);
    if (!content.m_aryPal[0].Create(256)) return nullptr;
    content.m_aryPal[0].m_pCol[0] = RGBA{p.colour.r, p.colour.g, p.colour.b, 0};
  } else {
    if (!plane.Create(IMGTYPE_DIR, p.width, p.height)) return nullptr;
    const RGBA c{p.colour.r, p.colour.g, p.colour.b, 0};
    // Direct mode writes the colour, alpha 0, into every pixel, four bytes each.
    for (size_t i = 0; i < plane.PixelCount(); ++i) std::memcpy(plane.m_pData + i * 4, &c, 4);
  }
  CQuovoDoc* doc = AddDocument();
  doc->m_imgInf = std::move(content);
  char title[32];
  // Untitled numbers start at 1 and only increase while the program runs.
  std::snprintf(title, sizeof(title), "無題%d", ++m_nUntitled);
  doc->SetTitle(title);
  return doc;
}

CQuovoDoc* CQuovoDocMng::OpenDocumentFile(const std::string& given) {
  std::string path = given;
  // Drops one leading quote and everything from the last quote on: "\"a b.png\"" becomes "a
  // b.png".
  if (!path.empty() && path[0] == '"') path.erase(0, 1);
  const size_t quote = path.find_last_of('"');
  if (quote != std::string::npos) path.erase(quote);
  path = AbsolutePath(path);
  // The file is read into a content of its own: the document is made only from a complete
  // load, and nobody sees it half-read while the runner reads on another thread.
  CImgInf content;
  int loader = -1;
  // m_nForcedPlugin is passed as the loader to try first; it is not reset here.
  const int rc = LoadFile(path, content, m_nForcedPlugin, loader);
  if (rc != PIRC_OK) {
    m_plugins.ShowError(path, rc);
    return nullptr;
  }
  CQuovoDoc* doc = AddDocument();
  doc->m_imgInf = std::move(content);
  doc->m_nPluginIdx = loader;
  doc->SetPathName(path);
  return doc;
}

int CQuovoDocMng::LoadFile(const std::string& path, CImgInf& content, int loaderEntry, int& used) {
  int rc = PIRC_ERROR;
  // The lambda captures by reference; Run returns only after the work has finished, so the locals
  // are still alive.
  auto work = [&] {
    rc = m_plugins.Load(path, content, true, loaderEntry);
    // m_currentIndex is read right after Load, within the same work, so it names the plug-in that
    // just ran.
    used = m_plugins.m_currentIndex;
  };
  RunFileOp(m_pRunner, work);
  return rc;
}

int CQuovoDocMng::SaveFile(const std::string& path, const CImgInf& content, int process, int level, int bank,
                           int& used, const std::function<bool()>& confirm) {
  int rc = PIRC_ERROR;
  // The options dialog runs on the runner before confirm, so confirm sees the settings just chosen
  // there.
  RunFileOp(m_pRunner, [&] { rc = m_plugins.AskSaveOptions(path, content, process, level, bank); });
  if (rc != PIRC_OK) return rc;
  // confirm runs on the calling thread between the two runner calls; refusing writes nothing.
  if (confirm && !confirm()) return PIRC_CANCEL;
  auto work = [&] {
    rc = m_plugins.Save(path, content, false, process, level, bank);
    used = m_plugins.m_currentIndex;
  };
  RunFileOp(m_pRunner, work);
  return rc;
}

CQuovoDoc* CQuovoDocMng::PasteAsNew(const CImgInf& content) {
  if (!content.IsValid()) return nullptr;
  CQuovoDoc* doc = AddDocument();
  // A failed copy removes the new document again.
  if (!doc->m_imgInf.CopyFrom(content)) {
    Close(doc);
    return nullptr;
  }
  char title[32];
  // Post-increment: the counter starts at 1, so the first paste ends with 1.
  std::snprintf(title, sizeof(title), "貼り付け%d", m_nPasteCounter++);
  doc->SetTitle(title);
  // Numbered after any other document of the same title, itself excluded.
  doc->m_nDocNo = doc->FindMaxDocNo(false) + 1;
  doc->SetModifiedFlag(true);
  doc->m_histMng.ForgetSaved();  // no file holds its content
  doc->UpdateDispTitle();
  return doc;
}

bool CQuovoDocMng::AnyModified() const {
  for (const auto& d : m_docs)
    if (d->IsModified()) return true;
  return false;
}

bool CQuovoDocMng::CloseAllWithoutSaving() {
  // The documents are destroyed only after both confirmations.
  if (!ConfirmCloseAllWithoutSaving()) return false;
  m_docs.clear();
  return true;
}

bool CQuovoDocMng::ConfirmCloseAllWithoutSaving() {
  // With nothing modified it returns false without asking, so CloseAllWithoutSaving closes
  // nothing.
  if (!AnyModified()) return false;
  const unsigned style = MSG_OKCANCEL | MSG_ICONWARNING;
  if (m_messages.Show("保存せずに全てのウィンドウを閉じます。\n続行すると未保存のウィンドウの情報は全て破棄さ"
                      "れます。\n続行しますか？",
                      "", style) != MSG_ID_OK)
    return false;
  // The second question is asked only after OK to the first; both must be OK.
  return m_messages.Show("本当に続行しますか？", "", style) == MSG_ID_OK;
}
