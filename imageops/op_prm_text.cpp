// Display names of the operation settings and the descriptions the batch list shows.
#include <cstdarg>
#include <cstdio>

#include "imageops/op_prms.h"

namespace {

// Formats into a 256-byte buffer, and vsnprintf cuts longer output to 255 bytes plus the
// terminator, so each line built with it stays within that length.
std::string Format(const char* fmt, ...) {
  char buf[256];
  va_list ap;
  va_start(ap, fmt);
  std::vsnprintf(buf, sizeof buf, fmt, ap);
  va_end(ap);
  return buf;
}

// This is the range check shared by the name functions: a negative value, or one at or past count,
// gives the empty string. For example, WrapModeName(4) with count 4 returns "".
const char* Pick(const char* const* names, int count, int value) {
  return value >= 0 && value < count ? names[value] : "";
}

// Red, green and blue are each written in decimal and as two hex digits, and the line ends in
// CRLF. Alpha is not shown.
std::string ColourLine(const char* head, uint32_t colour) {
  const RGBA c = U32ToRgba(colour);
  return Format("%s R:%d(%02X) G:%d(%02X) B:%d(%02X)\r\n", head, c.r, c.r, c.g, c.g, c.b, c.b);
}

// Pieces 1 and 2 shared by the scaling and canvas-size descriptions.
std::string SizeLines(int mode, bool imageSize, float sclW, float sclH, int w, int h) {
  // The first line is the mode name, and imageSize picks the canvas-size names. Only the scale
  // mode prints percentages. Mode 3 prints the pixel pair that the caller passed as w and h, which
  // is the area or maximum fields.
  std::string t = Format("%s\r\n", SizeModeName(mode, imageSize));
  if (mode == SIZE_SCALE)
    t += Format("幅   : %f %%\r\n高さ : %f %%\r\n", double(sclW), double(sclH));
  else
    t += Format("幅   : %d ピクセル\r\n高さ : %d ピクセル\r\n", w, h);
  return t;
}

}  // namespace

const char* InterpolationName(int value) {
  static const char* const k[] = {"ニアレストネイバー法", "バイリニア法", "バイキュービック法", "Lanczos3法",
                                  "平均操作法"};
  return Pick(k, 5, value);
}

const char* WrapModeName(int value) {
  static const char* const k[] = {"ラップ無し", "リピート", "ミラー", "クランプ"};
  return Pick(k, 4, value);
}

const char* SizeModeName(int value, bool imageSize) {
  static const char* const k[] = {"絶対サイズ指定", "倍率指定", "相対サイズ指定", "領域指定"};
  if (imageSize && value == SIZE_AREA) return "最大サイズ指定";
  return Pick(k, 4, value);
}

const char* LayoutName(int value) {
  static const char* const k[] = {"左上", "中上", "右上", "左中", "中中", "右中", "左下", "中下", "右下"};
  return Pick(k, 9, value);
}

std::string ScalingPrm::GetText() const {
  // Picks the pixel pair that SizeLines prints. Relative and area modes use their own fields;
  // absolute and scale use the absolute pair, which scale mode then does not print.
  const int w = m_nSizeType == SIZE_REL ? m_nSizeRelW : m_nSizeType == SIZE_AREA ? m_nSizeAreaW : m_nSizeAbsW;
  const int h = m_nSizeType == SIZE_REL ? m_nSizeRelH : m_nSizeType == SIZE_AREA ? m_nSizeAreaH : m_nSizeAbsH;
  std::string t = SizeLines(m_nSizeType, false, m_fSizeSclW, m_fSizeSclH, w, h);
  t += InterpolationName(m_nItpTypeNorm);
  // The second method follows " / " only when the flag bit is set. For example, methods 2 and 4
  // print as their two names joined by " / ".
  if (m_nFlag & SCLF_MIN_METHOD) {
    t += " / ";
    t += InterpolationName(m_nItpTypeMin);
  }
  t += "\r\n";
  if (m_nFlag & SCLF_SEPARATE) t += "完全透明から分離して補間する\r\n";
  if (m_nFlag & SCLF_LOOP_LR) t += "画像の左右の端をループして補間する\r\n";
  if (m_nFlag & SCLF_LOOP_UD) t += "画像の上下の端をループして補間する\r\n";
  return t;
}

