// Records and settings shared by the reduction stages: pixel records, histogram entries, the
// run setup every stage reads, result codes and the progress callback.
#pragma once

#include <cstdint>
#include <functional>

#include "model/rgba.h"
#include "reduce/col_rdct_prm.h"

class CColSpcConv;

// The weight of a flat pixel when weights follow local contrast (a textured one weighs 1).
inline constexpr int kContrastWeightMax = 16;

// What a run may use beyond its settings: none of these is part of the settings record or of
// a ".crs" file, and all stay across an engine's Init calls.
struct RdctRunOptions {
  // Palette refinement after the palette build: at most this many k-means iterations per
  // group range (0: none, the default; the result is then the plain palette build's).
  int refineIterations = 0;
  // Worker threads of the stages that split by rows (0: the number of cores). The result is
  // the same bytes for every count.
  int threads = 0;
  // RDCT_QUALITY_STANDARD: the settings' colour space, every pixel of the same weight.
  // RDCT_QUALITY_BEST: palette and palettising in the curved RGB space, flat areas weighted
  // above texture, and refinement always (refineIterations, or the default cap when 0).
  int quality = 0;
};

enum RdctQuality : int {
  RDCT_QUALITY_STANDARD = 0,
  RDCT_QUALITY_BEST = 1,
};

// One source pixel: colour, flags (bit 0: the pixel has the transparent colour), group 0..7
// and a weight that saturates at 65535.
struct PixelRec {
  uint8_t r = 0, g = 0, b = 0, a = 0;
  uint8_t flags = 0;
  uint8_t group = 0;
  uint16_t weight = 1;

  uint32_t Colour() const { return uint32_t(r) | uint32_t(g) << 8 | uint32_t(b) << 16 | uint32_t(a) << 24; }
  RGBA Rgba() const { return RGBA{r, g, b, a}; }
};
static_assert(sizeof(PixelRec) == 8, "a pixel record takes 8 bytes");

inline constexpr uint8_t PIXREC_NUKI = 0x01;

// One distinct colour of a histogram (red lowest byte), its pixel count (stopping at
// UINT32_MAX; 0 where it is not known, as in a histogram read from a file) and its summed
// weight. Histograms are ascending by colour, each colour once.
struct HistEntry {
  uint32_t colour = 0;
  uint32_t count = 0;
  double weight = 0.0;
};

// Result codes; the values are the engine's error codes.
enum RdctResult : int {
  RDCT_OK = 0,
  RDCT_NOMEM = 1,
  RDCT_INTERNAL = 2,
  RDCT_CANCELLED = 4,
};

// Progress of a stage: called with the work done so far (the unit is named where it is
// used); a non-zero return cancels. An empty function never cancels.
using RdctProgress = std::function<int(int done)>;

inline bool ReportCancelled(const RdctProgress& fn, int done) { return fn && fn(done) != 0; }

// What every stage reads of a run: the converter, bit counts, flags, the group layout, the
// fixed entry count and the dither settings.
struct RdctSetup {
  const CColSpcConv* pConv = nullptr;
  int nBits[4] = {8, 8, 8, 8};  // red, green, blue, alpha
  uint32_t dwFlags = 0;
  int nOutColNum = 256;
  ColGroup aGroup[kGroupCount] = {};
  int nFixed = 0;
  int nDithMode = 0;
  float fDithLevel = 0.0f;
  // Threads the stages may use (results never depend on it) and the palette refinement's
  // iteration cap (0: no refinement).
  int nThreads = 1;
  int nRefineIter = 0;
  // Pixel weights that follow local contrast: a flat area's pixels count up to
  // kContrastWeightMax (16) times a textured area's.
  bool bContrastWeight = false;
  // Above 0, with the contrast weights: a pixel's weight is divided by 1 + fEdgeDamp s / (s +
  // 16), s the slope around it in levels (the differences between its neighbours across and
  // down), so the mixed colours along edges count less than flat areas and gentle gradients.
  float fEdgeDamp = 0.0f;
  // Error diffusion passes on, of a pixel's error, a share that follows the contrast weight w
  // in its record: fDitherFloor + (1 - fDitherFloor) w / kContrastWeightMax, so all of it in a
  // flat area and the floor in texture and at edges, where the dither's noise costs detail and
  // hides little banding.
  bool bDitherByContrast = false;
  float fDitherFloor = 0.5f;
  // Above 0: once refined, each generated entry moves to the plain mean of the pixels nearest
  // to it (their count, not their weight), taken over (v / 255)^fRecentreGamma of red, green
  // and blue: the weights choose which colours get entries, the pixels where each one sits.
  float fRecentreGamma = 0.0f;

  void Reduce(RGBA& c, uint32_t flags) const;
  void Reduce(RGBA& c) const { Reduce(c, dwFlags); }
};
