// The option table of `quovo-cli reduce`, its parser and its help text.
//
// Every field of the colour-reduction settings has an option; the switches of the flag word come
// in pairs (--NAME turns the bit's meaning on, --no-NAME off). Options apply in the order given,
// so a settings file read by --settings or --current is changed by the options after it.
#include "cli/reduce_options.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string_view>

#include "cli/cli_context.h"
#include "cli/commands.h"
#include "model/default_colour.h"
#include "model/img_inf.h"
#include "reduce/col_rdct_sheet_model.h"
#include "reduce/palette_refine.h"
#include "reduce/rdct_refine_prm.h"
#include "settings/prof_mng.h"
#include "settings/profile.h"

namespace {

// The section a ".crs" file and the per-user store keep the settings in.
constexpr const char* kSettingsSection = "ColRdctPrm";

// Everything a special parser needs: the context for loading files and reading user settings, the
// request it fills, and the option as typed, so that messages show the user's spelling, alias or
// "--no-" form.
struct ParseState {
  CliContext& ctx;
  ReduceRequest& req;
  std::string typed;  // the option as written on the command line
};

// Declared ahead because SpecialParser's signature names ReduceOption before the struct is
// defined.
struct ReduceOption;
// Returns the exit status of the option: 0, 1 (a file failed) or 2 (a bad value).
using SpecialParser = int (*)(const ParseState& st, const ReduceOption& o, const std::string& value);

// The first four kinds are handled in ParseReduceArgs itself through the member pointers and
// bounds of the row; kSpecial hands the value to the row's own parse function.
enum class Kind {
  kInt,     // an int32 field, lo..hi
  kReal,    // a float field, lo..hi
  kColour,  // an RGBA field given as RRGGBB; `flag` is turned on with it
  kSwitch,  // a flag bit: --NAME sets it (clears it when inverted), --no-NAME the reverse
  kSpecial  // a parser of its own
};

// One row of kOptions drives parsing, the help line and the default shown in help. Only the member
// pointer that matches `kind` is set. A non-null `field` marks the option as changing the settings
// (req.edited) and is printed in brackets in the help.
struct ReduceOption {
  const char* heading = nullptr;  // starts a group of the help text
  const char* name = nullptr;     // without the leading "--"
  const char* alias = nullptr;
  const char* metavar = nullptr;  // none for a switch or an option without value
  const char* field = nullptr;    // the settings key it changes, none for run controls
  Kind kind = Kind::kSpecial;
  int32_t CColRdctPrm::*intField = nullptr;
  float CColRdctPrm::*realField = nullptr;
  RGBA CColRdctPrm::*colourField = nullptr;
  double lo = 0, hi = 0;
  uint32_t flag = 0;
  bool inverted = false;
  const char* range = nullptr;        // for special options
  const char* defaultText = nullptr;  // for special options
  const char* help = nullptr;
  SpecialParser parse = nullptr;
};

// %g prints the shortest form: -1 gives "-1", 0.5 gives "0.5", 1e8 gives "1e+08".
std::string Number(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%g", v);
  return buf;
}

// The same text serves both the refusal message and the "Range:" part of the help, so the two
// cannot disagree.
std::string RangeText(const ReduceOption& o) {
  switch (o.kind) {
    case Kind::kInt:
    case Kind::kReal: return Number(o.lo) + ".." + Number(o.hi);
    case Kind::kColour: return "RRGGBB or #RRGGBB";
    case Kind::kSwitch: return "";
    case Kind::kSpecial: return o.range ? o.range : "";
  }
  return "";
}

// A value out of the option's range: the message names both; usage error.
int Refuse(const ParseState& st, const ReduceOption& o, const std::string& value) {
  // Always returns 2, so a parser can pass the refusal straight back as its exit status.
  std::fprintf(stderr, "quovo-cli reduce: %s '%s': takes %s\n", st.typed.c_str(), value.c_str(),
               RangeText(o).c_str());
  return 2;
}

// Whole texts only: no white space, sign "+" or trailing characters.
bool ParseLong(const std::string& s, long& out) {
  // strtol itself would accept leading white space and a '+' sign, so both are refused here first;
  // the end check refuses trailing text. "12x" and " 3" fail, while "-3" passes.
  if (s.empty() || std::isspace(static_cast<unsigned char>(s[0])) || s[0] == '+') return false;
  char* end = nullptr;
  errno = 0;
  const long v = std::strtol(s.c_str(), &end, 10);
  if (*end != '\0' || errno == ERANGE) return false;
  out = v;
  return true;
}

// Unlike ParseLong, a leading '+' is accepted here. isfinite refuses "inf" and "nan", which strtod
// reads as values.
bool ParseReal(const std::string& s, double& out) {
  if (s.empty() || std::isspace(static_cast<unsigned char>(s[0]))) return false;
  char* end = nullptr;
  const double v = std::strtod(s.c_str(), &end);
  if (*end != '\0' || !std::isfinite(v)) return false;
  out = v;
  return true;
}

// Comma-separated integers, each lo..hi; between minCount and maxCount of them.
bool ParseIntList(const std::string& s, int lo, int hi, size_t minCount, size_t maxCount,
                  std::vector<int>& out) {
  // When no comma is left, comma - pos is a huge length that substr cuts to the rest of the
  // string, so the last part is taken whole. Empty parts fail ParseLong, so "1,,2" and a trailing
  // comma are refused. Example: "5,6,5" with lo 0 and hi 8 gives {5,6,5}.
  out.clear();
  size_t pos = 0;
  while (true) {
    const size_t comma = s.find(',', pos);
    long v;
    if (!ParseLong(s.substr(pos, comma - pos), v) || v < lo || v > hi) return false;
    out.push_back(int(v));
    if (comma == std::string::npos) break;
    pos = comma + 1;
  }
  return out.size() >= minCount && out.size() <= maxCount;
}

// Only red, green and blue are replaced; `out.a` keeps the alpha the field already had. Example:
// "#FF8000" gives v = 0xFF8000, so red 255, green 128, blue 0.
bool ParseRgbHex(const std::string& s, RGBA& out) {
  std::string hex = s;
  if (!hex.empty() && hex[0] == '#') hex.erase(0, 1);
  if (hex.size() != 6) return false;
  uint32_t v = 0;
  for (char c : hex) {
    int d;
    if (c >= '0' && c <= '9')
      d = c - '0';
    else if (c >= 'a' && c <= 'f')
      d = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F')
      d = c - 'A' + 10;
    else
      return false;
    v = (v << 4) | uint32_t(d);
  }
  out = RGBA{uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v), out.a};
  return true;
}

