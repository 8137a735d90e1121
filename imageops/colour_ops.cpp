// Tone adjustment of whole images, chroma / colour keying and transparent colour unification.
#include "imageops/colour_ops.h"

#include <algorithm>
#include <cmath>

#include "imageops/op_image.h"
#include "imageops/row_runner.h"
#include "model/default_colour.h"
#include "model/tone_adjust.h"

namespace {

// Applies fn to every entry of the chosen banks; no bank chosen is not an error.
template <class Fn>
void ForBankEntries(CImgInf& img, int bank, Fn&& fn) {
  // A bank number that GetBankRange rejects leaves every entry untouched.
  int first, last;
  if (!img.GetBankRange(bank, first, last)) return;
  for (int b = first; b <= last; ++b) {
    CPalDatIf& p = img.m_aryPal[size_t(b)];
    // The count is capped at the capacity, so a colour count larger than the storage never reads
    // past m_pCol.
    const int n = std::min(p.m_nColNum, p.Capacity());
    for (int i = 0; i < n; ++i) fn(p.m_pCol[i]);
  }
}

// Applies fn to every pixel of the chosen direct levels, reporting per row across the levels.
template <class Fn>
int ForLevelPixels(ProgressRange* prog, CImgInf& img, int level, Fn&& fn) {
  int first, last;
  // Only direct images are handled here. An indexed image's colours are reached through
  // ForBankEntries instead.
  if (img.GetImgType(0) != IMGTYPE_DIR || !img.GetLevelRange(level, true, first, last)) return IMGRC_OK;
  const int n = last - first + 1;
  for (int k = first; k <= last; ++k) {
    CImgDatIf& p = img.m_aryImg[size_t(k)];
    if (!p.IsValid() || p.m_nType != IMGTYPE_DIR) continue;
    ProgressRange* sub = prog;
    float base = 0, span = 0;
    if (prog) {
      base = prog->Base(), span = prog->Span();
      prog->SetRange(base + span * float(k - first) / float(n), span / float(n));
    }
    const int rc = RunRows(sub, p.m_nHeight, [&](int y) {
      uint8_t* row = p.Cell(0, y);
      for (int x = 0; x < p.m_nWidth; ++x) {
        RGBA c = ReadRgba(row + size_t(x) * 4);
        fn(c);
        WriteRgba(row + size_t(x) * 4, c);
      }
    });
    if (prog) prog->SetRange(base, span);
    if (rc != IMGRC_OK) return rc;
  }
  return IMGRC_OK;
}

}  // namespace

// Palette and palette-only images get their bank entries adjusted, filtered by sel when it is
// given. Direct images get the pixels of each level adjusted. src is only read, so dst must
// already hold a copy of the image.
int ToneAdjustImage(ProgressRange* prog, const CImgInf& src, CImgInf& dst, const ToneAdjPrm& prm, int level,
                    int bank, const CColSel* sel) {
  if (!src.IsValid() || src.ImgNum() != dst.ImgNum() || src.PalNum() != dst.PalNum()) return IMGRC_ERROR;
  ToneAdjPrm p = prm;
  p.Validate();
  if (src.HasPalette() && (src.IsPalOnly() || src.GetImgType(0) == IMGTYPE_IDX)) {
    int first, last;
    if (!src.GetBankRange(bank, first, last)) return IMGRC_OK;
    for (int b = first; b <= last; ++b) {
      const CPalDatIf& s = src.m_aryPal[size_t(b)];
      CPalDatIf& d = dst.m_aryPal[size_t(b)];
      // The count is bounded by both capacities, so banks of unequal size are not overrun.
      const int n = std::min({s.m_nColNum, s.Capacity(), d.Capacity()});
      for (int i = 0; i < n; ++i) {
        if (sel && !sel->IsSelected(i)) continue;
        RGBA c = s.m_pCol[i];
        ToneAdjustColour(c, p.m_nAdjH, p.m_nAdjS, p.m_nAdjV);
        d.m_pCol[i] = c;
      }
      // Progress advances one step per bank. Example: banks 2..5 report 25, 50, 75 and 100.
      if (ReportAbort(prog, double(b - first + 1) * 100.0 / double(last - first + 1))) return IMGRC_ABORTED;
    }
    return IMGRC_OK;
  }
  int first, last;
  if (!src.GetLevelRange(level, true, first, last)) return IMGRC_OK;
  const int n = last - first + 1;
  for (int k = first; k <= last; ++k) {
    const CImgDatIf& s = src.m_aryImg[size_t(k)];
    CImgDatIf& d = dst.m_aryImg[size_t(k)];
    // A level whose destination differs in type or size is skipped rather than reported as an
    // error.
    if (!s.IsValid() || s.m_nType != IMGTYPE_DIR || d.m_nType != s.m_nType || d.m_nWidth != s.m_nWidth ||
        d.m_nHeight != s.m_nHeight || !d.IsValid())
      continue;
    float base = 0, span = 0;
    if (prog) {
      base = prog->Base(), span = prog->Span();
      prog->SetRange(base + span * float(k - first) / float(n), span / float(n));
    }
    const int rc = RunRows(prog, s.m_nHeight, [&](int y) {
      const uint8_t* in = s.Cell(0, y);
      uint8_t* out = d.Cell(0, y);
      for (int x = 0; x < s.m_nWidth; ++x) {
        RGBA c = ReadRgba(in + size_t(x) * 4);
        ToneAdjustColour(c, p.m_nAdjH, p.m_nAdjS, p.m_nAdjV);
        WriteRgba(out + size_t(x) * 4, c);
      }
    });
    if (prog) prog->SetRange(base, span);
    if (rc != IMGRC_OK) return rc;
  }
  return IMGRC_OK;
}

