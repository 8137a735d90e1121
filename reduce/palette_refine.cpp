// Palette refinement: nearest-entry assignment of every histogram colour, per-entry weighted
// means, and the update that keeps the entries of a range distinct.
#include "reduce/palette_refine.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <new>
#include <vector>

#include "reduce/col_spc_conv.h"
#include "reduce/rdct_threads.h"

namespace {

// Colours per chunk: the unit whose sums are added in order, independent of the thread count.
constexpr size_t kChunk = 8192;

// The entries of a range sorted by luminance (index breaks ties), kept as one array per
// component. A search starts at an entry (the colour's previous one, or the nearest in
// luminance), takes the run of entries whose luminance alone is no farther than that entry,
// and measures the whole run in one pass the compiler turns into vector code: the same answer
// as a linear search for the lowest index of smallest single-precision distance, because an
// entry outside the run is farther in luminance alone.
class RangeSearch {
 public:
  // All n entries of range, or with `only`, those whose flag is set (then without the
  // shortcut of Find: such a set serves FindBelow).
  void Set(const CColSpcConv& conv, const RGBA* range, int n, const bool* only = nullptr) {
    struct Entry {
      ColVec v;
      int index;
    };
    Entry sorted[256];
    m_n = 0;
    for (int i = 0; i < n; ++i)
      if (!only || only[i]) sorted[m_n++] = Entry{conv.To(range[i]), i};
    n = m_n;
    std::sort(sorted, sorted + n, [](const Entry& a, const Entry& b) {
      return a.v.v[0] < b.v.v[0] || (a.v.v[0] == b.v.v[0] && a.index < b.index);
    });
    for (int k = 0; k < n; ++k) {
      for (int j = 0; j < 4; ++j) m_c[j][k] = sorted[k].v.v[j];
      m_index[k] = sorted[k].index;
      m_pos[sorted[k].index] = k;
    }
    if (only) return;
    // A colour nearer to an entry than half the distance from that entry to any other has no
    // other candidate (triangle inequality, with a margin for rounding).
    float dist[256];
    for (int k = 0; k < n; ++k) {
      const ColVec q = {{m_c[0][k], m_c[1][k], m_c[2][k], m_c[3][k]}};
      Distances(q, 0, n, dist);
      dist[k] = FLT_MAX;
      m_alone[m_index[k]] = *std::min_element(dist, dist + n) / 4.0f * 0.999f;
    }
  }

  // Nearest entry of q; hint (an index or -1) is only a starting point.
  int Find(const ColVec& q, int hint, float& bestDist) const {
    int start;
    if (hint >= 0 && hint < m_n) {
      start = m_pos[hint];
    } else {
      start = int(std::lower_bound(m_c[0], m_c[0] + m_n, q.v[0]) - m_c[0]);
      if (start == m_n) --start;
    }
    float best = Distance(q, start);
    int result = m_index[start];
    if (best < m_alone[result]) {
      bestDist = best;
      return result;
    }
    return Nearest(q, start, start + 1, best, result, bestDist);
  }

  // The distance of q to entry `index` of the range (one of this set's).
  float DistanceTo(const ColVec& q, int index) const { return Distance(q, m_pos[index]); }

  // The entry of this set nearer to q than `bound`, or as near with an index below
  // boundIndex, of smallest distance and then lowest index; boundIndex when there is none.
  int FindBelow(const ColVec& q, float bound, int boundIndex, float& bestDist) const {
    const int at = int(std::lower_bound(m_c[0], m_c[0] + m_n, q.v[0]) - m_c[0]);
    return Nearest(q, at, at, bound, boundIndex, bestDist);
  }

 private:
  static float Square(float x) { return x * x; }

