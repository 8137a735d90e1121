// The engine's run options: the same bytes for every thread count in every mode, refinement that
// respects the transparent entry, fixed entries, groups and alpha, refined photographs at least
// as close to their originals as unrefined ones, and the best quality's space, weights and
// refinement.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <set>

#include "model/default_colour.h"
#include "model/image_io.h"
#include "model/img_inf.h"
#include "reduce/col_rdct_engine.h"
#include "reduce/histogram.h"
#include "reduce/palette_build.h"
#include "reduce/palette_refine.h"
#include "reduce/pixel_records.h"
#include "reduce/rdct_refine_prm.h"
#include "settings/app_profile.h"
#include "support/image_builders.h"
#include "support/test_files.h"

namespace {

uint32_t Lcg(uint32_t& s) {
  s = s * 1664525u + 1013904223u;
  return s >> 8;
}

// A noisy gradient with `levels` mip levels, optionally with varying alpha; large enough to be
// split over threads.
CImgInf NoisyImage(int w, int h, uint32_t seed, int levels = 1, bool alpha = false) {
  CImgInf img;
  for (int k = 0; k < levels; ++k) {
    CImgDatIf p;
    p.Create(IMGTYPE_DIR, w >> k, h >> k);
    for (int y = 0; y < p.m_nHeight; ++y)
      for (int x = 0; x < p.m_nWidth; ++x) {
        uint8_t* c = p.Cell(x, y);
        c[0] = uint8_t(x * 255 / p.m_nWidth);
        c[1] = uint8_t((y * 255 / p.m_nHeight + Lcg(seed) % 17) & 0xFF);
        c[2] = uint8_t((x + y) * 2 + Lcg(seed) % 29);
        c[3] = alpha ? uint8_t((x * 7 + y * 3) % 256) : 255;
      }
    img.m_aryImg.push_back(std::move(p));
  }
  img.SetAlphaFlag(alpha);
  img.Renumber();
  return img;
}

std::unique_ptr<CImgInf> Reduce(const CColRdctPrm& prm, const CImgInf& src, RdctRunOptions run = {},
                                IImageIo* loader = nullptr) {
  CColRdctEngine engine(loader);
  engine.InitForImage(prm, &src, 0);
  engine.SetRunOptions(run);
  EXPECT_EQ(engine.RunNow(), RDCTERR_NONE);
  return engine.TakeResult();
}

CColRdctPrm Prm(int colours, uint32_t flags, int dither) {
  CColRdctPrm p;
  p.m_nOutColNum = colours;
  p.m_dwFlags = flags;
  p.m_nDithMode = dither;
  p.m_fDithLevel = 0.7f;
  if (colours == kDirectColourCount) p.m_byDepth[0] = p.m_byDepth[1] = p.m_byDepth[2] = 4;
  p.Validate();
  return p;
}

// Every dither mode of palette and direct-colour runs, with and without refinement, on images
// with several levels and alpha: 1, 2 and 7 threads give the bytes of the one-thread run. The
// large image sorts its records in up to three runs and splits boxes of many colours on threads.
TEST(EngineOptions, SameBytesForEveryThreadCount) {
  ScopedOpaqueAlpha opaque(255);
  const CImgInf images[] = {NoisyImage(180, 120, 1), NoisyImage(176, 100, 2, 2, true), NoisyImage(61, 300, 3),
                            NoisyImage(460, 440, 4)};
  struct Case {
    int colours, dither, refine;
    uint32_t flags;
  } cases[] = {{64, 0, 0, 0x8360},
               {64, 1, 0, 0x8360},
               {64, 2, 0, 0x8360},
               {200, 0, 8, CRF_ALPHA},
               {16, 1, 8, 0x8360},
               {16, 2, 8, CRF_NUKI},
               {kDirectColourCount, 0, 0, 0},
               {kDirectColourCount, 1, 0, 0},
               {kDirectColourCount, 2, 0, 0}};
  for (const CImgInf& src : images)
    for (const auto& c : cases) {
      if (src.m_aryImg[0].m_nWidth == 460 &&
          (c.dither != 0 || c.refine != 0 || c.colours == kDirectColourCount))
        continue;
      const CColRdctPrm prm = Prm(c.colours, c.flags, c.dither);
      auto one = Reduce(prm, src, RdctRunOptions{c.refine, 1});
      ASSERT_TRUE(one);
      for (int threads : {2, 7}) {
        auto many = Reduce(prm, src, RdctRunOptions{c.refine, threads});
        ASSERT_TRUE(many);
        EXPECT_TRUE(testutil::SameContent(*one, *many))
            << c.colours << " colours, dither " << c.dither << ", refine " << c.refine << ", " << threads
            << " threads, " << src.m_aryImg[0].m_nWidth << " wide";
      }
    }
}

// Refinement off is the plain run; on, it changes the palette of a photograph-like image.
TEST(EngineOptions, RefinementIsOffByDefault) {
  const CImgInf src = NoisyImage(120, 90, 4);
  const CColRdctPrm prm = Prm(32, 0x8360, 0);
  CColRdctEngine engine;
  EXPECT_EQ(engine.RunOptions().refineIterations, 0);
  auto plain = Reduce(prm, src);
  auto off = Reduce(prm, src, RdctRunOptions{0, 1});
  auto on = Reduce(prm, src, RdctRunOptions{kDefaultRefineIterations, 1});
  ASSERT_TRUE(plain && off && on);
  EXPECT_TRUE(testutil::SameContent(*plain, *off));
  EXPECT_FALSE(testutil::SameContent(*plain, *on));
}

// With the transparent colour and a fixed palette, a refined run keeps index 0 for exactly the
// transparent pixels and the fixed entries in place, and repeats no entry.
TEST(EngineOptions, RefinementKeepsTransparentAndFixedEntries) {
  ScopedOpaqueAlpha opaque(255);
  CImgInf src = NoisyImage(96, 80, 5);
  for (int y = 0; y < 80; y += 3)
    for (int x = 0; x < 96; x += 5) std::memcpy(src.m_aryImg[0].Cell(x, y), "\xFF\x00\xFF\xFF", 4);
  CColRdctPrm prm = Prm(32, CRF_NUKI | CRF_FIXPAL, 0);
  prm.m_colNuki = RGBA{255, 0, 255, 255};
  for (int i = 0; i < 8; ++i)
    prm.m_aFixPal[i] = RGBA{uint8_t(i * 30), uint8_t(100 + i * 10), uint8_t(60), 255};
  prm.m_nFixPalColNum = 8;
  auto out = Reduce(prm, src, RdctRunOptions{30, 2});
  ASSERT_TRUE(out);
  const RGBA* pal = out->m_aryPal[0].m_pCol;
  EXPECT_EQ(pal[0], (RGBA{255, 0, 255, 0}));
  for (int i = 1; i < 8; ++i) EXPECT_EQ(pal[i], prm.m_aFixPal[i]) << i;
  std::set<uint32_t> seen;
  for (int i = 0; i < 32; ++i) EXPECT_TRUE(seen.insert(RgbaToU32(pal[i])).second) << "entry " << i;
  for (int y = 0; y < 80; ++y)
    for (int x = 0; x < 96; ++x) {
      const bool nuki = (y % 3 == 0) && (x % 5 == 0);
      ASSERT_EQ(out->m_aryImg[0].Cell(x, y)[0] == 0, nuki) << x << "," << y;
    }
}

// Left half group 1 (red in the group image), right half group 0.
class HalfLoader : public IImageIo {
 public:
  int Load(const std::string&, CImgInf& target, bool, int) override {
    target = testutil::DirectImage(96, 80);
    for (int y = 0; y < 80; ++y)
      for (int x = 0; x < 96; ++x) {
        uint8_t* c = target.m_aryImg[0].Cell(x, y);
        c[0] = x < 48 ? 255 : 0;
        c[1] = c[2] = 0;
      }
    return 0;
  }
  int Save(const std::string&, const CImgInf&, bool, int, int, int) override { return 1; }
};

// Each group's pixels take entries of its own range only, and a refined range is built from its
// group's colours only: the left half is red-only, the right half blue-only.
TEST(EngineOptions, RefinementKeepsGroupsInTheirRanges) {
  CImgInf src = NoisyImage(96, 80, 6);
  for (int y = 0; y < 80; ++y)
    for (int x = 0; x < 96; ++x) {
      uint8_t* c = src.m_aryImg[0].Cell(x, y);
      if (x < 48)
        c[1] = c[2] = 0;
      else
        c[0] = c[1] = 0;
    }
  HalfLoader loader;
  CColRdctPrm prm = Prm(32, CRF_GROUP, 0);
  prm.m_aGroup[1].m_nCount = 12;
  prm.m_strGroupFile = "groups.bmp";
  prm.Validate();
  auto out = Reduce(prm, src, RdctRunOptions{kDefaultRefineIterations, 2}, &loader);
  ASSERT_TRUE(out);
  const RGBA* pal = out->m_aryPal[0].m_pCol;
  for (int i = 0; i < 20; ++i) EXPECT_EQ(pal[i].r, 0) << "group 0 entry " << i;
  for (int i = 20; i < 32; ++i) EXPECT_EQ(pal[i].b, 0) << "group 1 entry " << i;
  for (int y = 0; y < 80; ++y)
    for (int x = 0; x < 96; ++x) {
      const int idx = out->m_aryImg[0].Cell(x, y)[0];
      ASSERT_EQ(idx >= 20, x < 48) << x << "," << y;
    }
}

// With alpha in the run the refined entries carry the alpha of the pixels; without it every
// entry is opaque.
TEST(EngineOptions, RefinementWeighsAlphaAsTheRunSays) {
  ScopedOpaqueAlpha opaque(255);
  const CImgInf src = NoisyImage(128, 96, 7, 1, true);
  for (bool alpha : {true, false}) {
    auto out = Reduce(Prm(32, alpha ? uint32_t(CRF_ALPHA) : 0u, 0), src,
                      RdctRunOptions{kDefaultRefineIterations, 1});
    ASSERT_TRUE(out);
    std::set<int> alphas;
    for (int i = 0; i < 32; ++i) alphas.insert(out->m_aryPal[0].m_pCol[i].a);
    if (alpha)
      EXPECT_GT(alphas.size(), 4u);
    else
      EXPECT_EQ(alphas, std::set<int>{255});
  }
}

double Psnr(const CImgInf& original, const CImgInf& reduced) {
  const CImgDatIf& a = original.m_aryImg[0];
  const CImgDatIf& idx = reduced.m_aryImg[0];
  const RGBA* pal = reduced.m_aryPal[0].m_pCol;
  double sum = 0;
  for (int y = 0; y < a.m_nHeight; ++y)
    for (int x = 0; x < a.m_nWidth; ++x) {
      const uint8_t* p = a.Cell(x, y);
      const RGBA q = pal[idx.Cell(x, y)[0]];
      const int d[3] = {p[0] - q.r, p[1] - q.g, p[2] - q.b};
      for (int k : d) sum += double(k * k);
    }
  const double mse = sum / (3.0 * double(a.PixelCount()));
  return 10.0 * std::log10(255.0 * 255.0 / std::max(mse, 1e-12));
}

// On the corpus photographs a refined palette is at least as close to the original.
TEST(EngineOptions, RefinedPhotographsAreNoWorse) {
  const auto dir = testutil::CorporaDir();
  if (!dir || !std::filesystem::is_directory(*dir / "photos")) GTEST_SKIP() << "no corpus photographs";
  int tested = 0;
  for (const char* name : {"kodim03", "kodim23"}) {
    const auto m = testutil::MagickRead((*dir / "photos" / (std::string(name) + ".png")).string());
    if (!m) continue;
    CImgInf src;
    src.m_aryImg.resize(1);
    src.m_aryImg[0].Create(IMGTYPE_DIR, m->width, m->height);
    std::memcpy(src.m_aryImg[0].m_pData, m->rgba.data(), m->rgba.size());
    for (int colours : {16, 256}) {
      const CColRdctPrm prm = Prm(colours, 0x8360, 0);
      auto plain = Reduce(prm, src, RdctRunOptions{0, 0});
      auto refined = Reduce(prm, src, RdctRunOptions{kDefaultRefineIterations, 0});
      ASSERT_TRUE(plain && refined);
      const double p = Psnr(src, *plain), r = Psnr(src, *refined);
      RecordProperty(std::string(name) + "_" + std::to_string(colours), std::to_string(r - p));
      EXPECT_GE(r, p) << name << " at " << colours << " colours";
      ++tested;
    }
  }
  if (tested == 0) GTEST_SKIP() << "photographs not readable (ImageMagick missing?)";
}

// The refinement record lives in a section of its own, repairs what it loads and sets the
// engine's iterations without touching its threads.
TEST(RefineRecord, StoreLoadRepairAndApply) {
  CAppProfile app("");
  CRdctRefinePrm a;
  EXPECT_FALSE(a.Enabled());
  EXPECT_EQ(a.Iterations(), 0);
  a.m_nRefine = 1;
  a.m_nMaxIter = 5;
  ASSERT_TRUE(a.SaveAppDefault(&app));
  EXPECT_NE(app.Root().FindSect("Settings\\ColRdctRefine"), nullptr);
  EXPECT_EQ(app.Root().FindSect("ColRdctPrm"), nullptr);
  CRdctRefinePrm b;
  b.LoadAppDefault(&app);
  EXPECT_EQ(b.Iterations(), 5);
  EXPECT_EQ(b.GetText(), "パレットの改良：する (最大 5 回)\r\n");
  struct Case {
    int refine, iter, wantRefine, wantIter;
  } cases[] = {{7, 0, 1, 1}, {0, 1000, 0, kMaxRefineIterations}, {-1, -5, 1, 1}, {1, 12, 1, 12}};
  for (const auto& c : cases) {
    CProfile prof(&app);
    prof.WriteInt("Settings\\ColRdctRefine", "Refine", c.refine);
    prof.WriteInt("Settings\\ColRdctRefine", "MaxIter", c.iter);
    CRdctRefinePrm r;
    r.LoadAppDefault(&app);
    EXPECT_EQ(r.m_nRefine, c.wantRefine) << c.refine;
    EXPECT_EQ(r.m_nMaxIter, c.wantIter) << c.iter;
  }
  CColRdctEngine engine;
  engine.SetRunOptions(RdctRunOptions{0, 3});
  b.ApplyTo(engine);
  EXPECT_EQ(engine.RunOptions().refineIterations, 5);
  EXPECT_EQ(engine.RunOptions().threads, 3);
}

}  // namespace

