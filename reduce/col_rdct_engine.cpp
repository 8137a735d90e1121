// The reduction engine: run setup, stages, worker thread, progress and errors.
#include "reduce/col_rdct_engine.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <new>

#include "model/default_colour.h"
#include "model/image_io.h"
#include "model/img_inf.h"
#include "reduce/histogram.h"
#include "reduce/near_col.h"
#include "reduce/palette_build.h"
#include "reduce/palette_refine.h"
#include "reduce/palettise.h"
#include "reduce/pixel_records.h"
#include "reduce/rdct_threads.h"

namespace {

struct StageSpan {
  int base, span;
};

// [mode][stage]: share of the overall progress.
constexpr StageSpan kStageSpans[3][6] = {
    {{0, 2}, {2, 23}, {25, 10}, {35, 64}, {0, 99}, {100, 0}},
    {{0, 10}, {10, 89}, {100, 0}, {100, 0}, {0, 99}, {100, 0}},
    {{0, 0}, {0, 0}, {0, 99}, {100, 0}, {0, 99}, {100, 0}},
};

const char* const kStageTexts[6] = {
    "減色中 (ピクセル情報の作成中)", "減色中 (ヒストグラムの作成)",     "減色中 (最適化パレット作成中)",
    "減色中 (画像のパレッタイズ中)", "減色中 (ダイレクトカラー減色中)", "減色中 (処理の終了)",
};

}  // namespace

// Stores the image loader without taking ownership; PaletteRun refuses grouping by image when it
// is null.
CColRdctEngine::CColRdctEngine(IImageIo* loader) : m_loader(loader) {}

// Cancels before joining, so a running worker stops at its next progress report or cancel check
// instead of finishing the whole reduction.
CColRdctEngine::~CColRdctEngine() {
  RequestCancel();
  // Release joins the worker, so no member is destroyed while the thread still uses it.
  Release();
}

// Any stage outside 0 to 5 gives an empty string, not an out-of-range read.
const char* CColRdctEngine::StageText(int stage) { return stage >= 0 && stage < 6 ? kStageTexts[stage] : ""; }

// Maps a stage's own percentage onto the run's overall scale. For example, in mode 0, stage 3 at
// 50 % is 35 + 50 * 64 / 100 = 67. Stage 4 (direct colour) takes 0 to 99 in every mode, and stage
// 5 always reports 100.
int CColRdctEngine::OverallValue(int mode, int stage, int percent) {
  if (mode < 0 || mode > 2 || stage < 0 || stage > 5) return 0;
  const StageSpan s = kStageSpans[mode][stage];
  // The percentage is clamped to 0 to 100 first, so a bad report cannot carry the value outside
  // its stage's span.
  return s.base + std::min(std::max(percent, 0), 100) * s.span / 100;
}

std::string CColRdctEngine::ErrorText(int code) {
  switch (code) {
    case RDCTERR_NONE: return "";
    case RDCTERR_MEMORY: return "メモリー不足のため減色を中断しました";
    case RDCTERR_GROUPIMAGE: return "グルーピング画像の読み込みに失敗したため減色を中断しました";
    case RDCTERR_CANCELLED: return "減色を中断しました";
    // Every other code, including RDCTERR_INTERNAL and any raw code a stage stored, reads as an
    // internal error.
    default: return "内部エラーにより減色を中断しました";
  }
}

void CColRdctEngine::InitForImage(const CColRdctPrm& prm, const CImgInf* source, int bank) {
  // Copies only the CColRdctPrm base; the run options, result and progress state stay as they are.
  static_cast<CColRdctPrm&>(*this) = prm;
  m_pSrc = source;
  m_nBank = bank;
  m_nMode = RDCT_MODE_IMAGE;
  // A plain image run must not touch the shared histograms, so a pointer left by an earlier
  // accumulate setup is dropped.
  m_pHistograms = nullptr;
}

