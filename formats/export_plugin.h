// The built-in export plug-in: a saver of palette and direct images for game and embedded
// targets: C source (plain arrays, LVGL v8 and v9 image descriptors) and raw binaries
// (packed indices, 8 x 8 tiles with a tile map, palettes in hardware colour formats).
#pragma once

#include "formats/builtin_plugin.h"
#include "formats/codec_common.h"

#include <string>
#include <vector>

class SaveCompanions;

extern const BuiltinPluginDesc kExportPlugin;

// Two savers of one plug-in sharing their settings: C source (*.c, *.h) and raw binaries
// (*.bin), so that a batch run, which names its outputs by the saver's first pattern, can
// write either.
inline constexpr int32_t kExportSaverId = 0x7FFF0011;
inline constexpr int32_t kExportBinSaverId = 0x7FFF0012;
inline constexpr char kExportSection[] = "Plugins\\export";

// The saver's settings (profile section "Plugins\export").
struct ExportSettings {
  int format;    // 0 by the extension (.c/.h C, .bin raw), 1 LVGL 9, 2 LVGL 8, 3 C, 4 raw, 5 tiles
  int lvgl;      // LVGL colour format (exporter::LvglFormat)
  int bits;      // bits per index: 0 the fewest that hold the palette, else 1, 2, 4 or 8
  int bitOrder;  // 0 the leftmost pixel in the high bits, 1 in the low bits
  int colour;    // colour format of palettes and direct pixels (exporter::Colour)
  int output;    // raw and tiles: 0 palette and map beside the image, 1 one file with a header
  int banks;     // 0 the bank shown, 1 every bank
  int tiles;     // tile layout (exporter::TileLayout)
  int mirror;    // 1 merge mirrored tiles
};

inline constexpr codec::SettingKey<ExportSettings> kExportSettingKeys[] = {
    {"Format", &ExportSettings::format, 0, 0, 5}, {"LvglFormat", &ExportSettings::lvgl, 0, 0, 6},
    {"Bits", &ExportSettings::bits, 0, 0, 8},     {"BitOrder", &ExportSettings::bitOrder, 0, 0, 1},
    {"Colour", &ExportSettings::colour, 0, 0, 5}, {"Output", &ExportSettings::output, 0, 0, 1},
    {"Banks", &ExportSettings::banks, 0, 0, 1},   {"Tiles", &ExportSettings::tiles, 0, 0, 3},
    {"Mirror", &ExportSettings::mirror, 1, 0, 1},
};

// The names the command line and the dialog give the values of each key, in the order of
// kExportSettingKeys: "name" for the values lo, lo + 1, ... or "name=value".
inline constexpr const char* kExportValueNames[] = {
    "auto|lvgl9|lvgl8|c|bin|tiles",
    "auto|indexed|rgb565|rgb565a8|rgb888|argb8888|a8",
    "auto=0|1=1|2=2|4=4|8=8",
    "msb|lsb",
    "rgb565|rgb565be|bgr555|rgb888|argb8888|argb4444",
    "beside|header",
    "shown|all",
    "linear4|linear8|planar2|planar4",
    "off|on",
};

// The side files an export to `target` may write with `settings`, beside it: "<name>.map.bin"
// (the map of tiles) and "<name>.pal.bin" (the palettes of a palette image). None for C
// source, LVGL descriptors or one file with a header. A palette is only written for a palette
// image, so this names what a save may write, before the image is known.
std::vector<std::string> ExportSideFiles(const std::string& target, const ExportSettings& settings);

// Saves the record's picture with the given settings. `target` is the file the user named
// (the symbol name and the side files come from it); `path` is where the main output goes;
// side files are handed to `companions` (without them only outputs of one file are written).
int ExportSave(QvpProcess* record, const char* path, const std::string& target, SaveCompanions* companions,
               const ExportSettings& settings);
