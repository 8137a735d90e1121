// The menu tables: item texts exactly as the resources hold them.
#include "shell/menu_table.h"

#include <array>

namespace {

// The later MenuEntry members keep their default values here. Toggle and Radio set the check
// style, and Radio also sets the group.
constexpr MenuEntry Item(int32_t id, const char* text) { return {MenuKind::Item, id, text}; }
constexpr MenuEntry Toggle(int32_t id, const char* text) {
  return {MenuKind::Item, id, text, MenuCheck::Toggle};
}
// Items with the same group number form one exclusive set, such as the display modes in
// MENUGRP_DISPLAY_MODE or the ten mipmap levels in MENUGRP_LEVEL.
constexpr MenuEntry Radio(int32_t id, const char* text, uint8_t group) {
  return {MenuKind::Item, id, text, MenuCheck::Radio, group};
}
// A popup carries no command (CMD_NONE). Every entry after it belongs to it until its matching
// End(). Popups nest, so each Popup needs exactly one End, or every later entry lands in the wrong
// submenu.
constexpr MenuEntry Popup(const char* text) { return {MenuKind::Popup, CMD_NONE, text}; }
// Separators and ends carry only their kind: no id and no text.
constexpr MenuEntry Sep() { return {MenuKind::Separator}; }
constexpr MenuEntry End() { return {MenuKind::End}; }

// The image submenus, shared by the main menu's "イメージ(&I)" and the "イメージ用" popup.
#define QV_ALPHA_POPUP                                                                        \
  Popup("アルファチャンネル(&A)"), Item(CMD_ALPHA_CREATE, "アルファチャンネルを作成(&N)..."), \
      Item(CMD_ALPHA_DISCARD, "アルファチャンネルを破棄(&D)"),                                \
      Item(CMD_ALPHA_LOAD, "アルファチャンネルの読み込み(&L)..."),                            \
      Item(CMD_ALPHA_MODIFY, "アルファ値を修正(&F)..."), End()

// Each QV_ macro expands to a comma-separated run of entries, so it can stand anywhere in a
// table's initializer list. The main menu and the image context menu therefore get identical
// entries and ids.
#define QV_MIPMAP_POPUP                                                            \
  Popup("ミップマップ(&M)"), Item(CMD_MIPMAP_CREATE, "ミップマップを作成(&M)..."), \
      Item(CMD_MIPMAP_DISCARD, "ミップマップを破棄(&K)"), End()

// The angle item opens a dialog, marked by "..." in its text. The separators split rotation from
// flipping inside the submenu.
#define QV_ROTATE_POPUP                                                                              \
  Popup("回転/反転(&O)"), Item(CMD_ROT_RIGHT, "右90°回転(&R)"), Item(CMD_ROT_LEFT, "左90°回転(&L)"), \
      Item(CMD_ROT_180, "180°回転(&U)"), Sep(), Item(CMD_ROT_ANGLE, "回転角度を指定(&A)..."), Sep(), \
      Item(CMD_FLIP_H, "左右反転(&H)"), Item(CMD_FLIP_V, "上下反転(&V)"), End()

// The conversion submenu is closed by its own End() like the others, so it can follow plain items
// directly.
#define QV_CONVERT_POPUP                                                                                 \
  Popup("画像変換(&V)"), Item(CMD_CONV_DIRECT, "ダイレクトカラーに変換(&D)"),                            \
      Item(CMD_CONV_GROUP, "グルーピング画像に変換(&G)"), Sep(), Item(CMD_SWIZZLE, "スウィズル(&S)..."), \
      Item(CMD_COMPLEX_COMPOSITE, "コンプレックス合成(&P)..."), Sep(),                                   \
      Item(CMD_EDGE_EXTEND, "完全透明境界カラー拡張(&X)..."),                                            \
      Item(CMD_UNIFY_TRANSPARENT, "完全透明部分の色統一(&U)"), Item(CMD_CHROMA_KEY, "クロマキー(&C)"), End()

// Three radio items with no Popup or End, so they sit directly in the enclosing menu. The shortcut
// follows the tab in each text; MenuShortcut splits it off.
#define QV_DISPLAY_MODES                                                       \
  Radio(CMD_VIEW_RGB, "ＲＧＢ表示(&X)\tCtrl+1", MENUGRP_DISPLAY_MODE),         \
      Radio(CMD_VIEW_ALPHA, "アルファ表示(&Y)\tCtrl+2", MENUGRP_DISPLAY_MODE), \
      Radio(CMD_VIEW_BLEND, "ブレンド表示(&Z)\tCtrl+3", MENUGRP_DISPLAY_MODE)

// The four blend items form one radio set, MENUGRP_BLEND_TYPE, inside their own submenu.
#define QV_BLEND_POPUP                                                                            \
  Popup("ブレンドアルゴリズム(&H)"), Radio(CMD_BLEND_ALPHA, "αブレンド(&B)", MENUGRP_BLEND_TYPE), \
      Radio(CMD_BLEND_ADD, "加算(&A)", MENUGRP_BLEND_TYPE),                                       \
      Radio(CMD_BLEND_SUB, "減算(&S)", MENUGRP_BLEND_TYPE),                                       \
      Radio(CMD_BLEND_MUL, "乗算(&M)", MENUGRP_BLEND_TYPE), End()

// The palette items have no Popup or End of their own. The main menu wraps them in "パレット(&P)" and
// the context menus in "パレット用". They end with a three-way radio set, MENUGRP_PAL_DISPLAY, with
// Shift+Ctrl shortcuts.
#define QV_PALETTE_ITEMS                                                                                     \
  Item(CMD_PAL_TONE, "選択カラーの色調調整(&E)..."), Item(CMD_PAL_CHANGE_COL, "選択カラーの色変更(&M)..."),  \
      Item(CMD_PAL_GRADIENT, "グラデーション(&G)..."), Item(CMD_PAL_SORT, "ソート(&R)..."), Sep(),           \
      Item(CMD_PAL_COPY, "選択カラーをコピー(&C)\tShift+Ctrl+C"),                                            \
      Item(CMD_PAL_PASTE, "パレットカラーを貼り付け(&P)\tShift+Ctrl+V"), Sep(),                              \
      Item(CMD_PAL_BANK_LOAD, "パレットバンクの読み込み(&Y)..."),                                            \
      Item(CMD_PAL_BANK_SAVE, "パレットバンクの保存(&H)..."), Sep(),                                         \
      Item(CMD_PAL_SELECT_ALL, "パレットカラーを全て選択(&A)\tShift+Ctrl+A"),                                \
      Item(CMD_PAL_SELECT_INVERT, "選択を反転(&V)\tShift+Ctrl+I"),                                           \
      Item(CMD_PAL_SELECT_UNUSED, "未使用カラーを選択(&U)\tShift+Ctrl+U"),                                   \
      Item(CMD_PAL_SELECT_SAME, "同じ色を選択(&F)\tShift+Ctrl+F"), Sep(),                                    \
      Item(CMD_PAL_DELETE, "選択カラーを削除(&D)"), Item(CMD_PAL_REVERSE, "パレットカラーの並びを反転(&N)"), \
      Item(CMD_PAL_ROTATE, "ローテートシフト(&T)..."), Item(CMD_PAL_UNIFY, "重複カラーの統一(&J)..."),       \
      Sep(), Item(CMD_PAL_COL_COUNT, "パレットカラー数の変更(&H)..."),                                       \
      Item(CMD_PAL_BANK_DELETE, "現在のパレットバンクを削除(&K)"),                                           \
      Item(CMD_PAL_BANK_COUNT, "パレットバンク数の変更(&L)..."), Sep(),                                      \
      Radio(CMD_PAL_VIEW_RGB, "ＲＧＢ表示(&X)\tShift+Ctrl+1", MENUGRP_PAL_DISPLAY),                          \
      Radio(CMD_PAL_VIEW_ALPHA, "アルファ表示(&Y)\tShift+Ctrl+2", MENUGRP_PAL_DISPLAY),                      \
      Radio(CMD_PAL_VIEW_RGBA, "ＲＧＢ／Ａ表示(&Z)\tShift+Ctrl+3", MENUGRP_PAL_DISPLAY)

// The table lists the menu tree flat, in pre-order: each top-level popup is followed by its
// entries and its End. The mipmap-level ids are consecutive from CMD_LEVEL_0, so level k is
// CMD_LEVEL_0 + k for k from 0 to 9. The level submenu therefore needs two End() entries, one for
// itself and one for "イメージ(&I)". std::to_array fixes the array size from the list.
constexpr auto kMainMenu = std::to_array<MenuEntry>({
    Popup("ﾌｧｲﾙ(&F)"),
    Item(CMD_FILE_NEW, "新規作成(&N)...\tCtrl+N"),
    Item(CMD_FILE_OPEN, "開く(&O)...\tCtrl+O"),
    Item(CMD_FILE_CLOSE, "閉じる(&C)\tCtrl+W"),
    Sep(),
    Item(CMD_FILE_SAVE, "上書き保存(&S)\tCtrl+S"),
    Item(CMD_FILE_SAVE_AS, "名前を付けて保存(&A)...\tShift+Ctrl+S"),
    Sep(),
    Item(CMD_FILE_SIZE_CHECK, "ファイルサイズの確認(&H)...\tCtrl+T"),
    Sep(),
    Item(CMD_BATCH, "一括変換(&B)..."),
    Item(CMD_BATCH_LIST, "一括変換リスト(&L)"),
    Sep(),
    Item(CMD_FILE_MRU_FIRST, "最近使ったﾌｧｲﾙ"),
    Sep(),
    Item(CMD_APP_EXIT, "終了(&X)"),
    End(),

    Popup("編集(&E)"),
    Item(CMD_EDIT_UNDO, "元に戻す(&U)\tCtrl+Z"),
    Item(CMD_EDIT_REDO, "やり直し(&R)\tCtrl+Y"),
    Sep(),
    Item(CMD_EDIT_COPY, "画像ｺﾋﾟｰ(&C)\tCtrl+C"),
    Item(CMD_EDIT_PASTE, "画像へ貼り付け(&P)\tCtrl+V"),
    Item(CMD_PASTE_NEW, "画像の新規作成貼り付け(&N)\tCtrl+B"),
    End(),

    Popup("イメージ(&I)"),
    Item(CMD_REDUCE_SETTINGS, "減色設定(&R)...\tCtrl+R"),
    Item(CMD_REDUCE_CURRENT, "現在の設定で減色(&N)\tShift+Ctrl+R"),
    Item(CMD_REDUCE_SIZE_LIMIT, "ファイルサイズ制限減色(&E)..."),
    Sep(),
    Item(CMD_TONE_ADJUST, "色調調整(&J)..."),
    Sep(),
    QV_ALPHA_POPUP,
    QV_MIPMAP_POPUP,
    Sep(),
    Item(CMD_SCALING, "スケーリング(&L)..."),
    Item(CMD_IMAGE_SIZE, "画像サイズ(&S)..."),
    QV_ROTATE_POPUP,
    Item(CMD_IMAGE_SHIFT, "画像シフト(&F)..."),
    QV_CONVERT_POPUP,
    Sep(),
    Item(CMD_IMPRCT_DELETE_ALL, "重要領域を全て削除(&X)"),
    Sep(),
    QV_DISPLAY_MODES,
    QV_BLEND_POPUP,
    Toggle(CMD_VIEW_BILINEAR, "バイリニアで表示(&T)\tCtrl+4"),
    Sep(),
    Popup("表示ミップマップレベル(&V)"),
    Radio(CMD_LEVEL_ALL, "全て(&A)", MENUGRP_LEVEL),
    Sep(),
    Radio(CMD_LEVEL_0 + 0, "レベル0（オリジナル） (&0)", MENUGRP_LEVEL),
    Radio(CMD_LEVEL_0 + 1, "レベル1（1/2） (&1)", MENUGRP_LEVEL),
    Radio(CMD_LEVEL_0 + 2, "レベル2（1/4） (&2)", MENUGRP_LEVEL),
    Radio(CMD_LEVEL_0 + 3, "レベル3（1/8） (&3)", MENUGRP_LEVEL),
    Radio(CMD_LEVEL_0 + 4, "レベル4（1/16） (&4)", MENUGRP_LEVEL),
    Radio(CMD_LEVEL_0 + 5, "レベル5（1/32） (&5)", MENUGRP_LEVEL),
    Radio(CMD_LEVEL_0 + 6, "レベル6（1/64） (&6)", MENUGRP_LEVEL),
    Radio(CMD_LEVEL_0 + 7, "レベル7（1/128） (&7)", MENUGRP_LEVEL),
    Radio(CMD_LEVEL_0 + 8, "レベル8（1/256） (&8)", MENUGRP_LEVEL),
    Radio(CMD_LEVEL_0 + 9, "レベル9（1/512） (&9)", MENUGRP_LEVEL),
    End(),
    End(),

    Popup("パレット(&P)"),
    QV_PALETTE_ITEMS,
    End(),

    Popup("表示(&V)"),
    Popup("ﾂｰﾙ ﾊﾞｰ(&T)"),
    Toggle(CMD_TOOLBAR_FILE, "ファイル(&F)"),
    Toggle(CMD_TOOLBAR_EDIT, "編集(&E)"),
    Toggle(CMD_TOOLBAR_IMAGE, "イメージ(&I)"),
    Toggle(CMD_TOOLBAR_PALETTE, "パレット(&P)"),
    Toggle(CMD_TOOLBAR_VIEW, "表示(&V)"),
    End(),
    Toggle(CMD_VIEW_STATUS_BAR, "ｽﾃｰﾀｽ ﾊﾞｰ(&S)"),
    Sep(),
    Toggle(CMD_WND_TOOL, "ツールウィンドウ(&L)"),
    Toggle(CMD_WND_PAL, "パレットウィンドウ(&P)"),
    Toggle(CMD_WND_INFO, "情報ウィンドウ(&J)"),
    Sep(),
    Item(CMD_ZOOM_IN, "ズームイン(&I)\tCtrl++"),
    Item(CMD_ZOOM_OUT, "ズームアウト(&O)\tCtrl+-"),
    Item(CMD_ZOOM_100, "表示等倍(&N)\tCtrl+0"),
    Item(CMD_ZOOM_DIALOG, "倍率を指定する(&B)..."),
    Sep(),
    Item(CMD_ZOOM_FIT_WINDOW, "ウィンドウに合わせる(&F)"),
    Item(CMD_ZOOM_FIT_FRAME, "画像サイズに合わせる(&Z)"),
    Sep(),
    Toggle(CMD_VIEW_GRID, "グリッドを表示する(&G)\tCtrl+G"),
    Sep(),
    Item(CMD_IMAGE_INFO, "画像情報(&W)...\tCtrl+I"),
    End(),

    Popup("その他(&M)"),
    Item(CMD_OPTIONS, "環境設定(&K)..."),
    Item(CMD_PLUGIN_LIST, "プラグイン一覧(&P)..."),
    End(),

    Popup("ｳｨﾝﾄﾞｳ(&W)"),
    Item(CMD_WINDOW_NEW, "マルチビューを開く(&M)"),
    Item(CMD_MULTIVIEW_CLOSE, "マルチビューを閉じる(&X)"),
    Sep(),
    Item(CMD_WINDOW_CASCADE, "重ねて表示(&C)"),
    Item(CMD_WINDOW_TILE, "並べて表示(&T)"),
    Item(CMD_WINDOW_ARRANGE, "ｱｲｺﾝの整列(&A)"),
    Sep(),
    Item(CMD_MINIMISE_ALL, "全て最小化(&N)"),
    Item(CMD_RESTORE_ALL, "全て元のサイズに戻す(&R)"),
    Sep(),
    Item(CMD_CLOSE_ALL, "全て閉じる(&L)"),
    Item(CMD_CLOSE_ALL_NOSAVE, "保存せずに全て閉じる(&S)"),
    End(),

    Popup("ﾍﾙﾌﾟ(&H)"),
    Item(CMD_HELP_CONTENTS, "目次(&C)"),
    Sep(),
    Item(CMD_APP_ABOUT, "ﾊﾞｰｼﾞｮﾝ情報(&A)..."),
    End(),
});

// The two context popups reuse the image and palette macros, so most ids here also occur in
// kMainMenu. CMD_BACKGROUND appears only in this table.
constexpr auto kContextMenus = std::to_array<MenuEntry>({
    Popup("イメージ用"),
    Item(CMD_REDUCE_SETTINGS, "減色設定(&R)...\tCtrl+R"),
    Item(CMD_REDUCE_CURRENT, "現在の設定で減色(&N)\tShift+Ctrl+R"),
    Item(CMD_REDUCE_SIZE_LIMIT, "ファイルサイズ制限減色(&E)..."),
    Sep(),
    Item(CMD_EDIT_COPY, "画像ｺﾋﾟｰ(&C)\tCtrl+C"),
    Sep(),
    Item(CMD_TONE_ADJUST, "色調調整(&J)..."),
    Sep(),
    QV_ALPHA_POPUP,
    QV_MIPMAP_POPUP,
    Sep(),
    Item(CMD_SCALING, "スケーリング(&L)..."),
    Item(CMD_IMAGE_SIZE, "画像サイズ(&S)..."),
    QV_ROTATE_POPUP,
    Item(CMD_IMAGE_SHIFT, "画像シフト(&F)..."),
    QV_CONVERT_POPUP,
    Sep(),
    Item(CMD_IMPRCT_DELETE_ALL, "重要領域を全て削除(&X)"),
    Sep(),
    QV_DISPLAY_MODES,
    QV_BLEND_POPUP,
    Toggle(CMD_VIEW_BILINEAR, "バイリニアで表示(&T)\tCtrl+4"),
    Sep(),
    Item(CMD_BACKGROUND, "背景の設定(&G)..."),
    Item(CMD_IMAGE_INFO, "画像情報(&W)...\tCtrl+I"),
    End(),

    Popup("パレット用"),
    QV_PALETTE_ITEMS,
    End(),
});

// A linear scan that returns the first Item entry with the id. Popups, separators and ends are
// passed over by their kind, so a popup's CMD_NONE never matches. The pointer refers into a static
// table and stays valid for the whole run.
template <size_t N>
const MenuEntry* FindIn(const std::array<MenuEntry, N>& table, int id) {
  for (const MenuEntry& e : table) {
    if (e.kind == MenuKind::Item && e.id == id) return &e;
  }
  return nullptr;
}

}  // namespace