void ChromaKeyColour(RGBA& colour, const ChromaKeyPrm& prm, uint8_t opaque) {
  const RGBA key = U32ToRgba(prm.m_dwKeyCol);
  const bool keep = (prm.m_nFlag & CKF_KEEP_ALPHA) != 0;
  // Key type 1 is an exact RGB match. It sets alpha to 0 or opaque and skips the colour cancel
  // below.
  if (prm.m_nKeyType == 1) {
    if (colour.r == key.r && colour.g == key.g && colour.b == key.b)
      colour.a = 0;
    else if (!keep)
      colour.a = opaque;
    return;
  }
  const float Hk = RgbToHsl(key).h;
  // R is the hue radius in degrees. A radius that is not positive, NaN included, becomes a tiny
  // value so the divisions below stay finite.
  float R = float(prm.m_nChromaLev) * 1.3f;
  if (!(R > 0.0f)) R = 0.0001f;
  const HslColour hsl = RgbToHsl(colour);
  // The hue distance is folded into 0..180. Example: Hk 350 and h 10 give fmod 340, which becomes
  // 20.
  float u = std::fabs(std::fmod(Hk - hsl.h, 360.0f));
  if (u > 180.0f) u = 360.0f - u;
  if (u > R) {
    if (!keep) colour.a = opaque;
  } else {
    // Within `hard` the pixel is fully keyed (k 1), and k falls linearly to 0 at R. Example: R 65
    // and soft level 50 give hard 31.85; u 48.4 then gives k about 0.5.
    const float hard = R * (float(100 - prm.m_nChrSoftLev) * 0.0098f);
    float k = u > hard ? 1.0f - std::min((u - hard) / (R - hard), 1.0f) : 1.0f;
    // E grows as saturation or lightness falls. Above G the key weakens, and at F or beyond it is
    // cancelled, so greys and darks stay opaque.
    const float E = 100.0f - std::min(hsl.s, hsl.l);
    const float F = 99.9f - float(prm.m_nAchromaLev) * 0.4f;
    const float G = F - float(prm.m_nAchSoftLev) * 0.5f;
    if (E > G) k = E >= F ? 0.0f : k * (1.0f - (E - G) / (F - G));
    // K is the fraction kept transparent, scaled by the current alpha when keeping or by `opaque`
    // otherwise. Example: k 0.5 gives K 128, and with opaque 255 the alpha becomes 128.
    const int K = std::clamp(int(std::trunc((1.0f - k) * 255.0f + 0.5f)), 0, 255);
    colour.a = uint8_t((K * int(keep ? colour.a : opaque)) / 255);
  }
  // Colour cancel: remove the key's tint, more strongly the nearer the hue.
  const int w = prm.m_nColCanLev;
  float f;
  // f is the strength of the tint removal. It falls with hue distance, over a range that widens as
  // the level rises above 50, gets a 0.2 boost and is then clamped to 0..1. Level 0 removes
  // nothing.
  if (w > 50) {
    const float m = float(w - 50) * 0.02f;
    f = 1.0f - u / (m * m * 180.0f + R) + 0.2f;
  } else {
    f = w == 0 ? 0.0f : 1.0f - u / (R * float(w) * 0.02f + 0.00001f) + 0.2f;
  }
  f = std::clamp(f, 0.0f, 1.0f);
  const float s = f * hsl.s * 0.01f * hsl.l * 0.01f;
  if (!(s > 0.003f)) return;
  // The tint is the key hue at full saturation with lightness s x 100. It is subtracted channel by
  // channel, with each result floored at 0.
  const RGBA tint = HslToRgb(HslColour{Hk, 100.0f, s * 100.0f, 255.0f});
  colour.r = uint8_t(std::max(0, int(colour.r) - int(tint.r)));
  colour.g = uint8_t(std::max(0, int(colour.g) - int(tint.g)));
  colour.b = uint8_t(std::max(0, int(colour.b) - int(tint.b)));
  // CKF_INHERIT puts back the original lightness. When the cancel darkened the colour, saturation
  // is cut in proportion to the loss, and cut further when the new lightness is 30 or less.
  if (prm.m_nFlag & CKF_INHERIT) {
    HslColour h2 = RgbToHsl(colour);
    if (h2.l < hsl.l)
      h2.s = (h2.l > 30.0f ? h2.s : h2.s * h2.l * 0.033333335f) * (1.0f - (hsl.l - h2.l) * 0.01f);
    h2.l = hsl.l;
    const uint8_t a = colour.a;
    colour = HslToRgb(h2);
    colour.a = a;
  }
}

