// The image menu's view commands: resampling, canvas size, rotations, shift, flips, the colour
// operations, mipmaps, the complex composite, the alpha commands and the two conversions. Each
// collects its record through its dialog (the last values from the user's store, saved on OK),
// runs one document operation on the view's document and leaves the rest to it.
#pragma once

#include <memory>

#include "app/frame/command_target.h"

class AppContext;
class ImageView;

std::unique_ptr<ICommandTarget> MakeImageCommands(ImageView& view, AppContext& app);
