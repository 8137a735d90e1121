// The pages of the colour-reduction settings sheet. Each page shows a few fields of a
// CColRdctPrm: Load fills it from a record, Store writes its fields (and only its flag bits)
// into one. The colour-count page's live count reaches the others through OnColNum.
#pragma once

#include <QSlider>
#include <QWidget>
#include <functional>

#include "reduce/col_rdct_prm.h"

class AppContext;
class CImgInf;
class QLabel;

// What every page of one sheet shares.
struct SheetShared {
  AppContext& app;
  const CImgInf* image = nullptr;  // the view's image, or none
  int bank = 0;                    // the view's palette bank
  int liveColNum = 256;            // the colour-count page's current count
  // Called by the colour-count page when its count changes.
  std::function<void()> colNumChanged;
  // The palette refinement choice (a per-user setting of its own, not part of the record):
  // offered only when the sheet reduces the view's image.
  bool offerRefine = false;
  bool refine = false;
  // The best-quality choice, offered and kept with the refinement.
  bool best = false;
};

class ColRdctSheetPage : public QWidget {
 public:
  ColRdctSheetPage(SheetShared& shared, const char* title)
      : m_shared(shared), m_title(QString::fromUtf8(title)) {}
  const QString& Title() const { return m_title; }
  virtual void Load(const CColRdctPrm& p) = 0;
  virtual void Store(CColRdctPrm& p) const = 0;
  // The colour-count page's count changed (4095: direct colour).
  virtual void OnColNum(int) {}

 protected:
  SheetShared& m_shared;

 private:
  QString m_title;
};

// A slider over a real value in fixed steps that shows it as "%.2f" in a label. A value that
// was loaded and is left where it was is handed back unchanged (not rounded to the step).
class RealSlider : public QSlider {
 public:
  RealSlider(double lo, double hi, double step, QWidget* parent);
  void SetReal(float v);
  float Real() const;
  QLabel* ValueLabel() const { return m_label; }

 private:
  void ShowValue();
  double m_step;
  float m_loaded = 0;
  int m_loadedPos = 0;
  QLabel* m_label;
};

// Sets or clears `bit` of the flags.
inline void SetFlag(uint32_t& flags, uint32_t bit, bool on) { flags = on ? (flags | bit) : (flags & ~bit); }

// Page factories, in the sheet's page order.
ColRdctSheetPage* MakeColNumPage(SheetShared& s);      // "減色色数設定"
ColRdctSheetPage* MakePriorityPage(SheetShared& s);    // "最適化優先度"
ColRdctSheetPage* MakeDitherPage(SheetShared& s);      // "ディザリング"
ColRdctSheetPage* MakeFixPalPage(SheetShared& s);      // "固定パレット"
ColRdctSheetPage* MakeAlphaPage(SheetShared& s);       // "アルファ設定"
ColRdctSheetPage* MakeNukiPage(SheetShared& s);        // "透明色(ヌキ指定)"
ColRdctSheetPage* MakeGroupPage(SheetShared& s);       // "グルーピング減色"
ColRdctSheetPage* MakeGroupCountPage(SheetShared& s);  // "グルーピング減色::グループ割り当て"
ColRdctSheetPage* MakeImpRectPage(SheetShared& s);     // "重要領域"