  // The smallest of (best, result) and the (distance, index) of every entry in the run around
  // [lo, hi) whose squared luminance difference from q is at most best, distance first, then
  // index. Entries outside the run are farther in luminance alone.
  int Nearest(const ColVec& q, int lo, int hi, float best, int result, float& bestDist) const {
    while (lo > 0 && Square(q.v[0] - m_c[0][lo - 1]) <= best) --lo;
    while (hi < m_n && Square(q.v[0] - m_c[0][hi]) <= best) ++hi;
    float dist[256];
    Distances(q, lo, hi, dist);
    for (int k = lo; k < hi; ++k) {
      const float d = dist[k - lo];
      if (d < best || (d == best && m_index[k] < result)) {
        best = d;
        result = m_index[k];
      }
    }
    bestDist = best;
    return result;
  }
  float Distance(const ColVec& q, int k) const {
    const float d0 = q.v[0] - m_c[0][k], d1 = q.v[1] - m_c[1][k], d2 = q.v[2] - m_c[2][k],
                d3 = q.v[3] - m_c[3][k];
    return d0 * d0 + d1 * d1 + d2 * d2 + d3 * d3;
  }
  // out[k - lo] = distance of q to sorted entry k, for k in [lo, hi).
  void Distances(const ColVec& q, int lo, int hi, float* out) const {
    const float q0 = q.v[0], q1 = q.v[1], q2 = q.v[2], q3 = q.v[3];
    const float *c0 = m_c[0] + lo, *c1 = m_c[1] + lo, *c2 = m_c[2] + lo, *c3 = m_c[3] + lo;
    const int m = hi - lo;
    for (int k = 0; k < m; ++k) {
      const float d0 = q0 - c0[k], d1 = q1 - c1[k], d2 = q2 - c2[k], d3 = q3 - c3[k];
      out[k] = d0 * d0 + d1 * d1 + d2 * d2 + d3 * d3;
    }
  }
  float m_c[4][256] = {};
  int m_index[256] = {};
  int m_pos[256] = {};
  float m_alone[256] = {};
  int m_n = 0;
};

struct EntrySums {
  double sum[4];
  double weight;
  double err;         // weighted squared error of the entry's colours
  double farErr = 0;  // the largest weighted error of one of them, and which colour it is
  size_t far = SIZE_MAX;
};

// One assignment pass: assign[i] becomes the nearest entry of colour i; sums receives, per
// entry, the weighted sums of its colours, and the result is the weighted squared error. The
// sums of each chunk are kept apart and added in chunk order.
class Assigner {
 public:
  Assigner(const ColRec* recs, size_t count, int n, int threads)
      : m_recs(recs), m_count(count), m_n(n), m_threads(threads) {}

  // hints: an entry per colour to start its first search from, or null.
  bool Init(const uint8_t* hints = nullptr) {
    const size_t chunks = (m_count + kChunk - 1) / kChunk;
    try {
      if (hints)
        m_assign.assign(hints, hints + m_count);
      else
        m_assign.assign(m_count, 0);
      m_chunkSums.assign(chunks * size_t(m_n), EntrySums{});
      m_chunkErr.assign(chunks, 0.0);
    } catch (const std::bad_alloc&) {
      return false;
    }
    return true;
  }

  // The entry of each colour in the last pass.
  const uint8_t* Assignment() const { return m_assign.data(); }

  // With `moved` (the entries that moved since the last pass, flagged in isMoved), a colour
  // whose entry stayed keeps it unless one of the moved entries is now nearer: the distances
  // to the other unmoved entries are what they were.
  double Run(const RangeSearch& search, bool haveHints, EntrySums* sums, const RangeSearch* moved = nullptr,
             const bool* isMoved = nullptr) {
    const size_t chunks = m_chunkErr.size();
    RunBlocks(chunks, m_threads, 1, [&](size_t first, size_t last, int) {
      for (size_t k = first; k < last; ++k) Chunk(search, haveHints, moved, isMoved, k);
    });
    double err = 0.0;
    std::fill(sums, sums + m_n, EntrySums{});
    for (size_t k = 0; k < chunks; ++k) {
      err += m_chunkErr[k];
      const EntrySums* part = &m_chunkSums[k * size_t(m_n)];
      for (int e = 0; e < m_n; ++e) {
        for (int j = 0; j < 4; ++j) sums[e].sum[j] += part[e].sum[j];
        sums[e].weight += part[e].weight;
        sums[e].err += part[e].err;
        if (part[e].farErr > sums[e].farErr) {
          sums[e].farErr = part[e].farErr;
          sums[e].far = part[e].far;
        }
      }
    }
    return err;
  }