std::string ImgSizePrm::GetText() const {
  const int w = m_nSizeType == SIZE_REL ? m_nSizeRelW : m_nSizeType == SIZE_AREA ? m_nSizeMaxW : m_nSizeAbsW;
  const int h = m_nSizeType == SIZE_REL ? m_nSizeRelH : m_nSizeType == SIZE_AREA ? m_nSizeMaxH : m_nSizeAbsH;
  std::string t = SizeLines(m_nSizeType, true, m_fSizeSclW, m_fSizeSclH, w, h);
  t += "配置 : ";
  t += LayoutName(m_nLayoutType);
  t += "\r\n";
  t += WrapModeName(m_nLapMode);
  t += "\r\n";
  return t;
}

std::string ImgRotPrm::GetText() const {
  // Only direction 1 takes the left-turn text; any other value prints the right-turn text. The
  // angle shown is the stored magnitude, not the reduced value from EffectiveAngle.
  std::string t = Format(m_nDirType == 1 ? "左回転 %f°\r\n" : "右回転 %f°\r\n", m_dAngle);
  t += WrapModeName(m_nLapMode);
  t += "\r\n";
  if (m_nFlag & ROTF_RESIZE) t += "画像サイズを変更する\r\n";
  if (m_nFlag & ROTF_ANTIALIAS) t += "アンチエイリアス処理を行う\r\n";
  if (m_nFlag & ROTF_SEPARATE) t += "完全透明から分離してアンチエイリアス処理を行う\r\n";
  return t;
}

std::string ImgShiftPrm::GetText() const {
  std::string t = Format("横方向 : %f ピクセル\r\n縦方向 : %f ピクセル\r\n", m_dShiftX, m_dShiftY);
  t += WrapModeName(m_nLapMode);
  t += "\r\n";
  return t;
}

std::string TrsEdgCoExtPrm::GetText() const {
  std::string t = "拡張するピクセル数 : ";
  // Any negative count prints the whole-image text, and Validate maps out-of-range counts to -1.
  t += m_nExtPixNum < 0 ? std::string("全体\r\n") : Format("%d ピクセル\r\n", m_nExtPixNum);
  if (m_bLoopLR) t += "画像の左右の端をループして拡張する\r\n";
  if (m_bLoopUD) t += "画像の上下の端をループして拡張する\r\n";
  return t;
}

std::string UniTrsColPrm::GetText() const {
  std::string t = ColourLine("統一色", m_dwUnifyCol);
  // The alpha lines appear only with the threshold bit. UNIF_ZERO_ALPHA alone, as Init sets it,
  // adds nothing beyond the colour line.
  if (m_nFlag & UNIF_THRESHOLD) {
    t += "完全透明アルファ値を指定する\r\n";
    // The uint8_t cast shows only the low byte, so an unrepaired 300 would read 44. After Validate
    // the value is already in 0..255.
    t += Format("完全透明と認識するアルファ値 : %d\r\n", int(uint8_t(m_nTrsAlphVal)));
    if (m_nFlag & UNIF_ZERO_ALPHA) t += "アルファ値を0にする\r\n";
  }
  return t;
}

std::string ChromaKeyPrm::GetText() const {
  std::string t = "キーの種類 : ";
  // Key type 1 prints colour key; every other value prints chroma key.
  t += m_nKeyType == 1 ? "カラーキー\r\n" : "クロマキー\r\n";
  t += ColourLine("キーの色", m_dwKeyCol);
  t += Format("有効色相範囲 : %d\r\n", m_nChromaLev);
  t += Format("色相ソフトレベル : %d\r\n", m_nChrSoftLev);
  t += Format("無彩色判定範囲 : %d\r\n", m_nAchromaLev);
  t += Format("無彩色ソフトレベル : %d\r\n", m_nAchSoftLev);
  t += Format("カラーキャンセル強度 : %d\r\n", m_nColCanLev);
  if (m_nFlag & CKF_INHERIT) t += "明るさを継承する\r\n";
  if (m_nFlag & CKF_KEEP_ALPHA) t += "既存のアルファを残す\r\n";
  return t;
}

std::string ToneAdjPrm::GetText() const {
  return Format("色相調整値:%d\r\n彩度調整値:%d\r\n明度調整値:%d\r\n", m_nAdjH, m_nAdjS, m_nAdjV);
}

std::string SwizzlePrm::GetText() const {
  static const char* const kSrc[] = {"<- R\r\n", "<- G\r\n", "<- B\r\n", "<- A\r\n"};
  static const char* const kDst[] = {"R ", "G ", "B ", "A "};
  std::string t;
  for (int i = 0; i < 4; ++i) {
    t += kDst[i];
    // A source index above 3 prints the channel's own letter, the same identity that Validate
    // restores. For example, sources {2,1,0,3} print R <- B, G <- G, B <- R, A <- A.
    t += kSrc[m_bySrc[i] <= 3 ? m_bySrc[i] : i];
  }
  return t;
}
