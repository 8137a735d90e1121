// CommandActions: the one set of QActions of the program, made once from the menu table, and
// the menus built from the same actions. The update function sets every action's enabled and
// checked state (and the undo and redo texts) from the command targets.
#pragma once

#include <QMenu>
#include <QObject>
#include <functional>
#include <map>
#include <span>
#include <string>
#include <vector>

#include "app/frame/command_target.h"

class QAction;
class QMenuBar;
class QStyleOptionMenuItem;
class QWidget;
struct MenuEntry;

// A menu of the command actions: it shows each keyboard shortcut as the menu table writes it
// ("Shift+Ctrl+S"), where Qt would name the key sequence its own way ("Ctrl+Shift+S").
class CommandMenu : public QMenu {
  Q_OBJECT
 public:
  using QMenu::QMenu;
  // The item text as drawn: the label, then a tab and the shortcut when there is one.
  QString ItemText(const QAction* action) const;

 protected:
  void initStyleOption(QStyleOptionMenuItem* option, const QAction* action) const override;
};

class CommandActions : public QObject {
  Q_OBJECT
 public:
  explicit CommandActions(QWidget* owner);

  QAction* Action(int id) const;
  const std::map<int, QAction*>& Actions() const { return m_actions; }
  // Fills the menu bar from the main menu table.
  void BuildMenuBar(QMenuBar* bar);
  // The context popup `index` (0 "イメージ用", 1 "パレット用").
  QMenu* BuildPopup(int index, QWidget* parent);
  // Recent-file entries in place of "最近使ったﾌｧｲﾙ".
  void SetRecentFiles(const std::vector<std::string>& paths);
  // Asks `query` for the state of every command; a command nobody knows is disabled.
  void Update(const std::function<bool(int, CmdUi&)>& query);

 signals:
  void triggered(int id);

 private:
  QAction* Make(const MenuEntry& e);
  void Fill(QMenu* menu, std::span<const MenuEntry> entries, size_t& i);

  QWidget* m_owner;
  std::map<int, QAction*> m_actions;
  std::map<int, QString> m_baseText;
  int m_recentCount = 0;
};
