// The view's colour-reduction commands: "減色設定" (the settings sheet, with a button that runs
// the reduction at once), "現在の設定で減色", "ファイルサイズ制限減色" and "ファイルサイズの確認".
// Results open as new documents beside the view's one, which stays unchanged.
#pragma once

#include <memory>

#include "app/frame/command_target.h"

class AppContext;
class ImageView;

std::unique_ptr<ICommandTarget> MakeViewReduceCommands(ImageView& view, AppContext& app);
