// formats, info and convert.
#include "cli/commands.h"

#include <cstdio>

#include "cli/cli_context.h"
#include "cli/image_listing.h"
#include "formats/filter_list.h"
#include "formats/host_result.h"
#include "model/img_inf.h"
#include "platform/paths.h"

namespace {

// Joins the names of the set capability bits with commas, in table order. For example, IMGCAP_IDX
// plus IMGCAP_ALPHA gives "palette,alpha". Bits missing from the table are ignored, and caps of 0
// give an empty string.
std::string CapsText(uint32_t caps) {
  static const struct {
    uint32_t bit;
    const char* name;
  } kNames[] = {{IMGCAP_DIR, "direct"},     {IMGCAP_IDX, "palette"}, {IMGCAP_PALONLY, "palette-only"},
                {IMGCAP_MULTIBNK, "banks"}, {IMGCAP_ALPHA, "alpha"}, {IMGCAP_MULTIIMG, "levels"},
                {PICAP_OPTIONS, "options"}};
  std::string s;
  for (const auto& n : kNames) {
    if (!(caps & n.bit)) continue;
    if (!s.empty()) s += ",";
    s += n.name;
  }
  return s;
}

// Palette-only wins first. The palette kind needs at least one level, so an indexed image with no
// levels and no direct bit reports "invalid".
const char* KindName(uint32_t caps, int levels) {
  if (caps & IMGCAP_PALONLY) return "palette only";
  if (levels > 0 && (caps & IMGCAP_IDX)) return "palette";
  if (caps & IMGCAP_DIR) return "direct";
  return "invalid";
}

}  // namespace

bool LoadImageFile(CliContext& ctx, const std::string& path, CImgInf& image) {
  const int rc = ctx.plugins().Load(path, image, false, -1);
  if (rc != PIRC_OK) {
    ctx.plugins().ShowError(path, rc);
    return false;
  }
  return true;
}

bool SaveImageFile(CliContext& ctx, const std::string& path, const CImgInf& image,
                   const SaveOptions& options) {
  CPluginMng& mng = ctx.plugins();
  CFltrInfList list(mng);
  list.Build(kKindSave, &image, 0, 0);
  // find_last_of returns npos when there is no '/', and npos + 1 wraps to 0, so the whole path is
  // used. For example, "out/a.png" gives "a.png". A name without an extension leaves ext empty, so
  // item stays -1 and the save is refused as not handled.
  const std::string ext = paths::ExtensionOf(path.substr(path.find_last_of('/') + 1));
  const int item = ext.empty() ? -1 : list.FindByExt(ext, -1);
  if (item < 0) {
    mng.ShowError(path, PIRC_NOTHANDLED);
    return false;
  }
  // Turns the list's item position into the manager's process index, which ApplySaveOptions,
  // SaveLossText and Save all expect.
  const int process = list.IndexOfItem(item);
  std::string error;
  if (!ApplySaveOptions(mng, process, options, error)) {
    std::fprintf(stderr, "quovo-cli: %s\n", error.c_str());
    return false;
  }
  std::string loss;
  // A true result only prints the loss text as a warning. The file is still saved unless strict is
  // set.
  if (mng.SaveLossText(image, process, loss)) {
    std::fprintf(stderr, "%s: %s\n", path.c_str(), loss.c_str());
    if (options.strict) {
      std::fprintf(stderr, "%s: not saved (--strict)\n", path.c_str());
      return false;
    }
  }
  const int rc = mng.Save(path, image, false, process, 0, 0);
  if (rc != PIRC_OK) {
    mng.ShowError(path, rc);
    return false;
  }
  return true;
}

// "--options" as the only argument prints the saver options. Any other argument returns the usage
// status 2.
int CmdFormats(CliContext& ctx, const std::vector<std::string>& args) {
  CPluginMng& mng = ctx.plugins();
  if (args.size() == 1 && args[0] == "--options") {
    PrintSaverOptions(mng, stdout);
    return 0;
  }
  if (!args.empty()) return 2;
  for (int kind : {kKindLoad, kKindSave}) {
    std::printf("%s:\n", kind == kKindLoad ? "Loaders" : "Savers");
    // NextIndex starts from -1 and returns a negative value after the last process of the kind.
    for (int i = mng.NextIndex(kind, -1); i >= 0; i = mng.NextIndex(kind, i)) {
      const ProcessRef ref = mng.GetProcess(i);
      // Relies on every load and save process being a CPiPrcFile.
      const auto& p = static_cast<const CPiPrcFile&>(*ref.process);
      std::printf("  %-28s %-24s %s  [%s]  (%s)\n", p.m_patterns.c_str(), p.m_desc.c_str(), p.m_name.c_str(),
                  CapsText(p.m_caps).c_str(),
                  ref.plugin->m_type == CPlugin::kBuiltin ? "built-in" : ref.plugin->m_path.c_str());
    }
  }
  return 0;
}

// "--json" may appear anywhere and more than once. If any copy is removed, the rest go to
// CmdInfoJson, even when no files remain.
int CmdInfo(CliContext& ctx, const std::vector<std::string>& given) {
  std::vector<std::string> args;
  for (const std::string& a : given)
    if (a != "--json") args.push_back(a);
  if (args.size() != given.size()) return CmdInfoJson(ctx, args);
  if (args.empty()) return 2;
  int status = 0;
  // A file that fails to load sets the exit status to 1, and the loop goes on with the next file.
  for (const std::string& path : args) {
    CImgInf image;
    if (!LoadImageFile(ctx, path, image)) {
      status = 1;
      continue;
    }
    // m_currentIndex is read right after this file's load, before any other load can change it.
    const ProcessRef loader = ctx.plugins().GetProcess(ctx.plugins().m_currentIndex);
    const uint32_t caps = image.GetCaps();
    std::printf("%s\n", path.c_str());
    if (loader) std::printf("  loader: %s\n", loader.process->m_name.c_str());
    std::printf("  type: %s\n", KindName(caps, image.ImgNum()));
    if (image.ImgNum() > 0) {
      std::printf("  size: %dx%d\n", image.m_aryImg[0].m_nWidth, image.m_aryImg[0].m_nHeight);
      std::printf("  levels: %d (", image.ImgNum());
      for (int k = 0; k < image.ImgNum(); ++k)
        std::printf("%s%dx%d", k ? ", " : "", image.m_aryImg[size_t(k)].m_nWidth,
                    image.m_aryImg[size_t(k)].m_nHeight);
      std::printf(")\n");
    }
    if (image.PalNum() > 0) {
      std::printf("  banks: %d (colours:", image.PalNum());
      for (int b = 0; b < image.PalNum(); ++b) std::printf(" %d", image.GetColNum(b));
      std::printf(")\n");
    }
    std::printf("  alpha: %s\n", image.HasAlpha() ? "yes" : "no");
    if (image.ImgNum() > 0) std::printf("  distinct colours: %d\n", image.CountColors());
  }
  return status;
}

// Save options are removed from the arguments first, so exactly IN and OUT must remain. They are
// checked against OUT before the input is loaded, so a bad option fails without reading IN.
int CmdConvert(CliContext& ctx, const std::vector<std::string>& given) {
  std::vector<std::string> args = given;
  SaveOptions options;
  if (!TakeSaveOptions(args, options)) return 2;
  if (args.size() != 2) return 2;
  if (!CheckSaveOptions(ctx, args[1], options)) return kStatusUsageReported;
  CImgInf image;
  if (!LoadImageFile(ctx, args[0], image)) return 1;
  return SaveImageFile(ctx, args[1], image, options) ? 0 : 1;
}
