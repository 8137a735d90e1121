// Clipboard blocks: building them from a content and reading them back.
#include "model/clip_blocks.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "model/default_colour.h"
#include "model/img_inf.h"
#include "platform/checked_math.h"

namespace {

// Reads four bytes as a little-endian unsigned value; the byte at p is the lowest, so the bytes 01
// 02 00 00 give 0x201 = 513.
uint32_t GetU32(const uint8_t* p) {
  return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}
// Writes v as four little-endian bytes, the inverse of GetU32, so a block reads back on any host
// byte order.
void PutU32(uint8_t* p, uint32_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
  p[2] = uint8_t(v >> 16);
  p[3] = uint8_t(v >> 24);
}
void PutU16(uint8_t* p, uint16_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
}

// Appends a zeroed area of n bytes and returns its offset.
size_t Grow(ClipBytes& out, size_t n) {
  const size_t at = out.size();
  out.resize(at + n, 0);
  return at;
}

// Entries a palette block of the bank holds.
std::vector<int> BlockEntries(const CPalDatIf& bank, const CColSel* sel) {
  std::vector<int> entries;
  const int n = std::min(bank.m_nColNum, bank.Capacity());
  for (int i = 0; i < n; ++i)
    if (!sel || sel->IsSelected(i)) entries.push_back(i);
  return entries;
}

// Layout: size, alpha flag, bank number and entry count (16 bytes), four bytes per colour, then
// four zero bytes; with 3 entries the size is 3 * 4 + 20 = 32.
void AppendPalBlock(const CImgInf& img, const CPalDatIf& bank, int bankNo, const std::vector<int>& entries,
                    ClipBytes& out) {
  const uint32_t size = uint32_t(entries.size()) * 4 + kPalBlockFixed;
  const size_t at = Grow(out, size);
  uint8_t* p = out.data() + at;
  PutU32(p, size);
  PutU32(p + 4, img.HasAlpha() ? 1 : 0);
  PutU32(p + 8, uint32_t(bankNo));
  PutU32(p + 12, uint32_t(entries.size()));
  const uint8_t opaque = OpaqueAlpha();
  for (size_t k = 0; k < entries.size(); ++k) {
    RGBA c = bank.m_pCol[entries[k]];
    // Without the content's alpha flag, each copied colour gets the opaque alpha value, so the
    // block never carries stale alpha.
    if (!img.HasAlpha()) c.a = opaque;
    std::memcpy(p + 16 + 4 * k, &c, 4);
  }
}

// Layout: size, alpha flag, index, type, width and height (24 bytes), the pixel bytes, then four
// zero bytes. It fails, writing nothing, when the plane's byte count disagrees with its pixels
// times the cell size, or when the total does not fit the 32-bit size field.
bool AppendImgBlock(const CImgInf& img, const CImgDatIf& plane, ClipBytes& out) {
  const uint64_t pixels = uint64_t(plane.m_nSize);
  if (pixels != plane.PixelCount() * uint64_t(plane.CellSize())) return false;
  const auto size = checked::Add(pixels, kImgBlockFixed);
  if (!size || *size > 0xFFFFFFFFu) return false;
  const size_t at = Grow(out, size_t(*size));
  uint8_t* p = out.data() + at;
  PutU32(p, uint32_t(*size));
  PutU32(p + 4, img.HasAlpha() ? 1 : 0);
  PutU32(p + 8, uint32_t(plane.m_nIndex));
  PutU32(p + 12, uint32_t(plane.m_nType));
  PutU32(p + 16, uint32_t(plane.m_nWidth));
  PutU32(p + 20, uint32_t(plane.m_nHeight));
  std::memcpy(p + 24, plane.m_pData, size_t(pixels));
  // Direct cells are written as four bytes with alpha last. Without the alpha flag, each alpha
  // byte is forced opaque after the copy.
  if (plane.m_nType == IMGTYPE_DIR && !img.HasAlpha()) {
    const uint8_t opaque = OpaqueAlpha();
    for (uint64_t i = 0; i < plane.PixelCount(); ++i) p[24 + i * 4 + 3] = opaque;
  }
  return true;
}

// Structural view of one palette block inside `length` bytes.
struct PalView {
  uint32_t size = 0;
  bool alpha = false;
  int32_t bank = 0;
  uint32_t count = 0;
  const uint8_t* colours = nullptr;
};

// Fills v from the first 16 bytes and accepts only 1 to kMaxColours colours. The size is compared
// in 64 bits so that a huge count cannot wrap the product and slip under the stored size.
bool CheckPalBlock(const uint8_t* p, size_t length, PalView& v) {
  if (!p || length < 16) return false;
  v.size = GetU32(p);
  v.alpha = GetU32(p + 4) != 0;
  v.bank = int32_t(GetU32(p + 8));
  v.count = GetU32(p + 12);
  if (v.count < 1 || v.count > uint32_t(kMaxColours)) return false;
  // The size must cover the layout (colours and the four bytes after them) and lie inside
  // the bytes there are.
  if (uint64_t(v.size) < uint64_t(kPalBlockFixed) + 4 * uint64_t(v.count) || v.size > length) return false;
  v.colours = p + 16;
  return true;
}

struct ImgView {
  uint32_t size = 0;
  bool alpha = false;
  int32_t type = IMGTYPE_NONE;
  int32_t width = 0, height = 0;
  int32_t bytes = 0;
  const uint8_t* cells = nullptr;
};

// Only the direct and palette types are accepted. The plane's byte count comes from
// checked::PlaneBytes, so negative or overflowing dimensions are refused. As with palettes, the
// declared size must cover that count plus kImgBlockFixed and stay within length.
bool CheckImgBlock(const uint8_t* p, size_t length, ImgView& v) {
  if (!p || length < 24) return false;
  v.size = GetU32(p);
  v.alpha = GetU32(p + 4) != 0;
  v.type = int32_t(GetU32(p + 12));
  v.width = int32_t(GetU32(p + 16));
  v.height = int32_t(GetU32(p + 20));
  if (v.type != IMGTYPE_DIR && v.type != IMGTYPE_IDX) return false;
  const auto bytes = checked::PlaneBytes(v.width, v.height, CellSizeOf(v.type));
  if (!bytes || uint64_t(v.size) < uint64_t(kImgBlockFixed) + uint64_t(*bytes) || v.size > length)
    return false;
  v.bytes = *bytes;
  v.cells = p + 24;
  return true;
}

}  // namespace

