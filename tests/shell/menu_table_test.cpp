// The menu tables: every item of the main menu with its id, text, shortcut and place; the
// nesting of the tables; the context popups; the recent-file texts.
#include "shell/menu_table.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

// One expected item of the main menu: its command id, the chain of popups that holds it, and its
// full text with accelerator and tab-separated shortcut.
struct Expected {
  int id;
  const char* path;  // popups from the menu bar down, joined by " > "
  const char* text;
};

// The main menu as the resource lists it, in order (separators are not listed).
const Expected kMain[] = {
    {57600, "ﾌｧｲﾙ(&F)", "新規作成(&N)...\tCtrl+N"},
    {57601, "ﾌｧｲﾙ(&F)", "開く(&O)...\tCtrl+O"},
    {57602, "ﾌｧｲﾙ(&F)", "閉じる(&C)\tCtrl+W"},
    {57603, "ﾌｧｲﾙ(&F)", "上書き保存(&S)\tCtrl+S"},
    {57604, "ﾌｧｲﾙ(&F)", "名前を付けて保存(&A)...\tShift+Ctrl+S"},
    {32869, "ﾌｧｲﾙ(&F)", "ファイルサイズの確認(&H)...\tCtrl+T"},
    {32864, "ﾌｧｲﾙ(&F)", "一括変換(&B)..."},
    {32884, "ﾌｧｲﾙ(&F)", "一括変換リスト(&L)"},
    {57616, "ﾌｧｲﾙ(&F)", "最近使ったﾌｧｲﾙ"},
    {57665, "ﾌｧｲﾙ(&F)", "終了(&X)"},
    {57643, "編集(&E)", "元に戻す(&U)\tCtrl+Z"},
    {57644, "編集(&E)", "やり直し(&R)\tCtrl+Y"},
    {57634, "編集(&E)", "画像ｺﾋﾟｰ(&C)\tCtrl+C"},
    {57637, "編集(&E)", "画像へ貼り付け(&P)\tCtrl+V"},
    {32854, "編集(&E)", "画像の新規作成貼り付け(&N)\tCtrl+B"},
    {32774, "イメージ(&I)", "減色設定(&R)...\tCtrl+R"},
    {32775, "イメージ(&I)", "現在の設定で減色(&N)\tShift+Ctrl+R"},
    {32868, "イメージ(&I)", "ファイルサイズ制限減色(&E)..."},
    {32866, "イメージ(&I)", "色調調整(&J)..."},
    {32777, "イメージ(&I) > アルファチャンネル(&A)", "アルファチャンネルを作成(&N)..."},
    {32778, "イメージ(&I) > アルファチャンネル(&A)", "アルファチャンネルを破棄(&D)"},
    {32779, "イメージ(&I) > アルファチャンネル(&A)", "アルファチャンネルの読み込み(&L)..."},
    {32780, "イメージ(&I) > アルファチャンネル(&A)", "アルファ値を修正(&F)..."},
    {32781, "イメージ(&I) > ミップマップ(&M)", "ミップマップを作成(&M)..."},
    {32782, "イメージ(&I) > ミップマップ(&M)", "ミップマップを破棄(&K)"},
    {32873, "イメージ(&I)", "スケーリング(&L)..."},
    {32881, "イメージ(&I)", "画像サイズ(&S)..."},
    {32874, "イメージ(&I) > 回転/反転(&O)", "右90°回転(&R)"},
    {32875, "イメージ(&I) > 回転/反転(&O)", "左90°回転(&L)"},
    {32876, "イメージ(&I) > 回転/反転(&O)", "180°回転(&U)"},
    {32879, "イメージ(&I) > 回転/反転(&O)", "回転角度を指定(&A)..."},
    {32877, "イメージ(&I) > 回転/反転(&O)", "左右反転(&H)"},
    {32878, "イメージ(&I) > 回転/反転(&O)", "上下反転(&V)"},
    {32872, "イメージ(&I)", "画像シフト(&F)..."},
    {32843, "イメージ(&I) > 画像変換(&V)", "ダイレクトカラーに変換(&D)"},
    {32844, "イメージ(&I) > 画像変換(&V)", "グルーピング画像に変換(&G)"},
    {32867, "イメージ(&I) > 画像変換(&V)", "スウィズル(&S)..."},
    {32870, "イメージ(&I) > 画像変換(&V)", "コンプレックス合成(&P)..."},
    {32880, "イメージ(&I) > 画像変換(&V)", "完全透明境界カラー拡張(&X)..."},
    {32882, "イメージ(&I) > 画像変換(&V)", "完全透明部分の色統一(&U)"},
    {32883, "イメージ(&I) > 画像変換(&V)", "クロマキー(&C)"},
    {32772, "イメージ(&I)", "重要領域を全て削除(&X)"},
    {32783, "イメージ(&I)", "ＲＧＢ表示(&X)\tCtrl+1"},
    {32784, "イメージ(&I)", "アルファ表示(&Y)\tCtrl+2"},
    {32785, "イメージ(&I)", "ブレンド表示(&Z)\tCtrl+3"},
    {32787, "イメージ(&I) > ブレンドアルゴリズム(&H)", "αブレンド(&B)"},
    {32788, "イメージ(&I) > ブレンドアルゴリズム(&H)", "加算(&A)"},
    {32789, "イメージ(&I) > ブレンドアルゴリズム(&H)", "減算(&S)"},
    {32790, "イメージ(&I) > ブレンドアルゴリズム(&H)", "乗算(&M)"},
    {32791, "イメージ(&I)", "バイリニアで表示(&T)\tCtrl+4"},
    {32793, "イメージ(&I) > 表示ミップマップレベル(&V)", "全て(&A)"},
    {32794, "イメージ(&I) > 表示ミップマップレベル(&V)", "レベル0（オリジナル） (&0)"},
    {32795, "イメージ(&I) > 表示ミップマップレベル(&V)", "レベル1（1/2） (&1)"},
    {32796, "イメージ(&I) > 表示ミップマップレベル(&V)", "レベル2（1/4） (&2)"},
    {32797, "イメージ(&I) > 表示ミップマップレベル(&V)", "レベル3（1/8） (&3)"},
    {32798, "イメージ(&I) > 表示ミップマップレベル(&V)", "レベル4（1/16） (&4)"},
    {32799, "イメージ(&I) > 表示ミップマップレベル(&V)", "レベル5（1/32） (&5)"},
    {32800, "イメージ(&I) > 表示ミップマップレベル(&V)", "レベル6（1/64） (&6)"},
    {32801, "イメージ(&I) > 表示ミップマップレベル(&V)", "レベル7（1/128） (&7)"},
    {32802, "イメージ(&I) > 表示ミップマップレベル(&V)", "レベル8（1/256） (&8)"},
    {32803, "イメージ(&I) > 表示ミップマップレベル(&V)", "レベル9（1/512） (&9)"},
    {32804, "パレット(&P)", "選択カラーの色調調整(&E)..."},
    {32805, "パレット(&P)", "選択カラーの色変更(&M)..."},
    {32806, "パレット(&P)", "グラデーション(&G)..."},
    {32807, "パレット(&P)", "ソート(&R)..."},
    {32809, "パレット(&P)", "選択カラーをコピー(&C)\tShift+Ctrl+C"},
    {32812, "パレット(&P)", "パレットカラーを貼り付け(&P)\tShift+Ctrl+V"},
    {32859, "パレット(&P)", "パレットバンクの読み込み(&Y)..."},
    {32860, "パレット(&P)", "パレットバンクの保存(&H)..."},
    {32845, "パレット(&P)", "パレットカラーを全て選択(&A)\tShift+Ctrl+A"},
    {32846, "パレット(&P)", "選択を反転(&V)\tShift+Ctrl+I"},
    {32847, "パレット(&P)", "未使用カラーを選択(&U)\tShift+Ctrl+U"},
    {32853, "パレット(&P)", "同じ色を選択(&F)\tShift+Ctrl+F"},
    {32848, "パレット(&P)", "選択カラーを削除(&D)"},
    {32849, "パレット(&P)", "パレットカラーの並びを反転(&N)"},
    {32850, "パレット(&P)", "ローテートシフト(&T)..."},
    {32851, "パレット(&P)", "重複カラーの統一(&J)..."},
    {32817, "パレット(&P)", "パレットカラー数の変更(&H)..."},
    {32841, "パレット(&P)", "現在のパレットバンクを削除(&K)"},
    {32813, "パレット(&P)", "パレットバンク数の変更(&L)..."},
    {32814, "パレット(&P)", "ＲＧＢ表示(&X)\tShift+Ctrl+1"},
    {32815, "パレット(&P)", "アルファ表示(&Y)\tShift+Ctrl+2"},
    {32816, "パレット(&P)", "ＲＧＢ／Ａ表示(&Z)\tShift+Ctrl+3"},
    {32831, "表示(&V) > ﾂｰﾙ ﾊﾞｰ(&T)", "ファイル(&F)"},
    {32832, "表示(&V) > ﾂｰﾙ ﾊﾞｰ(&T)", "編集(&E)"},
    {32833, "表示(&V) > ﾂｰﾙ ﾊﾞｰ(&T)", "イメージ(&I)"},
    {32834, "表示(&V) > ﾂｰﾙ ﾊﾞｰ(&T)", "パレット(&P)"},
    {32835, "表示(&V) > ﾂｰﾙ ﾊﾞｰ(&T)", "表示(&V)"},
    {59393, "表示(&V)", "ｽﾃｰﾀｽ ﾊﾞｰ(&S)"},
    {32819, "表示(&V)", "ツールウィンドウ(&L)"},
    {32820, "表示(&V)", "パレットウィンドウ(&P)"},
    {32821, "表示(&V)", "情報ウィンドウ(&J)"},
    {32822, "表示(&V)", "ズームイン(&I)\tCtrl++"},
    {32823, "表示(&V)", "ズームアウト(&O)\tCtrl+-"},
    {32824, "表示(&V)", "表示等倍(&N)\tCtrl+0"},
    {32825, "表示(&V)", "倍率を指定する(&B)..."},
    {32826, "表示(&V)", "ウィンドウに合わせる(&F)"},
    {32827, "表示(&V)", "画像サイズに合わせる(&Z)"},
    {32840, "表示(&V)", "グリッドを表示する(&G)\tCtrl+G"},
    {32852, "表示(&V)", "画像情報(&W)...\tCtrl+I"},
    {32771, "その他(&M)", "環境設定(&K)..."},
    {32858, "その他(&M)", "プラグイン一覧(&P)..."},
    {57648, "ｳｨﾝﾄﾞｳ(&W)", "マルチビューを開く(&M)"},
    {32857, "ｳｨﾝﾄﾞｳ(&W)", "マルチビューを閉じる(&X)"},
    {57650, "ｳｨﾝﾄﾞｳ(&W)", "重ねて表示(&C)"},
    {57651, "ｳｨﾝﾄﾞｳ(&W)", "並べて表示(&T)"},
    {57649, "ｳｨﾝﾄﾞｳ(&W)", "ｱｲｺﾝの整列(&A)"},
    {32828, "ｳｨﾝﾄﾞｳ(&W)", "全て最小化(&N)"},
    {32829, "ｳｨﾝﾄﾞｳ(&W)", "全て元のサイズに戻す(&R)"},
    {32830, "ｳｨﾝﾄﾞｳ(&W)", "全て閉じる(&L)"},
    {32839, "ｳｨﾝﾄﾞｳ(&W)", "保存せずに全て閉じる(&S)"},
    {57666, "ﾍﾙﾌﾟ(&H)", "目次(&C)"},
    {57664, "ﾍﾙﾌﾟ(&H)", "ﾊﾞｰｼﾞｮﾝ情報(&A)..."},
};

