// The parameter records of the image operations: scaling, canvas size, rotation, shift, edge
// colour extension, transparent colour unification, chroma key, tone adjustment and swizzle.
//
// Each record loads and saves itself in one settings section (under "Settings" in the user's
// store), repairs every field on load and in Validate (fields are clamped to what their dialog
// allows; reals that are not finite are refused), and describes itself for the batch list.
#pragma once

#include <cstdint>
#include <string>

#include "model/rgba.h"
#include "settings/cmd_stg.h"

// Interpolation methods of ScalingPrm.
enum : int32_t {
  ITP_NEAREST = 0,
  ITP_BILINEAR = 1,
  ITP_BICUBIC = 2,
  ITP_LANCZOS3 = 3,  // named only: no engine
  ITP_AREA = 4,
};

// Wrap modes ("LapMode").
enum : int32_t {
  LAP_NONE = 0,
  LAP_REPEAT = 1,
  LAP_MIRROR = 2,
  LAP_CLAMP = 3,
};

// Size modes ("SizeType").
enum : int32_t {
  SIZE_ABS = 0,
  SIZE_SCALE = 1,
  SIZE_REL = 2,
  SIZE_AREA = 3,  // ScalingPrm: fit into an area; ImgSizePrm: maximum size
};

// ScalingPrm flag bits.
enum : int32_t {
  SCLF_KEEP_ASPECT = 0x01,
  SCLF_MIN_METHOD = 0x02,
  SCLF_SEPARATE = 0x04,
  SCLF_LOOP_LR = 0x08,
  SCLF_LOOP_UD = 0x10,
};

// ImgRotPrm flag bits.
enum : int32_t {
  ROTF_RESIZE = 0x01,
  ROTF_ANTIALIAS = 0x02,
  ROTF_SEPARATE = 0x04,
};

// UniTrsColPrm flag bits.
enum : int32_t {
  UNIF_THRESHOLD = 0x01,
  UNIF_ZERO_ALPHA = 0x02,
};

// ChromaKeyPrm flag bits.
enum : int32_t {
  CKF_KEEP_ALPHA = 0x001,
  CKF_INHERIT = 0x002,
  CKF_AUTO_PEN = 0x400,
  CKF_PREVIEW = 0x800,
};

// The largest width or height a size helper produces, and the limits of the dialogs' edits.
inline constexpr int kMaxOpSize = 9999;
inline constexpr double kMaxShift = 9999.0;
inline constexpr double kMaxAngle = 9999.0;

// Display names; empty text for a value out of range.
const char* InterpolationName(int value);
const char* WrapModeName(int value);
// imageSize selects the names of ImgSizePrm (mode 3 is "maximum size" there).
const char* SizeModeName(int value, bool imageSize);
const char* LayoutName(int value);

// With the aspect ratio kept, the value of the other edit of a size mode when one edit holds
// `value` (`widthGiven`: the width edit) for an image of curW x curH: a percentage is shared, a
// pixel size or a change follows the image's ratio (rounded). Area and maximum modes, and an
// empty image, leave `other` as it is.
double AspectPartner(int sizeType, bool widthGiven, double value, double other, int curW, int curH);

struct OpSize {
  int width = 0;
  int height = 0;
  bool ok = true;
  friend bool operator==(const OpSize&, const OpSize&) = default;
};

class ScalingPrm : public CCmdStg {
 public:
  int32_t m_nFlag;
  int32_t m_nSizeType;
  int32_t m_nSizeAbsW, m_nSizeAbsH;
  float m_fSizeSclW, m_fSizeSclH;
  int32_t m_nSizeRelW, m_nSizeRelH;
  int32_t m_nSizeAreaW, m_nSizeAreaH;
  int32_t m_nItpTypeNorm;
  int32_t m_nItpTypeMin;

  ScalingPrm() { ScalingPrm::Init(); }
  void Init() override;
  void Validate() override;
  bool Load(CProfile& prof, const char* sect) override;
  bool Save(CProfile& prof, const char* sect) const override;
  std::string GetText() const override;
  OpSize CalcSize(int width, int height) const;
};

class ImgSizePrm : public CCmdStg {
 public:
  int32_t m_nFlag;
  int32_t m_nSizeType;
  int32_t m_nSizeAbsW, m_nSizeAbsH;
  float m_fSizeSclW, m_fSizeSclH;
  int32_t m_nSizeRelW, m_nSizeRelH;
  int32_t m_nSizeMaxW, m_nSizeMaxH;
  int32_t m_nLayoutType;
  int32_t m_nLapMode;

