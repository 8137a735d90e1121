// What the reduction dialogs remember while the program runs (never stored): the saver of the
// last file-size check, the direction of the next grey ramp and the last file and type of the
// fixed palette's "ファイルから取得(&F)".
#pragma once

#include <string>

struct ReduceUiMemory {
  int lastSizeCheckSaver = -1;
  bool nextGreyInverted = true;  // the first press of a run gives the inverted ramp
  std::string lastPaletteFile;
  std::string lastPaletteFilter;
};
