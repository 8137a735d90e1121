// Palette refinement: weighted k-means (Lloyd) iterations that move the generated entries of
// one group's range towards the weighted mean of the colours nearest to them, in the run's
// colour space. Fixed entries of the range never move (they still attract their colours), no
// entry ever becomes equal to another entry of the range, and the palette of least weighted
// error met is kept, so a refined range is never worse than the one it started from.
//
// The budget is a cap on whole iterations, never a clock, so a run gives the same bytes every
// time; the work of an iteration is split over threads in chunks of a fixed size whose sums
// are added in chunk order, so the thread count never changes a result either.
#pragma once

#include <cstddef>
#include <cstdint>

#include "reduce/box_split.h"
#include "reduce/rdct_types.h"

// Default iteration cap of a refinement.
inline constexpr int kDefaultRefineIterations = 12;
inline constexpr int kMaxRefineIterations = 100;

// Refines range[c .. n) (range[0 .. c) are the fixed entries) against the n entries' colours
// recs[0 .. count) (vectors and weights of the group's histogram). Stops after maxIter
// iterations, when an iteration moves nothing, or when progress returns non-zero (then it
// returns RDCT_CANCELLED with the best palette so far in place). *iterations receives the
// number of update steps made. startHints, when given, holds for each colour an entry index
// below n to start its first nearest-entry search from (any index gives the same result; a good
// guess, such as the entry of the colour's box, makes the search short). Returns RDCT_OK,
// RDCT_NOMEM or RDCT_CANCELLED.
// With hist (the colours and pixel counts of recs) and setup.fRecentreGamma above 0, each
// generated entry then moves to the plain mean of the pixels of the colours nearest to it, taken
// over (v / 255)^fRecentreGamma of red, green and blue (alpha as it is) and brought to the run's
// precision, unless that equals another entry; the range stays refined when a count is unknown
// (0) or when the moved range would be worse in the weighted space than the range as it came
// in.
int RefineRange(const RdctSetup& setup, const ColRec* recs, size_t count, RGBA* range, int c, int n,
                int maxIter, const RdctProgress& progress = {}, int* iterations = nullptr,
                const uint8_t* startHints = nullptr, const HistEntry* hist = nullptr);

// The weighted squared error of recs against the nearest of range[0 .. n) (lowest index on a
// tie), in the run's colour space: what a refinement lowers.
double RangeError(const RdctSetup& setup, const ColRec* recs, size_t count, const RGBA* range, int n);
