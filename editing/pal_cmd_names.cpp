// Resource texts of the palette and clipboard commands and the strings of palette editing.
#include "editing/pal_cmd_names.h"

#include <map>

std::string PalCommandText(int id) {
  // The map is built once, on the first call. Each text is the menu text and the short name,
  // separated by a newline, and the short name names the history record.
  static const std::map<int, const char*> texts = {
      {ID_PAL_TONEADJUST, "選択カラーの色調調整(&E)...\n選択カラーの色調調整"},
      {ID_PAL_CHANGECOL, "選択カラーの色変更(&M)...\n選択カラーの色変更"},
      {ID_PAL_GRADIENT, "グラデーション(&G)...\nグラデーション"},
      {ID_PAL_SORT, "ソート(&R)...\nソート"},
      {ID_PAL_COPYCOL, "選択カラーをコピー(&C)\tShift+Ctrl+C\n選択カラーをコピー"},
      {ID_PAL_PASTECOL, "パレットカラーを貼り付け(&P)\tShift+Ctrl+V\nパレットカラーを貼り付け"},
      {ID_PAL_BANKNUM, "パレットバンク数の変更(&L)...\nパレットバンク数の変更"},
      {ID_PAL_COLNUM, "パレットカラー数の変更(&H)...\nパレットカラー数の変更"},
      {ID_PAL_DELBANK, "現在のパレットバンクを削除(&K)\n現在のパレットバンクを削除"},
      {ID_PAL_DELCOL, "選択カラーを削除(&D)\n選択カラーを削除"},
      {ID_PAL_REVERSE, "パレットカラーの並びを反転(&N)\nパレットカラーの並びを反転"},
      {ID_PAL_ROTATE, "ローテートシフト(&T)...\nローテートシフト"},
      {ID_PAL_UNIFY, "重複カラーの統一(&J)...\n重複カラーの統一"},
      {ID_PAL_LOADBANK, "パレットバンクの読み込み(&Y)...\nパレットバンクの読み込み"},
      {ID_PAL_SAVEBANK, "パレットバンクの保存(&H)...\nパレットバンクの保存"},
      {ID_IMG_COPY, "画像をｺﾋﾟｰしてｸﾘｯﾌﾟﾎﾞｰﾄﾞに保存\nｺﾋﾟｰ"},
      {ID_IMG_PASTE, "ｸﾘｯﾌﾟﾎﾞｰﾄﾞの内容を画像内へ貼り付け\n画像に貼り付け"},
  };
  const auto it = texts.find(id);
  // Unknown ids give an empty string, which callers pass on as a record name or message.
  return it == texts.end() ? std::string() : it->second;
}

std::string PalString(int id) {
  // The entries holding %d or %02X are printf formats; PalCountText passes IDS_PAL_COUNT_FMT to
  // snprintf with one int.
  static const std::map<int, const char*> strings = {
      {IDS_PAL_COLNUM_RANGE_BANK, "「パレットバンク数」は 1 ～ %d の範囲に設定して下さい"},
      {IDS_PAL_REPLACE_RANGE, "「置き換えるインデックス番号」は 0 ～ %d の範囲に設定して下さい"},
      {IDS_PAL_COUNT_FMT, "%d色"},
      {IDS_PAL_NONE, "無し"},
      {IDS_PAL_COLNUM_RANGE, "「パレットカラー数の指定」は 1 ～ %d の範囲に設定して下さい"},
      {IDS_PAL_DROPCOPY, "パレットカラーのコピー"},
      {IDS_PAL_MOVECOL, "パレットカラーの移動"},
      {IDS_BANK_INSERTCOPY, "パレットバンクの挿入コピー"},
      {IDS_BANK_OVERWRITE, "パレットバンクの上書きコピー"},
      {IDS_BANK_MOVE, "パレットバンクの移動"},
      {IDS_PAL_SELINFO, "□:%d (%02X)"},
      {IDS_PAL_CHANGECOL, "パレットカラーの変更"},
      {IDS_PAL_NODUPLICATE, "重複カラーはありませんでした"},
      {IDS_BANK_LOADTITLE, "パレットバンクの読み込み"},
      {IDS_BANK_NOPALETTE, "読み込んだファイルにはパレットが存在しないので処理を中止します"},
      {IDS_BANK_SAVETITLE, "パレットバンクの保存"},
  };
  const auto it = strings.find(id);
  return it == strings.end() ? std::string() : it->second;
}
