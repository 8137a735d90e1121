// The settings of the built-in savers as a table (section of the application profile, keys
// with their defaults, ranges and meanings), for the tools that set them from outside the
// options dialogs, and what each saver keeps of a content with its current settings.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

class CProfile;

struct SaverSettingKey {
  std::string key;
  int def;
  int lo;
  int hi;
  std::string meaning;
  // Names of the values the key may take, when only those are valid (the command line accepts
  // a name or its number).
  std::vector<std::pair<std::string, int>> names = {};
};

// Value names in the form "a|b|c" (the values lo, lo + 1, ...) or "a=0|b=4".
std::vector<std::pair<std::string, int>> ParseValueNames(const char* names, int lo);

struct BuiltinSaverSettings {
  int32_t saverId;
  std::string section;  // "Plugins\<short format name>"
  std::vector<SaverSettingKey> keys;
};

// Every built-in saver that has settings, in the order of the built-in table.
const std::vector<BuiltinSaverSettings>& BuiltinSaverSettingTables();
// The table of one saver, or null when it has no settings.
const BuiltinSaverSettings* FindBuiltinSaverSettings(int32_t saverId);

// The capability bits a built-in saver keeps of a content whose capability word is
// `modelCaps`, with the settings the profile holds (the defaults without a profile):
// `saverCaps` less the alpha bit when those settings write no transparency (GIF without a
// transparent index chosen from the alpha, BMP without the V4 header or for a palette image,
// TIFF for a palette image).
uint32_t BuiltinSaverKeptCaps(int32_t saverId, const CProfile* profile, uint32_t modelCaps,
                              uint32_t saverCaps);

// The files beside `target` that a built-in saver may write with the profile's settings (the
// defaults without a profile): the export saver's side files; none for the other savers.
std::vector<std::string> BuiltinSaverSideFiles(int32_t saverId, const CProfile* profile, const std::string& target);