// Index of `value` in `names`, or its number when it is one; -1 otherwise.
int NameOrNumber(const std::string& value, const std::vector<const char*>& names) {
  for (size_t i = 0; i < names.size(); ++i)
    if (value == names[i]) return int(i);
  long v;
  if (ParseLong(value, v) && v >= 0 && v < long(names.size())) return int(v);
  return -1;
}

// "direct" and the number kDirectColourCount set the same value; any other count must be 2..256.
int ParseColours(const ParseState& st, const ReduceOption& o, const std::string& value) {
  long v = 0;
  if (value == "direct")
    v = kDirectColourCount;
  else if (!ParseLong(value, v) || !((v >= 2 && v <= 256) || v == kDirectColourCount))
    return Refuse(st, o, value);
  st.req.prm.m_nOutColNum = int32_t(v);
  // The group layout is derived again from the new count, so the group ranges are fitted to it.
  // This happens whichever of --colours and --group-ranges comes last.
  st.req.prm.DeriveGroupLayout(st.req.prm.m_nOutColNum);
  return 0;
}

// A preset of the settings sheet's colour-depth list by its digits ("565", "8888").
std::string DepthPresetName(const DepthPreset& p) {
  std::string name;
  for (int i = 0; i < 4; ++i)
    if (i < 3 || p.depth[3] != 0) name += char('0' + p.depth[i]);
  return name;
}

int ParseBits(const ParseState& st, const ReduceOption& o, const std::string& value) {
  // The named presets (the indices below kDepthPresetCustom) are matched before the comma list is
  // tried.
  for (int k = 0; k < kDepthPresetCustom; ++k) {
    if (value != DepthPresetName(kDepthPresets[k])) continue;
    for (int i = 0; i < 4; ++i) st.req.prm.m_byDepth[i] = kDepthPresets[k].depth[i];
    return 0;
  }
  std::vector<int> bits;
  // Three or four values 0..8, with red, green and blue at least 1; a missing alpha is padded with
  // 0 by resize. Example: "5,6,5" gives 5,6,5,0.
  if (!ParseIntList(value, 0, 8, 3, 4, bits) || bits[0] < 1 || bits[1] < 1 || bits[2] < 1)
    return Refuse(st, o, value);
  bits.resize(4, 0);
  for (int i = 0; i < 4; ++i) st.req.prm.m_byDepth[i] = uint8_t(bits[size_t(i)]);
  return 0;
}

// Exactly three values: the first two must be followed by a comma and the third must not. "0,0" is
// refused when i is 1, because no comma follows and i < 2. "0,0,0,0" is refused when i is 2. Each
// value must lie in -1..1.
int ParsePriority(const ParseState& st, const ReduceOption& o, const std::string& value) {
  double v[3];
  size_t pos = 0;
  for (int i = 0; i < 3; ++i) {
    const size_t comma = value.find(',', pos);
    if ((i < 2) != (comma != std::string::npos) || !ParseReal(value.substr(pos, comma - pos), v[i]) ||
        v[i] < -1 || v[i] > 1)
      return Refuse(st, o, value);
    pos = comma + 1;
  }
  st.req.prm.m_fPriIntentChroma = float(v[0]);
  st.req.prm.m_fPriHueBalance = float(v[1]);
  st.req.prm.m_fPriRgbAlpha = float(v[2]);
  return 0;
}

