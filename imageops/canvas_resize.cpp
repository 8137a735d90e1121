// Canvas resize: a new canvas with the old image placed at an offset, the new area filled by
// the wrap mode or the fill value; no interpolation.
#include <vector>

#include "imageops/map_coord.h"
#include "imageops/op_image.h"
#include "imageops/resample.h"
#include "imageops/row_runner.h"

// Builds dst as a newW x newH copy of the single level of src. Each output cell comes from the
// source cell at (x - offX, y - offY) as MapCoord maps it through lapMode, and any cell whose
// mapped column or row is negative takes the fill cell instead. Palette-only, multi-level and
// in-place calls are refused.
int CanvasResize(ProgressRange* prog, const CImgInf& src, CImgInf& dst, int newW, int newH, int offX,
                 int offY, int lapMode, RGBA fill) {
  if (newW <= 0 || newH <= 0 || src.ImgNum() != 1 || !src.IsValid() || src.IsPalOnly() || &src == &dst)
    return IMGRC_ERROR;
  int rc = StartResult(src, dst, newW, newH);
  if (rc != IMGRC_OK) return rc;
  const CImgDatIf& s = src.m_aryImg[0];
  CImgDatIf& d = dst.m_aryImg[0];
  const int cell = s.CellSize();
  uint8_t fillCell[4] = {fill.r, fill.g, fill.b, fill.a};
  if (cell == 2) fillCell[1] = fill.g;
  std::vector<int> cols(static_cast<size_t>(newW));
  // The column mapping depends only on x, so it is worked out once for all rows. The int64_t
  // subtraction keeps x - offX from overflowing int.
  for (int x = 0; x < newW; ++x) cols[size_t(x)] = MapCoord(int64_t(x) - offX, s.m_nWidth, lapMode);
  rc = RunRows(prog, newH, [&](int y) {
    const int sy = MapCoord(int64_t(y) - offY, s.m_nHeight, lapMode);
    uint8_t* out = d.Cell(0, y);
    for (int x = 0; x < newW; ++x) {
      const int sx = cols[size_t(x)];
      const uint8_t* from = (sx < 0 || sy < 0) ? fillCell : s.Cell(sx, sy);
      std::memcpy(out + size_t(x) * size_t(cell), from, size_t(cell));
    }
  });
  if (rc != IMGRC_OK) return rc;
  // Region rectangles move by the same offset as the pixels before CleanRegions runs on the
  // result.
  for (int i = 0; i < dst.m_impRct.Count(); ++i) {
    dst.m_impRct[i].x = ToI32(double(dst.m_impRct[i].x) + offX);
    dst.m_impRct[i].y = ToI32(double(dst.m_impRct[i].y) + offY);
  }
  CleanRegions(dst);
  return IMGRC_OK;
}
