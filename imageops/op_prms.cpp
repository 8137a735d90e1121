// The operation parameter records: defaults, repair rules, settings keys and size helpers.
#include "imageops/op_prms.h"

#include <algorithm>
#include <cmath>

#include "settings/profile.h"

namespace {

constexpr const char* kAppParent = "Settings";

std::string Section(const CProfile& prof, const char* sect, const char* name) {
  return prof.MakeSection(sect, kAppParent, nullptr, name);
}

void ReadInt(const CProfile& prof, const std::string& s, const char* key, int32_t& v) {
  v = prof.GetInt(s, key, v);
}

void ReadU32(const CProfile& prof, const std::string& s, const char* key, uint32_t& v) {
  v = uint32_t(prof.GetInt(s, key, int32_t(v)));
}

// A stored real that is not finite is refused: the field keeps its value.
void ReadReal(const CProfile& prof, const std::string& s, const char* key, double& v) {
  const double r = prof.GetReal(s, key, v);
  if (std::isfinite(r)) v = r;
}

void ReadFloat(const CProfile& prof, const std::string& s, const char* key, float& v) {
  double d = v;
  ReadReal(prof, s, key, d);
  // Beyond the float range the value is refused as well.
  if (std::fabs(d) <= 3.0e38) v = float(d);
}

int32_t ClampInt(int32_t v, int32_t lo, int32_t hi) { return std::clamp(v, lo, hi); }

// Percent fields: negative or not a number gives 0 (an infinity too), above the edit's limit
// the limit.
float RepairPercent(float v) {
  if (!std::isfinite(v) || v < 0.0f) return 0.0f;
  return std::min(v, float(kMaxOpSize));
}

double RepairReal(double v, double lo, double hi) {
  if (!std::isfinite(v)) return 0.0;
  return std::clamp(v, lo, hi);
}

bool IsMethod(int32_t v) {
  return v == ITP_NEAREST || v == ITP_BILINEAR || v == ITP_BICUBIC || v == ITP_AREA;
}

// Step 6 of the size rule: a side of 0 or less becomes 1 and clears the flag; above the
// maximum it becomes the maximum.
int RepairSide(long double v, bool& ok) {
  if (!(v > 0.0L)) {
    ok = false;
    return 1;
  }
  if (v > kMaxOpSize) return kMaxOpSize;
  return int(v);
}

OpSize CommonSize(int mode, int w, int h, int absW, int absH, float sclW, float sclH, int relW, int relH) {
  OpSize s;
  long double nw = w, nh = h;
  switch (mode) {
    case SIZE_ABS: nw = absW, nh = absH; break;
    case SIZE_SCALE:
      nw = std::trunc((long double)w * sclW * (long double)0.01f + 0.5L);
      nh = std::trunc((long double)h * sclH * (long double)0.01f + 0.5L);
      break;
    case SIZE_REL: nw = (long double)w + relW, nh = (long double)h + relH; break;
    default: break;
  }
  s.width = RepairSide(nw, s.ok);
  s.height = RepairSide(nh, s.ok);
  return s;
}

}  // namespace

// ---------------------------------------------------------------- ScalingPrm

void ScalingPrm::Init() {
  m_nFlag = SCLF_KEEP_ASPECT | SCLF_SEPARATE;
  m_nSizeType = SIZE_ABS;
  m_nSizeAbsW = m_nSizeAbsH = 256;
  m_fSizeSclW = m_fSizeSclH = 100.0f;
  m_nSizeRelW = m_nSizeRelH = 0;
  m_nSizeAreaW = m_nSizeAreaH = 256;
  m_nItpTypeNorm = ITP_BICUBIC;
  m_nItpTypeMin = ITP_BICUBIC;
}

