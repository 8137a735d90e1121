// Version text and the shell's messages.
#include "shell/app_texts.h"

#include <cstdio>
#include <filesystem>

std::string VersionText(int major, int minor, int patch) {
  char buf[48];
  // %02d pads minor and patch to two digits: 1, 6, 0 gives "1.06.00". Three ints of any size, with
  // the two dots, fit the 48-byte buffer.
  std::snprintf(buf, sizeof buf, "%d.%02d.%02d", major, minor, patch);
  return buf;
}

std::string AboutVersionLine(const std::string& versionText) { return "Ver " + versionText; }

std::string HelpMissingMessage(const std::string& path) {
  return "ヘルプファイルが見つかりませんでした。\n\n  " + path;
}

std::string HelpFilePath(const std::string& programPath) {
  // Only the last extension is replaced: "/opt/q/quovex.bin" gives "/opt/q/quovex.chm". A name
  // without one gets ".chm" appended.
  return std::filesystem::path(programPath).replace_extension(".chm").string();
}
