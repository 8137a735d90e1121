// Reading and writing batch lists.
#include "batch/batch_list.h"

#include <cstdio>

#include "settings/prof_mng.h"
#include "settings/settings_target.h"

namespace {

// Indices are zero-padded to four digits: 7 gives File0007 and 511 gives File0511. Load and Save
// must build keys the same way.
std::string EntryKey(int i) {
  char key[16];
  std::snprintf(key, sizeof key, "File%04d", i);
  return key;
}

}  // namespace

bool CBatchList::Add(const std::string& path) {
  if (Count() >= kMaxBatchListEntries) return false;
  m_files.push_back(path);
  return true;
}

// An index outside the list is ignored without notice.
void CBatchList::Remove(int index) {
  if (index >= 0 && index < Count()) m_files.erase(m_files.begin() + index);
}

// `to` is an index in the list after removal, so the entry ends up at `to`: for A B C D, Move(0,2)
// gives B C A D.
bool CBatchList::Move(int from, int to) {
  if (from < 0 || from >= Count() || to < 0 || to >= Count()) return false;
  std::string entry = std::move(m_files[size_t(from)]);
  m_files.erase(m_files.begin() + from);
  m_files.insert(m_files.begin() + to, std::move(entry));
  return true;
}

bool CBatchList::Load(const std::string& path) {
  CProfMng file;
  if (!file.Load(path) || !file.CheckVersion(kSettingFmtVers)) return false;
  const CProfSect& root = file.Root();
  if (root.GetString(kCommonInfoSection, kCommonFmtType, kBclFmtType) != kBclFmtType) return false;
  if (!root.FindSect(kCommonInfoSection) && !root.FindSect(kBclFmtType)) return false;
  int n = root.GetInt(kBclFmtType, "FileListNum", 0);
  // The count comes from the file: it never bounds more than the list may hold.
  if (n < 0) n = 0;
  if (n > kMaxBatchListEntries) n = kMaxBatchListEntries;
  std::vector<std::string> files;
  // A missing entry key reads as an empty string, and that empty entry is kept, so the list length
  // always equals the clamped count.
  for (int i = 0; i < n; ++i) files.push_back(root.GetString(kBclFmtType, EntryKey(i), ""));
  m_files = std::move(files);
  return true;
}

bool CBatchList::Save(const std::string& path) const {
  if (!SettingsTargetWritable(CheckSettingsTarget(path, kBclFmtType))) return false;
  CProfMng file;
  file.SetCommonInfo(kBclFmtType, kSettingFmtVers);
  CProfSect& root = file.Root();
  // The count is written before the entries, which Load reads back as File0000 onward.
  bool ok = root.SetInt(kBclFmtType, "FileListNum", Count());
  for (int i = 0; i < Count(); ++i) ok &= root.SetString(kBclFmtType, EntryKey(i), m_files[size_t(i)]);
  return ok && file.Save(path, MakeBanner(kBclBanner));
}
