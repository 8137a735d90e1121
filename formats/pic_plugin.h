// The built-in Softimage PIC plug-in: a loader of 8-bit RGB and RGBA channel packets stored
// uncompressed, in pure or in mixed run-length packets, and a saver that writes them
// uncompressed or through the mixed run-length encoder (setting "Compress").
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "formats/builtin_plugin.h"
#include "formats/codec_common.h"

extern const BuiltinPluginDesc kPicPlugin;

inline constexpr int32_t kPicLoaderId = 0x7FFF0008;
inline constexpr int32_t kPicSaverId = 0x7FFF0009;

// The saver's settings (profile section "Plugins\sipic").
struct PicSettings {
  int compress;  // 1: mixed run-length, 0: uncompressed
};
inline constexpr char kPicSection[] = "Plugins\\sipic";
inline constexpr codec::SettingKey<PicSettings> kPicSettingKeys[] = {
    {"Compress", &PicSettings::compress, 1, 0, 1},
};

// The fixed part of a file: 104 bytes.
inline constexpr size_t kPicHeaderSize = 104;
// A file names at most this many channel packets.
inline constexpr int kPicMaxPackets = 8;

// The load from the whole file's bytes; a Qvp code. The record must be the loader's.
int PicLoadFromBytes(QvpProcess* record, const uint8_t* bytes, size_t length);
// Writes the record's picture (palette pictures through the record's bank) to `path`.
int PicSave(QvpProcess* record, const char* path, const PicSettings& settings);
// One scanline of `count` values of `valueSize` bytes through the mixed run-length encoder,
// appended to `out`.
void PicEncodeMixedRle(const uint8_t* values, size_t count, size_t valueSize, std::vector<uint8_t>& out);
