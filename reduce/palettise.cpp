// Palettising and direct-colour precision reduction in the three dither modes. All dither
// arithmetic is single precision in a fixed order.
#include "reduce/palettise.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <new>
#include <thread>
#include <vector>

#include "reduce/rdct_threads.h"

const uint8_t kPatternThreshold[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};

namespace {

struct Candidate {
  float key;
  int value;  // palette index, or the packed colour in direct mode
};

// Stable insertion sort of the 16 candidates by key.
void SortCandidates(Candidate* c, int n) {
  for (int i = 1; i < n; ++i) {
    Candidate x = c[i];
    int j = i;
    for (; j > 0 && x.key < c[j - 1].key; --j) c[j] = c[j - 1];
    c[j] = x;
  }
}

struct ErrRec {
  float e[4];
  uint8_t tag;  // 0 empty, else group + 1
};

// Below this many pixels a plane is done on the calling thread alone.
constexpr size_t kMinParallelPixels = 16384;

int PlaneThreads(const RdctSetup& setup, int w, int h) {
  return size_t(w) * size_t(h) < kMinParallelPixels ? 1 : std::max(setup.nThreads, 1);
}

// Rows per block: about 16384 pixels.
size_t RowBlock(int w) { return std::max<size_t>(1, 16384 / size_t(std::max(w, 1))); }

// Runs rowFn(y, worker) for every row over `threads` threads; progress receives the rows done.
template <class RowFn>
int RunRows(int h, int w, int threads, RowFn&& rowFn, const RdctProgress& progress) {
  if (threads <= 1) {  // progress after every row
    for (int y = 0; y < h; ++y) {
      rowFn(y, 0);
      if (ReportCancelled(progress, y + 1)) return RDCT_CANCELLED;
    }
    return RDCT_OK;
  }
  const bool done = RunBlocks(
      size_t(h), threads, RowBlock(w),
      [&](size_t first, size_t last, int worker) {
        for (size_t y = first; y < last; ++y) rowFn(int(y), worker);
      },
      [&](size_t rows) { return ReportCancelled(progress, int(rows)) ? 1 : 0; });
  if (!done || ReportCancelled(progress, h)) return RDCT_CANCELLED;
  return RDCT_OK;
}

// The pattern dither's sorted candidates of the colours a worker met lately: a pixel's
// candidates depend only on its colour and group, and a photograph has between a twentieth and
// a fifth as many colours as pixels. A direct-mapped table of 4,096 slots; a slot holds the
// last colour that came to it. Value: a palette index, or the packed colour of a lowered one.
template <typename Value>
class PatternCandidates {
 public:
  // The 16 candidates of `colour` in `group` sorted by luminance, or null.
  const Value* Find(uint32_t colour, uint8_t group) const {
    const Slot& s = m_slots[SlotOf(colour, group)];
    return s.used && s.colour == colour && s.group == group ? s.entries : nullptr;
  }
  // Keeps the values of cand (sorted) for `colour` in `group`; returns them.
  const Value* Keep(uint32_t colour, uint8_t group, const Candidate* cand) {
    Slot& s = m_slots[SlotOf(colour, group)];
    s.colour = colour;
    s.group = group;
    s.used = true;
    for (int k = 0; k < 16; ++k) s.entries[k] = Value(cand[k].value);
    return s.entries;
  }

 private:
  static constexpr int kBits = 12;
  struct Slot {
    uint32_t colour = 0;
    uint8_t group = 0;
    bool used = false;
    Value entries[16] = {};
  };
  static size_t SlotOf(uint32_t colour, uint8_t group) {
    return ((colour ^ uint32_t(group) << 29) * 0x9E3779B1u) >> (32 - kBits);
  }
  std::vector<Slot> m_slots = std::vector<Slot>(size_t(1) << kBits);
};

// Per worker: a search over the same palette (worker 0 uses the caller's), a scratch row and,
// with the pattern dither, the candidates it kept.
struct RowWorkers {
  std::vector<std::unique_ptr<CNearSearch>> own;
  std::vector<CNearSearch*> search;
  std::vector<std::vector<PixelRec>> scratch;
  std::vector<PatternCandidates<uint8_t>> patterns;  // with the pattern dither only