// An item as Walk flattens it. The path is built in the same form as Expected::path, so rows
// compare as plain strings.
struct Flat {
  int id;
  std::string path;
  std::string text;
};

// Items of a table in order with their popup path; checks the nesting on the way.
std::vector<Flat> Walk(std::span<const MenuEntry> table) {
  std::vector<Flat> out;
  // Texts of the popups open at this point, outermost first. Popup pushes and End pops, so the
  // stack depth is the current nesting depth.
  std::vector<std::string> stack;
  for (const MenuEntry& e : table) {
    switch (e.kind) {
      case MenuKind::Popup: stack.emplace_back(e.text); break;
      case MenuKind::End:
        // An End with no open popup is reported and then skipped, so pop_back never runs on an
        // empty vector.
        EXPECT_FALSE(stack.empty()) << "unbalanced end";
        if (!stack.empty()) stack.pop_back();
        break;
      case MenuKind::Separator: EXPECT_FALSE(stack.empty()) << "separator on the menu bar"; break;
      case MenuKind::Item: {
        EXPECT_FALSE(stack.empty()) << "item on the menu bar: " << e.text;
        std::string path;
        // Joins the open popups with " > ". An item one submenu deep gets "outer > inner", with no
        // separator before the first name.
        for (const auto& s : stack) path += (path.empty() ? "" : " > ") + s;
        // Only Item entries are collected. Popups feed the paths, and separators are only checked
        // for position.
        out.push_back({e.id, path, e.text});
        break;
      }
    }
  }
  // Every popup opened in the table must be closed by its own End before the table ends.
  EXPECT_TRUE(stack.empty()) << "popup left open";
  return out;
}

