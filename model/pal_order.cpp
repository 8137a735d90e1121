// Palette order tables: move, reverse, rotate, sort, unify; and the gradient curve.
#include "model/pal_order.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "model/img_inf.h"
#include "model/tone_adjust.h"

// Entries 0..255 give, for each new position, the old index placed there; this fills entries
// 256..511 with the inverse, from old index to new position. The inverse is complete only when the
// first half is a permutation.
void CompleteRemap(CPalRemap& remap) {
  for (int i = 0; i < 256; ++i) remap.m_table[256 + remap.m_table[i]] = uint8_t(i);
}

namespace {

std::vector<int> Members(const CColSel& sel) {
  std::vector<int> m;
  for (int i = sel.First(); i >= 0; i = sel.Next(i)) m.push_back(i);
  return m;
}

// order[i] is the old index that moves to position i.
CPalRemap FromNewToOld(const int order[256]) {
  CPalRemap r;
  for (int i = 0; i < 256; ++i) r.m_table[i] = uint8_t(order[i]);
  CompleteRemap(r);
  return r;
}

void Identity(int order[256]) { std::iota(order, order + 256, 0); }

}  // namespace

// Unselected entries keep their order, and the selected ones are inserted as a block where
// insertPoint was. With colNum 5, selection {1, 3} and insertPoint 4, the order is 0, 2, 1, 3, 4,
// with insertPos 2 and 2 moved. The loop runs up to colNum so that inserting at the end works.
// Entries past colNum stay in place.
CPalRemap MakeMoveRemap(const CColSel& sel, int colNum, int insertPoint) {
  colNum = std::clamp(colNum, 0, 256);
  insertPoint = std::clamp(insertPoint, 0, colNum);
  int order[256];
  Identity(order);
  int out = 0, insertPos = -1, moved = 0;
  for (int i = 0; i <= colNum; ++i) {
    if (i == insertPoint) {
      insertPos = out;
      for (int j = 0; j < colNum; ++j)
        if (sel.IsSelected(j)) order[out++] = j, ++moved;
    }
    if (i < colNum && !sel.IsSelected(i)) order[out++] = i;
  }
  CPalRemap r = FromNewToOld(order);
  r.m_nInsertPos = insertPos;
  r.m_nMoved = moved;
  return r;
}

// Swaps the outermost selected pair, then works inward. With selection {2, 5, 7}, only 2 and 7
// swap, and 5 stays.
CPalRemap MakeReverseRemap(const CColSel& sel) {
  int order[256];
  Identity(order);
  for (int i = sel.First(), j = sel.Last(); i >= 0 && j >= 0 && i < j; i = sel.Next(i), j = sel.Prev(j))
    std::swap(order[i], order[j]);
  return FromNewToOld(order);
}

CPalRemap MakeRotateRemap(const CColSel& sel, int amount) {
  int order[256];
  Identity(order);
  const std::vector<int> pos = Members(sel);
  const size_t m = pos.size();
  if (m >= 2) {
    // The absolute value is taken in 64 bits so that the most negative int does not overflow.
    // Turns beyond m repeat, so they are reduced modulo m.
    const int steps = int(std::abs(int64_t(amount)) % int64_t(m));
    for (int s = 0; s < steps; ++s) {
      int tmp[256];
      std::copy(order, order + 256, tmp);
      // A positive amount moves each member's colour to the next selected position, and the last
      // wraps to the first. With positions {1, 4, 6}, new 4 gets old 1, new 6 gets old 4, and new
      // 1 gets old 6.
      for (size_t j = 0; j < m; ++j) {
        if (amount > 0)
          order[pos[(j + 1) % m]] = tmp[pos[j]];
        else
          order[pos[j]] = tmp[pos[(j + 1) % m]];
      }
    }
  }
  return FromNewToOld(order);
}

CPalRemap MakePourRemap(const std::vector<int>& set, const std::vector<int>& order) {
  int table[256];
  Identity(table);
  // Position set[k] receives old entry order[k]. Indices are masked into 0..255, and positions
  // outside set stay identity.
  for (size_t k = 0; k < set.size() && k < order.size(); ++k) table[set[k] & 255] = order[k] & 255;
  return FromNewToOld(table);
}

float PalLuminance(RGBA c) { return 0.298912f * float(c.r) + 0.58661f * float(c.g) + 0.114478f * float(c.b); }

// Grey counts as hue 0 and saturation 0. Colours that are near grey, very light or very dark get
// key 600. With achromatic 10, that means saturation up to 10, lightness 98 or more, or lightness
// 3 or less.
int PalHueKey(RGBA c, int achromatic) {
  const HslColour hsl = RgbToHsl(c);
  const bool grey = c.r == c.g && c.g == c.b;
  const int h = grey ? 0 : int(hsl.h);
  const int s = grey ? 0 : int(hsl.s);
  const int l = int(hsl.l);
  if (s <= achromatic || l >= 99 - achromatic / 10 || l <= achromatic / 4 + 1) return 600;
  return h;
}

