// The palette edits of the command line: their table, the reading of their options and the
// calls into the palette and bank commands of the core.
#include "cli/palette_edits.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "cli/arg_values.h"
#include "cli/cli_context.h"
#include "cli/commands.h"
#include "document/quovo_doc.h"
#include "document/quovo_doc_mng.h"
#include "editing/bank_edit.h"
#include "editing/pal_cmd_names.h"
#include "editing/pal_panel.h"
#include "formats/filter_list.h"
#include "formats/host_result.h"
#include "imageops/doc_ops.h"
#include "model/clip_blocks.h"
#include "model/default_colour.h"
#include "platform/paths.h"

namespace {

// Returned by PaletteCommandUsage for "palette --help". Each edit's own text, shown for "palette
// EDIT --help", is the third field of its row in kEdits.
const char kUsage[] =
    "Usage: quovo-cli palette IN OUT EDIT [EDIT...] [SAVE OPTIONS]\n"
    "       quovo-cli palette IN --list [--json]\n"
    "       quovo-cli palette EDIT --help\n"
    "\n"
    "Applies the edits in order to the palette of IN, as the palette menu of the desktop program\n"
    "makes them (each edit is one step of the document's history), and saves the result as OUT.\n"
    "Nothing is written when an edit fails. OUT may be IN: it is replaced only by a complete file.\n"
    "\n"
    "Each edit is its name followed by its own options, up to the next edit name:\n"
    "  quovo-cli palette in.qvf out.qvf sort --method luminance --order desc move --sel 7 --to 0\n"
    "Options every edit takes:\n"
    "  --bank N       the bank the edit works in (the bank shown in the palette window); default 0\n"
    "  --sel SEL      the selected entries of that bank (where the edit uses a selection):\n"
    "                   0,3,8-15              indices and ranges\n"
    "                   all                   every entry\n"
    "                   unused                the entries no pixel of any level uses\n"
    "                   same-as:N[:rgb|alpha|rgba]\n"
    "                                         the entries of entry N's colour (default rgb)\n"
    "                   colour:RRGGBB[AA]     the entries of this colour (six digits: red, green\n"
    "                                         and blue compared)\n"
    "                 A selection of unused, same-as or colour that finds fewer entries than the\n"
    "                 edit needs makes the edit do nothing; a list that is too short is an error.\n"
    "Colours are RRGGBB or RRGGBBAA; six digits keep the alpha of the entry they replace.\n"
    "\n"
    "Value edits (indices stay; the picture's colours change):\n"
    "  tone           hue, saturation and brightness of the selected colours\n"
    "  set            give the selected entries one colour\n"
    "  paste          write colours of another file's bank from an entry on\n"
    "  gradient       a gradient over the selected entries\n"
    "  rotate         rotate the colours of the selected entries (of the bank; --all-banks: an\n"
    "                 order edit)\n"
    "Order edits (every bank permuted, every pixel index rewritten; the picture stays):\n"
    "  sort           sort the selected entries, or all\n"
    "  reverse        reverse the order of the selected entries\n"
    "  move           move the selected entries to a position\n"
    "  swap           exchange two entries\n"
    "  unify          make pixels of duplicate colours use the first of them\n"
    "  delete         delete the selected entries (pixels take the nearest remaining colour)\n"
    "  count          change the colour count of every bank\n"
    "Bank edits:\n"
    "  bank-count     change the number of banks\n"
    "  bank-insert    insert a new bank, or a copy of a bank of another file\n"
    "  bank-duplicate insert a copy of a bank\n"
    "  bank-overwrite overwrite a bank with a bank of another file\n"
    "  bank-delete    delete a bank\n"
    "  bank-move      move a bank to another position\n"
    "  bank-load      load banks from a palette or image file (replace or append)\n"
    "  bank-save      save the banks as a palette file (.pal, .act, .qvf, ...)\n"
    "  compose        complex composite: merge palette images as banks of their own\n"
    "\n"
    "--list prints the banks and their entries (index, RGBA, pixels using it); --json prints it\n"
    "as JSON. The save options -o KEY=VALUE, --options-from FILE and --strict work as for convert.\n"
    "'quovo-cli palette EDIT --help' shows the options of one edit.\n"
    "Exit status: 0 success, 1 a file failed or an edit could not be made, 2 a usage error.\n";

// Each row holds the edit's name, its option words and its help text. Option words are separated
// by single spaces. A trailing '=' marks an option given at most once with a value, '+' one that
// takes a value and may repeat, and no suffix a flag. The command's argument reader wraps the list
// in spaces and searches for " NAME= ", " NAME+ " and " NAME ", and OptionKind splits it at
// spaces. Whether "--sel=" is listed decides if an edit accepts a selection. FindPalEdit returns
// the first row whose name matches.
const PalEditInfo kEdits[] = {
    {"tone", "--bank= --sel= --hue= --saturation= --brightness=",
     "quovo-cli palette IN OUT tone [--sel SEL] [--hue -180..180] [--saturation -100..100] [--brightness "
     "-100..100]\n"
     "  Adjusts the selected colours of the bank (default: all), as the tone adjustment of the\n"
     "  palette menu.\n"},
    {"paste", "--bank= --at= --from= --from-bank= --from-sel=",
     "quovo-cli palette IN OUT paste --from FILE [--from-bank B] [--from-sel SEL] [--at P]\n"
     "  Writes the selected colours of bank B of FILE (default: bank 0, all its colours) into the\n"
     "  bank from entry P on (default 0), as pasting colours does; colours past the colour count\n"
     "  are dropped. Without alpha in the image the alpha bytes are not written.\n"},
    {"set", "--bank= --sel= --colour= --color=",
     "quovo-cli palette IN OUT set --sel SEL --colour RRGGBB[AA]\n"
     "  Gives every selected entry of the bank the colour. Six digits, or an image without alpha,\n"
     "  keep the alpha of the first selected entry.\n"},
    {"gradient", "--bank= --sel= --start= --end= --slope= --target=",
     "quovo-cli palette IN OUT gradient [--sel SEL] [--start COLOUR] [--end COLOUR] [--slope -1..1]\n"
     "                                  [--target rgb|rgba|alpha]\n"
     "  Writes a gradient into the selected entries (at least 3; default: all), from the colour\n"
     "  of the first selected entry (or --start) to that of the last (or --end). The slope bends\n"
     "  the curve (0: straight). rgb keeps the alpha, alpha keeps red, green and blue; rgba and\n"
     "  alpha need an image with alpha.\n"},
    {"sort", "--bank= --sel= --method= --angle= --achromatic= --order=",
     "quovo-cli palette IN OUT sort [--sel SEL] [--method luminance|rgb|hue|alpha|frequency] [--order "
     "asc|desc]\n"
     "                              [--angle 1..90] [--achromatic 0..20]\n"
     "  Sorts the selected entries (two or more; otherwise all) by keys from the bank. hue splits\n"
     "  the colours into hue groups (--angle the split angle, default 20; --achromatic the grey\n"
     "  level, default 3); alpha needs an image with alpha and frequency one with pixels (else\n"
     "  luminance is used). Default: luminance, ascending.\n"},
    {"reverse", "--bank= --sel=",
     "quovo-cli palette IN OUT reverse [--sel SEL]\n"
     "  Reverses the order of the selected entries (at least 2; default: all).\n"},
    {"move", "--bank= --sel= --to=",
     "quovo-cli palette IN OUT move --sel SEL --to P\n"
     "  Moves the selected entries, in ascending order, so that the first of them ends at entry P;\n"
     "  the others keep their order.\n"},
    {"swap", "--bank= --sel=",
     "quovo-cli palette IN OUT swap --sel A,B\n"
     "  Exchanges two entries (the reversal of a two-entry selection).\n"},
    {"rotate", "--bank= --sel= --by= --all-banks",
     "quovo-cli palette IN OUT rotate --by K [--sel SEL] [--all-banks]\n"
     "  Rotates the selected entries (at least 2; default: all) by K places (-(n-1)..n-1): each\n"
     "  colour moves to the K-th next selected position. Without --all-banks only the bank's\n"
     "  colours move and the pixels keep their indices; with it every bank is permuted and the\n"
     "  pixels follow.\n"},
    {"unify", "--bank= --sel= --bank-only --ignore-alpha",
     "quovo-cli palette IN OUT unify [--sel SEL] [--bank-only] [--ignore-alpha]\n"
     "  Makes the pixels of every colour that equals an earlier entry use that entry (the later\n"
     "  entries become unused). With --sel only the selected entries are compared; --bank-only\n"
     "  compares in the bank alone instead of in every bank. Without duplicates nothing changes.\n"},
    {"delete", "--bank= --sel= --replace=",
     "quovo-cli palette IN OUT delete --sel SEL [--replace nearest|INDEX]\n"
     "  Deletes the selected entries from every bank (one colour always remains). Pixels that\n"
     "  used them take the nearest remaining colour of the bank (default) or the remaining entry\n"
     "  INDEX.\n"},
    {"count", "--bank= --colours= --colors= --replace=",
     "quovo-cli palette IN OUT count --colours N [--replace nearest|INDEX]\n"
     "  Sets the colour count of every bank (1..256). New entries get the default colour; fewer\n"
     "  deletes the entries from N on, as delete does.\n"},
    {"bank-count", "--bank= --banks=",
     "quovo-cli palette IN OUT bank-count --banks N\n"
     "  Sets the number of banks (1..100); new banks take bank 0's colour count and the default\n"
     "  colour.\n"},
    {"bank-insert", "--bank= --at= --from= --from-bank=",
     "quovo-cli palette IN OUT bank-insert [--at P] [--from FILE [--from-bank B]]\n"
     "  Inserts a bank at position P (default: after the last): a copy of bank B of FILE\n"
     "  (default bank 0), or a bank in the default colour.\n"},
    {"bank-duplicate", "--bank= --at=",
     "quovo-cli palette IN OUT bank-duplicate [--bank N] [--at P]\n"
     "  Inserts a copy of bank N at position P (default: N + 1).\n"},
    {"bank-overwrite", "--bank= --from= --from-bank=",
     "quovo-cli palette IN OUT bank-overwrite [--bank N] --from FILE [--from-bank B]\n"
     "  Overwrites bank N with bank B of FILE (default bank 0), keeping bank N's colour count.\n"},
    {"bank-delete", "--bank=",
     "quovo-cli palette IN OUT bank-delete [--bank N]\n"
     "  Deletes bank N (an image keeps at least one bank).\n"},
    {"bank-move", "--bank= --to=",
     "quovo-cli palette IN OUT bank-move [--bank N] --to P\n"
     "  Moves bank N so that it becomes bank P.\n"},
    {"bank-load", "--bank= --file= --mode=",
     "quovo-cli palette IN OUT bank-load --file FILE [--mode replace|append] [--bank N]\n"
     "  Loads the banks of a palette or image file through the loaders and palette modules,\n"
     "  replacing the banks (default) or appending them (at most 100 banks). The loaded banks take\n"
     "  the colour count of bank N; without alpha their alpha is opaque.\n"},
    {"bank-save", "--bank= --file= --banks=",
     "quovo-cli palette IN OUT bank-save --file FILE [--banks all|current] [--bank N]\n"
     "  Saves every bank (default) or bank N as a palette file; the format is chosen by FILE's\n"
     "  extension (.pal and .act keep one bank, .qvf all). The file is written with OUT, once every\n"
     "  edit has succeeded, with the banks as they were at this edit.\n"},
    {"compose", "--bank= --file+ --keep-unused",
     "quovo-cli palette IN OUT compose --file FILE [--file FILE...] [--keep-unused]\n"
     "  Complex composite: merges the palette images (in name order) into the image, each\n"
     "  picture getting banks of its own. Unused colours are deleted unless --keep-unused.\n"},
};

// Walks the option words of the row. For each word, a trailing '=' or '+' is stripped into kind,
// and a bare word gives ' '. Returns true at the first word whose bare name equals option.
// Example: on "--bank= --file+ --keep-unused", "--file" gives '+' and "--keep-unused" gives ' '.
// kind is only meaningful when the result is true.
bool OptionKind(const PalEditInfo& info, const std::string& option, char& kind) {
  const std::string list = info.options;
  size_t start = 0;
  while (start < list.size()) {
    // find gives npos on the last word. The min makes that word end at the string's end, and start
    // then passes size(), which ends the loop.
    const size_t space = std::min(list.find(' ', start), list.size());
    std::string word = list.substr(start, space - start);
    start = space + 1;
    kind = ' ';
    if (!word.empty() && (word.back() == '=' || word.back() == '+')) {
      kind = word.back();
      word.pop_back();
    }
    if (word == option) return true;
  }
  return false;
}

// Reading the options of one edit; the first bad word ends the reading with its message.
struct Reader {
  // The edit being read. Its opts are the (name, value) pairs collected from the command line,
  // with an empty value for flags.
  PalEdit& e;
  std::string& error;
  // Cleared by the first Bad. The readers keep returning defaults afterwards, so ReadPalEdit can
  // read every option without checking, and it returns this flag at the end.
  bool ok = true;

