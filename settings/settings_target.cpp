// The check of a settings file's target before it is written.
#include "settings/settings_target.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdint>

#include "platform/file_read.h"
#include "settings/prof_mng.h"

// Classifies in cheap-first order: stat, the file kind, the size, then a full read and parse. Each
// stage returns as soon as it can decide. A stat failure other than a missing file, such as denied
// access to a folder on the way, gives Unreadable and not New.
SettingsTarget CheckSettingsTarget(std::string_view path, std::string_view fmtType) {
  const std::string p(path);
  struct stat st {};
  if (stat(p.c_str(), &st) != 0) return errno == ENOENT ? SettingsTarget::New : SettingsTarget::Unreadable;
  if (!S_ISREG(st.st_mode)) return SettingsTarget::NotRegular;
  // A zero-byte file holds nothing to lose, so it counts as New, like a missing one.
  if (st.st_size == 0) return SettingsTarget::New;
  std::string bytes;
  if (ReadWholeFile(p, kMaxSettingsFileBytes, bytes) != FileReadResult::Ok) {
    // Larger than any settings file: certainly something else.
    return uint64_t(st.st_size) > kMaxSettingsFileBytes ? SettingsTarget::OtherFile
                                                        : SettingsTarget::Unreadable;
  }
  // Settings files are text; an image or any binary file holds NUL bytes.
  if (bytes.find('\0') != std::string::npos) return SettingsTarget::OtherFile;
  // The content is parsed with the default entry bound; text the reader rejects, such as too many
  // entries or too deep nesting, counts as OtherFile.
  CProfMng mng;
  if (!mng.LoadFromMemory(bytes.data(), bytes.size())) return SettingsTarget::OtherFile;
  const std::string type = mng.Root().GetString(kCommonInfoSection, kCommonFmtType, "");
  if (type == fmtType) return SettingsTarget::SameKind;
  // The section fallback applies only when no type is named. With fmtType "ColRdctPrm", a file
  // without SettingFmtType whose root has a child "ColRdctPrm" is SameKind, while a file naming
  // any other type is always OtherFile.
  if (type.empty() && mng.Root().FindChild(fmtType)) return SettingsTarget::SameKind;
  return SettingsTarget::OtherFile;
}

std::string SettingsTargetText(SettingsTarget t) {
  switch (t) {
    case SettingsTarget::New:
    case SettingsTarget::SameKind: return "";
    case SettingsTarget::OtherFile: return "設定ファイルではないファイルには上書きできません";
    case SettingsTarget::NotRegular: return "通常のファイルではありません";
    case SettingsTarget::Unreadable: return "ファイルを確認できないため上書きしません";
  }
  // Reached only for a value outside the listed enumerators; it gives the same empty text as the
  // writable results.
  return "";
}

std::string SettingsSaveFailure(const std::string& path, std::string_view fmtType) {
  // The target is checked again after the failure. When it is still writable, the refusal was not
  // the cause, so the plain failure text is shown.
  const SettingsTarget t = CheckSettingsTarget(path, fmtType);
  return path + "\n\n" +
         (SettingsTargetWritable(t) ? std::string("保存に失敗しました。") : SettingsTargetText(t));
}