int ParseColourSpace(const ParseState& st, const ReduceOption& o, const std::string& value) {
  // Also takes 0..3 through NameOrNumber, in the order of the names given.
  const int t = NameOrNumber(value, {"monitor", "ntsc", "pal", "uniform"});
  if (t < 0) return Refuse(st, o, value);
  st.req.prm.m_nColSpcType = t;
  return 0;
}

int ParseDither(const ParseState& st, const ReduceOption& o, const std::string& value) {
  const int m = NameOrNumber(value, {"none", "pattern", "diffusion"});
  if (m < 0) return Refuse(st, o, value);
  st.req.prm.m_nDithMode = m;
  return 0;
}

int ParseFlags(const ParseState& st, const ReduceOption& o, const std::string& value) {
  char* end = nullptr;
  errno = 0;
  const bool hex = value.size() > 2 && value[0] == '0' && (value[1] == 'x' || value[1] == 'X');
  const unsigned long long v = std::strtoull(value.c_str() + (hex ? 2 : 0), &end, hex ? 16 : 10);
  const char first = value.empty() ? '\0' : value[hex ? 2 : 0];
  if (!std::isxdigit(static_cast<unsigned char>(first)) || *end != '\0' || errno == ERANGE ||
      v > 0xFFFFFFFFull)
    return Refuse(st, o, value);
  st.req.prm.m_dwFlags = uint32_t(v);
  return 0;
}

// The first bank of any palette or image file the loaders read becomes the fixed palette.
int ParseFixedPalette(const ParseState& st, const ReduceOption& o, const std::string& value) {
  if (value.empty()) return Refuse(st, o, value);
  CImgInf image;
  if (!LoadImageFile(st.ctx, value, image)) return 1;
  if (image.PalNum() < 1 || image.GetColNum(0) < 1) {
    std::fprintf(stderr, "%s\n\n画像ファイル内にはパレットが存在しません。\n", value.c_str());
    return 1;
  }
  CColRdctPrm& prm = st.req.prm;
  // At most 256 entries are copied; entries of m_aFixPal beyond `count` keep whatever they held
  // before.
  const int count = std::min(image.GetColNum(0), 256);
  for (int i = 0; i < count; ++i) {
    RGBA c;
    image.GetPalCol(0, i, c);
    // For a source without alpha, each entry's alpha is set to OpaqueAlpha().
    if (!image.HasAlpha()) c.a = OpaqueAlpha();
    prm.m_aFixPal[i] = c;
  }
  prm.m_nFixPalColNum = count;
  prm.m_dwFlags |= CRF_FIXPAL;
  return 0;
}

// Takes 1 to kGroupCount - 1 counts for groups 1 onward, padded with 0; group 0 is not set here.
// Example: "16,8" gives group 1 16, group 2 8, the rest 0. The layout is then derived again from
// the current colour count.
int ParseGroupRanges(const ParseState& st, const ReduceOption& o, const std::string& value) {
  std::vector<int> counts;
  if (!ParseIntList(value, 0, 256, 1, kGroupCount - 1, counts)) return Refuse(st, o, value);
  counts.resize(kGroupCount - 1, 0);
  for (int g = 1; g < kGroupCount; ++g) st.req.prm.m_aGroup[g].m_nCount = counts[size_t(g - 1)];
  st.req.prm.DeriveGroupLayout(st.req.prm.m_nOutColNum);
  return 0;
}

// The engine loads the group image when it runs; the path is kept absolute so that a saved
// settings file finds it from anywhere.
int ParseGroupImage(const ParseState& st, const ReduceOption& o, const std::string& value) {
  if (value.empty()) return Refuse(st, o, value);
  std::error_code ec;
  // If absolute() fails, the path is kept as typed. Otherwise lexically_normal removes "." and
  // ".." parts. The file itself is not opened here.
  const std::filesystem::path abs = std::filesystem::absolute(value, ec);
  st.req.prm.m_strGroupFile = ec ? value : abs.lexically_normal().string();
  st.req.prm.m_dwFlags |= CRF_GROUP;
  return 0;
}

// Only the range 0..99 is checked here; the command refuses a bank the source does not have once
// the file is loaded.
int ParseBank(const ParseState& st, const ReduceOption& o, const std::string& value) {
  long v;
  if (!ParseLong(value, v) || v < 0 || v > 99) return Refuse(st, o, value);
  st.req.bank = int(v);
  return 0;
}

// The bound of 100000000 fits in a long on any platform, so `v` needs no narrowing check.
int ParseMaxSize(const ParseState& st, const ReduceOption& o, const std::string& value) {
  long v;
  if (!ParseLong(value, v) || v < 0 || v > 100000000L) return Refuse(st, o, value);
  st.req.maxSize = v;
  return 0;
}

// The file's values are loaded over req.prm as it stands, which already holds the options before
// this one; options after it change them further.
int ParseSettings(const ParseState& st, const ReduceOption& o, const std::string& value) {
  if (value.empty()) return Refuse(st, o, value);
  return LoadSettingsFile(value, st.req.prm);
}

