// The options of `quovo-cli reduce`: one table names, for every option, the settings field it
// changes, its range, its default and its help text; the parser and the help both walk it.
#pragma once

#include <string>
#include <vector>

#include "reduce/col_rdct_prm.h"

class CliContext;

// What the command line asks of one reduction.
struct ReduceRequest {
  // The settings as the options left them, applied in the order given on the defaults.
  CColRdctPrm prm;
  // An option changed the settings after they were set or loaded.
  bool edited = false;
  // Palette bank through which an indexed source becomes direct colour; -1 when not given.
  int bank = -1;
  // --max-size: the size-limited search instead of one reduction; -1 when not given.
  long long maxSize = -1;
  // --refine / --refine-iterations: the palette refinement's iteration cap (0: off);
  // --current also reads the desktop program's refinement choice.
  int refineIterations = 0;
  // --quality: RDCT_QUALITY_STANDARD or RDCT_QUALITY_BEST (--current reads the desktop's).
  int quality = 0;
  // --threads: worker threads of the run (0: the number of cores).
  int threads = 0;
  std::string saveSettings;
  bool describe = false;
  bool help = false;
  std::vector<std::string> files;
};

// Exit status of the parse: 0 parsed, 1 a file named by an option failed, 2 a usage error.
// Every failure prints its message on standard error.
int ParseReduceArgs(CliContext& ctx, const std::vector<std::string>& args, ReduceRequest& req);

// The text of `quovo-cli reduce --help`.
std::string ReduceHelpText();

// The settings as a ".crs" file keeps them: its numbers keep three decimals, and the values are
// those that a save and a load leave unchanged, so that a run, the settings file it saves and
// every later run from that file agree.
CColRdctPrm AsStoredSettings(const CColRdctPrm& prm);

// Reads the colour-reduction settings of a ".crs" file over `prm`. A file that cannot be read,
// is of a newer format or holds no colour-reduction settings at all is refused with a message
// naming it (1); a missing key keeps the field's value. 0 on success.
int LoadSettingsFile(const std::string& path, CColRdctPrm& prm);