namespace {

// A w x h opaque picture whose pixel (x, y) gets red, green and blue from paint(x, y, c).
template <typename Paint>
CImgInf Painted(int w, int h, Paint paint) {
  CImgInf img;
  CImgDatIf p;
  p.Create(IMGTYPE_DIR, w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      uint8_t* c = p.Cell(x, y);
      paint(x, y, c);
      c[3] = 255;
    }
  img.m_aryImg.push_back(std::move(p));
  img.Renumber();
  return img;
}

// An image whose left half is a smooth gradient and whose right half is noise: the flat half
// is where banding shows.
CImgInf FlatAndNoise(int w, int h, uint32_t seed) {
  return Painted(w, h, [&](int x, int y, uint8_t* c) {
    if (x < w / 2) {
      c[0] = uint8_t(40 + y * 150 / h), c[1] = uint8_t(60 + x * 100 / w), c[2] = 120;
    } else {
      c[0] = uint8_t(Lcg(seed)), c[1] = uint8_t(Lcg(seed)), c[2] = uint8_t(Lcg(seed));
    }
  });
}

// The pixel records of src under setup (empty, with a failure reported, when they cannot be
// built).
std::vector<PixelRec> RecordsOf(const CImgInf& src, const RdctSetup& setup) {
  PixelRecordInput in;
  in.source = &src;
  in.setup = &setup;
  std::vector<PixelRec> recs;
  EXPECT_EQ(BuildPixelRecords(in, recs), RDCT_OK);
  return recs;
}

// The curved RGB space brings every colour back to itself, keeps alpha, and orders each
// channel as the bytes do.
TEST(BestQuality, CurvedSpaceRoundTrips) {
  CColSpcConv conv;
  conv.BuildCurvedRgb(1.1, 1.15, 0.003f);
  for (int v = 0; v < 256; ++v) {
    const RGBA c{uint8_t(v), uint8_t(255 - v), uint8_t((v * 37) & 0xFF), uint8_t((v * 11) & 0xFF)};
    EXPECT_EQ(conv.From(conv.To(c)), c) << v;
    if (v > 0) {
      EXPECT_GT(conv.To(RGBA{uint8_t(v), uint8_t(v), uint8_t(v), 255}).v[0],
                conv.To(RGBA{uint8_t(v - 1), uint8_t(v - 1), uint8_t(v - 1), 255}).v[0]);
    }
  }
  // A building of the settings' space afterwards is the straight one again.
  conv.Build(0, 0.0f, 0.0f, 0.0f);
  CColSpcConv plain;
  EXPECT_EQ(std::memcmp(conv.m_curve, plain.m_curve, sizeof plain.m_curve), 0);
  EXPECT_EQ(conv.From(conv.To(RGBA{10, 200, 30, 255})), plain.From(plain.To(RGBA{10, 200, 30, 255})));
}

// Pixel records weigh flat pixels at the most and textured ones near 1, only when asked.
TEST(BestQuality, FlatPixelsWeighMoreThanTexture) {
  const CImgInf src = FlatAndNoise(64, 32, 9);
  CColSpcConv conv;
  RdctSetup setup;
  setup.pConv = &conv;
  for (bool weighted : {false, true}) {
    setup.bContrastWeight = weighted;
    const std::vector<PixelRec> recs = RecordsOf(src, setup);
    ASSERT_EQ(recs.size(), 64u * 32u);
    const PixelRec& flat = recs[10 * 64 + 8];
    const PixelRec& noisy = recs[10 * 64 + 50];
    // A smooth gradient has second differences of a level or two: nearly the full weight.
    EXPECT_GE(flat.weight, weighted ? kContrastWeightMax - 3 : 1);
    EXPECT_LE(flat.weight, weighted ? kContrastWeightMax : 1);
    EXPECT_LE(noisy.weight, weighted ? 2 : 1);
  }
}

// With the edge damping, a pixel on a steep straight ramp (the mixed colours of a soft edge,
// no second difference at all) weighs a fraction of a flat pixel, while a gentle gradient of a
// level a pixel keeps most of its weight; without it all three weigh the same.
TEST(BestQuality, EdgeMixesWeighLessThanFlatAreasAndGradients) {
  const CImgInf src = Painted(96, 8, [](int x, int, uint8_t* c) {
    const int v = x < 32 ? 100 : x < 64 ? 100 + (x - 32) : std::min(255, 20 + (x - 64) * 40);
    c[0] = c[1] = c[2] = uint8_t(v);
  });
  CColSpcConv conv;
  RdctSetup setup;
  setup.pConv = &conv;
  setup.bContrastWeight = true;
  for (float damp : {0.0f, 3.0f}) {
    setup.fEdgeDamp = damp;
    const std::vector<PixelRec> recs = RecordsOf(src, setup);
    ASSERT_EQ(recs.size(), 96u * 8u);
    const int flat = recs[4 * 96 + 16].weight, gradient = recs[4 * 96 + 48].weight,
              ramp = recs[4 * 96 + 66].weight;
    EXPECT_EQ(flat, kContrastWeightMax) << damp;
    if (damp == 0.0f) {
      EXPECT_EQ(gradient, flat);
      EXPECT_EQ(ramp, flat);
    } else {
      EXPECT_GE(gradient * 4, flat * 3);
      EXPECT_LE(ramp * 3, flat);
    }
  }
}

// The best quality's refined palette, its entries moved to their pixels' means where the
// colour count asks for it, is better than its plain build in its own space (the curved RGB
// space, with the contrast weights), at several colour counts.
TEST(BestQuality, RefinedNeverWorseThanPlainInItsOwnSpace) {
  const CImgInf src = FlatAndNoise(160, 120, 4);
  for (int colours : {16, 64, 256}) {
    CColSpcConv conv;
    const BestSpace space = BestSpaceFor(colours);
    conv.BuildCurvedRgb(space.gamma, space.chromaGain, 0.003f);
    CColRdctPrm prm = Prm(colours, 0, 0);
    prm.DeriveGroupLayout(colours);
    RdctSetup setup;
    setup.pConv = &conv;
    setup.nOutColNum = colours;
    std::copy(prm.m_aGroup, prm.m_aGroup + kGroupCount, setup.aGroup);
    setup.bContrastWeight = true;
    setup.fRecentreGamma = space.recentreGamma;
    setup.fEdgeDamp = space.edgeDamp;
    std::vector<PixelRec> recs = RecordsOf(src, setup), sorted;
    ASSERT_FALSE(recs.empty());
    ASSERT_EQ(SortPixelRecords(recs.data(), recs.size(), sorted), RDCT_OK);
    std::vector<HistEntry> hist;
    ASSERT_TRUE(MakeGroupHistogram(sorted.data(), sorted.size(), 0, nullptr, 0, hist));
    std::vector<ColRec> cols(hist.size());
    for (size_t i = 0; i < hist.size(); ++i) cols[i] = ColRec{conv.To(U32ToRgba(hist[i].colour)), hist[i].weight, 0.0};
    double error[2];
    for (int refine : {0, 1}) {
      RGBA palette[256] = {};
      setup.nRefineIter = refine ? kDefaultRefineIterations : 0;
      ASSERT_EQ(BuildGroupPalette(setup, 0, hist.data(), hist.size(), palette, 0, {}), RDCT_OK);
      error[refine] = RangeError(setup, cols.data(), cols.size(), palette, colours);
    }
    EXPECT_LT(error[1], error[0]) << colours << " colours";
    EXPECT_GT(error[0], 0.0);
  }
}

// In the best quality the diffusion gets the pixels' contrast weights: a flat grey field between
// a fixed black and white passes on all of its error, so at full strength the share of white
// pixels is the grey's place between them in the space the diffusion works in: the lightness
// space (linear in the byte) at 128 colours or fewer, the curved space ((v / 255)^1.1) at 256,
// where the other fixed entries repeat white. Without the weights every pixel would pass on
// only part of its error, and the share would fall well short.
TEST(BestQuality, FlatAreasDiffuseAllTheirError) {
  ScopedOpaqueAlpha opaque(255);
  const struct {
    int colours;
    double exponent;
  } cases[] = {{2, 1.0}, {256, 1.1}};
  for (const auto& k : cases)
    for (int grey : {64, 128, 200}) {
      CImgInf src;
      CImgDatIf p;
      p.Create(IMGTYPE_DIR, 120, 80);
      for (int y = 0; y < 80; ++y)
        for (int x = 0; x < 120; ++x) {
          uint8_t* c = p.Cell(x, y);
          c[0] = c[1] = c[2] = uint8_t(grey);
          c[3] = 255;
        }
      src.m_aryImg.push_back(std::move(p));
      src.Renumber();
      CColRdctPrm prm = Prm(k.colours, CRF_FIXPAL, 2);
      prm.m_fDithLevel = 1.0f;
      prm.m_nFixPalColNum = k.colours;
      prm.m_aFixPal[0] = RGBA{0, 0, 0, 255};
      for (int j = 1; j < k.colours; ++j) prm.m_aFixPal[j] = RGBA{255, 255, 255, 255};
      prm.Validate();
      RdctRunOptions run;
      run.quality = RDCT_QUALITY_BEST;
      const auto out = Reduce(prm, src, run);
      ASSERT_TRUE(out);
      const CImgDatIf& q = out->m_aryImg[0];
      int white = 0;
      for (int i = 0; i < q.m_nWidth * q.m_nHeight; ++i) {
        RGBA c;
        ASSERT_TRUE(out->GetPalCol(0, q.m_pData[2 * i], c));
        white += c.r == 255;
      }
      const double share = double(white) / (q.m_nWidth * q.m_nHeight);
      EXPECT_NEAR(share, std::pow(grey / 255.0, k.exponent), 0.01) << k.colours << " colours, grey " << grey;
    }
}

// With error diffusion at 128 colours or fewer the palette weighs every colour the same, so that
// its entries span the picture's colours: a flat dark grey patch beside two larger textured
// greys, all three as far apart, gets an entry of its own without diffusion (flat pixels weigh
// up to 16 times texture, so the textured greys share the other), and none with it, where it
// shares one with the middle grey, the cheaper merge by pixel count.
TEST(BestQuality, DiffusedPalettesSpanTheColours) {
  ScopedOpaqueAlpha opaque(255);
  CImgInf src;
  CImgDatIf p;
  p.Create(IMGTYPE_DIR, 100, 60);
  uint32_t seed = 5;
  for (int y = 0; y < 60; ++y)
    for (int x = 0; x < 100; ++x) {
      uint8_t* c = p.Cell(x, y);
      const auto noisy = [&](int v) { return uint8_t(v - 40 + int(Lcg(seed) % 81)); };
      if (x < 20)
        c[0] = c[1] = c[2] = 40;
      else if (x < 60)
        c[0] = noisy(130), c[1] = noisy(130), c[2] = noisy(130);
      else
        c[0] = noisy(215), c[1] = noisy(215), c[2] = noisy(215);
      c[3] = 255;
    }
  src.m_aryImg.push_back(std::move(p));
  src.Renumber();
  for (int dither : {0, 2}) {
    RdctRunOptions run;
    run.quality = RDCT_QUALITY_BEST;
    const auto out = Reduce(Prm(2, 0, dither), src, run);
    ASSERT_TRUE(out);
    int nearGrey = 0;
    for (int i = 0; i < 2; ++i) {
      RGBA c;
      ASSERT_TRUE(out->GetPalCol(0, i, c));
      nearGrey += std::abs(c.r - 40) + std::abs(c.g - 40) + std::abs(c.b - 40) < 30;
    }
    EXPECT_EQ(nearGrey, dither == 0 ? 1 : 0) << "dither " << dither;
  }
}

// A smooth gradient over the whole picture, its right half with a fine grain: the grained
// colours weigh less, and the entries they share with smooth ones sit off their pixels' mean.
CImgInf GrainedGradient(int w, int h, uint32_t seed) {
  return Painted(w, h, [&](int x, int y, uint8_t* c) {
    const int grain = x < w / 2 ? 0 : int(Lcg(seed) % 25) - 12;
    c[0] = uint8_t(std::clamp(30 + x * 190 / w + grain, 0, 255));
    c[1] = uint8_t(std::clamp(50 + y * 150 / h + grain, 0, 255));
    c[2] = uint8_t(std::clamp(60 + (x + y) * 120 / (w + h) + grain, 0, 255));
  });
}

// A common palette in the best quality is the same whether its histograms are the run's own,
// with pixel counts, or come from histogram files, which keep weights only: the parts of a run
// spread over machines give the whole run's palette. Single images do move their entries to
// their pixels' means.
TEST(BestQuality, CommonPaletteIsTheSameFromHistogramFiles) {
  ScopedOpaqueAlpha opaque(255);
  RdctRunOptions run;
  run.quality = RDCT_QUALITY_BEST;
  const CColRdctPrm prm = Prm(16, 0, 0);
  RdctHistograms own;
  for (uint32_t seed : {1u, 2u}) {
    const CImgInf img = GrainedGradient(160, 120, seed);
    CColRdctEngine acc;
    acc.InitForAccumulate(prm, &img, 0, &own);
    acc.SetRunOptions(run);
    ASSERT_EQ(acc.RunNow(), RDCTERR_NONE);
  }
  RdctHistograms fromFiles = own;
  for (auto& group : fromFiles)
    for (HistEntry& e : group) e.count = 0;
  std::vector<RGBA> palettes[2];
  for (RdctHistograms* h : {&own, &fromFiles}) {
    CColRdctEngine build;
    build.InitForPalette(prm, false, h);
    build.SetRunOptions(run);
    ASSERT_EQ(build.RunNow(), RDCTERR_NONE);
    palettes[h == &fromFiles].assign(build.Palette(), build.Palette() + 16);
  }
  EXPECT_TRUE(palettes[0] == palettes[1]);

  // The same colours as one image's histogram, with its counts, do move.
  const CColRdctPrm one = Prm(16, 0, 0);
  const CImgInf img = GrainedGradient(160, 120, 1);
  RdctHistograms single;
  CColRdctEngine acc;
  acc.InitForAccumulate(one, &img, 0, &single);
  acc.SetRunOptions(run);
  ASSERT_EQ(acc.RunNow(), RDCTERR_NONE);
  const auto result = Reduce(one, img, run);
  ASSERT_TRUE(result);
  CColRdctEngine kept;
  kept.InitForPalette(one, false, &single);
  kept.SetRunOptions(run);
  ASSERT_EQ(kept.RunNow(), RDCTERR_NONE);
  bool moved = false;
  for (int i = 0; i < 16; ++i) {
    RGBA c;
    ASSERT_TRUE(result->GetPalCol(0, i, c));
    moved |= !(c == kept.Palette()[i]);
  }
  EXPECT_TRUE(moved);
}

// Every mode of the best quality gives the same bytes for 1, 2 and 7 threads, and differs from
// the standard run.
TEST(BestQuality, SameBytesForEveryThreadCount) {
  ScopedOpaqueAlpha opaque(255);
  const CImgInf images[] = {FlatAndNoise(180, 120, 1), NoisyImage(176, 100, 2, 2, true)};
  struct Case {
    int colours, dither;
    uint32_t flags;
  } cases[] = {{16, 0, 0x8360}, {200, 0, CRF_ALPHA}, {64, 2, 0x8360}, {200, 2, CRF_ALPHA}, {32, 1, CRF_NUKI}};
  for (const CImgInf& src : images)
    for (const auto& c : cases) {
      const CColRdctPrm prm = Prm(c.colours, c.flags, c.dither);
      RdctRunOptions run;
      run.quality = RDCT_QUALITY_BEST;
      run.threads = 1;
      auto one = Reduce(prm, src, run);
      ASSERT_TRUE(one);
      EXPECT_FALSE(testutil::SameContent(*one, *Reduce(prm, src, RdctRunOptions{0, 1})));
      for (int threads : {2, 7}) {
        run.threads = threads;
        auto many = Reduce(prm, src, run);
        ASSERT_TRUE(many);
        EXPECT_TRUE(testutil::SameContent(*one, *many)) << c.colours << " colours, " << threads << " threads";
      }
    }
}

// The quality choice is stored beside the refinement, repaired on load, described, and
// reaches the engine.
TEST(RefineRecord, QualityChoice) {
  CAppProfile app("");
  CRdctRefinePrm a;
  EXPECT_FALSE(a.Best());
  a.m_nQuality = RDCT_QUALITY_BEST;
  ASSERT_TRUE(a.SaveAppDefault(&app));
  CRdctRefinePrm b;
  b.LoadAppDefault(&app);
  EXPECT_TRUE(b.Best());
  EXPECT_NE(b.GetText().find("減色の品質：最高"), std::string::npos);
  CColRdctEngine engine;
  engine.SetRunOptions(RdctRunOptions{0, 3});
  b.ApplyTo(engine);
  EXPECT_EQ(engine.RunOptions().quality, RDCT_QUALITY_BEST);
  EXPECT_EQ(engine.RunOptions().threads, 3);
  for (int stored : {2, -1, 7}) {
    CProfile prof(&app);
    prof.WriteInt("Settings\\ColRdctRefine", "Quality", stored);
    CRdctRefinePrm r;
    r.LoadAppDefault(&app);
    EXPECT_EQ(r.m_nQuality, RDCT_QUALITY_STANDARD) << stored;
  }
}

}  // namespace
