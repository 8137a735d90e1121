// Palette optimisation: collect rounds over the boxes, split of the box with the largest error,
// and the final luminance sort of the generated entries.
#include "reduce/palette_build.h"

#include <algorithm>
#include <memory>
#include <new>
#include <vector>

#include "reduce/box_split.h"
#include "reduce/histogram.h"
#include "reduce/palette_refine.h"
#include "reduce/rdct_threads.h"

namespace {

// The colours written to a range so far, in a small open-addressing table (a range holds at
// most 256 entries).
class SeenColours {
 public:
  // True when c was added before; adds it otherwise.
  bool Seen(RGBA c) {
    const uint32_t v = RgbaToU32(c);
    for (uint32_t h = (v * 0x9E3779B1u) >> (32 - kBits);; h = (h + 1) & (kSlots - 1)) {
      if (!m_used[h]) {
        m_used[h] = true;
        m_colour[h] = v;
        return false;
      }
      if (m_colour[h] == v) return true;
    }
  }

 private:
  static constexpr int kBits = 10;
  static constexpr uint32_t kSlots = 1u << kBits;
  uint32_t m_colour[kSlots];
  bool m_used[kSlots] = {};
};

// Writes the representatives of the boxes, in creation order, to entries s + c on, passing
// over any equal to an entry already written; returns how many entries the range now holds.
int Collect(const std::vector<ColBox>& boxes, RGBA* range, int c, int n) {
  SeenColours seen;
  for (int j = 0; j < c; ++j) seen.Seen(range[j]);
  int i = c;
  for (const ColBox& box : boxes) {
    if (i >= n) break;
    if (!seen.Seen(box.rep)) range[i++] = box.rep;
  }
  return i;
}

// For each colour, the entry of the range that Collect gave its box (entry c for a colour
// whose box was left out): where the refinement's first search for it starts.
std::vector<uint8_t> BoxEntries(const std::vector<ColBox>& boxes, const uint32_t* order, size_t count,
                                const RGBA* range, int c, int n) {
  std::vector<uint8_t> entries(count, uint8_t(c));
  for (const ColBox& box : boxes) {
    int e = -1;
    for (int j = 0; j < n && e < 0; ++j)
      if (range[j] == box.rep) e = j;
    if (e < 0) continue;
    for (uint32_t k = 0; k < box.count; ++k) entries[order[box.first + k]] = uint8_t(e);
  }
  return entries;
}

// The two parts of a box split ahead of its turn.
struct Halves {
  ColBox first, second;
};

// The first box of highest error among those of two colours or more; -1 when none has any
// error.
int LargestError(const std::vector<ColBox>& boxes) {
  double best = 0.0;
  int chosen = -1;
  for (size_t b = 0; b < boxes.size(); ++b)
    if (boxes[b].count > 1 && boxes[b].error > best) {
      best = boxes[b].error;
      chosen = int(b);
    }
  return chosen;
}

// Colours of a box from which splitting it ahead, on a thread of its own, pays.
constexpr uint32_t kAheadColours = 256;
// Boxes split together per thread: more than one evens out their sizes and spreads the cost of
// handing them to the threads.
constexpr int kAheadPerThread = 2;

// On several threads, splits the chosen box together with the boxes of highest error after it
// (kAheadPerThread per thread in all), those ahead of their turn; each split then runs on one
// thread. Returns false, having done nothing, when there is no such box worth it or the chosen
// box is much larger than they are (its own split on every thread is then faster).
bool SplitWithOthers(const RdctSetup& setup, std::vector<ColBox>& boxes,
                     std::vector<std::unique_ptr<Halves>>& ahead, int chosen, ColRec* recs, uint32_t* order) {
  if (setup.nThreads < 2) return false;
  std::vector<int> others;
  for (int t = 1; t < setup.nThreads * kAheadPerThread; ++t) {
    int next = -1;
    double best = 0.0;
    for (size_t b = 0; b + 1 < boxes.size(); ++b)
      if (int(b) != chosen && !ahead[b] && std::find(others.begin(), others.end(), int(b)) == others.end() &&
          boxes[b].count > 1 && boxes[b].error > best) {
        best = boxes[b].error;
        next = int(b);
      }
    if (next < 0 || boxes[size_t(next)].count < kAheadColours ||
        boxes[size_t(next)].count * 8 < boxes[size_t(chosen)].count)
      break;
    others.push_back(next);
  }
  if (others.empty()) return false;
  std::vector<std::unique_ptr<Halves>> made(others.size());
  try {
    for (size_t k = 0; k < others.size(); ++k)
      made[k] = std::make_unique<Halves>(Halves{boxes[size_t(others[k])], {}});
  } catch (const std::bad_alloc&) {
    return false;
  }
  RdctSetup one = setup;
  one.nThreads = 1;
  RunBlocks(others.size() + 1, setup.nThreads, 1, [&](size_t first, size_t last, int) {
    for (size_t k = first; k < last; ++k) {
      if (k == 0)
        SplitBox(boxes[size_t(chosen)], boxes.back(), recs, order, one);
      else
        SplitBox(made[k - 1]->first, made[k - 1]->second, recs, order, one);
    }
  });
  for (size_t k = 0; k < others.size(); ++k) ahead[size_t(others[k])] = std::move(made[k]);
  return true;
}

void SortByLuminance(RGBA* first, RGBA* last) {
  std::stable_sort(first, last, [](RGBA a, RGBA b) { return LuminanceKey(a) < LuminanceKey(b); });
}

}  // namespace

