// Helpers shared by the image operations: result planes, reading cells, the region table after
// a change of level sizes.
#pragma once

#include <cstdint>
#include <cstring>
#include <new>

#include "model/img_inf.h"
#include "model/result_text.h"
#include "platform/checked_math.h"
#include "platform/image_budget.h"

// Creates a zero-filled plane keeping its level number: IMGRC_ERROR when the size is not one a
// plane may have, IMGRC_MEMORY when the memory cannot be had or the size is beyond the image
// budget (the refused size is then noted for ImgResultMessage).
inline int NewPlane(CImgDatIf& plane, int type, int width, int height) {
  if (width > 0 && height > 0 && !FitsImageBudget(width, height)) return IMGRC_MEMORY;
  if (!checked::PlaneBytes(width, height, CellSizeOf(type))) return IMGRC_ERROR;
  const int index = plane.m_nIndex;
  if (!plane.Create(type, width, height)) return IMGRC_MEMORY;
  plane.m_nIndex = index;
  return IMGRC_OK;
}

// The result of a one-level operation: the source's flags, banks and regions, and level 0 a new
// zero-filled plane of the source's type and the given size.
inline int StartResult(const CImgInf& src, CImgInf& dst, int width, int height) {
  dst.Clear();
  dst.m_dwFlags = src.m_dwFlags;
  dst.m_impRct = src.m_impRct;
  try {
    dst.m_aryPal = src.m_aryPal;
    dst.m_aryImg.resize(1);
  } catch (const std::bad_alloc&) {
    return IMGRC_MEMORY;
  }
  for (size_t i = 0; i < dst.m_aryPal.size(); ++i)
    if (src.m_aryPal[i].m_pCol && !dst.m_aryPal[i].m_pCol) return IMGRC_MEMORY;
  dst.m_aryImg[0].m_nIndex = 0;
  return NewPlane(dst.m_aryImg[0], src.m_aryImg[0].m_nType, width, height);
}

// A deep copy that tells a memory shortage from success.
inline int CopyContent(const CImgInf& src, CImgInf& dst) {
  dst = src;
  if (dst.ImgNum() != src.ImgNum() || dst.PalNum() != src.PalNum()) return IMGRC_MEMORY;
  for (int k = 0; k < src.ImgNum(); ++k)
    if (src.m_aryImg[size_t(k)].IsValid() && !dst.m_aryImg[size_t(k)].IsValid()) return IMGRC_MEMORY;
  return IMGRC_OK;
}

// Removes regions whose level is gone or whose centre left its level.
inline void CleanRegions(CImgInf& img) {
  int w[kMaxLevels] = {}, h[kMaxLevels] = {};
  const int n = img.ImgNum() < kMaxLevels ? img.ImgNum() : kMaxLevels;
  for (int k = 0; k < n; ++k) {
    w[k] = img.m_aryImg[size_t(k)].m_nWidth;
    h[k] = img.m_aryImg[size_t(k)].m_nHeight;
  }
  img.m_impRct.Clean(n, w, h);
}

// A coordinate computed in floating point, kept within what a region field holds.
inline int32_t ToI32(double v) {
  if (!(v == v)) return 0;
  return v < -2.0e9 ? int32_t(-2000000000) : v > 2.0e9 ? int32_t(2000000000) : int32_t(v);
}

inline RGBA ReadRgba(const uint8_t* c) { return RGBA{c[0], c[1], c[2], c[3]}; }
inline void WriteRgba(uint8_t* c, RGBA v) { c[0] = v.r, c[1] = v.g, c[2] = v.b, c[3] = v.a; }
