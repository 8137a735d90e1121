// Joining the logs of the parts of a batch run (run on several machines, or in steps) into the
// log of the whole run: one header, the parts' lines in the order given, one end with the
// errors of every part counted together.
#pragma once

#include <string>
#include <vector>

struct BatchLogMerge {
  bool ok = false;
  // Why the logs could not be joined, naming the log.
  std::string failure;
  // The joined log.
  std::string bytes;
  // The whole run's outcome.
  bool runOk = false;
  bool aborted = false;
  int errors = 0;
  // Parts after one that ended the run (it failed or was stopped): left out, as the whole run
  // would not have reached them.
  int partsLeftOut = 0;
};

// `logs` are the parts' log bytes, `names` their paths (for the messages), in file order.
BatchLogMerge MergeBatchLogs(const std::vector<std::string>& logs, const std::vector<std::string>& names);
