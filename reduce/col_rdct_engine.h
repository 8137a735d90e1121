// CColRdctEngine: one colour reduction of an image (all its levels together) to a palette of
// the configured size, or to fewer bits per channel, on a worker thread of its own with
// progress in six stages, cancel and error codes; and the two passes of a common palette
// (accumulate histograms, build a palette from them).
#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "reduce/col_rdct_prm.h"
#include "reduce/col_spc_conv.h"
#include "reduce/rdct_types.h"

class CImgInf;
class CPixelRecordRows;
class IImageIo;

// The accumulated histograms of a common palette, one per group.
using RdctHistograms = std::array<std::vector<HistEntry>, kGroupCount>;

enum RdctMode : int {
  RDCT_MODE_IMAGE = 0,
  RDCT_MODE_ACCUMULATE = 1,
  RDCT_MODE_PALETTE = 2,
};

enum RdctError : int {
  RDCTERR_NONE = 0,
  RDCTERR_MEMORY = 1,
  RDCTERR_INTERNAL = 2,
  RDCTERR_GROUPIMAGE = 3,
  RDCTERR_CANCELLED = 4,
};

enum RdctStage : int {
  RDCT_STAGE_RECORDS = 0,
  RDCT_STAGE_HISTOGRAM = 1,
  RDCT_STAGE_PALETTE = 2,
  RDCT_STAGE_PALETTISE = 3,
  RDCT_STAGE_DIRECT = 4,
  RDCT_STAGE_END = 5,
};

// Notification codes.
enum RdctNotify : int {
  RDCT_NOTIFY_STARTED = 0,
  RDCT_NOTIFY_PROGRESS = 1,
  RDCT_NOTIFY_FINISHED = 2,
};

// The best quality's space for an output of n colours: the curve and the weight of colour
// errors against lightness errors. With few colours the palette cannot follow colour finely
// and lightness structure matters most: 16 colours or fewer take gamma 1.2 and plain RGB
// weights, 64 or more gamma 1.1 and colour axes 1.15 times as long, and the counts between
// go from one to the other in proportion to log2 n.
//
// With it, the share of its error a textured pixel passes on in error diffusion (flat pixels
// pass on all of it): with few colours the steps between entries are large and banding shows
// even beside texture, so 64 colours or fewer pass on three quarters, 256 or more a half, and
// the counts between go from one to the other in proportion to log2 n.
//
// And the refinement's cap when none is given: each iteration costs a pass over every colour,
// and with many entries the palette settles sooner (at 256 colours iterations 6 to 12 together
// lower the error of a photograph by under 1 %), so 64 colours or fewer take 12 iterations,
// 256 or more 5, and the counts between go from one to the other in proportion to log2 n.
//
// With error diffusion at 128 colours or fewer the palette is not built in the curved space at
// all (`lightness`): the pixels' mixes, not the entries alone, make the picture there, so the
// palette must span the image's colours, extremes included, rather than sit on the flat areas'
// colours, and the diffusion must keep each neighbourhood's lightness. Palette, refinement and
// diffusion then work in the lightness and colour-difference space of the default settings
// (the monitor space, neutral priorities but the settings' alpha priority), every colour of
// the same weight; the diffusion still passes on less at edges and in texture. Measured on
// photographs, this lowered butteraugli at 16 colours by about a third against the curved space
// with its weights, and kept SSIM; from 192 colours the curved space keeps SSIM higher.
//
// Without dithering, at 64 colours or fewer, the refined entries move to the plain means of
// their pixels over (v / 255)^1.5 (`recentreGamma`; 0 where they stay): the contrast weights
// decide which colours get entries, the pixels where each entry sits. With few entries each
// one stands for a wide spread of colours, and the weights pull it towards the flat areas'
// colours, away from what the eye averages over its region; on photographs at 16 colours this
// raised PSNR, SSIM and lowered CIEDE2000 and butteraugli together. With 128 colours or more
// the spreads are narrow and it moved the measures either way by hairs.
//
// Without dithering, the contrast weights also fall on slopes (`edgeDamp`, see
// RdctSetup::fEdgeDamp): 0 at 16 colours or fewer, 3 at 64, 8 at 256 or more, and the counts
// between go from one to the next in proportion to log2 n. The colours along an edge are mixes
// of its two sides; counted as much as a flat area's, they draw entries that no region of the
// picture shows. On photographs, and on enlarged ones where every pixel of an edge is such a
// mix, it raised SSIM at 64 and 256 colours and kept the other measures; at 16 colours the few
// entries must reach the extremes, and it lowered PSNR and SSIM.
struct BestSpace {
  double gamma, chromaGain;
  float ditherFloor;
  int refineIterations;
  bool lightness;
  float recentreGamma;
  float edgeDamp;
};
BestSpace BestSpaceFor(int colours, bool diffusion = false);