void CColRdctEngine::InitForAccumulate(const CColRdctPrm& prm, const CImgInf* source, int bank,
                                       RdctHistograms* histograms) {
  // Reuses the image setup and then overrides the mode and the histogram pointer, so the order of
  // these three lines matters.
  InitForImage(prm, source, bank);
  m_nMode = RDCT_MODE_ACCUMULATE;
  m_pHistograms = histograms;
}

void CColRdctEngine::InitForPalette(const CColRdctPrm& prm, bool alphaInUse, RdctHistograms* histograms) {
  static_cast<CColRdctPrm&>(*this) = prm;
  // Palette mode reads no pixels; m_bAlphaInUse comes from the caller because no source exists
  // from which to derive it.
  m_pSrc = nullptr;
  m_nBank = 0;
  m_nMode = RDCT_MODE_PALETTE;
  m_bAlphaInUse = alphaInUse;
  m_pHistograms = histograms;
}

void CColRdctEngine::Release() {
  if (m_thread.joinable()) m_thread.join();
  // Assigning a fresh vector frees the records' storage; clear() would keep the capacity.
  m_records = std::vector<PixelRec>();
  m_pResult.reset();
  m_pGroupImage.reset();
}

bool CColRdctEngine::Start(Notifier notifier) {
  // Joins any earlier worker first: assigning to a std::thread that is still joinable would call
  // std::terminate.
  Release();
  m_notify = std::move(notifier);
  {
    std::lock_guard<std::mutex> lock(m_lock);
    m_nProgress = 0;
    m_nStage = RDCT_STAGE_END;
    m_bChanged = false;
  }
  m_cancel.store(false);
  m_finished.store(false);
  // The error stays internal until a run ends in success, so a worker that stops early reports a
  // failure.
  m_nError.store(RDCTERR_INTERNAL);
  try {
    // std::thread throws when the system cannot start a thread; the engine then counts as finished
    // with an internal error.
    m_thread = std::thread(&CColRdctEngine::Worker, this);
  } catch (...) {
    m_nError.store(RDCTERR_INTERNAL);
    m_finished.store(true);
    return false;
  }
  return true;
}

void CColRdctEngine::Wait() {
  // Joining without a timeout; with no worker (after RunNow, or never started) it returns at once.
  if (m_thread.joinable()) m_thread.join();
}

bool CColRdctEngine::WaitFor(std::chrono::milliseconds timeout) {
  // Without a worker thread IsFinished is already true, so there is nothing to wait for.
  if (!m_thread.joinable()) return true;
  std::unique_lock<std::mutex> lock(m_lock);
  // The predicate is checked under m_lock, and Worker sets m_finished under the same lock before
  // notifying, so a wakeup cannot be lost between the check and the wait.
  return m_finishedCv.wait_for(lock, timeout, [this] { return m_finished.load(); });
}

// Runs on the caller's thread: no notifier calls, no start delay, and m_thread stays empty, so
// IsFinished is true afterwards.
int CColRdctEngine::RunNow() {
  Release();
  m_cancel.store(false);
  m_finished.store(false);
  Run();
  m_finished.store(true);
  return Error();
}

void CColRdctEngine::Worker() {
  if (m_nStartDelay > 0) std::this_thread::sleep_for(std::chrono::milliseconds(m_nStartDelay));
  // The notifier runs on the worker thread, so the callback must do its own synchronisation with
  // the caller's thread.
  if (m_notify) m_notify(RDCT_NOTIFY_STARTED, 0, 0);
  Run();
  {
    std::lock_guard<std::mutex> lock(m_lock);
    // Set under m_lock, so that WaitFor, which checks the flag under the same lock, cannot miss
    // the notification that follows.
    m_finished.store(true);
  }
  m_finishedCv.notify_all();
  if (m_notify) {
    // The last stage and value are copied under the lock and passed outside it, so the callback
    // may call ReadProgress without deadlocking on the non-recursive mutex.
    int value, stage;
    {
      std::lock_guard<std::mutex> lock(m_lock);
      value = m_nProgress;
      stage = m_nStage;
    }
    m_notify(RDCT_NOTIFY_FINISHED, stage, value);
  }
}

