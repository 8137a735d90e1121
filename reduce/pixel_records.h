// Pixel records of a reduction run: one record per source pixel, plane after plane, row after
// row, with the weight, transparency, group and alpha treatment of the run.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "reduce/rdct_types.h"

class CImgInf;

struct PixelRecordInput {
  const CImgInf* source = nullptr;      // the direct-colour working copy: planes and pixels
  const CImgInf* regions = nullptr;     // whose important-region table counts (the source image)
  const CImgInf* groupImage = nullptr;  // eight-colour index form, or none
  const RdctSetup* setup = nullptr;     // flags, bit counts, group layout, converter
  RGBA transparent{};                   // transparent colour (flag 0x4)
  RGBA invisible{};                     // colour of fully transparent pixels (flag 0x100)
  int importantRate = 1;                // extra weight of important regions
  bool alphaInUse = false;
  uint8_t opaqueAlpha = 255;
};

// The weight unit of a run: pixel count / 1000, limited to 10..655.
int PixelWeightUnit(uint64_t pixelCount);

// Makes the records of any row of any plane on demand, so that a stage that walks the image row
// by row needs one row of records, not all of them. Row may be called from several threads.
class CPixelRecordRows {
 public:
  explicit CPixelRecordRows(const PixelRecordInput& in);
  uint64_t Total() const { return m_total; }
  // The records of row y of plane `level` (its width of them).
  void Row(int level, int y, PixelRec* out) const;

 private:
  PixelRecordInput m_in;
  uint64_t m_total = 0;
  int m_unit = 10;
  int64_t m_regionAdd = 0;
  int m_regionCount = 0;
};

// Fills `records` (pixel count entries), the rows split over the setup's threads. progress
// receives the percentage of pixels done; a non-zero return cancels. Returns RDCT_OK,
// RDCT_NOMEM or RDCT_CANCELLED.
int BuildPixelRecords(const PixelRecordInput& in, std::vector<PixelRec>& records,
                      const RdctProgress& progress = {});
