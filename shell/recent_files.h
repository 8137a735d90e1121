// The recent-file list of the File menu (up to 10 entries, newest first) and the folders the
// file dialogs start in, all kept in the per-user store.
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

// The kinds of file the program's dialogs ask for. Each kind remembers the last folder its
// dialogs were confirmed in, under its own key of the section "Settings".
enum class FileKind : int {
  Image,              // "FileDlgFolder": images opened and saved, and whatever names no kind
  Palette,            // "PalDlgFolder": palette bank files
  ReductionSettings,  // "CrsDlgFolder": colour-reduction settings (.crs)
  BatchSettings,      // "BcsDlgFolder": batch settings (.bcs)
  BatchList,          // "BclDlgFolder": batch lists (.bcl)
  BatchLog,           // "LogDlgFolder": batch log files
};
const char* FileDialogKey(FileKind kind);
// The folder where files of a kind are kept until the user chooses another: "Setting" (reduction
// settings) or "Batch" (batch settings and lists) in the folder of the per-user store
// `storeFolder`; empty for the other kinds or without a store folder.
std::string FileKindHomeFolder(const std::string& storeFolder, FileKind kind);

// Folder a file dialog starts in: `initialFolder` when the caller names one; else the folder
// part of `proposedName` when that folder exists; else the folder remembered for `kind`. For a
// kind other than images a remembered folder counts only while it exists, and without one
// the dialog starts in `home` (the kind's home folder, made by the caller) when given, else
// in the remembered folder of the image dialogs while that exists, else nowhere ("").
std::string FileDialogStartFolder(const CProfile& prof, const std::string& initialFolder,
                                  const std::string& proposedName,
                                  const std::function<bool(const std::string&)>& folderExists,
                                  FileKind kind = FileKind::Image, const std::string& home = {});
// The start folder of a dialog of `kind` (no initial folder) in a program whose per-user store
// lives in `storeFolder`: the kind's home folder is made first when it is missing, so that a
// dialog never starts in a folder that is not there.
std::string FileKindStartFolder(const CProfile& prof, FileKind kind, const std::string& storeFolder,
                                const std::string& proposedName = {});
// After the user confirmed a dialog: stores the folder of the (first) chosen file for its kind.
bool RememberFileDialogFolder(CProfile& prof, const std::string& chosenFile, FileKind kind = FileKind::Image);