void ScalingPrm::Validate() {
  if (m_nSizeType < 0 || m_nSizeType > 3) m_nSizeType = SIZE_ABS;
  m_nSizeAbsW = ClampInt(m_nSizeAbsW, 1, kMaxOpSize);
  m_nSizeAbsH = ClampInt(m_nSizeAbsH, 1, kMaxOpSize);
  m_fSizeSclW = RepairPercent(m_fSizeSclW);
  m_fSizeSclH = RepairPercent(m_fSizeSclH);
  m_nSizeRelW = ClampInt(m_nSizeRelW, -kMaxOpSize, kMaxOpSize);
  m_nSizeRelH = ClampInt(m_nSizeRelH, -kMaxOpSize, kMaxOpSize);
  m_nSizeAreaW = ClampInt(m_nSizeAreaW, 1, kMaxOpSize);
  m_nSizeAreaH = ClampInt(m_nSizeAreaH, 1, kMaxOpSize);
  // Only methods with an engine are kept; "Lanczos3" and unknown values fall back to bicubic.
  if (!IsMethod(m_nItpTypeNorm)) m_nItpTypeNorm = ITP_BICUBIC;
  if (!IsMethod(m_nItpTypeMin)) m_nItpTypeMin = ITP_BICUBIC;
}

bool ScalingPrm::Load(CProfile& prof, const char* sect) {
  const std::string s = Section(prof, sect, "ImageScalingParam");
  ReadInt(prof, s, "Flag", m_nFlag);
  ReadInt(prof, s, "SizeType", m_nSizeType);
  ReadInt(prof, s, "SizeAbsW", m_nSizeAbsW);
  ReadInt(prof, s, "SizeAbsH", m_nSizeAbsH);
  ReadFloat(prof, s, "SizeSclW", m_fSizeSclW);
  ReadFloat(prof, s, "SizeSclH", m_fSizeSclH);
  ReadInt(prof, s, "SizeRelW", m_nSizeRelW);
  ReadInt(prof, s, "SizeRelH", m_nSizeRelH);
  ReadInt(prof, s, "SizeAreaW", m_nSizeAreaW);
  ReadInt(prof, s, "SizeAreaH", m_nSizeAreaH);
  ReadInt(prof, s, "ItpTypeNorm", m_nItpTypeNorm);
  ReadInt(prof, s, "ItpTypeMin", m_nItpTypeMin);
  Validate();
  return true;
}

bool ScalingPrm::Save(CProfile& prof, const char* sect) const {
  const std::string s = Section(prof, sect, "ImageScalingParam");
  prof.WriteInt(s, "Flag", m_nFlag);
  prof.WriteInt(s, "SizeType", m_nSizeType);
  prof.WriteInt(s, "SizeAbsW", m_nSizeAbsW);
  prof.WriteInt(s, "SizeAbsH", m_nSizeAbsH);
  prof.WriteReal(s, "SizeSclW", m_fSizeSclW);
  prof.WriteReal(s, "SizeSclH", m_fSizeSclH);
  prof.WriteInt(s, "SizeRelW", m_nSizeRelW);
  prof.WriteInt(s, "SizeRelH", m_nSizeRelH);
  prof.WriteInt(s, "SizeAreaW", m_nSizeAreaW);
  prof.WriteInt(s, "SizeAreaH", m_nSizeAreaH);
  prof.WriteInt(s, "ItpTypeNorm", m_nItpTypeNorm);
  prof.WriteInt(s, "ItpTypeMin", m_nItpTypeMin);
  return true;
}

OpSize ScalingPrm::CalcSize(int width, int height) const {
  if (m_nSizeType != SIZE_AREA)
    return CommonSize(m_nSizeType, width, height, m_nSizeAbsW, m_nSizeAbsH, m_fSizeSclW, m_fSizeSclH,
                      m_nSizeRelW, m_nSizeRelH);
  OpSize s;
  const double rw = width != 0 ? double(m_nSizeAreaW) / width : 0.0;
  const double rh = height != 0 ? double(m_nSizeAreaH) / height : 0.0;
  const double r = std::min(rw, rh);
  s.width = RepairSide(std::trunc((long double)width * r + 0.5L), s.ok);
  s.height = RepairSide(std::trunc((long double)height * r + 0.5L), s.ok);
  return s;
}

// ---------------------------------------------------------------- ImgSizePrm

void ImgSizePrm::Init() {
  m_nFlag = 1;
  m_nSizeType = SIZE_ABS;
  m_nSizeAbsW = m_nSizeAbsH = 256;
  m_fSizeSclW = m_fSizeSclH = 100.0f;
  m_nSizeRelW = m_nSizeRelH = 0;
  m_nSizeMaxW = m_nSizeMaxH = 256;
  m_nLayoutType = 4;
  m_nLapMode = LAP_NONE;
}