// Only the four storable kinds have a name; CLIPK_NONE, the CLIPK_ANYIMAGE query and any other
// value give nullptr.
const char* ClipFormatName(int kind) {
  switch (kind) {
    case CLIPK_PALCOL: return kClipFmtPalCol;
    case CLIPK_PALBNK: return kClipFmtPalBnk;
    case CLIPK_DIB: return kClipFmtDib;
    case CLIPK_IMGINF: return kClipFmtImgInf;
    default: return nullptr;
  }
}

// out is cleared first, so on every failure it is left empty, including for a missing or invalid
// bank or a selection with no entry below the colour count.
bool BuildPalBlock(const CImgInf& img, int bank, const CColSel* sel, ClipBytes& out) {
  out.clear();
  const CPalDatIf* b = img.Pal(bank);
  if (!b || !b->IsValid()) return false;
  const std::vector<int> entries = BlockEntries(*b, sel);
  if (entries.empty()) return false;
  AppendPalBlock(img, *b, bank, entries, out);
  return true;
}

bool BuildImgBlock(const CImgInf& img, int level, ClipBytes& out) {
  out.clear();
  const CImgDatIf* p = img.Img(level);
  if (!p || !p->IsValid()) return false;
  // A refused plane may already have grown the buffer, so out is cleared again to keep failures
  // empty.
  if (!AppendImgBlock(img, *p, out)) {
    out.clear();
    return false;
  }
  return true;
}

