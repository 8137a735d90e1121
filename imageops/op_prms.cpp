// The operation parameter records: defaults, repair rules, settings keys and size helpers.
#include "imageops/op_prms.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <string>

#include "settings/profile.h"

namespace {

// Parent name passed to MakeSection for the section of each record.
constexpr const char* kAppParent = "Settings";

// Load and Save of a record build their section from the same three arguments, so both address the
// same keys.
std::string Section(const CProfile& prof, const char* sect, const char* name) {
  return prof.MakeSection(sect, kAppParent, nullptr, name);
}

// The field's current value is the default, so a key that is not stored leaves the field
// unchanged.
void ReadInt(const CProfile& prof, const std::string& s, const char* key, int32_t& v) {
  v = prof.GetInt(s, key, v);
}

// Unsigned fields round-trip through int32_t bits. For example, 0xFF000000 is stored as -16777216
// and read back as the same bits.
void ReadU32(const CProfile& prof, const std::string& s, const char* key, uint32_t& v) {
  v = uint32_t(prof.GetInt(s, key, int32_t(v)));
}

// A stored real that is not finite is refused: the field keeps its value.
void ReadReal(const CProfile& prof, const std::string& s, const char* key, double& v) {
  const double r = prof.GetReal(s, key, v);
  if (std::isfinite(r)) v = r;
}

// Reads through a double copy, so a value that fails either the finiteness test or the range test
// leaves the float field untouched.
void ReadFloat(const CProfile& prof, const std::string& s, const char* key, float& v) {
  double d = v;
  ReadReal(prof, s, key, d);
  // Beyond the float range the value is refused as well.
  if (std::fabs(d) <= 3.0e38) v = float(d);
}

// One stored key of a record and the field it holds: a whole number, an unsigned one (kept as
// its signed bits), a float or a double.
template <class T>
struct PrmKey {
  const char* key;
  // Each constructor sets the key and exactly one member pointer, leaving the other three null.
  // LoadKeys and SaveKeys test all four, so each entry causes one read or write of its own type.
  int32_t T::*i = nullptr;
  uint32_t T::*u = nullptr;
  float T::*f = nullptr;
  double T::*d = nullptr;
  constexpr PrmKey(const char* k, int32_t T::*m) : key(k), i(m) {}
  constexpr PrmKey(const char* k, uint32_t T::*m) : key(k), u(m) {}
  constexpr PrmKey(const char* k, float T::*m) : key(k), f(m) {}
  constexpr PrmKey(const char* k, double T::*m) : key(k), d(m) {}
};

// Reads every key of the record's section (a missing key keeps the field), then repairs it.
template <class T, size_t N>
bool LoadKeys(CProfile& prof, const char* sect, const char* name, T& rec, const PrmKey<T> (&keys)[N]) {
  const std::string s = Section(prof, sect, name);
  for (const PrmKey<T>& k : keys) {
    if (k.i) ReadInt(prof, s, k.key, rec.*k.i);
    if (k.u) ReadU32(prof, s, k.key, rec.*k.u);
    if (k.f) ReadFloat(prof, s, k.key, rec.*k.f);
    if (k.d) ReadReal(prof, s, k.key, rec.*k.d);
  }
  // Repairs run only after every key is read, so out-of-range stored values never leave Load. The
  // result is true whatever was stored.
  rec.Validate();
  return true;
}

// Writes the same table without validating. Float and double fields both go through WriteReal, and
// unsigned fields go through WriteInt as their signed bits.
template <class T, size_t N>
bool SaveKeys(CProfile& prof, const char* sect, const char* name, const T& rec, const PrmKey<T> (&keys)[N]) {
  const std::string s = Section(prof, sect, name);
  for (const PrmKey<T>& k : keys) {
    if (k.i) prof.WriteInt(s, k.key, rec.*k.i);
    if (k.u) prof.WriteInt(s, k.key, int32_t(rec.*k.u));
    if (k.f) prof.WriteReal(s, k.key, rec.*k.f);
    if (k.d) prof.WriteReal(s, k.key, rec.*k.d);
  }
  return true;
}

// std::clamp needs lo <= hi, which every call in this file keeps.
int32_t ClampInt(int32_t v, int32_t lo, int32_t hi) { return std::clamp(v, lo, hi); }

// Percent fields: negative or not a number gives 0 (an infinity too), above the edit's limit
// the limit.
float RepairPercent(float v) {
  if (!std::isfinite(v) || v < 0.0f) return 0.0f;
  return std::min(v, float(kMaxOpSize));
}

// A non-finite value gives 0 even when 0 lies outside lo..hi; other values are clamped. For
// example, NaN with ±9999 gives 0, and 12000 gives 9999.
double RepairReal(double v, double lo, double hi) {
  if (!std::isfinite(v)) return 0.0;
  return std::clamp(v, lo, hi);
}

// Accepts 0 through 4, so Lanczos3 passes.
bool IsMethod(int32_t v) { return v >= ITP_NEAREST && v <= ITP_AREA; }

// Step 6 of the size rule: a side of 0 or less becomes 1 and clears the flag; above the
// maximum it becomes the maximum.
int RepairSide(long double v, bool& ok) {
  // The negated test also sends NaN to 1. Sides in range are truncated: 12.7 becomes 12, and 12000
  // becomes 9999 with ok kept.
  if (!(v > 0.0L)) {
    ok = false;
    return 1;
  }
  if (v > kMaxOpSize) return kMaxOpSize;
  return int(v);
}

// Works in long double from the current size w x h. Absolute mode replaces it, scale multiplies by
// percent/100 and rounds half up, relative adds the change, and any other mode keeps w x h. Both
// sides then share s.ok through RepairSide, so one bad side clears it for the pair.
OpSize CommonSize(int mode, int w, int h, int absW, int absH, float sclW, float sclH, int relW, int relH) {
  OpSize s;
  long double nw = w, nh = h;
  switch (mode) {
    case SIZE_ABS: nw = absW, nh = absH; break;
    case SIZE_SCALE:
      // Example: w 200 at 150 % gives about 300.0 plus 0.5, which truncates to 300.
      nw = std::trunc((long double)w * sclW * (long double)0.01f + 0.5L);
      nh = std::trunc((long double)h * sclH * (long double)0.01f + 0.5L);
      break;
    // Example: w 100 with relW -150 gives -50, which RepairSide turns into 1 with ok false.
    case SIZE_REL: nw = (long double)w + relW, nh = (long double)h + relH; break;
    default: break;
  }
  s.width = RepairSide(nw, s.ok);
  s.height = RepairSide(nh, s.ok);
  return s;
}

// The stored keys of each record, in their file order.
const PrmKey<ScalingPrm> kScalingPrmKeys[] = {{"Flag", &ScalingPrm::m_nFlag},
                                              {"SizeType", &ScalingPrm::m_nSizeType},
                                              {"SizeAbsW", &ScalingPrm::m_nSizeAbsW},
                                              {"SizeAbsH", &ScalingPrm::m_nSizeAbsH},
                                              {"SizeSclW", &ScalingPrm::m_fSizeSclW},
                                              {"SizeSclH", &ScalingPrm::m_fSizeSclH},
                                              {"SizeRelW", &ScalingPrm::m_nSizeRelW},
                                              {"SizeRelH", &ScalingPrm::m_nSizeRelH},
                                              {"SizeAreaW", &ScalingPrm::m_nSizeAreaW},
                                              {"SizeAreaH", &ScalingPrm::m_nSizeAreaH},
                                              {"ItpTypeNorm", &ScalingPrm::m_nItpTypeNorm},
                                              {"ItpTypeMin", &ScalingPrm::m_nItpTypeMin}};

// The mode-3 pair is stored under SizeMaxW and SizeMaxH here, while scaling stores its pair under
// SizeAreaW and SizeAreaH.
const PrmKey<ImgSizePrm> kImgSizePrmKeys[] = {{"Flag", &ImgSizePrm::m_nFlag},
                                              {"SizeType", &ImgSizePrm::m_nSizeType},
                                              {"SizeAbsW", &ImgSizePrm::m_nSizeAbsW},
                                              {"SizeAbsH", &ImgSizePrm::m_nSizeAbsH},
                                              {"SizeSclW", &ImgSizePrm::m_fSizeSclW},
                                              {"SizeSclH", &ImgSizePrm::m_fSizeSclH},
                                              {"SizeRelW", &ImgSizePrm::m_nSizeRelW},
                                              {"SizeRelH", &ImgSizePrm::m_nSizeRelH},
                                              {"SizeMaxW", &ImgSizePrm::m_nSizeMaxW},
                                              {"SizeMaxH", &ImgSizePrm::m_nSizeMaxH},
                                              {"LayoutType", &ImgSizePrm::m_nLayoutType},
                                              {"LapMode", &ImgSizePrm::m_nLapMode}};

const PrmKey<ImgRotPrm> kImgRotPrmKeys[] = {{"Flag", &ImgRotPrm::m_nFlag},
                                            {"DirType", &ImgRotPrm::m_nDirType},
                                            {"Angle", &ImgRotPrm::m_dAngle},
                                            {"LapMode", &ImgRotPrm::m_nLapMode}};

const PrmKey<ImgShiftPrm> kImgShiftPrmKeys[] = {{"Flag", &ImgShiftPrm::m_nFlag},
                                                {"ShiftX", &ImgShiftPrm::m_dShiftX},
                                                {"ShiftY", &ImgShiftPrm::m_dShiftY},
                                                {"LapMode", &ImgShiftPrm::m_nLapMode}};

const PrmKey<TrsEdgCoExtPrm> kTrsEdgCoExtPrmKeys[] = {{"ExtPixNum", &TrsEdgCoExtPrm::m_nExtPixNum},
                                                      {"LoopLR", &TrsEdgCoExtPrm::m_bLoopLR},
                                                      {"LoopUD", &TrsEdgCoExtPrm::m_bLoopUD}};

// UnifyCol selects the uint32_t constructor, so the colour is stored as signed bits.
const PrmKey<UniTrsColPrm> kUniTrsColPrmKeys[] = {{"Flag", &UniTrsColPrm::m_nFlag},
                                                  {"UnifyCol", &UniTrsColPrm::m_dwUnifyCol},
                                                  {"TrsAlphVal", &UniTrsColPrm::m_nTrsAlphVal}};

const PrmKey<ChromaKeyPrm> kChromaKeyPrmKeys[] = {{"Flag", &ChromaKeyPrm::m_nFlag},
                                                  {"KeyCol", &ChromaKeyPrm::m_dwKeyCol},
                                                  {"KeyType", &ChromaKeyPrm::m_nKeyType},
                                                  {"ChromaLev", &ChromaKeyPrm::m_nChromaLev},
                                                  {"ChrSoftLev", &ChromaKeyPrm::m_nChrSoftLev},
                                                  {"AchromaLev", &ChromaKeyPrm::m_nAchromaLev},
                                                  {"AchSoftLev", &ChromaKeyPrm::m_nAchSoftLev},
                                                  {"ColCanLev", &ChromaKeyPrm::m_nColCanLev}};

const PrmKey<ToneAdjPrm> kToneAdjPrmKeys[] = {
    {"AdjH", &ToneAdjPrm::m_nAdjH}, {"AdjS", &ToneAdjPrm::m_nAdjS}, {"AdjV", &ToneAdjPrm::m_nAdjV}};

}  // namespace