namespace {

// Indices past the capacity read as a zero colour instead of reading out of bounds.
RGBA EntryOf(const CPalDatIf& bank, int i) { return i < bank.Capacity() ? bank.m_pCol[i] : RGBA{}; }

// Stable sort of entries by a key (the order a bubble sort that exchanges only strictly
// out-of-order neighbours reaches).
template <class Key>
void StableBy(std::vector<int>& v, Key key, bool descending) {
  std::stable_sort(v.begin(), v.end(),
                   [&](int a, int b) { return descending ? key(b) < key(a) : key(a) < key(b); });
}

// Sorts by luminance and then stably by hue key, so equal keys stay in luminance order. It then
// keeps splitting the segment whose key variance is largest and above splitAngle squared, at the
// cut with the largest between-part variance; it makes at most 511 cuts. Each segment is sorted by
// luminance at the end.
void HueSplit(const CPalDatIf& bank, std::vector<int>& v, const PalSortPrm& prm) {
  auto lum = [&](int i) { return PalLuminance(EntryOf(bank, i)); };
  StableBy(v, lum, false);
  std::vector<int> key(256, 0);
  for (int i : v) key[size_t(i)] = PalHueKey(EntryOf(bank, i), prm.achromatic);
  StableBy(
      v, [&](int i) { return key[size_t(i)]; }, false);

  struct Segment {
    size_t begin, end;
  };
  std::vector<Segment> segs{{0, v.size()}};
  const double limit = double(prm.splitAngle) * double(prm.splitAngle);
  for (int split = 0; split < 511; ++split) {
    int best = -1;
    double bestVar = limit;
    for (size_t s = 0; s < segs.size(); ++s) {
      const size_t n = segs[s].end - segs[s].begin;
      if (n < 2) continue;
      double mean = 0;
      for (size_t k = segs[s].begin; k < segs[s].end; ++k) mean += key[size_t(v[k])];
      mean /= double(n);
      double var = 0;
      for (size_t k = segs[s].begin; k < segs[s].end; ++k) {
        const double d = key[size_t(v[k])] - mean;
        var += d * d;
      }
      var /= double(n);
      if (var > bestVar) bestVar = var, best = int(s);
    }
    if (best < 0) break;
    const Segment seg = segs[size_t(best)];
    const size_t n = seg.end - seg.begin;
    double total = 0;
    for (size_t k = seg.begin; k < seg.end; ++k) total += key[size_t(v[k])];
    size_t at = 0;
    double bestScore = 0, left = 0;
    for (size_t c = 1; c < n; ++c) {
      left += key[size_t(v[seg.begin + c - 1])];
      const double w0 = double(c) / double(n), w1 = double(n - c) / double(n);
      const double m0 = left / double(c), m1 = (total - left) / double(n - c);
      const double score = w0 * w1 * (m0 - m1) * (m0 - m1);
      if (score > bestScore) bestScore = score, at = c;
    }
    // When no cut scores above zero, the segment is halved so that each loop still shrinks a
    // segment.
    if (at == 0) at = (n + 1) / 2;
    segs[size_t(best)] = Segment{seg.begin, seg.begin + at};
    segs.insert(segs.begin() + best + 1, Segment{seg.begin + at, seg.end});
  }
  for (const Segment& s : segs)
    std::stable_sort(v.begin() + long(s.begin), v.begin() + long(s.end),
                     [&](int a, int b) { return lum(a) < lum(b); });
  if (prm.reverse) std::reverse(v.begin(), v.end());
}

}  // namespace

std::vector<int> SortPalEntries(const CPalDatIf& bank, const std::vector<int>& set, const PalSortPrm& prm,
                                const uint64_t* counts) {
  std::vector<int> v = set;
  switch (prm.method) {
    case PALSORT_RGB:
      StableBy(
          v,
          [&](int i) {
            const RGBA c = EntryOf(bank, i);
            // Red is the main key, then green, then blue.
            return uint32_t(c.r) * 65536u + uint32_t(c.g) * 256u + c.b;
          },
          prm.reverse);
      break;
    case PALSORT_HUESPLIT: HueSplit(bank, v, prm); break;
    case PALSORT_ALPHA:
      StableBy(
          v, [&](int i) { return EntryOf(bank, i).a; }, prm.reverse);
      break;
    case PALSORT_FREQUENCY:
      StableBy(
          v, [&](int i) { return ~(counts ? counts[i & 255] : uint64_t(0)); }, prm.reverse);
      break;
    default:
      StableBy(
          v, [&](int i) { return PalLuminance(EntryOf(bank, i)); }, prm.reverse);
      break;
  }
  return v;
}

