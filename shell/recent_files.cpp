// The recent-file list and the remembered folder of the file dialogs.
#include "shell/recent_files.h"

#include <algorithm>
#include <filesystem>

#include "settings/profile.h"

void CRecentFileList::Add(const std::string& path) {
  if (path.empty()) return;
  std::erase(m_entries, path);
  m_entries.insert(m_entries.begin(), path);
  if (int(m_entries.size()) > m_nSize) m_entries.resize(size_t(std::max(m_nSize, 0)));
}

void CRecentFileList::Remove(int index) {
  if (index >= 0 && index < int(m_entries.size())) m_entries.erase(m_entries.begin() + index);
}

bool CRecentFileList::Load(const CProfile& prof) {
  m_entries.clear();
  for (int i = 0; i < m_nSize; ++i) {
    std::string path = prof.GetString(kRecentFileSection, "File" + std::to_string(i + 1), "");
    if (!path.empty() && std::find(m_entries.begin(), m_entries.end(), path) == m_entries.end())
      m_entries.push_back(std::move(path));
  }
  return true;
}

bool CRecentFileList::Save(CProfile& prof) const {
  bool ok = true;
  for (int i = 0; i < m_nSize; ++i) {
    const std::string key = "File" + std::to_string(i + 1);
    ok &= prof.WriteString(kRecentFileSection, key, i < int(m_entries.size()) ? m_entries[size_t(i)] : "");
  }
  return ok;
}

std::string FileDialogStartFolder(const CProfile& prof, const std::string& initialFolder,
                                  const std::string& proposedName,
                                  const std::function<bool(const std::string&)>& folderExists) {
  if (!initialFolder.empty()) return initialFolder;
  const std::string folder = std::filesystem::path(proposedName).parent_path().string();
  if (!folder.empty() && folderExists && folderExists(folder)) return folder;
  return prof.GetString(kFileDlgSection, kFileDlgKey, "");
}

bool RememberFileDialogFolder(CProfile& prof, const std::string& chosenFile) {
  const std::string folder = std::filesystem::path(chosenFile).parent_path().string();
  if (folder.empty()) return false;
  return prof.WriteString(kFileDlgSection, kFileDlgKey, folder);
}