// ---------------------------------------------------------------- ScalingPrm

void ScalingPrm::Init() {
  // The constructor calls Init, so a fresh record starts at absolute 256 x 256, 100 % and bicubic
  // for both methods. Every one of these already passes Validate.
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
  // A size type outside 0..3 falls back to absolute. m_nFlag is never repaired, so any stored bit
  // pattern survives Load.
  if (m_nSizeType < 0 || m_nSizeType > 3) m_nSizeType = SIZE_ABS;
  m_nSizeAbsW = ClampInt(m_nSizeAbsW, 1, kMaxOpSize);
  m_nSizeAbsH = ClampInt(m_nSizeAbsH, 1, kMaxOpSize);
  // Example: -5 % gives 0 and 20000 % gives 9999. A 0 % scale is left for CalcSize, where it gives
  // sides of 1 with ok false.
  m_fSizeSclW = RepairPercent(m_fSizeSclW);
  m_fSizeSclH = RepairPercent(m_fSizeSclH);
  // Changes may be negative down to -9999. A result of 0 or less is caught in CalcSize, not here.
  m_nSizeRelW = ClampInt(m_nSizeRelW, -kMaxOpSize, kMaxOpSize);
  m_nSizeRelH = ClampInt(m_nSizeRelH, -kMaxOpSize, kMaxOpSize);
  m_nSizeAreaW = ClampInt(m_nSizeAreaW, 1, kMaxOpSize);
  m_nSizeAreaH = ClampInt(m_nSizeAreaH, 1, kMaxOpSize);
  // Known methods are kept, "Lanczos3" too: it has no engine, and a scaling with it fails as
  // unsupported rather than running another method. Unknown values become bicubic.
  if (!IsMethod(m_nItpTypeNorm)) m_nItpTypeNorm = ITP_BICUBIC;
  if (!IsMethod(m_nItpTypeMin)) m_nItpTypeMin = ITP_BICUBIC;
}