// Header: size 16, the content flags, a level count of 1 and a bank count of 1 for a palette level
// or 0 for a direct one. The whole bank follows when there is one, then the level; ReadImgInfBlock
// expects banks before levels in the same order.
bool BuildImgInfBlock(const CImgInf& img, int level, int bank, ClipBytes& out) {
  out.clear();
  const CImgDatIf* p = img.Img(level);
  if (!p || !p->IsValid()) return false;
  const bool palette = p->m_nType == IMGTYPE_IDX;
  const CPalDatIf* b = palette ? img.Pal(bank) : nullptr;
  if (palette && (!b || !b->IsValid())) return false;
  const size_t at = Grow(out, kImgInfHeaderSize);
  PutU32(out.data() + at, kImgInfHeaderSize);
  PutU32(out.data() + at + 4, img.m_dwFlags);
  PutU32(out.data() + at + 8, 1);
  PutU32(out.data() + at + 12, palette ? 1 : 0);
  if (palette) AppendPalBlock(img, *b, bank, BlockEntries(*b, nullptr), out);
  if (!AppendImgBlock(img, *p, out)) {
    out.clear();
    return false;
  }
  return true;
}

// Bits per row are rounded up to bytes, then bytes are rounded up to a multiple of four. Width 5
// at 24 bits gives 15 bytes and a stride of 16; width 3 at 8 bits gives 3 and then 4. A negative
// width counts as 0.
uint64_t DibStride(int width, int bitCount) {
  return ((uint64_t(std::max(width, 0)) * uint64_t(bitCount) + 7) / 8 + 3) / 4 * 4;
}

bool BuildDib(const CImgInf& img, int level, int bank, ClipBytes& out) {
  out.clear();
  const CImgDatIf* p = img.Img(level);
  if (!p || !p->IsValid()) return false;
  const bool palette = p->m_nType == IMGTYPE_IDX;
  const CPalDatIf* b = palette ? img.Pal(bank) : nullptr;
  if (palette && (!b || !b->IsValid())) return false;
  // The colour table uses four bytes per entry. The bound below reserves 40 header bytes plus 1024
  // for the table, which is the most a 256-entry table needs.
  const int bits = palette ? 8 : 24;
  const int colours = palette ? std::min(b->m_nColNum, b->Capacity()) : 0;
  const uint64_t stride = DibStride(p->m_nWidth, bits);
  const auto image = checked::Mul(stride, uint64_t(p->m_nHeight));
  if (!image || *image > 0xFFFFFFFFu - 40 - 1024) return false;
  const uint64_t total = 40 + uint64_t(colours) * 4 + *image;
  out.assign(size_t(total), 0);
  uint8_t* h = out.data();
  // Info header: the header size, width, height, one plane, bits per pixel, compression 0, image
  // bytes and the used colour count. The other fields stay zero from assign.
  PutU32(h, 40);
  PutU32(h + 4, uint32_t(p->m_nWidth));
  PutU32(h + 8, uint32_t(p->m_nHeight));
  PutU16(h + 12, 1);
  PutU16(h + 14, uint16_t(bits));
  PutU32(h + 16, 0);
  PutU32(h + 20, uint32_t(*image));
  PutU32(h + 32, uint32_t(colours));
  uint8_t* table = h + 40;
  // Table entries are stored blue, green, red, with the fourth byte left zero, so the bank's alpha
  // is not carried.
  for (int i = 0; i < colours; ++i) {
    const RGBA c = b->m_pCol[i];
    table[i * 4] = c.b;
    table[i * 4 + 1] = c.g;
    table[i * 4 + 2] = c.r;
  }
  uint8_t* rows = table + size_t(colours) * 4;
  // Rows are stored bottom-up: source row y goes to stored row height - 1 - y, so row 0 ends up
  // last. Direct pixels are reordered from R, G, B to B, G, R, and their alpha is dropped.
  for (int y = 0; y < p->m_nHeight; ++y) {
    uint8_t* row = rows + size_t(p->m_nHeight - 1 - y) * stride;
    for (int x = 0; x < p->m_nWidth; ++x) {
      const uint8_t* c = p->Cell(x, y);
      if (palette) {
        row[x] = c[0];
      } else {
        row[x * 3] = c[2];
        row[x * 3 + 1] = c[1];
        row[x * 3 + 2] = c[0];
      }
    }
  }
  return true;
}

