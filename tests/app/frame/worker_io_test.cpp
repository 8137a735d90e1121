// Loads and saves of documents on the worker thread: the event loop keeps turning while one
// runs, Escape and closing the window stop it as they always have, the plug-ins' messages
// reach the user on the interface thread, and loads never nest. Bank files of the palette
// window, the view background picture, the image menu's composite and alpha load and the
// reduction sheet's fixed palette file go the same way.
#include <QAbstractButton>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <fstream>
#include <functional>
#include <iterator>
#include <thread>

#include "app/frame/gui_thread.h"
#include "app/frame/qt_message_box.h"
#include "app/frame/status_progress.h"
#include "app/gui_fixture.h"
#include "app/imageops/image_op_memory.h"
#include "app/palette/pal_dialogs.h"
#include "app/palette/palette_window.h"
#include "app/reduce/col_rdct_sheet.h"
#include "formats/bmp_plugin.h"
#include "formats/plugin_manager.h"
#include "history/fake_doc.h"
#include "imageops/doc_ops.h"
#include "model/result_text.h"
#include "platform/message_box.h"
#include "reduce/col_rdct_prm.h"
#include "shell/command_ids.h"
#include "shell/handover.h"

namespace {

using namespace std::chrono_literals;

// Runs a step from inside a running load or save: the manager's progress hook is called on
// the operation's thread; the step runs once, at the first report above 0 %.
struct Probe {
  std::function<void()> step;
  bool stop = false;  // from the first report on, the operation is told to stop
  bool fired = false;
  std::thread::id thread;

  static int Hook(CPluginMng*, void* context, int percent) {
    auto* probe = static_cast<Probe*>(context);
    if (!probe->fired && percent > 0) {
      probe->fired = true;
      probe->thread = std::this_thread::get_id();
      if (probe->step) probe->step();
    }
    return probe->fired && probe->stop ? 1 : 0;
  }
};

// Passes every box on to the script and notes whether it was shown on the interface thread.
struct ThreadCheckedBox : IMessageBox {
  IMessageBox& inner;
  std::vector<bool> onGui;
  explicit ThreadCheckedBox(IMessageBox& box) : inner(box) {}
  int Show(const std::string& text, const std::string& caption, unsigned style) override {
    onGui.push_back(QThread::currentThread() == qApp->thread());
    return inner.Show(text, caption, style);
  }
};

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

class WorkerIoTest : public GuiTest {
 protected:
  void SetUp() override {
    GuiTest::SetUp();
    app->Plugins().SetMessageBox(&checked);
  }
  void TearDown() override {
    if (app) app->Plugins().SetProgressHook(nullptr, nullptr);
    GuiTest::TearDown();
  }

  // A picture large enough that its loader and saver report progress many times.
  std::string WriteBigBmp(const std::string& name) {
    CImgInf img;
    img.m_aryImg.push_back(testutil::DirectPlane(2048, 2048, 3));
    img.Renumber();
    const std::string path = dir / name;
    EXPECT_EQ(app->Plugins().Save(path, img, false, app->Plugins().FindBuiltinProcess(kBmpSaverId), 0, 0),
              PIRC_OK);
    return path;
  }
  void Watch(Probe& probe) { app->Plugins().SetProgressHook(&Probe::Hook, &probe); }

