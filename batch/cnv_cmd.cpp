// The conversion command base, the factory and the commands that need no image-operation
// record: file-format conversion, flips and the conversion to direct colour.
#include "batch/cnv_cmd.h"

#include "batch/cnv_cmd_kinds.h"
#include "model/img_inf.h"
#include "model/result_text.h"
#include "settings/cmd_stg.h"

namespace {

// Indexed by command type, so the order must follow the type numbers: index 9 is the left-right
// flip and 12 the conversion to direct colour. CnvCmdName returns an empty string for any type
// outside the table.
constexpr const char* kNames[kCnvCmdTypeCount] = {"ファイルフォーマット変換",
                                                  "減色",
                                                  "共通パレット減色",
                                                  "共通パレットの作成",
                                                  "ファイルサイズ制限減色",
                                                  "色調調整",
                                                  "スケーリング",
                                                  "画像サイズ",
                                                  "回転",
                                                  "左右反転",
                                                  "上下反転",
                                                  "画像シフト",
                                                  "ダイレクトカラーに変換",
                                                  "スウィズル",
                                                  "完全透明境界カラー拡張",
                                                  "完全透明部分の色統一",
                                                  "クロマキー"};

// Type 0: the file is converted by loading and saving alone.
class CCvCdFileFmt : public CCnvCmd {
 public:
  using CCnvCmd::CCnvCmd;

 protected:
  // Returning OK without touching `work` makes Execute store an unchanged copy, so the file
  // changes only through the input and output filters.
  int Run(CImgInf&, CnvProgressFn, intptr_t, void*) override { return CNVRC_OK; }
};

// Types 9, 10 and 12: one model operation; a failure gives the model's error text.
class CCvCdModelOp : public CCnvCmd {
 public:
  using CCnvCmd::CCnvCmd;

 protected:
  // Any type other than the three handled cases leaves `ok` false and fails with IMGRC_ERROR.
  int Run(CImgInf& work, CnvProgressFn, intptr_t, void*) override {
    bool ok = false;
    switch (Type()) {
      case CNVCMD_FLIP_H: ok = work.FlipH(); break;
      case CNVCMD_FLIP_V: ok = work.FlipV(); break;
      case CNVCMD_DIR_COL:
        // A direct image that has a bank is already direct colour; one without a bank fails.
        if ((work.IsImgValid(IMG_ALL) && work.GetImgType(0) == IMGTYPE_IDX))
          ok = work.ConvIdx2Dir(0);
        else
          ok = work.IsImgValid(IMG_ALL) && work.PalNum() > 0;
        break;
      default: break;
    }
    // FailWithCode sets the message from IMGRC_ERROR and turns it into CNVRC_FAILED.
    return ok ? CNVRC_OK : FailWithCode(IMGRC_ERROR);
  }
};

}  // namespace

CCnvCmd::~CCnvCmd() = default;

// Clears what a previous run left behind (message, target image, level 100, bank 0) before the
// parameters are reset. CreateCnvCmd calls it on every command it makes.
void CCnvCmd::Init() {
  m_strMessage.clear();
  m_pImage = nullptr;
  m_nLevel = 100;
  m_nBank = 0;
  if (CCmdStg* p = Params()) p->Init();
}

// Commands without parameters have nothing to check.
void CCnvCmd::Validate() {
  if (CCmdStg* p = Params()) p->Validate();
}

const char* CCnvCmd::GetName() const { return CnvCmdName(m_nType); }

// This method and the ones below it pass their work to Params(). A command with no parameters
// succeeds without doing anything, and its GetText returns an empty string.
bool CCnvCmd::Load(CProfile& prof, const char* sect) {
  CCmdStg* p = Params();
  return p ? p->Load(prof, sect) : true;
}

bool CCnvCmd::Save(CProfile& prof, const char* sect) const {
  const CCmdStg* p = Params();
  return p ? p->Save(prof, sect) : true;
}

