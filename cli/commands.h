// The commands of the command-line tool. Each returns the exit status: 0 success, 1 a file
// failed, 2 a usage error.
#pragma once

#include <string>
#include <vector>

#include "cli/save_options.h"

class CliContext;

// A usage error whose message the command has printed itself: the tool exits with 2 without
// repeating the whole usage text after it.
inline constexpr int kStatusUsageReported = -2;

int CmdFormats(CliContext& ctx, const std::vector<std::string>& args);
int CmdInfo(CliContext& ctx, const std::vector<std::string>& args);
int CmdConvert(CliContext& ctx, const std::vector<std::string>& args);
int CmdReduce(CliContext& ctx, const std::vector<std::string>& args);
// Exit status 0 clean, 1 with errors, 2 usage, 3 aborted.
int CmdBatch(CliContext& ctx, const std::vector<std::string>& args);
int CmdHistogram(CliContext& ctx, const std::vector<std::string>& args);
int CmdCommonPalette(CliContext& ctx, const std::vector<std::string>& args);
int CmdOp(CliContext& ctx, const std::vector<std::string>& args);
int CmdPalette(CliContext& ctx, const std::vector<std::string>& args);
int CmdThumbnail(CliContext& ctx, const std::vector<std::string>& args);

// The help text of one command (for COMMAND --help), or null for an unknown command.
const char* CommandHelp(const std::string& name);
const char* OpCommandUsage();
const char* PaletteCommandUsage();
const char* ThumbnailCommandUsage();

// Loads a file through the loaders, reporting a failure; true on success.
class CImgInf;
bool LoadImageFile(CliContext& ctx, const std::string& path, CImgInf& image);
// Saves through the saver that the extension of `path` chooses, with the save options set
// for this run; a loss of content is reported on standard error (and, with --strict, refused).
// True on success.
bool SaveImageFile(CliContext& ctx, const std::string& path, const CImgInf& image,
                   const SaveOptions& options = {});
