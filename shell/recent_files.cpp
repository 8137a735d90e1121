// The recent-file list and the remembered folders of the file dialogs.
#include "shell/recent_files.h"

#include <algorithm>
#include <filesystem>

#include "platform/paths.h"
#include "platform/user_store.h"
#include "settings/profile.h"

// Every copy of the path is erased before it goes to the front, so a path is listed once. When the
// list then holds more than m_nSize entries it is cut back: with size 10 and 10 entries, a new
// path makes 11 and the last (oldest) one falls off. A negative size leaves the list empty.
void CRecentFileList::Add(const std::string& path) {
  if (path.empty()) return;
  std::erase(m_entries, path);
  m_entries.insert(m_entries.begin(), path);
  if (int(m_entries.size()) > m_nSize) m_entries.resize(size_t(std::max(m_nSize, 0)));
}

// An index outside the list does nothing.
void CRecentFileList::Remove(int index) {
  if (index >= 0 && index < int(m_entries.size())) m_entries.erase(m_entries.begin() + index);
}

// Keys File1..File<m_nSize> are read in order. Empty values and repeats of an earlier path are
// skipped, so the list can end up shorter than the number of keys. Always returns true.
bool CRecentFileList::Load(const CProfile& prof) {
  m_entries.clear();
  for (int i = 0; i < m_nSize; ++i) {
    std::string path = prof.GetString(kRecentFileSection, "File" + std::to_string(i + 1), "");
    if (!path.empty() && std::find(m_entries.begin(), m_entries.end(), path) == m_entries.end())
      m_entries.push_back(std::move(path));
  }
  return true;
}

// Every key up to m_nSize is written, and slots past the list get an empty string, so entries left
// over from a longer list are cleared. A failed write makes the result false but the remaining
// keys are still written.
bool CRecentFileList::Save(CProfile& prof) const {
  bool ok = true;
  for (int i = 0; i < m_nSize; ++i) {
    const std::string key = "File" + std::to_string(i + 1);
    ok &= prof.WriteString(kRecentFileSection, key, i < int(m_entries.size()) ? m_entries[size_t(i)] : "");
  }
  return ok;
}

const char* FileDialogKey(FileKind kind) {
  switch (kind) {
    // Images, and any value outside the enum, fall through to the shared image key.
    case FileKind::Image: break;
    case FileKind::Palette: return "PalDlgFolder";
    case FileKind::ReductionSettings: return "CrsDlgFolder";
    case FileKind::BatchSettings: return "BcsDlgFolder";
    case FileKind::BatchList: return "BclDlgFolder";
    case FileKind::BatchLog: return "LogDlgFolder";
  }
  return kFileDlgKey;
}

std::string FileKindHomeFolder(const std::string& storeFolder, FileKind kind) {
  // Without a store folder no kind has a home; kinds with no case here get none either.
  if (storeFolder.empty()) return {};
  switch (kind) {
    case FileKind::ReductionSettings: return paths::Join(storeFolder, "Setting");
    case FileKind::BatchSettings:
    case FileKind::BatchList: return paths::Join(storeFolder, "Batch");
    default: return {};
  }
}

std::string FileDialogStartFolder(const CProfile& prof, const std::string& initialFolder,
                                  const std::string& proposedName,
                                  const std::function<bool(const std::string&)>& folderExists, FileKind kind,
                                  const std::string& home) {
  if (!initialFolder.empty()) return initialFolder;
  auto exists = [&folderExists](const std::string& f) {
    return !f.empty() && folderExists && folderExists(f);
  };
  // A proposed name without a folder part gives an empty folder, which exists() rejects.
  const std::string folder = std::filesystem::path(proposedName).parent_path().string();
  if (exists(folder)) return folder;
  const std::string remembered = prof.GetString(kFileDlgSection, FileDialogKey(kind), "");
  // For images the remembered folder is returned even when it is empty or gone; there is no
  // further fallback.
  if (kind == FileKind::Image) return remembered;
  if (exists(remembered)) return remembered;
  // The home folder is returned without an existence check, because the caller has already made
  // it.
  if (!home.empty()) return home;
  const std::string images = prof.GetString(kFileDlgSection, kFileDlgKey, "");
  return exists(images) ? images : std::string();
}

std::string FileKindStartFolder(const CProfile& prof, FileKind kind, const std::string& storeFolder,
                                const std::string& proposedName) {
  auto isFolder = [](const std::string& f) {
    std::error_code ec;
    return std::filesystem::is_directory(f, ec);
  };
  std::string home = FileKindHomeFolder(storeFolder, kind);
  // If the home folder cannot be made it is dropped, so the start falls back to the remembered
  // image folder.
  if (!home.empty() && !MakeFolderChain(home)) home.clear();
  // A remembered folder that has gone gives the nearest folder above it that is still there:
  // a dialog handed a missing folder would show its parent and propose the folder's name.
  std::filesystem::path start = FileDialogStartFolder(prof, "", proposedName, isFolder, kind, home);
  // Climbs until a folder exists. Example: if "/a/b/c" is missing and "/a" exists, the result is
  // "/a". A root that is not a folder is its own parent, so the loop returns "" there instead of
  // spinning.
  while (!start.empty() && !isFolder(start.string())) {
    if (start == start.parent_path()) return {};
    start = start.parent_path();
  }
  return start.string();
}

bool RememberFileDialogFolder(CProfile& prof, const std::string& chosenFile, FileKind kind) {
  const std::string folder = std::filesystem::path(chosenFile).parent_path().string();
  // A chosen file with no folder part stores nothing and returns false.
  if (folder.empty()) return false;
  return prof.WriteString(kFileDlgSection, FileDialogKey(kind), folder);
}
