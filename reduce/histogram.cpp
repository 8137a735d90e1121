// Histogram stage. The histogram depends only on which records share a colour, never on
// their order within it, so the sort need not keep that order.
#include "reduce/histogram.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <memory>
#include <new>

#include "reduce/radix_passes.h"
#include "reduce/rdct_threads.h"

namespace {

// Records per sorted run at the least: smaller inputs are sorted as one run.
constexpr size_t kMinRunLength = 65536;

// Records up to which the runs are sorted through a copy (8 bytes a record, 32 MiB at most);
// more are sorted in place, as the largest pictures' memory allows.
constexpr size_t kCopySortLimit = size_t(1) << 22;

// In-place partition of recs by one byte of the colour (American flag sort); bounds receives
// the 257 part boundaries.
void PartitionByByte(PixelRec* recs, size_t count, int shift, size_t bounds[257]) {
  size_t n[256] = {};
  for (size_t i = 0; i < count; ++i) ++n[(recs[i].Colour() >> shift) & 255];
  bounds[0] = 0;
  for (int b = 0; b < 256; ++b) bounds[b + 1] = bounds[b] + n[b];
  if (count == 0 || n[(recs[0].Colour() >> shift) & 255] == count) return;  // one part: in place
  size_t next[256];
  for (int b = 0; b < 256; ++b) next[b] = bounds[b];
  for (int b = 0; b < 256; ++b) {
    while (next[b] < bounds[b + 1]) {
      PixelRec v = recs[next[b]];
      uint32_t d = (v.Colour() >> shift) & 255;
      while (d != uint32_t(b)) {
        std::swap(v, recs[next[d]++]);
        d = (v.Colour() >> shift) & 255;
      }
      recs[next[b]++] = v;
    }
  }
}

bool ByColour(const PixelRec& a, const PixelRec& b) { return a.Colour() < b.Colour(); }

// Sorts records that share alpha and blue: small parts by comparison, large ones by two more
// byte partitions (green, then red), after which each part holds one colour.
void SortPart(PixelRec* recs, size_t count) {
  if (count < 256) {
    std::sort(recs, recs + count, ByColour);
    return;
  }
  size_t green[257];
  PartitionByByte(recs, count, 8, green);
  for (int g = 0; g < 256; ++g) {
    const size_t n = green[g + 1] - green[g];
    if (n < 2) continue;
    if (n < 256) {
      std::sort(recs + green[g], recs + green[g + 1], ByColour);
    } else {
      size_t red[257];
      PartitionByByte(recs + green[g], n, 0, red);
    }
  }
}

// Builds the histogram of one group from records met in colour order: records of other groups
// and transparent ones are passed over, colours equal to a fixed colour are not counted.
class GroupHistogram {
 public:
  GroupHistogram(int group, const RGBA* fixed, int fixedCount, std::vector<HistEntry>& hist)
      : m_group(group), m_fixed(fixed), m_fixedCount(fixedCount), m_hist(hist) {
    hist.clear();
  }
  // May throw std::bad_alloc.
  void Add(const PixelRec& r) {
    if (r.group != m_group || (r.flags & PIXREC_NUKI)) return;
    const uint32_t c = r.Colour();
    if (!m_havePrev || c != m_prev) {
      m_havePrev = true;
      m_prev = c;
      m_counting = true;
      for (int j = 0; j < m_fixedCount; ++j)
        if (RgbaToU32(m_fixed[j]) == c) {
          m_counting = false;
          break;
        }
      if (m_counting) m_hist.push_back(HistEntry{c, 0, 0.0});
    }
    if (m_counting) {
      HistEntry& e = m_hist.back();
      e.weight += r.weight;
      if (e.count != UINT32_MAX) ++e.count;
    }
  }