// Besides the settings, this reads the refinement choice and quality from the user store. A later
// --refine, --no-refine, --refine-iterations or --quality overrides them. It always returns 0.
int ParseCurrent(const ParseState& st, const ReduceOption&, const std::string&) {
  CProfile prof(&st.ctx.userSettings());
  st.req.prm.Load(prof, nullptr);
  CRdctRefinePrm refine;
  refine.LoadAppDefault(&st.ctx.userSettings());
  st.req.refineIterations = refine.Iterations();
  st.req.quality = refine.m_nQuality;
  return 0;
}

// Only the two words are accepted; no number form is taken here.
int ParseQuality(const ParseState& st, const ReduceOption& o, const std::string& value) {
  if (value == "standard")
    st.req.quality = RDCT_QUALITY_STANDARD;
  else if (value == "best")
    st.req.quality = RDCT_QUALITY_BEST;
  else
    return Refuse(st, o, value);
  return 0;
}

// The refinement options all write the same field, so the last one given wins:
// "--refine-iterations 5 --refine" ends with kDefaultRefineIterations.
int ParseRefine(const ParseState& st, const ReduceOption&, const std::string&) {
  st.req.refineIterations = kDefaultRefineIterations;
  return 0;
}

int ParseNoRefine(const ParseState& st, const ReduceOption&, const std::string&) {
  st.req.refineIterations = 0;
  return 0;
}

int ParseRefineIterations(const ParseState& st, const ReduceOption& o, const std::string& value) {
  long v;
  if (!ParseLong(value, v) || v < 0 || v > kMaxRefineIterations) return Refuse(st, o, value);
  st.req.refineIterations = int(v);
  return 0;
}

// 0 is accepted; the help describes it as using the number of cores.
int ParseThreads(const ParseState& st, const ReduceOption& o, const std::string& value) {
  long v;
  if (!ParseLong(value, v) || v < 0 || v > 64) return Refuse(st, o, value);
  st.req.threads = int(v);
  return 0;
}

// Only the name is recorded here; the command checks the target and writes the file later.
int ParseSaveSettings(const ParseState& st, const ReduceOption& o, const std::string& value) {
  if (value.empty()) return Refuse(st, o, value);
  st.req.saveSettings = value;
  return 0;
}

int ParseDescribe(const ParseState& st, const ReduceOption&, const std::string&) {
  st.req.describe = true;
  return 0;
}

int ParseHelp(const ParseState& st, const ReduceOption&, const std::string&) {
  st.req.help = true;
  return 0;
}

using P = CColRdctPrm;