TEST(MenuTable, MainMenuItemsInOrderWithTextsAndPlaces) {
  const std::vector<Flat> items = Walk(MainMenu());
  // ASSERT stops here on a count mismatch, so the loop below never indexes kMain out of range.
  // Neither side counts separators.
  ASSERT_EQ(items.size(), std::size(kMain));
  for (size_t i = 0; i < items.size(); ++i) {
    // Each failure in the loop carries the expected text, which identifies the row that differs.
    SCOPED_TRACE(kMain[i].text);
    EXPECT_EQ(items[i].id, kMain[i].id);
    EXPECT_EQ(items[i].path, kMain[i].path);
    EXPECT_EQ(items[i].text, kMain[i].text);
  }
}

TEST(MenuTable, SeparatorsOnlyBetweenItems) {
  for (auto table : {MainMenu(), ContextMenus()}) {
    // prev starts as Popup, so a separator as the very first entry counts as first in a popup.
    // prev follows every kind, End included, so a separator right after a closed submenu is
    // allowed.
    MenuKind prev = MenuKind::Popup;
    for (const MenuEntry& e : table) {
      if (e.kind == MenuKind::Separator) {
        EXPECT_NE(prev, MenuKind::Popup) << "separator first in a popup";
        EXPECT_NE(prev, MenuKind::Separator) << "two separators";
      }
      if (e.kind == MenuKind::End) {
        EXPECT_NE(prev, MenuKind::Separator) << "separator last in a popup";
      }
      prev = e.kind;
    }
  }
}