 private:
  int m_group;
  const RGBA* m_fixed;
  int m_fixedCount;
  std::vector<HistEntry>& m_hist;
  bool m_havePrev = false, m_counting = false;
  uint32_t m_prev = 0;
};

// One run's part of a merge: the records [begin, end) of a sorted run.
struct MergeRange {
  size_t begin, end;
};

// The first position in the sorted records [first, last) whose colour is key or above.
size_t LowerBound(const PixelRec* recs, size_t first, size_t last, uint64_t key) {
  return size_t(std::lower_bound(recs + first, recs + last, key,
                                 [](const PixelRec& r, uint64_t k) { return r.Colour() < k; }) -
                recs);
}

// The histogram of the records of several sorted ranges, merged by colour through a heap of
// (colour, range) pairs, one pair per range, taking every record of that colour from the range
// at once. Weights are whole numbers, so their double sums do not depend on the order they are
// added in. Returns false when memory runs out.
bool MergeRuns(const PixelRec* recs, const std::vector<MergeRange>& ranges, int group, const RGBA* fixed,
               int fixedCount, std::vector<HistEntry>& hist) {
  struct Head {
    uint32_t colour;
    size_t run;
  };
  const auto later = [](const Head& a, const Head& b) {
    return a.colour > b.colour || (a.colour == b.colour && a.run > b.run);
  };
  try {
    std::vector<size_t> pos;
    std::vector<Head> heap;
    pos.reserve(ranges.size());
    heap.reserve(ranges.size());
    for (size_t k = 0; k < ranges.size(); ++k) {
      pos.push_back(ranges[k].begin);
      if (ranges[k].begin < ranges[k].end) heap.push_back(Head{recs[ranges[k].begin].Colour(), k});
    }
    std::make_heap(heap.begin(), heap.end(), later);
    GroupHistogram out(group, fixed, fixedCount, hist);
    while (!heap.empty()) {
      std::pop_heap(heap.begin(), heap.end(), later);
      const Head h = heap.back();
      heap.pop_back();
      size_t i = pos[h.run];
      const size_t end = ranges[h.run].end;
      for (; i < end && recs[i].Colour() == h.colour; ++i) out.Add(recs[i]);
      pos[h.run] = i;
      if (i < end) {
        heap.push_back(Head{recs[i].Colour(), h.run});
        std::push_heap(heap.begin(), heap.end(), later);
      }
    }
  } catch (const std::bad_alloc&) {
    hist.clear();
    return false;
  }
  return true;
}

struct FreeRecords {
  void operator()(PixelRec* p) const { ::operator delete(p); }
};

}  // namespace

int SortPixelRecordsByCopy(PixelRec* recs, size_t count, int threads, const RdctProgress& progress) {
  // Raw memory: every record of it is written before it is read.
  std::unique_ptr<PixelRec, FreeRecords> scratch(
      static_cast<PixelRec*>(::operator new(std::max<size_t>(count, 1) * sizeof(PixelRec), std::nothrow)));
  if (!scratch) return RDCT_NOMEM;
  const size_t shares = count < kMinRunLength ? 1 : size_t(std::clamp(threads, 1, 64));
  // Every byte of the colour counted at once; passes whose byte is the same in every record
  // (alpha, mostly) are left out.
  std::unique_ptr<RadixPasses> passes;
  try {
    passes = std::make_unique<RadixPasses>(count, shares, 4);
  } catch (const std::bad_alloc&) {
    return RDCT_NOMEM;
  }
  const auto byteOf = [](const PixelRec& r, int b) { return size_t((r.Colour() >> (8 * b)) & 255); };
  passes->CountAll(recs, byteOf);
  PixelRec* src = recs;
  PixelRec* dst = scratch.get();
  for (int b = 0; b < 4; ++b) {
    if (passes->Constant(b)) continue;
    passes->Pass(src, dst, b, byteOf);
    std::swap(src, dst);
    if (ReportCancelled(progress, 20 + 20 * b)) return RDCT_CANCELLED;
  }
  if (src != recs) {
    RunBlocks(shares, int(shares), 1, [&](size_t first, size_t last, int) {
      for (size_t t = first; t < last; ++t) {
        const auto [lo, hi] = passes->Share(t);
        std::memcpy(recs + lo, src + lo, (hi - lo) * sizeof(PixelRec));
      }
    });
  }
  return ReportCancelled(progress, 100) ? RDCT_CANCELLED : RDCT_OK;
}

int SortPixelRecordsInPlace(PixelRec* recs, size_t count, int threads, const RdctProgress& progress) {
  // Parts of equal alpha and blue, as [first, last) ranges in order.
  std::vector<std::pair<size_t, size_t>> parts;
  size_t alpha[257];
  PartitionByByte(recs, count, 24, alpha);
  if (ReportCancelled(progress, 10)) return RDCT_CANCELLED;
  for (int a = 0; a < 256; ++a) {
    const size_t first = alpha[a], n = alpha[a + 1] - first;
    if (n == 0) continue;
    size_t blue[257];
    PartitionByByte(recs + first, n, 16, blue);
    for (int b = 0; b < 256; ++b)
      if (blue[b + 1] - blue[b] > 1) parts.emplace_back(first + blue[b], first + blue[b + 1]);
  }
  if (ReportCancelled(progress, 30)) return RDCT_CANCELLED;
  const bool done = RunBlocks(
      parts.size(), count < 65536 ? 1 : std::max(threads, 1), 16,
      [&](size_t first, size_t last, int) {
        for (size_t k = first; k < last; ++k)
          SortPart(recs + parts[k].first, parts[k].second - parts[k].first);
      },
      [&](size_t done) {
        return ReportCancelled(progress, 30 + int(done * 70 / std::max<size_t>(parts.size(), 1))) ? 1 : 0;
      });
  if (!done) return RDCT_CANCELLED;
  return RDCT_OK;
}

