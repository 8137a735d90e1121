// Texts of the image views: the window title, the status text of the information window, the
// information window's fields, the level list and the image-information dialog.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "model/img_inf.h"

// Window title: "更新：" when modified, the display title, " @ ", "<zoom>% ", "<w>*<h> " (the
// layout size at 100 %), then "PAL[<n>色:RGB]" / "PAL[<n>色:RGBA]" for a palette image (n =
// the shown bank's colour count), "RGBA" / "RGB" for a direct image, and " #<viewNo>" when
// the document has more than one view. Example: "更新：x.png @ 100% 8*8 PAL[16色:RGBA] #2".
std::string ViewTitle(const std::string& dispTitle, bool modified, int zoom, const CImgInf& img, int level,
                      int bank, int viewNo, int viewCount);

// Status text: "MMﾚﾍﾞﾙ：<level>/<last level>\n" when `levelUnderCursor` >= 0, then "RGBA"/"RGB"
// or "PAL:<n>:RGBA"/"PAL:<n>:RGB", "\n", and for a palette image "BNK:<bank>/<last bank>".
std::string ViewStatusText(const CImgInf& img, int bank, int levelUnderCursor);

// Information window values: "%3d (%02X)" for 0..255, "%4d (%04X)" for 0..9998, else blank.
std::string InfoByteText(int value);
std::string InfoCoordText(int value);

// The information window's fields for the pixel under the pointer.
struct InfoFields {
  std::string r, g, b, a, index;  // colour (a only with alpha, index only for a palette image)
  std::string x, y, w, h;         // position in level pixels and the level's size
};
// Fields for level position (x, y) of `level`, read through `bank`; all blank when the level
// does not exist. Positions outside the level keep x, y, w, h and blank the colour.
InfoFields ViewInfoFields(const CImgInf& img, int level, int bank, int x, int y);
// Fields for palette entry `entry` of `bank` under the pointer in the palette window: its index
// and colour (alpha only with an alpha channel); blank when the entry does not exist.
InfoFields PaletteEntryInfoFields(const CImgInf& img, int bank, int entry);

// Level list of the child frame's tool bar: "全て", then "レベル0（オリジナル）" .. one entry
// per existing level.
std::vector<std::string> LevelListTexts(const CImgInf& img);

// The image-information dialog ("画像情報").
struct ImageInfoTexts {
  bool valid = false;   // false: only `noImage` is shown
  std::string noImage;  // "画像が存在しません"
  std::string title;    // display title with "更新：" when modified
  std::string path;
  std::string size;            // "幅:%d (%04X)  ×  高さ:%d (%04X)" of level 0
  std::string type;            // "ダイレクトカラー  (RGBA)" etc. or "インデックスカラー"
  std::string levels;          // "レベル%d (全%d枚)"
  std::string levelSizes[10];  // "%d (%04X) × %d (%04X)" per existing level, else empty
  std::string colours;         // "%d (%X) 色" distinct colours
  std::string regions;         // "%d個"
  // Palette image only (empty otherwise).
  std::string palColours;  // "%d (%02X) 色  (RGBA)" of bank 0
  std::string banks;       // "%dバンク"
  std::string unused;      // "%d (%02X) 色" entries of bank 0 no pixel uses
};
ImageInfoTexts MakeImageInfoTexts(const CImgInf& img, const std::string& dispTitle, bool modified,
                                  const std::string& path);