  bool Make(CNearSearch& first, int threads, int w, bool pattern) {
    try {
      search.push_back(&first);
      for (int t = 1; t < threads; ++t) {
        own.push_back(std::make_unique<CNearSearch>(first.Table()));
        search.push_back(own.back().get());
      }
      scratch.assign(size_t(threads), std::vector<PixelRec>(size_t(w)));
      if (pattern) patterns.resize(size_t(threads));
    } catch (const std::bad_alloc&) {
      return false;
    }
    return true;
  }
};

void NoneRow(CNearSearch& search, const PixelRec* row, int w, uint8_t* out, int cellSize) {
  int hint = -1;
  for (int x = 0; x < w; ++x) {
    const PixelRec& r = row[x];
    int u = 0;
    if (!(r.flags & PIXREC_NUKI)) hint = u = search.Find(r.Rgba(), r.group, hint);
    out[size_t(x) * cellSize] = uint8_t(u < 0 ? 0 : u);
  }
}

void PatternRow(const RdctSetup& setup, CNearSearch& search, PatternCandidates<uint8_t>& kept, const PixelRec* row,
                int w, int y, uint8_t* out, int cellSize) {
  const PalTable& t = search.Table();
  const CColSpcConv& conv = *t.pConv;
  const float s = setup.fDithLevel;
  const bool keepAlpha = (setup.dwFlags & CRF_ALPHA_NODITH) != 0;
  int hint = -1;
  // A pixel's sorted candidates depend only on its colour and group: a run of equal pixels
  // takes those of the run's first pixel, and other pixels those the worker kept of their
  // colour.
  const uint8_t* last = nullptr;
  uint32_t lastColour = 0;
  uint8_t lastGroup = 0;
  for (int x = 0; x < w; ++x) {
    const PixelRec& r = row[x];
    int index = 0;
    const uint32_t colour = RgbaToU32(r.Rgba());
    if (r.flags & PIXREC_NUKI) {
      // index 0
    } else if (last && colour == lastColour && r.group == lastGroup) {
      index = last[kPatternThreshold[y & 3][x & 3]];
    } else if (const uint8_t* known = kept.Find(colour, r.group)) {
      last = known;
      lastColour = colour;
      lastGroup = r.group;
      index = last[kPatternThreshold[y & 3][x & 3]];
    } else {
      last = nullptr;
      const ColVec v = conv.To(r.Rgba());
      ColVec target = v;
      Candidate cand[16];
      int n = 0;
      // The targets of one pixel often land on the same colour: those are answered from
      // the pixel's own earlier searches.
      uint32_t seen[16];
      int seenIdx[16];
      int nSeen = 0;
      for (; n < 16; ++n) {
        const uint32_t c = RgbaToU32(conv.From(target));
        int u = -2;
        for (int j = 0; j < nSeen; ++j)
          if (seen[j] == c) {
            u = seenIdx[j];
            break;
          }
        if (u == -2) {
          u = search.Find(U32ToRgba(c), r.group, hint);
          seen[nSeen] = c;
          seenIdx[nSeen++] = u;
        }
        if (u < 0) break;  // empty range: index 0, as in the other modes
        hint = u;
        const ColVec& pv = t.aVec[u];
        cand[n] = Candidate{pv.v[0], u};
        // The error e (luminance at full strength, the others at 0.9), kept in registers.
        const float e0 = (pv.v[0] - target.v[0]) * s;
        const float e1 = (pv.v[1] - target.v[1]) * s * 0.9f;
        const float e2 = (pv.v[2] - target.v[2]) * s * 0.9f;
        const float e3 = (pv.v[3] - target.v[3]) * s * 0.9f;
        target.v[0] = v.v[0] - e0;
        target.v[1] = v.v[1] - e1;
        target.v[2] = v.v[2] - e2;
        target.v[3] = keepAlpha ? v.v[3] : v.v[3] - e3;
      }
      if (n == 16) {
        SortCandidates(cand, 16);
        last = kept.Keep(colour, r.group, cand);
        lastColour = colour;
        lastGroup = r.group;
        index = last[kPatternThreshold[y & 3][x & 3]];
      }
    }
    out[size_t(x) * cellSize] = uint8_t(index < 0 ? 0 : index);
  }
}

// The share of its error a pixel of contrast weight w passes on: from the floor (texture,
// edges) to all (flat areas).
float DitherShare(uint16_t w, float floor) {
  const int weight = std::min<int>(w, kContrastWeightMax);
  return floor + (1.0f - floor) * float(weight) / float(kContrastWeightMax);
}

// Columns a row of error diffusion does between looks at the row above: it may go as far as
// the row above has gone, less one column.
constexpr int kDiffuseStep = 64;

// Error diffusion in a wavefront: threads take the rows in order, and a row goes on only as far
// as the row above has finished (each pixel reads the errors of its three neighbours above and
// of its left neighbour), so every pixel is computed from the same errors in the same order on
// any thread count. The rows' errors live in a ring of `Slots(threads)` buffers; a row starts
// only when the row that last used its buffer is finished. startRow(y, worker) prepares a row,
// segment(y, x0, x1, worker) does its columns [x0, x1).
int Slots(int threads) { return threads + 2; }

template <class StartRow, class Segment>
int RunWavefront(int w, int h, int threads, StartRow&& startRow, Segment&& segment, const RdctProgress& progress) {
  const int slots = Slots(threads);
  std::unique_ptr<std::atomic<int>[]> done;  // per row, the columns finished
  try {
    done.reset(new std::atomic<int>[size_t(h)]);
  } catch (const std::bad_alloc&) {
    return RDCT_NOMEM;
  }
  for (int y = 0; y < h; ++y) done[size_t(y)].store(0, std::memory_order_relaxed);
  std::atomic<int> nextRow{0};
  std::atomic<bool> stop{false};
  // Waits until row y has `need` columns done; false when the run stops meanwhile.
  const auto reach = [&](int y, int need) {
    for (int spin = 0; done[size_t(y)].load(std::memory_order_acquire) < need; ++spin) {
      if (stop.load(std::memory_order_relaxed)) return false;
      if (spin > 256) std::this_thread::yield();
    }
    return true;
  };
  const auto run = [&](int worker) {
    for (;;) {
      const int y = nextRow.fetch_add(1);
      if (y >= h || stop.load(std::memory_order_relaxed)) return;
      // The buffer this row writes was last read by the row slots - 1 above.
      if (y >= slots - 1 && !reach(y - slots + 1, w)) return;
      startRow(y, worker);
      for (int x0 = 0; x0 < w; x0 += kDiffuseStep) {
        const int x1 = std::min(w, x0 + kDiffuseStep);
        if (y > 0 && !reach(y - 1, std::min(w, x1 + 1))) return;
        segment(y, x0, x1, worker);
        done[size_t(y)].store(x1, std::memory_order_release);
      }
      // Progress and the cancel request belong to the calling thread.
      if (worker == 0 && ReportCancelled(progress, y + 1)) {
        stop.store(true);
        return;
      }
    }
  };
  RunTasks(threads, run);
  if (stop.load()) return RDCT_CANCELLED;
  if (threads > 1 && ReportCancelled(progress, h)) return RDCT_CANCELLED;
  return RDCT_OK;
}

// The threads of a wavefront over rows w wide: each needs a lead of two steps on the next.
int WavefrontThreads(const RdctSetup& setup, int w, int h) {
  return std::clamp(w / (2 * kDiffuseStep), 1, PlaneThreads(setup, w, h));
}

// Palettising with error diffusion. Column x of a row's errors lives at record x + 2, besides a
// record of zeros above the first row.
int PalettiseDiffuse(const RdctSetup& setup, CNearSearch& search, const RecordRowFn& rows, int w, int h,
                     uint8_t* cells, int cellSize, const RdctProgress& progress) {
  const PalTable& t = search.Table();
  const CColSpcConv& conv = *t.pConv;
  const float s = setup.fDithLevel;
  const bool keepAlpha = (setup.dwFlags & CRF_ALPHA_NODITH) != 0;
  const bool byContrast = setup.bDitherByContrast;
  const float floor = std::clamp(setup.fDitherFloor, 0.0f, 1.0f);
  const int threads = WavefrontThreads(setup, w, h);
  const int slots = Slots(threads);
  const size_t stride = size_t(w) + 4;
  RowWorkers workers;
  std::vector<ErrRec> errors;
  std::vector<const PixelRec*> current;  // per worker, the records of its row
  std::vector<int> hints;
  try {
    errors.assign(stride * size_t(slots + 1), ErrRec{});
    current.assign(size_t(threads), nullptr);
    hints.assign(size_t(threads), -1);
  } catch (const std::bad_alloc&) {
    return RDCT_NOMEM;
  }
  if (!workers.Make(search, threads, w, false)) return RDCT_NOMEM;
  const ErrRec* zeros = errors.data() + stride * size_t(slots);
  static constexpr float kW1 = 1.0f / 16.0f, kW5 = 5.0f / 16.0f, kW3 = 3.0f / 16.0f, kW7 = 7.0f / 16.0f;
  const auto startRow = [&](int y, int worker) {
    ErrRec* cur = errors.data() + stride * size_t(y % slots);
    std::fill(cur, cur + stride, ErrRec{});
    current[size_t(worker)] = rows(y, workers.scratch[size_t(worker)].data());
    hints[size_t(worker)] = -1;
  };
  const auto segment = [&](int y, int x0, int x1, int worker) {
    CNearSearch& near = *workers.search[size_t(worker)];
    const PixelRec* row = current[size_t(worker)];
    ErrRec* cur = errors.data() + stride * size_t(y % slots);
    const ErrRec* prev = y > 0 ? errors.data() + stride * size_t((y - 1) % slots) : zeros;
    uint8_t* out = cells + size_t(y) * size_t(w) * size_t(cellSize);
    int& hint = hints[size_t(worker)];
    for (int x = x0; x < x1; ++x) {
      const PixelRec& r = row[x];
      int index = 0;
      if (!(r.flags & PIXREC_NUKI)) {
        const uint8_t tag = uint8_t(r.group + 1);
        const ColVec v = conv.To(r.Rgba());
        float acc[4] = {0.0f, 0.0f, 0.0f, 0.0f};
        const ErrRec* nb[4] = {&prev[x + 1], &prev[x + 2], &prev[x + 3], &cur[x + 1]};
        const float wt[4] = {kW1, kW5, kW3, kW7};
        for (int i = 0; i < 4; ++i)
          if (nb[i]->tag == tag)
            for (int k = 0; k < 4; ++k) acc[k] += wt[i] * nb[i]->e[k];
        ColVec target;
        for (int k = 0; k < 4; ++k) target.v[k] = v.v[k] + acc[k];
        if (keepAlpha) target.v[3] = v.v[3];
        const int u = near.Find(conv.From(target), r.group, hint);
        if (u >= 0) {
          hint = u;
          ErrRec& rec = cur[x + 2];
          const float share = byContrast ? s * DitherShare(r.weight, floor) : s;
          for (int k = 0; k < 4; ++k) rec.e[k] = (target.v[k] - t.aVec[u].v[k]) * share * 0.999f;
          rec.tag = tag;
          index = u;
        }
      }
      out[size_t(x) * cellSize] = uint8_t(index);
    }
  };
  return RunWavefront(w, h, threads, startRow, segment, progress);
}

// Precision reduction is a pure function of the colour: a direct-mapped cache of its results
// over one pass spares the eight-level search for colours met again.
class CReduceCache {
 public:
  explicit CReduceCache(const RdctSetup& setup) : m_setup(setup) {
    try {
      m_slots.assign(size_t(1) << kBits, Slot{0, 0, 0});
    } catch (const std::bad_alloc&) {
      m_slots.clear();  // reduce every colour afresh
    }
  }
  RGBA Reduce(RGBA c) {
    const uint32_t key = RgbaToU32(c);
    Slot* slot = nullptr;
    if (!m_slots.empty()) {
      slot = &m_slots[(key * 0x9E3779B1u) >> (32 - kBits)];
      if (slot->used && slot->key == key) return U32ToRgba(slot->value);
    }
    m_setup.Reduce(c);
    if (slot) *slot = Slot{key, RgbaToU32(c), 1};
    return c;
  }