 private:
  void Chunk(const RangeSearch& search, bool haveHints, const RangeSearch* moved, const bool* isMoved, size_t k) {
    EntrySums* part = &m_chunkSums[k * size_t(m_n)];
    std::fill(part, part + m_n, EntrySums{});
    double err = 0.0;
    const size_t first = k * kChunk, last = std::min(m_count, first + kChunk);
    int hint = -1;
    for (size_t i = first; i < last; ++i) {
      const ColRec& r = m_recs[i];
      if (haveHints) hint = m_assign[i];
      float d;
      int e;
      if (moved && !isMoved[hint])
        e = moved->FindBelow(r.vec, search.DistanceTo(r.vec, hint), hint, d);
      else
        e = search.Find(r.vec, hint, d);
      m_assign[i] = uint8_t(e);
      hint = e;
      const double we = r.weight * double(d);
      err += we;
      EntrySums& s = part[e];
      for (int j = 0; j < 4; ++j) s.sum[j] += r.weight * double(r.vec.v[j]);
      s.weight += r.weight;
      s.err += we;
      if (we > s.farErr) {
        s.farErr = we;
        s.far = i;
      }
    }
    m_chunkErr[k] = err;
  }

  const ColRec* m_recs;
  size_t m_count;
  int m_n;
  int m_threads;
  std::vector<uint8_t> m_assign;
  std::vector<EntrySums> m_chunkSums;
  std::vector<double> m_chunkErr;
};

bool Distinct(const RGBA* range, int n, int e, RGBA c) {
  for (int j = 0; j < n; ++j)
    if (j != e && range[j] == c) return false;
  return true;
}

// Moves every generated entry that has colours to their weighted mean, brought to the run's
// precision, unless that equals another entry of the range. Then the entries whose loss costs
// least (weight times the squared distance to the nearest other entry) move to the colour of
// largest error of the cells that hold most error, a few per iteration, where that promises a
// gain: plain Lloyd steps never move an entry across the colour space. Returns whether any
// entry moved.
bool Update(const RdctSetup& setup, const ColRec* recs, const EntrySums* sums, RGBA* range, int c, int n) {
  const CColSpcConv& conv = *setup.pConv;
  bool moved = false;
  for (int e = c; e < n; ++e) {
    const EntrySums& s = sums[e];
    if (!(s.weight > 0.0)) continue;
    ColVec mean;
    for (int j = 0; j < 4; ++j) mean.v[j] = float(s.sum[j] / s.weight);
    RGBA rep = conv.From(mean);
    setup.Reduce(rep);
    if (rep == range[e] || !Distinct(range, n, e, rep)) continue;
    range[e] = rep;
    moved = true;
  }

  const int movable = n - c;
  const int k = std::max(1, movable / 32);
  if (movable < 2) return moved;
  ColVec vec[256];
  for (int e = 0; e < n; ++e) vec[e] = conv.To(range[e]);
  struct Rank {
    double key;
    int e;
  };
  std::vector<Rank> donors, receivers;
  for (int e = 0; e < n; ++e) {
    if (sums[e].far != SIZE_MAX && sums[e].err > 0.0) receivers.push_back(Rank{sums[e].err, e});
    if (e < c) continue;
    float nearest = FLT_MAX;
    for (int j = 0; j < n; ++j) {
      if (j == e) continue;
      float d = 0.0f;
      for (int q = 0; q < 4; ++q) {
        const float t = vec[e].v[q] - vec[j].v[q];
        d += t * t;
      }
      nearest = std::min(nearest, d);
    }
    donors.push_back(Rank{sums[e].weight * double(nearest), e});
  }
  // Ties go to the lower index, so the choice is fixed.
  std::sort(receivers.begin(), receivers.end(),
            [](const Rank& a, const Rank& b) { return a.key > b.key || (a.key == b.key && a.e < b.e); });
  std::sort(donors.begin(), donors.end(),
            [](const Rank& a, const Rank& b) { return a.key < b.key || (a.key == b.key && a.e < b.e); });
  bool used[256] = {};
  size_t d = 0;
  int done = 0;
  for (const Rank& r : receivers) {
    if (done == k) break;
    while (d < donors.size() && (used[donors[d].e] || donors[d].e == r.e)) ++d;
    if (d == donors.size()) break;
    const Rank& donor = donors[d];
    if (!(donor.key < r.key * 0.5)) break;
    RGBA rep = conv.From(recs[sums[r.e].far].vec);
    setup.Reduce(rep);
    if (!Distinct(range, n, donor.e, rep)) continue;
    range[donor.e] = rep;
    used[donor.e] = used[r.e] = true;
    ++d;
    ++done;
    moved = true;
  }
  return moved;
}

// Moves each generated entry to the plain mean of the pixels of its colours (see
// RdctSetup::fRecentreGamma); hints holds an entry per colour to start its search from. The
// error the moved range would have if every colour kept its entry, worked out from each
// entry's weighted error and sums, bounds its weighted error from above (a colour that finds a
// nearer entry only lowers it); when that bound exceeds `bound`, one pass measures the error
// itself, and the range stays as it came in if that is above `bound` too.
int Recentre(const RdctSetup& setup, const ColRec* recs, const HistEntry* hist, size_t count,
             const uint8_t* hints, RGBA* range, int c, int n, double bound) {
  for (size_t i = 0; i < count; ++i)
    if (hist[i].count == 0) return RDCT_OK;
  const double gamma = setup.fRecentreGamma;
  double curve[256];
  for (int v = 0; v < 256; ++v) curve[v] = std::pow(v / 255.0, gamma);
  // Per chunk and entry: the counted sums of curved red, green, blue and of alpha, and the
  // count; the weighted sums of the colours' vectors, their weighted error, and the weight.
  struct Sums {
    double plain[4], count;
    double vec[4], err, weight;
  };
  const size_t chunks = (count + kChunk - 1) / kChunk;
  std::vector<Sums> part;
  try {
    part.assign(chunks * size_t(n), Sums{});
  } catch (const std::bad_alloc&) {
    return RDCT_NOMEM;
  }
  const CColSpcConv& conv = *setup.pConv;
  RangeSearch search;
  search.Set(conv, range, n);
  RunBlocks(chunks, std::max(setup.nThreads, 1), 1, [&](size_t first, size_t last, int) {
    for (size_t k = first; k < last; ++k) {
      Sums* s = &part[k * size_t(n)];
      for (size_t i = k * kChunk, end = std::min(count, i + kChunk); i < end; ++i) {
        const ColRec& r = recs[i];
        float d;
        Sums& e = s[search.Find(r.vec, hints[i], d)];
        const RGBA col = U32ToRgba(hist[i].colour);
        const double m = hist[i].count;
        e.plain[0] += m * curve[col.r];
        e.plain[1] += m * curve[col.g];
        e.plain[2] += m * curve[col.b];
        e.plain[3] += m * col.a;
        e.count += m;
        for (int j = 0; j < 4; ++j) e.vec[j] += r.weight * double(r.vec.v[j]);
        e.err += r.weight * double(d);
        e.weight += r.weight;
      }
    }
  });
  std::vector<Sums> total(size_t(n), Sums{});
  for (size_t k = 0; k < chunks; ++k)
    for (int e = 0; e < n; ++e) {
      const Sums& s = part[k * size_t(n) + size_t(e)];
      Sums& t = total[size_t(e)];
      for (int j = 0; j < 4; ++j) {
        t.plain[j] += s.plain[j];
        t.vec[j] += s.vec[j];
      }
      t.count += s.count;
      t.err += s.err;
      t.weight += s.weight;
    }
  const auto level = [gamma](double mean) {
    return uint8_t(std::clamp(std::lround(255.0 * std::pow(std::max(mean, 0.0), 1.0 / gamma)), 0L, 255L));
  };
  RGBA before[256];
  std::memcpy(before, range, sizeof(RGBA) * size_t(n));
  bool moved = false;
  for (int e = c; e < n; ++e) {
    const Sums& s = total[size_t(e)];
    if (!(s.count > 0.0)) continue;
    RGBA rep{level(s.plain[0] / s.count), level(s.plain[1] / s.count), level(s.plain[2] / s.count),
             uint8_t(std::clamp(std::lround(s.plain[3] / s.count), 0L, 255L))};
    setup.Reduce(rep);
    if (rep == range[e] || !Distinct(range, n, e, rep)) continue;
    range[e] = rep;
    moved = true;
  }
  if (!moved) return RDCT_OK;
  // Per entry, from o (where it was) to v: the sum over its colours of w |x - v|^2 is
  // err + 2 (o - v) . (vec - weight o) + weight |o - v|^2.
  double kept = 0.0;
  for (int e = 0; e < n; ++e) {
    const Sums& s = total[size_t(e)];
    const ColVec o = conv.To(before[e]), v = conv.To(range[e]);
    double dot = 0.0, length = 0.0;
    for (int j = 0; j < 4; ++j) {
      const double step = double(o.v[j]) - double(v.v[j]);
      dot += step * (s.vec[j] - s.weight * double(o.v[j]));
      length += step * step;
    }
    kept += s.err + 2.0 * dot + s.weight * length;
  }
  // A margin for the rounding of the two ways of adding up.
  if (kept <= bound * (1.0 - 1e-6)) return RDCT_OK;
  Assigner assigner(recs, count, n, std::max(setup.nThreads, 1));
  if (!assigner.Init(hints)) return RDCT_NOMEM;
  std::vector<EntrySums> sums(size_t(n), EntrySums{});
  search.Set(conv, range, n);
  if (assigner.Run(search, true, sums.data()) > bound) std::memcpy(range, before, sizeof(RGBA) * size_t(n));
  return RDCT_OK;
}

}  // namespace