// out is changed only after the block passes CheckPalBlock; the colours are copied as raw R, G, B,
// A bytes.
bool ReadPalBlock(const uint8_t* bytes, size_t length, PalBlock& out) {
  PalView v;
  if (!CheckPalBlock(bytes, length, v)) return false;
  out.alpha = v.alpha;
  out.bank = v.bank;
  out.colours.resize(v.count);
  std::memcpy(out.colours.data(), v.colours, size_t(v.count) * 4);
  return true;
}

// Everything is built in a local content and moved into img only at the end, so every early false
// leaves img as it was. Flags other than IMGF_ALPHA are dropped.
bool ReadImgInfBlock(const uint8_t* bytes, size_t length, CImgInf& img) {
  if (!bytes || length < kImgInfHeaderSize || GetU32(bytes) != kImgInfHeaderSize) return false;
  const uint32_t flags = GetU32(bytes + 4);
  const uint32_t levels = GetU32(bytes + 8);
  const uint32_t banks = GetU32(bytes + 12);
  if (levels > uint32_t(kMaxLevels) || banks > uint32_t(kMaxBanks)) return false;
  const bool alpha = (flags & IMGF_ALPHA) != 0;
  const uint8_t opaque = OpaqueAlpha();

  CImgInf work;
  work.m_dwFlags = flags & IMGF_ALPHA;
  size_t at = kImgInfHeaderSize;
  for (uint32_t i = 0; i < banks; ++i) {
    PalView v;
    // CheckPalBlock bounds each block's size by the remaining length, so length - at never wraps,
    // and at moves on by the block's declared size, not by its minimum.
    if (!CheckPalBlock(bytes + at, length - at, v)) return false;
    CPalDatIf bank;
    if (!bank.Create(int(v.count))) return false;
    std::memcpy(bank.m_pCol, v.colours, size_t(v.count) * 4);
    // A block's alpha is kept only when both the content header and the block carry the alpha
    // flag; otherwise every alpha is set opaque.
    if (!(alpha && v.alpha)) bank.SetAlphaAll(opaque);
    work.m_aryPal.push_back(std::move(bank));
    at += v.size;
  }
  for (uint32_t i = 0; i < levels; ++i) {
    ImgView v;
    if (!CheckImgBlock(bytes + at, length - at, v)) return false;
    CImgDatIf plane;
    if (!plane.Create(v.type, v.width, v.height)) return false;
    std::memcpy(plane.m_pData, v.cells, size_t(v.bytes));
    if (v.type == IMGTYPE_DIR && !(alpha && v.alpha)) plane.SetAlphaAll(opaque);
    work.m_aryImg.push_back(std::move(plane));
    at += v.size;
  }
  // Renumber runs after all planes and banks are added, just before the result replaces img.
  work.Renumber();
  img = std::move(work);
  return true;
}

// Example: docAlpha true, blockAlpha false → the alpha becomes opaque. docAlpha false → the old
// entry's alpha stays whatever the block says. Red, green and blue always come from the block.
RGBA PastedColour(RGBA blockColour, bool blockAlpha, bool docAlpha, RGBA old) {
  RGBA c = blockColour;
  if (docAlpha)
    c.a = blockAlpha ? blockColour.a : OpaqueAlpha();
  else
    c.a = old.a;
  return c;
}

// Writing stops at the bank's usable end. With first 250, 256 usable entries and 10 block colours,
// only 6 are written and 6 is returned. An invalid bank or a negative first writes nothing.
int WritePalBlock(const PalBlock& block, bool docAlpha, CPalDatIf& bank, int first) {
  if (!bank.IsValid() || first < 0) return 0;
  const int end = std::min(bank.m_nColNum, bank.Capacity());
  int written = 0;
  for (size_t k = 0; k < block.colours.size() && first + int(k) < end; ++k, ++written) {
    RGBA& e = bank.m_pCol[first + int(k)];
    e = PastedColour(block.colours[k], block.alpha, docAlpha, e);
  }
  return written;
}