bool ScalingPrm::Load(CProfile& prof, const char* sect) {
  return LoadKeys(prof, sect, "ImageScalingParam", *this, kScalingPrmKeys);
}

bool ScalingPrm::Save(CProfile& prof, const char* sect) const {
  return SaveKeys(prof, sect, "ImageScalingParam", *this, kScalingPrmKeys);
}

OpSize ScalingPrm::CalcSize(int width, int height) const {
  // Modes other than area go through CommonSize. Area mode fits the whole image inside
  // m_nSizeAreaW x m_nSizeAreaH with its ratio kept, enlarging or shrinking as needed.
  if (m_nSizeType != SIZE_AREA)
    return CommonSize(m_nSizeType, width, height, m_nSizeAbsW, m_nSizeAbsH, m_fSizeSclW, m_fSizeSclH,
                      m_nSizeRelW, m_nSizeRelH);
  OpSize s;
  // A zero side gives a ratio of 0, which wins the min below and makes both sides 1 with ok false.
  const double rw = width != 0 ? double(m_nSizeAreaW) / width : 0.0;
  const double rh = height != 0 ? double(m_nSizeAreaH) / height : 0.0;
  // The smaller ratio keeps both sides inside the area. Example: 800x600 into 256x256 gives ratios
  // 0.32 and about 0.427, so r is 0.32 and the result is 256x192.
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
  // Layout 4 is the middle cell of the 3x3 grid in CalcOffset, at column 1, row 1.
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
  // A layout outside 0..8 falls back to 4, and a wrap mode outside 0..3 falls back to none.
  // m_nFlag is kept as loaded.
  if (m_nLayoutType < 0 || m_nLayoutType > 8) m_nLayoutType = 4;
  if (m_nLapMode < 0 || m_nLapMode > 3) m_nLapMode = LAP_NONE;
}