class CColRdctEngine : public CColRdctPrm {
 public:
  // Called on the worker thread: code, stage, overall value.
  using Notifier = std::function<void(int code, int stage, int value)>;

  // `loader` loads the group image; without one, grouping by image fails with error 3.
  explicit CColRdctEngine(IImageIo* loader = nullptr);
  ~CColRdctEngine() override;
  CColRdctEngine(const CColRdctEngine&) = delete;
  CColRdctEngine& operator=(const CColRdctEngine&) = delete;

  void InitForImage(const CColRdctPrm& prm, const CImgInf* source, int bank);
  void InitForAccumulate(const CColRdctPrm& prm, const CImgInf* source, int bank, RdctHistograms* histograms);
  void InitForPalette(const CColRdctPrm& prm, bool alphaInUse, RdctHistograms* histograms);

  // Starts the worker; false (error 2) when it cannot be created.
  bool Start(Notifier notifier = {});
  bool IsFinished() const { return !m_thread.joinable() || m_finished.load(); }
  void Wait();
  // Waits until the worker finishes or `timeout` passes; returns IsFinished(). Callers that
  // poll the progress wake the moment the run ends instead of sleeping out their interval.
  bool WaitFor(std::chrono::milliseconds timeout);
  void RequestCancel() { m_cancel.store(true); }
  // The overall value and stage, and whether they changed since the last read.
  bool ReadProgress(int& value, int& stage);
  int Error() const { return m_nError.load(); }
  std::string ErrorText() const { return ErrorText(Error()); }
  static std::string ErrorText(int code);
  // The result image of mode 0 after success; the caller takes it over.
  std::unique_ptr<CImgInf> TakeResult();
  // The palette built in mode 2 (the first output colour count entries are the result).
  const RGBA* Palette() const { return m_aPal; }
  // Whether the last run reduced alpha together with the colour.
  bool AlphaInUse() const { return m_bAlphaInUse; }
  void Release();

  void SetRunOptions(const RdctRunOptions& options) { m_run = options; }
  const RdctRunOptions& RunOptions() const { return m_run; }

  // Milliseconds the worker waits before it starts.
  int m_nStartDelay = 0;
  // Runs synchronously on the calling thread (tests and tools that need no worker).
  int RunNow();

  // Stage text for display.
  static const char* StageText(int stage);
  // Overall value of a report of `stage` at `percent` in `mode`.
  static int OverallValue(int mode, int stage, int percent);

 private:
  void Worker();
  void Run();
  void RunImage();
  void RunPaletteFromHistograms();
  int DirectRun();
  int PaletteRun(const CImgInf& pixels);
  int BuildPalette(const PixelRec* recs, const std::vector<size_t>& runs);
  int Palettise(const CImgInf& pixels, const RdctSetup& setup, const CPixelRecordRows& rows);
  void DeriveRunLayout();
  // The run's colour space: the settings' one, or the curved RGB space of the best quality.
  void BuildColourSpace();
  void SetFixedEntries();
  RdctSetup MakeSetup() const;
  bool Report(int stage, int percent);
  bool Cancelled() const { return m_cancel.load(); }

  IImageIo* m_loader;
  RdctRunOptions m_run;
  Notifier m_notify;
  const CImgInf* m_pSrc = nullptr;
  int m_nBank = 0;
  int m_nMode = RDCT_MODE_IMAGE;
  std::unique_ptr<CImgInf> m_pResult;
  std::atomic<int> m_nError{RDCTERR_NONE};
  CColSpcConv m_conv;
  RGBA m_aPal[256] = {};
  int m_nFixed = 0;
  uint64_t m_nPixels = 0;
  bool m_bAlphaInUse = false;
  std::vector<PixelRec> m_records;
  std::unique_ptr<CImgInf> m_pGroupImage;
  RdctHistograms* m_pHistograms = nullptr;

  std::mutex m_lock;
  int m_nProgress = 0;
  int m_nStage = RDCT_STAGE_END;
  bool m_bChanged = false;
  std::condition_variable m_finishedCv;  // signalled under m_lock when m_finished is set
  std::thread m_thread;
  std::atomic<bool> m_finished{false};
  std::atomic<bool> m_cancel{false};
};
