// The batch record and the batch settings file.
#include "batch/bat_cnv_prm.h"

#include "formats/filter_list.h"
#include "formats/plugin_manager.h"
#include "settings/prof_mng.h"
#include "settings/profile.h"
#include "settings/settings_target.h"

namespace {

// Subsection name for MakeSection, used by both Load and Save so that they address the same
// section.
constexpr const char* kSubName = "BatCnv";
// The command's parameters and the two filters' own settings sit under these fixed names; the load
// and save paths must both use these constants or a saved file will not read back.
constexpr const char* kConverterPrefix = "BatchConvertSettings\\ConverterSettings";
constexpr const char* kInputSection = "BatchConvertSettings\\InputPluginSettings";
constexpr const char* kOutputSection = "BatchConvertSettings\\OutputPluginSettings";

// Finds a filter in the list of `kind`; fills the identifier and patterns; returns the
// process of the filter (null for the "all" entries and for a filter not found).
ProcessRef Resolve(const CPluginMng& mng, int kind, int32_t& id, const std::string& name,
                   std::string& patterns) {
  // The list is rebuilt on every call, so the lookup reflects the plug-ins loaded at that moment.
  CFltrInfList list(mng);
  list.Build(kind, nullptr, 0, 0);
  const FltrInf* item = list.GetItem(list.FindFltrInf(id, name));
  // On a miss the identifier becomes -1 and the pattern text is emptied, so an empty pattern text
  // marks a filter that was not found.
  if (!item) {
    id = -1;
    patterns.clear();
    return {};
  }
  // The stored identifier is replaced with the list's own, so a later save writes the identifier
  // of the entry actually matched.
  id = item->ID;
  patterns = item->patterns;
  // Entries with a negative identifier have no process; the empty ProcessRef makes callers skip
  // SettingGet and SettingSet.
  return item->ID >= 0 ? mng.GetProcess(item->ID) : ProcessRef{};
}

}  // namespace

// m_pCmd stays null until SetType succeeds.
BatCnvPrm::BatCnvPrm(const CnvCmdEnv& env) : m_env(env) { Init(); }

// Only the persisted fields are reset; the pattern texts, the description and the command are left
// as they are.
void BatCnvPrm::Init() {
  m_nType = CNVCMD_COL_RDCT;
  m_nInFltrID = -1;
  m_strInFltrName.clear();
  m_strInFolder.clear();
  m_bInSubFolder = 0;
  m_nOutFltrID = -1;
  m_strOutFltrName.clear();
  m_strOutFolder.clear();
  m_bLogOut = 0;
  m_strLogFile.clear();
  m_bErrorAbort = 0;
}

// The type is clamped to 0..kCnvCmdTypeCount-1, falling back to CNVCMD_COL_RDCT, and the flags are
// normalised: LogOutEnb=5 becomes 1. Identifiers and strings are not checked.
void BatCnvPrm::Validate() {
  if (m_nType < 0 || m_nType >= kCnvCmdTypeCount) m_nType = CNVCMD_COL_RDCT;
  m_bInSubFolder = m_bInSubFolder ? 1 : 0;
  m_bLogOut = m_bLogOut ? 1 : 0;
  m_bErrorAbort = m_bErrorAbort ? 1 : 0;
}

// Each read passes the current value as its default, so a missing key keeps what the record
// already held. This always returns true.
bool BatCnvPrm::Load(CProfile& prof, const char* sect) {
  const std::string s = prof.MakeSection(sect, "Settings", nullptr, kSubName);
  m_nType = prof.GetInt(s, "Type", m_nType);
  m_nInFltrID = prof.GetInt(s, "InFltrInf_ID", m_nInFltrID);
  m_strInFltrName = prof.GetString(s, "InFltrInf_FltrName", m_strInFltrName);
  m_strInFolder = prof.GetString(s, "InFolder", m_strInFolder);
  m_bInSubFolder = prof.GetInt(s, "InSubFolderEnb", m_bInSubFolder);
  m_nOutFltrID = prof.GetInt(s, "OutFltrInf_ID", m_nOutFltrID);
  m_strOutFltrName = prof.GetString(s, "OutFltrInf_FltrName", m_strOutFltrName);
  m_strOutFolder = prof.GetString(s, "OutFolder", m_strOutFolder);
  m_bLogOut = prof.GetInt(s, "LogOutEnb", m_bLogOut);
  m_strLogFile = prof.GetString(s, "LogOutFname", m_strLogFile);
  m_bErrorAbort = prof.GetInt(s, "ErrorAbortEnb", m_bErrorAbort);
  Validate();
  return true;
}

// The key names match Load's. Because failures are collected with &=, every key is still attempted
// after one write fails.
bool BatCnvPrm::Save(CProfile& prof, const char* sect) const {
  const std::string s = prof.MakeSection(sect, "Settings", nullptr, kSubName);
  bool ok = prof.WriteInt(s, "Type", m_nType);
  ok &= prof.WriteInt(s, "InFltrInf_ID", m_nInFltrID);
  ok &= prof.WriteString(s, "InFltrInf_FltrName", m_strInFltrName);
  ok &= prof.WriteString(s, "InFolder", m_strInFolder);
  ok &= prof.WriteInt(s, "InSubFolderEnb", m_bInSubFolder);
  ok &= prof.WriteInt(s, "OutFltrInf_ID", m_nOutFltrID);
  ok &= prof.WriteString(s, "OutFltrInf_FltrName", m_strOutFltrName);
  ok &= prof.WriteString(s, "OutFolder", m_strOutFolder);
  ok &= prof.WriteInt(s, "LogOutEnb", m_bLogOut);
  ok &= prof.WriteString(s, "LogOutFname", m_strLogFile);
  ok &= prof.WriteInt(s, "ErrorAbortEnb", m_bErrorAbort);
  return ok;
}

