// The view's command groups: each menu area whose commands act on the active view's document
// (reduction, image operations, palette, tools) lives in a command target of its own, made
// once per view; the view asks them in order after its own commands.
#pragma once

#include <memory>
#include <vector>

#include "app/frame/command_target.h"

class AppContext;
class ImageView;

std::vector<std::unique_ptr<ICommandTarget>> MakeViewCommandGroups(ImageView& view, AppContext& app);
