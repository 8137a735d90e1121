// Box statistics and splitting. Every sum runs in the order of the box's colours, in double
// precision, so that split points and representatives are the same on every machine.
#include "reduce/box_split.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "reduce/radix_passes.h"
#include "reduce/rdct_threads.h"

namespace {

// Colours from which a box's work is split over threads.
constexpr uint32_t kParallelCount = 16384;

// A projection's sort key: unsigned keys in the order of the values, -0 and +0 equal.
uint64_t ProjKey(double p) {
  if (p == 0.0) p = 0.0;
  uint64_t u;
  std::memcpy(&u, &p, sizeof u);
  return (u >> 63) ? ~u : (u | (uint64_t(1) << 63));
}

// The projection a key was made from (zero comes back positive, which no sum of the split
// can tell from negative zero: sums start at positive zero).
double KeyProj(uint64_t key) {
  const uint64_t u = (key >> 63) ? (key & ~(uint64_t(1) << 63)) : ~key;
  double p;
  std::memcpy(&p, &u, sizeof p);
  return p;
}

struct Keyed {
  uint64_t key;
  uint32_t id;
};

// Stable sort of a[0 .. n) by key (tmp: scratch of n elements): a radix sort of the upper
// halves of the keys, least significant byte first, then a sort of each run of equal upper
// halves by the whole key (such runs are short: the upper half holds sign, exponent and 20
// bits of the fraction). Each pass counts and places the items of a thread's share in order
// after those of the shares before it, so the order is that of a stable sort on any thread
// count. Passes whose byte is the same in every key are left out.
void RadixSort(Keyed* a, Keyed* tmp, size_t n, int threads) {
  if (n < 256) {
    std::stable_sort(a, a + n, [](const Keyed& x, const Keyed& y) { return x.key < y.key; });
    return;
  }
  const size_t shares = n < kParallelCount ? 1 : size_t(std::clamp(threads, 1, 64));
  // The upper halves' four bytes, counted at once; passes whose byte is the same throughout
  // are left out.
  RadixPasses passes(n, shares, 4);
  const auto byteOf = [](const Keyed& k, int b) { return size_t((k.key >> (32 + 8 * b)) & 255); };
  passes.CountAll(a, byteOf);
  Keyed* src = a;
  Keyed* dst = tmp;
  for (int b = 0; b < 4; ++b) {
    if (passes.Constant(b)) continue;
    passes.Pass(src, dst, b, byteOf);
    std::swap(src, dst);
  }
  if (src != a) std::memcpy(a, src, n * sizeof(Keyed));
  const auto byKey = [](const Keyed& x, const Keyed& y) { return x.key < y.key; };
  for (size_t i = 0; i < n;) {
    size_t j = i + 1;
    while (j < n && (a[j].key >> 32) == (a[i].key >> 32)) ++j;
    if (j - i > 32) {
      std::stable_sort(a + i, a + j, byKey);
    } else {
      for (size_t k = i + 1; k < j; ++k) {
        const Keyed v = a[k];
        size_t m = k;
        for (; m > i && a[m - 1].key > v.key; --m) a[m] = a[m - 1];
        a[m] = v;
      }
    }
    i = j;
  }
}

}  // namespace

void JacobiEigen(double S[4][4], double V[4][4]) {
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) V[r][c] = r == c ? 1.0 : 0.0;
  for (int sweep = 0; sweep < 10; ++sweep) {
    bool rotated = false;
    for (int j = 0; j < 3; ++j)
      for (int k = j + 1; k < 4; ++k) {
        const double f = S[j][k];
        if (!(std::fabs(f) >= 1e-8)) continue;
        rotated = true;
        const double a = S[j][j], b = S[k][k];
        const double m = (a - b) / 2.0;
        const double r = std::sqrt(m * m + f * f);
        const double cos2 = m / r, sin2 = f / r;
        double c, s;
        if (cos2 > 0) {
          c = std::sqrt((1.0 + cos2) / 2.0);
          s = sin2 / (2.0 * c);
        } else {
          s = std::sqrt((1.0 - cos2) / 2.0);
          c = sin2 / (2.0 * s);
        }
        S[j][j] = (a + b) / 2.0 + r;
        S[k][k] = (a + b) / 2.0 - r;
        S[j][k] = S[k][j] = 0.0;
        for (int l = 0; l < 4; ++l) {
          if (l == j || l == k) continue;
          const double sjl = S[j][l], skl = S[k][l];
          S[j][l] = S[l][j] = c * sjl + s * skl;
          S[k][l] = S[l][k] = c * skl - s * sjl;
        }
        for (int n = 0; n < 4; ++n) {
          const double vj = V[n][j], vk = V[n][k];
          V[n][j] = c * vj + s * vk;
          V[n][k] = c * vk - s * vj;
        }
      }
    if (!rotated) break;
  }
}

