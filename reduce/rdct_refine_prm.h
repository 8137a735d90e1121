// CRdctRefinePrm: the user's choice of palette refinement and of the reduction quality, a
// record of its own in the per-user store (section "Settings\ColRdctRefine"), kept apart from
// the colour-reduction settings so that ".crs" files and the settings store's "ColRdctPrm"
// section keep their layout.
#pragma once

#include <cstdint>
#include <string>

#include "reduce/col_rdct_engine.h"
#include "settings/cmd_stg.h"

class CRdctRefinePrm : public CCmdStg {
 public:
  int32_t m_nRefine;   // "Refine": 1 refines the palette after it is built, 0 does not
  int32_t m_nMaxIter;  // "MaxIter": the iteration cap, 1..100
  int32_t m_nQuality;  // "Quality": RDCT_QUALITY_STANDARD (0) or RDCT_QUALITY_BEST (1)

  CRdctRefinePrm() { CRdctRefinePrm::Init(); }
  void Init() override;
  void Validate() override;
  bool Load(CProfile& prof, const char* sect) override;
  bool Save(CProfile& prof, const char* sect) const override;
  std::string GetText() const override;

  bool Enabled() const { return m_nRefine != 0; }
  // The iterations a run makes: 0 when refinement is off.
  int Iterations() const { return m_nRefine ? m_nMaxIter : 0; }
  bool Best() const { return m_nQuality == RDCT_QUALITY_BEST; }
  // The run options of this choice (threads: the number of cores).
  RdctRunOptions RunOptions() const;
  // Sets the refinement and quality of the engine's run options, keeping its thread count.
  void ApplyTo(CColRdctEngine& engine) const;
};