void CColRdctEngine::Run() {
  // Any path of RunImage or RunPaletteFromHistograms that returns without storing a code leaves
  // this internal error.
  m_nError.store(RDCTERR_INTERNAL);
  if (m_nMode == RDCT_MODE_PALETTE)
    RunPaletteFromHistograms();
  else
    RunImage();
  // Every failure frees the working data and the result.
  m_records = std::vector<PixelRec>();
  m_pGroupImage.reset();
  // A failed or cancelled run leaves no partial result for TakeResult to hand out.
  if (Error() != RDCTERR_NONE) m_pResult.reset();
}

// Reads and clears the changed flag together, so several pollers share one flag and only the first
// sees a given change.
bool CColRdctEngine::ReadProgress(int& value, int& stage) {
  std::lock_guard<std::mutex> lock(m_lock);
  value = m_nProgress;
  stage = m_nStage;
  const bool changed = m_bChanged;
  m_bChanged = false;
  return changed;
}

// Stores the overall value and returns whether a cancel was requested; the stage callbacks turn
// that true into 1 to stop their work.
bool CColRdctEngine::Report(int stage, int percent) {
  const int value = OverallValue(m_nMode, stage, percent);
  {
    std::lock_guard<std::mutex> lock(m_lock);
    m_nProgress = value;
    m_nStage = stage;
    m_bChanged = true;
  }
  // The notifier is called outside the lock for the same reason as in Worker.
  if (m_notify) m_notify(RDCT_NOTIFY_PROGRESS, stage, value);
  return Cancelled();
}

std::unique_ptr<CImgInf> CColRdctEngine::TakeResult() {
  if (!IsFinished() || Error() != RDCTERR_NONE) return nullptr;
  // Moves the result out, so a second call returns null.
  return std::move(m_pResult);
}

void CColRdctEngine::DeriveRunLayout() {
  // A depth of 0 for alpha means no alpha channel, which turns off reducing alpha for this run.
  if (m_byDepth[3] == 0) m_dwFlags &= ~uint32_t(CRF_ALPHA);
  const int out = m_nOutColNum;
  if (m_dwFlags & CRF_GROUP) {
    int rest = out;
    // With grouping, group 0 takes whatever the other groups leave. For example, 256 colours with
    // groups 1 and 2 at 100 and 50 (the rest 0) gives group 0 106 entries.
    for (int g = 1; g < kGroupCount; ++g) rest -= m_aGroup[g].m_nCount;
    m_aGroup[0].m_nCount = std::max(rest, 0);
  } else {
    m_aGroup[0].m_nCount = out;
  }
  int total = 0;
  for (int g = 0; g < kGroupCount; ++g) {
    int& count = m_aGroup[g].m_nCount;
    // Lays the groups out back to back and trims them to the output size. For example, 16 colours
    // with groups 1 and 2 at 10 each gives group 0 0 entries at 0, group 1 10 entries at 0, and
    // group 2 6 entries at 10. A direct-colour run gets no palette entries at all.
    if (out == kDirectColourCount || total >= out)
      count = 0;
    else if (total + count > out)
      count = out - total;
    count = std::max(count, 0);
    m_aGroup[g].m_nStart = total;
    total += count;
  }
}

