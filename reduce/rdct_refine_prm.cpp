// The palette refinement record: defaults, repair, keys and description.
#include "reduce/rdct_refine_prm.h"

#include <algorithm>

#include "reduce/palette_refine.h"
#include "settings/profile.h"

namespace {

// Load and Save both build the section name through this, so for a given sect they read and write
// the same section.
std::string Section(const CProfile& prof, const char* sect) {
  return prof.MakeSection(sect, "Settings", nullptr, "ColRdctRefine");
}

}  // namespace

// Refinement starts off, but MaxIter still gets its default so that turning Refine on later has a
// usable cap.
void CRdctRefinePrm::Init() {
  m_nRefine = 0;
  m_nMaxIter = kDefaultRefineIterations;
  m_nQuality = RDCT_QUALITY_STANDARD;
}

// Repairs values from the store: any non-zero Refine becomes 1, MaxIter is clamped (0 becomes 1),
// and any Quality other than best, such as 5, becomes standard.
void CRdctRefinePrm::Validate() {
  m_nRefine = m_nRefine != 0 ? 1 : 0;
  m_nMaxIter = std::clamp(m_nMaxIter, 1, kMaxRefineIterations);
  m_nQuality = m_nQuality == RDCT_QUALITY_BEST ? RDCT_QUALITY_BEST : RDCT_QUALITY_STANDARD;
}

// A missing key keeps the current value as its default; Validate then repairs what was read, so
// this always returns true.
bool CRdctRefinePrm::Load(CProfile& prof, const char* sect) {
  const std::string s = Section(prof, sect);
  m_nRefine = prof.GetInt(s, "Refine", m_nRefine);
  m_nMaxIter = prof.GetInt(s, "MaxIter", m_nMaxIter);
  m_nQuality = prof.GetInt(s, "Quality", m_nQuality);
  Validate();
  return true;
}

// The writes are joined with &&, so the first failed write skips the keys after it.
bool CRdctRefinePrm::Save(CProfile& prof, const char* sect) const {
  const std::string s = Section(prof, sect);
  return prof.WriteInt(s, "Refine", m_nRefine) && prof.WriteInt(s, "MaxIter", m_nMaxIter) &&
         prof.WriteInt(s, "Quality", m_nQuality);
}

// The second line appears only for the best quality, whether or not refinement is on.
std::string CRdctRefinePrm::GetText() const {
  std::string text = !m_nRefine ? "パレットの改良：しない\r\n"
                                : "パレットの改良：する (最大 " + std::to_string(m_nMaxIter) + " 回)\r\n";
  if (Best()) text += "減色の品質：最高 (RGB 色空間、平坦部重視、パレットの改良つき)\r\n";
  return text;
}

// threads keeps its default of 0, which run options read as the number of cores.
RdctRunOptions CRdctRefinePrm::RunOptions() const {
  RdctRunOptions run;
  run.refineIterations = Iterations();
  run.quality = m_nQuality;
  return run;
}

void CRdctRefinePrm::ApplyTo(CColRdctEngine& engine) const {
  RdctRunOptions run = RunOptions();
  run.threads = engine.RunOptions().threads;
  engine.SetRunOptions(run);
}
