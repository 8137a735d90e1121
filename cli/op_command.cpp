// quovo-cli op: runs one image operation on a file, as the image menu runs it on a document
// (inside an edit step, with progress and Ctrl-C to abort), with the operation's settings from
// a settings file or the defaults, changed by the options.
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "cli/arg_values.h"
#include "cli/cli_context.h"
#include "cli/commands.h"
#include "cli/save_options.h"
#include "formats/host_result.h"
#include "history/hist_mng.h"
#include "history/hist_target.h"
#include "imageops/doc_ops.h"
#include "imageops/mipmaps.h"
#include "model/img_inf.h"
#include "model/result_text.h"
#include "settings/prof_mng.h"
#include "settings/profile.h"

namespace {

// Set only by the SIGINT handler and read by the progress callback; sig_atomic_t and volatile keep
// the write from the handler well defined.
volatile std::sig_atomic_t g_interrupted = 0;
void OnInterrupt(int) { g_interrupted = 1; }

// Printed for "op --help" and by OpCommandUsage for the help command; the per-operation texts
// follow in kOpHelp.
const char kOpUsage[] =
    "Usage: quovo-cli op OPERATION IN OUT [OPTIONS]\n"
    "\n"
    "Runs one image operation on IN and saves the result as OUT. The operation's settings are\n"
    "the defaults, or the record in --settings FILE, changed by the options.\n"
    "\n"
    "Operations:\n"
    "  scale          resample to a new size\n"
    "  canvas         change the canvas size without resampling\n"
    "  rotate         rotate by an angle\n"
    "  shift          shift by a (fractional) number of pixels\n"
    "  rot90r, rot90l, rot180, flip-h, flip-v\n"
    "                 quarter turns, half turn and mirror flips\n"
    "  tone           adjust hue, saturation and brightness\n"
    "  swizzle        exchange channels\n"
    "  chroma-key     make a key colour transparent (chroma key or colour key)\n"
    "  unify          give fully transparent pixels one colour\n"
    "  edge-extend    extend visible colours into fully transparent pixels\n"
    "  mipmaps        generate mipmap levels\n"
    "  mip-discard    remove the mipmap levels\n"
    "  compose        complex composite: IN OUT FILE... (palette images)\n"
    "  alpha-create, alpha-discard\n"
    "                 switch the alpha channel on or off\n"
    "  alpha-from     IN OUT FILE: load the alpha channel from a channel of FILE\n"
    "  alpha-modify   scale, offset and clamp the alpha values\n"
    "  to-direct      convert a palette image to direct colour\n"
    "  to-group       convert to the 8-colour grouping image\n"
    "\n"
    "Common options:\n"
    "  --settings FILE   read the operation's record from a settings file\n"
    "  --threads N       worker threads (results do not depend on it)\n"
    "  --fill RRGGBB[AA] | --fill-index N\n"
    "                    the pen colour (direct images) or palette index (palette images)\n"
    "\n"
    "quovo-cli op OPERATION --help shows the options of one operation.\n";

struct OpHelp {
  const char* name;
  const char* text;
};

// Doubles as the list of known operations: an operation name with no entry here is refused before
// any argument is parsed, and the matching text is printed for its --help or for a wrong number of
// files.
const OpHelp kOpHelp[] = {
    {"scale",
     "quovo-cli op scale IN OUT [--width W] [--height H] [--percent P | --percent-x P --percent-y P]\n"
     "    [--fit WxH] [--add-width N --add-height N] [--method nearest|bilinear|bicubic|area|lanczos3]\n"
     "    [--reduce-method METHOD] [--separate|--no-separate] [--loop-x] [--loop-y]\n"
     "  Only --width or --height keeps the aspect ratio.\n"},
    {"canvas",
     "quovo-cli op canvas IN OUT [--width W] [--height H] [--percent P] [--max WxH]\n"
     "    [--add-width N --add-height N] [--layout 0..8] [--wrap none|repeat|mirror|clamp] [--fill ...]\n"},
    {"rotate",
     "quovo-cli op rotate IN OUT [--angle DEG] [--left] [--no-resize] [--no-antialias] [--no-separate]\n"
     "    [--wrap MODE] [--fill ...]\n"
     "  A negative angle turns left (counter-clockwise).\n"},
    {"shift", "quovo-cli op shift IN OUT [--x PIXELS] [--y PIXELS] [--wrap MODE] [--fill ...]\n"},
    {"rot90r", "quovo-cli op rot90r IN OUT\n"},
    {"rot90l", "quovo-cli op rot90l IN OUT\n"},
    {"rot180", "quovo-cli op rot180 IN OUT\n"},
    {"flip-h", "quovo-cli op flip-h IN OUT\n"},
    {"flip-v", "quovo-cli op flip-v IN OUT\n"},
    {"tone",
     "quovo-cli op tone IN OUT [--hue -180..180] [--saturation -100..100] [--brightness -100..100]\n"
     "    [--bank B]\n"},
    {"swizzle", "quovo-cli op swizzle IN OUT --pattern XXXX   (sources of R, G, B, A; e.g. BGRA)\n"},
    {"chroma-key",
     "quovo-cli op chroma-key IN OUT [--key RRGGBB] [--colour-key] [--chroma N] [--chroma-soft N]\n"
     "    [--achroma N] [--achroma-soft N] [--cancel N] [--inherit] [--no-keep] [--level L] [--bank B]\n"},
    {"unify", "quovo-cli op unify IN OUT [--colour RRGGBB] [--threshold N] [--zero-alpha]\n"},
    {"edge-extend", "quovo-cli op edge-extend IN OUT [--passes N|all] [--loop-x] [--loop-y]\n"},
    {"mipmaps",
     "quovo-cli op mipmaps IN OUT [--levels N] [--no-separate] [--bank B]\n"
     "  N counts level 0; the default is every level the size allows.\n"},
    {"mip-discard", "quovo-cli op mip-discard IN OUT\n"},
    {"compose", "quovo-cli op compose IN OUT FILE... [--keep-unused]\n"},
    {"alpha-create", "quovo-cli op alpha-create IN OUT\n"},
    {"alpha-discard", "quovo-cli op alpha-discard IN OUT\n"},
    {"alpha-from", "quovo-cli op alpha-from IN OUT FILE [--channel r|g|b|a] [--no-tile]\n"},
    {"alpha-modify", "quovo-cli op alpha-modify IN OUT [--percent P] [--offset N] [--clamp MIN,MAX|none]\n"},
    {"to-direct", "quovo-cli op to-direct IN OUT [--bank B]\n"},
    {"to-group", "quovo-cli op to-group IN OUT [--bank B]\n"},
};

// A document without windows: the operations run and record their step as in the program.
class CliDocument : public IHistDocument {
 public:
  // Content returns this object, so every operation edits it in place and it is what CmdOp saves
  // afterwards.
  CImgInf image;
  // Receives the edit steps the operations record, as a document in the program would; nothing
  // here undoes them.
  CHistMng hist;
  CImgInf& Content() override { return image; }
  void SetModifiedFlag(bool m) override { m_modified = m; }
  bool IsModifiedFlag() const override { return m_modified; }
  void UpdateAllViews() override {}
  // With no windows there are no views or palette display; callers receive null instead.
  IHistView* FindView(int) override { return nullptr; }
  IHistPalDisp* PalDisp() override { return nullptr; }

