// The main frame: construction, command routing, the update function, child frames, drops,
// closing and window placements.
#include "app/frame/main_window.h"

#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPointer>
#include <QScreen>
#include <QStatusBar>
#include <QStyle>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>
#include <algorithm>

#include "app/frame/app_context.h"
#include "app/frame/child_frame.h"
#include "app/frame/command_actions.h"
#include "app/frame/io_worker.h"
#include "app/frame/status_progress.h"
#include "app/palette/colour_picker_dialog.h"
#include "app/palette/palette_window.h"
#include "app/view/image_view.h"
#include "app/view/info_window.h"
#include "app/view/tool_window.h"
#include "app/view/view_tool_input.h"
#include "document/quovo_doc.h"
#include "platform/message_box.h"
#include "platform/paths.h"
#include "shell/command_ids.h"
#include "shell/handover.h"
#include "shell/window_placement.h"

MainWindow::MainWindow(AppContext& app, QWidget* parent) : QMainWindow(parent), m_app(app) {
  setObjectName(QStringLiteral("mainWindow"));
  setWindowTitle(QStringLiteral("Quovo"));
  setAcceptDrops(true);
  m_mdi = new QMdiArea(this);
  m_mdi->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  m_mdi->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  setCentralWidget(m_mdi);
  // The command actions come first: the tool bars reuse the same QAction objects, and the menu
  // hookups below search the menu bar that BuildMenuBar fills.
  m_actions = new CommandActions(this);
  m_actions->BuildMenuBar(menuBar());
  BuildToolBars();
  // The status progress must exist before the end of the constructor, where the plug-in manager's
  // progress indicator and the IoWorker both take it.
  m_progress = new StatusProgress(this, statusBar());
  // The idle text; menu hints and progress cover it while they show.
  auto* ready = new QLabel(QStringLiteral("レディ"), statusBar());
  ready->setObjectName(QStringLiteral("readyLabel"));
  statusBar()->addWidget(ready, 1);
  m_info = new InfoWindow(this);
  addDockWidget(Qt::RightDockWidgetArea, m_info);
  m_info->hide();
  m_info->setMaximumWidth(240);
  m_palette = new PaletteWindow(*this);
  addDockWidget(Qt::LeftDockWidgetArea, m_palette);
  m_palette->hide();
  m_toolWindow = new ToolWindow(m_app.Tools(), this);
  addDockWidget(Qt::LeftDockWidgetArea, m_toolWindow);
  // Tool-window commands go through RunCommand, so they follow the same view, document, window
  // route as menu commands. The second function tells the tool window whether there is a view to
  // act on.
  m_toolWindow->SetCommandRunner([this](int id) { RunCommand(id); },
                                 [this] { return ActiveView() != nullptr; });
  // The colour picker gets the pen from the shared tools and the alpha-clamp flag from the
  // options. The lambdas capture this, so the destructor clears the environment before the window
  // goes.
  SetPickerEnvironment({[this](RGBA& pen) {
                          pen = m_app.Tools().pen;
                          return true;
                        },
                        [this] { return (m_app.Options().m_dwFlag & ENVF_ALPHA_CLAMP) != 0; }});
  // The recent list is read before the menu gets its entries. closeEvent writes it back to the
  // profile.
  m_recent.Load(m_app.Profile());
  m_actions->SetRecentFiles(m_recent.Entries());
  connect(m_actions, &CommandActions::triggered, this, &MainWindow::RunCommand);
  // Activating a frame that has a view makes that view its document's active view. Any activation,
  // including none, retitles the main window and refreshes the command states.
  connect(m_mdi, &QMdiArea::subWindowActivated, this, [this](QMdiSubWindow* w) {
    if (auto* frame = qobject_cast<ChildFrame*>(w); frame && frame->View())
      frame->Document()->SetActiveView(frame->View());
    UpdateWindowTitle();
    UpdateCommands();
  });
  // Menus show the state of the moment they open.
  for (QMenu* menu : menuBar()->findChildren<QMenu*>())
    connect(menu, &QMenu::aboutToShow, this, &MainWindow::UpdateCommands);
  // The window menu is the top-level menu that holds the cascade action. Its list of open windows
  // is rebuilt each time the menu opens.
  for (QAction* top : menuBar()->actions())
    if (QMenu* menu = top->menu(); menu && menu->actions().contains(m_actions->Action(CMD_WINDOW_CASCADE)))
      connect(menu, &QMenu::aboutToShow, this, [this, menu] { FillWindowList(menu); });
  m_app.Plugins().SetProgressIndicator(m_progress);
  // Documents are read and written on a worker thread; the interface keeps turning meanwhile.
  m_app.Docs().SetFileOpRunner(new IoWorker(*m_progress, m_app.Plugins(), this));
  resize(1024, 720);
  UpdateCommands();
}

