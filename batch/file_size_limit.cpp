// File-size-limited reduction: its options record, the temporary files and the search.
#include "batch/file_size_limit.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "batch/rdct_run.h"
#include "formats/host_result.h"
#include "formats/plugin_manager.h"
#include "model/img_inf.h"
#include "reduce/col_rdct_prm.h"
#include "settings/profile.h"

namespace {

constexpr int32_t kGifSaverId = 0x7FFF0005;
constexpr int32_t kPngSaverId = 0x7FFF000D;

constexpr const char* kSaveFailed = "ファイルサイズの計算でエラーが発生しました";
constexpr const char* kNoFit = "指定したファイルサイズ以下にはできませんでした";
constexpr const char* kAborted = "中断しました";

template <typename T>
T Clamp(T v, T lo, T hi) {
  return v < lo ? lo : (v > hi ? hi : v);
}

// Carries one trial save's progress into the search's scale: base is where the save's part starts
// and span its width, both in percent of the whole search.
struct SaveHook {
  const FszProgress* progress;
  int base;
  int span;
  bool cancelled = false;
};

int ForwardSaveProgress(CPluginMng*, void* context, int percent) {
  auto* hook = static_cast<SaveHook*>(context);
  if (!hook->progress || !*hook->progress) return 0;
  // The saver's percent is clamped and mapped into base..base+span; once the caller asks to stop,
  // cancelled stays set and every later call returns 1.
  if ((*hook->progress)(hook->base + Clamp(percent, 0, 100) * hook->span / 100) != 0) hook->cancelled = true;
  return hook->cancelled ? 1 : 0;
}

}  // namespace

void FSzLmCrdOpt::Init() {
  m_nFileFormat = kGif;
  m_nLimVal = 100;
  m_nRadix = kKilobytes;
}

void FSzLmCrdOpt::Validate() {
  // Only format and unit are clamped; the limit value is kept as read, and LimitBytes treats a
  // non-positive one as 0.
  m_nFileFormat = Clamp<int32_t>(m_nFileFormat, kGif, kPng);
  m_nRadix = Clamp<int32_t>(m_nRadix, kBytes, kMegabytes);
}

bool FSzLmCrdOpt::Load(CProfile& prof, const char* sect) {
  // Load and Save build the same section name, so the three keys round-trip.
  const std::string s = prof.MakeSection(sect, "ColRdctPrm", nullptr, "\\FileSizeLim");
  m_nFileFormat = prof.GetInt(s, "FileFormat", m_nFileFormat);
  m_nLimVal = prof.GetInt(s, "FileSizeLimVal", m_nLimVal);
  m_nRadix = prof.GetInt(s, "FileSizeLimRadix", m_nRadix);
  Validate();
  return true;
}

bool FSzLmCrdOpt::Save(CProfile& prof, const char* sect) const {
  const std::string s = prof.MakeSection(sect, "ColRdctPrm", nullptr, "\\FileSizeLim");
  bool ok = prof.WriteInt(s, "FileFormat", m_nFileFormat);
  ok &= prof.WriteInt(s, "FileSizeLimVal", m_nLimVal);
  ok &= prof.WriteInt(s, "FileSizeLimRadix", m_nRadix);
  return ok;
}

std::string GroupThousands(uint64_t value) {
  std::string digits = std::to_string(value);
  std::string out;
  const size_t n = digits.size();
  for (size_t i = 0; i < n; ++i) {
    out += digits[i];
    const size_t left = n - 1 - i;
    // A comma goes in whenever a multiple of three digits remains: 1234567 builds "1,", then
    // "1,234,", then "1,234,567".
    if (left > 0 && left % 3 == 0) out += ',';
  }
  return out;
}

std::string FSzLmCrdOpt::GetText() const {
  std::string text = m_nFileFormat == kPng ? "PNGフォーマット\r\n" : "GIFフォーマット\r\n";
  return text + GroupThousands(LimitBytes()) + " バイト\r\n";
}

uint64_t FSzLmCrdOpt::LimitBytes() const {
  static const uint64_t kFactor[3] = {1, 1024, 1048576};
  if (m_nLimVal <= 0) return 0;
  // The unit is clamped again so that an unvalidated record still indexes the table; 100 in
  // kilobytes gives 102400 bytes.
  return uint64_t(m_nLimVal) * kFactor[Clamp<int32_t>(m_nRadix, kBytes, kMegabytes)];
}

int FSzLmCrdOpt::SaverProcess(const CPluginMng& mng) const {
  return mng.FindBuiltinProcess(m_nFileFormat == kPng ? kPngSaverId : kGifSaverId);
}