 private:
  bool m_modified = false;
};

// The returned value is the position in this array (nearest 0, bilinear 1, bicubic 2, lanczos3 3,
// area 4), not the order the usage text lists; unknown names give -1.
int MethodValue(const std::string& s) {
  static const char* const kNames[] = {"nearest", "bilinear", "bicubic", "lanczos3", "area"};
  for (int i = 0; i < 5; ++i)
    if (s == kNames[i]) return i;
  return -1;
}

// The value is the position in this array: none 0, repeat 1, mirror 2, clamp 3; anything else
// gives -1.
int WrapValue(const std::string& s) {
  static const char* const kNames[] = {"none", "repeat", "mirror", "clamp"};
  for (int i = 0; i < 4; ++i)
    if (s == kNames[i]) return i;
  return -1;
}

// The parsed command line: positional files and options with their values.
struct OpArgs {
  std::vector<std::string> files;
  std::vector<std::pair<std::string, std::string>> opts;  // flags have an empty value
  bool Has(const char* name) const {
    for (const auto& o : opts)
      if (o.first == name) return true;
    return false;
  }
  // Returns the value of the last occurrence, so "--width 10 --width 20" gives 20; the pointer
  // refers into opts and stays valid only while opts is not changed.
  const std::string* Get(const char* name) const {
    const std::string* found = nullptr;
    for (const auto& o : opts)
      if (o.first == name) found = &o.second;
    return found;
  }
};

// Options that take a value; every other "--" word is a flag.
bool TakesValue(const std::string& o) {
  // A valued option missing from this list would be stored as a flag and its value would become a
  // positional file; "--colour" and "--color" are both listed as spellings of one option.
  static const char* const kValued[] = {"--settings",  "--threads",       "--fill",       "--fill-index",
                                        "--width",     "--height",        "--percent",    "--percent-x",
                                        "--percent-y", "--fit",           "--add-width",  "--add-height",
                                        "--method",    "--reduce-method", "--max",        "--layout",
                                        "--wrap",      "--angle",         "--x",          "--y",
                                        "--hue",       "--saturation",    "--brightness", "--bank",
                                        "--pattern",   "--key",           "--chroma",     "--chroma-soft",
                                        "--achroma",   "--achroma-soft",  "--cancel",     "--level",
                                        "--colour",    "--color",         "--threshold",  "--passes",
                                        "--levels",    "--channel",       "--offset",     "--clamp"};
  for (const char* v : kValued)
    if (o == v) return true;
  return false;
}

// Thrown by the Runner checks and caught in CmdOp, which turns it into exit status 2 without
// printing the usage again.
class UsageError {};

struct Runner {
  CliContext& ctx;
  // Refers to the first argument of CmdOp's local copy, so a Runner must not outlive that call.
  const std::string& op;
  OpArgs a;
  std::string settingsPath;
  // Filled by CmdOp from --settings before Run; haveSettings tells LoadRecord whether it holds
  // anything.
  CProfMng settings;
  bool haveSettings = false;

