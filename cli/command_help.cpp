// The help of each command, printed by "quovo-cli COMMAND --help".
#include <cstring>
#include <string>

#include "cli/commands.h"

namespace {

const struct {
  const char* name;
  const char* text;
} kHelp[] = {
    {"reduce",
     "Usage: quovo-cli reduce IN OUT [--colors N] [--dither none|pattern|diffusion] [--settings FILE.crs]\n"
     "                        [--transparent RRGGBB] [--no-alpha]\n"
     "Reduces IN to a palette of N colours (4095: fewer bits per channel) and saves it as OUT; the\n"
     "settings are FILE.crs or the defaults, changed by the options.\n"},
    {"convert",
     "Usage: quovo-cli convert IN OUT\nLoads IN and saves it as OUT (the saver is chosen by OUT's "
     "extension).\n"},
    {"info",
     "Usage: quovo-cli info FILE...\nType, size, levels, banks and their colour counts, alpha, distinct "
     "colours.\n"},
    {"formats", "Usage: quovo-cli formats\nThe loaders and savers with their patterns and capabilities.\n"},
};

}  // namespace

const char* CommandHelp(const std::string& name) {
  if (name == "op") return OpCommandUsage();
  for (const auto& h : kHelp)
    if (name == h.name) return h.text;
  return nullptr;
}
