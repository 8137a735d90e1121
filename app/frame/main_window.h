// MainWindow: the main frame of the program. It holds the MDI area of child frames, the menus
// made from the command actions, the status bar with the load and save progress, and the
// information window. Menu commands go to the active view, then its document, then this
// window, then the application; one update function sets every action's state.
//
// The members are split by concern: main_window.cpp (frame, routing, updating, child frames),
// main_window_file.cpp, main_window_edit.cpp, main_window_view.cpp, main_window_window.cpp and
// main_window_other.cpp (one per menu).
#pragma once

#include <QMainWindow>
#include <memory>
#include <string>
#include <vector>

#include "app/frame/command_target.h"
#include "shell/recent_files.h"

class AppContext;
class CommandActions;
class CQuovoDoc;
class ChildFrame;
class HelpWindow;
class ImageView;
class InfoWindow;
class PaletteWindow;
class QMdiArea;
class QMenu;
class QMimeData;
class QAction;
class QMdiSubWindow;
class QToolBar;
class StatusProgress;
class ToolWindow;

class MainWindow : public QMainWindow, public ICommandTarget {
  Q_OBJECT
 public:
  explicit MainWindow(AppContext& app, QWidget* parent = nullptr);
  ~MainWindow() override;

  // Opens a file as a document in a new child frame; null when it cannot be opened (the
  // message has been shown). A batch settings file (.bcs) or list (.bcl) opens the batch
  // dialog or the list with it instead, right after the call (null too).
  CQuovoDoc* OpenPath(const std::string& path);
  // A new child frame with a view of the document.
  ChildFrame* OpenFrame(CQuovoDoc& doc);
  // The hand-over text of a second start: shows this window and opens its files.
  void HandleInstanceCommand(const QString& text);

  // Asks whether to save a modified document ("… への変更を保存しますか?"); true when it may close.
  bool CanCloseDocument(CQuovoDoc& doc);
  // A child frame closed: the document goes when its last view has gone.
  void FrameClosed(CQuovoDoc* doc);

  ImageView* ActiveView() const;
  CQuovoDoc* ActiveDocument() const;
  std::vector<ChildFrame*> Frames() const;
  QMdiArea* MdiArea() const { return m_mdi; }
  CommandActions& Actions() const { return *m_actions; }
  InfoWindow* Info() const { return m_info; }
  PaletteWindow* Palette() const { return m_palette; }
  // The help window, once the help has opened without a browser (else null).
  HelpWindow* Help() const { return m_help; }
  // Whether the help tries the desktop's browser first (on by default).
  void SetHelpInBrowser(bool on) { m_helpInBrowser = on; }
  ToolWindow* Tools() const { return m_toolWindow; }
  StatusProgress* Progress() const { return m_progress; }
  AppContext& App() const { return m_app; }

  // Runs a command through the routing (what a menu click does).
  void RunCommand(int id);
  // The one update function.
  void UpdateCommands();

  // Window placements in the per-user store.
  void RestorePlacement();
  void SavePlacement();
  CRecentFileList& RecentFiles() { return m_recent; }

  // ICommandTarget: the commands of the main window and the application.
  bool OnCommand(int id) override;
  bool OnUpdateCommand(int id, CmdUi& ui) override;

 protected:
  void closeEvent(QCloseEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  // Commands of the document of the active view (file and edit menus).
  bool OnDocCommand(CQuovoDoc& doc, int id);
  bool OnUpdateDocCommand(CQuovoDoc& doc, int id, CmdUi& ui);
  // File menu.
  bool OnFileCommand(int id);
  bool OnUpdateFileCommand(int id, CmdUi& ui);
  void FileNew();
  void FileOpen();
  void OpenRecent(int n);
  void AddRecent(const std::string& path);
  // Edit menu.
  bool OnEditCommand(CQuovoDoc& doc, int id);
  bool OnUpdateEditCommand(CQuovoDoc& doc, int id, CmdUi& ui);
  // Edit commands that need no document (paste as new).
  bool OnAppEditCommand(int id);
  bool OnUpdateAppEditCommand(int id, CmdUi& ui);
  // An image dropped as data (not as a file) opens as a new document, as paste as new does.
  static bool CanDropImage(const QMimeData* data);
  bool DropImage(const QMimeData* data);
  // View menu.
  bool OnViewCommand(int id);
  bool OnUpdateViewCommand(int id, CmdUi& ui);
  void ShowOptions(int page);
  void RedrawAllViews();
  // Window menu.
  bool OnWindowCommand(int id);
  bool OnUpdateWindowCommand(int id, CmdUi& ui);
  void CloseDocumentFrames(CQuovoDoc* doc);
  bool CloseAll(bool ask);
  // Other and help menus.
  bool OnAppCommand(int id);
  bool OnUpdateAppCommand(int id, CmdUi& ui);
  // `file`: a batch settings file (CMD_BATCH) or list (CMD_BATCH_LIST) the dialog starts from
  // (opened from the desktop or dropped); empty for the menu commands.
  void RunBatchCommand(int id, const std::string& file = {});
  void RunBatchDialogs(int id, const std::string& file);

  void UpdateWindowTitle();
  void BuildToolBars();
  // The window list at the end of the Window menu: one entry per open child frame.
  void FillWindowList(QMenu* menu);
  void ViewPointerMoved(ImageView* view, int level, QPoint pos);
  void ShowContextMenu(ImageView* view, QPoint globalPos);

  AppContext& m_app;
  QMdiArea* m_mdi;
  CommandActions* m_actions;
  StatusProgress* m_progress;
  InfoWindow* m_info;
  PaletteWindow* m_palette = nullptr;
  HelpWindow* m_help = nullptr;  // made when the help first opens without a browser
  bool m_helpInBrowser = true;
  ToolWindow* m_toolWindow;
  QToolBar* m_toolBars[5] = {};  // file, edit, view, image, palette
  std::vector<QAction*> m_windowList;
  CRecentFileList m_recent;
  int m_nextViewId = 1;
  bool m_closing = false;
};
