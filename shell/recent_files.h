// The recent-file list of the File menu (up to 10 entries, newest first) and the folder the
// file dialogs start in, both kept in the per-user store.
#pragma once

#include <functional>
#include <string>
#include <vector>

class CProfile;

inline constexpr int kRecentFileMax = 10;
inline constexpr const char* kRecentFileSection = "Recent File List";  // keys "File1".."File10"
inline constexpr const char* kFileDlgSection = "Settings";
inline constexpr const char* kFileDlgKey = "FileDlgFolder";

class CRecentFileList {
 public:
  explicit CRecentFileList(int size = kRecentFileMax) : m_nSize(size) {}
  // Moves (or inserts) a path to the top; the oldest falls off. Paths compare exactly.
  void Add(const std::string& path);
  void Remove(int index);
  const std::vector<std::string>& Entries() const { return m_entries; }
  bool Load(const CProfile& prof);
  bool Save(CProfile& prof) const;

 private:
  int m_nSize;
  std::vector<std::string> m_entries;
};

// Folder a file dialog starts in: `initialFolder` when the caller names one; else the folder
// part of `proposedName` when that folder exists; else the stored "FileDlgFolder".
std::string FileDialogStartFolder(const CProfile& prof, const std::string& initialFolder,
                                  const std::string& proposedName,
                                  const std::function<bool(const std::string&)>& folderExists);
// After the user confirmed a dialog: stores the folder of the (first) chosen file.
bool RememberFileDialogFolder(CProfile& prof, const std::string& chosenFile);
