// Sorting records in place (as one array, or as one run per thread) or through a copy (the radix
// sort) gives the histograms of the sorting copy, for every group, with transparent records and
// fixed colours, on any thread count.
#include "reduce/histogram.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "reduce_fixture.h"

namespace {

// Compares colour and weight entry by entry, in order, so two histograms match only if they are
// sorted the same way.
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
    // Seeded from the count, so each case draws the same records on every run.
    uint32_t seed = uint32_t(c.count);
    std::vector<PixelRec> recs(c.count);
    for (PixelRec& r : recs) {
      const uint32_t v = testutil::Lcg(seed);
      // Red takes only seven values, so colours repeat often; one record in eleven is flagged
      // transparent, the group is one of 0 to 2 and the weight runs from 1 to 900.
      r = PixelRec{uint8_t(v % 7 * 40),
                   uint8_t(v >> 3),
                   uint8_t(v >> 11),
                   uint8_t(255 - (v >> 5) % c.alphas),
                   uint8_t(v % 11 == 0 ? PIXREC_NUKI : 0),
                   uint8_t(v % 3),
                   uint16_t(1 + v % 900)};
    }
    // Each copy goes to a different sorter; the histograms of copy are the reference.
    std::vector<PixelRec> copy, runs = recs, radix = recs, sorted = recs;
    ASSERT_EQ(SortPixelRecords(recs.data(), recs.size(), copy), RDCT_OK);
    std::vector<size_t> bounds, oneRun;
    ASSERT_EQ(SortPixelRecordRunsInPlace(runs.data(), runs.size(), c.threads, bounds), RDCT_OK);
    // Runs number count / 65536, at least 1 and at most the thread count, plus one closing bound:
    // 200 000 records on 7 threads give 3 runs and 4 bounds.
    ASSERT_EQ(bounds.size(), std::clamp<size_t>(c.count / 65536, 1, size_t(c.threads)) + 1);
    ASSERT_EQ(SortPixelRecordsByCopy(radix.data(), radix.size(), c.threads), RDCT_OK);
    // Up to millions of records, the runs are one, sorted through the copy.
    ASSERT_EQ(SortPixelRecordRuns(sorted.data(), sorted.size(), c.threads, oneRun), RDCT_OK);
    ASSERT_EQ(oneRun, (std::vector<size_t>{0, c.count}));
    ASSERT_EQ(SortPixelRecordsInPlace(recs.data(), recs.size(), c.threads), RDCT_OK);
    for (const auto* s : {&recs, &radix, &sorted})
      for (size_t i = 1; i < s->size(); ++i) ASSERT_LE((*s)[i - 1].Colour(), (*s)[i].Colour()) << i;
    // The fixed colours are one colour taken from the sorted copy and opaque black, so fixed
    // entries appear among the records.
    const RGBA fixed[2] = {copy[copy.size() / 2].Rgba(), RGBA{0, 0, 0, 255}};
    // Groups 0 to 2 are every group the records use.
    for (int g = 0; g < 3; ++g) {
      std::vector<HistEntry> want, got, fromRadix, merged;
      ASSERT_TRUE(MakeGroupHistogram(copy.data(), copy.size(), g, fixed, 2, want));
      ASSERT_TRUE(MakeGroupHistogram(recs.data(), recs.size(), g, fixed, 2, got));
      EXPECT_TRUE(SameHistogram(want, got)) << c.count << " records, group " << g;
      ASSERT_TRUE(MakeGroupHistogram(radix.data(), radix.size(), g, fixed, 2, fromRadix));
      EXPECT_TRUE(SameHistogram(want, fromRadix)) << c.count << " records by the radix sort, group " << g;
      // Merging runs on 1, 2 or 7 threads must give the same histogram as the reference.
      for (int mergeThreads : {1, 2, 7}) {
        ASSERT_TRUE(MakeGroupHistogram(runs.data(), bounds.data(), bounds.size() - 1, g, fixed, 2, merged,
                                       mergeThreads));
        EXPECT_TRUE(SameHistogram(want, merged))
            << c.count << " records in runs merged on " << mergeThreads << " threads, group " << g;
        ASSERT_TRUE(MakeGroupHistogram(sorted.data(), oneRun.data(), 1, g, fixed, 2, merged, mergeThreads));
        EXPECT_TRUE(SameHistogram(want, merged))
            << c.count << " records in one run on " << mergeThreads << " threads, group " << g;
      }
    }
  }
}

TEST(Histogram, InPlaceSortCancels) {
  std::vector<PixelRec> recs = testutil::FieldRecords(300, 300, 1);
  // The callback asks to stop once progress reaches 30, and the sort must then report
  // cancellation.
  EXPECT_EQ(SortPixelRecordsInPlace(recs.data(), recs.size(), 2, [](int p) { return p >= 30 ? 1 : 0; }),
            RDCT_CANCELLED);
  std::vector<size_t> bounds;
  // Both run sorters, through the copy and in place, must honour the same stop request.
  for (bool inPlace : {false, true}) {
    recs = testutil::FieldRecords(400, 400, 1);
    const auto stop = [](int p) { return p >= 30 ? 1 : 0; };
    EXPECT_EQ(inPlace ? SortPixelRecordRunsInPlace(recs.data(), recs.size(), 2, bounds, stop)
                      : SortPixelRecordRuns(recs.data(), recs.size(), 2, bounds, stop),
              RDCT_CANCELLED)
        << inPlace;
  }
}

}  // namespace