void ComputeBoxStats(ColBox& box, const ColRec* recs, const uint32_t* order, const RdctSetup& setup) {
  const uint32_t* ids = order + box.first;
  double W = 0.0, sum[4] = {0.0, 0.0, 0.0, 0.0};
  for (uint32_t i = 0; i < box.count; ++i) {
    const ColRec& c = recs[ids[i]];
    W += c.weight;
    for (int k = 0; k < 4; ++k) sum[k] += c.weight * double(c.vec.v[k]);
  }
  box.weight = W;
  for (int k = 0; k < 4; ++k) {
    box.sum[k] = sum[k];
    box.mean[k] = W > 0.0 ? float(sum[k] / W) : 0.0f;
  }
  ColVec mean{{box.mean[0], box.mean[1], box.mean[2], box.mean[3]}};
  box.rep = setup.pConv->From(mean);
  setup.Reduce(box.rep);

  double S[4][4] = {};
  for (uint32_t i = 0; i < box.count; ++i) {
    const ColRec& c = recs[ids[i]];
    double d[4];
    for (int k = 0; k < 4; ++k) d[k] = double(c.vec.v[k]) - double(box.mean[k]);
    for (int r = 0; r < 4; ++r)
      for (int k = r; k < 4; ++k) S[r][k] += c.weight * d[r] * d[k];
  }
  for (int r = 0; r < 4; ++r)
    for (int k = r; k < 4; ++k) {
      S[r][k] = W > 0.0 ? S[r][k] / W : 0.0;
      S[k][r] = S[r][k];
    }
  for (int k = 0; k < 4; ++k) box.var[k] = S[k][k];
  box.error = (S[0][0] + S[1][1] + S[2][2] + S[3][3]) * W;

  double V[4][4];
  JacobiEigen(S, V);
  int best = 0;
  for (int k = 1; k < 4; ++k)
    if (S[k][k] > S[best][best]) best = k;
  for (int k = 0; k < 4; ++k) box.axis[k] = V[k][best];
}

namespace {

// The split criterion after colour i (0-based) of a box: between-part variance of the
// projections, from the running weight share and weighted sum of the first i + 1 colours.
inline double SplitScore(double omega, double mu, double M) {
  const double d = mu / omega - (M - mu) / (1.0 - omega);
  return omega * (1.0 - omega) * d * d;
}

// The colours of a box in the order of their projections, read through the order array.
struct OrderView {
  const ColRec* recs;
  const uint32_t* order;
  double Weight(uint32_t i) const { return recs[order[i]].weight; }
  double Proj(uint32_t i) const { return recs[order[i]].proj; }
};

// The same read through the sorted keys, which hold the projections: the colours' records are
// only read, so threads splitting other boxes never share a cache line being written.
struct KeyedView {
  const ColRec* recs;
  const Keyed* keyed;
  double Weight(uint32_t i) const { return recs[keyed[i].id].weight; }
  double Proj(uint32_t i) const { return KeyProj(keyed[i].key); }
};

// The split index on threads: the total and the running sums are made at once (each in
// order, on a thread of its own), then the scores of parts of the box on every thread; the
// first colour of highest score wins as in the one-thread loop.
template <class View>
uint32_t FindSplitIndexOnThreads(const View& v, uint32_t m, double W, int threads) {
  std::unique_ptr<double[]> omegas, mus;
  try {
    omegas.reset(new double[m - 1]);
    mus.reset(new double[m - 1]);
  } catch (const std::bad_alloc&) {
    return UINT32_MAX;
  }
  double M = 0.0;
  RunTasks(2, [&](int t) {
    if (t == 1) {
      for (uint32_t i = 0; i < m; ++i) M += v.Weight(i) * v.Proj(i);
      M /= W;
      return;
    }
    double omega = 0.0, mu = 0.0;
    for (uint32_t i = 0; i + 1 < m; ++i) {
      const double w = v.Weight(i);
      omega += w / W;
      mu += (w / W) * v.Proj(i);
      omegas[i] = omega;
      mus[i] = mu;
    }
  });
  const size_t parts = size_t(std::clamp(threads, 1, 64));
  std::vector<std::pair<double, uint32_t>> bestOf(parts, {0.0, 0});
  RunBlocks(parts, int(parts), 1, [&](size_t first, size_t last, int) {
    for (size_t t = first; t < last; ++t) {
      const uint32_t lo = uint32_t(uint64_t(m - 1) * t / parts),
                     hi = uint32_t(uint64_t(m - 1) * (t + 1) / parts);
      double best = 0.0;
      uint32_t k = 0;
      for (uint32_t i = lo; i < hi; ++i) {
        const double q = SplitScore(omegas[i], mus[i], M);
        if (q > best) {
          best = q;
          k = i + 1;
        }
      }
      bestOf[t] = {best, k};
    }
  });
  double best = 0.0;
  uint32_t k = 0;
  for (const auto& [q, at] : bestOf)
    if (q > best) {
      best = q;
      k = at;
    }
  return k;
}

template <class View>
uint32_t FindSplit(const View& v, uint32_t m, double totalWeight, int threads) {
  if (m < 2) return 0;
  if (m == 2) return 1;
  const double W = totalWeight;
  if (threads > 1 && m >= kParallelCount) {
    const uint32_t k = FindSplitIndexOnThreads(v, m, W, threads);
    if (k != UINT32_MAX) return k == 0 ? m / 2 : k;
  }
  double M = 0.0;
  for (uint32_t i = 0; i < m; ++i) M += v.Weight(i) * v.Proj(i);
  M /= W;
  double omega = 0.0, mu = 0.0, best = 0.0;
  uint32_t k = 0;
  for (uint32_t i = 0; i + 1 < m; ++i) {
    const double w = v.Weight(i);
    omega += w / W;
    mu += (w / W) * v.Proj(i);
    const double q = SplitScore(omega, mu, M);
    if (q > best) {
      best = q;
      k = i + 1;
    }
  }
  return k == 0 ? m / 2 : k;
}

}  // namespace