 private:
  struct Slot {
    uint32_t key, value, used;
  };
  static constexpr int kBits = 16;
  const RdctSetup& m_setup;
  std::vector<Slot> m_slots;
};

inline RGBA LoadPixel(const uint8_t* p) { return RGBA{p[0], p[1], p[2], p[3]}; }
inline void StorePixel(uint8_t* p, RGBA c) {
  p[0] = c.r;
  p[1] = c.g;
  p[2] = c.b;
  p[3] = c.a;
}

void DirectNoneRow(CReduceCache& cache, uint8_t* row, int w) {
  for (int x = 0; x < w; ++x) StorePixel(row + 4 * x, cache.Reduce(LoadPixel(row + 4 * x)));
}

void DirectPatternRow(const RdctSetup& setup, CReduceCache& cache, PatternCandidates<uint32_t>& kept, uint8_t* row,
                      int w, int y) {
  const CColSpcConv& conv = *setup.pConv;
  const float s = setup.fDithLevel;
  const bool keepAlpha = (setup.dwFlags & CRF_ALPHA_NODITH) != 0;
  // As in PatternRow, a run of equal pixels takes the candidates of its first pixel (kept with
  // that pixel's colour before it is overwritten), and other pixels those the worker kept of
  // their colour.
  const uint32_t* last = nullptr;
  uint32_t lastColour = 0;
  for (int x = 0; x < w; ++x) {
    const RGBA in = LoadPixel(row + 4 * x);
    const uint32_t colour = RgbaToU32(in);
    if (!last || colour != lastColour) {
      lastColour = colour;
      last = kept.Find(colour, 0);
    }
    if (!last) {
      const ColVec v = conv.To(in);
      ColVec target = v;
      Candidate cand[16];
      uint32_t seen[16];
      RGBA seenQ[16];
      ColVec seenV[16];
      int nSeen = 0;
      for (int n = 0; n < 16; ++n) {
        const RGBA from = conv.From(target);
        const uint32_t fc = RgbaToU32(from);
        int j = 0;
        while (j < nSeen && seen[j] != fc) ++j;
        if (j == nSeen) {  // a colour not met yet at this pixel
          const RGBA q = cache.Reduce(from);
          seen[j] = fc;
          seenQ[j] = q;
          seenV[j] = conv.To(q);
          ++nSeen;
        }
        const RGBA q = seenQ[j];
        const ColVec& qv = seenV[j];
        cand[n] = Candidate{qv.v[0], int(RgbaToU32(q))};
        const float e0 = (qv.v[0] - target.v[0]) * s, e1 = (qv.v[1] - target.v[1]) * s;
        const float e2 = (qv.v[2] - target.v[2]) * s, e3 = (qv.v[3] - target.v[3]) * s;
        target.v[0] = v.v[0] - e0;
        target.v[1] = v.v[1] - e1;
        target.v[2] = v.v[2] - e2;
        target.v[3] = keepAlpha ? v.v[3] : v.v[3] - e3;
      }
      SortCandidates(cand, 16);
      last = kept.Keep(colour, 0, cand);
    }
    StorePixel(row + 4 * x, U32ToRgba(last[kPatternThreshold[y & 3][x & 3]]));
  }
}

// Direct colour without dither or with the pattern dither: each pixel depends on its own
// colour and place only, so rows go to the setup's threads, each with a cache of its own.
int DirectRows(const RdctSetup& setup, uint8_t* rgba, int w, int h, const RdctProgress& progress) {
  const int threads = PlaneThreads(setup, w, h);
  const bool pattern = setup.nDithMode == 1;
  std::vector<std::unique_ptr<CReduceCache>> caches;
  std::vector<PatternCandidates<uint32_t>> kept;
  try {
    for (int t = 0; t < threads; ++t) caches.push_back(std::make_unique<CReduceCache>(setup));
    if (pattern) kept.resize(size_t(threads));
  } catch (const std::bad_alloc&) {
    return RDCT_NOMEM;
  }
  return RunRows(
      h, w, threads,
      [&](int y, int worker) {
        uint8_t* row = rgba + size_t(y) * size_t(w) * 4;
        if (pattern)
          DirectPatternRow(setup, *caches[size_t(worker)], kept[size_t(worker)], row, w, y);
        else
          DirectNoneRow(*caches[size_t(worker)], row, w);
      },
      progress);
}

// Error diffusion of the lowered channels, in a wavefront as the palette's. Each pixel gathers
// the errors of its neighbours above and to the left in the order in which pushing them onto it
// would add them (upper left, above, upper right, left), so the sums are those of a single pass.
// Column x of a row's errors lives at record x + 2, besides a record of zeros above the first row.
// Every pixel writes its record before the next pixel and the row below read it, and the
// padding records are never written, so a reused buffer needs no clearing.
int DirectDiffuse(const RdctSetup& setup, uint8_t* rgba, int w, int h, const RdctProgress& progress) {
  const CColSpcConv& conv = *setup.pConv;
  const float s = setup.fDithLevel;
  const bool keepAlpha = (setup.dwFlags & CRF_ALPHA_NODITH) != 0;
  const int threads = WavefrontThreads(setup, w, h);
  const int slots = Slots(threads);
  const size_t stride = size_t(w) + 4;
  std::vector<ColVec> errors;
  std::vector<std::unique_ptr<CReduceCache>> caches;
  try {
    errors.assign(stride * size_t(slots + 1), ColVec{});
    for (int t = 0; t < threads; ++t) caches.push_back(std::make_unique<CReduceCache>(setup));
  } catch (const std::bad_alloc&) {
    return RDCT_NOMEM;
  }
  const ColVec* zeros = errors.data() + stride * size_t(slots);
  static constexpr float kW7 = 7.0f / 16.0f, kW3 = 3.0f / 16.0f, kW5 = 5.0f / 16.0f, kW1 = 1.0f / 16.0f;
  const auto startRow = [](int, int) {};
  const auto segment = [&](int y, int x0, int x1, int worker) {
    CReduceCache& cache = *caches[size_t(worker)];
    ColVec* cur = errors.data() + stride * size_t(y % slots);
    const ColVec* prev = y > 0 ? errors.data() + stride * size_t((y - 1) % slots) : zeros;
    uint8_t* row = rgba + size_t(y) * size_t(w) * 4;
    for (int x = x0; x < x1; ++x) {
      const ColVec v = conv.To(LoadPixel(row + 4 * x));
      ColVec target;
      for (int k = 0; k < 4; ++k) {
        const float acc =
            ((kW1 * prev[x + 1].v[k] + kW5 * prev[x + 2].v[k]) + kW3 * prev[x + 3].v[k]) + kW7 * cur[x + 1].v[k];
        target.v[k] = v.v[k] + acc;
      }
      if (keepAlpha) target.v[3] = v.v[3];
      const RGBA q = cache.Reduce(conv.From(target));
      StorePixel(row + 4 * x, q);
      const ColVec qv = conv.To(q);
      for (int k = 0; k < 4; ++k) cur[x + 2].v[k] = (target.v[k] - qv.v[k]) * s * 0.999f;
    }
  };
  return RunWavefront(w, h, threads, startRow, segment, progress);
}

bool ValidPlane(const void* p, int w, int h) { return p && w > 0 && h > 0; }

}  // namespace

