// Fuzz target of the Susie adapter: the input, written to a file, is loaded through the test
// build of the ifppm module beside the program (bin/SusieTest), whose header comments can make
// it answer with any result code, an empty block or a cut info block; the adapter then parses
// what the module hands over with the bitmap reader.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "formats/plugin_manager.h"
#include "model/img_inf.h"
#include "platform/paths.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static CPluginMng* mng = [] {
    auto* m = new CPluginMng("");
    if (m->ScanSusieFolder(paths::Join(paths::ExecutableDir(), "SusieTest")) == 0) {
      std::fprintf(stderr, "fuzz_susie: no Susie test module beside the program\n");
      std::abort();
    }
    return m;
  }();
  static const std::string path = [] {
    const char* tmp = std::getenv("TMPDIR");
    return std::string(tmp && *tmp ? tmp : "/tmp") + "/quovex-fuzz-susie-" + std::to_string(getpid()) +
           ".ppm";
  }();
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return 0;
  std::fwrite(data, 1, size, f);
  std::fclose(f);
  CImgInf img;
  mng->Load(path, img, false, -1);
  std::remove(path.c_str());
  return 0;
}