bool ImgSizePrm::Load(CProfile& prof, const char* sect) {
  return LoadKeys(prof, sect, "ImageSizeParam", *this, kImgSizePrmKeys);
}

bool ImgSizePrm::Save(CProfile& prof, const char* sect) const {
  return SaveKeys(prof, sect, "ImageSizeParam", *this, kImgSizePrmKeys);
}

OpSize ImgSizePrm::CalcSize(int width, int height) const {
  if (m_nSizeType != SIZE_AREA)
    return CommonSize(m_nSizeType, width, height, m_nSizeAbsW, m_nSizeAbsH, m_fSizeSclW, m_fSizeSclH,
                      m_nSizeRelW, m_nSizeRelH);
  // Maximum mode only shrinks: each side is the smaller of the image side and its limit. For
  // example, 300x100 with a 256x256 maximum gives 256x100, and a side of 0 still becomes 1 with ok
  // false.
  OpSize s;
  s.width = RepairSide(std::min(width, m_nSizeMaxW), s.ok);
  s.height = RepairSide(std::min(height, m_nSizeMaxH), s.ok);
  return s;
}

bool ImgSizePrm::CalcOffset(int width, int height, int& offX, int& offY) const {
  const OpSize s = CalcSize(width, height);
  // dx and dy are negative when the canvas shrinks, so the old corner can land left of or above
  // the new one.
  const int dx = s.width - width, dy = s.height - height;
  // Re-checks the layout so that an unvalidated record still maps onto the 3x3 grid. The column is
  // layout % 3 and the row is layout / 3.
  const int layout = (m_nLayoutType >= 0 && m_nLayoutType <= 8) ? m_nLayoutType : 4;
  const int col = layout % 3, row = layout / 3;
  // Example: layout 4 widening 100 to 256 gives dx 156 and offX 78. Shrinking 301 to 256 gives dx
  // -45 and offX -22, because integer division truncates toward zero.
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
  // Only the magnitude is stored: -30 becomes 30, so direction lives in m_nDirType alone. NaN
  // becomes 0, and values above 9999 become 9999.
  m_dAngle = RepairReal(std::fabs(m_dAngle), 0.0, kMaxAngle);
  if (m_nLapMode < 0 || m_nLapMode > 3) m_nLapMode = LAP_NONE;
}

