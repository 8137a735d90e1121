// Fuzz target: a histogram file (".qvh") decoded from memory. Whatever the bytes, a file that
// is accepted holds eight histograms ascending by colour with whole weights, and encodes back
// to the same bytes.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "reduce/histogram_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  CommonHistograms h;
  if (DecodeHistograms(bytes, h) != HistFileResult::Ok) return 0;
  for (const auto& group : h.groups)
    for (size_t i = 0; i < group.size(); ++i)
      if ((i > 0 && group[i].colour <= group[i - 1].colour) || std::floor(group[i].weight) != group[i].weight)
        std::abort();
  std::string again;
  if (EncodeHistograms(h, again) != HistFileResult::Ok || again != bytes) std::abort();
  return 0;
}