// If CreateCnvCmd gives nothing, both the command and the type stay unchanged, because the type is
// assigned only after success.
bool BatCnvPrm::SetType(int type) {
  auto cmd = CreateCnvCmd(type, m_env);
  if (!cmd) return false;
  m_pCmd = std::move(cmd);
  m_nType = type;
  return true;
}

void BatCnvPrm::ResolveFilters(const CPluginMng& mng) {
  Resolve(mng, kKindLoad, m_nInFltrID, m_strInFltrName, m_strInPatterns);
  Resolve(mng, kKindSave, m_nOutFltrID, m_strOutFltrName, m_strOutPatterns);
}

// Everything is read into `loaded`, and the fields are copied to rec only after every step has
// succeeded, so an early return leaves rec's fields as they were.
bool LoadBatchSettings(BatCnvPrm& rec, const std::string& path, CPluginMng& mng) {
  CProfMng file;
  if (!file.Load(path) || !file.CheckVersion(kSettingFmtVers)) return false;
  // The default equals kBcsFmtType, so a file with no format-type key passes this test; the next
  // check catches that case.
  if (file.Root().GetString(kCommonInfoSection, kCommonFmtType, kBcsFmtType) != kBcsFmtType) return false;
  // A file that names no settings at all is not a batch settings file (a damaged or foreign
  // file would otherwise run as the defaults).
  if (!file.Root().FindSect(kCommonInfoSection) && !file.Root().FindSect(kBcsFmtType)) return false;
  CProfile prof(&file.Root());
  BatCnvPrm loaded(rec.Env());
  // The result is not tested because Load always returns true; Validate inside it has already
  // clamped the type used by SetType below.
  loaded.Load(prof, kBcsFmtType);
  // The filters read their own sections only when they are found.
  const ProcessRef in =
      Resolve(mng, kKindLoad, loaded.m_nInFltrID, loaded.m_strInFltrName, loaded.m_strInPatterns);
  if (in) in.plugin->SettingGet(in.process, file.Root().GetSect(kInputSection));
  const ProcessRef out =
      Resolve(mng, kKindSave, loaded.m_nOutFltrID, loaded.m_strOutFltrName, loaded.m_strOutPatterns);
  if (out) out.plugin->SettingGet(out.process, file.Root().GetSect(kOutputSection));
  if (!loaded.SetType(loaded.m_nType)) return false;
  // If the command's parameters are missing or rejected, the whole file is refused.
  if (!loaded.m_pCmd->Load(prof, kConverterPrefix)) return false;
  loaded.m_pCmd->Validate();
  loaded.m_pCmd->SaveAppDefault();
  // The fields are copied one by one so that rec keeps its own m_env.
  rec.m_nType = loaded.m_nType;
  rec.m_nInFltrID = loaded.m_nInFltrID;
  rec.m_strInFltrName = loaded.m_strInFltrName;
  rec.m_strInFolder = loaded.m_strInFolder;
  rec.m_bInSubFolder = loaded.m_bInSubFolder;
  rec.m_nOutFltrID = loaded.m_nOutFltrID;
  rec.m_strOutFltrName = loaded.m_strOutFltrName;
  rec.m_strOutFolder = loaded.m_strOutFolder;
  rec.m_bLogOut = loaded.m_bLogOut;
  rec.m_strLogFile = loaded.m_strLogFile;
  rec.m_bErrorAbort = loaded.m_bErrorAbort;
  rec.m_strInPatterns = loaded.m_strInPatterns;
  rec.m_strOutPatterns = loaded.m_strOutPatterns;
  rec.m_strDescription.clear();
  // rec takes ownership of the new command, and its previous command is destroyed.
  rec.m_pCmd = std::move(loaded.m_pCmd);
  return true;
}

bool SaveBatchSettings(const BatCnvPrm& rec, const std::string& path, CPluginMng& mng) {
  // The target is checked before anything is built, so a refused path is never touched.
  if (!SettingsTargetWritable(CheckSettingsTarget(path, kBcsFmtType))) return false;
  CProfMng file;
  file.SetCommonInfo(kBcsFmtType, kSettingFmtVers);
  CProfile prof(&file.Root());
  bool ok = rec.Save(prof, kBcsFmtType);
  // Because rec is const, Resolve works on copies; they serve only to locate the plug-ins, and the
  // file keeps rec's identifiers as Save wrote them.
  int32_t inId = rec.m_nInFltrID, outId = rec.m_nOutFltrID;
  std::string inPatterns, outPatterns;
  const ProcessRef in = Resolve(mng, kKindLoad, inId, rec.m_strInFltrName, inPatterns);
  if (in) in.plugin->SettingSet(in.process, file.Root().GetSect(kInputSection));
  const ProcessRef out = Resolve(mng, kKindSave, outId, rec.m_strOutFltrName, outPatterns);
  if (out) out.plugin->SettingSet(out.process, file.Root().GetSect(kOutputSection));
  // A record with no command is saved without a converter section and still counts as success.
  if (rec.m_pCmd) ok &= rec.m_pCmd->Save(prof, kConverterPrefix);
  // The file is saved only when every earlier write succeeded.
  return ok && file.Save(path, MakeBanner(kBcsBanner));
}
