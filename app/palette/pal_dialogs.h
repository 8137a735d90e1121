// The dialogs of the palette commands, behind one interface so that the palette window asks
// them the same way whether a person answers (QtPalDialogs) or a test does. Each dialog edits
// the values it is given and returns true on OK; previews go through the callbacks.
#pragma once

#include <functional>
#include <vector>

#include "editing/pal_edit.h"
#include "model/pal_order.h"
#include "model/rgba.h"

class QWidget;

struct PalGradientPrm {
  RGBA start{0, 0, 0, 255};
  RGBA end{255, 255, 255, 255};
  double slope = 0.0;  // -1..1 in steps of 0.04
  int target = PALGRAD_RGB;
  bool preview = true;
};

struct PalToneValues {
  int hue = 0;         // -180..180
  int saturation = 0;  // -100..100
  int brightness = 0;  // -100..100
};

class IPalDialogs {
 public:
  virtual ~IPalDialogs() = default;
  // The colour picker; `preview` receives every picked colour (previewOn false: restore).
  virtual bool PickColour(QWidget* parent, RGBA& colour, bool alpha,
                          const std::function<void(RGBA, bool)>& preview) = 0;
  virtual bool AskTone(QWidget* parent, PalToneValues& values,
                       const std::function<void(const PalToneValues&, bool)>& preview) = 0;
  virtual bool AskGradient(QWidget* parent, PalGradientPrm& prm, bool alpha,
                           const std::function<void(const PalGradientPrm&)>& preview) = 0;
  // `sorted` gives the colours of the sort set in the order of a setting (the preview strip).
  virtual bool AskSort(QWidget* parent, PalSortPrm& prm, bool alpha, bool frequency,
                       const std::function<std::vector<RGBA>(const PalSortPrm&)>& sorted) = 0;
  // `n` selected entries; amount in -(n-1)..n-1.
  virtual bool AskRotate(QWidget* parent, int n, int& amount, bool& bankOnly, bool& preview,
                         const std::function<void(int, bool, bool)>& apply) = 0;
  virtual bool AskUnify(QWidget* parent, PalUnifyPrm& prm, bool severalBanks, bool alpha, bool selection) = 0;
  // The replacement of deleted colours that pixels use; `remaining` colours stay.
  virtual bool AskDeleteReplacement(QWidget* parent, int remaining, PalDeletePrm& prm) = 0;
  virtual bool AskColourCount(QWidget* parent, int& count, const std::function<PalCountInfo(int)>& info) = 0;
  virtual bool AskBankCount(QWidget* parent, int current, int& count) = 0;
  virtual bool AskBankLoadMode(QWidget* parent, bool& replace) = 0;
  virtual bool AskBankSaveMode(QWidget* parent, bool& allBanks) = 0;
};

class QtPalDialogs : public IPalDialogs {
 public:
  bool PickColour(QWidget* parent, RGBA& colour, bool alpha,
                  const std::function<void(RGBA, bool)>& preview) override;
  bool AskTone(QWidget* parent, PalToneValues& values,
               const std::function<void(const PalToneValues&, bool)>& preview) override;
  bool AskGradient(QWidget* parent, PalGradientPrm& prm, bool alpha,
                   const std::function<void(const PalGradientPrm&)>& preview) override;
  bool AskSort(QWidget* parent, PalSortPrm& prm, bool alpha, bool frequency,
               const std::function<std::vector<RGBA>(const PalSortPrm&)>& sorted) override;
  bool AskRotate(QWidget* parent, int n, int& amount, bool& bankOnly, bool& preview,
                 const std::function<void(int, bool, bool)>& apply) override;
  bool AskUnify(QWidget* parent, PalUnifyPrm& prm, bool severalBanks, bool alpha, bool selection) override;
  bool AskDeleteReplacement(QWidget* parent, int remaining, PalDeletePrm& prm) override;
  bool AskColourCount(QWidget* parent, int& count, const std::function<PalCountInfo(int)>& info) override;
  bool AskBankCount(QWidget* parent, int current, int& count) override;
  bool AskBankLoadMode(QWidget* parent, bool& replace) override;
  bool AskBankSaveMode(QWidget* parent, bool& allBanks) override;
};