// The picker environment and the plug-ins' progress indicator point back into this window, so both
// are cleared before anything else is destroyed.
MainWindow::~MainWindow() {
  SetPickerEnvironment({});
  m_app.Plugins().SetProgressIndicator(nullptr);
  m_palette->Shutdown();
  // Closing the frame hides the MDI area, which must not call back into a window going away.
  m_mdi->disconnect(this);
  m_app.Docs().SetFileOpRunner(nullptr);
  // Views leave their documents before the documents go.
  for (ChildFrame* f : Frames()) delete f;
}

// A sub-window counts as active only when it is a ChildFrame that still has a view. Otherwise the
// stacking-order list is walked from its end, the top-most window, downward.
ImageView* MainWindow::ActiveView() const {
  if (auto* frame = qobject_cast<ChildFrame*>(m_mdi->activeSubWindow()); frame && frame->View())
    return frame->View();
  // Without a focused window (tests, start-up) the top-most open frame is the active one.
  const auto list = m_mdi->subWindowList(QMdiArea::StackingOrder);
  for (auto it = list.rbegin(); it != list.rend(); ++it)
    if (auto* frame = qobject_cast<ChildFrame*>(*it); frame && frame->View()) return frame->View();
  return nullptr;
}

CQuovoDoc* MainWindow::ActiveDocument() const {
  ImageView* v = ActiveView();
  return v ? &v->Document() : nullptr;
}

// Frames without a view are left out. Every loop here that walks the open documents goes through
// this list.
std::vector<ChildFrame*> MainWindow::Frames() const {
  std::vector<ChildFrame*> frames;
  for (QMdiSubWindow* w : m_mdi->subWindowList())
    if (auto* f = qobject_cast<ChildFrame*>(w); f && f->View()) frames.push_back(f);  // not closed
  return frames;
}

