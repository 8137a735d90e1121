// The help of each command, printed by "quovo-cli COMMAND --help".
#include <cstring>
#include <string>

#include "cli/commands.h"
#include "cli/reduce_options.h"

namespace {

// Fixed help texts, one per command name. CommandHelp checks "op", "palette", "thumbnail" and
// "reduce" before this table, so an entry under one of those names would never be returned. The
// search stops at the first match, so a later entry with a duplicate name would be shadowed as
// well.
const struct {
  // Compared with the requested name through std::string equality, so the match is exact and
  // case-sensitive: "Batch" does not find "batch".
  const char* name;
  // A string literal in static storage, so the pointer returned for it stays valid for the whole
  // run. Long entries are built from adjacent literals, which the compiler joins into one string.
  // The embedded newlines give the line breaks.
  const char* text;
} kHelp[] = {
    {"convert",
     "Usage: quovo-cli convert IN OUT\nLoads IN and saves it as OUT (the saver is chosen by OUT's "
     "extension).\n"},
    {"info",
     "Usage: quovo-cli info [--json] FILE...\nType, size, levels, banks and their colour counts, alpha, distinct "
     "colours; with --json as a JSON array with an object per file.\n"},
    {"batch",
     "Usage: quovo-cli batch FILE.bcs [--in DIR] [--out DIR] [--jobs N] [--palette-out FILE] [--quiet]\n"
     "                       [--refine | --no-refine | --refine-iterations N] [--quality standard|best]\n"
     "                       [--replace-inputs]\n"
     "       quovo-cli batch FILE.bcl [--jobs N] [--quiet] [--refine | --no-refine | --refine-iterations N]\n"
     "                       [--quality standard|best]\n"
     "       quovo-cli batch --write FILE.bcs --command N|NAME --in DIR --out DIR [--in-format EXT]\n"
     "                       --out-format EXT [--settings FILE.crs] [--colors N] [--max-size BYTES]\n"
     "                       [--subfolders] [--log FILE] [--error-abort]\n"
     "Runs a batch settings file: every file of its input folder that its input filter takes is\n"
     "loaded, converted by its command and saved through its output filter into the same place\n"
     "under the output folder. A batch list runs each of its settings files in turn.\n"
     "  --in DIR, --out DIR   replace the input and output folders of the settings\n"
     "  --jobs N              files converted at once (1..64; default: the number of cores); the\n"
     "                        outputs and the log are the same for any N\n"
     "  --refine, --no-refine, --refine-iterations N\n"
     "                        palette refinement of every reduction the run makes (N: 0..100\n"
     "                        iterations, --refine: 12); default: the desktop program's choice\n"
     "  --quality standard|best\n"
     "                        the reduction quality of every reduction the run makes (best: RGB space,\n"
     "                        flat areas weighted, refinement always); default: the desktop program's choice\n"
     "  --palette-out FILE    where \"common palette only\" saves its palette (.act, .pal, .qvf)\n"
     "  --quiet               no log lines on standard error\n"
     "  --replace-inputs      convert in place: an output may replace the input it was made from\n"
     "                        (written in full first). Without it such a file is refused, and an\n"
     "                        output that lands on another input, the settings file, the list or\n"
     "                        the log, or on a name an earlier input already maps to, always is:\n"
     "                        the file counts as an error and the run goes on\n"
     "--write makes a batch settings file: the command by number or name (0 file format, 1 colour\n"
     "reduction, 2 reduction onto a common palette, 3 common palette only, 4 size-limited\n"
     "reduction, 5..16 the image operations with the user's current settings), the input format\n"
     "by extension (default: every supported file), the output format by extension, and for the\n"
     "reductions a .crs file, the colour count and the size limit in bytes.\n"
     "The log lines go to standard error, and to the log file when the settings ask for one (line\n"
     "by line; a log that would replace an input, the settings file or the list stops the run, and\n"
     "a log that cannot be written makes the exit status 1). Matching names that are not regular\n"
     "files (pipes, devices) are passed over with a log line. --write refuses a FILE.bcs that is\n"
     "another kind of file; a common palette only run needs --palette-out.\n"
     "Ctrl+C stops after the step that is running; no output is left half-written.\n"
     "Exit status: 0 no errors, 1 some files failed (or an empty or unreadable list, or the log),\n"
     "2 usage, 3 stopped.\n"
     "Spreading a run over machines:\n"
     "  --shard I/N           run part I (1..N) of N parts of the input list (the files in list\n"
     "                        order, cut into N runs of consecutive files); outputs are written as\n"
     "                        the whole run writes them. The log goes to --log FILE, or to the\n"
     "                        settings' log name with \".IofN\" added\n"
     "  --list                print the input list (of part I with --shard), one file a line\n"
     "  --only REL            run only this file of the input list (repeatable; the path relative\n"
     "                        to the input folder, as the log spells it), as part of the whole list\n"
     "  --log FILE            the log file of this run (instead of the settings' one)\n"
     "  --common-palette FILE convert a \"reduction onto a common palette\" batch with a palette made\n"
     "                        by 'quovo-cli common-palette' (needed for its parts)\n"
     "  quovo-cli batch --merge-logs OUT LOG...\n"
     "                        join the logs of the parts, in file order (histogram logs, the\n"
     "                        common-palette log, then the parts' logs), into the whole run's log\n"},
    {"histogram",
     "Usage: quovo-cli histogram FILE.bcs -o OUT.qvh [--shard I/N] [--only REL] [--in DIR] [--log FILE]\n"
     "                           [--jobs N] [--quiet]\n"
     "The first pass of a common palette (a batch of \"reduction onto a common palette\" or \"common\n"
     "palette only\") over the batch's files, or over part I of N, kept in a histogram file. The file\n"
     "is written only when the pass succeeds.\n"},
    {"common-palette",
     "Usage: quovo-cli common-palette FILE.bcs HIST.qvh... -o PALETTE [--log FILE] [--quiet]\n"
     "Merges the histogram files (made with the batch's reduction settings) and builds the common\n"
     "palette, saved as a palette file (.qvf keeps alpha and the colour count; another format is\n"
     "refused when it would not give the palette back exactly). The palette is the same for any\n"
     "grouping of the files into histogram files.\n"},
    {"formats", "Usage: quovo-cli formats\nThe loaders and savers with their patterns and capabilities.\n"},
};

}  // namespace

// Returns the help text for a command name, or nullptr when no command has that name. Every
// pointer it returns refers to storage that lives until the program ends, so a caller can keep it.
const char* CommandHelp(const std::string& name) {
  // These three texts come from their own commands' usage functions rather than from the table.
  if (name == "op") return OpCommandUsage();
  if (name == "palette") return PaletteCommandUsage();
  if (name == "thumbnail") return ThumbnailCommandUsage();
  // The reduce help is assembled at run time by ReduceHelpText, which returns a std::string, so it
  // needs storage that outlives this call.
  if (name == "reduce") {
    // A function-local static is built on the first request only, and its initialisation is
    // thread-safe in C++11 and later. It lives until exit, so the c_str() pointer stays valid
    // after the return. A local, non-static string would leave the pointer dangling.
    static const std::string text = ReduceHelpText();
    return text.c_str();
  }
  // A linear search of the table in declaration order. For example, "batch" returns the long batch
  // text, and "formats" returns the short one.
  for (const auto& h : kHelp)
    if (name == h.name) return h.text;
  // Reached for any name outside the table and the four special cases, for example "foo" or an
  // empty string.
  return nullptr;
}
