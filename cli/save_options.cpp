// Saver settings from the command line: parsing, checking and applying them through the
// plug-in's own settings exchange, and listing them.
#include "cli/save_options.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <map>
#include <memory>

#include "cli/cli_context.h"
#include "formats/builtin_saver_settings.h"
#include "formats/filter_list.h"
#include "formats/plugin_manager.h"
#include "platform/paths.h"
#include "settings/prof_mng.h"
#include "settings/prof_sect.h"

namespace {

// The section of a batch settings file that holds the output plug-in's settings.
constexpr char kBatchOutputSection[] = "BatchConvertSettings\\OutputPluginSettings";

// One key a saver accepts. Built-in savers' keys come from their table with range, default,
// meaning and any names; a module's keys carry only the name taken from the section its plug-in
// filled in.
struct KeySpec {
  std::string key;
  bool ranged = false;  // built-in savers declare ranges; modules only their keys
  int def = 0, lo = 0, hi = 0;
  std::string meaning;
  std::vector<std::pair<std::string, int>> names;  // the only valid values, when given
};

struct SaverKeys {
  ProcessRef ref;
  std::string title;    // "name (patterns)"
  std::string section;  // the profile section of a built-in saver
  std::vector<KeySpec> keys;
  // Filled by the plug-in's SettingSet in KeysOf; Process edits it and hands it back through
  // SettingGet, and PrintSaverOptions reads each key's present value from it.
  std::unique_ptr<CProfSect> current;  // the saver's present values
};

// SettingSet runs before the table lookup, so `current` holds present values for built-ins too.
// The key list comes from the built-in table when the host record has one, else from the key names
// the exchange produced; with neither, keys stay empty, which callers report as "no settings".
// Title and keys stay empty for a process that is not a saver.
SaverKeys KeysOf(CPluginMng& mng, int index) {
  SaverKeys s;
  s.current = std::make_unique<CProfSect>();
  s.ref = mng.GetProcess(index);
  if (!s.ref || s.ref.process->m_kind != kKindSave) return s;
  const auto& file = static_cast<const CPiPrcFile&>(*s.ref.process);
  s.title = file.m_name + " (" + file.m_patterns + ")";
  const bool exchanged = s.ref.plugin->SettingSet(s.ref.process, s.current.get()) == QVP_OK;
  const BuiltinSaverSettings* table = nullptr;
  if (s.ref.plugin->m_type == CPlugin::kBuiltin)
    table = FindBuiltinSaverSettings(static_cast<const CPiPrcQvp&>(*s.ref.process).m_host.record.id);
  if (table) {
    s.section = table->section;
    for (const auto& k : table->keys) s.keys.push_back({k.key, true, k.def, k.lo, k.hi, k.meaning, k.names});
  } else if (exchanged) {
    for (const CSectKey* k = s.current->m_Keys.Head(); k; k = k->m_pNext)
      s.keys.push_back({k->m_strName, false, 0, 0, 0, "", {}});
  }
  return s;
}

// "a|b|c" for a key with named values, else "lo..hi".
std::string RangeText(const KeySpec& k) {
  // Names {("none",0),("fast",1)} give "none|fast"; with no names, lo 0 and hi 100 give "0..100".
  if (k.names.empty()) return std::to_string(k.lo) + ".." + std::to_string(k.hi);
  std::string text;
  for (const auto& n : k.names) text += (text.empty() ? "" : "|") + n.first;
  return text;
}

// The first name whose number equals the default; a default matching no name is shown as its
// number.
std::string DefaultText(const KeySpec& k) {
  for (const auto& n : k.names)
    if (n.second == k.def) return n.first;
  return std::to_string(k.def);
}

// One indented line per key, appended after "valid keys:" in error messages; module keys show only
// their name.
std::string KeyList(const SaverKeys& s) {
  std::string text;
  for (const auto& k : s.keys) {
    text += "\n  " + k.key;
    if (!k.names.empty())
      text += "=" + RangeText(k) + " (default " + DefaultText(k) + ")";
    else if (k.ranged)
      text += "=" + std::to_string(k.lo) + ".." + std::to_string(k.hi) + " (default " +
              std::to_string(k.def) + ")";
  }
  return text;
}

// The whole text must be a base-10 integer: "12x" fails because `end` stops at 'x', an empty text
// fails, and a value out of range for long fails through ERANGE.
bool ParseInt(const std::string& text, long& out) {
  if (text.empty()) return false;
  errno = 0;
  char* end = nullptr;
  out = std::strtol(text.c_str(), &end, 10);
  return errno == 0 && end && *end == '\0';
}

// Only spaces and tabs are stripped: "  a b\t" gives "a b", and an all-blank text gives "".
std::string Trim(const std::string& s) {
  const size_t a = s.find_first_not_of(" \t");
  if (a == std::string::npos) return "";
  return s.substr(a, s.find_last_not_of(" \t") - a + 1);
}

// The "KEY=VALUE" pairs of a settings file's section for the saver.
bool ReadOptionsFile(const SaverKeys& s, const std::string& path, std::vector<std::string>& pairs,
                     std::string& error) {
  // The saver's own section is preferred and the batch output section is the fallback, so a
  // module, having no section, is read only from the batch section.
  CProfMng file;
  if (!file.Load(path)) {
    error = path + ": the settings file cannot be read";
    return false;
  }
  const CProfSect* section = s.section.empty() ? nullptr : file.Root().FindSect(s.section);
  if (!section) section = file.Root().FindSect(kBatchOutputSection);
  if (!section) {
    error = path + ": no section [" + (s.section.empty() ? "" : s.section + "] or [") + kBatchOutputSection +
            "] for " + s.title;
    return false;
  }
  // Pairs keep the file's order; the caller appends command-line assignments after them.
  for (const CSectKey* k = section->m_Keys.Head(); k; k = k->m_pNext)
    pairs.push_back(k->m_strName + "=" + k->m_strValue);
  return true;
}

// In check mode (`apply` false) every pair is validated against the key list, but the edited
// values stay in the local `s.current` and are discarded. Nothing is done when neither assignments
// nor a file are given.
bool Process(CPluginMng& mng, int index, const SaveOptions& options, bool apply, std::string& error) {
  if (options.assignments.empty() && options.fromFile.empty()) return true;
  SaverKeys s = KeysOf(mng, index);
  if (!s.ref) return true;  // no saver: the save reports it
  if (s.keys.empty()) {
    error = s.title + " has no settings";
    return false;
  }
  std::vector<std::string> pairs;
  if (!options.fromFile.empty() && !ReadOptionsFile(s, options.fromFile, pairs, error)) return false;
  // Command-line pairs come after the file's, so an --option for a key the file also sets is
  // written last and wins.
  pairs.insert(pairs.end(), options.assignments.begin(), options.assignments.end());
  for (const std::string& pair : pairs) {
    const size_t eq = pair.find('=');
    const std::string key = Trim(pair.substr(0, eq));
    const std::string value = eq == std::string::npos ? "" : Trim(pair.substr(eq + 1));
    const KeySpec* spec = nullptr;
    // Keys match without regard to case; the loop does not stop, so with duplicate names the last
    // match is used.
    for (const auto& k : s.keys)
      if (paths::EqualsIgnoreCase(k.key, key)) spec = &k;
    if (!spec) {
      error = "unknown key \"" + key + "\" for " + s.title + "; valid keys:" + KeyList(s);
      return false;
    }
    long v = 0;
    if (!spec->names.empty()) {
      // A named value, or the number of one.
      bool found = false;
      long number = 0;
      // A value may be given by name or by number: with none=0 and fast=1, both "FAST" and "1" set
      // 1.
      const bool numeric = ParseInt(value, number);
      for (const auto& n : spec->names)
        if (paths::EqualsIgnoreCase(n.first, value) || (numeric && number == n.second)) {
          v = n.second;
          found = true;
          break;
        }
      if (!found) {
        error = "bad value \"" + value + "\" for " + spec->key + " of " + s.title + ": one of " +
                RangeText(*spec) + " is expected; valid keys:" + KeyList(s);
        return false;
      }
      s.current->SetInt("", spec->key, int(v));
    } else if (spec->ranged) {
      // With range 0..9, "10", "-1" and "abc" are refused.
      if (!ParseInt(value, v) || v < spec->lo || v > spec->hi) {
        error = "bad value \"" + value + "\" for " + spec->key + " of " + s.title + ": an integer in " +
                std::to_string(spec->lo) + ".." + std::to_string(spec->hi) +
                " is expected; valid keys:" + KeyList(s);
        return false;
      }
      s.current->SetInt("", spec->key, int(v));
    } else {
      // A module's key is taken as text without any check.
      s.current->SetString("", spec->key, value);
    }
  }
  if (!apply) return true;
  // The plug-in takes the values as a batch run hands them over; a built-in keeps them in the
  // tool's copy of the user's settings, which is never written back.
  if (s.ref.plugin->SettingGet(s.ref.process, s.current.get()) != QVP_OK) {
    error = s.title + " did not accept the settings";
    return false;
  }
  return true;
}

}  // namespace