  void Fail(const char* what) const {
    std::fprintf(stderr, "quovo-cli op %s: %s\n", op.c_str(), what);
    throw UsageError();
  }
  // An absent option returns def without checking it against lo..hi, which lets callers use an
  // out-of-range default such as 0 to mean "not given".
  int Int(const char* name, int def, int lo, int hi) const {
    const std::string* v = a.Get(name);
    if (!v) return def;
    int n;
    if (!ParseInt(*v, n) || n < lo || n > hi) {
      std::fprintf(stderr, "quovo-cli op %s: %s takes %d..%d\n", op.c_str(), name, lo, hi);
      throw UsageError();
    }
    return n;
  }
  // Same rules as Int: the default is returned unchecked; a given value that does not parse or
  // lies outside lo..hi ends the command with a usage error.
  double Real(const char* name, double def, double lo, double hi) const {
    const std::string* v = a.Get(name);
    if (!v) return def;
    double d;
    if (!ParseReal(*v, d) || d < lo || d > hi) {
      std::fprintf(stderr, "quovo-cli op %s: %s takes a number in %g..%g\n", op.c_str(), name, lo, hi);
      throw UsageError();
    }
    return d;
  }
  int Wrap(int def) const {
    const std::string* v = a.Get("--wrap");
    if (!v) return def;
    const int w = WrapValue(*v);
    // Fail throws, so a negative value is never returned.
    if (w < 0) Fail("--wrap takes none, repeat, mirror or clamp");
    return w;
  }
  int Method(const char* name, int def) const {
    const std::string* v = a.Get(name);
    if (!v) return def;
    const int m = MethodValue(*v);
    if (m < 0) Fail("the method is nearest, bilinear, bicubic, area or lanczos3");
    return m;
  }
  // Loads the record from the settings file when one was given.
  void LoadRecord(CCmdStg& rec) {
    // Without a settings file the record keeps the values it was constructed with, and the options
    // change those defaults.
    if (!haveSettings) return;
    CProfile prof(&settings.Root());
    rec.Load(prof, nullptr);
  }
  RGBA Fill(const CImgInf& img) const {
    // --fill-index wins over --fill when both are given; the index travels in the red channel with
    // the other channels zero.
    if (const std::string* v = a.Get("--fill-index")) {
      int n;
      if (!ParseInt(*v, n) || n < 0 || n > 255) Fail("--fill-index takes 0..255");
      return RGBA{uint8_t(n), 0, 0, 0};
    }
    if (const std::string* v = a.Get("--fill")) {
      RGBA c;
      if (!ParseColour(*v, c)) Fail("--fill takes RRGGBB or RRGGBBAA");
      return c;
    }
    // Without a pen: black with the opaque alpha for direct images, index 0 for palette images.
    return img.GetImgType(0) == IMGTYPE_IDX ? RGBA{0, 0, 0, 0} : RGBA{0, 0, 0, 255};
  }
};

// Size options shared by scale and canvas: sets the size mode and values of the record.
template <class Prm>
void ApplySizeOptions(const Runner& r, Prm& p, int& areaW, int& areaH, const char* areaOpt, int width,
                      int height) {
  // The size mode is chosen by the first option group present: area, then percent, then added
  // size, then width and height; with none of them the record's own mode and values stay.
  if (const std::string* fit = r.a.Get(areaOpt)) {
    int w, h;
    if (!ParsePair(*fit, 'x', w, h) || w < 1 || h < 1 || w > kMaxOpSize || h > kMaxOpSize)
      r.Fail("the area is WxH");
    p.m_nSizeType = SIZE_AREA, areaW = w, areaH = h;
  } else if (r.a.Has("--percent") || r.a.Has("--percent-x") || r.a.Has("--percent-y")) {
    // --percent gives both axes and the per-axis options override it, e.g. "--percent 50
    // --percent-x 25" scales width by 25 and height by 50.
    const double both = r.Real("--percent", 100.0, 0.0, kMaxOpSize);
    p.m_nSizeType = SIZE_SCALE;
    p.m_fSizeSclW = float(r.Real("--percent-x", both, 0.0, kMaxOpSize));
    p.m_fSizeSclH = float(r.Real("--percent-y", both, 0.0, kMaxOpSize));
  } else if (r.a.Has("--add-width") || r.a.Has("--add-height")) {
    p.m_nSizeType = SIZE_REL;
    p.m_nSizeRelW = r.Int("--add-width", 0, -kMaxOpSize, kMaxOpSize);
    p.m_nSizeRelH = r.Int("--add-height", 0, -kMaxOpSize, kMaxOpSize);
  } else if (r.a.Has("--width") || r.a.Has("--height")) {
    // A default of 0 lies below the range, so 0 here means the side was not given; a given side
    // must be at least 1.
    int w = r.Int("--width", 0, 1, kMaxOpSize), h = r.Int("--height", 0, 1, kMaxOpSize);
    // One side given: the other keeps the aspect ratio.
    if (!w) w = std::max(1, int(std::lround(double(h) * width / height)));
    if (!h) h = std::max(1, int(std::lround(double(w) * height / width)));
    // The computed side can exceed the limit when the other side is large, so both are clamped to
    // kMaxOpSize.
    p.m_nSizeType = SIZE_ABS, p.m_nSizeAbsW = std::min(w, kMaxOpSize),
    p.m_nSizeAbsH = std::min(h, kMaxOpSize);
  }
}

int Run(Runner& r, CliDocument& doc, ProgressRange* prog) {
  ImageDocOps ops(doc, doc.hist);
  CImgInf& img = doc.image;
  const std::string& op = r.op;
  // Without any level the size is taken as 1x1, which keeps the aspect-ratio division in
  // ApplySizeOptions away from zero.
  const int w0 = img.ImgNum() ? img.m_aryImg[0].m_nWidth : 1,
            h0 = img.ImgNum() ? img.m_aryImg[0].m_nHeight : 1;
  if (op == "scale") {
    ScalingPrm p;
    r.LoadRecord(p);
    // The area values go to the record's area fields here, while canvas passes its maximum-size
    // fields for the same option group.
    ApplySizeOptions(r, p, p.m_nSizeAreaW, p.m_nSizeAreaH, "--fit", w0, h0);
    // An unsupported method is kept as given so that the operation reports it.
    p.m_nItpTypeNorm = r.Method("--method", p.m_nItpTypeNorm);
    if (r.a.Has("--reduce-method")) {
      p.m_nItpTypeMin = r.Method("--reduce-method", p.m_nItpTypeMin);
      // The reduction method counts only with this flag, which is set whenever the option is
      // present.
      p.m_nFlag |= SCLF_MIN_METHOD;
    }
    if (r.a.Has("--separate")) p.m_nFlag |= SCLF_SEPARATE;
    // Applied after --separate, so when both are given the result is without the flag.
    if (r.a.Has("--no-separate")) p.m_nFlag &= ~SCLF_SEPARATE;
    if (r.a.Has("--loop-x")) p.m_nFlag |= SCLF_LOOP_LR;
    if (r.a.Has("--loop-y")) p.m_nFlag |= SCLF_LOOP_UD;
    return ops.Scale(p, prog);
  }
  if (op == "canvas") {
    ImgSizePrm p;
    r.LoadRecord(p);
    ApplySizeOptions(r, p, p.m_nSizeMaxW, p.m_nSizeMaxH, "--max", w0, h0);
    p.m_nLayoutType = r.Int("--layout", p.m_nLayoutType, 0, 8);
    p.m_nLapMode = r.Wrap(p.m_nLapMode);
    return ops.CanvasSize(p, r.Fill(img), prog);
  }
  if (op == "rotate") {
    ImgRotPrm p;
    r.LoadRecord(p);
    if (r.a.Has("--angle")) {
      const double angle = r.Real("--angle", 0.0, -kMaxAngle, kMaxAngle);
      // The sign picks the direction and the magnitude the angle: -30 becomes 30 degrees turned
      // left (direction 1).
      p.m_dAngle = std::fabs(angle);
      p.m_nDirType = angle < 0 ? 1 : 0;
    }
    // Applied after --angle, so --left turns left even when the given angle is positive.
    if (r.a.Has("--left")) p.m_nDirType = 1;
    if (r.a.Has("--no-resize")) p.m_nFlag &= ~ROTF_RESIZE;
    if (r.a.Has("--no-antialias")) p.m_nFlag &= ~ROTF_ANTIALIAS;
    if (r.a.Has("--no-separate")) p.m_nFlag &= ~ROTF_SEPARATE;
    p.m_nLapMode = r.Wrap(p.m_nLapMode);
    return ops.Rotate(p, r.Fill(img), prog);
  }
  if (op == "shift") {
    ImgShiftPrm p;
    r.LoadRecord(p);
    p.m_dShiftX = r.Real("--x", p.m_dShiftX, -kMaxShift, kMaxShift);
    p.m_dShiftY = r.Real("--y", p.m_dShiftY, -kMaxShift, kMaxShift);
    p.m_nLapMode = r.Wrap(p.m_nLapMode);
    return ops.Shift(p, r.Fill(img), prog);
  }
  // The fixed turns and flips take no options, settings record or progress.
  if (op == "rot90r") return ops.Turn(TurnKind::kRot90R);
  if (op == "rot90l") return ops.Turn(TurnKind::kRot90L);
  if (op == "rot180") return ops.Turn(TurnKind::kRot180);
  if (op == "flip-h") return ops.Turn(TurnKind::kFlipH);
  if (op == "flip-v") return ops.Turn(TurnKind::kFlipV);
  if (op == "tone") {
    ToneAdjPrm p;
    r.LoadRecord(p);
    p.m_nAdjH = r.Int("--hue", p.m_nAdjH, -180, 180);
    p.m_nAdjS = r.Int("--saturation", p.m_nAdjS, -100, 100);
    p.m_nAdjV = r.Int("--brightness", p.m_nAdjV, -100, 100);
    return ops.ToneAdjust(p, r.Int("--bank", 0, 0, kMaxBanks - 1), prog);
  }
  if (op == "swizzle") {
    SwizzlePrm p;
    r.LoadRecord(p);
    if (const std::string* v = r.a.Get("--pattern")) {
      if (v->size() != 4) r.Fail("--pattern takes four of R, G, B, A");
      for (int i = 0; i < 4; ++i) {
        const char c = (*v)[size_t(i)];
        // Letters are accepted in either case and map to channel numbers, so "BGRA" gives sources
        // {2, 1, 0, 3}.
        const int s = (c == 'R' || c == 'r')   ? 0
                      : (c == 'G' || c == 'g') ? 1
                      : (c == 'B' || c == 'b') ? 2
                      : (c == 'A' || c == 'a') ? 3
                                               : -1;
        if (s < 0) r.Fail("--pattern takes four of R, G, B, A");
        p.m_bySrc[i] = uint8_t(s);
      }
    }
    return ops.Swizzle(p, r.Int("--bank", 0, 0, kMaxBanks - 1));
  }
  if (op == "chroma-key") {
    ChromaKeyPrm p;
    r.LoadRecord(p);
    if (const std::string* v = r.a.Get("--key")) {
      RGBA c;
      if (!ParseColour(*v, c)) r.Fail("--key takes RRGGBB");
      // Only the key's colour counts: any alpha given in the value is replaced by the opaque 255.
      c.a = 255;
      p.m_dwKeyCol = RgbaToU32(c);
    }
    // Either spelling is a flag (neither is in TakesValue) and switches to key type 1; there is no
    // option to switch back.
    if (r.a.Has("--colour-key") || r.a.Has("--color-key")) p.m_nKeyType = 1;
    p.m_nChromaLev = r.Int("--chroma", p.m_nChromaLev, 0, 100);
    p.m_nChrSoftLev = r.Int("--chroma-soft", p.m_nChrSoftLev, 0, 100);
    p.m_nAchromaLev = r.Int("--achroma", p.m_nAchromaLev, 0, 100);
    p.m_nAchSoftLev = r.Int("--achroma-soft", p.m_nAchSoftLev, 0, 100);
    p.m_nColCanLev = r.Int("--cancel", p.m_nColCanLev, 0, 100);
    if (r.a.Has("--inherit")) p.m_nFlag |= CKF_INHERIT;
    if (r.a.Has("--no-keep")) p.m_nFlag &= ~CKF_KEEP_ALPHA;
    // The defaults IMG_ALL and PAL_ALL are also the top of their ranges, so every level and bank
    // are treated unless one is named.
    return ops.ChromaKey(p, r.Int("--level", IMG_ALL, 0, IMG_ALL), r.Int("--bank", PAL_ALL, 0, PAL_ALL),
                         prog);
  }
  if (op == "unify") {
    UniTrsColPrm p;
    r.LoadRecord(p);
    const std::string* v = r.a.Get("--colour");
    // --colour is looked up first, so when both spellings are given --color is ignored.
    if (!v) v = r.a.Get("--color");
    if (v) {
      RGBA c;
      if (!ParseColour(*v, c)) r.Fail("--colour takes RRGGBB");
      c.a = 255;
      p.m_dwUnifyCol = RgbaToU32(c);
    }
    if (r.a.Has("--threshold")) {
      // The threshold is used only together with its flag, which the option always sets.
      p.m_nTrsAlphVal = r.Int("--threshold", 0, 0, 255);
      p.m_nFlag |= UNIF_THRESHOLD;
    }
    if (r.a.Has("--zero-alpha")) p.m_nFlag |= UNIF_ZERO_ALPHA;
    return ops.UnifyTransparent(p, IMG_ALL, PAL_ALL);
  }
  if (op == "edge-extend") {
    TrsEdgCoExtPrm p;
    r.LoadRecord(p);
    if (const std::string* v = r.a.Get("--passes"))
      p.m_nExtPixNum = *v == "all" ? -1 : r.Int("--passes", 1, 1, 4);
    if (r.a.Has("--loop-x")) p.m_bLoopLR = 1;
    if (r.a.Has("--loop-y")) p.m_bLoopUD = 1;
    return ops.ExtendEdges(p, prog);
  }
  if (op == "mipmaps") {
    const int maxLevels = MaxMipLevels(w0, h0);
    // A size that allows no mipmaps is reported here and returns -1, which CmdOp treats as already
    // reported.
    if (maxLevels <= 0) {
      std::fprintf(
          stderr,
          "quovo-cli op mipmaps: the size %dx%d allows no mipmaps (sides powers of two, at most 512)\n", w0,
          h0);
      return -1;
    }
    // The count includes level 0, so the default maxLevels + 1 asks for every level the size
    // allows.
    const int levels = r.Int("--levels", maxLevels + 1, 1, maxLevels + 1);
    return ops.MipCreate(levels, r.Int("--bank", 0, 0, kMaxBanks - 1), !r.a.Has("--no-separate"), prog);
  }
  if (op == "mip-discard") return ops.MipDiscard();
  if (op == "alpha-create") return ops.AlphaCreate();
  if (op == "alpha-discard") return ops.AlphaDiscard();
  if (op == "alpha-from") {
    // alpha-from needs exactly IN, OUT and the source file; any other count is a usage error with
    // no message of its own.
    if (r.a.files.size() != 3) throw UsageError();
    // Without --channel the red channel (0) of the source is used.
    int channel = 0;
    if (const std::string* v = r.a.Get("--channel")) {
      static const char* const kNames[] = {"r", "g", "b", "a"};
      channel = -1;
      for (int i = 0; i < 4; ++i)
        if (*v == kNames[i]) channel = i;
      if (channel < 0) r.Fail("--channel takes r, g, b or a");
    }
    CImgInf src;
    // LoadImageFile reports its own failure, so -1 here adds no message.
    if (!LoadImageFile(r.ctx, r.a.files[2], src)) return -1;
    if (!src.IsValid()) {
      std::fprintf(stderr, "%s\n\n画像が存在しません\n", r.a.files[2].c_str());
      return -1;
    }
    return ops.AlphaLoad(src, channel, !r.a.Has("--no-tile"));
  }
  if (op == "alpha-modify") {
    // 100 percent and offset 0 are the defaults; the clamp range defaults to 0..255.
    const int percent = r.Int("--percent", 100, -25500, 25500);
    const int offset = r.Int("--offset", 0, -256, 256);
    int lo = 0, hi = 255;
    if (const std::string* v = r.a.Get("--clamp")) {
      if (*v == "none") {
        // "none" is passed on as -1 for both bounds.
        lo = hi = -1;
      } else if (!ParsePair(*v, ',', lo, hi) || lo < 0 || hi < 0 || lo > 255 || hi > 255) {
        r.Fail("--clamp takes MIN,MAX (0..255) or none");
      } else if (lo > hi) {
        // A reversed pair is accepted: "200,10" becomes 10..200.
        std::swap(lo, hi);
      }
    }
    return ops.AlphaModify(percent, offset, lo, hi);
  }
  if (op == "to-direct") return ops.ConvertToDirect(r.Int("--bank", 0, 0, kMaxBanks - 1));
  if (op == "to-group") return ops.ConvertToGroup(r.Int("--bank", 0, 0, kMaxBanks - 1));
  // Fail throws, so the return below is not reached.
  r.Fail("unknown operation");
  return IMGRC_ERROR;
}

const char* FindOpHelp(const std::string& op) {
  for (const auto& h : kOpHelp)
    if (op == h.name) return h.text;
  return nullptr;
}

}  // namespace

