// Where the programs look for the Qvp modules: beside them in the build tree, under
// lib/quovex when installed.
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/paths.h"
#include "support/temp_dir.h"

namespace {

// Each case gets a fresh temporary prefix with a bin folder, plus the Plugins folders it asks for;
// when neither exists the answer is still the path beside the program.
TEST(PluginFolder, BesideTheProgramFirstThenTheInstalledLibraryFolder) {
  struct Case {
    const char* name;
    bool beside;     // <prefix>/bin/Plugins exists
    bool installed;  // <prefix>/lib/quovex/Plugins exists
    const char* expect;
  } cases[] = {
      {"build tree", true, false, "bin/Plugins"},
      {"installed", false, true, "bin/../lib/quovex/Plugins"},
      {"both: the copy beside wins", true, true, "bin/Plugins"},
      {"neither: named beside", false, false, "bin/Plugins"},
  };
  for (const Case& c : cases) {
    // A new TempDir per case keeps one case's folders from reaching the next.
    testutil::TempDir dir;
    const std::string bin = dir / "bin";
    std::filesystem::create_directories(bin);
    if (c.beside) std::filesystem::create_directories(bin + "/Plugins");
    if (c.installed) std::filesystem::create_directories(dir / "lib/quovex/Plugins");
    // The installed case expects "bin/.." kept as written, so the answer is compared unresolved.
    EXPECT_EQ(paths::PluginFolder(bin), dir / c.expect) << c.name;
  }
}

TEST(PluginFolder, AFileNamedPluginsIsNoFolder) {
  testutil::TempDir dir;
  std::filesystem::create_directories(dir / "bin");
  std::filesystem::create_directories(dir / "lib/quovex/Plugins");
  // A plain file at bin/Plugins must not count as the folder beside, so the installed one is
  // chosen.
  testutil::WriteFile(dir / "bin/Plugins", {1});
  EXPECT_EQ(paths::PluginFolder(dir / "bin"), dir / "bin/../lib/quovex/Plugins");
}

}  // namespace
