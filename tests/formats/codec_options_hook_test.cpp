// The options functions of the GIF, JPEG, PNG, TIFF and PIC savers and of the PSD loader
// through the desktop program's dialog hook: what the dialog is told, what OK stores in the
// profile, that cancel stores nothing, and the JPEG size measurement.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "formats/builtin_dialogs.h"
#include "formats/gif_plugin.h"
#include "formats/jpeg_plugin.h"
#include "formats/pic_plugin.h"
#include "formats/png_plugin.h"
#include "formats/psd_plugin.h"
#include "formats/qvp_image.h"
#include "formats/tiff_plugin.h"
#include "settings/app_profile.h"
#include "settings/profile.h"
#include "support/codec_harness.h"
#include "support/image_builders.h"
#include "support/temp_dir.h"

namespace {

using testutil::CodecHarness;

// A dialog that records what it was asked and answers from its settings.
struct FakeDialog {
  int calls = 0;
  CodecOptionsRequest seen;
  std::map<std::string, int> set;  // values the "user" chooses
  int answer = QVP_OK;
  uint64_t measured = 0;
};

int FakeCodecOptions(void* context, QvpWindow*, CodecOptionsRequest* request) {
  auto* d = static_cast<FakeDialog*>(context);
  ++d->calls;
  d->seen.processId = request->processId;
  d->seen.values = request->values;
  d->seen.realFile = request->realFile;
  d->seen.paletteImage = request->paletteImage;
  d->seen.hasAlpha = request->hasAlpha;
  if (request->measure) d->measured = request->measure(request->values);
  for (const auto& [k, v] : d->set) request->values[k] = v;
  return d->answer;
}

TEST(CodecOptionsHook, OkStoresTheChoiceAndCancelStoresNothing) {
  const struct Case {
    const BuiltinPluginDesc* plugin;
    int32_t id;
    const char* section;
    const char* key;
    int def;
    int chosen;
  } cases[] = {
      {&kGifPlugin, kGifSaverId, "Plugins\\gif", "Interlace", 0, 1},
      {&kJpegPlugin, kJpegSaverId, "Plugins\\jpeg", "Quality", 50, 80},
      {&kPngPlugin, kPngSaverId, "Plugins\\png", "DirTrnsCol_G", 0, 77},
      {&kTiffPlugin, kTiffSaverId, "Plugins\\tiff", "CompressLZW", 0, 1},
      {&kPicPlugin, kPicSaverId, "Plugins\\sipic", "Compress", 1, 0},
      {&kPsdPlugin, kPsdLoaderId, "Plugins\\psd", "LoadLayerTrnsUse", 1, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.section);
    CodecHarness h(*c.plugin, c.id);
    auto options = c.id == kPsdLoaderId ? h.Functions().FileLoadOptions : h.Functions().FileSaveOptions;
    // Without a dialog nothing is asked.
    EXPECT_EQ(options(&h.Record(), nullptr), QVP_OK);

    CAppProfile app("");
    CProfile profile(&app);
    h.Host().profile = &profile;
    FakeDialog fake;
    BuiltinDialogs dialogs;
    dialogs.context = &fake;
    dialogs.codecOptions = FakeCodecOptions;
    h.Host().dialogs = &dialogs;

    fake.set = {{c.key, c.chosen}};
    fake.answer = QVP_ERR_CANCEL;
    EXPECT_EQ(options(&h.Record(), nullptr), QVP_ERR_CANCEL);
    EXPECT_EQ(fake.seen.processId, c.id);
    EXPECT_EQ(fake.seen.values.at(c.key), c.def);
    EXPECT_FALSE(fake.seen.realFile);
    EXPECT_EQ(profile.GetInt(c.section, c.key, -1), -1);

    fake.answer = QVP_OK;
    EXPECT_EQ(options(&h.Record(), nullptr), QVP_OK);
    EXPECT_EQ(profile.GetInt(c.section, c.key, -1), c.chosen);
    // An out-of-range answer is clamped before it is stored.
    fake.set = {{c.key, 100000}};
    EXPECT_EQ(options(&h.Record(), nullptr), QVP_OK);
    EXPECT_LE(profile.GetInt(c.section, c.key, -1), 255);
  }
}

TEST(CodecOptionsHook, BeforeASaveTheDialogLearnsTheImageAndJpegMeasures) {
  testutil::TempDir dir;
  FakeDialog fake;
  BuiltinDialogs dialogs;
  dialogs.context = &fake;
  dialogs.codecOptions = FakeCodecOptions;

  CodecHarness png(kPngPlugin, kPngSaverId);
  png.Host().dialogs = &dialogs;
  ASSERT_EQ(QvpImageFromModel(&png.Record().image, testutil::PaletteImage(4, 4, 8, 1, 1, true)), 0);
  ASSERT_TRUE(png.FillFile(dir / "x.png", false));
  EXPECT_EQ(png.Functions().FileSaveOptions(&png.Record(), png.File()), QVP_OK);
  EXPECT_TRUE(fake.seen.realFile);
  EXPECT_TRUE(fake.seen.paletteImage);
  EXPECT_TRUE(fake.seen.hasAlpha);
  EXPECT_EQ(fake.measured, 0u) << "PNG offers no measurement";

  // JPEG: the measurement is the size the save then writes with the same values.
  CodecHarness jpeg(kJpegPlugin, kJpegSaverId);
  jpeg.Host().dialogs = &dialogs;
  ASSERT_EQ(QvpImageFromModel(&jpeg.Record().image, testutil::DirectImage(40, 24)), 0);
  ASSERT_TRUE(jpeg.FillFile(dir / "x.jpg", false));
  fake.set.clear();
  EXPECT_EQ(jpeg.Functions().FileSaveOptions(&jpeg.Record(), jpeg.File()), QVP_OK);
  EXPECT_FALSE(fake.seen.paletteImage);
  ASSERT_GT(fake.measured, 0u);
  ASSERT_EQ(jpeg.Functions().FileSaveExec(&jpeg.Record(), jpeg.File()), QVP_OK);
  EXPECT_EQ(testutil::ReadFile(dir / "x.jpg").size(), fake.measured);

  // The PSD loader asks nothing before a real load.
  CodecHarness psd(kPsdPlugin, kPsdLoaderId);
  psd.Host().dialogs = &dialogs;
  fake.calls = 0;
  ASSERT_TRUE(psd.FillFile(dir / "x.jpg", false));
  EXPECT_EQ(psd.Functions().FileLoadOptions(&psd.Record(), psd.File()), QVP_OK);
  EXPECT_EQ(fake.calls, 0);
}

}  // namespace