uint32_t FindSplitIndex(const ColRec* recs, const uint32_t* order, uint32_t m, double totalWeight,
                        int threads) {
  return FindSplit(OrderView{recs, order}, m, totalWeight, threads);
}

void SplitBox(ColBox& box, ColBox& out, ColRec* recs, uint32_t* order, const RdctSetup& setup) {
  uint32_t* ids = order + box.first;
  const int threads = box.count < kParallelCount ? 1 : std::max(setup.nThreads, 1);
  // The projections are sorted as keys next to their colours' numbers (no indirection in the
  // sort); equal projections keep their previous order, so the result is that of a stable
  // sort of the numbers by projection.
  std::unique_ptr<Keyed[]> keyed(new (std::nothrow) Keyed[box.count]);
  std::unique_ptr<Keyed[]> scratch(keyed ? new (std::nothrow) Keyed[box.count] : nullptr);
  if (!scratch) keyed.reset();
  RunBlocks(box.count, threads, kParallelCount, [&](size_t first, size_t last, int) {
    for (size_t i = first; i < last; ++i) {
      const ColRec& c = recs[ids[i]];
      double p = 0.0;
      for (int k = 0; k < 4; ++k) p += box.axis[k] * (double(c.vec.v[k]) - double(box.mean[k]));
      if (keyed)
        keyed[i] = Keyed{ProjKey(p), ids[i]};
      else
        recs[ids[i]].proj = p;
    }
  });
  uint32_t k;
  if (keyed) {
    RadixSort(keyed.get(), scratch.get(), box.count, threads);
    scratch.reset();
    for (uint32_t i = 0; i < box.count; ++i) ids[i] = keyed[i].id;
    k = FindSplit(KeyedView{recs, keyed.get()}, box.count, box.weight, threads);
    keyed.reset();
  } else {
    std::stable_sort(ids, ids + box.count,
                     [recs](uint32_t a, uint32_t b) { return recs[a].proj < recs[b].proj; });
    k = FindSplitIndex(recs, ids, box.count, box.weight, threads);
  }
  out = ColBox{};
  out.first = box.first + k;
  out.count = box.count - k;
  box.count = k;
  // The two parts' statistics are independent sums: on two threads when both are large.
  if (threads > 1 && box.count >= kParallelCount && out.count >= kParallelCount) {
    RunTasks(2, [&](int t) { ComputeBoxStats(t == 0 ? box : out, recs, order, setup); });
  } else {
    ComputeBoxStats(box, recs, order, setup);
    ComputeBoxStats(out, recs, order, setup);
  }
}
