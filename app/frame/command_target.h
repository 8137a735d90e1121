// How a menu command travels: the active view, then its document, then the main window, then
// the application, each a command target that handles the ids it knows and describes their
// state for the one update function.
#pragma once

#include <QString>

struct CmdUi {
  bool enabled = false;
  bool checked = false;
  QString text;  // replaces the menu text when not empty (undo and redo name their step)
};

class ICommandTarget {
 public:
  virtual ~ICommandTarget() = default;
  // True when the target handled the command.
  virtual bool OnCommand(int id) = 0;
  // True when the target knows the command; `ui` then holds its state.
  virtual bool OnUpdateCommand(int id, CmdUi& ui) = 0;
};
