// Where a settings file may be written: over nothing, over an empty file, or over a settings
// file of the same kind. Never over an image, another kind of settings file or anything that is
// not a regular file, so a mistyped name cannot destroy a file the user did not mean to replace.
#pragma once

#include <string>
#include <string_view>

enum class SettingsTarget {
  New,         // nothing there yet (or an empty file)
  SameKind,    // a settings file of the kind being written
  OtherFile,   // an image, another kind of settings file, any other content
  NotRegular,  // a folder, a pipe, a device
  Unreadable,  // there, but its content cannot be checked
};

// Checks the file at path against the settings kind fmtType ("ColRdctPrm", "BatchConvertSettings",
// ...). A file is of the kind when its common information names that type, or when it names no
// type but holds the kind's main section (named as the type), as a file made by hand may.
SettingsTarget CheckSettingsTarget(std::string_view path, std::string_view fmtType);

// True for the results that allow writing.
inline bool SettingsTargetWritable(SettingsTarget t) {
  return t == SettingsTarget::New || t == SettingsTarget::SameKind;
}

// The message for a refused target (empty for the writable ones).
std::string SettingsTargetText(SettingsTarget t);

// The message of a settings file that was not saved: the path, an empty line and why (the
// refused target's text, or the plain failure when the target was not the cause).
std::string SettingsSaveFailure(const std::string& path, std::string_view fmtType);
