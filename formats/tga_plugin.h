// The built-in TGA plug-in: a loader of colour-mapped, true-colour and grey Targa files (grey
// of 16 bits with alpha, loaded as a direct image), raw or run-length encoded, in all four
// origins; a saver of uncompressed colour-mapped or
// true-colour files. No options and no settings.
#pragma once

#include <cstddef>
#include <cstdint>

#include "formats/builtin_plugin.h"

extern const BuiltinPluginDesc kTgaPlugin;

inline constexpr int32_t kTgaLoaderId = 0x7FFF0006;
inline constexpr int32_t kTgaSaverId = 0x7FFF0007;

// The 18-byte file header.
struct TgaHeader {
  uint8_t idLength = 0;
  uint8_t mapType = 0;
  uint8_t imageType = 0;
  uint16_t mapFirst = 0;
  uint16_t mapLength = 0;
  uint8_t mapEntryBits = 0;
  uint16_t width = 0;
  uint16_t height = 0;
  uint8_t pixelBits = 0;
  uint8_t descriptor = 0;
};
inline constexpr size_t kTgaHeaderSize = 18;

TgaHeader TgaParseHeader(const uint8_t* bytes);
// Whether the loader can read a file of this header.
bool TgaHeaderOk(const TgaHeader& h);

// The load from the whole file's bytes (the load exec reads the file and calls this); a Qvp
// code. The record must be the loader's.
int TgaLoadFromBytes(QvpProcess* record, const uint8_t* bytes, size_t length);