int SortPixelRecords(const PixelRec* recs, size_t count, std::vector<PixelRec>& sorted,
                     const RdctProgress& progress) {
  std::vector<size_t> bucket;
  try {
    sorted.resize(count);
    bucket.assign(65537, 0);
  } catch (const std::bad_alloc&) {
    sorted.clear();
    return RDCT_NOMEM;
  }
  // Scatter by the high 16 bits (blue, alpha) straight from the records, then sort each bucket
  // in place by the whole colour: no buffer beyond the sorted copy itself.
  for (size_t i = 0; i < count; ++i) ++bucket[(recs[i].Colour() >> 16) + 1];
  for (size_t k = 1; k < bucket.size(); ++k) bucket[k] += bucket[k - 1];
  std::vector<size_t> next(bucket.begin(), bucket.end() - 1);
  for (size_t i = 0; i < count; ++i) sorted[next[recs[i].Colour() >> 16]++] = recs[i];
  if (ReportCancelled(progress, 30)) {
    sorted.clear();
    return RDCT_CANCELLED;
  }
  auto byColour = [](const PixelRec& a, const PixelRec& b) { return a.Colour() < b.Colour(); };
  for (size_t k = 0; k < 65536; ++k) {
    if (bucket[k + 1] - bucket[k] > 1)
      std::sort(sorted.begin() + bucket[k], sorted.begin() + bucket[k + 1], byColour);
    if ((k & 4095) == 4095 && ReportCancelled(progress, 30 + int((k + 1) * 70 / 65536))) {
      sorted.clear();
      return RDCT_CANCELLED;
    }
  }
  return RDCT_OK;
}

int SortPixelRecordRuns(PixelRec* recs, size_t count, int threads, std::vector<size_t>& bounds,
                        const RdctProgress& progress) {
  if (count <= kCopySortLimit) {
    const int rc = SortPixelRecordsByCopy(recs, count, threads, progress);
    if (rc != RDCT_NOMEM) {
      try {
        bounds.assign({0, count});
      } catch (const std::bad_alloc&) {
        return RDCT_NOMEM;
      }
      return rc;
    }
    // Without the copy's memory: in place, as larger pictures are.
  }
  return SortPixelRecordRunsInPlace(recs, count, threads, bounds, progress);
}

int SortPixelRecordRunsInPlace(PixelRec* recs, size_t count, int threads, std::vector<size_t>& bounds,
                               const RdctProgress& progress) {
  const size_t runs = std::clamp<size_t>(count / kMinRunLength, 1, size_t(std::max(threads, 1)));
  try {
    bounds.resize(runs + 1);
  } catch (const std::bad_alloc&) {
    return RDCT_NOMEM;
  }
  for (size_t k = 0; k <= runs; ++k) bounds[k] = size_t(uint64_t(count) * k / runs);
  if (runs == 1) return SortPixelRecordsInPlace(recs, count, 1, progress);
  // One run per thread. The calling thread sorts the first run and reports its progress; the
  // others stop at their next step once it has been cancelled.
  std::atomic<bool> stop{false};
  RunBlocks(runs, int(runs), 1, [&](size_t first, size_t last, int worker) {
    for (size_t k = first; k < last; ++k) {
      const RdctProgress own = [&](int percent) -> int {
        if (worker == 0 && ReportCancelled(progress, percent)) stop.store(true);
        return stop.load() ? 1 : 0;
      };
      if (SortPixelRecordsInPlace(recs + bounds[k], bounds[k + 1] - bounds[k], 1, own) != RDCT_OK)
        stop.store(true);
    }
  });
  // The other threads may have taken every run: the request is asked for once more at the end.
  if (!stop.load() && ReportCancelled(progress, 100)) stop.store(true);
  return stop.load() ? RDCT_CANCELLED : RDCT_OK;
}