// clang-format off
const ReduceOption kOptions[] = {
  {.heading = "Colours and precision",
   .name = "colours", .alias = "colors", .metavar = "N", .field = "OutColNum", .kind = Kind::kSpecial,
   .range = "2..256, or 4095 or \"direct\"", .defaultText = "256",
   .help = "palette size of the result; 4095 (direct) keeps direct colour and only lowers the bits per channel",
   .parse = ParseColours},
  {.name = "bits", .metavar = "R,G,B[,A]|PRESET", .field = "ColDepth", .kind = Kind::kSpecial,
   .range = "R, G, B 1..8, A 0..8 (A 0 when left out); presets 8888, 888, 565, 5551, 555, 4444, 3328",
   .defaultText = "8,8,8,8",
   .help = "bits kept per channel, in the result of a direct-colour run and in the palette entries; "
           "alpha 0 leaves alpha out of the reduction",
   .parse = ParseBits},
  {.name = "pre-reduce", .field = "Flag", .kind = Kind::kSwitch, .flag = CRF_PRE_REDUCE,
   .help = "lower the precision of every source pixel before the histogram is built"},
  {.name = "plain-mask", .field = "Flag", .kind = Kind::kSwitch, .flag = CRF_MASK,
   .help = "lower the precision by plain masking instead of choosing the nearer of the two levels"},
  {.name = "replicate-bits", .field = "Flag", .kind = Kind::kSwitch, .flag = CRF_NO_REPLICATE, .inverted = true,
   .help = "lowered values repeat their high bits in the low bits (off: the low bits stay zero)"},

  {.heading = "Colour space and priorities",
   .name = "colour-space", .alias = "color-space", .metavar = "NAME", .field = "ColSpcType", .kind = Kind::kSpecial,
   .range = "monitor, ntsc, pal, uniform (or 0..3)", .defaultText = "monitor",
   .help = "the colour space distances are measured in", .parse = ParseColourSpace},
  {.name = "priority", .metavar = "LC,HUE,RA", .field = "PriIntentChroma, PriHueBalance, PriRgbAlpha",
   .kind = Kind::kSpecial, .range = "each -1..1", .defaultText = "0,0,0",
   .help = "the three priorities at once, as --luma-chroma, --hue-balance and --alpha-priority take them",
   .parse = ParsePriority},
  {.name = "luma-chroma", .metavar = "P", .field = "PriIntentChroma", .kind = Kind::kReal,
   .realField = &P::m_fPriIntentChroma, .lo = -1, .hi = 1,
   .help = "-1 favours luminance accuracy, +1 colour (hue) accuracy"},
  {.name = "hue-balance", .metavar = "H", .field = "PriHueBalance", .kind = Kind::kReal,
   .realField = &P::m_fPriHueBalance, .lo = -1, .hi = 1,
   .help = "-1 favours cool colours (blue-yellow axis), +1 warm colours (red-cyan axis)"},
  {.name = "alpha-priority", .metavar = "Q", .field = "PriRgbAlpha", .kind = Kind::kReal,
   .realField = &P::m_fPriRgbAlpha, .lo = -1, .hi = 1,
   .help = "-1 favours RGB accuracy, +1 alpha accuracy"},

  {.heading = "Dithering",
   .name = "dither", .metavar = "MODE", .field = "DithMode", .kind = Kind::kSpecial,
   .range = "none, pattern, diffusion (or 0..2)", .defaultText = "none",
   .help = "dithering of the palette indices or of the lowered channels", .parse = ParseDither},
  {.name = "strength", .metavar = "X", .field = "DithLevel", .kind = Kind::kReal,
   .realField = &P::m_fDithLevel, .lo = 0, .hi = 1,
   .help = "scale of the error the dithering carries"},
  {.name = "dither-alpha", .field = "Flag", .kind = Kind::kSwitch, .flag = CRF_ALPHA_NODITH, .inverted = true,
   .help = "dithering also carries the error of the alpha channel"},

  {.heading = "Alpha",
   .name = "alpha", .field = "Flag", .kind = Kind::kSwitch, .flag = CRF_ALPHA,
   .help = "reduce alpha together with the colour (only when the source has alpha and the alpha bits are not 0)"},
  {.name = "alpha-extremes", .field = "Flag", .kind = Kind::kSwitch, .flag = CRF_ALPHA_EDGE,
   .help = "give extra weight to fully transparent and fully opaque pixels"},
  {.name = "alpha-weight", .field = "Flag", .kind = Kind::kSwitch, .flag = CRF_ALPHA_WEIGHT,
   .help = "the more transparent a pixel, the less weight it has"},
  {.name = "unify-invisible", .field = "Flag", .kind = Kind::kSwitch, .flag = CRF_INVIS_UNIFY,
   .help = "fully transparent pixels take the invisible colour before quantising"},
  {.name = "invisible-colour", .alias = "invisible-color", .metavar = "RRGGBB", .field = "InvisCol",
   .kind = Kind::kColour, .colourField = &P::m_colInvis,
   .help = "the colour fully transparent pixels are unified to (alpha 0)"},
  {.name = "early-transparent-test", .field = "Flag", .kind = Kind::kSwitch, .flag = CRF_ALPHA_RAW_TEST,
   .help = "recognise fully transparent and opaque pixels from the alpha as read, before its precision is lowered"},

  {.heading = "Transparent colour",
   .name = "transparent", .metavar = "RRGGBB", .field = "NukiCol, Flag", .kind = Kind::kColour,
   .colourField = &P::m_colNuki, .flag = CRF_NUKI,
   .help = "reserve palette index 0 for pixels of exactly this RGB (turns --use-transparent on)"},
  {.name = "use-transparent", .field = "Flag", .kind = Kind::kSwitch, .flag = CRF_NUKI,
   .help = "palette index 0 is reserved for the transparent colour"},
  {.name = "transparent-black", .field = "Flag", .kind = Kind::kSwitch, .flag = CRF_NUKI_BLACK,
   .help = "palette index 0 is written as black with alpha 0 instead of the transparent colour"},

  {.heading = "Fixed palette",
   .name = "fixed-palette", .metavar = "FILE", .field = "FixPal, FixPalColNum, Flag", .kind = Kind::kSpecial,
   .range = "a palette or image file the loaders read", .defaultText = "black entries",
   .help = "the first bank of FILE (at most 256 entries) starts the palette; sets --fixed-count to its size "
           "and turns --use-fixed-palette on",
   .parse = ParseFixedPalette},
  {.name = "fixed-count", .metavar = "N", .field = "FixPalColNum", .kind = Kind::kInt,
   .intField = &P::m_nFixPalColNum, .lo = 1, .hi = 256,
   .help = "how many fixed palette entries are used"},
  {.name = "use-fixed-palette", .field = "Flag", .kind = Kind::kSwitch, .flag = CRF_FIXPAL,
   .help = "the fixed palette entries are copied to the start of the palette"},

  {.heading = "Grouping",
   .name = "group-image", .metavar = "FILE", .field = "GroupFile, Flag", .kind = Kind::kSpecial,
   .range = "an image file the loaders read", .defaultText = "none",
   .help = "the colour of each pixel of FILE puts the source pixel in a group: black 0, red 1, green 2, "
           "yellow 3, blue 4, magenta 5, cyan 6, white 7 (turns --use-grouping on)",
   .parse = ParseGroupImage},
  {.name = "group-ranges", .metavar = "N1[,N2...,N7]", .field = "IdxNum-Grp1..IdxNum-Grp7", .kind = Kind::kSpecial,
   .range = "each 0..256, left-out groups 0", .defaultText = "0,0,0,0,0,0,0",
   .help = "palette entries of groups 1 to 7, one range after the other behind group 0's; "
           "group 0 takes what they leave of the colour count",
   .parse = ParseGroupRanges},
  {.name = "use-grouping", .field = "Flag", .kind = Kind::kSwitch, .flag = CRF_GROUP,
   .help = "each group of pixels is reduced to the palette range of its group"},

  {.heading = "Important regions",
   .name = "important-regions", .field = "Flag", .kind = Kind::kSwitch, .flag = CRF_IMPRECT,
   .help = "pixels in the source's important regions get extra weight"},
  {.name = "important-weight", .metavar = "N", .field = "ImpRate", .kind = Kind::kInt,
   .intField = &P::m_nImpRate, .lo = 1, .hi = 100,
   .help = "extra weight of pixels inside important regions"},

  {.heading = "Every switch at once",
   .name = "flags", .metavar = "WORD", .field = "Flag", .kind = Kind::kSpecial,
   .range = "0..0xFFFFFFFF, decimal or 0x hexadecimal", .defaultText = "0x8360",
   .help = "the flag word the switches above edit bit by bit", .parse = ParseFlags},

  {.heading = "Palette refinement and threads",
   .name = "refine", .kind = Kind::kSpecial, .defaultText = "off",
   .help = "after the palette is built, move its generated entries by weighted k-means iterations over the "
           "image's colours (never the fixed entries or the transparent one; each group within its range); "
           "the result is the same on every run and for any thread count",
   .parse = ParseRefine},
  {.name = "no-refine", .kind = Kind::kSpecial, .help = "no palette refinement", .parse = ParseNoRefine},
  {.name = "refine-iterations", .metavar = "N", .kind = Kind::kSpecial, .range = "0..100 (0: off)",
   .defaultText = "12 with --refine",
   .help = "the most refinement iterations per palette range; refinement stops earlier when nothing moves",
   .parse = ParseRefineIterations},
  {.name = "quality", .metavar = "NAME", .kind = Kind::kSpecial, .range = "standard, best",
   .defaultText = "standard",
   .help = "best: the palette is built, refined and applied in an RGB space with a slight curve, where "
           "flat areas weigh up to 16 times texture (banding shows there), and refinement is always on "
           "(--refine-iterations sets its cap; without it 12 iterations up to 64 colours, 5 from 256), "
           "and error diffusion passes on less of the error at edges and in texture (with diffusion at "
           "128 colours or fewer the palette is built in the default lightness space with every colour of "
           "the same weight, so that it spans the picture's colours); the colour-space and priority "
           "settings then do not apply. "
           "standard: the settings' colour space, as the desktop program reduces by default",
   .parse = ParseQuality},
  {.name = "threads", .metavar = "N", .kind = Kind::kSpecial, .range = "0..64 (0: the number of cores)",
   .defaultText = "the number of cores",
   .help = "threads the run may use; the result is the same bytes for every count", .parse = ParseThreads},

  {.heading = "Source, settings files and output",
   .name = "bank", .metavar = "N", .kind = Kind::kSpecial, .range = "0..99, below the source's bank count",
   .defaultText = "0", .help = "palette bank through which a palette source is read", .parse = ParseBank},
  {.name = "max-size", .metavar = "BYTES", .kind = Kind::kSpecial, .range = "0..100000000; OUT a .gif or .png",
   .defaultText = "none",
   .help = "the largest colour count up to --colours whose result, saved as OUT's format, is at most BYTES "
           "long (a binary search over real saves; not with direct colour)",
   .parse = ParseMaxSize},
  {.name = "settings", .metavar = "FILE.crs", .kind = Kind::kSpecial, .range = "a colour-reduction settings file",
   .defaultText = "none",
   .help = "read the settings of FILE.crs (keys it lacks keep their values); options after it change them",
   .parse = ParseSettings},
  {.name = "current", .kind = Kind::kSpecial, .defaultText = "off",
   .help = "read the current reduction settings the desktop program keeps, with its palette refinement choice "
           "(never written by this tool)",
   .parse = ParseCurrent},
  {.name = "save-settings", .metavar = "FILE.crs", .kind = Kind::kSpecial, .range = "a file name",
   .defaultText = "none",
   .help = "write the settings in effect as a colour-reduction settings file; IN and OUT may be left out",
   .parse = ParseSaveSettings},
  {.name = "describe", .kind = Kind::kSpecial, .defaultText = "off",
   .help = "print the description of the settings in effect and end without reducing", .parse = ParseDescribe},
  {.name = "help", .kind = Kind::kSpecial, .help = "print this help", .parse = ParseHelp},
};
// clang-format on

