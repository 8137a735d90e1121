// The menus of the desktop program as data: the main menu and the two context popups, one
// flat table each. The desktop program walks a table once, makes one action per command id
// (shared by every menu and tool bar that shows the command) and nests the popups.
//
// A table is a sequence of entries: an item, a separator, the start of a popup (its text is
// the popup's title) or the end of the innermost open popup. Top-level menus of the menu bar
// are popups too. Item texts are the resource texts byte for byte: the label with its "&"
// accelerator, then, when the command has a keyboard shortcut, a tab and the shortcut.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "shell/command_ids.h"

enum class MenuKind : uint8_t {
  Item,
  Separator,
  Popup,
  End,
};

// How an item shows its state: not at all, as a check mark, or as one choice of a group
// (the group numbers below).
enum class MenuCheck : uint8_t {
  None,
  Toggle,
  Radio,
};

enum MenuGroup : uint8_t {
  MENUGRP_NONE = 0,
  MENUGRP_DISPLAY_MODE = 1,  // 32783..32785 (and 32786 without a menu entry)
  MENUGRP_BLEND_TYPE = 2,    // 32787..32790
  MENUGRP_LEVEL = 3,         // 32793..32803
  MENUGRP_PAL_DISPLAY = 4,   // 32814..32816
};

struct MenuEntry {
  MenuKind kind = MenuKind::Item;
  int32_t id = CMD_NONE;  // items only
  const char* text = "";  // items and popups
  MenuCheck check = MenuCheck::None;
  uint8_t group = MENUGRP_NONE;  // radio items
};

// Main menu shown while a document is open (menu bar: ﾌｧｲﾙ, 編集, イメージ, パレット, 表示,
// その他, ｳｨﾝﾄﾞｳ, ﾍﾙﾌﾟ). The item CMD_FILE_MRU_FIRST ("最近使ったﾌｧｲﾙ") stands for the
// recent-file list: the program replaces it by the list's entries (RecentFileMenuText), or
// shows it disabled when the list is empty.
std::span<const MenuEntry> MainMenu();
// The context menus: one table holding the two popups "イメージ用" (right click in an image
// view) and "パレット用" (right click on the palette panel), in that order.
std::span<const MenuEntry> ContextMenus();

// Label part of an item text (before the tab) and the shortcut part (after it; empty when
// there is none). The shortcut is written as "Ctrl+N", "Shift+Ctrl+S", "Ctrl++" or "Ctrl+-",
// which QKeySequence reads in its portable form.
std::string_view MenuLabel(std::string_view text);
std::string_view MenuShortcut(std::string_view text);

// The first item of any table with this id (main menu first, then the context menus), or
// null. Commands without a menu entry (CMD_VIEW_HIDDEN, CMD_PAL_SELECT_PEN, tools) give null.
const MenuEntry* FindMenuItem(int id);

// The recent-file menu text of entry n (0-based) for a path: "&1 path" .. "&9 path", "1&0 path",
// with every "&" in the path doubled so that it shows as itself.
std::string RecentFileMenuText(int n, std::string_view path);
