// Listing a content's banks and facts as text or JSON.
#include "cli/image_listing.h"

#include <cinttypes>

#include "cli/cli_context.h"
#include "formats/host_result.h"
#include "model/img_inf.h"

namespace {

// Checked in this order, so a palette-only content is named so even when its level 0 would also
// qualify; "palette" needs every level valid and level 0 of the indexed type, and anything else
// valid is "direct".
const char* KindName(const CImgInf& image) {
  if (image.IsPalOnly()) return "palette only";
  if ((image.IsImgValid(IMG_ALL) && image.GetImgType(0) == IMGTYPE_IDX)) return "palette";
  if (image.IsValid()) return "direct";
  return "invalid";
}

// Writes only the "levels" key and its array, with no surrounding braces or trailing comma, so
// callers can place it between their own keys; with no levels it writes an empty array.
void PrintLevelsJson(std::FILE* out, const CImgInf& image) {
  std::fprintf(out, "\"levels\": [");
  for (int k = 0; k < image.ImgNum(); ++k)
    std::fprintf(out, "%s{\"width\": %d, \"height\": %d}", k ? ", " : "", image.m_aryImg[size_t(k)].m_nWidth,
                 image.m_aryImg[size_t(k)].m_nHeight);
  std::fprintf(out, "]");
}

}  // namespace

std::string JsonString(const std::string& text) {
  std::string s = "\"";
  for (unsigned char c : text) {
    if (c == '"' || c == '\\') {
      s += '\\';
      s += char(c);
    } else if (c < 0x20) {
      char buf[8];
      std::snprintf(buf, sizeof(buf), "\\u%04x", c);
      s += buf;
    } else {
      s += char(c);
    }
  }
  return s + "\"";
}

void PrintPaletteList(std::FILE* out, const std::string& path, const CImgInf& image, bool json) {
  // The counts stay zero unless the content is a valid indexed image, so a direct or palette-only
  // content lists every entry with 0 uses.
  uint64_t uses[256] = {};
  if ((image.IsImgValid(IMG_ALL) && image.GetImgType(0) == IMGTYPE_IDX)) image.GetHistogram(uses);
  if (json) {
    std::fprintf(out, "{\"path\": %s, \"type\": \"%s\", \"alpha\": %s, ", JsonString(path).c_str(),
                 KindName(image), image.HasAlpha() ? "true" : "false");
    PrintLevelsJson(out, image);
    std::fprintf(out, ",\n \"banks\": [");
    for (int b = 0; b < image.PalNum(); ++b) {
      const CPalDatIf& bank = image.m_aryPal[size_t(b)];
      std::fprintf(out, "%s\n  {\"bank\": %d, \"colours\": [", b ? "," : "", b);
      // Stops at the smaller of the bank's colour count and its capacity, so entries beyond what
      // the bank holds are never read.
      for (int i = 0; i < image.GetColNum(b) && i < bank.Capacity(); ++i) {
        const RGBA c = bank.m_pCol[i];
        std::fprintf(
            out,
            "%s\n    {\"index\": %d, \"rgba\": \"%02X%02X%02X%02X\", \"r\": %d, \"g\": %d, \"b\": %d, "
            "\"a\": %d, \"uses\": %" PRIu64 "}",
            i ? "," : "", i, c.r, c.g, c.b, c.a, c.r, c.g, c.b, c.a, uses[i]);
      }
      // Leading separators (comma only when b or i is non-zero) keep the output valid JSON with no
      // trailing commas.
      std::fprintf(out, "]}");
    }
    std::fprintf(out, "]}\n");
    return;
  }
  std::fprintf(out, "%s: %s, %d level(s), %d bank(s), alpha %s\n", path.c_str(), KindName(image),
               image.ImgNum(), image.PalNum(), image.HasAlpha() ? "yes" : "no");
  for (int b = 0; b < image.PalNum(); ++b) {
    const CPalDatIf& bank = image.m_aryPal[size_t(b)];
    std::fprintf(out, "bank %d: %d colours\n  index  RRGGBBAA  red green blue alpha  uses\n", b,
                 image.GetColNum(b));
    for (int i = 0; i < image.GetColNum(b) && i < bank.Capacity(); ++i) {
      const RGBA c = bank.m_pCol[i];
      std::fprintf(out, "  %5d  %02X%02X%02X%02X  %3d %5d %4d %5d  %" PRIu64 "\n", i, c.r, c.g, c.b, c.a, c.r,
                   c.g, c.b, c.a, uses[i]);
    }
  }
}

int CmdInfoJson(CliContext& ctx, const std::vector<std::string>& files) {
  // An empty file list prints nothing at all and returns the usage status.
  if (files.empty()) return 2;
  int status = 0;
  std::printf("[");
  for (size_t f = 0; f < files.size(); ++f) {
    const std::string& path = files[f];
    // The object is opened before loading so that a failing file still closes it with its "error"
    // key and the array stays well formed.
    std::printf("%s\n {\"path\": %s, ", f ? "," : "", JsonString(path).c_str());
    CImgInf image;
    const int rc = ctx.plugins().Load(path, image, false, -1);
    // A failed load is shown on standard error too, marks the run as status 1 and moves on to the
    // next file rather than stopping.
    if (rc != PIRC_OK) {
      ctx.plugins().ShowError(path, rc);
      std::printf("\"error\": %s}", JsonString(HostResultText(rc)).c_str());
      status = 1;
      continue;
    }
    // The process at the plug-in manager's current index after this load is reported as the
    // loader; the key is left out when none is found.
    const ProcessRef loader = ctx.plugins().GetProcess(ctx.plugins().m_currentIndex);
    if (loader) std::printf("\"loader\": %s, ", JsonString(loader.process->m_name).c_str());
    std::printf("\"type\": \"%s\", ", KindName(image));
    // Width, height and the distinct colour count come from level 0 and are written only when the
    // content has at least one level.
    if (image.ImgNum() > 0)
      std::printf("\"width\": %d, \"height\": %d, ", image.m_aryImg[0].m_nWidth, image.m_aryImg[0].m_nHeight);
    PrintLevelsJson(stdout, image);
    std::printf(", \"banks\": [");
    for (int b = 0; b < image.PalNum(); ++b) std::printf("%s%d", b ? ", " : "", image.GetColNum(b));
    std::printf("], \"alpha\": %s", image.HasAlpha() ? "true" : "false");
    if (image.ImgNum() > 0) std::printf(", \"distinct_colours\": %d", image.CountColors());
    std::printf("}");
  }
  std::printf("\n]\n");
  return status;
}
