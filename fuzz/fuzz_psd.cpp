// Fuzz target of the PSD loader: check, load from memory (taking alpha from the channel after
// the layer transparency, the longer path), widening and move into the model.
#include "formats/psd_plugin.h"
#include "fuzz_bytes_loader.h"

namespace {
int LoadPsd(QvpProcess* record, const uint8_t* data, size_t size) {
  return PsdLoadFromBytes(record, data, size, PsdSettings{0});
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return FuzzLoadBytes(kPsdPlugin, LoadPsd, data, size);
}
