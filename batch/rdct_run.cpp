// Running the reduction engine from the batch side.
#include "batch/rdct_run.h"

#include <chrono>

#include "model/img_inf.h"

// Polls the engine every 5 ms and passes its progress to poll. The first nonzero answer requests a
// cancel once. The loop still waits for the engine to finish, so its error, such as a
// cancellation, is read only after it stopped.
int WaitForEngine(CColRdctEngine& engine, const RdctPoll& poll) {
  bool cancelled = false;
  while (!engine.IsFinished()) {
    int value = 0, stage = 0;
    if (engine.ReadProgress(value, stage) && poll && !cancelled && poll(value) != 0) {
      engine.RequestCancel();
      cancelled = true;
    }
    engine.WaitFor(std::chrono::milliseconds(5));
  }
  engine.Wait();
  return engine.Error();
}

int RunImageReduction(const CColRdctPrm& prm, const CImgInf& source, int bank, IImageIo* io,
                      const RdctPoll& poll, std::unique_ptr<CImgInf>& result, const RdctRunOptions& run) {
  CColRdctEngine engine(io);
  engine.InitForImage(prm, &source, bank);
  engine.SetRunOptions(run);
  if (!engine.Start()) return engine.Error();
  const int error = WaitForEngine(engine, poll);
  if (error == RDCTERR_NONE) result = engine.TakeResult();
  // A successful run that hands over no image is reported as an internal error.
  if (error == RDCTERR_NONE && !result) return RDCTERR_INTERNAL;
  return error;
}
