// The built-in PSD plug-in: a loader of the merged image of a Photoshop document or large
// document in bitmap, greyscale, indexed or RGB mode at 1, 8, 16 or 32 (floating-point,
// greyscale and RGB) bits per channel, raw or PackBits, with an extra channel as alpha
// (setting "LoadLayerTrnsUse"). The merged colours of a document with transparency, stored
// matted against white, are given without the matte. Layers are not read.
#pragma once

#include <cstddef>
#include <cstdint>

#include "formats/builtin_plugin.h"
#include "formats/codec_common.h"

extern const BuiltinPluginDesc kPsdPlugin;

inline constexpr int32_t kPsdLoaderId = 0x7FFF0010;

// The loader's settings (profile section "Plugins\psd").
struct PsdSettings {
  // When the merged transparency is the first extra channel: 1 uses that channel as alpha,
  // 0 the next extra channel.
  int loadLayerTrnsUse;
};
inline constexpr char kPsdSection[] = "Plugins\\psd";
inline constexpr codec::SettingKey<PsdSettings> kPsdSettingKeys[] = {
    {"LoadLayerTrnsUse", &PsdSettings::loadLayerTrnsUse, 1, 0, 1},
};

// The load from the whole file's bytes with the given settings; a Qvp code. The record must
// be the loader's.
int PsdLoadFromBytes(QvpProcess* record, const uint8_t* bytes, size_t length, const PsdSettings& settings);
