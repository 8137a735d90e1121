// IAppDialogs: the file and new-image dialogs the program asks through. The GUI shows Qt
// dialogs (QtAppDialogs); tests answer them from a script.
#pragma once

#include <string>
#include <vector>

#include "document/doc_ui.h"
#include "shell/recent_files.h"

class CFltrInfList;

class IAppDialogs : public IDocDialogs {
 public:
  // The multiple-selection open dialog over the loaders of `list`, with the item `filter`
  // preselected; on OK returns the chosen files and the chosen item. The dialog starts in the
  // folder the dialogs of `kind` remember; a command that remembers a file or folder of its own
  // passes it as `start`, and the dialog starts in that folder (or the file's folder, the file
  // selected), or in the folder holding it, as long as one of them exists.
  virtual bool AskOpenPaths(const CFltrInfList& list, int& filter, std::vector<std::string>& paths,
                            const std::string& start = {}, FileKind kind = FileKind::Image) = 0;
  // The save dialog for a file of `kind`, as AskSavePath; it starts in the folder of `path`
  // when that exists, else in the folder the dialogs of `kind` remember.
  virtual bool AskSavePathOf(FileKind kind, const CFltrInfList& list, std::string& path, int& filter) = 0;
  // A document is saved as an image.
  bool AskSavePath(const CFltrInfList& list, std::string& path, int& filter) final {
    return AskSavePathOf(FileKind::Image, list, path, filter);
  }
};