int PalettisePlane(const RdctSetup& setup, CNearSearch& search, const PixelRec* recs, int w, int h,
                   uint8_t* cells, int cellSize, const RdctProgress& progress) {
  if (!ValidPlane(recs, w, h)) return RDCT_INTERNAL;
  const RecordRowFn rows = [recs, w](int y, PixelRec*) { return recs + size_t(y) * size_t(w); };
  return PalettiseRows(setup, search, rows, w, h, cells, cellSize, progress);
}

int PalettiseRows(const RdctSetup& setup, CNearSearch& search, const RecordRowFn& rows, int w, int h,
                  uint8_t* cells, int cellSize, const RdctProgress& progress) {
  if (!rows || w <= 0 || h <= 0 || !cells || cellSize < 1) return RDCT_INTERNAL;
  if (setup.nDithMode == 2) return PalettiseDiffuse(setup, search, rows, w, h, cells, cellSize, progress);
  const int threads = PlaneThreads(setup, w, h);
  const bool pattern = setup.nDithMode == 1;
  RowWorkers workers;
  if (!workers.Make(search, threads, w, pattern)) return RDCT_NOMEM;
  return RunRows(
      h, w, threads,
      [&](int y, int worker) {
        const PixelRec* row = rows(y, workers.scratch[size_t(worker)].data());
        uint8_t* out = cells + size_t(y) * size_t(w) * size_t(cellSize);
        CNearSearch& s = *workers.search[size_t(worker)];
        if (pattern)
          PatternRow(setup, s, workers.patterns[size_t(worker)], row, w, y, out, cellSize);
        else
          NoneRow(s, row, w, out, cellSize);
      },
      progress);
}

int ReduceDirectPlane(const RdctSetup& setup, uint8_t* rgba, int w, int h, const RdctProgress& progress) {
  if (!ValidPlane(rgba, w, h) || !setup.pConv) return RDCT_INTERNAL;
  if (setup.nDithMode == 2) return DirectDiffuse(setup, rgba, w, h, progress);
  return DirectRows(setup, rgba, w, h, progress);
}
