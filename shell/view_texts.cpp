// Title, status, information-window and image-information texts of the image views.
#include "shell/view_texts.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>

#include "model/col_sel.h"

namespace {

// The attribute lets the compiler check the arguments against the format string.
std::string Fmt(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Fmt(const char* format, ...) {
  char buf[256];
  va_list args;
  va_start(args, format);
  const int n = std::vsnprintf(buf, sizeof buf, format, args);
  va_end(args);
  // vsnprintf returns the untruncated length, so n is capped at 255 to keep only what fits before
  // the terminator; a negative n (an encoding error) gives an empty string.
  return n < 0 ? std::string() : std::string(buf, std::min<size_t>(size_t(n), sizeof buf - 1));
}

bool IsPaletteImage(const CImgInf& img) {
  // Whether an image uses a palette is decided by level 0's type, and only when the image as a
  // whole is valid.
  return img.IsImgValid(IMG_ALL) && img.GetImgType(0) == IMGTYPE_IDX;
}

int ClampBank(const CImgInf& img, int bank) {
  return img.PalNum() > 0 ? std::clamp(bank, 0, img.PalNum() - 1) : 0;
}

const char* const kLevelNames[10] = {
    "レベル0（オリジナル）", "レベル1（1/2）",  "レベル2（1/4）",   "レベル3（1/8）",   "レベル4（1/16）",
    "レベル5（1/32）",       "レベル6（1/64）", "レベル7（1/128）", "レベル8（1/256）", "レベル9（1/512）",
};

}  // namespace

std::string ViewTitle(const std::string& dispTitle, bool modified, int zoom, const CImgInf& img, int level,
                      int bank, int viewNo, int viewCount) {
  std::string t;
  if (modified) t += "更新：";
  t += dispTitle;
  t += " @ ";
  t += Fmt("%d%% ", zoom);
  CRect r;
  const bool all = level == IMG_ALL;
  // The size is always taken at 100% zoom, whatever the view's zoom, and falls back to level 0
  // alone when the shown level or layout has no rectangle.
  if (!img.GetLevelRect(all ? IMG_ALL : level, 100, all, r)) img.GetLevelRect(0, 100, false, r);
  t += Fmt("%d*%d ", r.Width(), r.Height());
  if (IsPaletteImage(img)) {
    // The colour count comes from the clamped bank, so an out-of-range bank still names an
    // existing palette.
    t += Fmt("PAL[%d色:RGB%s]", img.GetColNum(ClampBank(img, bank)), img.HasAlpha() ? "A" : "");
  } else if (img.IsImgValid(IMG_ALL)) {
    t += img.HasAlpha() ? "RGBA" : "RGB";
  }
  // The view number is added only when the document has more than one view.
  if (viewCount > 1) t += Fmt(" #%d", viewNo);
  return t;
}

std::string ViewStatusText(const CImgInf& img, int bank, int levelUnderCursor) {
  std::string t;
  // A negative level under the cursor drops this line; the bank line is added only for palette
  // images.
  if (levelUnderCursor >= 0) t += Fmt("MMﾚﾍﾞﾙ：%d/%d\n", levelUnderCursor, img.ImgNum() - 1);
  const bool palette = IsPaletteImage(img);
  const char* channels = img.HasAlpha() ? "RGBA" : "RGB";
  const int b = ClampBank(img, bank);
  t += palette ? Fmt("PAL:%d:%s", img.GetColNum(b), channels) : std::string(channels);
  t += "\n";
  if (palette) t += Fmt("BNK:%d/%d", b, img.PalNum() - 1);
  return t;
}

std::string InfoByteText(int value) {
  // Values outside a byte give an empty text, so the field shows blank; 200 gives "200 (C8)".
  return value >= 0 && value <= 255 ? Fmt("%3d (%02X)", value, value) : "";
}
std::string InfoCoordText(int value) {
  return value >= 0 && value <= 9998 ? Fmt("%4d (%04X)", value, value) : "";
}

// Fields fill in stages: nothing for a missing or invalid level, then the coordinates and level
// size even for a point outside the level, then the colour only for a point inside it.
InfoFields ViewInfoFields(const CImgInf& img, int level, int bank, int x, int y) {
  InfoFields f;
  const CImgDatIf* plane = img.Img(level);
  if (!plane || !plane->IsValid()) return f;
  f.x = InfoCoordText(x);
  f.y = InfoCoordText(y);
  f.w = InfoCoordText(plane->m_nWidth);
  f.h = InfoCoordText(plane->m_nHeight);
  if (x < 0 || y < 0 || x >= plane->m_nWidth || y >= plane->m_nHeight) return f;
  const uint8_t* cell = plane->Cell(x, y);
  RGBA c{};
  if (plane->m_nType == IMGTYPE_IDX) {
    // The colour stored in the entry, as the view shows it, even past the colour count.
    const CPalDatIf* pal = img.PalNum() > 0 ? img.Pal(ClampBank(img, bank)) : nullptr;
    if (!pal || !pal->IsValid()) return f;
    // An index at or past the palette's capacity leaves the colour zeroed, while the index itself
    // is still shown.
    if (cell[0] < pal->Capacity()) c = pal->m_pCol[cell[0]];
    f.index = InfoByteText(cell[0]);
  } else {
    // A direct-colour cell is read as four bytes in r, g, b, a order.
    c = RGBA{cell[0], cell[1], cell[2], cell[3]};
  }
  f.r = InfoByteText(c.r);
  f.g = InfoByteText(c.g);
  f.b = InfoByteText(c.b);
  if (img.HasAlpha()) f.a = InfoByteText(c.a);
  return f;
}

InfoFields PaletteEntryInfoFields(const CImgInf& img, int bank, int entry) {
  InfoFields f;
  const CPalDatIf* pal = img.PalNum() > 0 ? img.Pal(ClampBank(img, bank)) : nullptr;
  // The entry is bounded by the palette's capacity, not its colour count.
  if (!pal || !pal->IsValid() || entry < 0 || entry >= pal->Capacity()) return f;
  const RGBA c = pal->m_pCol[entry];
  f.index = InfoByteText(entry);
  f.r = InfoByteText(c.r);
  f.g = InfoByteText(c.g);
  f.b = InfoByteText(c.b);
  if (img.HasAlpha()) f.a = InfoByteText(c.a);
  return f;
}

std::vector<std::string> LevelListTexts(const CImgInf& img) {
  // The all-levels item comes first, so list position i + 1 is level i.
  std::vector<std::string> list{"全て"};
  for (int i = 0; i < std::min(img.ImgNum(), kMaxLevels); ++i) list.emplace_back(kLevelNames[i]);
  return list;
}

ImageInfoTexts MakeImageInfoTexts(const CImgInf& img, const std::string& dispTitle, bool modified,
                                  const std::string& path) {
  ImageInfoTexts t;
  t.noImage = "画像が存在しません";
  t.title = (modified ? "更新：" : "") + dispTitle;
  t.path = path;
  // Without a valid image only the no-image text, title and path are filled, and valid stays
  // false.
  if (!img.IsImgValid(IMG_ALL)) return t;
  t.valid = true;
  const CImgDatIf& l0 = *img.Img(0);
  t.size = Fmt("幅:%d (%04X)  ×  高さ:%d (%04X)", l0.m_nWidth, l0.m_nWidth, l0.m_nHeight, l0.m_nHeight);
  const bool palette = l0.m_nType == IMGTYPE_IDX;
  const char* channels = img.HasAlpha() ? "  (RGBA)" : "  (RGB)";
  // The channel suffix goes on the type only for direct colour; palette images carry it on the
  // palette colour count instead.
  t.type = palette ? std::string("インデックスカラー") : std::string("ダイレクトカラー") + channels;
  t.levels = Fmt("レベル%d (全%d枚)", img.ImgNum() - 1, img.ImgNum());
  for (int i = 0; i < std::min(img.ImgNum(), kMaxLevels); ++i) {
    const CImgDatIf& p = *img.Img(i);
    t.levelSizes[i] = Fmt("%d (%04X) × %d (%04X)", p.m_nWidth, p.m_nWidth, p.m_nHeight, p.m_nHeight);
  }
  const int colours = img.CountColors();
  t.colours = Fmt("%d (%X) 色", colours, colours);
  t.regions = Fmt("%d個", img.m_impRct.Count());
  // The palette section needs bank 0 to be valid, and all of its counts use bank 0.
  if (palette && img.IsPalValid(0)) {
    const int n = img.GetColNum(0);
    t.palColours = Fmt("%d (%02X) 色", n, n) + channels;
    t.banks = Fmt("%dバンク", img.PalNum());
    CColSel used;
    img.MarkUsed(used);
    int unused = 0;
    // Counts the entries below bank 0's colour count that MarkUsed left unmarked.
    for (int i = 0; i < n; ++i)
      if (!used.IsSelected(i)) ++unused;
    t.unused = Fmt("%d (%02X) 色", unused, unused);
  }
  return t;
}