// Removes the saver options from `args`, keeping the other arguments in order. "--option
// KEY=VALUE", "-o KEY=VALUE" and "--option=KEY=VALUE" are accepted; a repeated --options-from
// keeps the last file. On a bad option it returns false at once and leaves `args` unchanged.
bool TakeSaveOptions(std::vector<std::string>& args, SaveOptions& options) {
  std::vector<std::string> rest;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    auto value = [&](const char* name, std::string& out) {
      const std::string prefix = std::string(name) + "=";
      // A starts-with test: the value follows "name=" in the same argument; otherwise the next
      // argument is consumed.
      if (a.rfind(prefix, 0) == 0) {
        out = a.substr(prefix.size());
        return true;
      }
      if (i + 1 >= args.size()) return false;
      out = args[++i];
      return true;
    };
    std::string v;
    if (a == "--option" || a == "-o" || a.rfind("--option=", 0) == 0) {
      // The key before the first '=' must not be blank; the value may be empty.
      if (!value("--option", v) || v.find('=') == std::string::npos ||
          Trim(v.substr(0, v.find('='))).empty()) {
        std::fprintf(stderr, "quovo-cli: --option takes KEY=VALUE (see \"quovo-cli formats --options\")\n");
        return false;
      }
      options.assignments.push_back(v);
    } else if (a == "--options-from" || a.rfind("--options-from=", 0) == 0) {
      if (!value("--options-from", v) || v.empty()) {
        std::fprintf(stderr, "quovo-cli: --options-from takes a settings file\n");
        return false;
      }
      options.fromFile = v;
    } else if (a == "--strict") {
      options.strict = true;
    } else {
      rest.push_back(a);
    }
  }
  args.swap(rest);
  return true;
}

