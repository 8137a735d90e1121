// The four colour-reduction commands: reduction, reduction onto the common palette, building
// the common palette (not run per file) and the file-size-limited reduction. They keep their
// reduction settings in step with the application's current ones instead of a settings section.
#include <cstdio>

#include "batch/cnv_cmd_kinds.h"
#include "batch/file_size_limit.h"
#include "batch/rdct_run.h"
#include "formats/plugin_manager.h"
#include "model/img_inf.h"
#include "model/result_text.h"
#include "reduce/col_rdct_engine.h"
#include "settings/profile.h"

namespace {

// One class serves all four reduction types; Type decides which of its parts Load, Save, GetText,
// LoadAppDefault, SaveAppDefault and Run use.
class CCvCdColRdct : public CCnvCmd {
 public:
  using CCnvCmd::CCnvCmd;

  CCmdStg* Params() override { return &m_prm; }

  // Reads the reduction record, and for the file-size-limited type also its size options from the
  // same section; the result is false when either read fails.
  bool Load(CProfile& prof, const char* sect) override {
    bool ok = m_prm.Load(prof, sect);
    if (Type() == CNVCMD_COL_RDCT_FILE_SIZE) ok &= m_opt.Load(prof, sect);
    return ok;
  }
  bool Save(CProfile& prof, const char* sect) const override {
    bool ok = m_prm.Save(prof, sect);
    if (Type() == CNVCMD_COL_RDCT_FILE_SIZE) ok &= m_opt.Save(prof, sect);
    return ok;
  }
  std::string GetText() const override {
    if (Type() == CNVCMD_COL_RDCT_FILE_SIZE) return m_opt.GetText() + m_prm.GetText();
    return m_prm.GetText();
  }
  // The base resets only the record that Params returns; the size options are not that record, so
  // they are reset here as well.
  void Init() override {
    CCnvCmd::Init();
    m_opt.Init();
  }
  // Takes the application's current reduction settings when the environment has them and falls
  // back to the application profile otherwise; the size options always come from the profile.
  bool LoadAppDefault() override {
    if (Env().currentRdct)
      m_prm = *Env().currentRdct;
    else
      m_prm.LoadAppDefault(Env().app);
    if (Type() == CNVCMD_COL_RDCT_FILE_SIZE) m_opt.LoadAppDefault(Env().app);
    return true;
  }
  // Writes the reduction record back into the current settings, so the application sees what the
  // batch edited.
  bool SaveAppDefault() const override {
    if (Env().currentRdct) *Env().currentRdct = m_prm;
    if (Type() == CNVCMD_COL_RDCT_FILE_SIZE) return m_opt.SaveAppDefault(Env().app);
    return true;
  }

  CColRdctPrm m_prm;
  // Read, written and run only by the file-size-limited type.
  FSzLmCrdOpt m_opt;

 protected:
  int Run(CImgInf& work, CnvProgressFn progress, intptr_t user, void* data) override {
    // The common palette is not built per file, so the image passes through unchanged and the
    // copy-back leaves it as it was.
    if (Type() == CNVCMD_COL_RDCT_COM_PAL_MAKE) return CNVRC_OK;
    if (Type() == CNVCMD_COL_RDCT_FILE_SIZE) return RunFileSize(work, progress, user, data);
    std::unique_ptr<CImgInf> result;
    // The lambda turns the command's progress callback into the engine's, answering 0 (continue)
    // when there is none.
    const int error = RunImageReduction(
        m_prm, work, m_nBank, Env().io, [&](int p) { return progress ? progress(p, user, data) : 0; }, result,
        Env().rdctRun);
    if (error != RDCTERR_NONE) {
      m_strMessage = CColRdctEngine::ErrorText(error);
      // A cancelled reduction counts as an abort; every other engine error counts as a failure.
      return error == RDCTERR_CANCELLED ? CNVRC_ABORTED : CNVRC_FAILED;
    }
    work = std::move(*result);
    return CNVRC_OK;
  }

 private:
  int RunFileSize(CImgInf& work, CnvProgressFn progress, intptr_t user, void* data) {
    // The search saves through the plugin manager, so without one the command fails at once.
    if (!Env().plugins) return FailWithCode(IMGRC_ERROR);
    // Picture 0 of the image is the one saved for measuring.
    FileSizeSearch found = SearchFileSizeLimit(
        m_opt, m_prm, work, 0, m_nBank, *Env().plugins, Env().io,
        [&](int p) { return progress ? progress(p, user, data) : 0; }, Env().rdctRun);
    if (found.outcome != FSZ_OK) {
      m_strMessage = found.text;
      return found.outcome == FSZ_RDCT_CANCELLED || found.outcome == FSZ_SAVE_CANCELLED ? CNVRC_ABORTED
                                                                                        : CNVRC_FAILED;
    }
    char text[64];
    // On success the message notes the colour count found.
    std::snprintf(text, sizeof text, "    %d色に減色しました", found.colours);
    m_strMessage = text;
    work = std::move(*found.image);
    return CNVRC_OK;
  }
};

}  // namespace

std::unique_ptr<CCnvCmd> CreateColRdctCmd(int type, const CnvCmdEnv& env) {
  return std::make_unique<CCvCdColRdct>(type, env);
}

CColRdctPrm* ColRdctPrmOf(CCnvCmd& cmd) {
  if (!IsColRdctCmd(cmd.Type())) return nullptr;
  // The cast relies on every command of the four reduction types being built by CreateColRdctCmd.
  return &static_cast<CCvCdColRdct&>(cmd).m_prm;
}

FSzLmCrdOpt* FileSizeOptOf(CCnvCmd& cmd) {
  if (cmd.Type() != CNVCMD_COL_RDCT_FILE_SIZE) return nullptr;
  return &static_cast<CCvCdColRdct&>(cmd).m_opt;
}