void ImgSizePrm::Validate() {
  if (m_nSizeType < 0 || m_nSizeType > 3) m_nSizeType = SIZE_ABS;
  m_nSizeAbsW = ClampInt(m_nSizeAbsW, 1, kMaxOpSize);
  m_nSizeAbsH = ClampInt(m_nSizeAbsH, 1, kMaxOpSize);
  m_fSizeSclW = RepairPercent(m_fSizeSclW);
  m_fSizeSclH = RepairPercent(m_fSizeSclH);
  m_nSizeRelW = ClampInt(m_nSizeRelW, -kMaxOpSize, kMaxOpSize);
  m_nSizeRelH = ClampInt(m_nSizeRelH, -kMaxOpSize, kMaxOpSize);
  m_nSizeMaxW = ClampInt(m_nSizeMaxW, 1, kMaxOpSize);
  m_nSizeMaxH = ClampInt(m_nSizeMaxH, 1, kMaxOpSize);
  if (m_nLayoutType < 0 || m_nLayoutType > 8) m_nLayoutType = 4;
  if (m_nLapMode < 0 || m_nLapMode > 3) m_nLapMode = LAP_NONE;
}

bool ImgSizePrm::Load(CProfile& prof, const char* sect) {
  const std::string s = Section(prof, sect, "ImageSizeParam");
  ReadInt(prof, s, "Flag", m_nFlag);
  ReadInt(prof, s, "SizeType", m_nSizeType);
  ReadInt(prof, s, "SizeAbsW", m_nSizeAbsW);
  ReadInt(prof, s, "SizeAbsH", m_nSizeAbsH);
  ReadFloat(prof, s, "SizeSclW", m_fSizeSclW);
  ReadFloat(prof, s, "SizeSclH", m_fSizeSclH);
  ReadInt(prof, s, "SizeRelW", m_nSizeRelW);
  ReadInt(prof, s, "SizeRelH", m_nSizeRelH);
  ReadInt(prof, s, "SizeMaxW", m_nSizeMaxW);
  ReadInt(prof, s, "SizeMaxH", m_nSizeMaxH);
  ReadInt(prof, s, "LayoutType", m_nLayoutType);
  ReadInt(prof, s, "LapMode", m_nLapMode);
  Validate();
  return true;
}

bool ImgSizePrm::Save(CProfile& prof, const char* sect) const {
  const std::string s = Section(prof, sect, "ImageSizeParam");
  prof.WriteInt(s, "Flag", m_nFlag);
  prof.WriteInt(s, "SizeType", m_nSizeType);
  prof.WriteInt(s, "SizeAbsW", m_nSizeAbsW);
  prof.WriteInt(s, "SizeAbsH", m_nSizeAbsH);
  prof.WriteReal(s, "SizeSclW", m_fSizeSclW);
  prof.WriteReal(s, "SizeSclH", m_fSizeSclH);
  prof.WriteInt(s, "SizeRelW", m_nSizeRelW);
  prof.WriteInt(s, "SizeRelH", m_nSizeRelH);
  prof.WriteInt(s, "SizeMaxW", m_nSizeMaxW);
  prof.WriteInt(s, "SizeMaxH", m_nSizeMaxH);
  prof.WriteInt(s, "LayoutType", m_nLayoutType);
  prof.WriteInt(s, "LapMode", m_nLapMode);
  return true;
}

OpSize ImgSizePrm::CalcSize(int width, int height) const {
  if (m_nSizeType != SIZE_AREA)
    return CommonSize(m_nSizeType, width, height, m_nSizeAbsW, m_nSizeAbsH, m_fSizeSclW, m_fSizeSclH,
                      m_nSizeRelW, m_nSizeRelH);
  OpSize s;
  s.width = RepairSide(std::min(width, m_nSizeMaxW), s.ok);
  s.height = RepairSide(std::min(height, m_nSizeMaxH), s.ok);
  return s;
}