  ImgSizePrm() { ImgSizePrm::Init(); }
  void Init() override;
  void Validate() override;
  bool Load(CProfile& prof, const char* sect) override;
  bool Save(CProfile& prof, const char* sect) const override;
  std::string GetText() const override;
  OpSize CalcSize(int width, int height) const;
  // Where the old top-left corner lands on the new canvas; returns CalcSize's ok flag.
  bool CalcOffset(int width, int height, int& offX, int& offY) const;
};

class ImgRotPrm : public CCmdStg {
 public:
  int32_t m_nFlag;
  int32_t m_nDirType;  // 0 clockwise, 1 counter-clockwise
  double m_dAngle;
  int32_t m_nLapMode;

  ImgRotPrm() { ImgRotPrm::Init(); }
  void Init() override;
  void Validate() override;
  bool Load(CProfile& prof, const char* sect) override;
  bool Save(CProfile& prof, const char* sect) const override;
  std::string GetText() const override;
  // Signed degrees, positive clockwise on screen, in -360..360.
  double EffectiveAngle() const;
  // Bounding box of a width x height picture turned by EffectiveAngle.
  OpSize RotatedSize(int width, int height) const;
};

class ImgShiftPrm : public CCmdStg {
 public:
  int32_t m_nFlag;
  double m_dShiftX, m_dShiftY;
  int32_t m_nLapMode;

  ImgShiftPrm() { ImgShiftPrm::Init(); }
  void Init() override;
  void Validate() override;
  bool Load(CProfile& prof, const char* sect) override;
  bool Save(CProfile& prof, const char* sect) const override;
  std::string GetText() const override;
};

class TrsEdgCoExtPrm : public CCmdStg {
 public:
  int32_t m_nExtPixNum;  // passes, -1 the whole image
  int32_t m_bLoopLR;
  int32_t m_bLoopUD;

  TrsEdgCoExtPrm() { TrsEdgCoExtPrm::Init(); }
  void Init() override;
  void Validate() override;
  bool Load(CProfile& prof, const char* sect) override;
  bool Save(CProfile& prof, const char* sect) const override;
  std::string GetText() const override;
};

class UniTrsColPrm : public CCmdStg {
 public:
  int32_t m_nFlag;
  uint32_t m_dwUnifyCol;
  int32_t m_nTrsAlphVal;

  UniTrsColPrm() { UniTrsColPrm::Init(); }
  void Init() override;
  void Validate() override;
  bool Load(CProfile& prof, const char* sect) override;
  bool Save(CProfile& prof, const char* sect) const override;
  std::string GetText() const override;
};

class ChromaKeyPrm : public CCmdStg {
 public:
  int32_t m_nFlag;
  uint32_t m_dwKeyCol;
  int32_t m_nKeyType;  // 0 chroma key, 1 colour key
  int32_t m_nChromaLev;
  int32_t m_nChrSoftLev;
  int32_t m_nAchromaLev;
  int32_t m_nAchSoftLev;
  int32_t m_nColCanLev;

  ChromaKeyPrm() { ChromaKeyPrm::Init(); }
  void Init() override;
  void Validate() override;
  bool Load(CProfile& prof, const char* sect) override;
  bool Save(CProfile& prof, const char* sect) const override;
  std::string GetText() const override;
};

class ToneAdjPrm : public CCmdStg {
 public:
  int32_t m_nAdjH, m_nAdjS, m_nAdjV;

  ToneAdjPrm() { ToneAdjPrm::Init(); }
  void Init() override;
  void Validate() override;
  bool Load(CProfile& prof, const char* sect) override;
  bool Save(CProfile& prof, const char* sect) const override;
  std::string GetText() const override;
};

class SwizzlePrm : public CCmdStg {
 public:
  uint8_t m_bySrc[4];  // sources of red, green, blue, alpha: 0 red .. 3 alpha

  SwizzlePrm() { SwizzlePrm::Init(); }
  void Init() override;
  void Validate() override;
  bool Load(CProfile& prof, const char* sect) override;
  bool Save(CProfile& prof, const char* sect) const override;
  std::string GetText() const override;
  int32_t Pattern() const;
  void SetPattern(int32_t pattern);
};