// Gathers the settings, run options and best-quality tuning into one RdctSetup for the stages.
// Because it reads m_nFixed and m_aGroup, it must be called again after SetFixedEntries changes
// them.
RdctSetup CColRdctEngine::MakeSetup() const {
  RdctSetup s;
  s.pConv = &m_conv;
  for (int c = 0; c < 4; ++c) s.nBits[c] = m_byDepth[c];
  s.dwFlags = m_dwFlags;
  s.nOutColNum = m_nOutColNum;
  std::copy(m_aGroup, m_aGroup + kGroupCount, s.aGroup);
  s.nFixed = m_nFixed;
  s.nDithMode = m_nDithMode;
  s.fDithLevel = m_fDithLevel;
  s.nThreads = RdctThreadCount(m_run.threads);
  // A refinement count of 0 means none was given; in the best quality it is replaced by the best
  // space's cap.
  s.nRefineIter = std::clamp(m_run.refineIterations, 0, kMaxRefineIterations);
  if (m_run.quality == RDCT_QUALITY_BEST) {
    const BestSpace space = BestSpaceFor(m_nOutColNum, m_nDithMode == 2);
    if (s.nRefineIter == 0) s.nRefineIter = space.refineIterations;
    s.bContrastWeight = !space.lightness;
    s.bDitherByContrast = true;
    s.fDitherFloor = space.ditherFloor;
    // Only where the contrast is the pixels' only weight: the important regions' and the
    // alpha's weights are the user's, and the plain mean would undo them.
    const bool otherWeights = ((m_dwFlags & CRF_IMPRECT) && m_pSrc && m_pSrc->m_impRct.Count() > 0) ||
                              (m_bAlphaInUse && (m_dwFlags & (CRF_ALPHA_WEIGHT | CRF_ALPHA_EDGE)));
    if (m_nDithMode == 0 && !otherWeights) s.fRecentreGamma = space.recentreGamma;
    if (m_nDithMode == 0) s.fEdgeDamp = space.edgeDamp;
  }
  return s;
}

// For example, at 32 colours bits = 5, t = 0.5 and u = 0, which gives gamma 1.15, chroma gain
// 1.075, dither floor 0.75, the full default iterations, recentre 1.5 and edge damp 1.5. At 128
// colours t = 1 and u = 0.5, which gives gamma 1.1, dither floor 0.625, recentre 0 and edge damp
// 5.5.
BestSpace BestSpaceFor(int colours, bool diffusion) {
  // A count below 1 is treated as 1 (bits 0), so the log2 call stays finite.
  const double bits = std::log2(double(std::max(colours, 1)));
  const double t = std::clamp((bits - 4.0) / 2.0, 0.0, 1.0);
  const double u = std::clamp((bits - 6.0) / 2.0, 0.0, 1.0);
  const int iterations = int(std::lround(kDefaultRefineIterations - (kDefaultRefineIterations - 5) * u));
  return BestSpace{1.2 - 0.1 * t,
                   1.0 + 0.15 * t,
                   float(0.75 - 0.25 * u),
                   iterations,
                   diffusion && colours <= 128,
                   colours <= 64 ? 1.5f : 0.0f,
                   float(3.0 * t + 5.0 * u)};
}

void CColRdctEngine::BuildColourSpace() {
  // The settings' space is always built first, because the curved space below reads its alpha
  // scale from m_fwd[3][3].
  m_conv.Build(*this);
  // The curved space keeps the alpha priority, scaled to the longer reach of its colour axes
  // (black to white is sqrt(3) there, about 1 in the settings' spaces).
  if (m_run.quality == RDCT_QUALITY_BEST) {
    const BestSpace space = BestSpaceFor(m_nOutColNum, m_nDithMode == 2);
    if (space.lightness)
      m_conv.Build(0, 0.0f, 0.0f, m_fPriRgbAlpha);
    else
      m_conv.BuildCurvedRgb(space.gamma, space.chromaGain, m_conv.m_fwd[3][3] * 1.7320508f);
  }
}

