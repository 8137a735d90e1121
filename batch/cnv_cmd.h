// CCnvCmd: one conversion command of a batch conversion. Each of the seventeen types carries one
// image operation with its parameter record; Execute runs it on a copy of the working image and
// copies the result back only on success.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "model/rgba.h"
#include "reduce/rdct_types.h"

class CAppProfile;
class CCmdStg;
class CColRdctPrm;
class CImgInf;
class CPluginMng;
class CProfile;
class IImageIo;

// Progress of a command: percent 0..100, the caller's value and data; nonzero aborts.
using CnvProgressFn = int (*)(int percent, intptr_t user, void* data);

enum CnvCmdType : int {
  CNVCMD_FILE_FORMAT = 0,
  CNVCMD_COL_RDCT = 1,
  CNVCMD_COL_RDCT_COM_PAL = 2,
  CNVCMD_COL_RDCT_COM_PAL_MAKE = 3,
  CNVCMD_COL_RDCT_FILE_SIZE = 4,
  CNVCMD_TONE_ADJ = 5,
  CNVCMD_SCALING = 6,
  CNVCMD_IMG_SIZE = 7,
  CNVCMD_IMG_ROT = 8,
  CNVCMD_FLIP_H = 9,
  CNVCMD_FLIP_V = 10,
  CNVCMD_IMG_SHIFT = 11,
  CNVCMD_DIR_COL = 12,
  CNVCMD_SWIZZLE = 13,
  CNVCMD_TRS_EDGE_EXT = 14,
  CNVCMD_UNI_TRS_COL = 15,
  CNVCMD_CHROMA_KEY = 16,
};
inline constexpr int kCnvCmdTypeCount = 17;

// Results of Execute.
enum CnvResult : int { CNVRC_OK = 0, CNVRC_ABORTED = 1, CNVRC_FAILED = 3 };

// What the commands reach of the application: its profile, its current reduction settings
// (the reduction commands take theirs from and give them back to these), the loader of group
// images, the savers of the size-limited search, the pen colour used as the fill of direct
// images, and the run options (palette refinement, threads) of every reduction the commands
// and the common palette make. Every pointer may be null; the commands then use defaults.
struct CnvCmdEnv {
  CAppProfile* app = nullptr;
  CColRdctPrm* currentRdct = nullptr;
  IImageIo* io = nullptr;
  CPluginMng* plugins = nullptr;
  RGBA penColour{0, 0, 0, 255};
  RdctRunOptions rdctRun;
};

class CCnvCmd {
 public:
  explicit CCnvCmd(int type, const CnvCmdEnv& env) : m_nType(type), m_env(env) {}
  virtual ~CCnvCmd();
  CCnvCmd(const CCnvCmd&) = delete;
  CCnvCmd& operator=(const CCnvCmd&) = delete;

  // Empty message, no image, level 100, bank 0, then the record's defaults.
  virtual void Init();
  virtual void Validate();
  const char* GetName() const;
  // The record under sect (the converter-settings prefix of a batch file); commands without
  // parameters read and write nothing and succeed.
  virtual bool Load(CProfile& prof, const char* sect);
  virtual bool Save(CProfile& prof, const char* sect) const;
  // The record's description text; empty without parameters.
  virtual std::string GetText() const;
  virtual bool LoadApp(const char* sect);
  virtual bool SaveApp(const char* sect) const;
  // The application's current values of the record (for the reduction commands: the current
  // reduction settings in memory).
  virtual bool LoadAppDefault();
  virtual bool SaveAppDefault() const;
  bool HasSettings() const { return Params() != nullptr; }
  // The parameter record, or null for commands without one.
  virtual CCmdStg* Params() { return nullptr; }
  const CCmdStg* Params() const { return const_cast<CCnvCmd*>(this)->Params(); }

  void ClearMessage() { m_strMessage.clear(); }
  // 0 success, 1 aborted, 3 failed; the message holds the reason (or a note on success).
  int Execute(CnvProgressFn progress, intptr_t user, void* data);
  const std::string& GetMessage() const { return m_strMessage; }

  int Type() const { return m_nType; }
  const CnvCmdEnv& Env() const { return m_env; }

  CImgInf* m_pImage = nullptr;
  int m_nLevel = 100;
  int m_nBank = 0;

 protected:
  // Runs the operation on `work` (a copy of the image); returns a CnvResult and sets the message.
  virtual int Run(CImgInf& work, CnvProgressFn progress, intptr_t user, void* data) = 0;
  // The fill of canvas, rotation and shift: cell 0 for a palette image, else the pen colour.
  RGBA FillValue(const CImgInf& image) const;
  // Result 3 (or 1 for the abort code 4) with the model's text of an engine code 1..4.
  int FailWithCode(int code);

  std::string m_strMessage;

 private:
  int m_nType;
  CnvCmdEnv m_env;
};

// The command of a type; null for a type outside 0..16.
std::unique_ptr<CCnvCmd> CreateCnvCmd(int type, const CnvCmdEnv& env);
// The display name of a type ("" outside 0..16).
const char* CnvCmdName(int type);
// Whether a type is one of the four colour-reduction commands, and its reduction record.
bool IsColRdctCmd(int type);
CColRdctPrm* ColRdctPrmOf(CCnvCmd& cmd);
class FSzLmCrdOpt;
// The size options of the file-size-limited command (null for other types).
FSzLmCrdOpt* FileSizeOptOf(CCnvCmd& cmd);