  // Returns the value of the last pair with this name, or null when the option is absent.
  const std::string* Get(const char* name) const {
    const std::string* found = nullptr;
    for (const auto& o : e.opts)
      if (o.first == name) found = &o.second;
    return found;
  }
  bool Bad(const std::string& text) {
    // Only the first message is kept, so the user sees the earliest bad word, even when later
    // readers also fail.
    if (ok) error = text;
    ok = false;
    return false;
  }
  // An absent option gives def without a range check. A given value that is not an integer, or
  // lies outside lo..hi, records an error; for example, --hue 200 gives "'200' for --hue: an
  // integer in -180..180 is expected". After such an error the returned value is not used, because
  // ReadPalEdit then fails.
  int Int(const char* name, int def, int lo, int hi) {
    const std::string* v = Get(name);
    int n = def;
    if (v && (!ParseInt(*v, n) || n < lo || n > hi))
      Bad("'" + *v + "' for " + name + ": an integer in " + std::to_string(lo) + ".." + std::to_string(hi) +
          " is expected");
    return n;
  }
  // Returns whether the option was given, even when its value does not parse; the parse error goes
  // through Bad. So set falls back to --color only when --colour is absent. ColourFor reads alpha
  // as whether the value carried its own alpha.
  bool Colour(const char* name, RGBA& out, bool& alpha) {
    const std::string* v = Get(name);
    if (!v) return false;
    if (!ParseColour(*v, out, &alpha))
      Bad("'" + *v + "' for " + name + ": a colour RRGGBB or RRGGBBAA is expected");
    return true;
  }
  // Returns the position of the value among names, so the order of names fixes the numbers
  // returned; for example, --order desc gives 1. An absent option gives def.
  int Choice(const char* name, int def, std::initializer_list<const char*> names) {
    const std::string* v = Get(name);
    if (!v) return def;
    int i = 0;
    std::string list;
    for (const char* n : names) {
      if (*v == n) return i;
      // Builds the list for the message. For {"rgb", "rgba", "alpha"} it grows "rgb", then "rgb,
      // rgba", then "rgb, rgba or alpha".
      list += std::string(i ? (i + 1 == int(names.size()) ? " or " : ", ") : "") + n;
      ++i;
    }
    Bad("'" + *v + "' for " + name + ": " + list + " is expected");
    return def;
  }
  void Require(const char* name) {
    // Checks only presence. The value is read and range-checked by the caller's own reader.
    if (!Get(name)) Bad(std::string(e.info->name) + " needs " + name);
  }
  // Gives mode 0 with index 0 for an absent --replace or "nearest", and mode 1 with the index for
  // an entry number. Here only 0..255 is checked; the bound set by the remaining entries is
  // checked in RunEdit, once the bank's colour count is known.
  int Replace(int& index) {
    const std::string* v = Get("--replace");
    index = 0;
    if (!v || *v == "nearest") return 0;
    if (!ParseInt(*v, index) || index < 0 || index > 255)
      Bad("'" + *v + "' for --replace: nearest or an entry 0..255 is expected");
    return 1;
  }
};

// Every message of an edit goes to stderr under the edit's name. Usage and Failed differ only in
// the code they return, which the command turns into different exit statuses.
void Note(const PalEdit& e, const std::string& text) {
  std::fprintf(stderr, "quovo-cli palette %s: %s\n", e.info->name, text.c_str());
}

int Usage(const PalEdit& e, const std::string& text) {
  Note(e, text);
  return PALEDIT_USAGE;
}

int Failed(const PalEdit& e, const std::string& text) {
  Note(e, text);
  return PALEDIT_FAILED;
}

// The selection must hold at least `least` entries (exactly, with `exact`): a listed selection
// that does not is an error; a computed one makes the edit do nothing (-1).
int CheckCount(const PalEdit& e, const CPalPanelModel& panel, int least, bool exact = false) {
  // Returns PALEDIT_DONE, -1 or a usage code. Callers go on only when the result is zero, and
  // return std::max(rc, 0), so -1 becomes the success value: the edit succeeds and changes
  // nothing.
  const int n = panel.Sel().Count();
  if (exact ? n == least : n >= least) return PALEDIT_DONE;
  const std::string need = std::string(exact ? "exactly " : "at least ") + std::to_string(least) +
                           " selected entr" + (least == 1 ? "y" : "ies");
  // A computed selection is one made by unused, same-as or colour. Example: "unused" finding one
  // entry for gradient, which needs 3, only prints a note. A listed "0,1" for gradient is a usage
  // error.
  if (e.sel.Computed()) {
    Note(e,
         "'" + e.sel.word + "' selects " + std::to_string(n) + "; the edit needs " + need + ": nothing done");
    return -1;
  }
  // The word is empty when no --sel was given and RunPalEdit selected every entry; the message
  // then names --sel.
  return Usage(e, "'" + (e.sel.word.empty() ? std::string("--sel") : e.sel.word) + "' selects " +
                      std::to_string(n) + "; the edit needs " + need);
}

// Turns a core command's success flag into the edit's return code, reporting a generic failure.
int Result(const PalEdit& e, bool done) {
  return done ? PALEDIT_DONE : Failed(e, "the edit could not be made on this image");
}

// The value of a colour option: six digits keep the alpha of `entry`; an image without alpha
// keeps it too (the colour picker cannot change it there).
RGBA ColourFor(RGBA given, bool givenAlpha, const CImgInf& img, RGBA entry) {
  // Example: an entry with alpha 80 and --colour ff0000 gives red with alpha 80. With ff000040 on
  // an image with alpha it gives alpha 40; on an image without alpha, 80 is kept.
  if (!givenAlpha || !img.HasAlpha()) given.a = entry.a;
  return given;
}

// A loaded file's bank as a "Quovo_PalBnk" block, as a bank dragged from its window gives.
int ForeignBankBlock(const PalEdit& e, PalEditEnv& env, ClipBytes& block) {
  // The other file is loaded into a bare image with no document or history. The block is filled
  // only when PALEDIT_DONE is returned.
  CImgInf other;
  if (!LoadImageFile(env.ctx, e.file, other)) return PALEDIT_FAILED;
  // A file without banks, or with a palette that is not valid, is refused with the palette menu's
  // message.
  if (other.PalNum() == 0 || !other.IsPalValid(PAL_ALL)) {
    std::fprintf(stderr, "%s\n\n%s\n", e.file.c_str(), PalString(IDS_BANK_NOPALETTE).c_str());
    return PALEDIT_FAILED;
  }
  // While the options were read, --from-bank was only bounded by kMaxBanks. Here it is checked
  // against the banks this file really has.
  if (e.fromBank >= other.PalNum())
    return Usage(e, "--from-bank " + std::to_string(e.fromBank) + ": " + e.file + " has " +
                        std::to_string(other.PalNum()) + " bank(s)");
  return BuildPalBlock(other, e.fromBank, nullptr, block) ? PALEDIT_DONE
                                                          : Failed(e, "the bank cannot be copied");
}

// The saver of a bank file: by the extension, among those able to keep what is saved.
int BankSaver(CliContext& ctx, const std::string& path, bool all) {
  // The saver list is built for either several banks or one (all), so a format that cannot hold
  // several banks is not found for an all-banks save.
  CFltrInfList list(ctx.plugins());
  BuildBankSaveList(list, all);
  // The extension is taken from the part after the last '/', so a dot in a directory name is not
  // read as one. Without a '/', npos + 1 wraps to 0 and the whole path is used.
  const std::string ext = paths::ExtensionOf(path.substr(path.find_last_of('/') + 1));
  const int item = ext.empty() ? -1 : list.FindByExt(ext, -1);
  // -1 means no saver: there is no extension, or no listed saver has it. bank-save turns that into
  // a usage error.
  return item < 0 ? -1 : list.IndexOfItem(item);
}

// Runs on the bank and selection that RunPalEdit has just set. n is the panel's colour count.
// entry reads colour i of the current bank straight from the image's palette. The branches are
// chosen by the edit's name.
int RunEdit(const PalEdit& e, PalEditEnv& env) {
  CPalPanelModel& panel = env.panel;
  CImgInf& img = *panel.Content();
  const std::string name = e.info->name;
  const int n = panel.ColNum();
  auto entry = [&](int i) { return img.Pal(panel.CurBank())->m_pCol[i]; };

  if (name == "tone") {
    // Every branch that checks a selection returns max(rc, 0), so a computed selection that is too
    // small ends the edit as a success.
    if (int rc = CheckCount(e, panel, 1)) return std::max(rc, 0);
    return Result(e, PalToneAdjust(panel, e.hue, e.saturation, e.brightness));
  }
  if (name == "set") {
    if (int rc = CheckCount(e, panel, 1)) return std::max(rc, 0);
    // All selected entries get one colour. Its alpha, when the option does not carry one, comes
    // from the first selected entry.
    return Result(
        e, PalChangeColour(panel, ColourFor(e.colour, e.colourAlpha, img, entry(panel.Sel().First()))));
  }
  if (name == "gradient") {
    if (int rc = CheckCount(e, panel, 3)) return std::max(rc, 0);
    // By default the gradient runs from the first selected entry's colour to the last's. A given
    // end colour without its own alpha takes the alpha of that end's entry.
    const RGBA first = entry(panel.Sel().First()), last = entry(panel.Sel().Last());
    const RGBA start = e.haveStart ? ColourFor(e.start, e.startAlpha, img, first) : first;
    const RGBA end = e.haveEnd ? ColourFor(e.end, e.endAlpha, img, last) : last;
    // Checked after the count, so a computed selection that is too small still just does nothing.
    if (e.target != PALGRAD_RGB && !img.HasAlpha())
      return Usage(e, "--target rgba and alpha need an image with alpha");
    return Result(e, PalGradient(panel, start, end, e.slope, e.target));
  }
  if (name == "sort") {
    // These notes only report. PalSort gets the method unchanged.
    if (e.sort.method == PALSORT_ALPHA && !img.HasAlpha())
      Note(e, "the image has no alpha: sorted by luminance");
    if (e.sort.method == PALSORT_FREQUENCY && !(img.IsImgValid(IMG_ALL) && img.GetImgType(0) == IMGTYPE_IDX))
      Note(e, "the file has no pixels: sorted by luminance");
    return Result(e, PalSort(panel, e.sort));
  }
  if (name == "reverse" || name == "swap") {
    // swap is a reversal that needs exactly two entries; reverse needs at least two.
    if (int rc = CheckCount(e, panel, 2, name == "swap")) return std::max(rc, 0);
    return Result(e, PalReverse(panel));
  }
  if (name == "move") {
    if (int rc = CheckCount(e, panel, 1)) return std::max(rc, 0);
    // The moved block of k entries can start at 0..n-k. Example: n = 16 and 3 selected gives
    // 0..13.
    const int k = panel.Sel().Count(), last = n - k;
    if (e.to > last)
      return Usage(e, "--to " + std::to_string(e.to) + ": " + std::to_string(k) + " entr" +
                          (k == 1 ? "y" : "ies") + " of " + std::to_string(n) + " can start at 0.." +
                          std::to_string(last));
    // The insertion point in the present order before which e.to unselected entries stand.
    int point = 0;
    // Counts unselected entries until e.to have been passed. The IsSelected test carries the point
    // past selected entries at the boundary. Example: n = 8, selected {2,3}, --to 3: kept reaches
    // 3 after entry 4, so point is 5, and the block lands after entries 0, 1 and 4, starting at 3.
    for (int kept = 0; point < n && (kept < e.to || panel.Sel().IsSelected(point)); ++point)
      if (!panel.Sel().IsSelected(point)) ++kept;
    const CColSel before = panel.Sel();
    const CPalRemap t = MakeMoveRemap(before, n, point);
    bool identity = true;
    // The remap is checked over all 256 slots, and it is the identity only when no entry would
    // move. Example: selected {3} with --to 3 gives point 4, which moves nothing.
    for (int i = 0; i < 256; ++i) identity = identity && t.NewToOld()[i] == i;
    if (identity) return PALEDIT_DONE;  // already in place: nothing to record
    return Result(e, PalMoveColours(panel, point));
  }
  if (name == "rotate") {
    if (int rc = CheckCount(e, panel, 2)) return std::max(rc, 0);
    const int k = panel.Sel().Count();
    // Example: 5 selected entries allow --by -4..4. The limit was not known while reading, where
    // only -255..255 was checked.
    if (e.by < -(k - 1) || e.by > k - 1)
      return Usage(e, "--by " + std::to_string(e.by) + ": " + std::to_string(k) +
                          " selected entries rotate by " + std::to_string(-(k - 1)) + ".." +
                          std::to_string(k - 1));
    if (e.by == 0) return PALEDIT_DONE;
    // The third argument is true without --all-banks: only the current bank's colours move, and
    // pixel indices stay.
    return Result(e, PalRotate(panel, e.by, !e.allBanks));
  }
  if (name == "unify") {
    // Checked before the selection, since the edit rewrites pixels.
    if (!img.IsImgValid(IMG_ALL)) return Failed(e, "unify needs an image with pixels");
    PalUnifyPrm prm = e.unify;
    // Only an explicit --sel limits the comparison. RunPalEdit leaves unify without a selection of
    // its own when none is given.
    if (e.sel.kind != PalSelSpec::kNone) {
      if (int rc = CheckCount(e, panel, 2)) return std::max(rc, 0);
      prm.selectionOnly = true;
    }
    // Finding no duplicates is not a failure: the edit succeeds and prints the palette menu's
    // message.
    if (PalUnify(panel, prm) == 0) Note(e, PalString(IDS_PAL_NODUPLICATE));
    return PALEDIT_DONE;
  }
  if (name == "delete" || name == "count") {
    PalDeletePrm prm = e.del;
    int remaining = 0;
    if (name == "count") {
      // A count equal to the present one succeeds without a call, so no step is recorded.
      if (e.count == n) return PALEDIT_DONE;
      remaining = e.count;
      // To shrink the banks, entries count..n-1 are selected and deleted as delete would do.
      // Example: n = 16, --colours 10 selects 10..15, and 10 entries remain. Growing sets no
      // selection.
      if (e.count < n) {
        CColSel s(n);
        s.SelectRange(e.count, n - 1);
        panel.SetSelection(s);
      }
    } else {
      if (int rc = CheckCount(e, panel, 1)) return std::max(rc, 0);
      remaining = PalDeleteRemaining(panel);
    }
    // An explicit replacement must be an entry that survives, 0..remaining-1. Example: 10
    // remaining and --replace 12 is a usage error whose text shows 9. This is checked only when
    // some pixel needs a replacement.
    if (remaining < n && prm.mode == 1 && PalDeleteNeedsReplacement(panel) && prm.index >= remaining) {
      char text[160];
      // The string table's format takes the highest allowed index as its one int argument.
      std::snprintf(text, sizeof(text), PalString(IDS_PAL_REPLACE_RANGE).c_str(), remaining - 1);
      return Usage(e, "--replace " + std::to_string(prm.index) + ": " + text);
    }
    return Result(e, name == "count" ? PalSetColourCount(panel, e.count, prm)
                                     : PalDeleteColours(panel, prm, ID_PAL_DELCOL));
  }
  if (name == "paste") {
    // --at was read as 0..255. Here it must lie within the current bank.
    if (e.to >= n)
      return Usage(e, "--at " + std::to_string(e.to) + ": the entries are 0.." + std::to_string(n - 1));
    // The source file gets its own document and panel, so selecting in it touches neither the
    // edited document nor its history.
    CQuovoDocMng docs(env.ctx.plugins(), env.ctx.messages());
    CQuovoDoc& other = *docs.AddDocument();
    if (!LoadImageFile(env.ctx, e.file, other.m_imgInf)) return PALEDIT_FAILED;
    CPalPanelModel source;
    source.Attach(&other, 0);
    if (!source.HasPalette()) {
      std::fprintf(stderr, "%s\n\n%s\n", e.file.c_str(), PalString(IDS_BANK_NOPALETTE).c_str());
      return PALEDIT_FAILED;
    }
    if (e.fromBank >= source.BankNum())
      return Usage(e, "--from-bank " + std::to_string(e.fromBank) + ": " + e.file + " has " +
                          std::to_string(source.BankNum()) + " bank(s)");
    // The selection of --from-sel is made in bank B of the source, which defaults to all of its
    // entries.
    source.SetCurBankForce(e.fromBank, true);
    PalSelSpec from = e.fromSel;
    if (from.kind == PalSelSpec::kNone) from.kind = PalSelSpec::kAll;
    std::string error;
    if (!ApplyPalSelection(from, source, error)) return Usage(e, "--from-sel " + error);
    ClipBytes block;
    // A copy that yields no block is taken as an empty selection: a note, and success.
    if (!PalCopyColours(source, block)) {
      Note(e, "'" + from.word + "' selects no colour of " + e.file + ": nothing done");
      return PALEDIT_DONE;
    }
    // A single selected entry at --at is where pasting starts, as when pasting in the palette
    // window.
    CColSel at(n);
    at.Set(e.to);
    at.SetAnchor(e.to);
    panel.SetSelection(at);
    return Result(e, PalPasteColours(panel, block.data(), block.size()));
  }
  if (name == "bank-count") {
    // An unchanged bank count succeeds without a call.
    if (e.count == panel.BankNum()) return PALEDIT_DONE;
    return Result(e, BankSetCount(panel, e.count));
  }
  if (name == "bank-insert" || name == "bank-duplicate" || name == "bank-overwrite") {
    const int banks = panel.BankNum();
    const bool overwrite = name == "bank-overwrite";
    // Inserting and duplicating add a bank, so they need room under kMaxBanks. Overwrite adds
    // none.
    if (!overwrite && banks >= kMaxBanks) return Failed(e, "the image already has 100 banks");
    // Without --at (-1), a duplicate goes after the current bank and an inserted bank after the
    // last. Example: 3 banks with bank 1 current gives 2 for duplicate and 3 for insert. Overwrite
    // has no --at.
    const int at = e.to >= 0 ? e.to : name == "bank-duplicate" ? panel.CurBank() + 1 : banks;
    // Position banks is allowed and appends.
    if (!overwrite && at > banks)
      return Usage(e, "--at " + std::to_string(at) + ": the positions are 0.." + std::to_string(banks));
    ClipBytes block;
    if (name == "bank-duplicate") {
      if (!BankDragBlock(panel, panel.CurBank(), block)) return Failed(e, "the bank cannot be copied");
    } else if (!e.file.empty()) {
      if (int rc = ForeignBankBlock(e, env, block)) return rc;
    } else {
      // A bank in the default colour, of bank 0's colour count.
      CImgInf fresh;
      // A one-bank image sized to bank 0's colour count, carrying the edited image's alpha flag.
      // The block then has the same shape as a bank taken from a file.
      fresh.SetPalNum(1);
      fresh.m_aryPal[0].Create(img.GetColNum(0));
      fresh.m_aryPal[0].Fill(nullptr, 0, 256);
      fresh.SetAlphaFlag(img.HasAlpha());
      if (!BuildPalBlock(fresh, 0, nullptr, block)) return Failed(e, "no bank to insert");
    }
    // Overwrite replaces the bank chosen with --bank, which is the current bank.
    if (overwrite) return Result(e, BankOverwriteCopy(panel, block.data(), block.size(), panel.CurBank()));
    return Result(e, BankInsertCopy(panel, block.data(), block.size(), at));
  }
  if (name == "bank-delete") {
    // An image keeps at least one bank, so this is refused.
    if (panel.BankNum() < 2) return Failed(e, "the only bank cannot be deleted");
    return Result(e, BankDeleteCurrent(panel));
  }
  if (name == "bank-move") {
    // The bank to move is the one --bank made current.
    const int from = panel.CurBank(), banks = panel.BankNum();
    if (e.to >= banks)
      return Usage(e, "--to " + std::to_string(e.to) + ": the banks are 0.." + std::to_string(banks - 1));
    if (e.to == from) return PALEDIT_DONE;
    // BankMove is given the position before which the bank goes in the present order. Moving later
    // must count past the bank itself. Example: with 4 banks, moving 1 to 3 passes 4, and moving 2
    // to 0 passes 0.
    return Result(e, BankMove(panel, from, e.to > from ? e.to + 1 : e.to));
  }
  if (name == "bank-load") {
    const int rc = BankLoad(panel, env.ctx.plugins(), env.ctx.messages(), e.file, e.replace, -1);
    if (rc == BANKLOAD_OK) return PALEDIT_DONE;
    // For a file without a palette, its name is added on a line of its own.
    if (rc == BANKLOAD_NOPALETTE) std::fprintf(stderr, "(%s)\n", e.file.c_str());
    // An append failing because the bank limit is reached gets its own message.
    if (rc == BANKLOAD_FAILED && !e.replace && panel.BankNum() >= kMaxBanks)
      return Failed(e, "the image already has 100 banks");
    return PALEDIT_FAILED;
  }
  if (name == "bank-save") {
    // The save is only recorded here; the command writes it after OUT. The image is copied now, so
    // later edits do not reach this file.
    PendingBankSave save;
    save.path = e.file;
    // A single-bank image saves just that bank, so .pal and .act savers can be chosen.
    save.all = e.saveAll && panel.BankNum() >= 2;
    save.bank = panel.CurBank();
    // The saver is looked up now, so an unusable extension fails before anything is written.
    save.saver = BankSaver(env.ctx, e.file, save.all);
    if (save.saver < 0)
      return Usage(e, "'" + e.file + "': no saver of this extension keeps " +
                          (save.all ? "several banks (try .qvf, or --banks current)" : "a palette"));
    save.content = img;
    env.bankSaves.push_back(std::move(save));
    return PALEDIT_DONE;
  }
  if (name == "compose") {
    // Composing needs indexed pixels, and a free bank slot below kMaxBanks.
    if (!(img.IsImgValid(IMG_ALL) && img.GetImgType(0) == IMGTYPE_IDX))
      return Failed(e, "compose needs a palette image");
    if (panel.BankNum() >= kMaxBanks) return Failed(e, "the image already has 100 banks");
    // Runs the image operation on the edited document with its history manager.
    ImageDocOps ops(env.doc, env.doc.m_histMng);
    bool deleteUnused = !e.keepUnused;
    const CompositeOutcome out = ops.Composite(
        e.files,
        [&env](const std::string& path, CImgInf& image, std::string& error) {
          // Each file named with --file is loaded through the plugins. A failure passes the host's
          // result text back to Composite.
          const int hrc = env.ctx.plugins().Load(path, image, false, -1);
          if (hrc != PIRC_OK) error = HostResultText(hrc);
          return hrc == PIRC_OK;
        },
        nullptr, deleteUnused);
    // Any report counts as a failure, even if some files were merged.
    if (!out.report.empty()) {
      std::fprintf(stderr, "%s\n", out.report.c_str());
      return PALEDIT_FAILED;
    }
    return out.added > 0 ? PALEDIT_DONE : Failed(e, "nothing was composed");
  }
  // Reached only by a table name without a branch above. Each name in kEdits has one.
  return Failed(e, "unknown edit");
}

}  // namespace