void CColRdctEngine::SetFixedEntries() {
  // Every entry starts as opaque black, so entries that no group fills still hold a defined
  // colour.
  const uint8_t opaque = OpaqueAlpha();
  for (auto& c : m_aPal) c = RGBA{0, 0, 0, opaque};
  m_nFixed = 0;
  // This setup sees m_nFixed as 0; it is used only to quantise the fixed colours to the channel
  // depths.
  const RdctSetup setup = MakeSetup();
  if (m_dwFlags & CRF_FIXPAL) {
    const int n = std::clamp(m_nFixPalColNum, 0, 256);
    for (int j = 0; j < n; ++j) {
      RGBA c = m_aFixPal[j];
      // Without alpha in the run, fixed colours become opaque so they match pixels whose alpha is
      // ignored.
      if (!m_bAlphaInUse) c.a = opaque;
      // Fixed entries always take the nearest level.
      setup.Reduce(c, m_dwFlags & ~uint32_t(CRF_MASK));
      m_aPal[j] = c;
      ++m_nFixed;
    }
  }
  if (m_dwFlags & CRF_NUKI) {
    // The transparent entry is always entry 0 with alpha 0, and it overwrites whatever fixed
    // colour was there.
    m_aPal[0] =
        (m_dwFlags & CRF_NUKI_BLACK) ? RGBA{0, 0, 0, 0} : RGBA{m_colNuki.r, m_colNuki.g, m_colNuki.b, 0};
    m_nFixed = std::max(m_nFixed, 1);
    for (auto& g : m_aGroup) {
      // The group that began at entry 0 moves up by one and loses one entry, so building its
      // palette cannot overwrite the transparent entry.
      if (g.m_nStart == 0 && g.m_nCount > 0) {
        g.m_nStart = 1;
        --g.m_nCount;
      }
    }
  }
}

void CColRdctEngine::RunImage() {
  // An invalid source returns with the internal error that Run stored.
  if (!m_pSrc || !m_pSrc->IsValid()) return;
  DeriveRunLayout();
  m_bAlphaInUse = m_pSrc->HasAlpha() && (m_dwFlags & CRF_ALPHA);
  m_nPixels = 0;
  // The pixel total of every level is the denominator of the progress of the direct and palettise
  // stages.
  for (const auto& p : m_pSrc->m_aryImg) m_nPixels += p.PixelCount();
  // When alpha is not reduced, its depth is set to full so that quantising keeps the alpha values
  // as they are.
  if (!m_bAlphaInUse) m_byDepth[3] = 8;

  try {
    // A failed allocation returns, leaving the internal error set by Run rather than the memory
    // error.
    m_pResult = std::make_unique<CImgInf>();
  } catch (const std::bad_alloc&) {
    return;
  }
  // A palette result of a direct-colour source needs no copy of its pixels: the records read
  // the source, and the result gets indexed planes of its own. Otherwise the result starts as
  // a direct-colour copy of the source.
  const bool paletteRun = m_nOutColNum >= 1 && m_nOutColNum <= 256;
  const CImgInf* pixels = m_pSrc;
  if (paletteRun && m_pSrc->GetImgType(0) == IMGTYPE_DIR) {
    m_pResult->m_dwFlags = m_pSrc->m_dwFlags;
  } else {
    if (!m_pResult->CopyFrom(*m_pSrc)) return;
    // An indexed source is expanded through the chosen bank, so the stages below only ever see
    // direct-colour pixels.
    if (m_pResult->GetImgType(0) == IMGTYPE_IDX && !m_pResult->ConvIdx2Dir(m_nBank)) return;
    if (m_pResult->GetImgType(0) != IMGTYPE_DIR) return;
    // The copy's important regions are cleared because the records read the regions from m_pSrc
    // (in.regions).
    m_pResult->m_impRct = CImpRctAry{};
    pixels = m_pResult.get();
  }
  BuildColourSpace();

  int rc;
  if (m_nOutColNum == kDirectColourCount)
    rc = DirectRun();
  else if (paletteRun)
    rc = PaletteRun(*pixels);  // one colour comes from converting to a bank of one colour
  else
    rc = RDCT_OK;  // nothing to reduce: the direct-colour copy is the result
  if (rc != RDCT_OK) {
    // Cancellation maps to the engine's cancel code; every other code is stored as the stage
    // returned it.
    m_nError.store(rc == RDCT_CANCELLED ? RDCTERR_CANCELLED : rc);
    return;
  }
  // Accumulation only feeds the shared histograms, so the result image is dropped.
  if (m_nMode == RDCT_MODE_ACCUMULATE)
    m_pResult.reset();
  else if (!m_bAlphaInUse)
    m_pResult->SetAlphaFlag(false);
  m_nError.store(RDCTERR_NONE);
}