// Each button is the shared command action itself, so its enabled and checked state follow
// CommandActions::Update like the menus.
void MainWindow::BuildToolBars() {
  struct Button {
    int id;
    QStyle::StandardPixmap icon;  // SP_CustomBase: the short text only
    const char* text = nullptr;
  };
  const struct {
    const char* title;
    std::vector<Button> buttons;
  } bars[] = {
      {"ファイル",
       {{CMD_FILE_NEW, QStyle::SP_FileIcon},
        {CMD_FILE_OPEN, QStyle::SP_DialogOpenButton},
        {CMD_FILE_SAVE, QStyle::SP_DialogSaveButton}}},
      {"編集", {{CMD_EDIT_UNDO, QStyle::SP_ArrowBack}, {CMD_EDIT_REDO, QStyle::SP_ArrowForward}}},
      {"表示",
       {{CMD_ZOOM_OUT, QStyle::SP_CustomBase, "－"},
        {CMD_ZOOM_100, QStyle::SP_CustomBase, "1:1"},
        {CMD_ZOOM_IN, QStyle::SP_CustomBase, "＋"},
        {CMD_VIEW_GRID, QStyle::SP_CustomBase, "グリッド"},
        {CMD_IMAGE_INFO, QStyle::SP_MessageBoxInformation}}},
      {"イメージ",
       {{CMD_REDUCE_SETTINGS, QStyle::SP_CustomBase, "減色"},
        {CMD_REDUCE_CURRENT, QStyle::SP_CustomBase, "再減色"},
        {CMD_TONE_ADJUST, QStyle::SP_CustomBase, "色調"},
        {CMD_ROT_LEFT, QStyle::SP_CustomBase, "↶"},
        {CMD_ROT_RIGHT, QStyle::SP_CustomBase, "↷"},
        {CMD_FLIP_H, QStyle::SP_CustomBase, "⇔"},
        {CMD_FLIP_V, QStyle::SP_CustomBase, "⇕"},
        {CMD_SCALING, QStyle::SP_CustomBase, "拡縮"},
        {CMD_IMAGE_SIZE, QStyle::SP_CustomBase, "サイズ"}}},
      {"パレット",
       {{CMD_PAL_CHANGE_COL, QStyle::SP_CustomBase, "色変更"},
        {CMD_PAL_TONE, QStyle::SP_CustomBase, "色調"},
        {CMD_PAL_GRADIENT, QStyle::SP_CustomBase, "グラデ"},
        {CMD_PAL_SORT, QStyle::SP_CustomBase, "ソート"},
        {CMD_PAL_COPY, QStyle::SP_CustomBase, "コピー"},
        {CMD_PAL_PASTE, QStyle::SP_CustomBase, "貼付"},
        {CMD_PAL_SELECT_ALL, QStyle::SP_CustomBase, "全選択"}}},
  };
  int n = 0;
  for (const auto& bar : bars) {
    QToolBar* tb = addToolBar(QString::fromUtf8(bar.title));
    tb->setObjectName(QStringLiteral("toolBar%1").arg(n));
    tb->setToolButtonStyle(Qt::ToolButtonIconOnly);
    for (const Button& b : bar.buttons) {
      QAction* a = m_actions->Action(b.id);
      // SP_CustomBase marks a button without a standard icon. Such a button gets the short text as
      // its icon text, the menu label without '&' as its tooltip, and a text-only tool button.
      if (b.icon != QStyle::SP_CustomBase) a->setIcon(style()->standardIcon(b.icon));
      tb->addAction(a);
      if (b.text) {
        a->setIconText(QString::fromUtf8(b.text));
        a->setToolTip(a->text().remove('&'));
        if (auto* w = qobject_cast<QToolButton*>(tb->widgetForAction(a)))
          w->setToolButtonStyle(Qt::ToolButtonTextOnly);
      }
    }
    m_toolBars[n++] = tb;
  }
}

// The actions from the previous opening are removed and deleted first, so the list never piles up.
// With no frames nothing is added, not even the separator.
void MainWindow::FillWindowList(QMenu* menu) {
  for (QAction* a : m_windowList) {
    menu->removeAction(a);
    delete a;
  }
  m_windowList.clear();
  const auto frames = Frames();
  if (frames.empty()) return;
  m_windowList.push_back(menu->addSeparator());
  int n = 1;
  for (ChildFrame* f : frames) {
    QString title = f->windowTitle();
    // Ampersands in a title are doubled so they show instead of marking a mnemonic. The first nine
    // windows get keys 1 to 9 (the third reads "&3 title"); from the tenth on only the title is
    // shown.
    title.replace('&', QStringLiteral("&&"));
    QAction* a = menu->addAction(n <= 9 ? QStringLiteral("&%1 %2").arg(n).arg(title) : title);
    a->setCheckable(true);
    a->setChecked(f == m_mdi->activeSubWindow());
    // The guarded pointer turns a click on an entry whose frame closed since the menu was filled
    // into nothing.
    connect(a, &QAction::triggered, this, [this, frame = QPointer<ChildFrame>(f)] {
      if (frame) m_mdi->setActiveSubWindow(frame);
    });
    m_windowList.push_back(a);
    ++n;
  }
}

void MainWindow::UpdateWindowTitle() {
  // "Quovo - <title of the active window>", as the frame of a multiple-document program.
  QMdiSubWindow* active = m_mdi->activeSubWindow();
  setWindowTitle(active ? QStringLiteral("Quovo - [%1]").arg(active->windowTitle())
                        : QStringLiteral("Quovo"));
}

// Commands are dropped while a load or save runs. Otherwise the view tries first, then its
// document, then the window's own handlers; the first to return true ends the route. The states
// are refreshed after every command, handled or not.
void MainWindow::RunCommand(int id) {
  if (m_progress->IsRunning()) return;
  ImageView* view = ActiveView();
  CQuovoDoc* doc = view ? &view->Document() : nullptr;
  if (!(view && view->OnCommand(id)) && !(doc && OnDocCommand(*doc, id))) OnCommand(id);
  UpdateCommands();
}

