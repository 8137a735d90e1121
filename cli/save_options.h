// Saver settings for one run of the command-line tool: "--option KEY=VALUE" (short "-o",
// repeatable), "--options-from FILE" (a settings file) and "--strict" (a save that would lose
// something fails instead). The options change the chosen saver's settings in memory only;
// the user's store is never written.
//
// Any command that saves takes the options out of its arguments with TakeSaveOptions and
// hands them to SaveImageFile (cli/commands.h).
#pragma once

#include <cstdio>
#include <string>
#include <vector>

class CliContext;
class CPluginMng;

struct SaveOptions {
  std::vector<std::string> assignments;  // "KEY=VALUE", in the order given
  std::string fromFile;                  // settings file, applied before the assignments
  bool strict = false;
};

// Removes the save options from `args`, leaving the command's own. False on a usage error
// (a missing or malformed value), with the message printed on standard error.
bool TakeSaveOptions(std::vector<std::string>& args, SaveOptions& options);

// Checks the options against the saver that a file named `path` gets (before long work, so
// that a typing error is reported at once); false with the message printed.
bool CheckSaveOptions(CliContext& ctx, const std::string& path, const SaveOptions& options);

// Sets the settings of the saver `processIndex` from the options for this run. False when a
// key is unknown, a value is out of range or the file cannot be used; `error` then says why
// and lists the valid keys.
bool ApplySaveOptions(CPluginMng& mng, int processIndex, const SaveOptions& options, std::string& error);

// "formats --options": every saver's keys with their ranges, defaults and meanings.
void PrintSaverOptions(CPluginMng& mng, std::FILE* out);