int CColRdctEngine::DirectRun() {
  const RdctSetup setup = MakeSetup();
  uint64_t done = 0;
  for (auto& plane : m_pResult->m_aryImg) {
    if (!plane.IsValid()) continue;
    // done carries the pixels of the earlier planes, so the percentage covers all levels together
    // and not each plane alone.
    const uint64_t before = done;
    const int w = plane.m_nWidth;
    const int rc = ReduceDirectPlane(setup, plane.m_pData, w, plane.m_nHeight, [&](int rows) {
      done = before + uint64_t(rows) * uint64_t(w);
      // The max with 1 guards against a source of zero pixels dividing by zero.
      return Report(RDCT_STAGE_DIRECT, int(done * 100 / std::max<uint64_t>(m_nPixels, 1))) ? 1 : 0;
    });
    if (rc != RDCT_OK) return rc;
    // A cancel that arrived after the plane's last report still stops the run before the next
    // plane.
    if (Cancelled()) return RDCT_CANCELLED;
  }
  Report(RDCT_STAGE_END, 100);
  return RDCT_OK;
}

int CColRdctEngine::BuildPalette(const PixelRec* recs, const std::vector<size_t>& runs) {
  const RdctSetup setup = MakeSetup();
  auto progress = [this](int percent) { return Report(RDCT_STAGE_PALETTE, percent) ? 1 : 0; };
  // Every group's histogram first, so that the records are freed before the quantiser's
  // arrays are made. (Ranges never overlap: building one group leaves the fixed entries of
  // the others as they were.)
  RdctHistograms hists;
  for (int g = 0; g < kGroupCount; ++g) {
    const ColGroup& grp = m_aGroup[g];
    const int s = grp.m_nStart;
    // c counts the fixed entries inside this group's range. A group with no free entries, or one
    // reaching past entry 256, is skipped, and the same test is repeated in the second loop so
    // both loops skip the same groups.
    const int c = std::max(m_nFixed - s, 0);
    if (s < 0 || grp.m_nCount - c <= 0 || s + grp.m_nCount > 256) continue;
    // Each group gets the fixed entries that lie inside its range, so its histogram can take them
    // into account.
    if (!MakeGroupHistogram(recs, runs.data(), runs.size() - 1, g, m_aPal + s, c, hists[size_t(g)], setup.nThreads))
      return RDCT_NOMEM;
    if (Cancelled()) return RDCT_CANCELLED;
  }
  m_records = std::vector<PixelRec>();
  if (m_nMode == RDCT_MODE_ACCUMULATE) {
    // Accumulation: each group's histogram goes into the shared one of the same group.
    if (!m_pHistograms) return RDCT_INTERNAL;
    // Empty histograms are skipped; any other group histogram is merged, so several images add to
    // one set of histograms.
    for (int g = 0; g < kGroupCount; ++g)
      if (!hists[size_t(g)].empty() && !MergeHistogram((*m_pHistograms)[size_t(g)], hists[size_t(g)]))
        return RDCT_NOMEM;
    return RDCT_OK;
  }
  // done is the number of entries laid out by the earlier groups; it advances even for skipped
  // groups so the progress spans line up with the layout.
  int done = 0;
  for (int g = 0; g < kGroupCount; ++g) {
    const ColGroup& grp = m_aGroup[g];
    const int s = grp.m_nStart;
    const int c = std::max(m_nFixed - s, 0);
    if (s >= 0 && grp.m_nCount - c > 0 && s + grp.m_nCount <= 256) {
      auto& hist = hists[size_t(g)];
      const int rc = BuildGroupPalette(setup, g, hist.data(), hist.size(), m_aPal, done, progress);
      if (rc != RDCT_OK) return rc;
      // Each group's histogram is freed as soon as its palette is built, which keeps the peak
      // memory down.
      hist = std::vector<HistEntry>();
    }
    done += std::max(grp.m_nCount, 0);
  }
  return RDCT_OK;
}