int RefineRange(const RdctSetup& setup, const ColRec* recs, size_t count, RGBA* range, int c, int n,
                int maxIter, const RdctProgress& progress, int* iterations, const uint8_t* startHints,
                const HistEntry* hist) {
  if (iterations) *iterations = 0;
  c = std::max(c, 0);
  if (!setup.pConv || n <= c || n > 256 || count == 0 || maxIter <= 0) return RDCT_OK;
  Assigner assigner(recs, count, n, std::max(setup.nThreads, 1));
  if (!assigner.Init(startHints)) return RDCT_NOMEM;
  std::vector<EntrySums> sums(size_t(n), EntrySums{});
  RangeSearch search;
  search.Set(*setup.pConv, range, n);
  double err = assigner.Run(search, startHints != nullptr, sums.data());
  const double startErr = err;
  double bestErr = err;
  RGBA best[256];
  std::memcpy(best, range, sizeof(RGBA) * size_t(n));
  RGBA before[256];  // the entries of the last pass
  std::memcpy(before, range, sizeof(RGBA) * size_t(n));
  int rc = RDCT_OK;
  for (int it = 1; it <= maxIter; ++it) {
    if (!Update(setup, recs, sums.data(), range, c, n)) break;
    if (iterations) *iterations = it;
    search.Set(*setup.pConv, range, n);
    // Once few entries move, a colour whose entry stayed is checked against the moved ones only.
    bool isMoved[256];
    int movedCount = 0;
    for (int e = 0; e < n; ++e) movedCount += (isMoved[e] = !(range[e] == before[e]));
    if (movedCount * 2 <= n) {
      RangeSearch moved;
      moved.Set(*setup.pConv, range, n, isMoved);
      err = assigner.Run(search, true, sums.data(), &moved, isMoved);
    } else {
      err = assigner.Run(search, true, sums.data());
    }
    std::memcpy(before, range, sizeof(RGBA) * size_t(n));
    if (err < bestErr) {
      bestErr = err;
      std::memcpy(best, range, sizeof(RGBA) * size_t(n));
    }
    if (ReportCancelled(progress, it)) {
      rc = RDCT_CANCELLED;
      break;
    }
  }
  std::memcpy(range, best, sizeof(RGBA) * size_t(n));
  if (rc == RDCT_OK && hist && setup.fRecentreGamma > 0.0f)
    return Recentre(setup, recs, hist, count, assigner.Assignment(), range, c, n, startErr);
  return rc;
}

double RangeError(const RdctSetup& setup, const ColRec* recs, size_t count, const RGBA* range, int n) {
  if (!setup.pConv || n <= 0 || n > 256 || count == 0) return 0.0;
  Assigner assigner(recs, count, n, 1);
  if (!assigner.Init()) return -1.0;
  std::vector<EntrySums> sums(size_t(n), EntrySums{});
  RangeSearch search;
  search.Set(*setup.pConv, range, n);
  return assigner.Run(search, false, sums.data());
}
