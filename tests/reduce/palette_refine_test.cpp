// Palette refinement: lower error in the run's own colour space, fixed entries in place, no
// repeated entries, few colours still exact, the same bytes for every thread count, the move to
// the pixels' means, cancel.
#include "reduce/palette_refine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <vector>

#include "reduce/histogram.h"
#include "reduce/palette_build.h"
#include "reduce_fixture.h"

namespace {

using testutil::RunSetup;

// The histogram of a noisy colour field and its colour records in the run's space.
struct Field {
  std::vector<HistEntry> hist;
  std::vector<ColRec> recs;

  void Make(const RunSetup& run, int w, int h, uint32_t seed, bool alpha = false) {
    std::vector<PixelRec> px = testutil::FieldRecords(w, h, seed);
    if (alpha)
      for (size_t i = 0; i < px.size(); ++i) px[i].a = uint8_t((i * 37) % 256);
    std::vector<PixelRec> sorted;
    ASSERT_EQ(SortPixelRecords(px.data(), px.size(), sorted), RDCT_OK);
    ASSERT_TRUE(MakeGroupHistogram(sorted.data(), sorted.size(), 0, nullptr, 0, hist));
    recs.resize(hist.size());
    for (size_t i = 0; i < hist.size(); ++i)
      recs[i] = ColRec{run.conv.To(U32ToRgba(hist[i].colour)), hist[i].weight, 0.0};
  }
  // Group 0's range built from the histogram, refined with `iterations`.
  void Build(RunSetup& run, int iterations) {
    run.setup.nRefineIter = iterations;
    ASSERT_EQ(BuildGroupPalette(run.setup, 0, hist.data(), hist.size(), run.palette, 0, {}), RDCT_OK);
  }
};

struct SpaceCase {
  int type;
  float lumaChroma, hue, rgbAlpha;
  bool alpha;
  int colours;
};

// In every colour space and priority setting, alpha included, the refined palette's error in
// that run's own space is below the plain build's, and its entries stay distinct.
TEST(PaletteRefine, LowersErrorInTheRunsColourSpace) {
  const SpaceCase cases[] = {{0, 0, 0, 0, false, 16},         {1, -0.6f, 0.4f, 0, false, 64},
                             {2, 0.8f, -1, 0, false, 32},     {3, 0, 0, 0, false, 256},
                             {0, 0, 0, 1, true, 32},          {0, 0, 0, -1, true, 32},
                             {1, 0.3f, 0.2f, 0.5f, true, 200}};
  for (const auto& c : cases) {
    RunSetup run;
    run.prm.m_nColSpcType = c.type;
    run.prm.m_fPriIntentChroma = c.lumaChroma;
    run.prm.m_fPriHueBalance = c.hue;
    run.prm.m_fPriRgbAlpha = c.rgbAlpha;
    run.prm.m_nOutColNum = c.colours;
    run.Make();
    Field f;
    f.Make(run, 120, 90, uint32_t(c.type * 7 + c.colours), c.alpha);
    RunSetup plain = run, refined = run;
    f.Build(plain, 0);
    f.Build(refined, kDefaultRefineIterations);
    const double before = RangeError(run.setup, f.recs.data(), f.recs.size(), plain.palette, c.colours);
    const double after = RangeError(run.setup, f.recs.data(), f.recs.size(), refined.palette, c.colours);
    EXPECT_LT(after, before) << "type " << c.type << " colours " << c.colours;
    std::set<uint32_t> seen;
    for (int i = 0; i < c.colours; ++i) seen.insert(RgbaToU32(refined.palette[i]));
    EXPECT_EQ(seen.size(), size_t(c.colours)) << "type " << c.type;
    if (!c.alpha) {
      for (int i = 0; i < c.colours; ++i) EXPECT_EQ(refined.palette[i].a, 255);
    }
    // Generated entries stay sorted by luminance.
    for (int i = 1; i < c.colours; ++i)
      EXPECT_LE(LuminanceKey(refined.palette[i - 1]), LuminanceKey(refined.palette[i]));
  }
}

// Fixed entries of the range keep their values and places, and no generated entry repeats one,
// even when the fixed entries sit in the middle of the colours.
TEST(PaletteRefine, FixedEntriesStayAndAreNeverRepeated) {
  RunSetup run;
  run.prm.m_nOutColNum = 24;
  run.Make();
  run.setup.nFixed = 6;
  const RGBA fixed[6] = {{128, 128, 128, 255}, {200, 40, 40, 255}, {40, 200, 40, 255},
                         {20, 20, 200, 255},   {250, 250, 0, 255}, {0, 0, 0, 255}};
  for (int i = 0; i < 6; ++i) run.palette[i] = fixed[i];
  Field f;
  f.Make(run, 100, 80, 5);
  // Leave the fixed colours out of the histogram, as a run does.
  std::vector<HistEntry> kept;
  for (const HistEntry& e : f.hist) {
    bool isFixed = false;
    for (const RGBA& c : fixed) isFixed |= RgbaToU32(c) == e.colour;
    if (!isFixed) kept.push_back(e);
  }
  f.hist = kept;
  RunSetup plain = run;
  f.Build(plain, 0);
  f.Build(run, 30);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(run.palette[i], fixed[i]) << i;
  std::set<uint32_t> seen;
  for (int i = 0; i < 24; ++i) EXPECT_TRUE(seen.insert(RgbaToU32(run.palette[i])).second) << "entry " << i;
  bool moved = false;
  for (int i = 6; i < 24; ++i) moved |= !(run.palette[i] == plain.palette[i]);
  EXPECT_TRUE(moved);
}

// Colours that fit the range come back exactly, with or without refinement.
TEST(PaletteRefine, FewColoursStayExact) {
  RunSetup run;
  run.prm.m_nOutColNum = 16;
  run.Make();
  std::vector<HistEntry> hist;
  for (uint32_t i = 0; i < 16; ++i)
    hist.push_back(HistEntry{0xFF000000u | (i * 0x0F1327u), 1, double(1 + i * 5)});
  run.setup.nRefineIter = 50;
  ASSERT_EQ(BuildGroupPalette(run.setup, 0, hist.data(), hist.size(), run.palette, 0, {}), RDCT_OK);
  std::set<uint32_t> pal;
  for (int i = 0; i < 16; ++i) pal.insert(RgbaToU32(run.palette[i]));
  for (const HistEntry& e : hist) EXPECT_EQ(pal.count(e.colour), 1u);
}

// The chunked sums make every thread count give the same palette; a reduced precision keeps the
// entries at representable levels.
TEST(PaletteRefine, SameForEveryThreadCountAndKeepsPrecision) {
  RunSetup run;
  run.prm.m_nOutColNum = 48;
  run.prm.m_byDepth[0] = run.prm.m_byDepth[2] = 5;
  run.prm.m_byDepth[1] = 6;
  run.Make();
  Field f;
  f.Make(run, 200, 150, 11);  // more colours than one chunk
  ASSERT_GT(f.recs.size(), 20000u);
  std::vector<RGBA> refinedOnly;
  // Plain refinement, and refinement with the entries moved to their pixels' means.
  for (float gamma : {0.0f, 1.5f}) {
    std::vector<RGBA> first;
    for (int threads : {1, 2, 7}) {
      RunSetup r = run;
      r.setup.nThreads = threads;
      r.setup.fRecentreGamma = gamma;
      f.Build(r, kDefaultRefineIterations);
      std::vector<RGBA> pal(r.palette, r.palette + 48);
      if (first.empty())
        first = pal;
      else
        EXPECT_TRUE(pal == first) << threads << " threads, gamma " << gamma;
    }
    for (const RGBA& c : first) {
      RGBA reduced = c;
      run.setup.Reduce(reduced);
      EXPECT_EQ(reduced, c);
    }
    if (gamma == 0.0f)
      refinedOnly = first;
    else
      EXPECT_FALSE(first == refinedOnly) << "the entries never moved to their means";
  }
}

// Once refined, the entries move to the plain means of their pixels: grey 40 (one pixel of
// weight 2) keeps an entry of its own; 160 (three pixels of weight 1) and 250 (two of weight 2)
// share the other, whose weighted mean is 211 and whose pixels' mean is 196, or 198 over
// (v / 255)^1.5. The move stays undone when the result would be worse in the weighted space
// than the range the refinement started from, and when a pixel count is unknown.
TEST(PaletteRefine, EntriesMoveToTheirPixelsMeans) {
  const struct {
    const char* name;
    uint8_t start[2];
    float gamma;
    uint32_t firstCount;
    uint8_t want[2];
  } cases[] = {
      {"plain mean", {0, 255}, 1.0f, 1, {40, 196}},
      {"mean over the curve", {0, 255}, 1.5f, 1, {40, 198}},
      {"no move asked for", {0, 255}, 0.0f, 1, {40, 211}},
      {"worse than the start", {40, 211}, 1.0f, 1, {40, 211}},
      {"a count unknown", {0, 255}, 1.0f, 0, {40, 211}},
  };
  for (const auto& k : cases) {
    RunSetup run;
    run.prm.m_nOutColNum = 2;
    run.Make();
    run.setup.fRecentreGamma = k.gamma;
    const auto grey = [](uint8_t v) { return RGBA{v, v, v, 255}; };
    const std::vector<HistEntry> hist = {{RgbaToU32(grey(40)), k.firstCount, 2.0},
                                         {RgbaToU32(grey(160)), 3, 3.0},
                                         {RgbaToU32(grey(250)), 2, 4.0}};
    std::vector<ColRec> recs;
    for (const HistEntry& e : hist) recs.push_back(ColRec{run.conv.To(U32ToRgba(e.colour)), e.weight, 0.0});
    RGBA range[2] = {grey(k.start[0]), grey(k.start[1])};
    ASSERT_EQ(RefineRange(run.setup, recs.data(), recs.size(), range, 0, 2, 10, {}, nullptr, nullptr, hist.data()),
              RDCT_OK);
    EXPECT_EQ(range[0], grey(k.want[0])) << k.name;
    EXPECT_EQ(range[1], grey(k.want[1])) << k.name;
  }
}

// The search behind the refinement finds the nearest entry of every colour: its error is that
// of a plain search over all entries, for palettes of every size, with entries close together
// and a colour space whose luminance does not dominate.
TEST(PaletteRefine, ErrorIsThatOfThePlainNearestSearch) {
  for (int type : {0, 3}) {
    for (int colours : {1, 2, 17, 256}) {
      RunSetup run;
      run.prm.m_nColSpcType = type;
      run.prm.m_nOutColNum = colours;
      run.Make();
      Field f;
      f.Make(run, 90, 70, uint32_t(type + colours));
      f.Build(run, 0);
      // Crowd a few entries onto the first one's neighbours.
      for (int i = 1; i < colours && i < 6; ++i) {
        run.palette[i] = run.palette[0];
        run.palette[i].r = uint8_t(run.palette[i].r ^ i);
      }
      ColVec vec[256];
      for (int e = 0; e < colours; ++e) vec[e] = run.conv.To(run.palette[e]);
      double plain = 0.0;
      for (const ColRec& r : f.recs) {
        float best = 3.4e38f;
        for (int e = 0; e < colours; ++e) {
          const float d0 = r.vec.v[0] - vec[e].v[0], d1 = r.vec.v[1] - vec[e].v[1],
                      d2 = r.vec.v[2] - vec[e].v[2], d3 = r.vec.v[3] - vec[e].v[3];
          best = std::min(best, d0 * d0 + d1 * d1 + d2 * d2 + d3 * d3);
        }
        plain += r.weight * double(best);
      }
      EXPECT_NEAR(RangeError(run.setup, f.recs.data(), f.recs.size(), run.palette, colours), plain,
                  plain * 1e-12)
          << "type " << type << " colours " << colours;
    }
  }
}

// A cancel between iterations leaves the best palette found so far, still distinct.
TEST(PaletteRefine, CancelKeepsTheBestPaletteSoFar) {
  RunSetup run;
  run.prm.m_nOutColNum = 32;
  run.Make();
  Field f;
  f.Make(run, 120, 90, 3);
  f.Build(run, 0);
  RGBA start[32];
  std::copy(run.palette, run.palette + 32, start);
  const double before = RangeError(run.setup, f.recs.data(), f.recs.size(), start, 32);
  int calls = 0;
  int iterations = -1;
  const int rc = RefineRange(
      run.setup, f.recs.data(), f.recs.size(), run.palette, 0, 32, 20,
      [&](int) { return ++calls == 2 ? 1 : 0; }, &iterations);
  EXPECT_EQ(rc, RDCT_CANCELLED);
  EXPECT_EQ(iterations, 2);
  EXPECT_LE(RangeError(run.setup, f.recs.data(), f.recs.size(), run.palette, 32), before);
}

}  // namespace