int CColRdctEngine::PaletteRun(const CImgInf& pixels) {
  // The group image: its pixels' corner colours choose each pixel's group.
  if (m_dwFlags & CRF_GROUP) {
    // Grouping needs both a file name and a loader; without them the run fails with the
    // group-image error before any records are made.
    if (m_strGroupFile.empty() || !m_loader) return RDCTERR_GROUPIMAGE;
    auto group = std::make_unique<CImgInf>();
    if (group->Load(*m_loader, m_strGroupFile, false, -1) != 0) return RDCTERR_GROUPIMAGE;
    if (!group->ConvToGroup(0)) return RDCT_INTERNAL;
    m_pGroupImage = std::move(group);
  }
  // Must come before MakeSetup, because the setup copies m_nFixed and the group starts that this
  // call changes.
  SetFixedEntries();
  const RdctSetup setup = MakeSetup();

  PixelRecordInput in;
  in.source = &pixels;
  in.regions = m_pSrc;
  in.groupImage = m_pGroupImage.get();
  in.setup = &setup;
  in.transparent = m_colNuki;
  in.invisible = m_colInvis;
  in.importantRate = m_nImpRate;
  in.alphaInUse = m_bAlphaInUse;
  in.opaqueAlpha = OpaqueAlpha();
  // Palettising reads the records' colours, groups and flags; of their weights only the
  // contrast weight, and only when error diffusion follows it. Its rows leave out every other
  // weighting.
  RdctSetup rowSetup = setup;
  rowSetup.bContrastWeight = setup.bDitherByContrast && setup.nDithMode == 2;
  rowSetup.dwFlags &= ~uint32_t(CRF_IMPRECT | CRF_ALPHA_WEIGHT | CRF_ALPHA_EDGE);
  PixelRecordInput rowIn = in;
  rowIn.setup = &rowSetup;
  // The row reader is built before the full records so that Palettise can make records again row
  // by row after m_records is freed.
  const CPixelRecordRows rows(rowIn);

  // The records of every pixel serve the histogram only: sorted in place, made into the
  // histograms and freed. Palettising makes them again one row at a time.
  if (m_nFixed < m_nOutColNum) {
    int rc =
        BuildPixelRecords(in, m_records, [this](int p) { return Report(RDCT_STAGE_RECORDS, p) ? 1 : 0; });
    if (rc != RDCT_OK) return rc;
    std::vector<size_t> runs;
    // The records are sorted in place into runs that BuildPalette turns into per-group histograms.
    rc = SortPixelRecordRuns(m_records.data(), m_records.size(), setup.nThreads, runs,
                             [this](int p) { return Report(RDCT_STAGE_HISTOGRAM, p) ? 1 : 0; });
    if (rc != RDCT_OK) return rc;
    if (Cancelled()) return RDCT_CANCELLED;
    rc = BuildPalette(m_records.data(), runs);
    // Freed again here so that an error from BuildPalette does not leave the records allocated.
    m_records = std::vector<PixelRec>();
    if (rc != RDCT_OK) return rc;
  } else if (Report(RDCT_STAGE_RECORDS, 100)) {
    return RDCT_CANCELLED;
  }
  if (m_nMode == RDCT_MODE_ACCUMULATE) return RDCT_OK;
  return Palettise(pixels, MakeSetup(), rows);
}