bool ImgSizePrm::CalcOffset(int width, int height, int& offX, int& offY) const {
  const OpSize s = CalcSize(width, height);
  const int dx = s.width - width, dy = s.height - height;
  const int layout = (m_nLayoutType >= 0 && m_nLayoutType <= 8) ? m_nLayoutType : 4;
  const int col = layout % 3, row = layout / 3;
  offX = col == 0 ? 0 : col == 1 ? dx / 2 : dx;
  offY = row == 0 ? 0 : row == 1 ? dy / 2 : dy;
  return s.ok;
}

// ---------------------------------------------------------------- ImgRotPrm

void ImgRotPrm::Init() {
  m_nFlag = ROTF_RESIZE | ROTF_ANTIALIAS | ROTF_SEPARATE;
  m_nDirType = 0;
  m_dAngle = 45.0;
  m_nLapMode = LAP_NONE;
}

void ImgRotPrm::Validate() {
  if (m_nDirType < 0 || m_nDirType > 1) m_nDirType = 0;
  m_dAngle = RepairReal(std::fabs(m_dAngle), 0.0, kMaxAngle);
  if (m_nLapMode < 0 || m_nLapMode > 3) m_nLapMode = LAP_NONE;
}

bool ImgRotPrm::Load(CProfile& prof, const char* sect) {
  const std::string s = Section(prof, sect, "ImageRotateParam");
  ReadInt(prof, s, "Flag", m_nFlag);
  ReadInt(prof, s, "DirType", m_nDirType);
  ReadReal(prof, s, "Angle", m_dAngle);
  ReadInt(prof, s, "LapMode", m_nLapMode);
  Validate();
  return true;
}

bool ImgRotPrm::Save(CProfile& prof, const char* sect) const {
  const std::string s = Section(prof, sect, "ImageRotateParam");
  prof.WriteInt(s, "Flag", m_nFlag);
  prof.WriteInt(s, "DirType", m_nDirType);
  prof.WriteReal(s, "Angle", m_dAngle);
  prof.WriteInt(s, "LapMode", m_nLapMode);
  return true;
}

double ImgRotPrm::EffectiveAngle() const {
  if (!std::isfinite(m_dAngle)) return 0.0;
  const double a = std::fmod(std::fabs(m_dAngle), 360.0);
  return (m_nDirType == 1 && a != 0.0) ? -a : a;
}

OpSize ImgRotPrm::RotatedSize(int width, int height) const {
  const double t = EffectiveAngle() * 0.017453292519943295;
  const double c = std::cos(t), s = std::sin(t);
  const double hx = width / 2.0, hy = height / 2.0;
  double minX = 0, maxX = 0, minY = 0, maxY = 0;
  const double cx[4] = {-hx, hx, -hx, hx}, cy[4] = {-hy, -hy, hy, hy};
  for (int i = 0; i < 4; ++i) {
    const double x = cx[i] * c - cy[i] * s, y = cy[i] * c + cx[i] * s;
    if (i == 0 || x < minX) minX = x;
    if (i == 0 || x > maxX) maxX = x;
    if (i == 0 || y < minY) minY = y;
    if (i == 0 || y > maxY) maxY = y;
  }
  OpSize r;
  // Sizes here come from images within the model's limits; the clamp only guards the cast.
  r.width = int(std::clamp(std::trunc(maxX - minX + 0.5), 0.0, 1.0e9));
  r.height = int(std::clamp(std::trunc(maxY - minY + 0.5), 0.0, 1.0e9));
  r.ok = r.width > 0 && r.height > 0;
  return r;
}

// ---------------------------------------------------------------- ImgShiftPrm

void ImgShiftPrm::Init() {
  m_nFlag = 0;
  m_dShiftX = m_dShiftY = 0.0;
  m_nLapMode = LAP_NONE;
}

void ImgShiftPrm::Validate() {
  m_dShiftX = RepairReal(m_dShiftX, -kMaxShift, kMaxShift);
  m_dShiftY = RepairReal(m_dShiftY, -kMaxShift, kMaxShift);
  if (m_nLapMode < 0 || m_nLapMode > 3) m_nLapMode = LAP_NONE;
}

bool ImgShiftPrm::Load(CProfile& prof, const char* sect) {
  const std::string s = Section(prof, sect, "ImageShiftParam");
  ReadInt(prof, s, "Flag", m_nFlag);
  ReadReal(prof, s, "ShiftX", m_dShiftX);
  ReadReal(prof, s, "ShiftY", m_dShiftY);
  ReadInt(prof, s, "LapMode", m_nLapMode);
  Validate();
  return true;
}

