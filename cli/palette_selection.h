// Entry selections of the palette edits on the command line: "0,3,8-15" (indices and
// ranges), "all", "unused" (no pixel of any level uses them), "same-as:N[:rgb|alpha|rgba]"
// (the entries whose colour equals entry N's, compared as the palette window compares in its
// display modes) and "colour:RRGGBB[AA]" (the entries of that colour; six digits compare red,
// green and blue). The word is checked when the command line is read; the entries are chosen
// on the document, in the current bank, when the edit runs.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "model/rgba.h"

class CPalPanelModel;

struct PalSelSpec {
  enum Kind { kNone, kList, kAll, kUnused, kSameAs, kColour };
  Kind kind = kNone;
  std::vector<std::pair<int, int>> ranges;  // kList: first..last, ascending within each
  int entry = 0;                            // kSameAs
  int match = 0;                            // kSameAs: 0 red, green, blue; 1 alpha; 2 all four
  RGBA colour{};                            // kColour
  bool colourAlpha = false;                 // kColour: alpha compared too
  std::string word;                         // as written

  // Chosen from the colours or the pixels rather than listed: selecting fewer entries than an
  // edit needs makes that edit do nothing instead of being an error.
  bool Computed() const { return kind == kUnused || kind == kSameAs || kind == kColour; }
};

// False with `error` naming the bad part when the word is not a selection.
bool ParsePalSelection(const std::string& word, PalSelSpec& out, std::string& error);

// Selects the entries on the panel (its current bank and colour count). False with `error`
// when an index lies at or above the colour count, or "unused" is asked of a palette file
// without pixels.
bool ApplyPalSelection(const PalSelSpec& spec, CPalPanelModel& panel, std::string& error);