bool MakeGroupHistogram(const PixelRec* recs, const size_t* bounds, size_t runs, int group, const RGBA* fixed,
                        int fixedCount, std::vector<HistEntry>& hist, int threads) {
  if (runs == 1 && (threads <= 1 || bounds[1] - bounds[0] < kMinRunLength))
    return MakeGroupHistogram(recs + bounds[0], bounds[1] - bounds[0], group, fixed, fixedCount, hist);
  // The colours are cut into ranges at even steps through the longest run; each range of
  // every run is merged on a thread of its own, and the ranges' histograms follow each other in
  // colour order.
  const size_t total = bounds[runs] - bounds[0];
  const size_t parts = total < kMinRunLength ? 1 : size_t(std::clamp(threads, 1, 64));
  size_t longest = 0;
  for (size_t k = 1; k < runs; ++k)
    if (bounds[k + 1] - bounds[k] > bounds[longest + 1] - bounds[longest]) longest = k;
  std::vector<std::vector<MergeRange>> ranges;
  std::vector<std::vector<HistEntry>> partHist;
  try {
    ranges.resize(parts);
    partHist.resize(parts);
    std::vector<uint64_t> cuts(parts + 1);
    cuts[0] = 0;
    cuts[parts] = uint64_t(1) << 32;
    const size_t length = bounds[longest + 1] - bounds[longest];
    for (size_t p = 1; p < parts; ++p) cuts[p] = recs[bounds[longest] + length * p / parts].Colour();
    for (size_t p = 0; p < parts; ++p)
      for (size_t k = 0; k < runs; ++k)
        ranges[p].push_back(MergeRange{LowerBound(recs, bounds[k], bounds[k + 1], cuts[p]),
                                       LowerBound(recs, bounds[k], bounds[k + 1], cuts[p + 1])});
  } catch (const std::bad_alloc&) {
    hist.clear();
    return false;
  }
  std::atomic<bool> ok{true};
  RunBlocks(parts, int(parts), 1, [&](size_t first, size_t last, int) {
    for (size_t p = first; p < last; ++p) {
      // Built in a vector of this thread's own: the parts' vectors share cache lines.
      std::vector<HistEntry> own;
      if (!MergeRuns(recs, ranges[p], group, fixed, fixedCount, own)) ok.store(false);
      partHist[p].swap(own);
    }
  });
  if (!ok.load()) {
    hist.clear();
    return false;
  }
  if (parts == 1) {
    hist.swap(partHist[0]);
    return true;
  }
  try {
    size_t entries = 0;
    for (const auto& h : partHist) entries += h.size();
    hist.clear();
    hist.reserve(entries);
    for (auto& h : partHist) {
      hist.insert(hist.end(), h.begin(), h.end());
      h = std::vector<HistEntry>();
    }
  } catch (const std::bad_alloc&) {
    hist.clear();
    return false;
  }
  return true;
}

bool MakeGroupHistogram(const PixelRec* sorted, size_t count, int group, const RGBA* fixed, int fixedCount,
                        std::vector<HistEntry>& hist) {
  try {
    GroupHistogram out(group, fixed, fixedCount, hist);
    for (size_t i = 0; i < count; ++i) out.Add(sorted[i]);
  } catch (const std::bad_alloc&) {
    hist.clear();
    return false;
  }
  return true;
}

bool MergeHistogram(std::vector<HistEntry>& acc, const std::vector<HistEntry>& hist) {
  std::vector<HistEntry> out;
  try {
    out.reserve(acc.size() + hist.size());
  } catch (const std::bad_alloc&) {
    return false;
  }
  size_t i = 0, j = 0;
  while (i < acc.size() || j < hist.size()) {
    if (j == hist.size() || (i < acc.size() && acc[i].colour < hist[j].colour)) {
      out.push_back(acc[i++]);
    } else if (i == acc.size() || hist[j].colour < acc[i].colour) {
      out.push_back(hist[j++]);
    } else {
      // Counts stop at the largest; an unknown count (0) stays unknown.
      const uint64_t count =
          acc[i].count == 0 || hist[j].count == 0 ? 0 : uint64_t(acc[i].count) + hist[j].count;
      out.push_back(HistEntry{acc[i].colour, uint32_t(std::min<uint64_t>(count, UINT32_MAX)),
                              acc[i].weight + hist[j].weight});
      ++i;
      ++j;
    }
  }
  acc.swap(out);
  return true;
}