std::string CCnvCmd::GetText() const {
  const CCmdStg* p = Params();
  return p ? p->GetText() : std::string();
}

bool CCnvCmd::LoadApp(const char* sect) {
  CCmdStg* p = Params();
  return p ? p->LoadApp(m_env.app, sect) : true;
}

bool CCnvCmd::SaveApp(const char* sect) const {
  const CCmdStg* p = Params();
  return p ? p->SaveApp(m_env.app, sect) : true;
}

bool CCnvCmd::LoadAppDefault() {
  CCmdStg* p = Params();
  return p ? p->LoadAppDefault(m_env.app) : true;
}

bool CCnvCmd::SaveAppDefault() const {
  const CCmdStg* p = Params();
  return p ? p->SaveAppDefault(m_env.app) : true;
}

// Run works on a copy, so a failed or aborted command leaves the caller's image as it was. Only
// CNVRC_OK moves the result into it.
int CCnvCmd::Execute(CnvProgressFn progress, intptr_t user, void* data) {
  m_strMessage.clear();
  // With no target image set (after Init, for example) the command fails before copying anything.
  if (!m_pImage) return FailWithCode(IMGRC_ERROR);
  CImgInf work(*m_pImage);
  // If the source had images or palettes but the copy has none, the copy failed, and this is
  // reported as a memory error.
  if (m_pImage->ImgNum() + m_pImage->PalNum() > 0 && work.ImgNum() + work.PalNum() == 0)
    return FailWithCode(IMGRC_MEMORY);
  const int rc = Run(work, progress, user, data);
  if (rc == CNVRC_OK) *m_pImage = std::move(work);
  return rc;
}

// An indexed first image gets the all-zero entry. Any other image, including an invalid one, gets
// the pen colour.
RGBA CCnvCmd::FillValue(const CImgInf& image) const {
  if ((image.IsImgValid(IMG_ALL) && image.GetImgType(0) == IMGTYPE_IDX)) return RGBA{0, 0, 0, 0};
  return m_env.penColour;
}

// Only IMGRC_ABORTED maps to CNVRC_ABORTED; every other code maps to CNVRC_FAILED.
int CCnvCmd::FailWithCode(int code) {
  m_strMessage = ImgResultMessage(code);  // a picture beyond the image budget is named
  return code == IMGRC_ABORTED ? CNVRC_ABORTED : CNVRC_FAILED;
}

const char* CnvCmdName(int type) { return type >= 0 && type < kCnvCmdTypeCount ? kNames[type] : ""; }

// Assumes the colour-reduction types form one continuous range, from CNVCMD_COL_RDCT to
// CNVCMD_COL_RDCT_FILE_SIZE.
bool IsColRdctCmd(int type) { return type >= CNVCMD_COL_RDCT && type <= CNVCMD_COL_RDCT_FILE_SIZE; }

// Types 0, 9, 10 and 12 are built here. Colour reductions go to CreateColRdctCmd and the other
// valid types to CreateImageOpCmd. A type out of range returns null.
std::unique_ptr<CCnvCmd> CreateCnvCmd(int type, const CnvCmdEnv& env) {
  std::unique_ptr<CCnvCmd> cmd;
  switch (type) {
    case CNVCMD_FILE_FORMAT: cmd = std::make_unique<CCvCdFileFmt>(type, env); break;
    case CNVCMD_FLIP_H:
    case CNVCMD_FLIP_V:
    case CNVCMD_DIR_COL: cmd = std::make_unique<CCvCdModelOp>(type, env); break;
    default:
      if (IsColRdctCmd(type))
        cmd = CreateColRdctCmd(type, env);
      else if (type >= 0 && type < kCnvCmdTypeCount)
        cmd = CreateImageOpCmd(type, env);
      break;
  }
  // Init runs only on a command that was actually created, so a null result is returned as it is.
  if (cmd) cmd->Init();
  return cmd;
}