// Banks and levels are keyed by the same function. The alpha channel is switched on first so the
// alpha written has a channel to live in.
int ChromaKeyImage(ProgressRange* prog, CImgInf& image, const ChromaKeyPrm& prm, int level, int bank) {
  if (!image.IsValid()) return IMGRC_ERROR;
  ChromaKeyPrm p = prm;
  p.Validate();
  if (!image.HasAlpha()) image.AlphaOn(true);
  const uint8_t opaque = OpaqueAlpha();
  auto key = [&](RGBA& c) { ChromaKeyColour(c, p, opaque); };
  ForBankEntries(image, bank, key);
  const int rc = ForLevelPixels(prog, image, level, key);
  if (rc != IMGRC_OK) return rc;
  return ReportAbort(prog, 100.0) ? IMGRC_ABORTED : IMGRC_OK;
}

int UnifyTransparentColour(CImgInf& image, const UniTrsColPrm& prm, int level, int bank) {
  if (!image.IsValid()) return IMGRC_ERROR;
  if (!image.HasAlpha()) return IMGRC_OK;
  // With the threshold flag, entries whose alpha is at or below T are unified. Without it, only
  // alpha 0 qualifies. Alpha is zeroed only when both flags are set.
  const int T = (prm.m_nFlag & UNIF_THRESHOLD) ? std::clamp(prm.m_nTrsAlphVal, 0, 255) : 0;
  const bool zero = (prm.m_nFlag & (UNIF_THRESHOLD | UNIF_ZERO_ALPHA)) == (UNIF_THRESHOLD | UNIF_ZERO_ALPHA);
  const RGBA col = U32ToRgba(prm.m_dwUnifyCol);
  auto unify = [&](RGBA& c) {
    if (c.a > T) return;
    c.r = col.r, c.g = col.g, c.b = col.b;
    if (zero) c.a = 0;
  };
  ForBankEntries(image, bank, unify);
  return ForLevelPixels(nullptr, image, level, unify);
}

int ModifyAlpha(CImgInf& image, int percent, int offset, int minAlpha, int maxAlpha) {
  if (!image.HasAlpha() || !image.IsValid()) return IMGRC_ERROR;
  // When either bound is given, the clamping version is left to AdjustAlpha.
  if (minAlpha >= 0 || maxAlpha >= 0)
    return image.AdjustAlpha(percent, offset, minAlpha, maxAlpha) ? IMGRC_OK : IMGRC_ERROR;
  // Each of the 256 alpha values is worked out once and then looked up. Example: percent 150,
  // offset 10 and a 3 give (450 + 50) / 100 = 5, so 15. A value of -1 becomes 255 and 300 becomes
  // 44.
  uint8_t table[256];
  for (int a = 0; a < 256; ++a) {
    const int64_t scaled = int64_t(percent) * a;
    const int64_t v = int64_t(offset) + (scaled >= 0 ? scaled + 50 : scaled - 50) / 100;
    table[a] = uint8_t(uint64_t(v) & 0xFFu);
  }
  auto adjust = [&](RGBA& c) { c.a = table[c.a]; };
  // Direct images change pixel alpha only. Palette and palette-only images change bank entries.
  if (!image.IsPalOnly() && image.GetImgType(0) == IMGTYPE_DIR)
    return ForLevelPixels(nullptr, image, IMG_ALL, adjust);
  ForBankEntries(image, PAL_ALL, adjust);
  return IMGRC_OK;
}