bool CheckSaveOptions(CliContext& ctx, const std::string& path, const SaveOptions& options) {
  CPluginMng& mng = ctx.plugins();
  CFltrInfList list(mng);
  list.Build(kKindSave, nullptr, 0, 0);
  // The extension is taken from the part after the last '/': for "out/img.png" it comes from
  // "img.png". With no '/', npos + 1 wraps to 0 and the whole path is used.
  const std::string ext = paths::ExtensionOf(path.substr(path.find_last_of('/') + 1));
  const int item = ext.empty() ? -1 : list.FindByExt(ext, -1);
  if (item < 0) return true;  // the save reports the unknown format
  std::string error;
  // Validation only, so a mistake is reported before anything is written, while the plug-in's
  // settings stay as they were.
  if (Process(mng, list.IndexOfItem(item), options, false, error)) return true;
  std::fprintf(stderr, "quovo-cli: %s\n", error.c_str());
  return false;
}

// Unlike CheckSaveOptions, the checked values are handed to the plug-in.
bool ApplySaveOptions(CPluginMng& mng, int processIndex, const SaveOptions& options, std::string& error) {
  return Process(mng, processIndex, options, true, error);
}

void PrintSaverOptions(CPluginMng& mng, std::FILE* out) {
  // Savers that share a section share its keys: they are listed under the first one only.
  std::map<std::string, std::string> listedUnder;
  // Walks every save process in the manager's order, starting from -1.
  for (int i = mng.NextIndex(kKindSave, -1); i >= 0; i = mng.NextIndex(kKindSave, i)) {
    const SaverKeys s = KeysOf(mng, i);
    if (!s.ref) continue;
    if (s.keys.empty()) {
      std::fprintf(out, "%s: no settings\n", s.title.c_str());
      continue;
    }
    if (!s.section.empty()) {
      const auto listed = listedUnder.find(s.section);
      if (listed != listedUnder.end()) {
        std::fprintf(out, "%s: section %s, the settings listed under %s\n", s.title.c_str(), s.section.c_str(),
                     listed->second.c_str());
        continue;
      }
      listedUnder.emplace(s.section, s.title);
    }
    std::fprintf(out, "%s:%s%s\n", s.title.c_str(), s.section.empty() ? "" : " section ",
                 s.section.empty() ? "" : s.section.c_str());
    for (const auto& k : s.keys) {
      const std::string now = s.current->GetString("", k.key, "");
      // Module keys show only their name, padded to 18 columns, and present value.
      if (!k.ranged) {
        std::fprintf(out, "  %-18s now %s\n", k.key.c_str(), now.c_str());
        continue;
      }
      const std::string range = RangeText(k);
      std::string line = "  " + k.key;
      // Each resize pads to the next column (20, 34, then 50) but always adds at least one space:
      // the 9-character "  quality" pads to 20, while a 25-character key line gets one space.
      line.resize(std::max<size_t>(line.size() + 1, 20), ' ');
      line += range;
      line.resize(std::max<size_t>(line.size() + 1, 34), ' ');
      line += "default " + DefaultText(k);
      // "now" is shown only when the present value differs from the default as text, by its name
      // when one matches.
      if (!now.empty() && now != std::to_string(k.def)) {
        std::string shown = now;
        for (const auto& n : k.names)
          if (std::to_string(n.second) == now) shown = n.first;
        line += ", now " + shown;
      }
      line.resize(std::max<size_t>(line.size() + 1, 50), ' ');
      line += k.meaning;
      std::fprintf(out, "%s\n", line.c_str());
    }
  }
}