TempFileName::TempFileName(const std::string& ext) {
  const char* dir = std::getenv("TMPDIR");
  std::string folder = dir && *dir ? dir : "/tmp";
  // A lone "/" is kept; any other trailing slash is cut so the joined path has one separator.
  if (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  std::string suffix = ext.empty() ? std::string() : "." + ext;
  std::string pattern = folder + "/~QVNTMPXXXXXX" + suffix;
  std::vector<char> buf(pattern.begin(), pattern.end());
  buf.push_back('\0');
  // mkstemps creates the file under a unique name and leaves the suffix untouched; only the name
  // is kept, and the file stays for the saver to write. When creation fails the path stays empty
  // and IsValid is false.
  const int fd = mkstemps(buf.data(), int(suffix.size()));
  if (fd < 0) return;
  close(fd);
  m_path = buf.data();
}

TempFileName::~TempFileName() { Remove(); }

void TempFileName::Remove() const {
  if (!m_path.empty()) unlink(m_path.c_str());
}

// Follows the search's path when every trial fits, a being the next lower bound: for 256, a goes
// 130, 194, 226, 242, 250, 254, 256, 257, giving 8 rounds; at least 1 is returned.
int FileSizeSearchSteps(int n) {
  int rounds = 0;
  int a = 2;
  while (a <= n) {
    a = (n + a) / 2 + 1;
    ++rounds;
  }
  return std::max(rounds, 1);
}

std::string DirectColourRefusal(const char* commandName) {
  return std::string("「") + commandName + "」では、減色設定で「ダイレクトカラー減色」を指定できません。";
}

FileSizeSearch SearchFileSizeLimit(const FSzLmCrdOpt& opt, const CColRdctPrm& prm, const CImgInf& image,
                                   int picture, int bank, CPluginMng& mng, IImageIo* groupLoader,
                                   const FszProgress& progress, const RdctRunOptions& run) {
  FileSizeSearch out;
  // Refused before any reduction or save runs.
  if (prm.IsDirectColour()) {
    out.outcome = FSZ_REFUSED;
    out.text = DirectColourRefusal("ファイルサイズ制限減色");
    return out;
  }
  const int saver = opt.SaverProcess(mng);
  if (saver < 0) {
    out.outcome = FSZ_REFUSED;
    out.text = kSaveFailed;
    return out;
  }
  CColRdctPrm work(prm);
  // The search works on a copy of the settings and changes only its output count and group layout
  // per round.
  const uint64_t limit = opt.LimitBytes();
  const int n = work.m_nOutColNum;
  const int steps = FileSizeSearchSteps(n);
  int lo = 2, hi = n, done = 0;
  uint64_t bestSize = 0;
  // Each round takes an equal slice of 100, split in two halves, the reduction then the save: with
  // 8 steps, round 0 reports 0..6 while reducing, and its save maps onto base 6 with span 6.
  auto report = [&](int half, int percent) {
    if (!progress) return 0;
    const int value = ((done * 2 + half) * 100 + Clamp(percent, 0, 100)) / (steps * 2);
    return progress(std::min(value, 100));
  };
  while (lo <= hi) {
    // Binary search on the colour count between 2 and the record's output count.
    const int t = (lo + hi) / 2;
    work.m_nOutColNum = t;
    work.DeriveGroupLayout(t);
    std::unique_ptr<CImgInf> result;
    const int error = RunImageReduction(
        work, image, bank, groupLoader, [&](int p) { return report(0, p); }, result, run);
    ++out.reductions;
    if (error != RDCTERR_NONE) {
      out.outcome = error == RDCTERR_CANCELLED ? FSZ_RDCT_CANCELLED : FSZ_RDCT_FAILED;
      out.text = CColRdctEngine::ErrorText(error);
      out.image.reset();
      return out;
    }
    // One temporary file per round, removed right after its size is read.
    TempFileName temp(opt.Extension());
    SaveHook hook{&progress, 0, 0};
    hook.base = ((done * 2 + 1) * 100) / (steps * 2);
    hook.span = 100 / (steps * 2);
    // The manager's hook is shared, so the previous hook and context are kept and put back right
    // after the save.
    void* previousContext = mng.ProgressHookContext();
    const auto previous = mng.SetProgressHook(ForwardSaveProgress, &hook);
    // Without a temporary name the round counts as a file error instead of saving.
    const int rc = temp.IsValid() ? mng.Save(temp.Path(), *result, false, saver, picture, 0) : PIRC_FILE;
    mng.SetProgressHook(previous, previousContext);
    struct stat st {};
    const bool measured = rc == PIRC_OK && stat(temp.Path().c_str(), &st) == 0;
    temp.Remove();
    // A cancel reported by the saver or through the hook ends the whole search.
    if (rc == PIRC_CANCEL || hook.cancelled) {
      out.outcome = FSZ_SAVE_CANCELLED;
      out.text = kAborted;
      out.image.reset();
      return out;
    }
    if (!measured) {
      out.outcome = FSZ_SAVE_FAILED;
      out.text = kSaveFailed;
      out.image.reset();
      return out;
    }
    const uint64_t size = uint64_t(st.st_size);
    ++done;
    // The file is too large, so only smaller counts remain.
    if (size > limit) {
      hi = t - 1;
      continue;
    }
    // Among the fitting results the largest file is kept, with its colour count and image.
    if (size > bestSize) {
      bestSize = size;
      out.colours = t;
      out.size = size;
      out.image = std::move(result);
    }
    // No fitting result can be larger than an exact hit, so the search stops.
    if (size == limit) break;
    lo = t + 1;
  }
  // No fitting result was kept, so the search reports that none fits.
  if (out.colours == 0) {
    out.outcome = FSZ_NO_FIT;
    out.text = kNoFit;
    out.image.reset();
  }
  return out;
}
