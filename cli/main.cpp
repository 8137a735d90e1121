// quovo-cli: the headless command-line tool. It links the core and loads the same plug-ins
// as the GUI; it reads the user's settings but never writes them.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "cli/cli_context.h"
#include "cli/commands.h"
#include "platform/atomic_file.h"
#include "platform/image_budget.h"
#include "platform/version.h"

namespace {

// Printed on standard error for usage errors and on standard output for --help; its option lists
// are also the text shown when a command has no help of its own.
const char kUsage[] =
    "Usage: quovo-cli COMMAND [ARGS...]\n"
    "\n"
    "Commands:\n"
    "  reduce IN OUT [--colours N] [--dither MODE] [--settings FILE.crs] [OPTIONS...]\n"
    "                     reduce IN to a palette of N colours (4095: fewer bits per channel) and\n"
    "                     save it as OUT; every reduction setting has an option, listed by\n"
    "                     'quovo-cli reduce --help'\n"
    "  op OPERATION IN OUT [OPTIONS]\n"
    "                     run an image operation (scale, rotate, tone, chroma-key, mipmaps, ...)\n"
    "                     on IN and save the result as OUT; 'op --help' lists them\n"
    "  palette IN OUT EDIT [EDIT...]\n"
    "                     edit the palette and its banks as the palette menu does (sort, move,\n"
    "                     delete, unify, gradient, bank-load, ...) and save the result as OUT;\n"
    "                     'palette --help' lists the edits\n"
    "  palette IN --list [--json]\n"
    "                     the banks and their entries with the pixels using each\n"
    "  convert IN OUT     load IN and save it as OUT (the saver is chosen by OUT's extension)\n"
    "  batch FILE.bcs|FILE.bcl [--in DIR] [--out DIR] [--jobs N] [--palette-out FILE] [--quiet]\n"
    "                     run a batch settings file, or every file of a batch list, over its input\n"
    "                     folder (exit status 0 clean, 1 with errors, 3 aborted with Ctrl+C);\n"
    "                     --shard I/N runs part I of N, --merge-logs OUT LOG... joins the parts' logs\n"
    "  histogram FILE.bcs -o OUT.qvh [--shard I/N]\n"
    "                     the common palette's histograms of (a part of) a batch's files\n"
    "  common-palette FILE.bcs HIST.qvh... -o PALETTE.qvf\n"
    "                     merge histogram files and build the batch's common palette; then\n"
    "                     'batch FILE.bcs --common-palette PALETTE.qvf [--shard I/N]' converts\n"
    "  info [--json] FILE...\n"
    "                     type, size, levels, banks and their colour counts, alpha, distinct colours\n"
    "  formats [--options]\n"
    "                     the loaders and savers with their patterns and capabilities; with\n"
    "                     --options every saver's settings with their ranges and defaults\n"
    "  thumbnail IN OUT [--size N]\n"
    "                     write a PNG picture of IN at most N x N pixels (default 128)\n"
    "  --version          print the version\n"
    "  --help             print this help; COMMAND --help prints the help of a command\n"
    "\n"
    "Save options (reduce, convert, op, palette):\n"
    "  -o, --option KEY=VALUE   set a setting of the saver for this run (repeatable)\n"
    "  --options-from FILE      take the saver's settings from a settings file (its section\n"
    "                           Plugins\\<format>, or a batch file's output plug-in settings)\n"
    "  --strict                 fail instead of saving when the format would lose something\n"
    "                           (alpha, palette banks, mipmap levels)\n"
    "\n"
    "Limits (every command):\n"
    "  --max-pixels N           the largest picture (width x height of one level) a load or an\n"
    "                           operation may make; N may end in K, M or G or be WIDTHxHEIGHT.\n"
    "                           Default: $QUOVEX_MAX_PIXELS, else the option MaxPixels of the\n"
    "                           user's settings, else 268435456 (16384 x 16384)\n"
    "\n"
    "Exit status: 0 success, 1 a file failed, 2 a usage error. Ctrl+C or a termination request\n"
    "during a save removes the unfinished file and ends the tool by that signal.\n";

// Takes "--max-pixels N" or "--max-pixels=N" out of the arguments; false for a missing or bad
// value. `pixels` stays 0 when the option is absent.
bool TakeMaxPixels(std::vector<std::string>& args, uint64_t& pixels) {
  // Every occurrence is taken out and the last valid one wins; e.g. {"in.png", "--max-pixels",
  // "4M", "out.png"} takes two words at i = 1 and leaves {"in.png", "out.png"}.
  for (size_t i = 0; i < args.size(); ++i) {
    std::string value;
    size_t taken = 0;
    if (args[i] == "--max-pixels") {
      // A trailing "--max-pixels" with nothing after it is a bad value, not an absent option.
      if (i + 1 >= args.size()) return false;
      value = args[i + 1];
      taken = 2;
    } else if (args[i].rfind("--max-pixels=", 0) == 0) {
      // 13 is the length of "--max-pixels=", so the rest of the word is the value.
      value = args[i].substr(13);
      taken = 1;
    } else {
      continue;
    }
    const auto parsed = ParseMaxPixels(value);
    if (!parsed) return false;
    pixels = *parsed;
    // Stepping i back after the erase re-examines the word that slid into position i; with i = 0
    // the unsigned wrap is undone by the loop's increment.
    args.erase(args.begin() + long(i), args.begin() + long(i + taken));
    --i;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  // With no command at all the usage goes to standard error and the status is a usage error.
  if (argc < 2) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  // A save cut short by Ctrl+C or a termination request leaves no temporary file behind.
  RemoveTempFilesOnSignals();
  const std::string cmd = argv[1];
  // Arguments after the command name are handed to the command; the command name itself is not
  // among them.
  std::vector<std::string> args(argv + 2, argv + argc);
  uint64_t maxPixels = 0;
  // The limit is stripped before the command is chosen, so it may appear anywhere, and a bad value
  // fails even --version and --help with status 2.
  if (!TakeMaxPixels(args, maxPixels)) {
    std::fprintf(stderr,
                 "quovo-cli: --max-pixels needs a positive number of pixels (N, NK, NM, NG or "
                 "WIDTHxHEIGHT)\n");
    return 2;
  }
  if (cmd == "--version" || cmd == "version") {
    std::printf("quovo-cli %s\n", QUOVEX_VERSION_STRING);
    return 0;
  }
  if (cmd == "--help" || cmd == "-h" || cmd == "help") {
    std::fputs(kUsage, stdout);
    return 0;
  }
  using Command = int (*)(CliContext&, const std::vector<std::string>&);
  // Commands are matched by exact name; a name not in this table falls through to the
  // unknown-command message.
  const struct {
    const char* name;
    Command run;
  } kCommands[] = {{"reduce", CmdReduce},
                   {"op", CmdOp},
                   {"convert", CmdConvert},
                   {"batch", CmdBatch},
                   {"info", CmdInfo},
                   {"formats", CmdFormats},
                   {"palette", CmdPalette},
                   {"histogram", CmdHistogram},
                   {"common-palette", CmdCommonPalette},
                   {"thumbnail", CmdThumbnail}};
  for (const auto& c : kCommands) {
    if (cmd != c.name) continue;
    // Only a lone --help or -h is answered here; with more arguments (such as "op scale --help")
    // the command sees the flag itself and can give more specific help.
    if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h")) {
      const char* help = CommandHelp(c.name);
      // A command without its own help text falls back to the general usage.
      std::fputs(help ? help : kUsage, stdout);
      return 0;
    }
    // The context is made only after a command matched and help was not asked, so --help never
    // loads plug-ins or settings.
    CliContext ctx;
    // Without the option the pixel limit is left as it was before the call; an explicit value
    // replaces it for this run.
    if (maxPixels > 0) SetMaxImagePixels(maxPixels);
    const int status = c.run(ctx, args);
    // The command has already printed its own message, so the usage is not repeated, but the exit
    // status is still 2.
    if (status == kStatusUsageReported) return 2;
    // A plain status 2 means the command only rejected its arguments, so the tool names the
    // command and prints the full usage after it.
    if (status == 2) std::fprintf(stderr, "quovo-cli %s: wrong arguments\n\n%s", c.name, kUsage);
    return status;
  }
  std::fprintf(stderr, "quovo-cli: unknown command '%s'\n\n%s", cmd.c_str(), kUsage);
  return 2;
}