// These spans view the static constexpr arrays, so they never dangle.
std::span<const MenuEntry> MainMenu() { return kMainMenu; }
std::span<const MenuEntry> ContextMenus() { return kContextMenus; }

// The label is the text before the first tab, or the whole text when there is none:
// "開く(&O)...\tCtrl+O" gives "開く(&O)...". The result views the caller's text and lives only as long
// as it.
std::string_view MenuLabel(std::string_view text) { return text.substr(0, text.find('\t')); }

// Everything after the first tab, or an empty view when there is no tab: "開く(&O)...\tCtrl+O" gives
// "Ctrl+O".
std::string_view MenuShortcut(std::string_view text) {
  const size_t tab = text.find('\t');
  return tab == std::string_view::npos ? std::string_view{} : text.substr(tab + 1);
}

const MenuEntry* FindMenuItem(int id) {
  // The main menu is searched first, so an id found in both tables, such as CMD_EDIT_COPY, yields
  // the main menu's entry. The result is nullptr for an id in neither table.
  if (const MenuEntry* e = FindIn(kMainMenu, id)) return e;
  return FindIn(kContextMenus, id);
}

std::string RecentFileMenuText(int n, std::string_view path) {
  // n counts from zero, and the mnemonic is one digit. n from 0 to 8 gives "&1" to "&9"; any
  // larger n gives "1&0", with the mnemonic on the 0.
  std::string out = n < 9 ? "&" + std::to_string(n + 1) : "1&0";
  out += ' ';
  for (char c : path) {
    // Each & in the path is doubled, so it shows as a literal ampersand and does not mark a
    // mnemonic. n 2 with "a&b.png" gives "&3 a&&b.png".
    if (c == '&') out += '&';
    out += c;
  }
  return out;
}