const char* PaletteCommandUsage() { return kUsage; }

// Returns a pointer into the static table, valid for the whole run, or null for a name that is not
// an edit.
const PalEditInfo* FindPalEdit(const std::string& name) {
  for (const auto& e : kEdits)
    if (name == e.name) return &e;
  return nullptr;
}

// Tells whether a flag was given, whatever its value.
bool PalEdit::Has(const char* option) const {
  for (const auto& o : opts)
    if (o.first == option) return true;
  return false;
}

bool ReadPalEdit(PalEdit& e, std::string& error) {
  Reader r{e, error};
  // A first pass rejects unknown options and '=' options given twice. '+' options such as
  // compose's --file, and flags, may repeat.
  for (const auto& o : e.opts) {
    char kind = 0;
    if (!OptionKind(*e.info, o.first, kind))
      return r.Bad(std::string(e.info->name) + ": unknown option '" + o.first + "'");
    if (kind == '=' || kind == '+') {
      size_t times = 0;
      for (const auto& p : e.opts) times += p.first == o.first;
      if (kind == '=' && times > 1)
        return r.Bad(std::string(e.info->name) + ": " + o.first + " is given twice");
    }
  }
  const std::string name = e.info->name;
  // Only the bank limit is checked here, since the image is not loaded yet. RunPalEdit checks the
  // file's real bank count.
  e.bank = r.Int("--bank", 0, 0, kMaxBanks - 1);
  if (const std::string* s = r.Get("--sel")) {
    std::string why;
    if (!ParsePalSelection(*s, e.sel, why)) r.Bad("--sel " + why);
  }
  if (name == "tone") {
    e.hue = r.Int("--hue", 0, -180, 180);
    e.saturation = r.Int("--saturation", 0, -100, 100);
    e.brightness = r.Int("--brightness", 0, -100, 100);
  } else if (name == "set") {
    r.Require("--sel");
    // --colour is tried first, so it wins when both spellings are given.
    if (!r.Colour("--colour", e.colour, e.colourAlpha) && !r.Colour("--color", e.colour, e.colourAlpha))
      r.Bad("set needs --colour");
  } else if (name == "gradient") {
    e.haveStart = r.Colour("--start", e.start, e.startAlpha);
    e.haveEnd = r.Colour("--end", e.end, e.endAlpha);
    if (const std::string* v = r.Get("--slope");
        v && (!ParseReal(*v, e.slope) || e.slope < -1 || e.slope > 1))
      r.Bad("'" + *v + "' for --slope: a number in -1..1 is expected");
    e.target = r.Choice("--target", PALGRAD_RGB, {"rgb", "rgba", "alpha"});
  } else if (name == "sort") {
    e.sort.method =
        r.Choice("--method", PALSORT_LUMINANCE, {"luminance", "rgb", "hue", "alpha", "frequency"});
    e.sort.splitAngle = r.Int("--angle", 20, 1, 90);
    e.sort.achromatic = r.Int("--achromatic", 3, 0, 20);
    e.sort.reverse = r.Choice("--order", 0, {"asc", "desc"}) == 1;
    // The split angle and grey level are refused with other methods, even when they are given at
    // their default values.
    if ((r.Get("--angle") || r.Get("--achromatic")) && e.sort.method != PALSORT_HUESPLIT)
      r.Bad("--angle and --achromatic belong to --method hue");
  } else if (name == "move") {
    r.Require("--sel");
    r.Require("--to");
    // The real bound, n minus the selected count, is checked in RunEdit.
    e.to = r.Int("--to", 0, 0, 255);
  } else if (name == "swap") {
    r.Require("--sel");
  } else if (name == "rotate") {
    r.Require("--by");
    e.by = r.Int("--by", 0, -255, 255);
    e.allBanks = e.Has("--all-banks");
  } else if (name == "unify") {
    e.unify.currentBankOnly = e.Has("--bank-only");
    e.unify.ignoreAlpha = e.Has("--ignore-alpha");
  } else if (name == "delete") {
    r.Require("--sel");
    e.del.mode = r.Replace(e.del.index);
  } else if (name == "count") {
    // --colors is used when given, else --colours. With neither given, Require names --colours.
    const char* opt = r.Get("--colors") ? "--colors" : "--colours";
    r.Require(opt);
    e.count = r.Int(opt, 0, 1, 256);
    e.del.mode = r.Replace(e.del.index);
  } else if (name == "paste") {
    r.Require("--from");
    if (const std::string* f = r.Get("--from")) e.file = *f;
    e.fromBank = r.Int("--from-bank", 0, 0, kMaxBanks - 1);
    // --at shares the to field with move and the bank edits.
    e.to = r.Int("--at", 0, 0, 255);
    if (const std::string* s = r.Get("--from-sel")) {
      std::string why;
      if (!ParsePalSelection(*s, e.fromSel, why)) r.Bad("--from-sel " + why);
    }
  } else if (name == "bank-count") {
    r.Require("--banks");
    e.count = r.Int("--banks", 1, 1, kMaxBanks);
  } else if (name == "bank-insert" || name == "bank-duplicate" || name == "bank-overwrite") {
    // -1 marks an absent --at, and RunEdit then picks the default position. The upper bound
    // kMaxBanks allows appending after the last bank.
    e.to = r.Int("--at", -1, 0, kMaxBanks);
    if (name == "bank-overwrite") r.Require("--from");
    if (const std::string* f = r.Get("--from")) e.file = *f;
    e.fromBank = r.Int("--from-bank", 0, 0, kMaxBanks - 1);
    // --from-bank without --from would pick a bank of no file.
    if (r.Get("--from-bank") && e.file.empty()) r.Bad("--from-bank needs --from");
  } else if (name == "bank-move") {
    r.Require("--to");
    e.to = r.Int("--to", 0, 0, kMaxBanks - 1);
  } else if (name == "bank-load" || name == "bank-save") {
    r.Require("--file");
    if (const std::string* f = r.Get("--file")) e.file = *f;
    // Also refuses an empty value such as "--file=". Require has already caught an absent option,
    // and only the first message is kept.
    if (e.file.empty()) r.Bad(name + " needs --file");
    if (name == "bank-load") e.replace = r.Choice("--mode", 0, {"replace", "append"}) == 0;
    if (name == "bank-save") e.saveAll = r.Choice("--banks", 0, {"all", "current"}) == 0;
  } else if (name == "compose") {
    // Every --file is taken in the order given on the command line.
    for (const auto& o : e.opts)
      if (o.first == "--file") e.files.push_back(o.second);
    if (e.files.empty()) r.Bad("compose needs --file");
    e.keepUnused = e.Has("--keep-unused");
  }
  if (r.ok && e.sel.kind != PalSelSpec::kNone && std::strstr(e.info->options, "--sel=") == nullptr)
    r.Bad(name + " takes no --sel");
  return r.ok;
}

int RunPalEdit(const PalEdit& e, PalEditEnv& env) {
  CPalPanelModel& panel = env.panel;
  // The bank count of the image as it is now, after any earlier edits that added or removed banks.
  if (e.bank >= panel.BankNum())
    return Usage(e, "--bank " + std::to_string(e.bank) + ": the image has " +
                        std::to_string(panel.BankNum()) + " bank(s), 0.." +
                        std::to_string(panel.BankNum() - 1));
  panel.SetCurBankForce(e.bank, true);
  // Edits without a selection of their own select everything (sort and reverse then act on all,
  // as the menu does with nothing selected).
  PalSelSpec spec = e.sel;
  // unify is left out and passes its absent selection on unchanged.
  if (spec.kind == PalSelSpec::kNone && std::strcmp(e.info->name, "unify") != 0) spec.kind = PalSelSpec::kAll;
  std::string error;
  // Errors in the selection words, for example an index past the bank's colour count, become usage
  // errors.
  if (!ApplyPalSelection(spec, panel, error)) return Usage(e, "--sel " + error);
  return RunEdit(e, env);
}
