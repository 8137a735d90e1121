// quovo-cli formats: the built-in loaders and savers in the order of the built-in table.
#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Runs quovo-cli formats with stderr merged into the output and returns everything it printed; a
// failed popen returns an empty string, and a non-zero exit fails the test.
std::string RunFormats() {
  const std::string cmd = std::string(QUOVEX_BIN_DIR) + "/quovo-cli formats 2>&1";
  FILE* p = popen(cmd.c_str(), "r");
  std::string out;
  if (!p) return out;
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof(buf), p)) > 0) out.append(buf, n);
  EXPECT_EQ(pclose(p), 0);
  return out;
}

TEST(CliFormats, BuiltinPluginsInTableOrder) {
  std::istringstream lines(RunFormats());
  std::vector<std::string> loaders, savers;
  std::vector<std::string>* section = nullptr;
  // Each line goes to the section opened by the last header seen, and only lines marked (built-in)
  // are kept; lines before any header are dropped.
  for (std::string line; std::getline(lines, line);) {
    if (line == "Loaders:")
      section = &loaders;
    else if (line == "Savers:")
      section = &savers;
    else if (section && line.find("(built-in)") != std::string::npos)
      section->push_back(line);
  }
  // Expected loader order from the built-in table; the savers below reuse its first eight names.
  const char* loaderNames[] = {"QVF", "BMP", "GIF", "TGA", "Softimage PIC ", "JPEG", "PNG", "TIFF", "PSD"};
  ASSERT_EQ(loaders.size(), 9u);
  for (size_t i = 0; i < 9; ++i)
    EXPECT_NE(loaders[i].find(std::string(loaderNames[i]) + "フォーマットローダ"), std::string::npos)
        << loaders[i];
  // The PSD plug-in has no saver; the export plug-in has two (C source, raw binary).
  ASSERT_EQ(savers.size(), 10u);
  // PSD, last among the loaders, has no saver, so the two export savers fill positions 8 and 9.
  for (size_t i = 0; i < 8; ++i)
    EXPECT_NE(savers[i].find(std::string(loaderNames[i]) + "フォーマットセーバ"), std::string::npos)
        << savers[i];
  EXPECT_NE(savers[8].find("C source"), std::string::npos) << savers[8];
  EXPECT_NE(savers[9].find("Raw binary"), std::string::npos) << savers[9];
}

}  // namespace