// The palette window is attached to the current view, which may be null, before any state is
// asked. Each action's state then follows the same route as RunCommand.
void MainWindow::UpdateCommands() {
  ImageView* view = ActiveView();
  CQuovoDoc* doc = view ? &view->Document() : nullptr;
  m_palette->Attach(view);
  m_actions->Update([&](int id, CmdUi& ui) {
    return (view && view->OnUpdateCommand(id, ui)) || (doc && OnUpdateDocCommand(*doc, id, ui)) ||
           OnUpdateCommand(id, ui);
  });
}

bool MainWindow::OnDocCommand(CQuovoDoc& doc, int id) {
  switch (id) {
    // Only a save that succeeds enters the recent list. Either way, every frame of the document
    // redraws its view.
    case CMD_FILE_SAVE:
      if (doc.Save()) AddRecent(doc.PathName());
      for (ChildFrame* f : Frames())
        if (f->Document() == &doc) f->View()->UpdateView(0, 0, 0);
      return true;
    case CMD_FILE_SAVE_AS:
      if (doc.SaveAs()) AddRecent(doc.PathName());
      for (ChildFrame* f : Frames())
        if (f->Document() == &doc) f->View()->UpdateView(0, 0, 0);
      return true;
    case CMD_FILE_CLOSE: CloseDocumentFrames(&doc); return true;
    default: return OnEditCommand(doc, id);
  }
}

bool MainWindow::OnUpdateDocCommand(CQuovoDoc& doc, int id, CmdUi& ui) {
  switch (id) {
    case CMD_FILE_SAVE:
    case CMD_FILE_SAVE_AS:
    // Save, Save As and Close are enabled whenever there is an active document.
    case CMD_FILE_CLOSE: ui.enabled = true; return true;
    default: return OnUpdateEditCommand(doc, id, ui);
  }
}

// The handlers are tried in this fixed order, each returning false for ids it does not know; the
// palette window sits between edit and view. OnUpdateCommand keeps the same order.
bool MainWindow::OnCommand(int id) {
  return OnFileCommand(id) || OnAppEditCommand(id) || m_palette->OnCommand(id) || OnViewCommand(id) ||
         OnWindowCommand(id) || OnAppCommand(id);
}

bool MainWindow::OnUpdateCommand(int id, CmdUi& ui) {
  return OnUpdateFileCommand(id, ui) || OnUpdateAppEditCommand(id, ui) ||
         m_palette->OnUpdateCommand(id, ui) || OnUpdateViewCommand(id, ui) || OnUpdateWindowCommand(id, ui) ||
         OnUpdateAppCommand(id, ui);
}

// The new view's number is one past the highest among the document's existing views, or 1 for the
// first. With views 1 and 3 open it gets 4. View ids come from a counter that only grows.
ChildFrame* MainWindow::OpenFrame(CQuovoDoc& doc) {
  int windowNo = 1;
  for (ChildFrame* f : Frames())
    if (f->Document() == &doc) windowNo = std::max(windowNo, f->View()->WindowNo() + 1);
  auto* view = new ImageView(m_app, doc, m_nextViewId++, windowNo);
  auto* frame = new ChildFrame(*this, view);
  m_mdi->addSubWindow(frame);
  connect(view, &ImageView::pointerMoved, this, &MainWindow::ViewPointerMoved);
  connect(view, &ImageView::contextMenuAt, this, &MainWindow::ShowContextMenu);
  connect(view, &ImageView::activated, this, [this](ImageView*) { UpdateCommands(); });
  connect(view->ToolInput(), &ViewToolInput::toolText, m_info, &InfoWindow::SetToolText);
  connect(view->ToolInput(), &ViewToolInput::penChanged, m_toolWindow, &ToolWindow::Refresh);
  connect(view->ToolInput(), &ViewToolInput::edited, this, &MainWindow::UpdateCommands);
  connect(frame, &QWidget::windowTitleChanged, this, &MainWindow::UpdateWindowTitle);
  // A first size lets the frame lay out its parts; then it takes the size of its picture at
  // its zoom and its place in the cascade of new frames.
  const QSize area = m_mdi->viewport()->size();
  // Two thirds of the viewport, clamped. A 900×600 area gives 600×400; a 240×180 area gives
  // 160×120, raised to 200×150.
  frame->setGeometry(QRect(QPoint(0, 0), QSize(std::clamp(area.width() * 2 / 3, 200, 720),
                                               std::clamp(area.height() * 2 / 3, 150, 540))));
  frame->show();
  // Frames() now includes the new frame, so the index passed is the number of frames opened before
  // it: 0 for the first window.
  view->ResizeFrameToImage(int(Frames().size()) - 1);
  m_mdi->setActiveSubWindow(frame);
  // Every view of the document shows the window numbers once there are several.
  doc.UpdateAllViews();
  UpdateCommands();
  return frame;
}

