// Sorting records in place, as one array or as one run per thread, gives the histograms of the
// sorting copy, for every group, with transparent records and fixed colours, on any thread count.
#include "reduce/histogram.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "reduce_fixture.h"

namespace {

bool SameHistogram(const std::vector<HistEntry>& a, const std::vector<HistEntry>& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (a[i].colour != b[i].colour || a[i].weight != b[i].weight) return false;
  return true;
}

TEST(Histogram, InPlaceSortGivesTheHistogramsOfTheCopy) {
  struct Case {
    size_t count;
    int alphas;  // distinct alpha values
    int threads;
  } cases[] = {{1, 1, 1},        {1000, 1, 1},   {70000, 1, 2}, {90000, 5, 7},
               {120000, 256, 3}, {200000, 2, 7}, {140000, 1, 2}};
  for (const auto& c : cases) {
    uint32_t seed = uint32_t(c.count);
    std::vector<PixelRec> recs(c.count);
    for (PixelRec& r : recs) {
      const uint32_t v = testutil::Lcg(seed);
      r = PixelRec{uint8_t(v % 7 * 40),
                   uint8_t(v >> 3),
                   uint8_t(v >> 11),
                   uint8_t(255 - (v >> 5) % c.alphas),
                   uint8_t(v % 11 == 0 ? PIXREC_NUKI : 0),
                   uint8_t(v % 3),
                   uint16_t(1 + v % 900)};
    }
    std::vector<PixelRec> copy, runs = recs;
    ASSERT_EQ(SortPixelRecords(recs.data(), recs.size(), copy), RDCT_OK);
    std::vector<size_t> bounds;
    ASSERT_EQ(SortPixelRecordRuns(runs.data(), runs.size(), c.threads, bounds), RDCT_OK);
    ASSERT_EQ(bounds.size(), std::clamp<size_t>(c.count / 65536, 1, size_t(c.threads)) + 1);
    ASSERT_EQ(SortPixelRecordsInPlace(recs.data(), recs.size(), c.threads), RDCT_OK);
    for (size_t i = 1; i < recs.size(); ++i) ASSERT_LE(recs[i - 1].Colour(), recs[i].Colour()) << i;
    const RGBA fixed[2] = {copy[copy.size() / 2].Rgba(), RGBA{0, 0, 0, 255}};
    for (int g = 0; g < 3; ++g) {
      std::vector<HistEntry> want, got, merged;
      ASSERT_TRUE(MakeGroupHistogram(copy.data(), copy.size(), g, fixed, 2, want));
      ASSERT_TRUE(MakeGroupHistogram(recs.data(), recs.size(), g, fixed, 2, got));
      EXPECT_TRUE(SameHistogram(want, got)) << c.count << " records, group " << g;
      for (int mergeThreads : {1, 2, 7}) {
        ASSERT_TRUE(MakeGroupHistogram(runs.data(), bounds.data(), bounds.size() - 1, g, fixed, 2, merged,
                                       mergeThreads));
        EXPECT_TRUE(SameHistogram(want, merged))
            << c.count << " records in runs merged on " << mergeThreads << " threads, group " << g;
      }
    }
  }
}

TEST(Histogram, InPlaceSortCancels) {
  std::vector<PixelRec> recs = testutil::FieldRecords(300, 300, 1);
  EXPECT_EQ(SortPixelRecordsInPlace(recs.data(), recs.size(), 2, [](int p) { return p >= 30 ? 1 : 0; }),
            RDCT_CANCELLED);
  recs = testutil::FieldRecords(400, 400, 1);
  std::vector<size_t> bounds;
  EXPECT_EQ(SortPixelRecordRuns(recs.data(), recs.size(), 2, bounds, [](int p) { return p >= 30 ? 1 : 0; }),
            RDCT_CANCELLED);
}

}  // namespace
