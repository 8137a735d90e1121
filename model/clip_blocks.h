// The clipboard and drag-and-drop blocks: the palette block (chosen colours or a whole bank),
// the image block of one level, the image-content block (a level with its bank) and the 8- or
// 24-bit device-independent bitmap, built from a content and read back into one.
//
// All values are little-endian 32-bit integers, colours R, G, B, A. The bytes a block counts
// but never fills are zero. Readers check every count and size against the limits of a
// content and the bytes that remain, and leave their output untouched when they refuse.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "model/col_sel.h"
#include "model/rgba.h"

class CImgInf;
class CPalDatIf;

using ClipBytes = std::vector<uint8_t>;

// Clipboard kinds.
enum ClipKind : int32_t {
  CLIPK_NONE = 0,
  CLIPK_PALCOL = 1,    // palette block: chosen colours of one bank
  CLIPK_PALBNK = 2,    // palette block: one whole bank
  CLIPK_DIB = 3,       // device-independent bitmap
  CLIPK_IMGINF = 4,    // image-content block
  CLIPK_ANYIMAGE = 6,  // query only: kind 4 when there is one, else kind 3
};

// Names of the formats on the system clipboard. The bitmap's name is ours; the desktop
// program maps it to the system's own bitmap format.
inline constexpr char kClipFmtPalCol[] = "Quovo_PalCol";
inline constexpr char kClipFmtPalBnk[] = "Quovo_PalBnk";
inline constexpr char kClipFmtImgInf[] = "Quovo_ImgInf";
inline constexpr char kClipFmtDib[] = "DIB";
const char* ClipFormatName(int kind);

inline constexpr uint32_t kImgInfHeaderSize = 16;
inline constexpr uint32_t kPalBlockFixed = 20;  // size = 4 n + 20
inline constexpr uint32_t kImgBlockFixed = 28;  // size = pixel bytes + 28

// A palette block as read: the alpha flag of its source, its bank number and its colours.
struct PalBlock {
  bool alpha = false;
  int32_t bank = 0;
  std::vector<RGBA> colours;
};

// Palette block of a bank: the selected entries below the colour count in ascending order, or
// every entry without a selection. Without the content's alpha flag each colour's alpha is
// the opaque alpha value. False (and `out` empty) when no colour would be written.
bool BuildPalBlock(const CImgInf& img, int bank, const CColSel* sel, ClipBytes& out);
// Image block of one level; direct pixels of a content without alpha carry the opaque alpha.
bool BuildImgBlock(const CImgInf& img, int level, ClipBytes& out);
// Image-content block of (level, bank): header, the whole bank for a palette level, the level.
bool BuildImgInfBlock(const CImgInf& img, int level, int bank, ClipBytes& out);
// Bitmap (info header, colour table, bottom-up rows) of (level, bank): 8 bits per pixel for a
// palette level, 24 for a direct one.
bool BuildDib(const CImgInf& img, int level, int bank, ClipBytes& out);
// Row length of a bitmap row: rounded up to four bytes.
uint64_t DibStride(int width, int bitCount);

// Reads a palette block of `length` bytes (the holder may be larger than the block).
bool ReadPalBlock(const uint8_t* bytes, size_t length, PalBlock& out);
// Reads an image-content block into `img` (cleared first). `img` is left as it was when the
// block is refused.
bool ReadImgInfBlock(const uint8_t* bytes, size_t length, CImgInf& img);

// The colour written for a block colour: with the content's alpha flag the alpha comes from
// the block when the block carries alpha, else it is the opaque alpha value; without the flag
// the entry keeps its alpha.
RGBA PastedColour(RGBA blockColour, bool blockAlpha, bool docAlpha, RGBA old);
// Writes the block's colours into entries first, first + 1, ... while below the bank's colour
// count; returns how many were written.
int WritePalBlock(const PalBlock& block, bool docAlpha, CPalDatIf& bank, int first);
