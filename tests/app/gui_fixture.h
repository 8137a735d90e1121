// What the desktop program's tests share: an application context with a store in a temporary
// folder, scripted message boxes and file dialogs, a shown main window, and sample files
// written through the program's own savers.
#pragma once

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/frame/app_context.h"
#include "app/frame/app_dialogs.h"
#include "app/frame/child_frame.h"
#include "app/frame/command_actions.h"
#include "app/frame/main_window.h"
#include "app/view/image_view.h"
#include "document/quovo_doc.h"
#include "formats/filter_list.h"
#include "formats/host_result.h"
#include "support/image_builders.h"
#include "support/scripted_messages.h"
#include "support/temp_dir.h"

// File dialogs answered from a script: each answer is a list of paths (empty = Cancel).
class ScriptedDialogs : public IAppDialogs {
 public:
  std::deque<std::vector<std::string>> openAnswers;
  std::deque<std::string> saveAnswers;
  int openAsked = 0, saveAsked = 0, newAsked = 0;
  std::vector<std::string> openStarts;  // the start each open dialog was given
  std::vector<FileKind> openKinds, saveKinds;  // the kind of file each dialog asked for
  NewImageParams newAnswer;
  bool newOk = false;

  bool AskNewImage(NewImageParams& params) override {
    ++newAsked;
    if (newOk) params = newAnswer;
    return newOk;
  }
  // Chooses the saver of the answer's extension, as a user picking the file type would.
  bool AskSavePathOf(FileKind kind, const CFltrInfList& list, std::string& path, int& filter) override {
    ++saveAsked;
    saveKinds.push_back(kind);
    if (saveAnswers.empty() || saveAnswers.front().empty()) {
      if (!saveAnswers.empty()) saveAnswers.pop_front();
      return false;
    }
    path = saveAnswers.front();
    saveAnswers.pop_front();
    filter = list.Choose(path.substr(path.find_last_of('.') + 1), -1);
    return filter >= 0;
  }
  bool AskOpenPaths(const CFltrInfList&, int& filter, std::vector<std::string>& paths,
                    const std::string& start, FileKind kind) override {
    ++openAsked;
    openStarts.push_back(start);
    openKinds.push_back(kind);
    if (openAnswers.empty()) return false;
    paths = openAnswers.front();
    openAnswers.pop_front();
    filter = 0;  // the combined entry: every loader may try
    return !paths.empty();
  }
};

class GuiTest : public ::testing::Test {
 protected:
  void SetUp() override {
    AppPaths paths;
    paths.store = dir / "Quovo.ini";
    paths.pluginFolder = std::string(QUOVEX_BIN_DIR) + "/Plugins";
    paths.helpFile = dir / "no-help.html";
    app = std::make_unique<AppContext>(paths, messages, &dialogs);
    app->LoadStore();
    window = std::make_unique<MainWindow>(*app);
    app->Start();
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
  }
  void TearDown() override {
    // Nothing is left to ask about.
    if (window)
      for (ChildFrame* f : window->Frames()) f->Document()->SetModifiedFlag(false);
    window.reset();
    app.reset();
  }

  // A 4 x 2 direct-colour picture saved as PNG through the program's own saver.
  std::string WritePng(const std::string& name, int seed = 0) {
    CImgInf img;
    img.m_aryImg.push_back(testutil::DirectPlane(4, 2, seed));
    img.Renumber();
    const std::string path = dir / name;
    const int png = app->Plugins().FindBuiltinProcess(0x7FFF000D);
    EXPECT_EQ(app->Plugins().Save(path, img, false, png, 0, 0), PIRC_OK);
    return path;
  }

  // The menu-bar action of a command, checked to be in a menu of the bar.
  QAction* MenuAction(int id) {
    QAction* a = window->Actions().Action(id);
    EXPECT_NE(a, nullptr);
    bool inMenu = false;
    for (QMenu* m : window->menuBar()->findChildren<QMenu*>())
      if (m->actions().contains(a)) inMenu = true;
    EXPECT_TRUE(inMenu) << "command " << id << " is in no menu";
    return a;
  }
  // Clicks a menu command: the menus are updated as when one opens, then the action fires.
  void ClickMenu(int id) {
    window->UpdateCommands();
    QAction* a = MenuAction(id);
    ASSERT_TRUE(a->isEnabled()) << "command " << id << " is disabled";
    a->trigger();
    QApplication::processEvents();
  }

  // Titles of the open child frames, oldest first.
  std::vector<QString> Titles() const {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    std::vector<QString> titles;
    for (ChildFrame* f : window->Frames()) titles.push_back(f->windowTitle());
    return titles;
  }
  size_t DocCount() const { return app->Docs().Documents().size(); }

  // Runs `act` on the modal dialog named `name` as soon as it shows.
  void WhenDialog(const QString& name, std::function<void(QDialog*)> act) {
    auto* timer = new QTimer(window.get());
    timer->setInterval(0);
    QObject::connect(timer, &QTimer::timeout, [timer, name, act] {
      auto* dlg = qobject_cast<QDialog*>(QApplication::activeModalWidget());
      if (!dlg || dlg->objectName() != name || !dlg->isVisible()) return;
      timer->stop();
      timer->deleteLater();
      act(dlg);
    });
    timer->start();
  }
  // Presses OK of the modal dialog named `name` as soon as it shows.
  void AcceptDialog(const QString& name) {
    WhenDialog(name, [](QDialog* d) { d->findChild<QPushButton*>(QStringLiteral("ok"))->click(); });
  }

  testutil::TempDir dir;
  ScriptedMessageBox messages;
  ScriptedDialogs dialogs;
  std::unique_ptr<AppContext> app;
  std::unique_ptr<MainWindow> window;
};
