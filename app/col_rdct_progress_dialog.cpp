// The reduction progress dialog (placeholder: runs the engine and waits).
#include "app/col_rdct_progress_dialog.h"

#include "reduce/col_rdct_engine.h"

int RunColRdctWithProgress(QWidget*, CColRdctEngine& engine, bool) {
  if (!engine.Start()) return engine.Error();
  engine.Wait();
  return engine.Error();
}

ReduceRunner ColRdctRunner(QWidget* parent, bool allowCancel) {
  return [parent, allowCancel](CColRdctEngine& engine) {
    return RunColRdctWithProgress(parent, engine, allowCancel) == 0;
  };
}