TEST(MenuTable, LabelShortcutAndLookup) {
  struct Case {
    int id;
    const char* label;
    const char* shortcut;
    MenuCheck check;
  };
  // MenuLabel drops the tab and shortcut and MenuShortcut keeps only the part after the tab. For
  // example, "名前を付けて保存(&A)...\tShift+Ctrl+S" gives the label "名前を付けて保存(&A)..." and the shortcut
  // "Shift+Ctrl+S". Shortcuts ending in '+' and '-' are included. CMD_LEVEL_0 + 3 works because
  // the level ids are consecutive: 32794 + 3 = 32797. An item without a tab has an empty shortcut.
  const Case cases[] = {
      {CMD_FILE_SAVE_AS, "名前を付けて保存(&A)...", "Shift+Ctrl+S", MenuCheck::None},
      {CMD_ZOOM_IN, "ズームイン(&I)", "Ctrl++", MenuCheck::None},
      {CMD_ZOOM_OUT, "ズームアウト(&O)", "Ctrl+-", MenuCheck::None},
      {CMD_PAL_VIEW_RGBA, "ＲＧＢ／Ａ表示(&Z)", "Shift+Ctrl+3", MenuCheck::Radio},
      {CMD_VIEW_GRID, "グリッドを表示する(&G)", "Ctrl+G", MenuCheck::Toggle},
      {CMD_LEVEL_0 + 3, "レベル3（1/8） (&3)", "", MenuCheck::Radio},
      {CMD_BATCH, "一括変換(&B)...", "", MenuCheck::None},
      {CMD_BACKGROUND, "背景の設定(&G)...", "", MenuCheck::None},  // context menu only
  };
  for (const Case& c : cases) {
    // FindMenuItem searches the context menus as well as the main menu. CMD_BACKGROUND is found
    // there.
    const MenuEntry* e = FindMenuItem(c.id);
    ASSERT_NE(e, nullptr) << c.id;
    EXPECT_EQ(MenuLabel(e->text), c.label);
    EXPECT_EQ(MenuShortcut(e->text), c.shortcut);
    EXPECT_EQ(e->check, c.check) << c.id;
  }
  // Ids that no table holds as an Item give nullptr.
  EXPECT_EQ(FindMenuItem(CMD_VIEW_HIDDEN), nullptr);
  EXPECT_EQ(FindMenuItem(CMD_PAL_SELECT_PEN), nullptr);
}

