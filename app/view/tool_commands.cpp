// The drawing tools' view commands.
#include "app/view/tool_commands.h"

#include "app/view/image_view.h"
#include "document/quovo_doc.h"
#include "shell/command_ids.h"
#include "shell/view_tools.h"

namespace {

class ToolCommands : public ICommandTarget {
 public:
  explicit ToolCommands(ImageView& view) : m_view(view) {}

  bool OnCommand(int id) override {
    // Any other id returns false, so the view goes on to ask its next command group.
    if (id != CMD_IMPRCT_DELETE_ALL) return false;
    // Views are updated only when DeleteAllImpRct reports a change; the command counts as handled
    // either way.
    if (DeleteAllImpRct(m_view.Document())) m_view.Document().UpdateAllViews();
    return true;
  }
  bool OnUpdateCommand(int id, CmdUi& ui) override {
    if (id != CMD_IMPRCT_DELETE_ALL) return false;
    // The command is enabled only while the document holds at least one important region.
    ui.enabled = m_view.Document().m_imgInf.m_impRct.Count() > 0;
    return true;
  }

 private:
  ImageView& m_view;
};

}  // namespace

std::unique_ptr<ICommandTarget> MakeToolCommands(ImageView& view) {
  return std::make_unique<ToolCommands>(view);
}