bool ImgShiftPrm::Save(CProfile& prof, const char* sect) const {
  const std::string s = Section(prof, sect, "ImageShiftParam");
  prof.WriteInt(s, "Flag", m_nFlag);
  prof.WriteReal(s, "ShiftX", m_dShiftX);
  prof.WriteReal(s, "ShiftY", m_dShiftY);
  prof.WriteInt(s, "LapMode", m_nLapMode);
  return true;
}

// ---------------------------------------------------------------- TrsEdgCoExtPrm

void TrsEdgCoExtPrm::Init() {
  m_nExtPixNum = 1;
  m_bLoopLR = m_bLoopUD = 0;
}

void TrsEdgCoExtPrm::Validate() {
  if (m_nExtPixNum == 0) m_nExtPixNum = 1;
  // The dialog offers 1..4 and the whole image; anything else is shown, and runs, as the whole.
  if (m_nExtPixNum < -1 || m_nExtPixNum > 4) m_nExtPixNum = -1;
}

bool TrsEdgCoExtPrm::Load(CProfile& prof, const char* sect) {
  const std::string s = Section(prof, sect, "TrsEdgColExtParam");
  ReadInt(prof, s, "ExtPixNum", m_nExtPixNum);
  ReadInt(prof, s, "LoopLR", m_bLoopLR);
  ReadInt(prof, s, "LoopUD", m_bLoopUD);
  Validate();
  return true;
}

bool TrsEdgCoExtPrm::Save(CProfile& prof, const char* sect) const {
  const std::string s = Section(prof, sect, "TrsEdgColExtParam");
  prof.WriteInt(s, "ExtPixNum", m_nExtPixNum);
  prof.WriteInt(s, "LoopLR", m_bLoopLR);
  prof.WriteInt(s, "LoopUD", m_bLoopUD);
  return true;
}

// ---------------------------------------------------------------- UniTrsColPrm

void UniTrsColPrm::Init() {
  m_nFlag = UNIF_ZERO_ALPHA;
  m_dwUnifyCol = RgbaToU32(RGBA{255, 0, 255, 255});
  m_nTrsAlphVal = 0;
}

void UniTrsColPrm::Validate() { m_nTrsAlphVal = ClampInt(m_nTrsAlphVal, 0, 255); }

bool UniTrsColPrm::Load(CProfile& prof, const char* sect) {
  const std::string s = Section(prof, sect, "UniTrsColParam");
  ReadInt(prof, s, "Flag", m_nFlag);
  ReadU32(prof, s, "UnifyCol", m_dwUnifyCol);
  ReadInt(prof, s, "TrsAlphVal", m_nTrsAlphVal);
  Validate();
  return true;
}

bool UniTrsColPrm::Save(CProfile& prof, const char* sect) const {
  const std::string s = Section(prof, sect, "UniTrsColParam");
  prof.WriteInt(s, "Flag", m_nFlag);
  prof.WriteInt(s, "UnifyCol", int32_t(m_dwUnifyCol));
  prof.WriteInt(s, "TrsAlphVal", m_nTrsAlphVal);
  return true;
}

// ---------------------------------------------------------------- ChromaKeyPrm

void ChromaKeyPrm::Init() {
  m_nFlag = CKF_KEEP_ALPHA | CKF_AUTO_PEN | CKF_PREVIEW;
  m_dwKeyCol = RgbaToU32(RGBA{0, 0, 255, 255});
  m_nKeyType = 0;
  m_nChromaLev = m_nChrSoftLev = m_nAchromaLev = m_nAchSoftLev = m_nColCanLev = 50;
}

void ChromaKeyPrm::Validate() {
  if (m_nKeyType < 0 || m_nKeyType > 1) m_nKeyType = 0;
  m_nChromaLev = ClampInt(m_nChromaLev, 0, 100);
  m_nChrSoftLev = ClampInt(m_nChrSoftLev, 0, 100);
  m_nAchromaLev = ClampInt(m_nAchromaLev, 0, 100);
  m_nAchSoftLev = ClampInt(m_nAchSoftLev, 0, 100);
  m_nColCanLev = ClampInt(m_nColCanLev, 0, 100);
}