CQuovoDoc* MainWindow::OpenPath(const std::string& path) {
  // A name containing a double quote is refused with an error box before any other check.
  if (path.find('"') != std::string::npos) {
    // Such a name cannot be passed on or quoted safely.
    m_app.Messages().Show(path + "\n\nファイル名に \" を含むファイルは開けません。", "",
                          MSG_OK | MSG_ICONERROR);
    return nullptr;
  }
  // A file that is open already comes to the front instead of opening twice.
  const std::string absolute = QFileInfo(QString::fromStdString(path)).absoluteFilePath().toStdString();
  for (ChildFrame* f : Frames()) {
    if (f->Document()->PathName() == absolute && !absolute.empty()) {
      m_mdi->setActiveSubWindow(f);
      return f->Document();
    }
  }
  // Batch settings files and lists open their dialogs, once the caller is done (a start with
  // several files opens its images first; a drop returns at once).
  const std::string ext = paths::ExtensionOf(absolute.substr(absolute.find_last_of('/') + 1));
  if (paths::EqualsIgnoreCase(ext, "bcs") || paths::EqualsIgnoreCase(ext, "bcl")) {
    const int id = paths::EqualsIgnoreCase(ext, "bcl") ? CMD_BATCH_LIST : CMD_BATCH;
    QTimer::singleShot(0, this, [this, id, absolute] { RunBatchCommand(id, absolute); });
    return nullptr;
  }
  // A failed open only refreshes the commands. A document that opens enters the recent list under
  // its own PathName and gets a frame.
  CQuovoDoc* doc = m_app.Docs().OpenDocumentFile(path);
  if (!doc) {
    UpdateCommands();
    return nullptr;
  }
  AddRecent(doc->PathName());
  OpenFrame(*doc);
  return doc;
}

void MainWindow::HandleInstanceCommand(const QString& text) {
  // A load or save in progress finishes first: loads never nest.
  if (m_progress->IsRunning()) {
    // Retried every 100 ms until the running load or save has ended.
    QTimer::singleShot(100, this, [this, text] { HandleInstanceCommand(text); });
    return;
  }
  const auto names = ParseFilesOpenCommand(text.toStdString());
  // A text that does not parse as a files-open command is dropped without bringing the window
  // forward.
  if (!names) return;
  if (isMinimized())
    showNormal();
  else
    show();
  raise();
  activateWindow();
  for (const std::string& name : *names) OpenPath(name);
}

// Yes saves, and the document may close only if the save works. No closes without saving. Cancel,
// or any other answer, keeps it open.
bool MainWindow::CanCloseDocument(CQuovoDoc& doc) {
  if (!doc.IsModified()) return true;
  const int answer = m_app.Messages().Show(doc.m_strDispTitle + " への変更を保存しますか?", "",
                                           MSG_YESNOCANCEL | MSG_ICONWARNING);
  if (answer == MSG_ID_NO) return true;
  if (answer != MSG_ID_YES) return false;
  const bool saved = doc.Save();
  if (saved) AddRecent(doc.PathName());
  return saved;
}