bool ImgRotPrm::Load(CProfile& prof, const char* sect) {
  return LoadKeys(prof, sect, "ImageRotateParam", *this, kImgRotPrmKeys);
}

bool ImgRotPrm::Save(CProfile& prof, const char* sect) const {
  return SaveKeys(prof, sect, "ImageRotateParam", *this, kImgRotPrmKeys);
}

double ImgRotPrm::EffectiveAngle() const {
  if (!std::isfinite(m_dAngle)) return 0.0;
  // Reduces the magnitude into 0..360 and negates it for direction 1. Example: 450 gives 90, or
  // -90 with direction 1. The a != 0 test keeps a zero angle from becoming -0.0.
  const double a = std::fmod(std::fabs(m_dAngle), 360.0);
  return (m_nDirType == 1 && a != 0.0) ? -a : a;
}

OpSize ImgRotPrm::RotatedSize(int width, int height) const {
  // Converts the degrees to radians for cos and sin.
  const double t = EffectiveAngle() * 0.017453292519943295;
  const double c = std::cos(t), s = std::sin(t);
  const double hx = width / 2.0, hy = height / 2.0;
  double minX = 0, maxX = 0, minY = 0, maxY = 0;
  // These are the four corners relative to the centre. Each is rotated and the extremes are
  // collected, so the box width is maxX - minX.
  const double cx[4] = {-hx, hx, -hx, hx}, cy[4] = {-hy, -hy, hy, hy};
  for (int i = 0; i < 4; ++i) {
    const double x = cx[i] * c - cy[i] * s, y = cy[i] * c + cx[i] * s;
    // i == 0 seeds the extremes from the first corner, so the zero starting values never take
    // part.
    if (i == 0 || x < minX) minX = x;
    if (i == 0 || x > maxX) maxX = x;
    if (i == 0 || y < minY) minY = y;
    if (i == 0 || y > maxY) maxY = y;
  }
  OpSize r;
  // Sizes here come from images within the model's limits; the clamp only guards the cast.
  r.width = int(std::clamp(std::trunc(maxX - minX + 0.5), 0.0, 1.0e9));
  r.height = int(std::clamp(std::trunc(maxY - minY + 0.5), 0.0, 1.0e9));
  // Example: 100x50 at 90 degrees rounds half up to 50x100 despite the tiny cosine residue. ok is
  // false when either side rounds to 0, as for a 0-wide picture at angle 0.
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
  // Shifts may be fractional and negative within ±9999, and a non-finite shift becomes 0.
  m_dShiftX = RepairReal(m_dShiftX, -kMaxShift, kMaxShift);
  m_dShiftY = RepairReal(m_dShiftY, -kMaxShift, kMaxShift);
  if (m_nLapMode < 0 || m_nLapMode > 3) m_nLapMode = LAP_NONE;
}

