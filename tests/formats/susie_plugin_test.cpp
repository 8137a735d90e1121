// The Susie adapter driven through the ifppm module and its test builds: discovery (and the
// files it passes over without a word), the formats a module lists, modules refused, loads
// through the bitmap reader, result codes, cancel and progress, and the module's dialogs.
#include "formats/susie_plugin.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "formats/host_result.h"
#include "formats/plugin_manager.h"
#include "model/img_inf.h"
#include "platform/dyn_module.h"
#include "support/scripted_messages.h"
#include "support/temp_dir.h"

namespace {

const std::string kSample = std::string(QUOVEX_BIN_DIR) + "/Susie/ifppm.spi";
const std::string kTestModules = std::string(QUOVEX_BIN_DIR) + "/SusieTest/";

// Sets an environment variable for the life of the object.
class ScopedEnv {
 public:
  // setenv with overwrite 1 replaces any value already set. The destructor unsets the variable
  // instead of restoring an earlier value. Only the pointer is kept, so the name must outlive the
  // object; the string literals used here do.
  ScopedEnv(const char* name, const char* value) : m_name(name) { setenv(name, value, 1); }
  ~ScopedEnv() { unsetenv(m_name); }

 private:
  const char* m_name;
};

// A P6 pixmap; `comment` goes into its header.
std::vector<uint8_t> Pixmap(int w, int h, int maxval, const std::vector<uint8_t>& samples,
                            const std::string& comment = "") {
  // Pixmap(1, 1, 15, {15, 0, 5}) gives "P6\n1 1\n15\n" followed by the three sample bytes. With a
  // comment such as "spi rc 1", the line "#spi rc 1\n" goes right after the magic; the result-code
  // cases below use that text to steer the test module.
  std::string head = "P6\n" + (comment.empty() ? "" : "#" + comment + "\n") + std::to_string(w) + " " +
                     std::to_string(h) + "\n" + std::to_string(maxval) + "\n";
  std::vector<uint8_t> f(head.begin(), head.end());
  f.insert(f.end(), samples.begin(), samples.end());
  return f;
}

std::vector<uint8_t> Samples(int w, int h) {
  std::vector<uint8_t> s;
  // Pixel i gets (i*10, i*3+1, 250-i), wrapped to a byte; pixel 2, for example, is (20, 7, 248).
  // The load test compares each loaded cell against these values.
  for (int i = 0; i < w * h; ++i) s.insert(s.end(), {uint8_t(i * 10), uint8_t(i * 3 + 1), uint8_t(250 - i)});
  return s;
}

class Susie : public ::testing::Test {
 protected:
  void SetUp() override {
    // Skipping in SetUp skips the test body, so every fixture test needs the sample module to be
    // built.
    if (!std::filesystem::exists(kSample)) GTEST_SKIP() << "the Susie modules are not built";
  }
  // A folder holding copies of the named modules; returns how many plug-ins the scan made.
  int ScanWith(const std::vector<std::string>& modules) {
    // Existing copies are overwritten and the folder may already hold other files, so anything a
    // test wrote into spi beforehand is scanned along with the modules.
    std::filesystem::create_directories(dir / "spi");
    for (const auto& m : modules)
      std::filesystem::copy_file(m, dir / ("spi/" + std::filesystem::path(m).filename().string()),
                                 std::filesystem::copy_options::overwrite_existing);
    return mng.ScanSusieFolder(dir / "spi");
  }
  // The cast yields nullptr when plug-in i is not a Susie plug-in.
  CPluginSusie* Plugin(int i = 0) { return dynamic_cast<CPluginSusie*>(mng.Plugin(i)); }
  // A function of the test module as loaded from the scanned folder.
  int ModuleCall(const char* function) {
    // This opens the copy that the scan picked up. When the module does not export the function,
    // the result is -100.
    void* h = dynmod::Open(dir / "spi/spitest.spi");
    auto fn = reinterpret_cast<int (*)()>(dynmod::Symbol(h, function));
    const int v = fn ? fn() : -100;
    dynmod::Close(h);
    return v;
  }
  int Load(const std::vector<uint8_t>& bytes, CImgInf& img, bool showOptions = false,
           const std::string& name = "a.ppm") {
    testutil::WriteFile(dir / name, bytes);
    return mng.Load(dir / name, img, showOptions, -1);
  }
  testutil::TempDir dir;
  ScriptedMessageBox messages;
  // Declared after messages, so the message box exists when the manager is built and is destroyed
  // after it.
  CPluginMng mng{"", &messages};
};

TEST_F(Susie, DiscoveryPassesOverWhatIsNoModuleOfThisSystem) {
  // None of these entries may count as a module or show a message: a directory named like a
  // module, a text file, a foreign PE image, a 32-bit ELF file and an empty file with an
  // upper-case extension.
  std::filesystem::create_directories(dir / "spi/folder.spi");
  testutil::WriteFile(dir / "spi/x.spi", {'n', 'o', 't', ' ', 'a', ' ', 'l', 'i', 'b', '\n'});
  // A module built for another system: a PE image, and a 32-bit ELF library.
  std::vector<uint8_t> pe(512, 0);
  // The word at 0x3C gives the offset of the "PE" signature, which is put at 0x80.
  pe[0] = 'M', pe[1] = 'Z', pe[0x3C] = 0x80, pe[0x80] = 'P', pe[0x81] = 'E';
  testutil::WriteFile(dir / "spi/windows.spi", pe);
  std::vector<uint8_t> elf32(64, 0);
  // Bytes 4 to 6 mean 32-bit class, little-endian, version 1.
  const uint8_t ident[] = {0x7F, 'E', 'L', 'F', 1, 1, 1, 0};
  std::copy(std::begin(ident), std::end(ident), elf32.begin());
  elf32[16] = 3;  // shared object
  elf32[18] = 3;  // i386
  testutil::WriteFile(dir / "spi/elf32.spi", elf32);
  testutil::WriteFile(dir / "spi/empty.SPI", {});

  ASSERT_EQ(ScanWith({kSample}), 1);
  EXPECT_TRUE(messages.shown.empty());
  CPluginSusie* plugin = Plugin();
  ASSERT_NE(plugin, nullptr);
  EXPECT_EQ(plugin->m_type, CPlugin::kSusie);
  EXPECT_EQ(plugin->m_name, "[SUSIE] ifppm.spi");
  EXPECT_EQ(plugin->m_about, "ifppm: binary portable pixmaps (P6)");
  ASSERT_EQ(plugin->ProcessCount(), 1);
  const auto* proc = static_cast<const CPiPrcFile*>(plugin->Process(0));
  EXPECT_EQ(proc->m_kind, QVP_KIND_LOAD);
  // The module without a dialog (spinocfg) reports 0x03 instead, so the 0x40 bit goes with having
  // a dialog.
  EXPECT_EQ(proc->m_caps, 0x43u);
  EXPECT_EQ(proc->m_desc, "s+ Portable pixmap");
  EXPECT_EQ(proc->m_patterns, "*.ppm;*.pnm");
  EXPECT_EQ(proc->m_defExt, "ppm");
  // The process name is the description followed by the patterns in parentheses.
  EXPECT_EQ(proc->m_name, "s+ Portable pixmap(*.ppm;*.pnm)");

  // Through the full scan the Susie modules come after the built-in plug-ins.
  CPluginMng full("", &messages);
  // No built-in plug-ins are passed, so the counts cover only the Susie folder; with no folder the
  // count is 0.
  EXPECT_EQ(full.Scan({}, nullptr, dir / "spi"), 1);
  EXPECT_EQ(full.CountOf(kKindLoad), 1);
  EXPECT_EQ(full.Scan({}, nullptr, ""), 0);
  EXPECT_TRUE(messages.shown.empty());
}

TEST_F(Susie, FormatsAndRefusedModules) {
  struct Case {
    const char* what;
    const char* module;
    const char* env;
    const char* value;
    std::vector<std::string> names;  // empty: the module is refused
  } cases[] = {
      {"archive filter", "spitest.spi", "SPI_TEST_KIND", "00AM", {}},
      {"version text longer than 00IN", "spitest.spi", "SPI_TEST_KIND", "00INX", {}},
      {"pattern without extension", "spitest.spi", "SPI_TEST_FORMATS", "bad", {}},
      {"no GetPictureInfo", "spinoinfo.spi", "SPI_TEST_UNUSED", "", {}},
      {"three formats",
       "spitest.spi",
       "SPI_TEST_FORMATS",
       "3",
       {"s+ Portablepixmap(*.ppm;*.pnm)", "s+ Bitmap(*.bmp)", "s+ Other(*.xyz)"}},
      {"no dialog", "spinocfg.spi", "SPI_TEST_UNUSED", "", {"s+ Portable pixmap(*.ppm;*.pnm)"}},
  };
  for (const auto& c : cases) {
    // The variable is set per iteration, so each case's setting is gone before the next case
    // starts.
    ScopedEnv env(c.env, c.value);
    auto plugin = CPluginSusie::Create(kTestModules + c.module);
    if (c.names.empty()) {
      EXPECT_EQ(plugin, nullptr) << c.what;
      continue;
    }
    ASSERT_NE(plugin, nullptr) << c.what;
    ASSERT_EQ(plugin->ProcessCount(), int(c.names.size())) << c.what;
    // spinocfg is the only module here without a dialog; for it, HasAbout and HasOptions are false
    // and the caps lose 0x40.
    const bool dialog = std::string(c.module) != "spinocfg.spi";
    EXPECT_EQ(plugin->HasAbout(), dialog);
    for (int i = 0; i < plugin->ProcessCount(); ++i) {
      EXPECT_EQ(plugin->Process(i)->m_name, c.names[size_t(i)]) << c.what;
      EXPECT_EQ(plugin->Process(i)->m_caps, dialog ? 0x43u : 0x03u);
      EXPECT_EQ(plugin->HasOptions(*plugin->Process(i)), dialog);
    }
  }
}

TEST_F(Susie, LoadsPixmapsThroughTheBitmapReader) {
  ASSERT_EQ(ScanWith({kSample}), 1);
  CImgInf img;
  ASSERT_EQ(Load(Pixmap(5, 3, 255, Samples(5, 3)), img), PIRC_OK);
  ASSERT_EQ(img.ImgNum(), 1);
  EXPECT_EQ(img.PalNum(), 0);
  EXPECT_FALSE(img.HasAlpha());
  ASSERT_EQ(img.m_aryImg[0].m_nWidth, 5);
  const auto s = Samples(5, 3);
  for (int i = 0; i < 15; ++i) {
    // Cells are visited row by row: x = i % 5, y = i / 5.
    const uint8_t* c = img.m_aryImg[0].Cell(i % 5, i / 5);
    EXPECT_EQ((std::vector<uint8_t>{c[0], c[1], c[2]}),
              (std::vector<uint8_t>{s[size_t(i) * 3], s[size_t(i) * 3 + 1], s[size_t(i) * 3 + 2]}))
        << i;
  }
  EXPECT_EQ(mng.m_currentIndex, 0);
  // A smaller sample range is scaled by the module.
  ASSERT_EQ(Load(Pixmap(1, 1, 15, {15, 0, 5}), img), PIRC_OK);
  // Samples scale from maxval 15 to 255: 15 becomes 255 and 5 becomes 5 * 255 / 15 = 85.
  EXPECT_EQ(img.m_aryImg[0].Cell(0, 0)[0], 255);
  EXPECT_EQ(img.m_aryImg[0].Cell(0, 0)[2], 85);
  // Import modules do not save.
  EXPECT_EQ(Plugin()->Save(mng, dir / "x.ppm", img, *Plugin()->Process(0)), PIRC_NOTHANDLED);
  EXPECT_EQ(Plugin()->SettingGet(Plugin()->Process(0), nullptr), QVP_ERR_PARAM);
}

TEST_F(Susie, ResultCodesAndBadBlocks) {
  ASSERT_EQ(ScanWith({kTestModules + "spitest.spi"}), 1);
  const auto px = Samples(2, 2);
  struct Case {
    const char* what;
    std::vector<uint8_t> file;
    int code;
  } cases[] = {
      {"cancelled", Pixmap(2, 2, 255, px, "spi rc 1"), PIRC_CANCEL},
      {"unknown format", Pixmap(2, 2, 255, px, "spi rc 2"), PIRC_ERROR},
      {"damaged", Pixmap(2, 2, 255, px, "spi rc 3"), PIRC_BROKEN},
      {"no memory", Pixmap(2, 2, 255, px, "spi rc 4"), PIRC_MEMORY},
      {"memory error", Pixmap(2, 2, 255, px, "spi rc 5"), PIRC_MEMORY},
      {"read error", Pixmap(2, 2, 255, px, "spi rc 6"), PIRC_FILE},
      {"internal error", Pixmap(2, 2, 255, px, "spi rc 8"), PIRC_ERROR},
      {"not implemented", Pixmap(2, 2, 255, px, "spi rc -1"), PIRC_NOTHANDLED},
      {"empty bits block", Pixmap(2, 2, 255, px, "spi empty"), PIRC_BROKEN},
      {"info block shorter than its header", Pixmap(2, 2, 255, px, "spi short-info"), PIRC_BROKEN},
      {"samples cut short", Pixmap(2, 2, 255, {1, 2, 3}), PIRC_BROKEN},
      {"not a pixmap", {'P', '3', '\n', '1', ' ', '1', '\n'}, PIRC_NOTHANDLED},
  };
  CImgInf img;
  // This first successful 1 x 1 load gives the width that every failed case below must leave
  // unchanged.
  ASSERT_EQ(Load(Pixmap(1, 1, 255, {1, 2, 3}), img), PIRC_OK);
  for (const auto& c : cases) {
    // "samples cut short" supplies 3 of the 12 bytes that 2 x 2 needs. "not a pixmap" uses the P3
    // magic, which the module does not accept.
    EXPECT_EQ(Load(c.file, img), c.code) << c.what;
    // A failed load leaves the target as it was.
    EXPECT_EQ(img.m_aryImg[0].m_nWidth, 1) << c.what;
  }
}

TEST_F(Susie, CancelAndProgressFromTheCallback) {
  struct Seen {
    std::vector<int> percents;
    int cancelAt = 1000;
  } seen;
  // A nonzero return from the hook asks for cancel. At first cancelAt is 1000, which no percentage
  // reaches.
  mng.SetProgressHook(
      [](CPluginMng*, void* context, int percent) {
        auto* s = static_cast<Seen*>(context);
        s->percents.push_back(percent);
        return percent >= s->cancelAt ? 1 : 0;
      },
      &seen);
  ASSERT_EQ(ScanWith({kTestModules + "spitest.spi"}), 1);
  CImgInf img;
  ASSERT_EQ(Load(Pixmap(1, 4, 255, Samples(1, 4)), img), PIRC_OK);
  // A 1 x 4 picture gives five reports: 0 before the rows and one after each of the four rows.
  EXPECT_EQ(seen.percents, (std::vector<int>{0, 25, 50, 75, 100}));
  // Large counts give their percentage, computed without overflow.
  seen.percents.clear();
  ASSERT_EQ(Load(Pixmap(1, 1, 255, {1, 2, 3}, "spi big-progress"), img), PIRC_OK);
  ASSERT_FALSE(seen.percents.empty());
  // 2000000000 * 100 does not fit a 32-bit int, yet the ratio 2000000000 / 2100000000 still gives
  // 95; the same pair appears in the table below.
  EXPECT_EQ(seen.percents[0], 95);
  seen.cancelAt = 50;
  // The report of 50 cancels the load, and the picture keeps height 1 from the earlier 1 x 1 load.
  EXPECT_EQ(Load(Pixmap(1, 4, 255, Samples(1, 4)), img), PIRC_CANCEL);
  EXPECT_EQ(img.m_aryImg[0].m_nHeight, 1);

  struct Case {
    int current, total, percent;
  } cases[] = {{0, 0, 0},  {5, 0, 0},  {0, 5, 0},   {-3, 5, 0},
               {3, -5, 0}, {1, 3, 33}, {7, 5, 100}, {2000000000, 2100000000, 95}};
  for (const auto& c : cases) EXPECT_EQ(CPluginSusie::Percent(c.current, c.total), c.percent) << c.current;
}

TEST_F(Susie, ModuleDialogs) {
  ASSERT_EQ(ScanWith({kTestModules + "spitest.spi"}), 1);
  CPluginSusie* plugin = Plugin();
  CImgInf img;
  // A load the user starts shows the module's settings dialog first; an unattended one not.
  ASSERT_EQ(Load(Pixmap(1, 1, 255, {1, 2, 3}), img, true), PIRC_OK);
  ASSERT_EQ(Load(Pixmap(1, 1, 255, {1, 2, 3}), img, true), PIRC_OK);
  // Two user-started loads make two configure calls; the unattended load at the next step leaves
  // the count at 2.
  EXPECT_EQ(ModuleCall("SpiTestConfigureCalls"), 2);
  EXPECT_EQ(ModuleCall("SpiTestLastConfigure"), 1);
  ASSERT_EQ(Load(Pixmap(1, 1, 255, {1, 2, 3}), img, false), PIRC_OK);
  EXPECT_EQ(ModuleCall("SpiTestConfigureCalls"), 2);
  plugin->ShowAbout(mng.MainWindow());
  // The about dialog leaves 0 as the last configure value and the options dialog leaves 1.
  EXPECT_EQ(ModuleCall("SpiTestLastConfigure"), 0);
  EXPECT_EQ(plugin->ShowOptions(*plugin->Process(0), mng.MainWindow()), PIRC_OK);
  EXPECT_EQ(ModuleCall("SpiTestLastConfigure"), 1);
  // This setting lasts until the end of the test, so the final load also runs with a configure
  // result of 1 and still succeeds.
  ScopedEnv rc("SPI_TEST_CONFIGURE_RC", "1");
  EXPECT_EQ(plugin->ShowOptions(*plugin->Process(0), mng.MainWindow()), PIRC_CANCEL);
  // The dialog's answer before a load is not looked at.
  EXPECT_EQ(Load(Pixmap(1, 1, 255, {1, 2, 3}), img, true), PIRC_OK);
}

TEST(SusieCodes, HostCodes) {
  // Codes 4 and 5 both map to memory errors. Codes 2, 7 and 8, and the unknown 99, map to a
  // general error.
  const std::pair<int, int> cases[] = {{0, PIRC_OK},          {1, PIRC_CANCEL}, {2, PIRC_ERROR},
                                       {3, PIRC_BROKEN},      {4, PIRC_MEMORY}, {5, PIRC_MEMORY},
                                       {6, PIRC_FILE},        {7, PIRC_ERROR},  {8, PIRC_ERROR},
                                       {-1, PIRC_NOTHANDLED}, {99, PIRC_ERROR}};
  for (auto [susie, host] : cases) EXPECT_EQ(CPluginSusie::HostCode(susie), host) << susie;
}

}  // namespace