void MainWindow::FrameClosed(CQuovoDoc* doc) {
  // The closed frame was the document's last view: the info window is cleared, the palette window
  // is told, and the document is closed. Otherwise the remaining views update.
  if (doc->CountViews() == 0) {
    m_info->Clear();
    m_palette->DocumentClosing(doc);
    m_app.Docs().Close(doc);
  } else {
    doc->UpdateAllViews();
  }
  // Retitling and the command refresh are queued to run from the event loop, after this close has
  // finished.
  QTimer::singleShot(0, this, [this] {
    UpdateWindowTitle();
    UpdateCommands();
  });
}

void MainWindow::CloseDocumentFrames(CQuovoDoc* doc) {
  if (!CanCloseDocument(*doc)) return;
  // Asked once: the frames then close without asking again.
  doc->SetModifiedFlag(false);
  for (ChildFrame* f : Frames())
    if (f->Document() == doc) f->close();
}

// Each document is collected once, though it may have several frames. With ask false nothing is
// asked and unsaved changes are dropped, since every modified flag is cleared. False comes only
// from a Cancel.
bool MainWindow::CloseAll(bool ask) {
  // Every changed document is asked about first; a Cancel leaves every window open.
  std::vector<CQuovoDoc*> docs;
  for (ChildFrame* f : Frames())
    if (std::find(docs.begin(), docs.end(), f->Document()) == docs.end()) docs.push_back(f->Document());
  if (ask)
    for (CQuovoDoc* doc : docs)
      if (!CanCloseDocument(*doc)) return false;
  for (CQuovoDoc* doc : docs) doc->SetModifiedFlag(false);
  for (ChildFrame* f : Frames()) f->close();
  // The tool bars follow at once (undo and redo have nothing left to act on), and again once
  // the closed frames are gone.
  UpdateCommands();
  QMetaObject::invokeMethod(this, &MainWindow::UpdateCommands, Qt::QueuedConnection);
  return true;
}

// The placements and the recent list are written only once every document has agreed to close.
void MainWindow::closeEvent(QCloseEvent* event) {
  if (!CloseAll(true)) {
    event->ignore();
    return;
  }
  SavePlacement();
  m_recent.Save(m_app.Profile());
  event->accept();
}

// File URLs, image data that CanDropImage accepts and palette drags are accepted on entry.
// Anything else is refused here.
void MainWindow::dragEnterEvent(QDragEnterEvent* event) {
  if (event->mimeData()->hasUrls() || CanDropImage(event->mimeData()) ||
      PaletteWindow::IsPaletteDrag(event->mimeData()))
    event->acceptProposedAction();
}

void MainWindow::dragMoveEvent(QDragMoveEvent* event) {
  if (!PaletteWindow::IsPaletteDrag(event->mimeData())) return;
  // Colours and banks land on the palette window: the document window under the pointer
  // becomes active so that the palette window shows it.
  event->ignore();
  // Sub-window geometry is in viewport coordinates, so the pointer is mapped there. Only the
  // top-most visible window under it is considered; the search stops there even when it is not a
  // frame with a view.
  const QPoint at = m_mdi->viewport()->mapFrom(this, event->position().toPoint());
  const auto list = m_mdi->subWindowList(QMdiArea::StackingOrder);
  for (auto it = list.rbegin(); it != list.rend(); ++it) {
    if (!(*it)->isVisible() || !(*it)->geometry().contains(at)) continue;
    auto* frame = qobject_cast<ChildFrame*>(*it);
    if (frame && frame->View() && frame != m_mdi->activeSubWindow()) m_mdi->setActiveSubWindow(frame);
    return;
  }
}

void MainWindow::dropEvent(QDropEvent* event) {
  // Data without URLs is first offered to DropImage. Otherwise each local file URL is opened and
  // any other URL is skipped.
  if (!event->mimeData()->hasUrls() && DropImage(event->mimeData())) {
    event->acceptProposedAction();
    return;
  }
  const QList<QUrl> urls = event->mimeData()->urls();
  event->acceptProposedAction();
  activateWindow();
  for (const QUrl& url : urls)
    if (url.isLocalFile()) OpenPath(url.toLocalFile().toStdString());
}

void MainWindow::ViewPointerMoved(ImageView* view, int level, QPoint pos) {
  // Pointer moves from views that are not active leave the info window alone.
  if (view == ActiveView()) m_info->ShowPointer(*view, level, pos);
}