const char* OpCommandUsage() { return kOpUsage; }

int CmdOp(CliContext& ctx, const std::vector<std::string>& given) {
  // Works on a copy because TakeSaveOptions removes the save options from the list it is given.
  std::vector<std::string> args = given;
  SaveOptions saveOptions;
  // A bad save option or an empty argument list is a usage error for the caller to report.
  if (!TakeSaveOptions(args, saveOptions)) return 2;
  if (args.empty()) return 2;
  const std::string& op = args[0];
  if (op == "--help" || op == "-h" || op == "help") {
    std::fputs(kOpUsage, stdout);
    return 0;
  }
  const char* help = FindOpHelp(op);
  if (!help) {
    std::fprintf(stderr, "quovo-cli op: unknown operation '%s'\n", op.c_str());
    return 2;
  }
  Runner r{ctx, op, {}, {}, {}, false};
  // Parsing starts after the operation name; --help or -h anywhere among the rest prints the
  // operation's own help and exits 0.
  for (size_t i = 1; i < args.size(); ++i) {
    const std::string& s = args[i];
    if (s == "--help" || s == "-h") {
      std::fputs(help, stdout);
      return 0;
    }
    // Only words of more than two characters that begin with "--" are options; "--" alone and
    // single-dash words are taken as files.
    if (s.size() > 2 && s[0] == '-' && s[1] == '-') {
      if (TakesValue(s)) {
        if (i + 1 >= args.size()) {
          std::fprintf(stderr, "quovo-cli op %s: %s needs a value\n", op.c_str(), s.c_str());
          return 2;
        }
        // The value word is consumed with the option, so a value that begins with "--" is still
        // taken as the value.
        r.a.opts.emplace_back(s, args[++i]);
      } else {
        r.a.opts.emplace_back(s, std::string());
      }
    } else {
      r.a.files.push_back(s);
    }
  }
  // compose needs at least three files, alpha-from at least two here (exactly three is checked in
  // Run) and every other operation exactly two; a wrong count prints the operation's help on
  // standard error.
  const bool multiFile = op == "compose" || op == "alpha-from";
  if (r.a.files.size() < 2 || (!multiFile && r.a.files.size() != 2) ||
      (op == "compose" && r.a.files.size() < 3)) {
    std::fputs(help, stderr);
    return 2;
  }
  int threads = 1;
  // Int throws UsageError on a bad --threads, so that read is guarded too.
  try {
    threads = r.Int("--threads", 1, 1, 64);
    if (const std::string* s = r.a.Get("--settings")) {
      // An unreadable settings file is a failure of a file, status 1, not a usage error.
      if (!r.settings.Load(*s)) {
        std::fprintf(stderr, "%s\n\n設定ファイルを読み込めませんでした\n", s->c_str());
        return 1;
      }
      r.haveSettings = true;
    }
  } catch (const UsageError&) {
    return 2;
  }

  // Checked against the OUT saver before loading, so a save option the output format cannot take
  // fails before any work is done; the check prints its own message.
  if (!CheckSaveOptions(ctx, r.a.files[1], saveOptions)) return kStatusUsageReported;
  CliDocument doc;
  // A load failure is already reported by LoadImageFile.
  if (!LoadImageFile(ctx, r.a.files[0], doc.image)) return 1;

  // The flag is cleared and the old SIGINT handler kept, and every path below restores that
  // handler once the operation has finished.
  g_interrupted = 0;
  auto old = std::signal(SIGINT, OnInterrupt);
  TerminalProgress bar;
  bar.Begin(op);
  // The callback shows the percentage and returns 1 after Ctrl-C so the running operation can
  // stop; threads sets how many workers it may use.
  ProgressRange prog(
      [&bar](int percent) {
        bar.SetPercent(percent);
        return g_interrupted ? 1 : 0;
      },
      threads);
  int rc;
  try {
    if (op == "compose") {
      std::vector<std::string> files(r.a.files.begin() + 2, r.a.files.end());
      // Unused entries are deleted unless --keep-unused is given.
      bool deleteUnused = !r.a.Has("--keep-unused");
      ImageDocOps ops(doc, doc.hist);
      // compose is handled here rather than in Run because it loads its extra files itself; the
      // loader returns false and fills the error text when a plug-in load fails.
      const CompositeOutcome out = ops.Composite(
          files,
          [&ctx](const std::string& path, CImgInf& image, std::string& error) {
            const int hrc = ctx.plugins().Load(path, image, false, -1);
            if (hrc != PIRC_OK) error = ctx.plugins().ErrorText(hrc);
            return hrc == PIRC_OK;
          },
          nullptr, deleteUnused);
      bar.End();
      std::signal(SIGINT, old);
      if (!out.report.empty()) std::fprintf(stderr, "%s\n", out.report.c_str());
      // When no file was added the command fails with status 1 and nothing is saved.
      if (out.added <= 0) return 1;
      return SaveImageFile(ctx, r.a.files[1], doc.image, saveOptions) ? 0 : 1;
    }
    rc = Run(r, doc, &prog);
  } catch (const UsageError&) {
    bar.End();
    std::signal(SIGINT, old);
    return 2;
  }
  bar.End();
  std::signal(SIGINT, old);
  // A negative result means the operation or Run printed its own message.
  if (rc < 0) return 1;  // already reported
  // Any other result code besides IMGRC_OK is shown with the input path and its message text, and
  // nothing is saved.
  if (rc != IMGRC_OK) {
    std::fprintf(stderr, "%s\n\n%s\n", r.a.files[0].c_str(), ImgResultMessage(rc).c_str());
    return 1;
  }
  // The edited content is saved only after a successful operation; the exit status follows the
  // save.
  return SaveImageFile(ctx, r.a.files[1], doc.image, saveOptions) ? 0 : 1;
}