// Both tables are walked together. A shortcut may appear twice only on the same id, as when a
// command sits in the main menu and in a context popup. An id must carry the same full text
// everywhere it appears.
TEST(MenuTable, ShortcutsAreUniqueAndEveryIdHasOneText) {
  std::map<std::string, int> byShortcut;
  std::map<int, std::string> byId;
  for (auto table : {MainMenu(), ContextMenus()}) {
    for (const Flat& f : Walk(table)) {
      const std::string sc(MenuShortcut(f.text));
      if (!sc.empty()) {
        // emplace keeps the first entry, so it->second is the id that claimed the shortcut first
        // and is the one named in the failure.
        auto [it, fresh] = byShortcut.emplace(sc, f.id);
        EXPECT_TRUE(fresh || it->second == f.id) << sc << " on " << it->second << " and " << f.id;
      }
      auto [it, fresh] = byId.emplace(f.id, f.text);
      EXPECT_TRUE(fresh || it->second == f.text) << f.id << " has two texts";
    }
  }
}

// rfind(prefix, 0) == 0 tests whether the path starts with the popup's name. Items in submenus of
// a context popup are therefore counted for it too.
TEST(MenuTable, ContextPopupsHoldTheirCommands) {
  const std::vector<Flat> items = Walk(ContextMenus());
  std::set<int> image, palette;
  for (const Flat& f : items) {
    if (f.path.rfind("イメージ用", 0) == 0) image.insert(f.id);
    if (f.path.rfind("パレット用", 0) == 0) palette.insert(f.id);
  }
  // The list holds 32865, which kMain does not hold. The image popup therefore has at least one
  // command that the main menu lacks.
  for (int id : {32774, 32775, 32868, 57634, 32866, 32777, 32778, 32779, 32780, 32781, 32782, 32873, 32881,
                 32874, 32875, 32876, 32877, 32878, 32879, 32872, 32843, 32844, 32867, 32870, 32880, 32882,
                 32883, 32772, 32783, 32784, 32785, 32787, 32788, 32789, 32790, 32791, 32865, 32852})
    EXPECT_TRUE(image.count(id)) << id;
  // The palette popup carries every command of the palette menu.
  for (const Flat& f : Walk(MainMenu()))
    if (f.path == "パレット(&P)") {
      // Only main-menu items whose path is exactly the palette popup are required here. Items in
      // submenus of that popup would not be.
      EXPECT_TRUE(palette.count(f.id)) << f.id;
    }
  // The first popup is the image one.
  ASSERT_FALSE(ContextMenus().empty());
  // Entry 0 of the context table is the Popup entry itself. Its text has no accelerator, unlike
  // the menu-bar popups.
  EXPECT_STREQ(ContextMenus()[0].text, "イメージ用");
}

// The index is zero-based and the shown number starts at 1. Index 9 shows "10" with the
// accelerator on its 0 ("1&0"). An '&' in the path is doubled so it shows literally instead of
// marking an accelerator.
TEST(MenuTable, RecentFileTexts) {
  EXPECT_EQ(RecentFileMenuText(0, "/tmp/a.png"), "&1 /tmp/a.png");
  EXPECT_EQ(RecentFileMenuText(8, "b"), "&9 b");
  EXPECT_EQ(RecentFileMenuText(9, "/x/R&D.png"), "1&0 /x/R&&D.png");
}

// Levels 0 to 9 map to ids 32794 to 32803 (32794 + 9 = 32803), and the all-levels command maps to
// 100. Any other id gives -1. CommandOfLevel inverts the mapping and gives CMD_NONE for a level
// such as 10 that has no command.
TEST(MenuTable, LevelCommands) {
  EXPECT_EQ(LevelOfCommand(CMD_LEVEL_ALL), 100);
  EXPECT_EQ(LevelOfCommand(32794), 0);
  EXPECT_EQ(LevelOfCommand(32803), 9);
  EXPECT_EQ(LevelOfCommand(32804), -1);
  EXPECT_EQ(CommandOfLevel(9), 32803);
  EXPECT_EQ(CommandOfLevel(100), 32793);
  EXPECT_EQ(CommandOfLevel(10), CMD_NONE);
}

}  // namespace