bool ImgShiftPrm::Load(CProfile& prof, const char* sect) {
  return LoadKeys(prof, sect, "ImageShiftParam", *this, kImgShiftPrmKeys);
}

bool ImgShiftPrm::Save(CProfile& prof, const char* sect) const {
  return SaveKeys(prof, sect, "ImageShiftParam", *this, kImgShiftPrmKeys);
}

// ---------------------------------------------------------------- TrsEdgCoExtPrm

void TrsEdgCoExtPrm::Init() {
  m_nExtPixNum = 1;
  m_bLoopLR = m_bLoopUD = 0;
}

void TrsEdgCoExtPrm::Validate() {
  // Zero becomes one pass before the range check, and -1 and 1..4 pass unchanged. Example: 0 gives
  // 1, while 7 and -3 both give -1.
  if (m_nExtPixNum == 0) m_nExtPixNum = 1;
  // The dialog offers 1..4 and the whole image; anything else is shown, and runs, as the whole.
  if (m_nExtPixNum < -1 || m_nExtPixNum > 4) m_nExtPixNum = -1;
}

bool TrsEdgCoExtPrm::Load(CProfile& prof, const char* sect) {
  return LoadKeys(prof, sect, "TrsEdgColExtParam", *this, kTrsEdgCoExtPrmKeys);
}

bool TrsEdgCoExtPrm::Save(CProfile& prof, const char* sect) const {
  return SaveKeys(prof, sect, "TrsEdgColExtParam", *this, kTrsEdgCoExtPrmKeys);
}

// ---------------------------------------------------------------- UniTrsColPrm

void UniTrsColPrm::Init() {
  m_nFlag = UNIF_ZERO_ALPHA;
  m_dwUnifyCol = RgbaToU32(RGBA{255, 0, 255, 255});
  m_nTrsAlphVal = 0;
}

// Only the alpha threshold is repaired; the flags and the colour keep any stored bits.
void UniTrsColPrm::Validate() { m_nTrsAlphVal = ClampInt(m_nTrsAlphVal, 0, 255); }

bool UniTrsColPrm::Load(CProfile& prof, const char* sect) {
  return LoadKeys(prof, sect, "UniTrsColParam", *this, kUniTrsColPrmKeys);
}

bool UniTrsColPrm::Save(CProfile& prof, const char* sect) const {
  return SaveKeys(prof, sect, "UniTrsColParam", *this, kUniTrsColPrmKeys);
}

// ---------------------------------------------------------------- ChromaKeyPrm

void ChromaKeyPrm::Init() {
  m_nFlag = CKF_KEEP_ALPHA | CKF_AUTO_PEN | CKF_PREVIEW;
  m_dwKeyCol = RgbaToU32(RGBA{0, 0, 255, 255});
  m_nKeyType = 0;
  m_nChromaLev = m_nChrSoftLev = m_nAchromaLev = m_nAchSoftLev = m_nColCanLev = 50;
}

void ChromaKeyPrm::Validate() {
  // A key type outside 0..1 falls back to chroma key. Each of the five levels is clamped to
  // 0..100, and the flags and key colour are kept.
  if (m_nKeyType < 0 || m_nKeyType > 1) m_nKeyType = 0;
  m_nChromaLev = ClampInt(m_nChromaLev, 0, 100);
  m_nChrSoftLev = ClampInt(m_nChrSoftLev, 0, 100);
  m_nAchromaLev = ClampInt(m_nAchromaLev, 0, 100);
  m_nAchSoftLev = ClampInt(m_nAchSoftLev, 0, 100);
  m_nColCanLev = ClampInt(m_nColCanLev, 0, 100);
}

bool ChromaKeyPrm::Load(CProfile& prof, const char* sect) {
  return LoadKeys(prof, sect, "ChromakeyParam", *this, kChromaKeyPrmKeys);
}

