// QtAppDialogs: the file dialogs and the new-image dialog of the program, shown with Qt. The
// file dialogs start in the folder remembered for their kind of file (or the kind's home folder
// beside the per-user store, made when missing) and remember the folder the user chose.
#pragma once

#include <QString>
#include <string>

#include "app/frame/app_dialogs.h"

class CFltrInfList;
class CProfile;
class QWidget;

// The Qt filter text of a file-type list: one "name (patterns)" line per item.
QString QtFilterString(const CFltrInfList& list);

class QtAppDialogs : public IAppDialogs {
 public:
  // The folder of the file dialogs is remembered in `profile` (none: not remembered).
  explicit QtAppDialogs(CProfile* profile = nullptr, QWidget* parent = nullptr)
      : m_profile(profile), m_parent(parent) {}
  void SetProfile(CProfile* profile) { m_profile = profile; }
  void SetParent(QWidget* parent) { m_parent = parent; }
  // The folder of the per-user store, which holds the home folders of the settings files.
  void SetStoreFolder(const std::string& folder) { m_storeFolder = folder; }

  bool AskNewImage(NewImageParams& params) override;
  bool AskSavePathOf(FileKind kind, const CFltrInfList& list, std::string& path, int& filter) override;
  bool AskOpenPaths(const CFltrInfList& list, int& filter, std::vector<std::string>& paths,
                    const std::string& start = {}, FileKind kind = FileKind::Image) override;

 private:
  std::string StartFolder(FileKind kind, const std::string& proposed) const;

  CProfile* m_profile;
  QWidget* m_parent;
  std::string m_storeFolder;
};
