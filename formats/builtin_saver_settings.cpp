// Tables of the built-in savers' settings and the alpha each keeps with them.
#include "formats/builtin_saver_settings.h"

#include <algorithm>

#include "formats/bmp_plugin.h"
#include "formats/export_plugin.h"
#include "formats/gif_plugin.h"
#include "formats/jpeg_plugin.h"
#include "formats/png_plugin.h"
#include "formats/tiff_plugin.h"
#include "model/img_types.h"
#include "settings/profile.h"

namespace {

// Pairs each codec key with the meaning at the same index; both arrays share the template size N,
// so a meanings table of the wrong length does not compile. When `names` is given, names[i] is
// parsed with the key's lower bound as the first value.
template <class S, size_t N>
std::vector<SaverSettingKey> KeysOf(const codec::SettingKey<S> (&keys)[N], const char* const (&meanings)[N],
                                    const char* const* names = nullptr) {
  std::vector<SaverSettingKey> out;
  for (size_t i = 0; i < N; ++i)
    out.push_back({keys[i].key, keys[i].def, keys[i].lo, keys[i].hi, meanings[i],
                   names ? ParseValueNames(names[i], keys[i].lo) : std::vector<std::pair<std::string, int>>{}});
  return out;
}

// The meaning arrays are static so that their pointers in KeysOf stay valid. The BMP entry is
// written out by hand with its two keys. The two export savers get the same section and keys, so
// they read and write the same profile values.
std::vector<BuiltinSaverSettings> MakeTables() {
  static const char* const kGif[] = {"0 GIF87a, 1 GIF89a", "1 interlaced (GIF89a)",
                                     "1 write a transparent index (GIF89a)",
                                     "0 index 0 is transparent, 1 the lowest index whose alpha is 0"};
  static const char* const kJpeg[] = {"quality 0..100", "1 progressive",
                                      "1 keep the file within the size limit", "the size limit's number",
                                      "its unit: 0 bytes, 1 KiB, 2 MiB"};
  static const char* const kPng[] = {
      "1 Adam7 interlace", "1 mark a transparent colour in direct images without alpha",
      "that colour's red", "its green",
      "its blue",          "1 palette index 0 transparent in palette images without alpha"};
  static const char* const kTiff[] = {"1 big-endian (MM), 0 little-endian (II)", "1 LZW compression"};
  static const char* const kExport[] = {
      "output: auto (.c/.h plain C, .bin raw), lvgl9, lvgl8, c (plain arrays), bin (raw), tiles (8 x 8)",
      "LVGL colour format: auto (indexed for palette images, else argb8888 with alpha, else rgb565)",
      "bits per index: auto (the fewest that hold the palette), 1, 2, 4, 8",
      "index packing: msb (leftmost pixel in the high bits) or lsb",
      "palette and direct pixel format (rgb565 little-endian)",
      "bin/tiles: beside writes NAME.pal.bin (and NAME.map.bin) beside the file; header one file",
      "palettes written: the shown bank or all banks",
      "tile layout: linear4 (low nibble first), linear8, planar2, planar4",
      "tiles: merge horizontally and vertically mirrored tiles"};
  // This order is the order BuiltinSaverSettingTables returns, and FindBuiltinSaverSettings takes
  // the first entry whose saver id matches.
  return {
      {kBmpSaverId,
       kBmpSection,
       {{kBmpKeyHeaderType, BMPHDR_WIN, BMPHDR_OS2, BMPHDR_V4,
         "0 OS/2, 1 Windows, 2 V4 header (keeps the alpha of direct images)"},
        {kBmpKeyRleFlag, 0, 0, 1, "1 RLE compression (palette images, Windows or V4 header)"}}},
      {kGifSaverId, "Plugins\\gif", KeysOf(kGifSettingKeys, kGif)},
      {kJpegSaverId, "Plugins\\jpeg", KeysOf(kJpegSettingKeys, kJpeg)},
      {kPngSaverId, "Plugins\\png", KeysOf(kPngSettingKeys, kPng)},
      {kTiffSaverId, "Plugins\\tiff", KeysOf(kTiffSettingKeys, kTiff)},
      {kExportSaverId, kExportSection, KeysOf(kExportSettingKeys, kExport, kExportValueNames)},
      {kExportBinSaverId, kExportSection, KeysOf(kExportSettingKeys, kExport, kExportValueNames)},
  };
}

// A key's current value from the profile, clamped into its range.
int Current(const CProfile* profile, const BuiltinSaverSettings& table, const char* key) {
  // The key is found by name in the table. A name that is not in the table yields 0 rather than a
  // default, so a misspelt key in the callers below reads as 0. For example, a profile value of
  // 150 for a 0..100 key comes back as 100.
  for (const auto& k : table.keys) {
    if (k.key != key) continue;
    const int v = profile ? profile->GetInt(table.section.c_str(), key, k.def) : k.def;
    return std::clamp(v, k.lo, k.hi);
  }
  return 0;
}

}  // namespace

