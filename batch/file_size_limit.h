// File-size-limited reduction: the largest colour count whose result, saved as GIF or PNG
// through the built-in savers, is not larger than a byte budget. A binary search over the
// colour count, each step a full reduction and a real save into a temporary file.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "reduce/rdct_types.h"
#include "settings/cmd_stg.h"

class CColRdctPrm;
class CImgInf;
class CPluginMng;
class IImageIo;

class FSzLmCrdOpt : public CCmdStg {
 public:
  enum Format : int32_t { kGif = 0, kPng = 1 };
  enum Unit : int32_t { kBytes = 0, kKilobytes = 1, kMegabytes = 2 };
  static constexpr int32_t kMaxLimitValue = 100000000;

  int32_t m_nFileFormat = kGif;
  int32_t m_nLimVal = 100;
  int32_t m_nRadix = kKilobytes;

  FSzLmCrdOpt() { Init(); }
  void Init() override;
  void Validate() override;
  // Section sect (or "ColRdctPrm" in the application profile) + "\" + "\FileSizeLim".
  bool Load(CProfile& prof, const char* sect) override;
  bool Save(CProfile& prof, const char* sect) const override;
  std::string GetText() const override;

  // The limit in bytes, in 64 bits (a negative value counts as 0).
  uint64_t LimitBytes() const;
  const char* Extension() const { return m_nFileFormat == kPng ? "png" : "gif"; }
  // Process index of the built-in GIF or PNG saver, -1 when it is not in the list.
  int SaverProcess(const CPluginMng& mng) const;
};

// "1,234,567": a decimal number with a comma every three digits.
std::string GroupThousands(uint64_t value);

// A unique temporary file name "~QVNTMP......<.ext>" in the system's temporary folder; the file
// is removed when the object goes.
class TempFileName {
 public:
  explicit TempFileName(const std::string& ext);
  ~TempFileName();
  TempFileName(const TempFileName&) = delete;
  TempFileName& operator=(const TempFileName&) = delete;
  const std::string& Path() const { return m_path; }
  bool IsValid() const { return !m_path.empty(); }
  // Removes the file when it exists.
  void Remove() const;

 private:
  std::string m_path;
};

enum FszOutcome : int {
  FSZ_OK = 0,
  FSZ_RDCT_FAILED = 1,     // the reduction failed; the text is its error text
  FSZ_RDCT_CANCELLED = 2,  // the reduction was cancelled
  FSZ_SAVE_CANCELLED = 3,  // a trial save was cancelled
  FSZ_SAVE_FAILED = 4,     // a trial save failed
  FSZ_NO_FIT = 5,          // not even two colours fit
  FSZ_REFUSED = 6,         // direct-colour settings or no saver
};

struct FileSizeSearch {
  int outcome = FSZ_OK;
  std::string text;                // the failure text, or empty
  int colours = 0;                 // the count of the best result
  uint64_t size = 0;               // its file size
  int reductions = 0;              // reductions run
  std::unique_ptr<CImgInf> image;  // the best result
};

// Rounds of the search for an output count n (for the progress display; 8 for 256).
int FileSizeSearchSteps(int n);

// Progress of the search in percent; nonzero cancels.
using FszProgress = std::function<int(int percent)>;

// Runs the search on `image` through `bank`, saving picture `picture`; every reduction of the
// search uses the run options (palette refinement, threads). Direct-colour settings (4095) are
// refused before anything runs.
FileSizeSearch SearchFileSizeLimit(const FSzLmCrdOpt& opt, const CColRdctPrm& prm, const CImgInf& image,
                                   int picture, int bank, CPluginMng& mng, IImageIo* groupLoader,
                                   const FszProgress& progress, const RdctRunOptions& run = {});

// The message of a refused direct-colour setting for the named command.
std::string DirectColourRefusal(const char* commandName);
