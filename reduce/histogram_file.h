// Histogram files (".qvh"): the accumulated group histograms of a set of images, written by one
// machine and merged by another to build a common palette. Weights are kept as whole numbers
// and merged as such, so the merged histograms are the same whatever the grouping of the images
// into files and the order of the merge.
//
// Layout (all integers little-endian):
//   8 bytes  "QVXHIST\0"
//   u32      format version (1)
//   u32      flags: bit 0 = an image reduced with alpha in use
//   u64      key of the reduction settings the histograms were made with
//   u64      number of images accumulated
//   u32      number of groups (8)
//   per group: u32 entry count n, then n entries of { u32 colour (red lowest byte), u64 weight },
//              colours strictly ascending
//   u32      CRC-32 (IEEE) of every byte before it
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "reduce/col_rdct_engine.h"

inline constexpr uint32_t kHistFileVersion = 1;

struct CommonHistograms {
  RdctHistograms groups;
  bool alphaSeen = false;
  uint64_t settingsKey = 0;
  uint64_t images = 0;
};

enum class HistFileResult {
  Ok,
  NotFound,
  ReadFailed,
  NotHistogram,  // the file does not start with the histogram file's mark
  Version,       // made by a program with another format version
  Truncated,     // shorter than its content says
  Damaged,       // checksum, counts, order or trailing bytes do not agree
  TooLarge,
  NotWhole,      // writing: a weight that is not a whole number (cannot happen for accumulations)
  WriteFailed,
};

// The text for a result, naming the path.
std::string HistFileResultText(HistFileResult r, const std::string& path);

// The key of the settings that shape the histograms and the palette built from them: two
// histogram files may be merged only when their keys agree.
uint64_t ReductionSettingsKey(const CColRdctPrm& prm);

// Serialises and parses the file's bytes.
HistFileResult EncodeHistograms(const CommonHistograms& h, std::string& bytes);
HistFileResult DecodeHistograms(std::string_view bytes, CommonHistograms& h);

// Reads and writes (atomically) a histogram file.
HistFileResult ReadHistogramFile(const std::string& path, CommonHistograms& h);
HistFileResult WriteHistogramFile(const std::string& path, const CommonHistograms& h);

// Adds `part` into `acc`: the union of colours with summed whole-number weights, images counted,
// alpha flags or'ed. Start from the first file read. False when the settings keys differ (acc is then unchanged) or a sum would
// leave the exact range of the weights (2^53).
bool MergeCommonHistograms(CommonHistograms& acc, const CommonHistograms& part);