int CColRdctEngine::Palettise(const CImgInf& pixels, const RdctSetup& setup, const CPixelRecordRows& rows) {
  // The result: indexed planes of the same sizes and one bank of the palette.
  CPalDatIf bank;
  // The bank holds exactly the output colour count; the 4 bytes per entry in the next line assume
  // RGBA is four bytes.
  if (!bank.Create(m_nOutColNum)) return RDCT_NOMEM;
  std::memcpy(bank.m_pCol, m_aPal, size_t(m_nOutColNum) * 4);
  PalTable table;
  // The lookup table is built from the finished palette, so palettising must come after every
  // group is built.
  table.Set(setup, m_aPal);
  CNearSearch search(table);
  // A direct copy of an indexed source is replaced plane by plane; a direct source is only read.
  const bool inPlace = &pixels == m_pResult.get();
  uint64_t done = 0;
  for (int level = 0; level < pixels.ImgNum(); ++level) {
    const CImgDatIf& plane = pixels.m_aryImg[size_t(level)];
    CImgDatIf indexed;
    if (!indexed.Create(IMGTYPE_IDX, plane.m_nWidth, plane.m_nHeight)) return RDCT_NOMEM;
    const uint64_t before = done;
    const int w = plane.m_nWidth;
    const RecordRowFn rowFn = [&rows, level](int y, PixelRec* scratch) {
      rows.Row(level, y, scratch);
      return static_cast<const PixelRec*>(scratch);
    };
    const int rc =
        PalettiseRows(setup, search, rowFn, w, plane.m_nHeight, indexed.m_pData, 2, [&](int done_rows) {
          done = before + uint64_t(done_rows) * uint64_t(w);
          return Report(RDCT_STAGE_PALETTISE, int(done * 100 / std::max<uint64_t>(m_nPixels, 1))) ? 1 : 0;
        });
    if (rc != RDCT_OK) return rc;
    // done is set to the exact pixel count of the plane, whatever the last row report was. For
    // example, after a 100x100 plane and 20 rows of a 50x50 one it is 11000 of 12500, which is 88
    // %.
    done = before + plane.PixelCount();
    // Each indexed plane keeps its source plane's index so that Renumber sees the same levels.
    indexed.m_nIndex = plane.m_nIndex;
    if (inPlace)
      m_pResult->m_aryImg[size_t(level)] = std::move(indexed);
    else
      m_pResult->m_aryImg.push_back(std::move(indexed));
  }
  // All banks of the copied source are replaced by the single built palette.
  m_pResult->m_aryPal.clear();
  m_pResult->m_aryPal.push_back(std::move(bank));
  m_pResult->Renumber();
  Report(RDCT_STAGE_END, 100);
  return RDCT_OK;
}

void CColRdctEngine::RunPaletteFromHistograms() {
  if (!m_pHistograms) return;
  DeriveRunLayout();
  // The caller's alpha flag counts only if the settings also reduce alpha.
  if (!(m_dwFlags & CRF_ALPHA)) m_bAlphaInUse = false;
  if (!m_bAlphaInUse) m_byDepth[3] = 8;
  BuildColourSpace();
  SetFixedEntries();
  // In mode 2 the histogram stage spans nothing, so this report only moves the display to 0 and
  // lets a cancel be seen.
  Report(RDCT_STAGE_HISTOGRAM, 0);
  if (m_nFixed < m_nOutColNum) {
    // The entries keep their refined places: a histogram file holds weights, not pixel counts,
    // and a palette made from files of the parts must be the one of the whole run.
    RdctSetup setup = MakeSetup();
    setup.fRecentreGamma = 0.0f;
    int done = 0;
    for (int g = 0; g < kGroupCount; ++g) {
      const ColGroup& grp = m_aGroup[g];
      // The same group test as in BuildPalette, but the histograms come from the shared set filled
      // by earlier accumulate runs.
      const int c = std::max(m_nFixed - grp.m_nStart, 0);
      if (grp.m_nStart >= 0 && grp.m_nCount - c > 0 && grp.m_nStart + grp.m_nCount <= 256) {
        const auto& hist = (*m_pHistograms)[size_t(g)];
        const int rc = BuildGroupPalette(setup, g, hist.data(), hist.size(), m_aPal, done,
                                         [this](int p) { return Report(RDCT_STAGE_PALETTE, p) ? 1 : 0; });
        if (rc != RDCT_OK) {
          m_nError.store(rc == RDCT_CANCELLED ? RDCTERR_CANCELLED : rc);
          return;
        }
      }
      // The offset advances over skipped groups as well, keeping each group's progress span in
      // line with its entries.
      done += std::max(grp.m_nCount, 0);
    }
  }
  Report(RDCT_STAGE_END, 100);
  m_nError.store(RDCTERR_NONE);
}
