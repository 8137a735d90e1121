// The table of built-in plug-ins: all ten in their order, the TGA, Softimage PIC and PSD
// entries as the manager sees them, which of their functions exist, and the settings they
// exchange through the accessor.
#include "formats/builtin_table.h"

#include <gtest/gtest.h>

#include <map>

#include "formats/pic_plugin.h"
#include "formats/plugin_manager.h"
#include "formats/psd_plugin.h"
#include "formats/tga_plugin.h"

namespace {

// Only the built-in table is scanned here, so the count of 10 and the order checked below come
// from BuiltinPlugins alone, compared by plug-in index.
TEST(BuiltinTable, TenPluginsInOrder) {
  CPluginMng mng("");
  ASSERT_EQ(mng.Scan(BuiltinPlugins()), 10);
  const char* names[] = {
      "QVFフォーマットプラグイン(ビルトイン)",
      "BMPフォーマットプラグイン(ビルトイン)",
      "GIFフォーマットプラグイン(ビルトイン)",
      "TGAフォーマットプラグイン(ビルトイン)",
      "Softimage PIC フォーマットプラグイン(ビルトイン)",
      "JPEGフォーマットプラグイン(ビルトイン)",
      "PNGフォーマットプラグイン(ビルトイン)",
      "TIFFフォーマットプラグイン(ビルトイン)",
      "PSDフォーマットプラグイン(ビルトイン)",
      "C配列・バイナリエクスポートプラグイン(ビルトイン)",
  };
  for (int p = 0; p < 10; ++p) {
    EXPECT_EQ(mng.Plugin(p)->m_name, names[p]);
    EXPECT_EQ(mng.Plugin(p)->m_type, CPlugin::kBuiltin);
  }
  // Process ids run from 0x7FFF0000 in table order, the PSD plug-in a loader only, the export
  // plug-in two savers.
  int32_t id = 0x7FFF0000;
  // Ids are handed out one per process, plug-in by plug-in, and FindBuiltinProcess maps each one
  // to plug-in index times 65536 plus process index; for example, the second process of plug-in 2
  // is 2 * 65536 + 1.
  for (int p = 0; p < 10; ++p)
    for (int k = 0; k < mng.Plugin(p)->ProcessCount(); ++k)
      EXPECT_EQ(mng.FindBuiltinProcess(id++), p * 65536 + k);
  // 0x13 is 19 processes: 9 loaders (every plug-in but the export one) plus 10 savers (eight
  // one-saver plug-ins, the export plug-in's two, none for PSD).
  EXPECT_EQ(id, 0x7FFF0013);
  EXPECT_EQ(mng.CountOf(kKindLoad), 9);
  EXPECT_EQ(mng.CountOf(kKindSave), 10);
}

TEST(BuiltinTable, NewCodecEntries) {
  CPluginMng mng("");
  // Scanning a three-entry list renumbers the plug-ins 0, 1 and 2 in list order, which the want
  // table's plugin field relies on.
  ASSERT_EQ(mng.Scan({&kTgaPlugin, &kPicPlugin, &kPsdPlugin}), 3);
  struct Want {
    int plugin, process;
    const char* name;
    uint32_t caps;
    const char* desc;
    const char* patterns;
    const char* version;
  } want[] = {
      {0, 0, "TGAフォーマットローダ", 0x13, "Targa TGA", "*.tga", "Ver 1.00"},
      {0, 1, "TGAフォーマットセーバ", 0x13, "Targa TGA", "*.tga", "Ver 1.00"},
      {1, 0, "Softimage PIC フォーマットローダ", 0x11, "Softimage PIC", "*.pic", "Ver 1.01"},
      {1, 1, "Softimage PIC フォーマットセーバ", 0x53, "Softimage PIC", "*.pic", "Ver 1.01"},
      {2, 0, "PSDフォーマットローダ", 0x53, "PSD", "*.psd", "Ver 1.01"},
  };
  for (const auto& w : want) {
    CPlugin* plugin = mng.Plugin(w.plugin);
    // The cast holds only for file processes; every row of want names a loader or saver.
    const auto* proc = static_cast<const CPiPrcFile*>(plugin->Process(w.process));
    ASSERT_NE(proc, nullptr) << w.name;
    EXPECT_EQ(proc->m_name, w.name);
    EXPECT_EQ(proc->m_caps, w.caps) << w.name;
    EXPECT_EQ(proc->m_desc, w.desc);
    EXPECT_EQ(proc->m_patterns, w.patterns);
    // The version is matched as a substring of the about text, not compared whole.
    EXPECT_NE(plugin->m_about.find(w.version), std::string::npos) << plugin->m_about;
  }
  // PSD has a loader only, so process 1 does not exist.
  EXPECT_EQ(mng.Plugin(2)->ProcessCount(), 1);
  // Functions left out of each table.
  const QvpFunctions& tga = kTgaPlugin.functions;
  // A null function pointer is how a descriptor leaves a function out; TGA offers no options and
  // no settings exchange.
  EXPECT_TRUE(!tga.FileLoadOptions && !tga.FileSaveOptions && !tga.SettingGet && !tga.SettingSet);
  EXPECT_TRUE(tga.FileLoadExec && tga.FileSaveExec && tga.DispAbout);
  const QvpFunctions& pic = kPicPlugin.functions;
  EXPECT_TRUE(!pic.FileLoadOptions && pic.FileSaveOptions && pic.SettingGet && pic.SettingSet);
  const QvpFunctions& psd = kPsdPlugin.functions;
  EXPECT_TRUE(!psd.FileSaveOptions && !psd.FileSaveExec && psd.FileLoadOptions && psd.SettingGet);
}

TEST(BuiltinTable, SettingsThroughTheAccessor) {
  struct MapAccessor {
    QvpSettingIf accessor{};
    std::map<std::string, int32_t> values;
  };
  struct Case {
    const BuiltinPluginDesc* desc;
    int32_t owner, other;
    std::map<std::string, int32_t> defaults;
  } cases[] = {
      {&kPicPlugin, kPicSaverId, kPicLoaderId, {{"Compress", 1}}},
      {&kPsdPlugin, kPsdLoaderId, 0x7FFF0011, {{"LoadLayerTrnsUse", 1}}},
  };
  for (const auto& c : cases) {
    MapAccessor map;
    map.accessor.settings = &map;
    // Captureless lambdas are used so they convert to the accessor's plain function pointers; the
    // map is reached through the settings context pointer instead.
    map.accessor.GetInt = [](QvpProcess*, QvpSettingIf* a, const char* key, int32_t def) -> int32_t {
      auto& v = static_cast<MapAccessor*>(a->settings)->values;
      auto it = v.find(key);
      return it == v.end() ? def : it->second;
    };
    map.accessor.SetInt = [](QvpProcess*, QvpSettingIf* a, const char* key, int32_t value) -> int32_t {
      static_cast<MapAccessor*>(a->settings)->values[key] = value;
      return 1;
    };
    QvpProcess record{};
    record.id = c.owner;
    // SettingSet writes the owner's defaults, and the map must equal them exactly, so no extra key
    // may be written.
    ASSERT_EQ(c.desc->functions.SettingSet(&record, &map.accessor), QVP_OK);
    EXPECT_EQ(map.values, c.defaults);
    EXPECT_EQ(c.desc->functions.SettingGet(&record, &map.accessor), QVP_OK);
    // A process id that is not the descriptor's owner is refused with a parameter error.
    record.id = c.other;
    EXPECT_EQ(c.desc->functions.SettingSet(&record, &map.accessor), QVP_ERR_PARAM);
  }
}

}  // namespace