int BuildGroupPalette(const RdctSetup& setup, int group, const HistEntry* hist, size_t histCount,
                      RGBA palette[256], int doneBefore, const RdctProgress& progress, int* placed) {
  if (placed) *placed = 0;
  if (group < 0 || group >= kGroupCount) return RDCT_INTERNAL;
  const int s = setup.aGroup[group].m_nStart;
  const int n = setup.aGroup[group].m_nCount;
  const int c = std::max(setup.nFixed - s, 0);
  if (s < 0 || n - c <= 0 || s + n > 256) return RDCT_OK;
  if (placed) *placed = c;
  if (histCount == 0) return RDCT_OK;
  if (histCount > UINT32_MAX) return RDCT_NOMEM;

  std::vector<ColRec> recs;
  std::vector<uint32_t> order;
  std::vector<ColBox> boxes;
  try {
    recs.resize(histCount);
    order.resize(histCount);
    boxes.reserve(kMaxBoxes);
  } catch (const std::bad_alloc&) {
    return RDCT_NOMEM;
  }
  RunBlocks(histCount, histCount < 65536 ? 1 : setup.nThreads, 16384, [&](size_t first, size_t last, int) {
    for (size_t i = first; i < last; ++i) {
      recs[i].vec = setup.pConv->To(U32ToRgba(hist[i].colour));
      recs[i].weight = hist[i].weight;
      recs[i].proj = 0.0;
      order[i] = uint32_t(i);
    }
  });
  boxes.emplace_back();
  boxes[0].first = 0;
  boxes[0].count = uint32_t(histCount);
  ComputeBoxStats(boxes[0], recs.data(), order.data(), setup);

  RGBA* range = palette + s;
  const int total = setup.nOutColNum > 0 ? setup.nOutColNum : 1;
  // Splits made ahead of their turn, by box: a box's split depends only on the box and its
  // own colours, and leaves them as its later turn would, so taking it then is the same.
  std::vector<std::unique_ptr<Halves>> ahead(kMaxBoxes);
  int i = c;
  for (;;) {
    i = Collect(boxes, range, c, n);
    if (ReportCancelled(progress, int(int64_t(i + doneBefore) * 100 / total))) return RDCT_CANCELLED;
    if (i == n) break;
    const int chosen = LargestError(boxes);
    if (chosen < 0 || boxes.size() >= size_t(kMaxBoxes)) break;
    boxes.emplace_back();  // capacity reserved: no reallocation, references stay valid
    if (auto& done = ahead[size_t(chosen)]) {
      boxes[size_t(chosen)] = done->first;
      boxes.back() = done->second;
      done.reset();
      continue;
    }
    if (!SplitWithOthers(setup, boxes, ahead, chosen, recs.data(), order.data()))
      SplitBox(boxes[size_t(chosen)], boxes.back(), recs.data(), order.data(), setup);
  }
  // Refinement, when asked for, of a full range with more colours than generated entries
  // (fewer colours already came back exactly).
  if (setup.nRefineIter > 0 && i == n && histCount > size_t(n - c)) {
    std::vector<uint8_t> hints;
    try {
      hints = BoxEntries(boxes, order.data(), histCount, range, c, n);
    } catch (const std::bad_alloc&) {
      // The refinement searches without them.
    }
    order = std::vector<uint32_t>();
    boxes = std::vector<ColBox>();
    const int percent = int(int64_t(i + doneBefore) * 100 / total);
    const int r = RefineRange(
        setup, recs.data(), histCount, range, c, n, setup.nRefineIter,
        [&](int) { return ReportCancelled(progress, percent) ? 1 : 0; }, nullptr,
        hints.empty() ? nullptr : hints.data(), hist);
    if (r != RDCT_OK) return r;
  }
  if (n - c > 1) SortByLuminance(range + c, range + n);
  if (placed) *placed = i;
  return RDCT_OK;
}

int BuildPaletteFromRecords(const RdctSetup& setup, const PixelRec* sorted, size_t count, RGBA palette[256],
                            const RdctProgress& progress) {
  if (setup.nFixed >= setup.nOutColNum) return RDCT_OK;
  std::vector<HistEntry> hist;
  int done = 0;
  for (int g = 0; g < kGroupCount; ++g) {
    const ColGroup& grp = setup.aGroup[g];
    const int s = grp.m_nStart;
    const int c = std::max(setup.nFixed - s, 0);
    if (s >= 0 && grp.m_nCount - c > 0 && s + grp.m_nCount <= 256) {
      if (!MakeGroupHistogram(sorted, count, g, palette + s, c, hist)) return RDCT_NOMEM;
      int r = BuildGroupPalette(setup, g, hist.data(), hist.size(), palette, done, progress);
      if (r != RDCT_OK) return r;
    }
    done += std::max(grp.m_nCount, 0);
  }
  return RDCT_OK;
}