bool ChromaKeyPrm::Load(CProfile& prof, const char* sect) {
  const std::string s = Section(prof, sect, "ChromakeyParam");
  ReadInt(prof, s, "Flag", m_nFlag);
  ReadU32(prof, s, "KeyCol", m_dwKeyCol);
  ReadInt(prof, s, "KeyType", m_nKeyType);
  ReadInt(prof, s, "ChromaLev", m_nChromaLev);
  ReadInt(prof, s, "ChrSoftLev", m_nChrSoftLev);
  ReadInt(prof, s, "AchromaLev", m_nAchromaLev);
  ReadInt(prof, s, "AchSoftLev", m_nAchSoftLev);
  ReadInt(prof, s, "ColCanLev", m_nColCanLev);
  Validate();
  return true;
}

bool ChromaKeyPrm::Save(CProfile& prof, const char* sect) const {
  const std::string s = Section(prof, sect, "ChromakeyParam");
  prof.WriteInt(s, "Flag", m_nFlag);
  prof.WriteInt(s, "KeyCol", int32_t(m_dwKeyCol));
  prof.WriteInt(s, "KeyType", m_nKeyType);
  prof.WriteInt(s, "ChromaLev", m_nChromaLev);
  prof.WriteInt(s, "ChrSoftLev", m_nChrSoftLev);
  prof.WriteInt(s, "AchromaLev", m_nAchromaLev);
  prof.WriteInt(s, "AchSoftLev", m_nAchSoftLev);
  prof.WriteInt(s, "ColCanLev", m_nColCanLev);
  return true;
}

// ---------------------------------------------------------------- ToneAdjPrm

void ToneAdjPrm::Init() { m_nAdjH = m_nAdjS = m_nAdjV = 0; }

void ToneAdjPrm::Validate() {
  m_nAdjH = ClampInt(m_nAdjH, -180, 180);
  m_nAdjS = ClampInt(m_nAdjS, -100, 100);
  m_nAdjV = ClampInt(m_nAdjV, -100, 100);
}

bool ToneAdjPrm::Load(CProfile& prof, const char* sect) {
  const std::string s = Section(prof, sect, "ToneAdjustParam");
  ReadInt(prof, s, "AdjH", m_nAdjH);
  ReadInt(prof, s, "AdjS", m_nAdjS);
  ReadInt(prof, s, "AdjV", m_nAdjV);
  Validate();
  return true;
}

bool ToneAdjPrm::Save(CProfile& prof, const char* sect) const {
  const std::string s = Section(prof, sect, "ToneAdjustParam");
  prof.WriteInt(s, "AdjH", m_nAdjH);
  prof.WriteInt(s, "AdjS", m_nAdjS);
  prof.WriteInt(s, "AdjV", m_nAdjV);
  return true;
}

// ---------------------------------------------------------------- SwizzlePrm

void SwizzlePrm::Init() {
  for (int i = 0; i < 4; ++i) m_bySrc[i] = uint8_t(i);
}

void SwizzlePrm::Validate() {
  for (int i = 0; i < 4; ++i)
    if (m_bySrc[i] > 3) m_bySrc[i] = uint8_t(i);
}

int32_t SwizzlePrm::Pattern() const {
  return int32_t(uint32_t(m_bySrc[0]) | (uint32_t(m_bySrc[1]) << 8) | (uint32_t(m_bySrc[2]) << 16) |
                 (uint32_t(m_bySrc[3]) << 24));
}

void SwizzlePrm::SetPattern(int32_t pattern) {
  for (int i = 0; i < 4; ++i) m_bySrc[i] = uint8_t(uint32_t(pattern) >> (8 * i));
}

bool SwizzlePrm::Load(CProfile& prof, const char* sect) {
  const std::string s = Section(prof, sect, "SwizzleParam");
  SetPattern(prof.GetInt(s, "Pattern", Pattern()));
  Validate();
  return true;
}

bool SwizzlePrm::Save(CProfile& prof, const char* sect) const {
  const std::string s = Section(prof, sect, "SwizzleParam");
  prof.WriteInt(s, "Pattern", Pattern());
  return true;
}
