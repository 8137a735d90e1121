// The reduction commands of the image view.
#include "app/reduce/view_reduce_commands.h"

#include "app/frame/app_context.h"
#include "app/frame/main_window.h"
#include "app/reduce/col_rdct_progress_dialog.h"
#include "app/reduce/col_rdct_sheet.h"
#include "app/reduce/file_size_limit_dialog.h"
#include "app/view/image_view.h"
#include "document/quovo_doc.h"
#include "platform/message_box.h"
#include "platform/paths.h"
#include "reduce/col_rdct_engine.h"
#include "shell/command_ids.h"

namespace {

// Handles the four reduction commands of one image view, working on the view's document, picture
// level and bank. Results go into sibling documents, so the view's own document is left as it is.
class ViewReduceCommands : public ICommandTarget {
 public:
  ViewReduceCommands(ImageView& view, AppContext& app) : m_view(view), m_app(app) {}

  // Returns false for any other id so the caller can offer it to other targets.
  bool OnCommand(int id) override {
    switch (id) {
      case CMD_REDUCE_SETTINGS: Settings(); return true;
      case CMD_REDUCE_CURRENT: Reduce(); return true;
      case CMD_REDUCE_SIZE_LIMIT: SizeLimit(); return true;
      case CMD_FILE_SIZE_CHECK: SizeCheck(); return true;
      default: return false;
    }
  }

  // All four commands are enabled exactly when the document holds a valid image.
  bool OnUpdateCommand(int id, CmdUi& ui) override {
    switch (id) {
      case CMD_REDUCE_SETTINGS:
      case CMD_REDUCE_CURRENT:
      case CMD_REDUCE_SIZE_LIMIT:
      case CMD_FILE_SIZE_CHECK: ui.enabled = HasImage(); return true;
      default: return false;
    }
  }

 private:
  bool HasImage() const { return m_view.Document().Content().IsImgValid(IMG_ALL); }
  QWidget* Parent() const { return m_view.window(); }
  // The current level is used only when it indexes an existing picture. Any other level, such as
  // IMG_ALL or one out of range, falls back to picture 0.
  int Picture() const {
    const int level = m_view.CurrentLevel();
    return level >= 0 && level < m_view.Document().Content().ImgNum() ? level : 0;
  }

  // Each time the sheet ends with RDCTSHEET_START, the reduction runs with the settings just made
  // and the sheet reopens. Any other ending leaves the loop.
  void Settings() {
    if (!HasImage()) return;
    // "減色開始(&S)" runs the reduction and brings the sheet back.
    while (EditColRdctSettings(Parent(), m_app, m_app.Reduction(), &m_view.Document().Content(),
                               m_view.CurrentBank(), true) == RDCTSHEET_START)
      Reduce();
  }

  // Runs the engine behind a progress dialog. A success that yields no image is reported as
  // RDCTERR_INTERNAL, so a message is shown whenever no document opens.
  void Reduce() {
    if (!HasImage()) return;
    CQuovoDoc& doc = m_view.Document();
    CColRdctEngine engine(&m_app.Plugins());
    engine.InitForImage(m_app.Reduction(), &doc.Content(), m_view.CurrentBank());
    engine.SetRunOptions(m_app.ReductionRun());
    const int error = RunColRdctWithProgress(Parent(), engine, true);
    std::unique_ptr<CImgInf> result = error == RDCTERR_NONE ? engine.TakeResult() : nullptr;
    if (!result) {
      m_app.Messages().Show(CColRdctEngine::ErrorText(error == RDCTERR_NONE ? RDCTERR_INTERNAL : error), "",
                            MSG_OK | MSG_ICONWARNING);
      return;
    }
    OpenResult(doc, std::move(*result));
  }

  // Options are loaded from the application store and saved back right after OK, before the
  // search. They are kept even if the search is refused or fails.
  void SizeLimit() {
    if (!HasImage()) return;
    FSzLmCrdOpt opt;
    opt.LoadApp(&m_app.Store(), nullptr);
    if (!EditFileSizeLimit(Parent(), m_app, opt)) return;
    opt.SaveApp(&m_app.Store(), nullptr);
    CQuovoDoc& doc = m_view.Document();
    FileSizeSearch found = RunFileSizeLimitSearch(Parent(), m_app, opt, m_app.Reduction(), doc.Content(),
                                                  Picture(), m_view.CurrentBank());
    if (found.outcome != FSZ_OK || !found.image) {
      m_app.Messages().Show(found.text, "", MSG_OK | MSG_ICONWARNING);
      return;
    }
    CQuovoDoc* result = OpenResult(doc, std::move(*found.image));
    if (!result) return;
    // The new document's saver is the process of the chosen format.
    result->m_nPluginIdx = opt.SaverProcess(m_app.Plugins());
    if (!doc.PathName().empty()) {
      // The result is meant to be saved in the chosen format: its path takes that extension.
      const std::string title = result->Title();
      // Only the part after the last dot is replaced, and only when that dot follows the last
      // slash. "/img/a.bmp" becomes "/img/a.<ext>", while "/x.y/a" becomes "/x.y/a.<ext>". The
      // title is taken before SetPathName and set again after it.
      std::string path = doc.PathName();
      const size_t slash = path.find_last_of('/');
      const size_t dot = path.find_last_of('.');
      if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) path.erase(dot);
      result->SetPathName(path + "." + opt.Extension());
      result->SetTitle(title);
    }
  }

  void SizeCheck() {
    if (!HasImage()) return;
    ShowFileSizeCheck(Parent(), m_app, m_view.Document().Content(), Picture(), m_view.CurrentBank());
  }

  // A new document beside `source` (same title, the next number) holding `image`, in a window.
  CQuovoDoc* OpenResult(CQuovoDoc& source, CImgInf&& image) {
    auto* main = qobject_cast<MainWindow*>(m_view.window());
    CQuovoDoc* doc = source.CreateSibling();
    if (!doc) return nullptr;
    doc->Content() = std::move(image);
    if (main) main->OpenFrame(*doc);
    return doc;
  }

  ImageView& m_view;
  AppContext& m_app;
};

}  // namespace

std::unique_ptr<ICommandTarget> MakeViewReduceCommands(ImageView& view, AppContext& app) {
  return std::make_unique<ViewReduceCommands>(view, app);
}
