// Descriptor of a plug-in compiled into the program: the same twelve functions a Qvp module
// exports, its information record and its process table. The plug-in manager drives built-in
// and external plug-ins through one code path.
#pragma once

#include <string>

#include "formats/qvp.h"

class CProfile;
class SaveCompanions;
struct BuiltinDialogs;

struct BuiltinPluginDesc {
  QvpFunctions functions;
  const QvpPluginInfo* info;
  const QvpProcInfo* procTable;
};

// What a built-in plug-in reaches through its connection block's module handle (the
// program's own "instance"): the application profile where it keeps its settings, in the
// section "Plugins\<short format name>". The profile may be null (tests): the plug-in then
// uses its defaults and stores nothing.
struct BuiltinHost {
  CProfile* profile = nullptr;
  // The options dialogs the GUI supplies (formats/builtin_dialogs.h); null: none are shown.
  const BuiltinDialogs* dialogs = nullptr;
  // Set by the host for the length of one save exec: the file the user named (the file block
  // names the temporary file that replaces it) and the further files a saver may write beside
  // it, which the host commits together with it (formats/save_companions.h).
  std::string saveTarget;
  SaveCompanions* companions = nullptr;
};

inline BuiltinHost* BuiltinHostOf(const QvpProcess* record) {
  return record && record->connect ? static_cast<BuiltinHost*>(record->connect->module) : nullptr;
}
