// The list of the view's command groups, in the order they are asked.
#include "app/view/view_command_groups.h"

#include "app/imageops/view_image_commands.h"
#include "app/reduce/view_reduce_commands.h"
#include "app/view/tool_commands.h"

std::vector<std::unique_ptr<ICommandTarget>> MakeViewCommandGroups(ImageView& view, AppContext& app) {
  (void)view;
  (void)app;
  std::vector<std::unique_ptr<ICommandTarget>> groups;
  groups.push_back(MakeViewReduceCommands(view, app));
  groups.push_back(MakeImageCommands(view, app));
  groups.push_back(MakeToolCommands(view));
  return groups;
}
