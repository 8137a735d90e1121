// Histogram stage: pixel records sorted by colour, the weighted histogram of one group, and
// the merge of a histogram into an accumulated one (common palettes).
#pragma once

#include <cstddef>
#include <vector>

#include "reduce/rdct_types.h"

// Sorts a copy of the records ascending by colour (red lowest byte, alpha highest); the order
// among records of equal colour is unspecified. Needs no memory beyond the copy. Progress is
// reported in percent. Returns RDCT_OK, RDCT_NOMEM
// or RDCT_CANCELLED.
int SortPixelRecords(const PixelRec* recs, size_t count, std::vector<PixelRec>& sorted,
                     const RdctProgress& progress = {});

// Sorts the records themselves ascending by colour, in place (no copy): two in-place byte
// partitions (alpha, then blue) and a sort of each part, the parts spread over `threads`
// threads. The order among records of equal colour is unspecified; the histograms made from
// the result are the same as from SortPixelRecords. Progress in percent. Returns RDCT_OK or
// RDCT_CANCELLED.
int SortPixelRecordsInPlace(PixelRec* recs, size_t count, int threads = 1, const RdctProgress& progress = {});

// Sorts the records ascending by colour through a copy of them (a radix sort over the bytes
// of the colour that differ, each pass shared by `threads` threads). Progress in percent.
// Returns RDCT_OK, RDCT_NOMEM (no memory for the copy; the records are as they were) or
// RDCT_CANCELLED.
int SortPixelRecordsByCopy(PixelRec* recs, size_t count, int threads = 1, const RdctProgress& progress = {});

// Sorts the records in place as consecutive runs, each ascending by colour; bounds receives the
// runs + 1 boundaries: up to 4194304 records (and when the memory is there) as one run through
// a copy, otherwise in place. The
// histograms made from the runs are the same for any thread count. Progress in percent.
// Returns RDCT_OK, RDCT_NOMEM or RDCT_CANCELLED.
int SortPixelRecordRuns(PixelRec* recs, size_t count, int threads, std::vector<size_t>& bounds,
                        const RdctProgress& progress = {});
// The in-place sort of SortPixelRecordRuns: one run per thread (one run below 65536 records a
// thread).
int SortPixelRecordRunsInPlace(PixelRec* recs, size_t count, int threads, std::vector<size_t>& bounds,
                               const RdctProgress& progress = {});

// The histogram of group g from records sorted as runs (bounds[0 .. runs]), merged by colour
// (ranges of colours on up to `threads` threads): the same histogram as from one sorted array
// of the same records.
bool MakeGroupHistogram(const PixelRec* recs, const size_t* bounds, size_t runs, int group, const RGBA* fixed,
                        int fixedCount, std::vector<HistEntry>& hist, int threads = 1);

// The histogram of group g from sorted records: records of other groups and transparent
// records are passed over, and colours equal (all four bytes) to one of the fixed colours are
// not counted. Returns false when memory runs out.
bool MakeGroupHistogram(const PixelRec* sorted, size_t count, int group, const RGBA* fixed, int fixedCount,
                        std::vector<HistEntry>& hist);

// Merges hist into acc, both ascending by colour; equal colours become one entry with the
// sum of the weights. Returns false when memory runs out (acc is then unchanged).
bool MergeHistogram(std::vector<HistEntry>& acc, const std::vector<HistEntry>& hist);
