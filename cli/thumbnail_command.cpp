// quovo-cli thumbnail: a small PNG picture of an image file, for the file managers' thumbnails.
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

#include "cli/arg_values.h"
#include "cli/cli_context.h"
#include "cli/commands.h"
#include "formats/filter_list.h"
#include "formats/host_result.h"
#include "imageops/resample.h"
#include "model/img_inf.h"
#include "model/result_text.h"
#include "platform/atomic_file.h"

namespace {

// The default and the largest edge in pixels; a --size outside 1..kMaxSize is a usage error.
constexpr int kDefaultSize = 128;
constexpr int kMaxSize = 1024;

// The size of a picture of w x h that fits in size x size, keeping its shape and never
// enlarging it; at least one pixel each way.
void FitSize(int w, int h, int size, int& outW, int& outH) {
  // Starts from the source size, which is kept when both edges already fit, so small images are
  // never enlarged.
  outW = w;
  outH = h;
  if (w <= size && h <= size) return;
  // The longer edge becomes `size` and the other is scaled with rounding to nearest: w=1000,
  // h=300, size=128 gives (300*128 + 500)/1000 = 38. The 64-bit product keeps h*size from
  // overflowing int.
  if (w >= h) {
    outW = size;
    outH = int((int64_t(h) * size + w / 2) / w);
  } else {
    outH = size;
    outW = int((int64_t(w) * size + h / 2) / h);
  }
  // A very thin image rounds its short edge to zero (1000 x 2 at 128 gives (256+500)/1000 = 0), so
  // both edges are raised to at least 1.
  if (outW < 1) outW = 1;
  if (outH < 1) outH = 1;
}

// A private folder for the PNG under a name the saver takes (it chooses by extension, and the
// desktop names OUT without one); removed with its content on leaving.
class ScratchFolder {
 public:
  // TMPDIR is used only when it holds an absolute path. mkdtemp fills in the XXXXXX in place and
  // creates the folder; when it fails, m_path stays empty and Ok reports false.
  ScratchFolder() {
    const char* env = std::getenv("TMPDIR");
    std::string pattern = std::string(env && env[0] == '/' ? env : "/tmp") + "/quovo-thumb-XXXXXX";
    if (mkdtemp(pattern.data())) m_path = pattern;
  }
  // Removes only the one file name the saver is given, then the folder; rmdir leaves a folder that
  // still holds anything else.
  ~ScratchFolder() {
    if (m_path.empty()) return;
    unlink(File().c_str());
    rmdir(m_path.c_str());
  }
  // Copying is deleted so that only one object removes the folder.
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;
  bool Ok() const { return !m_path.empty(); }
  std::string File() const { return m_path + "/thumbnail.png"; }

 private:
  std::string m_path;
};

}  // namespace

const char* ThumbnailCommandUsage() {
  return "Usage: quovo-cli thumbnail IN OUT [--size N]\n"
         "Writes a PNG picture of IN's first level, shown through its first palette bank and\n"
         "with its alpha channel, at most N x N pixels (1..1024, default 128) keeping its shape;\n"
         "smaller images keep their size. OUT is written as PNG whatever its extension (the\n"
         "desktop's thumbnailer calls it with a temporary name). A file holding only a palette\n"
         "has no picture and fails.\n"
         "Exit status: 0 written, 1 IN could not be read or OUT not written, 2 usage.\n";
}

int CmdThumbnail(CliContext& ctx, const std::vector<std::string>& given) {
  std::vector<std::string> args;
  int size = kDefaultSize;
  // Takes --size or -s and its value out of the arguments and keeps the rest in order as IN and
  // OUT; a repeated --size keeps the last value.
  for (size_t i = 0; i < given.size(); ++i) {
    if (given[i] == "--size" || given[i] == "-s") {
      if (i + 1 >= given.size() || !ParseInt(given[i + 1], size) || size < 1 || size > kMaxSize) {
        std::fprintf(stderr, "quovo-cli thumbnail: --size takes a whole number from 1 to %d\n", kMaxSize);
        return kStatusUsageReported;
      }
      ++i;
    } else {
      args.push_back(given[i]);
    }
  }
  // Any count of remaining arguments other than two returns the usage status 2.
  if (args.size() != 2) return 2;
  const std::string& in = args[0];
  const std::string& out = args[1];

  CImgInf loaded;
  if (!LoadImageFile(ctx, in, loaded)) return 1;
  CImgInf first;
  // A palette-only file, or one whose level 0 is not valid, has no picture.
  if (loaded.IsPalOnly() || !loaded.IsImgValid(0)) {
    std::fprintf(stderr, "%s: holds no image to make a thumbnail of\n", in.c_str());
    return 1;
  }
  // Copies only the first level into `first` and converts it to direct colour unless it already
  // is; either step failing is reported as lack of memory.
  if (!first.CopyFrom(loaded, 0, 1, 0, 1) || (first.GetImgType(0) != IMGTYPE_DIR && !first.ConvIdx2Dir(0))) {
    std::fprintf(stderr, "%s: out of memory\n", in.c_str());
    return 1;
  }
  int w = 0, h = 0, tw = 0, th = 0;
  first.GetImgSize(0, w, h);
  FitSize(w, h, size, tw, th);
  CImgInf thumb;
  // An image that already fits is moved as it is, with no resampling.
  if (tw == w && th == h) {
    thumb = std::move(first);
  } else {
    // Shrinks to the fitted size with ITP_AREA; any code other than IMGRC_OK is printed with its
    // text.
    const int rc = Resample(ITP_AREA, nullptr, first, thumb, tw, th, 0);
    if (rc != IMGRC_OK) {
      std::fprintf(stderr, "%s: %s\n", in.c_str(), ImgResultText(rc));
      return 1;
    }
  }

  CPluginMng& mng = ctx.plugins();
  // Lists the savers that can take this content and picks the one for the "png" extension; none
  // found is reported against OUT.
  CFltrInfList list(mng);
  list.Build(kKindSave, &thumb, 0, 0);
  const int item = list.FindByExt("png", -1);
  if (item < 0) {
    mng.ShowError(out, PIRC_NOTHANDLED);
    return 1;
  }
  // The saver writes into the scratch folder rather than OUT, because it chooses the format by
  // extension and OUT may have none. The folder is made only once a PNG saver is found.
  ScratchFolder scratch;
  if (!scratch.Ok()) {
    std::fprintf(stderr, "quovo-cli thumbnail: no temporary folder: %s\n", std::strerror(errno));
    return 1;
  }
  const int rc = mng.Save(scratch.File(), thumb, false, list.IndexOfItem(item), 0, 0);
  if (rc != PIRC_OK) {
    mng.ShowError(out, rc);
    return 1;
  }
  // Reads the whole PNG back; an empty result covers both a missing file and a zero-length one.
  std::ifstream in_png(scratch.File(), std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in_png)), std::istreambuf_iterator<char>());
  if (bytes.empty()) {
    std::fprintf(stderr, "%s: the PNG could not be read back\n", out.c_str());
    return 1;
  }
  // errno is cleared first so that a failure that sets none is reported as EIO rather than as an
  // older code.
  errno = 0;
  if (!WriteFileAtomic(out, bytes.data(), bytes.size())) {
    std::fprintf(stderr, "%s: cannot be written: %s\n", out.c_str(), std::strerror(errno ? errno : EIO));
    return 1;
  }
  return 0;
}