  // From the worker: lets the interface thread turn until it has ticked `n` more times; false
  // when it did not within a generous bound (it was blocked).
  bool WaitForTicks(int n) {
    const int start = ticks;
    const auto until = std::chrono::steady_clock::now() + 20s;
    while (ticks < start + n && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(1ms);
    return ticks >= start + n;
  }

  // What the interface thread saw while `run` had the plug-ins work: the worker's probe, whether
  // the event loop turned during the plug-in call, the status text, the highest bar value and
  // whether input was held back.
  struct Watched {
    Probe probe;
    bool turned = false;
    QString text;
    int bar = 0;
    bool held = false;
  };
  Watched RunWatched(const std::function<void()>& run) {
    Watched w;
    QTimer timer;
    timer.setInterval(0);
    QObject::connect(&timer, &QTimer::timeout, [&] {
      ++ticks;
      for (QLabel* label : window->statusBar()->findChildren<QLabel*>())
        if (label->isVisible() && label->text().startsWith(QStringLiteral("  "))) w.text = label->text();
      for (QProgressBar* bar : window->statusBar()->findChildren<QProgressBar*>())
        if (bar->isVisible()) w.bar = std::max(w.bar, bar->value());
      w.held = w.held || window->Progress()->IsRunning();
    });
    timer.start();
    w.probe.step = [&] { w.turned = WaitForTicks(5); };
    Watch(w.probe);
    run();
    timer.stop();
    app->Plugins().SetProgressHook(nullptr, nullptr);
    return w;
  }

  // The run ran its plug-in on a worker while the event loop turned, showed `text` with input
  // held back, and has ended its progress.
  void ExpectRanOnAWorker(const Watched& w, const QString& text) {
    ASSERT_TRUE(w.probe.fired);
    EXPECT_NE(w.probe.thread, std::this_thread::get_id()) << "the plug-in ran on the interface thread";
    EXPECT_TRUE(w.turned) << "the event loop stood still";
    EXPECT_EQ(w.text, text);
    EXPECT_TRUE(w.held);
    EXPECT_FALSE(window->Progress()->IsRunning());
  }

  // One message was shown: the path and the text of one of the codes, then `after`.
  void ExpectLoaderMessage(const std::string& path, const std::vector<int>& codes,
                           const std::string& after = "") {
    ASSERT_EQ(messages.shown.size(), 1u);
    bool known = false;
    for (int code : codes)
      known = known || messages.shown[0].text == path + "\n\n" + HostResultText(code) + after;
    EXPECT_TRUE(known) << messages.shown[0].text;
  }

  // A close asked for while the plug-in worked is carried out once it has stopped.
  void ExpectClosedOnlyIf(bool closed) {
    if (closed)
      EXPECT_TRUE(QTest::qWaitFor([&] { return !window->isVisible(); }, 10000));
    else
      EXPECT_TRUE(window->isVisible());
  }

  ThreadCheckedBox checked{messages};
  std::atomic<int> ticks{0};
};

TEST_F(WorkerIoTest, ALoadRunsOnAWorkerWhileTheEventLoopTurnsAndShowsItsProgress) {
  const std::string path = WriteBigBmp("big.bmp");
  CQuovoDoc* doc = nullptr;
  const Watched w = RunWatched([&] { doc = window->OpenPath(path); });
  ASSERT_NE(doc, nullptr);
  ExpectRanOnAWorker(w, QStringLiteral("  読み込み中：[big.bmp]"));
  EXPECT_GT(w.bar, 0);
  // Afterwards input is free again, the progress has gone and the picture is open.
  auto* ready = window->statusBar()->findChild<QLabel*>(QStringLiteral("readyLabel"));
  ASSERT_NE(ready, nullptr);
  EXPECT_FALSE(ready->isHidden());
  EXPECT_EQ(doc->m_imgInf.m_aryImg[0].m_nWidth, 2048);
  EXPECT_EQ(Titles().size(), 1u);
  EXPECT_TRUE(messages.shown.empty());
}

// Every load that ends without a picture opens nothing, and its message (and any box the
// loader shows while it runs) reaches the user on the interface thread.
TEST_F(WorkerIoTest, LoadsThatStopOrFailOpenNothingAndReportOnTheInterfaceThread) {
  const std::string big = WriteBigBmp("big.bmp");
  const std::string damaged = dir / "damaged.bmp";
  {
    std::string bytes = ReadAll(big);
    bytes.resize(bytes.size() / 3);  // the rows stop a third of the way
    std::ofstream(damaged, std::ios::binary) << bytes;
  }
  enum Action { kNone, kEscape, kClose };
  const struct {
    const char* name;
    std::string path;
    Action action;
    std::vector<int> codes;  // the message is that of one of these
  } cases[] = {
      {"escape", big, kEscape, {PIRC_CANCEL}},
      {"damaged", damaged, kNone, {PIRC_BROKEN, PIRC_FILE, PIRC_ERROR}},
      {"close", big, kClose, {PIRC_CANCEL}},  // last: the window closes
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    messages.shown.clear();
    checked.onGui.clear();
    // The loader's own box while it runs: its answer goes back to the worker.
    messages.answers = {MSG_ID_NO, MSG_ID_OK};
    int loaderAnswer = 0;
    Probe probe;
    probe.step = [&] {
      QvpWindow* owner = app->Plugins().MainWindow();
      loaderAnswer = owner->MessageBox(owner->context, "from the loader", "", QVP_MB_YESNO);
      if (c.action == kEscape) CallOnGuiThread([&] { QTest::keyClick(window->MdiArea(), Qt::Key_Escape); });
      if (c.action == kClose) CallOnGuiThread([&] { EXPECT_FALSE(window->close()); });
    };
    Watch(probe);
    EXPECT_EQ(window->OpenPath(c.path), nullptr);
    EXPECT_EQ(DocCount(), 0u);
    EXPECT_TRUE(Titles().empty());
    if (probe.fired) {
      EXPECT_EQ(loaderAnswer, MSG_ID_NO);
      ASSERT_EQ(messages.shown.size(), 2u);
      EXPECT_EQ(messages.shown[0].text, "from the loader");
      messages.shown.erase(messages.shown.begin());
    }
    ExpectLoaderMessage(c.path, c.codes);
    EXPECT_EQ(checked.onGui, std::vector<bool>(checked.onGui.size(), true));
    EXPECT_EQ(checked.onGui.size(), probe.fired ? 2u : 1u);
    EXPECT_FALSE(window->Progress()->IsRunning());
    // The close that stopped the load is carried out once the load has stopped.
    ExpectClosedOnlyIf(c.action == kClose);
  }
}

// Escape does not stop a save; closing the window does, and the file keeps its old bytes
// (the saver writes a temporary file that replaces it only on success).
TEST_F(WorkerIoTest, ClosingTheWindowStopsASaveAndLeavesTheOldFileWhileEscapeDoesNot) {
  const struct {
    const char* name;
    bool close;
  } cases[] = {{"escape", false}, {"close", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = WriteBigBmp(std::string(c.name) + ".bmp");
    const std::string before = ReadAll(path);
    ASSERT_NE(window->OpenPath(path), nullptr);
    ClickMenu(CMD_FLIP_H);
    CQuovoDoc* doc = window->ActiveDocument();
    ASSERT_TRUE(doc->IsModified());
    messages.shown.clear();
    // The stopped save's message, then the close asks about the changes: Cancel keeps it open.
    messages.answers = {MSG_ID_OK, MSG_ID_CANCEL};
    Probe probe;
    probe.step = [&] {
      if (c.close)
        CallOnGuiThread([&] { window->close(); });
      else
        CallOnGuiThread([&] { QTest::keyClick(window->MdiArea(), Qt::Key_Escape); });
    };
    Watch(probe);
    ClickMenu(CMD_FILE_SAVE);
    app->Plugins().SetProgressHook(nullptr, nullptr);
    ASSERT_TRUE(probe.fired);
    EXPECT_NE(probe.thread, std::this_thread::get_id());
    EXPECT_EQ(ReadAll(path) == before, c.close);
    EXPECT_EQ(doc->IsModified(), c.close);
    std::vector<std::string> strays;
    for (const std::string& name : dir.Entries())
      if (name != "escape.bmp" && name != "close.bmp" && name != "Quovo.ini") strays.push_back(name);
    EXPECT_TRUE(strays.empty()) << strays.front();
    if (c.close) {
      ASSERT_GE(messages.shown.size(), 1u);
      EXPECT_EQ(messages.shown[0].text, path + "\n\n" + HostResultText(PIRC_CANCEL));
      EXPECT_TRUE(QTest::qWaitFor([&] { return messages.shown.size() >= 2; }, 10000));
      ASSERT_EQ(messages.shown.size(), 2u);
      EXPECT_NE(messages.shown[1].text.find("への変更を保存しますか?"), std::string::npos);
      EXPECT_TRUE(window->isVisible());
    } else {
      EXPECT_TRUE(messages.shown.empty());
    }
    for (ChildFrame* f : window->Frames()) f->Document()->SetModifiedFlag(false);
    for (ChildFrame* f : window->Frames()) f->close();
    EXPECT_TRUE(Titles().empty());
  }
}

TEST_F(WorkerIoTest, AHandOverDuringALoadWaitsForItAndThenOpensItsFiles) {
  const std::string big = WriteBigBmp("big.bmp");
  const std::string small = WritePng("small.png");
  const HandoverBuild handover = BuildFilesOpenCommand({small}, dir.path());
  ASSERT_TRUE(handover.ok);
  Probe probe;
  probe.step = [&] {
    CallOnGuiThread([&] { window->HandleInstanceCommand(QString::fromStdString(handover.command)); });
    // The hand-over has not started a second load inside this one.
    CallOnGuiThread([&] { EXPECT_EQ(DocCount(), 0u); });
  };
  Watch(probe);
  ASSERT_NE(window->OpenPath(big), nullptr);
  ASSERT_TRUE(probe.fired);
  EXPECT_TRUE(QTest::qWaitFor([&] { return DocCount() == 2; }, 10000));
  const auto titles = Titles();
  ASSERT_EQ(titles.size(), 2u);
  EXPECT_TRUE(titles[0].startsWith(QStringLiteral("big.bmp")));
  EXPECT_TRUE(titles[1].startsWith(QStringLiteral("small.png")));
}

// The program's own message box asked from a worker: the box is made and shown modal on the
// interface thread, and the worker gets the button that closed it.
TEST_F(WorkerIoTest, AMessageBoxAskedFromAWorkerIsShownModalOnTheInterfaceThread) {
  QtMessageBox box([this] { return window.get(); });
  bool shownOnGui = false, modal = false;
  QTimer answer;
  answer.setInterval(10);
  QObject::connect(&answer, &QTimer::timeout, [&] {
    if (auto* shown = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
      shownOnGui = shown->thread() == qApp->thread();
      modal = shown->isModal();
      shown->button(QMessageBox::No)->click();
    }
  });
  answer.start();
  std::atomic<int> result{0};
  std::thread worker([&] { result = box.Show("続けますか？", "", MSG_YESNO | MSG_ICONQUESTION); });
  EXPECT_TRUE(QTest::qWaitFor([&] { return result != 0; }, 10000));
  worker.join();
  EXPECT_EQ(result, MSG_ID_NO);
  EXPECT_TRUE(shownOnGui);
  EXPECT_TRUE(modal);
}

// The palette window's bank files and the view background picture.
class WorkerFileTest : public WorkerIoTest {
 protected:
  // Answers the palette window's load and save modes: append, all banks.
  struct BankModes : QtPalDialogs {
    bool AskBankLoadMode(QWidget*, bool& replace) override {
      replace = false;
      return true;
    }
    bool AskBankSaveMode(QWidget*, bool& allBanks) override {
      allBanks = true;
      return true;
    }
  };

  void SetUp() override {
    WorkerIoTest::SetUp();
    window->Palette()->SetDialogs(&modes);
  }
  void TearDown() override {
    if (window) window->Palette()->SetDialogs(nullptr);
    WorkerIoTest::TearDown();
  }

  // A palette document in a frame of its own; the palette window follows it.
  CQuovoDoc& OpenPalette(const CImgInf& img) {
    CQuovoDoc* doc = app->Docs().PasteAsNew(img);
    EXPECT_NE(doc, nullptr);
    window->OpenFrame(*doc);
    window->Palette()->show();
    window->UpdateCommands();
    return *doc;
  }
  // A palette picture whose loader reports progress many times.
  std::string WriteBigPaletteBmp(const std::string& name) {
    const std::string path = dir / name;
    EXPECT_EQ(app->Plugins().Save(path, testutil::PaletteImage(2048, 2048, 256, 1, 1), false,
                                  app->Plugins().FindBuiltinProcess(kBmpSaverId), 0, 0),
              PIRC_OK);
    return path;
  }
  // A background picture in the environment options, as the options sheet's OK applies it.
  void ApplyBackgroundPicture(const std::string& path) {
    CEnvOpt edited = app->Options();
    edited.m_nBgType = ENV_BG_IMAGE;
    edited.m_strBgImgFile = path;
    app->ApplyOptions(edited);
  }

  BankModes modes;
};

TEST_F(WorkerFileTest, BankFilesAndTheBackgroundPictureAreReadAndWrittenOnAWorker) {
  const std::string bigPalette = WriteBigPaletteBmp("banks.bmp");
  const std::string bigPicture = WriteBigBmp("picture.bmp");
  const CImgInf twoBanks = testutil::PaletteImage(4, 4, 256, 2);
  const struct {
    const char* name;
    QString progressText;
    std::function<void()> run;
    std::function<void()> check;
  } cases[] = {
      {"bank load", QStringLiteral("  読み込み中：[banks.bmp]"),
       [&] {
         OpenPalette(testutil::PaletteImage(4, 4, 16));
         dialogs.openAnswers.push_back({bigPalette});
         ClickMenu(CMD_PAL_BANK_LOAD);
       },
       [&] {
         CQuovoDoc* doc = window->ActiveDocument();
         ASSERT_EQ(doc->m_imgInf.PalNum(), 2);
         EXPECT_EQ(doc->m_imgInf.Pal(1)->m_nColNum, 16);  // the document's colour count
         EXPECT_EQ(doc->m_imgInf.Pal(1)->m_pCol[7].g, testutil::Bank(256).m_pCol[7].g);
         EXPECT_EQ(window->Palette()->Panel().CurBank(), 1);
       }},
      {"bank save", QStringLiteral("  保存中：[saved.qvf]"),
       [&] {
         OpenPalette(twoBanks);
         dialogs.saveAnswers.push_back(dir / "saved.qvf");
         ClickMenu(CMD_PAL_BANK_SAVE);
       },
       [&] {
         CImgInf back;
         ASSERT_EQ(app->Plugins().Load(dir / "saved.qvf", back, false, -1), PIRC_OK);
         ASSERT_EQ(back.PalNum(), 2);
         EXPECT_EQ(back.Pal(1)->m_pCol[200].r, twoBanks.Pal(1)->m_pCol[200].r);
       }},
      {"background picture", QStringLiteral("  読み込み中：[picture.bmp]"),
       [&] { ApplyBackgroundPicture(bigPicture); },
       [&] {
         EXPECT_EQ(app->Options().m_nBgType, ENV_BG_IMAGE);
         EXPECT_EQ(app->Background().m_aryImg[0].m_nWidth, 2048);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    messages.shown.clear();
    const Watched w = RunWatched([&] { c.run(); });
    ExpectRanOnAWorker(w, c.progressText);
    EXPECT_TRUE(messages.shown.empty());
    c.check();
  }
}

// A bank load that is stopped or fails leaves the document and its history as they were and
// shows the loader's message, as it did on the interface thread.
TEST_F(WorkerFileTest, StoppedOrFailedBankLoadsChangeNothing) {
  const std::string big = WriteBigPaletteBmp("banks.bmp");
  const std::string damaged = dir / "damaged.bmp";
  {
    std::string bytes = ReadAll(big);
    bytes.resize(bytes.size() / 3);
    std::ofstream(damaged, std::ios::binary) << bytes;
  }
  const CImgInf original = testutil::PaletteImage(4, 4, 16, 3);
  CQuovoDoc& doc = OpenPalette(original);
  doc.SetModifiedFlag(false);
  enum Action { kNone, kEscape, kClose };
  const struct {
    const char* name;
    std::string path;
    Action action;
    std::vector<int> codes;
  } cases[] = {
      {"escape", big, kEscape, {PIRC_CANCEL}},
      {"damaged", damaged, kNone, {PIRC_BROKEN, PIRC_FILE, PIRC_ERROR}},
      {"close", big, kClose, {PIRC_CANCEL}},  // last: the window closes
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    messages.shown.clear();
    checked.onGui.clear();
    Probe probe;
    probe.step = [&] {
      if (c.action == kEscape) CallOnGuiThread([&] { QTest::keyClick(window->MdiArea(), Qt::Key_Escape); });
      if (c.action == kClose) CallOnGuiThread([&] { EXPECT_FALSE(window->close()); });
    };
    Watch(probe);
    dialogs.openAnswers.push_back({c.path});
    // Triggered without turning the event loop afterwards: the close that stopped the load
    // is carried out later and takes the document with it.
    window->UpdateCommands();
    MenuAction(CMD_PAL_BANK_LOAD)->trigger();
    app->Plugins().SetProgressHook(nullptr, nullptr);
    if (c.action != kNone) {
      EXPECT_TRUE(probe.fired);
    }
    EXPECT_TRUE(testutil::SameContent(doc.m_imgInf, original));
    EXPECT_FALSE(doc.m_histMng.CanUndo());
    EXPECT_FALSE(doc.IsModified());
    ExpectLoaderMessage(c.path, c.codes);
    EXPECT_EQ(checked.onGui, std::vector<bool>{true});
    EXPECT_FALSE(window->Progress()->IsRunning());
    ExpectClosedOnlyIf(c.action == kClose);
  }
}

// Closing the window stops a bank save: the old file keeps its bytes, no temporary file stays,
// the message is the saver's, and the window closes once the save has stopped.
TEST_F(WorkerFileTest, ClosingTheWindowStopsABankSaveAndLeavesTheOldFile) {
  const std::string path = dir / "banks.qvf";
  { std::ofstream(path, std::ios::binary) << "old bytes"; }
  CQuovoDoc& doc = OpenPalette(testutil::PaletteImage(4, 4, 256, 60));
  doc.SetModifiedFlag(false);
  Probe probe;
  probe.step = [&] { CallOnGuiThread([&] { EXPECT_FALSE(window->close()); }); };
  Watch(probe);
  dialogs.saveAnswers.push_back(path);
  ClickMenu(CMD_PAL_BANK_SAVE);
  app->Plugins().SetProgressHook(nullptr, nullptr);
  ASSERT_TRUE(probe.fired);
  EXPECT_NE(probe.thread, std::this_thread::get_id());
  EXPECT_EQ(ReadAll(path), "old bytes");
  std::vector<std::string> strays;
  for (const std::string& name : dir.Entries())
    if (name != "banks.qvf" && name != "Quovo.ini") strays.push_back(name);
  EXPECT_TRUE(strays.empty()) << strays.front();
  ASSERT_EQ(messages.shown.size(), 1u);
  EXPECT_EQ(messages.shown[0].text, path + "\n\n" + HostResultText(PIRC_CANCEL));
  EXPECT_TRUE(QTest::qWaitFor([&] { return !window->isVisible(); }, 10000));
}

// A background picture that fails or is stopped gives the single colour and the same message
// as before; the background in use until then is not touched while the picture is read.
TEST_F(WorkerFileTest, AFailedOrStoppedBackgroundPictureFallsBackToOneColour) {
  const std::string big = WriteBigBmp("picture.bmp");
  const std::string damaged = dir / "damaged.bmp";
  {
    std::string bytes = ReadAll(big);
    bytes.resize(bytes.size() / 3);
    std::ofstream(damaged, std::ios::binary) << bytes;
  }
  const struct {
    const char* name;
    std::string path;
    bool close;
  } cases[] = {{"damaged", damaged, false}, {"close", big, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Tiles of 5 until the picture is in.
    CEnvOpt tiles = app->Options();
    tiles.m_nBgType = ENV_BG_TILE;
    tiles.m_nTileSize = 5;
    app->ApplyOptions(tiles);
    ASSERT_EQ(app->Background().m_aryImg[0].m_nWidth, 10);
    messages.shown.clear();
    int widthDuring = -1;
    Probe probe;
    probe.step = [&] {
      CallOnGuiThread([&] { widthDuring = app->Background().m_aryImg[0].m_nWidth; });
      if (c.close) CallOnGuiThread([&] { EXPECT_FALSE(window->close()); });
    };
    Watch(probe);
    ApplyBackgroundPicture(c.path);
    app->Plugins().SetProgressHook(nullptr, nullptr);
    if (c.close) {
      ASSERT_TRUE(probe.fired);
    }
    if (probe.fired) {
      EXPECT_EQ(widthDuring, 10);
    }
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text, "背景画像ファイル名：\n  " + c.path +
                                          "\n\n背景画像の読み込みに失敗しました。\n単色背景に設定します。");
    EXPECT_EQ(app->Options().m_nBgType, ENV_BG_MONO);
    EXPECT_EQ(app->Background().m_aryImg[0].m_nWidth, 1);
    if (c.close) {
      EXPECT_TRUE(QTest::qWaitFor([&] { return !window->isVisible(); }, 10000));
    }
  }
}

// The image menu's complex composite and alpha load and the reduction sheet's fixed palette
// read their files through the loaders as well.
class WorkerReadTest : public WorkerFileTest {
 protected:
  enum Command { kComposite, kAlphaLoad, kFixedPalette };

  void SetUp() override {
    WorkerFileTest::SetUp();
    // Sixteen colours: four of the composite's target times these fit one bank.
    palettePath = dir / "palette.bmp";
    ASSERT_EQ(app->Plugins().Save(palettePath, testutil::PaletteImage(2048, 2048, 16), false,
                                  app->Plugins().FindBuiltinProcess(kBmpSaverId), 0, 0),
              PIRC_OK);
    picturePath = WriteBigBmp("picture.bmp");
  }

  // A copy of `path` cut to a third: the rows stop early and the loader fails.
  std::string Damaged(const std::string& path, const std::string& name) {
    std::string bytes = ReadAll(path);
    bytes.resize(bytes.size() / 3);
    std::ofstream(dir / name, std::ios::binary) << bytes;
    return dir / name;
  }

  // Reads `path` through `command` on a fresh target: a palette picture of four colours for the
  // composite, a direct picture with alpha for the alpha load, a sheet whose fixed palette
  // holds three colours (answered OK once the read is over). What was there before is kept in
  // `before` and `prmBefore`.
  void Read(Command command, const std::string& path) {
    dialogs.openAnswers.push_back({path});
    if (command == kFixedPalette) {
      prm = CColRdctPrm{};
      prm.m_nOutColNum = 256;
      prm.m_dwFlags |= CRF_FIXPAL;
      prm.m_nFixPalColNum = 3;
      for (int i = 0; i < 3; ++i) prm.m_aFixPal[i] = RGBA{uint8_t(10 * i), 20, 30, 255};
      prmBefore = prm;
      sheetOpenAfterRead = false;
      QTimer::singleShot(0, [this] {
        auto* sheet = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(sheet, nullptr);
        ASSERT_EQ(sheet->objectName(), QStringLiteral("colRdctSheet"));
        for (QPushButton* b : sheet->findChildren<QPushButton*>())
          if (b->text() == QStringLiteral("ファイルから取得(&F)")) b->click();
        sheetOpenAfterRead = sheet->isVisible();
        for (QPushButton* b : sheet->findChildren<QPushButton*>())
          if (b->text() == QStringLiteral("OK")) b->click();
      });
      EXPECT_EQ(EditColRdctSettings(window.get(), *app, prm, nullptr, 0, false), RDCTSHEET_OK);
      return;
    }
    before = command == kComposite ? testutil::PaletteImage(2048, 2048, 4)
                                   : testutil::DirectImage(64, 64, 1, true);
    doc = app->Docs().PasteAsNew(before);
    ASSERT_NE(doc, nullptr);
    window->OpenFrame(*doc);
    doc->SetModifiedFlag(false);
    AcceptDialog(command == kComposite ? QStringLiteral("compositeOptions")
                                       : QStringLiteral("alphaLoadDialog"));
    // Triggered without turning the event loop afterwards: a close that stopped the read is
    // carried out later and takes the document with it.
    window->UpdateCommands();
    MenuAction(command == kComposite ? CMD_COMPLEX_COMPOSITE : CMD_ALPHA_LOAD)->trigger();
  }
  // The target is as it was before the read: content, history and modified flag, or the
  // sheet's fixed palette.
  void ExpectUnchanged(Command command) {
    if (command == kFixedPalette) {
      EXPECT_TRUE(sheetOpenAfterRead);
      EXPECT_EQ(prm.m_nFixPalColNum, prmBefore.m_nFixPalColNum);
      EXPECT_TRUE(
          std::equal(std::begin(prm.m_aFixPal), std::end(prm.m_aFixPal), std::begin(prmBefore.m_aFixPal)));
      return;
    }
    EXPECT_TRUE(testutil::SameContent(doc->m_imgInf, before));
    EXPECT_FALSE(doc->m_histMng.CanUndo());
    EXPECT_FALSE(doc->IsModified());
  }

  std::string palettePath, picturePath;
  CQuovoDoc* doc = nullptr;
  CImgInf before;
  CColRdctPrm prm, prmBefore;
  bool sheetOpenAfterRead = false;
};

TEST_F(WorkerReadTest, CompositeAlphaLoadAndFixedPaletteReadTheirFilesOnAWorker) {
  const struct {
    const char* name;
    Command command;
    std::string path;
    QString progressText;
    std::function<void()> check;
  } cases[] = {
      {"composite", kComposite, palettePath, QStringLiteral("  読み込み中：[palette.bmp]"),
       [&] {
         ASSERT_EQ(doc->m_imgInf.PalNum(), 2);
         EXPECT_TRUE(doc->m_histMng.CanUndo());
         EXPECT_TRUE(doc->IsModified());
         EXPECT_EQ(window->ActiveDocument(), doc);
       }},
      {"alpha load", kAlphaLoad, picturePath, QStringLiteral("  読み込み中：[picture.bmp]"),
       [&] {
         CImgInf src;
         ASSERT_EQ(app->Plugins().Load(picturePath, src, false, -1), PIRC_OK);
         testutil::FakeDoc expected;
         expected.img = before;
         const AlphaLoadChoice& chosen = app->ImageOps().alphaLoad;
         ASSERT_EQ(ImageDocOps(expected, expected.hist).AlphaLoad(src, chosen.channel, chosen.tile),
                   IMGRC_OK);
         EXPECT_TRUE(testutil::SameContent(doc->m_imgInf, expected.img));
         EXPECT_FALSE(testutil::SameContent(doc->m_imgInf, before));
         EXPECT_TRUE(doc->m_histMng.CanUndo());
       }},
      {"fixed palette", kFixedPalette, palettePath, QStringLiteral("  読み込み中：[palette.bmp]"),
       [&] {
         EXPECT_TRUE(sheetOpenAfterRead);
         EXPECT_EQ(prm.m_nFixPalColNum, 16);
         const CPalDatIf bank = testutil::Bank(16);
         EXPECT_EQ(prm.m_aFixPal[7].g, bank.m_pCol[7].g);
         EXPECT_EQ(prm.m_aFixPal[15].b, bank.m_pCol[15].b);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    messages.shown.clear();
    const Watched w = RunWatched([&] { Read(c.command, c.path); });
    ExpectRanOnAWorker(w, c.progressText);
    EXPECT_TRUE(messages.shown.empty()) << messages.shown.front().text;
    c.check();
  }
}

// A read that is stopped or fails changes nothing and shows the same message as it did on the
// interface thread. Escape does not stop these reads (they never did: their loaders run without
// options), nor does it close the sheet; closing the window stops them.
TEST_F(WorkerReadTest, StoppedOrFailedReadsChangeNothing) {
  const std::string damagedPalette = Damaged(palettePath, "damaged-palette.bmp");
  const std::string damagedPicture = Damaged(picturePath, "damaged-picture.bmp");
  const std::string nothingComposed = "\n\n\n合成は行われませんでした。";
  const std::vector<int> broken = {PIRC_BROKEN, PIRC_FILE, PIRC_ERROR};
  enum Action { kNone, kStop, kClose };
  const struct {
    const char* name;
    Command command;
    std::string path;
    Action action;
    std::vector<int> codes;  // the message is that of one of these
    std::string after;       // what follows the loader's message
  } cases[] = {
      {"composite stopped", kComposite, palettePath, kStop, {PIRC_CANCEL}, nothingComposed},
      {"composite damaged", kComposite, damagedPalette, kNone, broken, nothingComposed},
      {"alpha stopped", kAlphaLoad, picturePath, kStop, {PIRC_CANCEL}, ""},
      {"alpha damaged", kAlphaLoad, damagedPicture, kNone, broken, ""},
      {"fixed palette stopped", kFixedPalette, palettePath, kStop, {PIRC_CANCEL}, ""},
      {"fixed palette damaged", kFixedPalette, damagedPalette, kNone, broken, ""},
      {"composite close", kComposite, palettePath, kClose, {PIRC_CANCEL}, nothingComposed},  // last
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    messages.shown.clear();
    checked.onGui.clear();
    Probe probe;
    // Escape first: it is held back from the main window and stops nothing.
    probe.step = [&] {
      CallOnGuiThread([&] { QTest::keyClick(window->MdiArea(), Qt::Key_Escape); });
      if (c.action == kClose) CallOnGuiThread([&] { EXPECT_FALSE(window->close()); });
    };
    probe.stop = c.action == kStop;
    Watch(probe);
    Read(c.command, c.path);
    app->Plugins().SetProgressHook(nullptr, nullptr);
    if (c.action != kNone) {
      EXPECT_TRUE(probe.fired);
    }
    ExpectUnchanged(c.command);
    ExpectLoaderMessage(c.path, c.codes, c.after);
    EXPECT_EQ(checked.onGui, std::vector<bool>(checked.onGui.size(), true));
    EXPECT_FALSE(window->Progress()->IsRunning());
    ExpectClosedOnlyIf(c.action == kClose);
  }
}

}  // namespace
