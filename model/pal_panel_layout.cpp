// Palette panel geometry and bank window arithmetic.
#include "model/pal_panel_layout.h"

#include <algorithm>
#include <cstdio>

#include "model/img_types.h"

// Boxes form 16 columns of kPalBoxSize pixels starting at kPalGridTop, numbered row by row; for
// example (40, 90) gives column 2, row 1, entry 18, which is -1 when colNum is 18 or less.
int PalBoxAt(int x, int y, int colNum) {
  if (x < 0 || y < kPalGridTop) return -1;
  const int col = x / kPalBoxSize;
  const int row = (y - kPalGridTop) / kPalBoxSize;
  if (col >= 16 || row >= 16) return -1;
  const int e = row * 16 + col;
  return e < colNum ? e : -1;
}

int PalInsertPointAt(int x, int y, int colNum) {
  // The whole grid is 256 pixels wide and tall; a point outside it has no insertion point.
  if (x < 0 || x >= 256 || y < kPalGridTop || y >= kPalGridTop + 256) return -1;
  const int row = (y - kPalGridTop) / kPalBoxSize;
  // Adding 8 picks the nearer box boundary, and the cap at 16 lets x = 250 give the point after
  // the row's last box; x = 23 in the top row gives 31 / 16 = 1, the point between entries 0 and
  // 1.
  const int pos = row * 16 + std::min((x + 8) / kPalBoxSize, 16);
  return pos <= colNum ? pos : -1;
}

// When cur is already shown, only a window running past the last bank moves. When cur is after the
// window, it lands on the last button; when before, on the first. With top 0, cur 10 and 20 banks,
// t becomes 3.
int MakeBankVisible(int top, int cur, int bankNum) {
  int t = top;
  if (cur >= t && cur <= t + kBankButtons - 1) {
    // Pulls the window back so all eight buttons show banks: top 15, cur 16, 20 banks gives 12.
    if (bankNum - t < kBankButtons) t = bankNum - kBankButtons;
  } else if (cur > t + kBankButtons - 1) {
    t = cur - (kBankButtons - 1);
  } else {
    t = cur;
  }
  // With fewer than eight banks the window always starts at 0.
  return std::clamp(t, 0, std::max(bankNum - kBankButtons, 0));
}

bool BankNavEnabled(int nav, int cur, int bankNum) {
  // Any nav value other than the two back ones counts as forward.
  return nav == BANKNAV_BACK8 || nav == BANKNAV_BACK1 ? cur > 0 : cur < bankNum - 1;
}

BankWindow BankNavigate(const BankWindow& w, int nav, int bankNum) {
  if (!BankNavEnabled(nav, w.cur, bankNum)) return w;
  BankWindow r = w;
  switch (nav) {
    // The eight-step moves shift the window with the bank; the clamps and MakeBankVisible below
    // put cur back on a button.
    case BANKNAV_BACK8: r.cur -= kBankButtons, r.top -= kBankButtons; break;
    case BANKNAV_BACK1: r.cur -= 1; break;
    case BANKNAV_FWD1: r.cur += 1; break;
    default: r.cur += kBankButtons, r.top += kBankButtons; break;
  }
  r.cur = std::clamp(r.cur, 0, std::max(bankNum - 1, 0));
  r.top = std::clamp(r.top, 0, std::max(bankNum - kBankButtons, 0));
  r.top = MakeBankVisible(r.top, r.cur, bankNum);
  return r;
}

int BankOnButton(int top, int button, int bankNum) {
  if (button < 0 || button >= kBankButtons) return -1;
  const int b = top + button;
  // A button is empty past the last bank or past kMaxBanks.
  return b >= 0 && b < bankNum && b < kMaxBanks ? b : -1;
}

int BankDropModeOf(bool fromThisDoc, bool ctrl, int bankNum) {
  if (!fromThisDoc || ctrl) return bankNum < kMaxBanks ? BANKDROP_BOTH : BANKDROP_OVERWRITE;
  return BANKDROP_INSERT;
}

// Insert mode splits the button at dx 16. The copy mode inserts before k in dx 0..8, after k in
// 24..31, and overwrites in between. An insert may append at bankNum, while an overwrite needs an
// existing bank. An invalid target resets to the default.
BankDropTarget BankDropAt(int mode, int k, int dx, int bankNum) {
  BankDropTarget t;
  if (k < 0 || dx < 0 || dx >= kBankButtonWidth) return t;
  switch (mode) {
    case BANKDROP_OVERWRITE: t.bank = k; break;
    case BANKDROP_INSERT:
      t.insert = true;
      t.bank = dx <= 15 ? k : k + 1;
      break;
    default:
      if (dx <= 8) {
        t.insert = true, t.bank = k;
      } else if (dx >= 24) {
        t.insert = true, t.bank = k + 1;
      } else {
        t.bank = k;
      }
      break;
  }
  t.valid = t.insert ? t.bank <= bankNum : t.bank < bankNum;
  if (!t.valid) t = BankDropTarget{};
  return t;
}

bool PalColourDropIsCopy(bool fromThisDoc, int blockBank, int curBank, bool ctrl) {
  return !fromThisDoc || blockBank != curBank || ctrl;
}

void PalBoxFrameTones(RGBA c, RGBA& light, RGBA& dark) {
  auto up = [](uint8_t v) { return uint8_t(std::min(int(v) + 96, 255)); };
  auto down = [](uint8_t v) { return uint8_t(std::max(int(v) - 96, 0)); };
  light = RGBA{up(c.r), up(c.g), up(c.b), 255};
  dark = RGBA{down(c.r), down(c.g), down(c.b), 255};
  // Keeps the frame visible on near-black colours: (100, 50, 50) darkens to (4, 0, 0) and becomes
  // grey.
  if (int(dark.r) + dark.g + dark.b < 80) dark = RGBA{64, 64, 64, 255};
}

std::string PalSelectionInfo(int selected) {
  char buf[32];
  std::snprintf(buf, sizeof(buf), "□:%d (%02X)", selected, selected);
  return buf;
}