void MainWindow::ShowContextMenu(ImageView* view, QPoint globalPos) {
  // The view's grandparent widget is its sub-window. Activating it and updating before the popup
  // opens makes the popup's items show this view's state. The menu is deleted when exec returns.
  m_mdi->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(view->parentWidget()->parentWidget()));
  UpdateCommands();
  std::unique_ptr<QMenu> menu(m_actions->BuildPopup(0, this));
  if (menu) menu->exec(globalPos);
}

namespace {

// QRect's right and bottom are inclusive, so one is added. A QRect at (10,20) sized 100×50 ends at
// (109,69) and becomes {10,20,110,70}.
CRect ToCRect(const QRect& r) { return CRect{r.left(), r.top(), r.right() + 1, r.bottom() + 1}; }
QRect ToQRect(const CRect& r) { return QRect(r.left, r.top, r.Width(), r.Height()); }

}  // namespace

void MainWindow::SavePlacement() {
  WindowPlacement main;
  // normalGeometry keeps the restored size of a maximised window; the current geometry is used
  // when it is invalid.
  main.rect = ToCRect(normalGeometry().isValid() ? normalGeometry() : geometry());
  main.show = isMaximized() ? kShowMaximised : isMinimized() ? kShowMinimised : kShowNormal;
  ::SavePlacement(m_app.Profile(), PLACED_MAIN, main);
  WindowPlacement info;
  info.rect = ToCRect(m_info->geometry());
  info.show = m_info->isVisible() ? kShowNormal : kShowHide;
  ::SavePlacement(m_app.Profile(), PLACED_INFO, info);
  WindowPlacement pal;
  pal.rect = ToCRect(m_palette->geometry());
  pal.show = m_palette->isVisible() ? kShowNormal : kShowHide;
  ::SavePlacement(m_app.Profile(), PLACED_PAL, pal);
  WindowPlacement tool;
  tool.rect = ToCRect(m_toolWindow->geometry());
  tool.show = m_toolWindow->isVisible() ? kShowNormal : kShowHide;
  ::SavePlacement(m_app.Profile(), PLACED_TOOL, tool);
}

void MainWindow::RestorePlacement() {
  QScreen* screen = QGuiApplication::primaryScreen();
  // Without a screen, a 1024×768 work area stands in.
  const CRect work = ToCRect(screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768));
  const CRect current = ToCRect(geometry());
  const RestoredPlacement main =
      ::RestorePlacement(PLACED_MAIN, LoadPlacement(m_app.Profile(), PLACED_MAIN, current), current, work);
  // A first start uses the screen rather than the toolkit's small default size.
  const bool firstRun = m_app.Profile().GetInt(PlacementSection(PLACED_MAIN), "show", -1) < 0;
  if (firstRun)
    setGeometry(ToQRect(FirstRunMainRect(work)));
  else if (main.apply)
    setGeometry(ToQRect(main.rect));
  if (main.show == kShowMaximised) setWindowState(Qt::WindowMaximized);
  const CRect infoNow = ToCRect(m_info->geometry());
  const RestoredPlacement info =
      ::RestorePlacement(PLACED_INFO, LoadPlacement(m_app.Profile(), PLACED_INFO, infoNow), infoNow, work);
  m_info->setVisible(info.show != kShowHide);
  const CRect palNow = ToCRect(m_palette->geometry());
  const RestoredPlacement pal =
      ::RestorePlacement(PLACED_PAL, LoadPlacement(m_app.Profile(), PLACED_PAL, palNow), palNow, work);
  // Shown unless the user hid it.
  const bool palStored = m_app.Profile().GetInt(PlacementSection(PLACED_PAL), "show", -1) >= 0;
  m_palette->setVisible(!palStored || pal.show != kShowHide);
  const CRect toolNow = ToCRect(m_toolWindow->geometry());
  const RestoredPlacement tool =
      ::RestorePlacement(PLACED_TOOL, LoadPlacement(m_app.Profile(), PLACED_TOOL, toolNow), toolNow, work);
  m_toolWindow->setVisible(tool.show != kShowHide);
}