bool ChromaKeyPrm::Save(CProfile& prof, const char* sect) const {
  return SaveKeys(prof, sect, "ChromakeyParam", *this, kChromaKeyPrmKeys);
}

// ---------------------------------------------------------------- ToneAdjPrm

void ToneAdjPrm::Init() { m_nAdjH = m_nAdjS = m_nAdjV = 0; }

void ToneAdjPrm::Validate() {
  // The hue change spans -180..180, while saturation and value span -100..100.
  m_nAdjH = ClampInt(m_nAdjH, -180, 180);
  m_nAdjS = ClampInt(m_nAdjS, -100, 100);
  m_nAdjV = ClampInt(m_nAdjV, -100, 100);
}

bool ToneAdjPrm::Load(CProfile& prof, const char* sect) {
  return LoadKeys(prof, sect, "ToneAdjustParam", *this, kToneAdjPrmKeys);
}

bool ToneAdjPrm::Save(CProfile& prof, const char* sect) const {
  return SaveKeys(prof, sect, "ToneAdjustParam", *this, kToneAdjPrmKeys);
}

// ---------------------------------------------------------------- SwizzlePrm

void SwizzlePrm::Init() {
  // The default is the identity mapping, in which each channel takes its own value.
  for (int i = 0; i < 4; ++i) m_bySrc[i] = uint8_t(i);
}

void SwizzlePrm::Validate() {
  // Only entries above 3 change, each falling back to its own index. For example, {2,9,0,3}
  // becomes {2,1,0,3}.
  for (int i = 0; i < 4; ++i)
    if (m_bySrc[i] > 3) m_bySrc[i] = uint8_t(i);
}

int32_t SwizzlePrm::Pattern() const {
  // Source i goes into byte i, lowest byte first, so {2,1,0,3} packs to 0x03000102.
  return int32_t(uint32_t(m_bySrc[0]) | (uint32_t(m_bySrc[1]) << 8) | (uint32_t(m_bySrc[2]) << 16) |
                 (uint32_t(m_bySrc[3]) << 24));
}

void SwizzlePrm::SetPattern(int32_t pattern) {
  // This is the reverse of Pattern: byte i of the pattern becomes source i with no range check.
  // Load runs Validate right after it.
  for (int i = 0; i < 4; ++i) m_bySrc[i] = uint8_t(uint32_t(pattern) >> (8 * i));
}

bool SwizzlePrm::Load(CProfile& prof, const char* sect) {
  const std::string s = Section(prof, sect, "SwizzleParam");
  // The current pattern is the default, so a missing key keeps the mapping. Bytes above 3 in a
  // stored value are reset by the Validate that follows.
  SetPattern(prof.GetInt(s, "Pattern", Pattern()));
  Validate();
  return true;
}

bool SwizzlePrm::Save(CProfile& prof, const char* sect) const {
  const std::string s = Section(prof, sect, "SwizzleParam");
  prof.WriteInt(s, "Pattern", Pattern());
  return true;
}

double AspectPartner(int sizeType, bool widthGiven, double value, double other, int curW, int curH) {
  // A percentage is shared unchanged, and this test comes before the empty-image test, so scale
  // mode answers even for a 0 x 0 image.
  if (sizeType == SIZE_SCALE) return value;
  if (curW <= 0 || curH <= 0) return other;
  // a is the current side of the edited dimension and b the other side, so the ratio b / a maps
  // the given value onto the partner.
  const double a = widthGiven ? curW : curH;
  const double b = widthGiven ? curH : curW;
  // Example: for 800x600 with a width of 400, 400*600/800 gives 300. The result is held to
  // 1..9999.
  if (sizeType == SIZE_ABS) return std::min(double(kMaxOpSize), std::max(1.0, std::trunc(value * b / a + 0.5)));
  // The change is applied to the given side, the other side is scaled to match, and its current
  // size is subtracted. Example: 800x600 with a width change of +100 gives trunc(900*600/800 +
  // 0.5) - 600 = 75.
  if (sizeType == SIZE_REL) return std::trunc((a + value) * b / a + 0.5) - b;
  return other;
}
