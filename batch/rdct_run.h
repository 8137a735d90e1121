// One run of the reduction engine on its worker thread, polled by the calling thread, which
// forwards progress to a callback and passes its abort request on to the engine.
#pragma once

#include <functional>
#include <memory>

#include "reduce/col_rdct_engine.h"

class CImgInf;

// Progress 0..100 of the run; nonzero requests a cancel.
using RdctPoll = std::function<int(int percent)>;

// Polls a started engine until it finishes; returns its error code (4 after a cancel).
int WaitForEngine(CColRdctEngine& engine, const RdctPoll& poll);

// Mode 0: reduces `source` through `bank` with the given run options; on success `result`
// holds the new image.
int RunImageReduction(const CColRdctPrm& prm, const CImgInf& source, int bank, IImageIo* io,
                      const RdctPoll& poll, std::unique_ptr<CImgInf>& result, const RdctRunOptions& run = {});