std::string HexColour(RGBA c) {
  // Eight bytes hold the six hex digits and the terminator; alpha is not printed.
  char buf[8];
  std::snprintf(buf, sizeof buf, "%02X%02X%02X", c.r, c.g, c.b);
  return buf;
}

// Defaults are read from a default-constructed CColRdctPrm, so the help follows its constructor. A
// switch shows "on" when its bit, flipped for an inverted row, is set: replicate-bits shows "on"
// while CRF_NO_REPLICATE is clear.
std::string DefaultText(const ReduceOption& o, const CColRdctPrm& d) {
  switch (o.kind) {
    case Kind::kInt: return std::to_string(d.*o.intField);
    case Kind::kReal: return Number(d.*o.realField);
    case Kind::kColour: return HexColour(d.*o.colourField);
    case Kind::kSwitch: return ((d.m_dwFlags & o.flag) != 0) != o.inverted ? "on" : "off";
    case Kind::kSpecial: return o.defaultText ? o.defaultText : "";
  }
  return "";
}

// Appends `text` wrapped to `width` columns, every line indented by `indent` spaces; the first
// line continues what is already there at column `column`.
void AppendWrapped(std::string& out, std::string_view text, size_t column, size_t indent, size_t width) {
  // Words are split at single spaces, and a space is added only after some text already sits past
  // the indent. A word longer than the room left is placed alone on a new line and never split.
  // Example: at column 30 with an indent of 30, "palette" is appended without a space, reaching
  // column 37; "size" then fits as 37 + 1 + 4 = 42, which is within 100.
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find(' ', pos);
    if (end == std::string_view::npos) end = text.size();
    const size_t len = end - pos;
    if (column > indent && column + 1 + len > width) {
      out += '\n';
      out.append(indent, ' ');
      column = indent;
    } else if (column > indent) {
      out += ' ';
      ++column;
    }
    out.append(text.substr(pos, len));
    column += len;
    pos = end + 1;
  }
}

}  // namespace

