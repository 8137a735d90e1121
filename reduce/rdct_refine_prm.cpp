// The palette refinement record: defaults, repair, keys and description.
#include "reduce/rdct_refine_prm.h"

#include <algorithm>

#include "reduce/palette_refine.h"
#include "settings/profile.h"

namespace {

std::string Section(const CProfile& prof, const char* sect) {
  return prof.MakeSection(sect, "Settings", nullptr, "ColRdctRefine");
}

}  // namespace

void CRdctRefinePrm::Init() {
  m_nRefine = 0;
  m_nMaxIter = kDefaultRefineIterations;
}

void CRdctRefinePrm::Validate() {
  m_nRefine = m_nRefine != 0 ? 1 : 0;
  m_nMaxIter = std::clamp(m_nMaxIter, 1, kMaxRefineIterations);
}

bool CRdctRefinePrm::Load(CProfile& prof, const char* sect) {
  const std::string s = Section(prof, sect);
  m_nRefine = prof.GetInt(s, "Refine", m_nRefine);
  m_nMaxIter = prof.GetInt(s, "MaxIter", m_nMaxIter);
  Validate();
  return true;
}

bool CRdctRefinePrm::Save(CProfile& prof, const char* sect) const {
  const std::string s = Section(prof, sect);
  return prof.WriteInt(s, "Refine", m_nRefine) && prof.WriteInt(s, "MaxIter", m_nMaxIter);
}

std::string CRdctRefinePrm::GetText() const {
  if (!m_nRefine) return "パレットの改良：しない\r\n";
  return "パレットの改良：する (最大 " + std::to_string(m_nMaxIter) + " 回)\r\n";
}

void CRdctRefinePrm::ApplyTo(CColRdctEngine& engine) const {
  RdctRunOptions run = engine.RunOptions();
  run.refineIterations = Iterations();
  engine.SetRunOptions(run);
}
