// Fetching clipboard blocks and reading the image ones.
#include "editing/clip_data.h"

#include <cstdint>

#include "formats/dib_lib.h"
#include "model/img_inf.h"

bool CClipData::IsAvailable(const IClipboard& clip, int kind) {
  if (kind == CLIPK_ANYIMAGE) return IsAvailable(clip, CLIPK_IMGINF) || IsAvailable(clip, CLIPK_DIB);
  const char* name = ClipFormatName(kind);
  return name && clip.HasFormat(name);
}

bool CClipData::Fetch(const IClipboard& clip, int kind) {
  Clear();
  if (kind == CLIPK_ANYIMAGE) return Fetch(clip, CLIPK_IMGINF) || Fetch(clip, CLIPK_DIB);
  const char* name = ClipFormatName(kind);
  if (!name || !clip.HasFormat(name) || !clip.GetData(name, m_bytes) || m_bytes.empty()) {
    Clear();
    return false;
  }
  m_nKind = kind;
  return true;
}

void CClipData::Clear() {
  m_nKind = CLIPK_NONE;
  m_bytes.clear();
}

bool CClipData::ReadImage(CImgInf& img) const {
  switch (m_nKind) {
    case CLIPK_IMGINF: return ReadImgInfBlock(m_bytes.data(), m_bytes.size(), img);
    case CLIPK_DIB: return ReadDibBlock(m_bytes.data(), m_bytes.size(), img);
    default: return false;
  }
}

bool ReadDibBlock(const uint8_t* bytes, size_t length, CImgInf& img) {
  CDibLib dib;
  if (!bytes || dib.ParseInfo(bytes, length, nullptr, 0) != DIBRC_OK) return false;
  if (dib.IsCompressed()) {
    // Runs of 255 pixels in two bytes expand 128-fold; a block that claims far more than that
    // is mostly skipped area and is refused before the pixels are allocated.
    if (dib.Stride() * uint64_t(dib.Height()) > uint64_t(length) * 256) return false;
    if (dib.Decompress() != DIBRC_OK) return false;
  }
  CImgInf work;
  if (!work.ReadDib(dib)) return false;
  img = std::move(work);
  return true;
}