// Each option gets a head such as "  --colours, --colors N" (23 columns), padded to column 30,
// followed by the wrapped body. When head + 2 passes 30, as with the 31 columns of "
// --[no-]early-transparent-test", the body starts on the next line.
std::string ReduceHelpText() {
  constexpr size_t kIndent = 30, kWidth = 100;
  const CColRdctPrm defaults;
  std::string out =
      "Usage: quovo-cli reduce IN OUT [OPTIONS]\n"
      "       quovo-cli reduce [OPTIONS] --save-settings FILE.crs | --describe\n"
      "\n"
      "Reduces IN to a palette image (or to fewer bits per channel) and saves it as OUT, the saver\n"
      "chosen by OUT's extension. The settings start from the defaults; options apply in the order\n"
      "given, so --settings and --current are changed by the options that follow them. A switch\n"
      "--NAME turns its meaning on and --no-NAME turns it off. Brackets name the settings key.\n";
  for (const ReduceOption& o : kOptions) {
    if (o.heading) out += std::string("\n") + o.heading + ":\n";
    std::string head = "  --";
    if (o.kind == Kind::kSwitch) head += "[no-]";
    head += o.name;
    if (o.alias) head += std::string(", --") + o.alias;
    if (o.metavar) head += std::string(" ") + o.metavar;
    out += head;
    std::string body = o.help;
    body += ".";
    const std::string range = RangeText(o), def = DefaultText(o, defaults);
    if (!range.empty()) body += " Range: " + range + ".";
    if (!def.empty()) body += " Default: " + def + ".";
    // A switch shows its flag bit, because all switches share the single key "Flag".
    if (o.kind == Kind::kSwitch) {
      char bit[32];
      std::snprintf(bit, sizeof bit, " [Flag 0x%X]", unsigned(o.flag));
      body += bit;
    } else if (o.field) {
      body += std::string(" [") + o.field + "]";
    }
    size_t column = head.size();
    if (column + 2 > kIndent) {
      out += '\n';
      column = 0;
    }
    out.append(kIndent - column, ' ');
    AppendWrapped(out, body, kIndent, kIndent, kWidth);
    out += '\n';
  }
  out +=
      "\n"
      "Combinations:\n"
      "  Refused before the run: a --bank the source does not have; a settings file that cannot be\n"
      "  read or holds no colour-reduction settings; a fixed-palette file without a palette.\n"
      "  Refused by the engine: grouping on (--use-grouping) without a group image, or with one the\n"
      "  loaders cannot read, for a palette result.\n"
      "  Without effect: with --colours 4095 the fixed palette, the transparent colour, grouping and\n"
      "  important regions take no part and the group image is not read; --alpha and the alpha\n"
      "  switches act only on a source with alpha and alpha bits above 0; a --fixed-count above the\n"
      "  colour count fills the whole palette; groups 1..7 whose ranges pass the colour count are cut\n"
      "  and group 0 then gets no entries; --refine and --refine-iterations act on every reduction\n"
      "  of the --max-size search as on one reduction.\n"
      "\n"
      "Exit status: 0 success, 1 a file failed, 2 a usage error.\n";
  return out;
}

