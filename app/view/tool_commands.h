// The view commands of the drawing tools' menu area: deleting every important region (32772).
#pragma once

#include <memory>

#include "app/frame/command_target.h"

class ImageView;

std::unique_ptr<ICommandTarget> MakeToolCommands(ImageView& view);
