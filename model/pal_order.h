// Palette order tables and entry arithmetic of the palette editing commands: moving selected
// entries to an insertion point, reversing, rotating, sorting (luminance, RGB, hue split,
// alpha, frequency), unifying duplicate colours, and the gradient curve.
//
// Order tables are CPalRemap values: new-to-old is a permutation of 0..255 and old-to-new its
// inverse (unification only rewrites old-to-new). Applying one is PermutePal + RemapImg.
#pragma once

#include <cstdint>
#include <vector>

#include "model/col_sel.h"
#include "model/pal_remap.h"
#include "model/rgba.h"

class CImgInf;
class CPalDatIf;

// Makes old-to-new the inverse of new-to-old.
void CompleteRemap(CPalRemap& remap);

// The selected entries below colNum move, in ascending order, to the insertion point (0..colNum);
// the others keep their order. m_nInsertPos is where the block starts, m_nMoved its size.
CPalRemap MakeMoveRemap(const CColSel& sel, int colNum, int insertPoint);
// First and last selected exchange, then the next pair inwards.
CPalRemap MakeReverseRemap(const CColSel& sel);
// |amount| single steps over the selected positions: a positive step moves each selected entry
// to the next selected position (the last to the first), a negative one the other way.
CPalRemap MakeRotateRemap(const CColSel& sel, int amount);
// The position holding the k-th member of `set` receives entry order[k].
CPalRemap MakePourRemap(const std::vector<int>& set, const std::vector<int>& order);

enum PalSortMethod : int {
  PALSORT_LUMINANCE = 0,
  PALSORT_RGB = 1,
  PALSORT_HUESPLIT = 2,
  PALSORT_ALPHA = 3,
  PALSORT_FREQUENCY = 4,
};

struct PalSortPrm {
  int method = PALSORT_LUMINANCE;
  int splitAngle = 20;  // 1..90, hue split only
  int achromatic = 3;   // 0..20, hue split only
  bool reverse = false;
};

// The luminance key of the sorts.
float PalLuminance(RGBA c);
// The hue key of the hue split sort: the hue in degrees, or 600 for colours counted as
// achromatic at level L.
int PalHueKey(RGBA c, int achromatic);
// The entries of `set` in sorted order, keys from the bank; `counts` (pixel counts per index)
// is used by the frequency sort.
std::vector<int> SortPalEntries(const CPalDatIf& bank, const std::vector<int>& set, const PalSortPrm& prm,
                                const uint64_t* counts);
// The sort table of the command: over the selected entries when two or more are selected,
// else over 0..colNum - 1. An unavailable method falls back to luminance.
CPalRemap MakeSortRemap(const CImgInf& img, int bank, const CColSel& sel, int colNum, PalSortPrm prm);

struct PalUnifyPrm {
  bool currentBankOnly = false;
  bool ignoreAlpha = false;
  bool selectionOnly = false;
  bool selectUnified = true;
};
// Old-to-new sends every duplicate to the lowest-numbered equal candidate; m_nMoved counts the
// unified entries and `unified` receives them.
CPalRemap MakeUnifyRemap(const CImgInf& img, int curBank, const CColSel& sel, int colNum,
                         const PalUnifyPrm& prm, CColSel& unified);

enum PalGradientTarget : int {
  PALGRAD_RGB = 0,
  PALGRAD_RGBA = 1,
  PALGRAD_ALPHA = 2,
};
// The curve value at t for the slope s (-1..1); s = 0 is the straight line.
double GradientCurve(double t, double slope);
// Writes the gradient from `start` to `end` into the selected entries of the bank.
void WriteGradient(CPalDatIf& bank, const CColSel& sel, RGBA start, RGBA end, double slope, int target);
