// Actions and menus from the menu table.
#include "app/frame/command_actions.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QStyleOptionMenuItem>
#include <QWidget>

#include "shell/menu_table.h"

namespace {

// The explicit length is needed because a `string_view` need not end in a null character.
QString Q(std::string_view s) { return QString::fromUtf8(s.data(), qsizetype(s.size())); }

// The action property holding the shortcut as the menu table writes it.
constexpr const char* kShortcutText = "shortcutText";

}  // namespace

// Returns the text as the menu draws it, with the table's shortcut text after the tab.
QString CommandMenu::ItemText(const QAction* action) const {
  QStyleOptionMenuItem option;
  initStyleOption(&option, action);
  return option.text;
}

// Qt writes the shortcut after a tab in its own notation. When the action carries the table's
// shortcut text and the item has a tab, everything after the tab is replaced by that text. Items
// without a tab keep Qt's text.
void CommandMenu::initStyleOption(QStyleOptionMenuItem* option, const QAction* action) const {
  QMenu::initStyleOption(option, action);
  const QString shown = action ? action->property(kShortcutText).toString() : QString();
  const qsizetype tab = option->text.indexOf(QLatin1Char('\t'));
  if (!shown.isEmpty() && tab >= 0) option->text = option->text.left(tab + 1) + shown;
}

// Both tables are walked, so an id that appears in the main menu and in a context menu gets one
// shared action. The table supplies only the first recent-file entry; the remaining slots get
// empty labels here.
CommandActions::CommandActions(QWidget* owner) : QObject(owner), m_owner(owner) {
  for (const std::span<const MenuEntry> table : {MainMenu(), ContextMenus()})
    for (const MenuEntry& e : table)
      if (e.kind == MenuKind::Item) Make(e);
  // The recent-file entries.
  for (int id = CMD_FILE_MRU_FIRST + 1; id <= CMD_FILE_MRU_LAST; ++id)
    Make(MenuEntry{MenuKind::Item, id, ""});
  // Commands without a menu entry still reach the targets through their actions.
  Make(MenuEntry{MenuKind::Item, CMD_VIEW_HIDDEN, ""});
}

// A duplicate id returns the action made first, so a later entry's label and shortcut are ignored.
// Each new action starts disabled until `Update` runs.
QAction* CommandActions::Make(const MenuEntry& e) {
  if (auto it = m_actions.find(e.id); it != m_actions.end()) return it->second;
  auto* a = new QAction(Q(MenuLabel(e.text)), this);
  const std::string_view shortcut = MenuShortcut(e.text);
  if (!shortcut.empty()) {
    a->setShortcut(QKeySequence(Q(shortcut), QKeySequence::PortableText));
    a->setProperty(kShortcutText, Q(shortcut));
  }
  a->setCheckable(e.check != MenuCheck::None);
  a->setData(e.id);
  a->setEnabled(false);
  m_owner->addAction(a);  // shortcuts work while the menus are closed
  const int id = e.id;
  connect(a, &QAction::triggered, this, [this, id] { emit triggered(id); });
  m_actions[id] = a;
  // The table label is kept so `Update` and `SetRecentFiles` can restore it after changing the
  // text.
  m_baseText[id] = a->text();
  return a;
}

QAction* CommandActions::Action(int id) const {
  auto it = m_actions.find(id);
  return it == m_actions.end() ? nullptr : it->second;
}

// Consumes entries from `i` up to the matching End and leaves `i` just past it. A popup recurses,
// so its nested entries are consumed before the outer menu continues.
void CommandActions::Fill(QMenu* menu, std::span<const MenuEntry> entries, size_t& i) {
  while (i < entries.size()) {
    const MenuEntry& e = entries[i++];
    switch (e.kind) {
      case MenuKind::Item:
        if (e.id == CMD_FILE_MRU_FIRST) {
          // The table's single recent-file entry expands into every recent-file slot.
          for (int id = CMD_FILE_MRU_FIRST; id <= CMD_FILE_MRU_LAST; ++id) menu->addAction(Action(id));
        } else {
          menu->addAction(Action(e.id));
        }
        break;
      case MenuKind::Separator: menu->addSeparator(); break;
      case MenuKind::Popup: {
        auto* sub = new CommandMenu(Q(e.text), menu);
        menu->addMenu(sub);
        Fill(sub, entries, i);
        break;
      }
      case MenuKind::End: return;
    }
  }
}

// Only popups become top-level menus; any other top-level entry is skipped.
void CommandActions::BuildMenuBar(QMenuBar* bar) {
  const auto entries = MainMenu();
  size_t i = 0;
  while (i < entries.size()) {
    const MenuEntry& e = entries[i++];
    if (e.kind != MenuKind::Popup) continue;
    auto* menu = new CommandMenu(Q(e.text), bar);
    bar->addMenu(menu);
    Fill(menu, entries, i);
  }
}

// Popups before `index` are built and then deleted, because `Fill` is the only walk that advances
// `i` past their nested entries. For example, index 1 builds popup 0, deletes it, then builds and
// returns popup 1. An index past the last popup gives nullptr.
QMenu* CommandActions::BuildPopup(int index, QWidget* parent) {
  const auto entries = ContextMenus();
  size_t i = 0;
  int n = 0;
  while (i < entries.size()) {
    const MenuEntry& e = entries[i++];
    if (e.kind != MenuKind::Popup) continue;
    auto* menu = new CommandMenu(Q(e.text), parent);
    Fill(menu, entries, i);
    if (n++ == index) return menu;
    delete menu;
  }
  return nullptr;
}

void CommandActions::SetRecentFiles(const std::vector<std::string>& paths) {
  // The count is clamped to the number of slots, so extra paths are dropped.
  m_recentCount = int(std::min<size_t>(paths.size(), CMD_FILE_MRU_LAST - CMD_FILE_MRU_FIRST + 1));
  for (int n = 0; n <= CMD_FILE_MRU_LAST - CMD_FILE_MRU_FIRST; ++n) {
    QAction* a = Action(CMD_FILE_MRU_FIRST + n);
    if (n < m_recentCount) {
      a->setText(Q(RecentFileMenuText(n, paths[size_t(n)])));
      a->setVisible(true);
    } else {
      // An empty list shows the entry's own text, disabled.
      a->setText(m_baseText[CMD_FILE_MRU_FIRST]);
      // With an empty list only the first slot stays visible, showing the table's text. `Update`
      // disables it because 0 is not below a count of 0.
      a->setVisible(n == 0 && m_recentCount == 0);
    }
  }
}

// A query that returns false resets the item to a default `CmdUi`. A text from the query goes
// through `MenuLabel`, which strips its shortcut part like the table's labels. The text is set
// only when it changes. Recent-file slots are enabled by count alone and never queried.
void CommandActions::Update(const std::function<bool(int, CmdUi&)>& query) {
  for (auto& [id, action] : m_actions) {
    if (id >= CMD_FILE_MRU_FIRST && id <= CMD_FILE_MRU_LAST) {
      action->setEnabled(id - CMD_FILE_MRU_FIRST < m_recentCount);
      continue;
    }
    CmdUi ui;
    if (!query(id, ui)) ui = CmdUi{};
    action->setEnabled(ui.enabled);
    if (action->isCheckable()) action->setChecked(ui.checked);
    const QString text = ui.text.isEmpty()
                             ? m_baseText[id]
                             : QString::fromStdString(std::string(MenuLabel(ui.text.toStdString())));
    if (action->text() != text) action->setText(text);
  }
}
