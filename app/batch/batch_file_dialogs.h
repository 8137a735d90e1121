// The folder and file questions of the batch dialogs (input and output folders, the log file,
// batch settings and batch lists), behind an interface so that tests answer them from a script.
#pragma once

#include <QString>
#include <string>
#include <vector>

class QWidget;

// A file question: the folder it starts in (the caller's remembered folder of the kind), the extension added
// to a name typed without one, and the filter as "description|patterns|...||".
struct BatchFileQuestion {
  std::string folder;
  std::string defExt;
  std::string filter;
};

class IBatchFileDialogs {
 public:
  virtual ~IBatchFileDialogs() = default;
  // Asks for a folder; `folder` holds the current one on entry and the chosen one on OK.
  virtual bool AskFolder(QWidget* parent, const std::string& prompt, std::string& folder) = 0;
  // Asks for existing files (one unless `multiple`).
  virtual bool AskOpenFiles(QWidget* parent, const BatchFileQuestion& q, bool multiple,
                            std::vector<std::string>& paths) = 0;
  virtual bool AskSaveFile(QWidget* parent, const BatchFileQuestion& q, std::string& path) = 0;
};

// The questions as Qt's file dialogs.
class QtBatchFileDialogs : public IBatchFileDialogs {
 public:
  bool AskFolder(QWidget* parent, const std::string& prompt, std::string& folder) override;
  bool AskOpenFiles(QWidget* parent, const BatchFileQuestion& q, bool multiple,
                    std::vector<std::string>& paths) override;
  bool AskSaveFile(QWidget* parent, const BatchFileQuestion& q, std::string& path) override;
};

// "TEXT File (*.txt)|*.txt|*.bcs|*.bcs||" as Qt's "TEXT File (*.txt);;*.bcs": each description
// keeps its patterns in brackets (added when it names none).
QString QtFileFilter(const std::string& filter);
