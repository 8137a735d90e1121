// Geometry and arithmetic of the palette panel: the 16 x 16 grid of colour boxes below the
// bank controls, the insertion point of a colour move, the window of eight bank buttons and
// its navigation, and the target of a bank dropped on the buttons.
#pragma once

#include <cstdint>
#include <string>

#include "model/rgba.h"

inline constexpr int kPalGridTop = 72;
inline constexpr int kPalBoxSize = 16;
inline constexpr int kBankButtons = 8;
inline constexpr int kBankButtonWidth = 32;

// The entry whose box is under (x, y), or -1 (also when it is not below the colour count).
int PalBoxAt(int x, int y, int colNum);
// The insertion point between boxes at (x, y), or -1.
int PalInsertPointAt(int x, int y, int colNum);

// The bank window: the first bank shown on the eight buttons.
struct BankWindow {
  int cur = 0;  // current bank
  int top = 0;  // first bank on the buttons
  friend bool operator==(const BankWindow&, const BankWindow&) = default;
};

// Moves the window so that the current bank is on a button and the buttons are used well.
int MakeBankVisible(int top, int cur, int bankNum);

enum BankNav : int {
  BANKNAV_BACK8 = 0,
  BANKNAV_BACK1 = 1,
  BANKNAV_FWD1 = 2,
  BANKNAV_FWD8 = 3,
};
bool BankNavEnabled(int nav, int cur, int bankNum);
// The window after a navigation button (clamped, made visible); unchanged when disabled.
BankWindow BankNavigate(const BankWindow& w, int nav, int bankNum);
// The bank on button i, or -1 when that bank does not exist.
int BankOnButton(int top, int button, int bankNum);

// Modes of a bank dragged over the buttons.
enum BankDropMode : int {
  BANKDROP_OVERWRITE = 0,  // copy onto an existing bank
  BANKDROP_INSERT = 1,     // move (always inserts)
  BANKDROP_BOTH = 2,       // copy: insert or overwrite by where on the button
};
// The mode of a drag: copy when it came from another document or Ctrl is held (insert or
// overwrite below 100 banks, else overwrite only), else move.
int BankDropModeOf(bool fromThisDoc, bool ctrl, int bankNum);

struct BankDropTarget {
  bool valid = false;
  bool insert = false;  // insert at `bank`, else overwrite `bank`
  int bank = -1;
  friend bool operator==(const BankDropTarget&, const BankDropTarget&) = default;
};
// Target of a drop over the button of bank k at horizontal offset dx (0..31) in it.
BankDropTarget BankDropAt(int mode, int k, int dx, int bankNum);

// Whether colours dragged over the grid are copied (from another document, from another bank,
// or with Ctrl) rather than moved.
bool PalColourDropIsCopy(bool fromThisDoc, int blockBank, int curBank, bool ctrl);

// The frame of a colour box: a light tone (each channel + 96, at most 255) on the top and
// left, a dark tone (each channel - 96, at least 0; 64, 64, 64 when its channels sum to
// less than 80) on the bottom and right.
void PalBoxFrameTones(RGBA colour, RGBA& light, RGBA& dark);
// The selection size shown in the information window ("□:%d (%02X)").
std::string PalSelectionInfo(int selected);