// A word not starting with "--" and three or more characters is taken as a file. The exception is
// a word of two or more characters that starts with '-', which is an unknown option; this includes
// "--" itself. A lone "-" counts as a file.
int ParseReduceArgs(CliContext& ctx, const std::vector<std::string>& args, ReduceRequest& req) {
  ParseState st{ctx, req, {}};
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a.size() < 3 || a[0] != '-' || a[1] != '-') {
      if (a.size() > 1 && a[0] == '-') {
        std::fprintf(stderr, "quovo-cli reduce: unknown option %s\n", a.c_str());
        return 2;
      }
      req.files.push_back(a);
      continue;
    }
    const std::string_view name = std::string_view(a).substr(2);
    const ReduceOption* found = nullptr;
    bool negated = false;
    // Each row is tested for its name or alias and, for a switch only, for the "no-" form; the
    // first matching row in table order wins. Aliases have no "no-" form.
    for (const ReduceOption& o : kOptions) {
      if (name == o.name || (o.alias && name == o.alias)) {
        found = &o;
        break;
      }
      if (o.kind == Kind::kSwitch && name.substr(0, 3) == "no-" && name.substr(3) == o.name) {
        found = &o;
        negated = true;
        break;
      }
    }
    if (!found) {
      std::fprintf(stderr, "quovo-cli reduce: unknown option %s\n", a.c_str());
      return 2;
    }
    const ReduceOption& o = *found;
    st.typed = a;
    std::string value;
    // The next argument is taken as the value even if it looks like an option: "--colours
    // --dither" gives "--dither" to ParseColours, which refuses it.
    if (o.metavar) {
      if (i + 1 >= args.size()) {
        std::fprintf(stderr, "quovo-cli reduce: %s needs a value (%s)\n", a.c_str(), o.metavar);
        return 2;
      }
      value = args[++i];
    }
    CColRdctPrm& prm = req.prm;
    int rc = 0;
    switch (o.kind) {
      case Kind::kInt: {
        long v;
        // The double bounds are compared as long; the kInt rows use whole bounds such as 1..256.
        if (!ParseLong(value, v) || v < long(o.lo) || v > long(o.hi)) return Refuse(st, o, value);
        prm.*o.intField = int32_t(v);
        break;
      }
      case Kind::kReal: {
        double v;
        if (!ParseReal(value, v) || v < o.lo || v > o.hi) return Refuse(st, o, value);
        prm.*o.realField = float(v);
        break;
      }
      case Kind::kColour:
        if (!ParseRgbHex(value, prm.*o.colourField)) return Refuse(st, o, value);
        // A colour row turns its flag on with it: --transparent sets CRF_NUKI. --invisible-colour
        // has flag 0, so it changes no bit.
        prm.m_dwFlags |= o.flag;
        break;
      case Kind::kSwitch:
        // The bit is cleared when exactly one of "no-" and inverted holds. --no-replicate-bits has
        // both, so CRF_NO_REPLICATE is set; --alpha has neither, so CRF_ALPHA is set.
        if (negated != o.inverted)
          prm.m_dwFlags &= ~o.flag;
        else
          prm.m_dwFlags |= o.flag;
        break;
      case Kind::kSpecial:
        rc = o.parse(st, o, value);
        if (rc != 0) return rc;
        break;
    }
    // Set by any settings option, even one that leaves the value as it was; the command then runs
    // the settings as a stored file would keep them.
    if (o.field) req.edited = true;
  }
  // --help skips the file check, so it works with no IN or OUT.
  if (req.help) return 0;
  const bool standalone = req.describe || !req.saveSettings.empty();
  // Exactly two files are needed, or none when --describe or --save-settings is given. A single
  // file, or three or more, is a usage error.
  if (!(req.files.size() == 2 || (req.files.empty() && standalone))) {
    std::fprintf(stderr,
                 "quovo-cli reduce: IN and OUT are needed (only --save-settings or --describe go without)\n");
    return 2;
  }
  return 0;
}

// Each round saves into a fresh in-memory profile and loads the result back. The loop stops when
// nothing changes, when a save or load fails (keeping the last good value), or after 16 rounds.
CColRdctPrm AsStoredSettings(const CColRdctPrm& prm) {
  // A float is stored as its thousandths truncated toward zero, and many read back just below
  // their thousandth, so that saving them again stores one less. Following the value until a
  // save and a load keep it takes a few steps (five at most in -1..1).
  CColRdctPrm stored(prm);
  for (int step = 0; step < 16; ++step) {
    CProfMng mng;
    CProfile prof(&mng.Root());
    CColRdctPrm next(stored);
    if (!stored.Save(prof, nullptr) || !next.Load(prof, nullptr) || next == stored) break;
    stored = next;
  }
  return stored;
}

// Any failure returns 1 after printing the path and a message. The version is checked before the
// section, and the loaded values go over the `prm` passed in.
int LoadSettingsFile(const std::string& path, CColRdctPrm& prm) {
  CProfMng mng;
  if (!mng.Load(path) || !mng.CheckVersion(kSettingFmtVers)) {
    std::fprintf(stderr, "%s\n\n設定ファイルを読み込めませんでした\n", path.c_str());
    return 1;
  }
  if (!mng.Root().FindSect(kSettingsSection)) {
    std::fprintf(stderr, "%s\n\n減色設定ファイルではありません（[%s] がありません）\n", path.c_str(),
                 kSettingsSection);
    return 1;
  }
  CProfile prof(&mng.Root());
  prm.Load(prof, nullptr);
  return 0;
}