// A name without '=' takes the previous value plus one, starting at lo. For example, "a|b=4|c"
// with lo 0 gives (a,0), (b,4), (c,5). Text after '=' that holds no number makes std::stoi throw.
std::vector<std::pair<std::string, int>> ParseValueNames(const char* names, int lo) {
  std::vector<std::pair<std::string, int>> out;
  if (!names) return out;
  std::string all = names;
  int next = lo;
  size_t at = 0;
  // The loop runs while `at` is at most the size, so the text after the last bar is taken as an
  // item too. Setting `at` to bar + 1 past the end stops the loop.
  while (at <= all.size()) {
    size_t bar = all.find('|', at);
    if (bar == std::string::npos) bar = all.size();
    std::string item = all.substr(at, bar - at);
    int value = next;
    if (const size_t eq = item.find('='); eq != std::string::npos) {
      value = std::stoi(item.substr(eq + 1));
      item.resize(eq);
    }
    out.emplace_back(item, value);
    next = value + 1;
    at = bar + 1;
  }
  return out;
}

// The tables are built once on first use, and the returned reference and the pointers from
// FindBuiltinSaverSettings stay valid for the rest of the program.
const std::vector<BuiltinSaverSettings>& BuiltinSaverSettingTables() {
  static const std::vector<BuiltinSaverSettings> tables = MakeTables();
  return tables;
}

const BuiltinSaverSettings* FindBuiltinSaverSettings(int32_t saverId) {
  for (const auto& t : BuiltinSaverSettingTables())
    if (t.saverId == saverId) return &t;
  return nullptr;
}

// A saver without a table gets saverCaps back unchanged. JPEG and PNG have tables but no case
// below, so they keep the alpha bit.
uint32_t BuiltinSaverKeptCaps(int32_t saverId, const CProfile* profile, uint32_t modelCaps,
                              uint32_t saverCaps) {
  const BuiltinSaverSettings* table = FindBuiltinSaverSettings(saverId);
  if (!table) return saverCaps;
  const bool direct = (modelCaps & IMGCAP_DIR) != 0;
  bool keepsAlpha = true;
  switch (saverId) {
    case kGifSaverId:
      // Only a transparent index taken from the alpha keeps it; with "TransMode" 0 index 0 is
      // made transparent whatever the alpha says.
      keepsAlpha = Current(profile, *table, "GifType") == 1 && Current(profile, *table, "TransGif") == 1 &&
                   Current(profile, *table, "TransMode") == 1;
      break;
    case kBmpSaverId: keepsAlpha = direct && Current(profile, *table, kBmpKeyHeaderType) == BMPHDR_V4; break;
    case kTiffSaverId: keepsAlpha = direct; break;
    case kExportSaverId:
    case kExportBinSaverId: {
      // Alpha survives in LVGL descriptors (palette or pixel alpha) and in the 32- and 16-bit
      // ARGB colour formats; every bank only when all banks are written.
      const int format = Current(profile, *table, "Format");
      const int colour = Current(profile, *table, "Colour");
      const int lvgl = Current(profile, *table, "LvglFormat");
      keepsAlpha = ((format == 1 || format == 2) && lvgl != 2 && lvgl != 4) || colour == 4 || colour == 5;
      // This clears the multi-bank bit whatever the alpha decision is.
      if (Current(profile, *table, "Banks") == 0) saverCaps &= ~uint32_t(IMGCAP_MULTIBNK);
      break;
    }
    default: break;
  }
  // Only the alpha bit is removed here. Every other bit of saverCaps, including a multi-bank bit
  // cleared above, passes through.
  return keepsAlpha ? saverCaps : saverCaps & ~uint32_t(IMGCAP_ALPHA);
}

// Only the two export savers can write side files. For those, an ExportSettings is filled from the
// profile, with each field clamped to its key's range, and ExportSideFiles derives the names from
// the target path.
std::vector<std::string> BuiltinSaverSideFiles(int32_t saverId, const CProfile* profile, const std::string& target) {
  if (saverId != kExportSaverId && saverId != kExportBinSaverId) return {};
  const BuiltinSaverSettings* table = FindBuiltinSaverSettings(saverId);
  if (!table) return {};
  ExportSettings s{};
  // Each key writes through its member pointer. Fields that no key names stay value-initialised.
  for (const auto& k : kExportSettingKeys) s.*k.field = Current(profile, *table, k.key);
  return ExportSideFiles(target, s);
}