// Alpha sorting falls back to luminance when the content has no alpha. Frequency sorting does the
// same unless level 0 is a palette image. A selection of two or more entries limits the sort;
// otherwise it covers the first colNum entries.
CPalRemap MakeSortRemap(const CImgInf& img, int bank, const CColSel& sel, int colNum, PalSortPrm prm) {
  const CPalDatIf* b = img.Pal(bank);
  if (!b || !b->IsValid()) return CPalRemap{};
  if (prm.method == PALSORT_ALPHA && !img.HasAlpha()) prm.method = PALSORT_LUMINANCE;
  const bool paletteImage = img.IsValid() && !img.IsPalOnly() && img.GetImgType(0) == IMGTYPE_IDX;
  if (prm.method == PALSORT_FREQUENCY && !paletteImage) prm.method = PALSORT_LUMINANCE;
  std::vector<int> set;
  if (sel.Count() >= 2) {
    set = Members(sel);
  } else {
    for (int i = 0; i < std::min(colNum, 256); ++i) set.push_back(i);
  }
  uint64_t counts[256] = {};
  if (prm.method == PALSORT_FREQUENCY) img.GetHistogram(counts);
  return MakePourRemap(set, SortPalEntries(*b, set, prm, counts));
}

// Only the inverse half is written: each later duplicate j is pointed at the first equal entry i
// and marked in unified, so it is never used as a base itself. Two entries are equal only when
// every chosen bank agrees; with no bank, nothing is merged.
CPalRemap MakeUnifyRemap(const CImgInf& img, int curBank, const CColSel& sel, int colNum,
                         const PalUnifyPrm& prm, CColSel& unified) {
  CPalRemap r;
  unified = CColSel(256);
  std::vector<bool> cand(256, false);
  const bool useSel = prm.selectionOnly && sel.Count() >= 2;
  for (int i = 0; i < std::min(colNum, 256); ++i) cand[size_t(i)] = useSel ? sel.IsSelected(i) : true;
  std::vector<const CPalDatIf*> banks;
  if (prm.currentBankOnly) {
    if (const CPalDatIf* b = img.Pal(curBank)) banks.push_back(b);
  } else {
    for (int k = 0; k < img.PalNum(); ++k) banks.push_back(img.Pal(k));
  }
  const bool alpha = img.HasAlpha() && !prm.ignoreAlpha;
  auto equal = [&](int i, int j) {
    if (banks.empty()) return false;
    for (const CPalDatIf* b : banks) {
      const int n = b->IsValid() ? std::min(b->m_nColNum, b->Capacity()) : 0;
      if (i >= n || j >= n) return false;
      const RGBA a = b->m_pCol[i], c = b->m_pCol[j];
      if (a.r != c.r || a.g != c.g || a.b != c.b || (alpha && a.a != c.a)) return false;
    }
    return true;
  };
  for (int i = 0; i < 256; ++i) {
    if (!cand[size_t(i)] || unified.IsSelected(i)) continue;
    for (int j = i + 1; j < 256; ++j) {
      if (!cand[size_t(j)] || unified.IsSelected(j) || !equal(i, j)) continue;
      r.m_table[256 + j] = uint8_t(i);
      unified.Set(j);
      ++r.m_nMoved;
    }
  }
  return r;
}

// A cubic through 0 at t = 0 and 1 at t = 1. At s = 0 the control values are -1, 0, 1, 2 and the
// result is t itself. At s = 1/3 it becomes 0.5 t + 0.5 t squared.
double GradientCurve(double t, double s) {
  const double p0 = std::min(3 * s - 1, 0.0), p1 = 0, p2 = 1, p3 = std::max(3 * s + 2, 1.0);
  return 0.5 *
         ((p2 - p0) * t + (2 * p0 - 5 * p1 + 4 * p2 - p3) * t * t + (-p0 + 3 * p1 - 3 * p2 + p3) * t * t * t);
}

// Only selected entries below the usable end take part, and fewer than two leave the bank
// unchanged. With three members at slope 0, f is 0, 0.5 and 1, so a channel from 0 to 255 becomes
// 0, 128, 255. PALGRAD_ALPHA changes only alpha, PALGRAD_RGB only the colour, and any other target
// both.
void WriteGradient(CPalDatIf& bank, const CColSel& sel, RGBA start, RGBA end, double slope, int target) {
  if (!bank.IsValid()) return;
  std::vector<int> members;
  const int n = std::min(bank.m_nColNum, bank.Capacity());
  for (int i = sel.First(); i >= 0 && i < n; i = sel.Next(i)) members.push_back(i);
  if (members.size() < 2) return;
  auto mix = [](double f, int a, int b) {
    return uint8_t(std::clamp(int((1 - f) * a + f * b + 0.5), 0, 255));
  };
  for (size_t k = 0; k < members.size(); ++k) {
    const double f = GradientCurve(double(k) / double(members.size() - 1), slope);
    RGBA& e = bank.m_pCol[members[k]];
    if (target != PALGRAD_ALPHA) {
      e.r = mix(f, start.r, end.r);
      e.g = mix(f, start.g, end.g);
      e.b = mix(f, start.b, end.b);
    }
    if (target != PALGRAD_RGB) e.a = mix(f, start.a, end.a);
  }
}
