// BatCnvPrm: one batch conversion (its command, the input and output folders and plug-in
// filters, the log and abort options) and the batch settings file ".bcs" that stores it with
// the filters' own settings and the command's parameters.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "batch/cnv_cmd.h"
#include "settings/cmd_stg.h"

class CPluginMng;

// The format type and banner of batch settings files.
inline constexpr const char* kBcsFmtType = "BatchConvertSettings";
inline constexpr const char* kBcsBanner = ";   一括変換設定ファイル";

class BatCnvPrm : public CCmdStg {
 public:
  int32_t m_nType = CNVCMD_COL_RDCT;
  int32_t m_nInFltrID = -1;
  std::string m_strInFltrName;
  std::string m_strInFolder;
  int32_t m_bInSubFolder = 0;
  int32_t m_nOutFltrID = -1;
  std::string m_strOutFltrName;
  std::string m_strOutFolder;
  int32_t m_bLogOut = 0;
  std::string m_strLogFile;
  int32_t m_bErrorAbort = 0;

  // Run-time fields: the filters' pattern texts (empty when the filter was not found), the
  // command's description, and the command itself.
  std::string m_strInPatterns;
  std::string m_strOutPatterns;
  std::string m_strDescription;
  std::unique_ptr<CCnvCmd> m_pCmd;

  explicit BatCnvPrm(const CnvCmdEnv& env = {});
  void Init() override;
  // A type outside 0..16 becomes 1.
  void Validate() override;
  // Section sect\BatCnv, or Settings\BatCnv in the application profile.
  bool Load(CProfile& prof, const char* sect) override;
  bool Save(CProfile& prof, const char* sect) const override;
  std::string GetText() const override { return "一括変換"; }

  // Replaces the command with a new one of the type (the record's type follows).
  bool SetType(int type);
  // Looks the two filters up by identifier and name in the current plug-in list, setting
  // their identifiers (-1 when not found) and pattern texts.
  void ResolveFilters(const CPluginMng& mng);
  const CnvCmdEnv& Env() const { return m_env; }

 private:
  CnvCmdEnv m_env;
};

// Reads a ".bcs": the record, the filters' settings (when found), the command and its
// parameters, which then become the application's current ones. False, with `rec` unchanged
// in its persisted fields, when the file is missing, unreadable, of another format or too new.
bool LoadBatchSettings(BatCnvPrm& rec, const std::string& path, CPluginMng& mng);
// Writes a ".bcs" atomically; false, with nothing written, when the path holds anything but a
// batch settings file (see CheckSettingsTarget).
bool SaveBatchSettings(const BatCnvPrm& rec, const std::string& path, CPluginMng& mng);
