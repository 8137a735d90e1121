// The edits of "quovo-cli palette": one for every command of the palette menu and every bank
// operation. An edit is its name followed by its own options ("sort --method rgb --order
// desc"); ReadPalEdit checks the words before the file is loaded, RunPalEdit makes the edit
// on the document through the same core command the palette window calls, so each edit is
// one history record and gives the same bytes as the menu.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "cli/palette_selection.h"
#include "editing/pal_edit.h"
#include "model/img_inf.h"
#include "model/rgba.h"

class CliContext;
class CPalPanelModel;
class CQuovoDoc;

struct PalEditInfo {
  const char* name;
  // The options it takes, separated by spaces; "--x=" takes a value, "--x+" takes a value and
  // may be repeated, "--x" is a switch.
  const char* options;
  const char* help;  // usage line and description
};

// The edit of this name, or null.
const PalEditInfo* FindPalEdit(const std::string& name);
// The help of "quovo-cli palette --help".
const char* PaletteCommandUsage();

struct PalEdit {
  const PalEditInfo* info = nullptr;
  std::vector<std::pair<std::string, std::string>> opts;  // as given; switches with ""

  // Read by ReadPalEdit.
  int bank = 0;
  PalSelSpec sel;
  int hue = 0, saturation = 0, brightness = 0;
  RGBA colour{}, start{}, end{};
  bool colourAlpha = false, haveStart = false, startAlpha = false, haveEnd = false, endAlpha = false;
  double slope = 0.0;
  int target = PALGRAD_RGB;
  PalSortPrm sort;
  int to = -1;  // move, bank-move: final position; paste: first entry; bank-insert,
                // bank-duplicate: -1 default
  int by = 0;
  bool allBanks = false;
  PalUnifyPrm unify;
  PalDeletePrm del;
  int count = 0;
  std::string file;  // bank-load, bank-save, bank-insert and bank-overwrite --from
  std::vector<std::string> files;
  int fromBank = 0;
  PalSelSpec fromSel;  // paste: the colours taken from the other file
  bool replace = true;
  bool saveAll = true;
  bool keepUnused = false;

  bool Has(const char* option) const;
};

// Checks the options of an edit and reads their values; false with `error` naming the bad word.
bool ReadPalEdit(PalEdit& edit, std::string& error);

// Bank files to write once every edit has succeeded: the banks as they were at the edit.
struct PendingBankSave {
  std::string path;
  CImgInf content;
  int bank = 0;
  bool all = true;
  int saver = -1;
};

struct PalEditEnv {
  CliContext& ctx;
  CQuovoDoc& doc;
  CPalPanelModel& panel;
  std::vector<PendingBankSave>& bankSaves;
};

enum PalEditResult : int {
  PALEDIT_DONE = 0,
  PALEDIT_FAILED = 1,  // the file cannot take the edit; reported
  PALEDIT_USAGE = 2,   // a value does not fit this file (an entry, a bank, a position); reported
};

// Makes the edit on the document; the messages go to standard error.
int RunPalEdit(const PalEdit& edit, PalEditEnv& env);
