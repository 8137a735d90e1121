// The batch dialogs: a run from the setup dialog against quovo-cli with the same settings file,
// stopping a run, the batch list (result cells, the limit, order, the save question), the
// setup dialog's controls and refusals, and the batch commands of the main window.
#include <sys/wait.h>

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>
#include <QTreeWidget>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <map>
#include <thread>

#include "app/batch/batch_file_dialogs.h"
#include "app/batch/batch_list_dialog.h"
#include "app/batch/batch_progress_dialog.h"
#include "app/batch/batch_setup_dialog.h"
#include "app/batch/cnv_cmd_dialogs.h"
#include "app/gui_fixture.h"
#include "batch/bat_cnv_prm.h"
#include "batch/batch_list.h"
#include "batch/batch_runner.h"
#include "batch/cnv_cmd.h"
#include "batch/file_size_limit.h"
#include "platform/message_box.h"
#include "reduce/col_rdct_prm.h"
#include "shell/command_ids.h"
#include "support/test_files.h"

namespace fs = std::filesystem;

namespace {

// File and folder questions answered from a script; an empty answer is Cancel.
class ScriptedBatchFiles : public IBatchFileDialogs {
 public:
  std::deque<std::string> folders, saves;
  std::deque<std::vector<std::string>> opens;
  std::vector<std::string> prompts;
  std::vector<BatchFileQuestion> questions;

  bool AskFolder(QWidget*, const std::string& prompt, std::string& folder) override {
    prompts.push_back(prompt);
    return Take(folders, folder);
  }
  bool AskOpenFiles(QWidget*, const BatchFileQuestion& q, bool, std::vector<std::string>& paths) override {
    questions.push_back(q);
    if (opens.empty()) return false;
    paths = opens.front();
    opens.pop_front();
    return !paths.empty();
  }
  bool AskSaveFile(QWidget*, const BatchFileQuestion& q, std::string& path) override {
    questions.push_back(q);
    return Take(saves, path);
  }

 private:
  static bool Take(std::deque<std::string>& answers, std::string& out) {
    if (answers.empty()) return false;
    out = answers.front();
    answers.pop_front();
    return !out.empty();
  }
};

// Every regular file under a folder, by relative path, with its bytes.
std::map<std::string, std::vector<uint8_t>> Tree(const std::string& root) {
  std::map<std::string, std::vector<uint8_t>> files;
  if (!fs::is_directory(root)) return files;
  for (const auto& e : fs::recursive_directory_iterator(root))
    if (e.is_regular_file())
      files[fs::relative(e.path(), root).string()] = testutil::ReadFile(e.path().string());
  return files;
}

std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// quovo-cli with a settings store of its own under `config`.
int RunCli(const std::string& config, const std::string& args) {
  const std::string cmd = "XDG_CONFIG_HOME='" + config + "' " + std::string(QUOVEX_BIN_DIR) + "/quovo-cli " +
                          args + " >/dev/null 2>&1";
  const int st = std::system(cmd.c_str());
  return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
}

QPushButton* ButtonNamed(QWidget& parent, const QString& text) {
  for (QPushButton* b : parent.findChildren<QPushButton*>())
    if (b->text() == text) return b;
  return nullptr;
}

class BatchDialogTest : public GuiTest {
 protected:
  CnvCmdEnv Env() {
    CnvCmdEnv env;
    env.app = &app->Store();
    env.currentRdct = &app->Reduction();
    env.io = &app->Plugins();
    env.plugins = &app->Plugins();
    return env;
  }
  // A w x h picture of the seed saved as PNG at `path` (folders made as needed).
  void Picture(const std::string& path, int w, int h, int seed) {
    fs::create_directories(fs::path(path).parent_path());
    CImgInf img;
    img.m_aryImg.push_back(testutil::DirectPlane(w, h, seed));
    img.Renumber();
    ASSERT_EQ(app->Plugins().Save(path, img, false, app->Plugins().FindBuiltinProcess(0x7FFF000D), 0, 0),
              PIRC_OK);
  }
  // The entry of a file-type list whose patterns include `pattern`.
  int FilterItem(int kind, const std::string& pattern) {
    CFltrInfList list(app->Plugins());
    list.Build(kind, nullptr, 0, 0);
    for (int i = 0; i < list.Count(); ++i)
      if (list.GetItem(i)->ID >= 0 && list.GetItem(i)->patterns.find(pattern) != std::string::npos) return i;
    return -1;
  }
  // A batch over `in` into `out` with PNG in and BMP out.
  void Fill(BatCnvPrm& prm, int type, const std::string& in, const std::string& out) {
    prm.SetType(type);
    prm.m_pCmd->LoadAppDefault();
    CFltrInfList loaders(app->Plugins()), savers(app->Plugins());
    loaders.Build(kKindLoad, nullptr, 0, 0);
    savers.Build(kKindSave, nullptr, 0, 0);
    const FltrInf* l = loaders.GetItem(FilterItem(kKindLoad, "*.png"));
    const FltrInf* s = savers.GetItem(FilterItem(kKindSave, "*.bmp"));
    ASSERT_TRUE(l && s);
    prm.m_nInFltrID = l->ID;
    prm.m_strInFltrName = l->FltrName;
    prm.m_nOutFltrID = s->ID;
    prm.m_strOutFltrName = s->FltrName;
    prm.m_strInFolder = in;
    prm.m_strOutFolder = out;
    prm.ResolveFilters(app->Plugins());
  }
  // Three pictures of 24 x 16 in `in`.
  void ThreePictures(const std::string& in) {
    for (int i = 0; i < 3; ++i) Picture(in + "/p" + std::to_string(i) + ".png", 24, 16, i * 5);
  }

  ScriptedBatchFiles files;
};

// A run started from the setup dialog writes what quovo-cli writes from the settings file the
// dialog saved: the same output files, byte for byte, and the same log file. The log box
// shows every line of the log file, in order.
TEST_F(BatchDialogTest, DialogRunMatchesTheCommandLineRunOfTheSameSettingsFile) {
  const int types[] = {CNVCMD_FILE_FORMAT, CNVCMD_COL_RDCT, CNVCMD_SCALING, CNVCMD_FLIP_H};
  const std::string in = dir / "in", out = dir / "out", log = dir / "run.txt";
  Picture(in + "/a.png", 20, 12, 1);
  Picture(in + "/b.png", 7, 30, 2);
  Picture(in + "/sub/c.png", 16, 16, 3);
  testutil::WriteFile(in + "/broken.png", std::vector<uint8_t>{'n', 'o', 't', ' ', 'p', 'n', 'g'});
  for (int type : types) {
    SCOPED_TRACE(CnvCmdName(type));
    fs::remove_all(out);
    fs::remove(log);
    messages.shown.clear();
    BatCnvPrm prm(Env());
    BatchSetupDialog setup(*app, prm, window.get(), &files);
    setup.CommandList()->setCurrentIndex(type);
    setup.InputFolder()->setText(QString::fromStdString(in));
    setup.OutputFolder()->setText(QString::fromStdString(out));
    setup.SubFolders()->setChecked(true);
    setup.InputFilters()->setCurrentIndex(FilterItem(kKindLoad, "*.png"));
    setup.OutputFilters()->setCurrentIndex(FilterItem(kKindSave, "*.bmp"));
    setup.LogEnabled()->setChecked(true);
    setup.LogFile()->setText(QString::fromStdString(log));
    const std::string bcs = dir / ("t" + std::to_string(type) + ".bcs");
    files.saves.push_back(bcs);
    setup.SaveSettings();
    ASSERT_TRUE(fs::exists(bcs));
    setup.accept();
    ASSERT_EQ(setup.result(), QDialog::Accepted);

    QString shownLog, errorCount;
    BatchProgressDialog::Options options;
    const BatchRunResult r = RunBatch(window.get(), *app, prm, options, [&](BatchProgressDialog& dlg) {
      QObject::connect(&dlg, &BatchProgressDialog::runEnded, &dlg, [&] {
        shownLog = dlg.LogText();
        errorCount = dlg.ErrorCountText();
        EXPECT_EQ(dlg.Button()->text(), QStringLiteral("閉じる"));
        QTimer::singleShot(0, dlg.Button(), [&dlg] { QTest::mouseClick(dlg.Button(), Qt::LeftButton); });
      });
    });
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.total, 4);
    EXPECT_EQ(r.errors, 1);  // the broken file
    EXPECT_EQ(errorCount, QStringLiteral("1"));
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text, r.resultText);

    const auto guiOutputs = Tree(out);
    const std::string guiLog = ReadText(log);
    EXPECT_EQ(guiOutputs.size(), 3u);
    EXPECT_TRUE(guiOutputs.count("sub/c.bmp"));
    QString expectedBox =
        QString::fromStdString(guiLog).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    expectedBox.chop(1);
    EXPECT_EQ(shownLog, expectedBox);

    fs::remove_all(out);
    fs::remove(log);
    ASSERT_EQ(RunCli(dir / "cli-config", "batch -q " + bcs), 1);  // 1: finished with errors
    EXPECT_EQ(Tree(out), guiOutputs);
    EXPECT_EQ(ReadText(log), guiLog);
  }
}

// "中止" stops the run where it is: the file in hand is not written (or written whole), no
// later file is started, and no partial or temporary file is left in the output folder.
TEST_F(BatchDialogTest, AbortStopsAfterTheCurrentStepAndLeavesNoPartialOutput) {
  struct Case {
    const char* stopAt;  // the second line starting with this holds the run until "中止" is clicked
  } cases[] = {{"[読込]"}, {"[スケーリング]"}, {"[保存]"}};
  const std::string in = dir / "in";
  ThreePictures(in);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stopAt);
    const std::string out = dir / "out";
    fs::remove_all(out);
    messages.shown.clear();
    BatCnvPrm prm(Env());
    Fill(prm, CNVCMD_SCALING, in, out);
    BatchProgressDialog dlg(*app, prm, {}, window.get());
    std::atomic<bool> clicked{false};
    int seenWorker = 0, seenUi = 0;
    const std::string stopAt = c.stopAt;
    dlg.SetWorkerLogHook([&](const std::string& line) {
      if (line.rfind(stopAt, 0) != 0 || ++seenWorker != 2) return;
      for (int i = 0; i < 1000 && !clicked.load(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    });
    QObject::connect(&dlg, &BatchProgressDialog::lineLogged, &dlg, [&](const QString& line) {
      if (!line.startsWith(QString::fromStdString(stopAt)) || ++seenUi != 2) return;
      QTest::mouseClick(dlg.Button(), Qt::LeftButton);
      EXPECT_FALSE(dlg.Button()->isEnabled());
      clicked.store(true);
    });
    dlg.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return dlg.IsDone(); }, 20000));
    ASSERT_TRUE(clicked.load());
    const BatchRunResult& r = dlg.Result();
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.aborted);
    EXPECT_EQ(r.resultText, "ユーザーによりキャンセルされました");
    EXPECT_EQ(r.processed, 2);
    // Only the first file's output, complete.
    const auto outputs = Tree(out);
    ASSERT_EQ(outputs.size(), 1u);
    CImgInf first;
    EXPECT_EQ(app->Plugins().Load(out + "/" + outputs.begin()->first, first, false, -1), PIRC_OK);
    EXPECT_TRUE(dlg.LogText().endsWith(QStringLiteral("ユーザーによりキャンセルされました")));
    // Outside a list the result is also shown in a message box, and the button then closes.
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text, r.resultText);
    QTest::mouseClick(dlg.Button(), Qt::LeftButton);
    EXPECT_FALSE(dlg.isVisible());
  }
}

// Escape (or the window's close button) during a run asks it to stop instead of closing the
// dialog under the running worker.
TEST_F(BatchDialogTest, EscapeDuringARunStopsItAndTheDialogWaitsForTheEnd) {
  const std::string in = dir / "in", out = dir / "out";
  ThreePictures(in);
  BatCnvPrm prm(Env());
  Fill(prm, CNVCMD_FLIP_V, in, out);
  BatchProgressDialog dlg(*app, prm, {}, window.get());
  std::atomic<bool> pressed{false};
  bool visibleAfterEscape = false;
  dlg.SetWorkerLogHook([&](const std::string& line) {
    if (line.rfind("[読込]", 0) != 0) return;
    for (int i = 0; i < 1000 && !pressed.load(); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
  });
  QObject::connect(&dlg, &BatchProgressDialog::lineLogged, &dlg, [&](const QString& line) {
    if (!line.startsWith(QStringLiteral("[読込]")) || pressed.load()) return;
    QTest::keyClick(&dlg, Qt::Key_Escape);
    visibleAfterEscape = dlg.isVisible();
    pressed.store(true);
  });
  dlg.show();
  ASSERT_TRUE(QTest::qWaitFor([&] { return dlg.IsDone(); }, 20000));
  EXPECT_TRUE(visibleAfterEscape);
  EXPECT_TRUE(dlg.Result().aborted);
  EXPECT_TRUE(Tree(out).empty());
}

// Rotation fills the uncovered corners of a direct-colour picture with the tool window's pen
// colour as it is when the run starts.
TEST_F(BatchDialogTest, RotationFillsWithThePenColourOfTheRun) {
  const std::string in = dir / "in", out = dir / "out";
  Picture(in + "/a.png", 20, 12, 1);
  BatCnvPrm prm(Env());
  Fill(prm, CNVCMD_IMG_ROT, in, out);  // the default turn is 45 degrees, canvas enlarged
  app->Tools().pen = RGBA{200, 10, 20, 255};
  BatchProgressDialog dlg(*app, prm, {}, window.get());
  dlg.show();
  ASSERT_TRUE(QTest::qWaitFor([&] { return dlg.IsDone(); }, 20000));
  ASSERT_TRUE(dlg.Result().ok);
  CImgInf rotated;
  ASSERT_EQ(app->Plugins().Load(out + "/a.bmp", rotated, false, -1), PIRC_OK);
  ASSERT_GT(rotated.m_aryImg[0].m_nWidth, 20);
  const uint8_t* corner = rotated.m_aryImg[0].m_pData;
  EXPECT_EQ((std::vector<int>{corner[0], corner[1], corner[2]}), (std::vector<int>{200, 10, 20}));
}

// A dialog that goes while its run waits for the common-palette window (the program ending
// under it) stops the run instead of waiting for the interface thread forever.
TEST_F(BatchDialogTest, DestroyingTheDialogDuringThePaletteWindowStepEndsTheRun) {
  const std::string in = dir / "in";
  ThreePictures(in);
  BatCnvPrm prm(Env());
  Fill(prm, CNVCMD_COL_RDCT_COM_PAL_MAKE, in, "");
  int made = 0;
  BatchProgressDialog::Options options;
  options.palette = [&](const std::string&, const CImgInf&, std::string&) { return ++made > 0; };
  auto* dlg = new BatchProgressDialog(*app, prm, options, window.get());
  std::atomic<bool> deleting{false};
  dlg->SetWorkerLogHook([&](const std::string& line) {
    if (line.rfind("[共通パレットのウィンドウを作成]", 0) != 0) return;
    for (int i = 0; i < 1000 && !deleting.load(); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  });
  bool deleted = false;
  QObject::connect(dlg, &BatchProgressDialog::lineLogged, window.get(), [&](const QString& line) {
    if (!line.startsWith(QStringLiteral("[共通パレットのウィンドウを作成]"))) return;
    QTimer::singleShot(0, window.get(), [&] {
      deleting.store(true);
      delete dlg;
      deleted = true;
    });
  });
  dlg->show();
  ASSERT_TRUE(QTest::qWaitFor([&] { return deleted; }, 20000));
  QApplication::processEvents();
  EXPECT_EQ(made, 0);
}

// A list of three settings files whose second run is stopped: the first result cell holds its
// errors and file count, the second is filled, the third stays empty and its batch never ran.
// Every dialog after the first opens where the previous one was.
TEST_F(BatchDialogTest, ListStopsAtTheAbortedRunAndPlacesEachDialogWhereThePreviousWas) {
  const std::string in = dir / "in";
  ThreePictures(in);
  std::vector<std::string> bcs;
  for (int i = 0; i < 3; ++i) {
    BatCnvPrm prm(Env());
    Fill(prm, CNVCMD_FLIP_H, in, dir / ("out" + std::to_string(i)));
    bcs.push_back(dir / ("b" + std::to_string(i) + ".bcs"));
    ASSERT_TRUE(SaveBatchSettings(prm, bcs.back(), app->Plugins()));
  }
  BatchListDialog list(*app, window.get(), &files);
  list.AddFiles(bcs);
  ASSERT_EQ(list.List().Count(), 3);
  int opened = 0;
  std::atomic<bool> clicked{false};
  QPoint secondAt;
  list.SetProgressDialogHook([&](BatchProgressDialog& dlg) {
    const int n = ++opened;
    if (n == 1) {
      QObject::connect(&dlg, &BatchProgressDialog::lineLogged, &dlg,
                       [&dlg](const QString&) { dlg.move(37, 41); });
      return;
    }
    dlg.SetWorkerLogHook([&](const std::string& line) {
      if (line.rfind("[読込]", 0) != 0) return;
      for (int i = 0; i < 1000 && !clicked.load(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    });
    QObject::connect(&dlg, &BatchProgressDialog::lineLogged, &dlg, [&](const QString& line) {
      if (!line.startsWith(QStringLiteral("[読込]")) || clicked.load()) return;
      secondAt = dlg.pos();
      QTest::mouseClick(dlg.Button(), Qt::LeftButton);
      clicked.store(true);
    });
  });
  list.RunList();
  EXPECT_EQ(opened, 2);
  EXPECT_EQ(list.ResultText(0), QStringLiteral("0/3"));
  EXPECT_FALSE(list.ResultText(1).isEmpty());
  EXPECT_TRUE(list.ResultText(2).isEmpty());
  EXPECT_EQ(Tree(dir / "out0").size(), 3u);
  EXPECT_TRUE(Tree(dir / "out1").empty());
  EXPECT_FALSE(fs::exists(dir / "out2"));
  EXPECT_EQ(secondAt, QPoint(37, 41));
  // In list mode the dialogs close by themselves, without a message box.
  EXPECT_TRUE(messages.shown.empty());
}

// The list holds at most 512 entries: the 513th, whether in the same choice or a later one,
// shows the limit message and is not added.
TEST_F(BatchDialogTest, TheFiveHundredThirteenthEntryShowsTheLimitMessage) {
  BatchListDialog list(*app, window.get(), &files);
  std::vector<std::string> paths;
  for (int i = 0; i < 513; ++i) paths.push_back(dir / ("s" + std::to_string(i) + ".bcs"));
  files.opens.push_back(paths);
  QTest::mouseClick(ButtonNamed(list, QStringLiteral("ファイルを追加")), Qt::LeftButton);
  EXPECT_EQ(list.List().Count(), 512);
  EXPECT_EQ(list.Tree()->topLevelItemCount(), 512);
  ASSERT_EQ(messages.shown.size(), 1u);
  EXPECT_EQ(messages.shown[0].text, kBatchListFull);
  EXPECT_EQ(list.List().Files().back(), paths[511]);
  ASSERT_EQ(files.questions.size(), 1u);
  EXPECT_EQ(files.questions[0].defExt, "bcs");
  EXPECT_EQ(files.questions[0].filter, "*.bcs|*.bcs||");
  list.AddFiles({dir / "more.bcs"});
  EXPECT_EQ(list.List().Count(), 512);
  EXPECT_EQ(messages.shown.size(), 2u);
}

// The buttons of the list have room around their texts, the longest one too.
TEST_F(BatchDialogTest, ListButtonsLeaveRoomAroundTheirTexts) {
  BatchListDialog list(*app, window.get(), &files);
  list.show();
  QApplication::processEvents();
  for (const char* text : {"選択ファイルを削除", "ファイルを追加", "変換開始"}) {
    QPushButton* b = ButtonNamed(list, QString::fromUtf8(text));
    ASSERT_NE(b, nullptr);
    const int textWidth = b->fontMetrics().horizontalAdvance(b->text());
    EXPECT_GE(b->width() - textWidth, 2 * b->fontMetrics().height()) << text;
  }
}

// Batch settings and lists start in the folder "Batch" beside the per-user store, made when it
// is missing; afterwards each kind starts where a file of that kind was last chosen, and a
// cancelled question remembers nothing.
TEST_F(BatchDialogTest, SettingsAndListQuestionsStartInTheBatchFolderThenWhereTheirKindWasLastChosen) {
  const std::string batch = dir / "Batch";
  ASSERT_FALSE(fs::exists(batch));
  fs::create_directories(dir / "bcs-here");
  fs::create_directories(dir / "bcl-here");
  BatchListDialog list(*app, window.get(), &files);
  auto add = [&] { QTest::mouseClick(ButtonNamed(list, QStringLiteral("ファイルを追加")), Qt::LeftButton); };
  add();  // cancelled
  ASSERT_EQ(files.questions.size(), 1u);
  EXPECT_EQ(files.questions.back().folder, batch);
  EXPECT_TRUE(fs::is_directory(batch));
  files.opens.push_back({dir / "bcs-here/one.bcs"});
  add();
  EXPECT_EQ(files.questions.back().folder, batch);
  files.saves.push_back(dir / "bcl-here/list.bcl");
  EXPECT_TRUE(list.SaveList());
  EXPECT_EQ(files.questions.back().folder, batch);  // the lists have a folder of their own
  add();
  EXPECT_EQ(files.questions.back().folder, dir / "bcs-here");
  list.LoadList();
  EXPECT_EQ(files.questions.back().folder, dir / "bcl-here");
  EXPECT_EQ(app->Profile().GetString("Settings", "BcsDlgFolder", ""), dir / "bcs-here");
  EXPECT_EQ(app->Profile().GetString("Settings", "BclDlgFolder", ""), dir / "bcl-here");

  // The settings dialog's own load shares the folder of batch settings; a remembered folder
  // that has gone gives way to the "Batch" folder.
  BatCnvPrm prm(Env());
  BatchSetupDialog setup(*app, prm, window.get(), &files);
  setup.LoadSettings();
  EXPECT_EQ(files.questions.back().folder, dir / "bcs-here");
  fs::remove_all(dir / "bcs-here");
  setup.LoadSettings();
  EXPECT_EQ(files.questions.back().folder, batch);
}

// Moving rows (what a drop does) reorders the list and marks it changed; saving and loading
// a list keeps the order and clears the mark; the close question saves first on yes and
// stays open when that save does not happen.
TEST_F(BatchDialogTest, ListOrderFilesAndTheSaveChangesQuestion) {
  BatchListDialog list(*app, window.get(), &files);
  const std::vector<std::string> paths = {dir / "a.bcs", dir / "b.bcs", dir / "c.bcs"};
  list.AddFiles(paths);
  QTreeWidget* tree = list.Tree();
  EXPECT_EQ(tree->topLevelItem(1)->text(BatchListDialog::kColName), QStringLiteral("b.bcs"));
  EXPECT_EQ(tree->topLevelItem(1)->text(BatchListDialog::kColPath), QString::fromStdString(paths[1]));
  QTreeWidgetItem* moved = tree->takeTopLevelItem(2);
  tree->insertTopLevelItem(0, moved);
  const std::vector<std::string> reordered = {paths[2], paths[0], paths[1]};
  ASSERT_TRUE(QTest::qWaitFor([&] { return list.List().Files() == reordered; }, 5000));
  EXPECT_TRUE(list.IsChanged());

  const std::string bcl = dir / "list.bcl";
  files.saves.push_back(bcl);
  ASSERT_TRUE(list.SaveList());
  EXPECT_FALSE(list.IsChanged());
  tree->setCurrentItem(tree->topLevelItem(0));
  tree->topLevelItem(0)->setSelected(true);
  list.RemoveSelected();
  EXPECT_EQ(list.List().Files(), (std::vector<std::string>{paths[0], paths[1]}));
  files.opens.push_back({bcl});
  ASSERT_TRUE(list.LoadList());
  EXPECT_EQ(list.List().Files(), (std::vector<std::string>{paths[2], paths[0], paths[1]}));
  EXPECT_FALSE(list.IsChanged());
  files.opens.push_back({dir / "missing.bcl"});
  EXPECT_FALSE(list.LoadList());
  ASSERT_FALSE(messages.shown.empty());
  EXPECT_EQ(messages.shown.back().text, dir / "missing.bcl" + "\n\n読込に失敗しました。");
  EXPECT_EQ(list.List().Count(), 3);

  // Changed, "yes", and the save dialog cancelled: the dialog stays.
  list.show();
  list.RemoveAll();
  messages.shown.clear();
  messages.answers = {MSG_ID_YES};
  files.saves.push_back("");
  QTest::mouseClick(ButtonNamed(list, QStringLiteral("終了")), Qt::LeftButton);
  ASSERT_EQ(messages.shown.size(), 1u);
  EXPECT_EQ(messages.shown[0].text, "リストに変更があります。\nリストを保存しますか？");
  EXPECT_TRUE(list.isVisible());
  // "yes" and saved: closes, and the file holds the (empty) list.
  messages.answers = {MSG_ID_YES};
  files.saves.push_back(bcl);
  QTest::mouseClick(ButtonNamed(list, QStringLiteral("終了")), Qt::LeftButton);
  EXPECT_FALSE(list.isVisible());
  CBatchList reread;
  ASSERT_TRUE(reread.Load(bcl));
  EXPECT_EQ(reread.Count(), 0);
  // "no" closes without saving.
  list.show();
  list.AddFiles({paths[0]});
  messages.answers = {MSG_ID_NO};
  list.reject();
  EXPECT_FALSE(list.isVisible());
  ASSERT_TRUE(reread.Load(bcl));
  EXPECT_EQ(reread.Count(), 0);
}

// The setup dialog's controls follow the command: the settings button only for commands with
// settings, the output group off for building a common palette, the description of the
// command's parameters; the folder prompts; loading a settings file refreshes every control.
TEST_F(BatchDialogTest, SetupControlsFollowTheCommandAndALoadedSettingsFile) {
  BatCnvPrm prm(Env());
  BatchSetupDialog setup(*app, prm, window.get(), &files);
  EXPECT_EQ(setup.windowTitle(), QStringLiteral("一括変換"));
  ASSERT_EQ(setup.CommandList()->count(), kCnvCmdTypeCount);
  EXPECT_EQ(setup.CommandList()->currentIndex(), CNVCMD_COL_RDCT);
  struct Case {
    int type;
    bool settings, output;
  } cases[] = {{CNVCMD_FILE_FORMAT, false, true},
               {CNVCMD_COL_RDCT, true, true},
               {CNVCMD_COL_RDCT_COM_PAL_MAKE, true, false},
               {CNVCMD_SCALING, true, true},
               {CNVCMD_FLIP_H, false, true},
               {CNVCMD_CHROMA_KEY, true, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(CnvCmdName(c.type));
    setup.CommandList()->setCurrentIndex(c.type);
    ASSERT_EQ(prm.m_pCmd->Type(), c.type);
    EXPECT_EQ(setup.SettingsButton()->isEnabled(), c.settings);
    EXPECT_EQ(setup.OutputGroup()->isEnabled(), c.output);
    EXPECT_EQ(
        setup.Description()->toPlainText(),
        QString::fromStdString(prm.m_pCmd->GetText()).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
  }
  setup.LogEnabled()->setChecked(false);
  EXPECT_FALSE(setup.LogFile()->isEnabled());
  setup.LogEnabled()->setChecked(true);
  EXPECT_TRUE(setup.LogFile()->isEnabled());

  files.folders = {dir / "chosen-in", dir / "chosen-out"};
  std::vector<QPushButton*> browse;
  for (QPushButton* b : setup.findChildren<QPushButton*>())
    if (b->text() == QStringLiteral("参照...")) browse.push_back(b);
  ASSERT_EQ(browse.size(), 3u);
  setup.CommandList()->setCurrentIndex(CNVCMD_FLIP_V);
  QTest::mouseClick(browse[0], Qt::LeftButton);
  QTest::mouseClick(browse[1], Qt::LeftButton);
  EXPECT_EQ(files.prompts,
            (std::vector<std::string>{"入力フォルダを選択して下さい", "出力フォルダを選択して下さい"}));
  EXPECT_EQ(setup.InputFolder()->text().toStdString(), dir / "chosen-in");
  EXPECT_EQ(setup.OutputFolder()->text().toStdString(), dir / "chosen-out");

  // A batch file of another command and folders: every control takes its values.
  BatCnvPrm saved(Env());
  Fill(saved, CNVCMD_FLIP_H, dir / "from-file-in", dir / "from-file-out");
  saved.m_bErrorAbort = 1;
  saved.m_bLogOut = 1;
  saved.m_strLogFile = dir / "file.txt";
  ASSERT_TRUE(SaveBatchSettings(saved, dir / "saved.bcs", app->Plugins()));
  files.opens.push_back({dir / "saved.bcs"});
  setup.LoadSettings();
  EXPECT_EQ(setup.CommandList()->currentIndex(), CNVCMD_FLIP_H);
  EXPECT_EQ(setup.InputFolder()->text().toStdString(), dir / "from-file-in");
  EXPECT_EQ(setup.OutputFolder()->text().toStdString(), dir / "from-file-out");
  EXPECT_EQ(setup.OutputFilters()->currentIndex(), FilterItem(kKindSave, "*.bmp"));
  EXPECT_TRUE(setup.ErrorAbort()->isChecked());
  EXPECT_EQ(setup.LogFile()->text().toStdString(), dir / "file.txt");
  EXPECT_EQ(files.questions.back().defExt, "bcs");
  // Batch settings start in the folder "Batch" beside the per-user store, made for the dialog.
  EXPECT_EQ(files.questions.back().folder, dir / "Batch");

  // A file that cannot be read: the message, and the controls stay.
  files.opens.push_back({dir / "missing.bcs"});
  setup.LoadSettings();
  ASSERT_FALSE(messages.shown.empty());
  EXPECT_EQ(messages.shown.back().text, dir / "missing.bcs" + "\n\n読込に失敗しました。");
  EXPECT_EQ(setup.CommandList()->currentIndex(), CNVCMD_FLIP_H);
}

// With direct-colour reduction settings the common-palette and size-limited commands refuse to
// start (the dialog stays); the plain reduction accepts them.
TEST_F(BatchDialogTest, DirectColourSettingsAreRefusedForTheCommandsThatCannotUseThem) {
  app->Reduction().m_nOutColNum = kDirectColourCount;
  struct Case {
    int type;
    bool refused;
  } cases[] = {{CNVCMD_COL_RDCT, false},
               {CNVCMD_COL_RDCT_COM_PAL, true},
               {CNVCMD_COL_RDCT_COM_PAL_MAKE, true},
               {CNVCMD_COL_RDCT_FILE_SIZE, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(CnvCmdName(c.type));
    messages.shown.clear();
    BatCnvPrm prm(Env());
    BatchSetupDialog setup(*app, prm, window.get(), &files);
    setup.CommandList()->setCurrentIndex(c.type);
    setup.show();
    // A refusal opens the command's settings (the reduction sheet, or the size-limit dialog of
    // the size-limited reduction): answered with Cancel.
    int sheets = 0;
    QTimer answer;
    answer.setInterval(10);
    QObject::connect(&answer, &QTimer::timeout, [&] {
      auto* sheet = qobject_cast<QDialog*>(QApplication::activeModalWidget());
      if (sheet && (sheet->objectName() == QStringLiteral("colRdctSheet") ||
                    sheet->objectName() == QStringLiteral("fileSizeLimitSettings"))) {
        ++sheets;
        sheet->reject();
      }
    });
    answer.start();
    setup.accept();
    answer.stop();
    EXPECT_EQ(setup.isVisible(), c.refused);
    EXPECT_EQ(sheets, c.refused ? 1 : 0);
    if (c.refused) {
      ASSERT_EQ(messages.shown.size(), 1u);
      EXPECT_EQ(messages.shown[0].text, std::string("「") + CnvCmdName(c.type) +
                                            "」では、減色設定で「ダイレクトカラー減色」を指定できません。");
    } else {
      EXPECT_TRUE(messages.shown.empty());
      EXPECT_EQ(setup.result(), QDialog::Accepted);
      EXPECT_EQ(prm.m_nType, c.type);
    }
  }
}

// An output folder that is the input folder asks first: Cancel keeps the dialog open, "No"
// runs without replacing any original (each such file is an error), "Yes" replaces each input
// with its own result. A settings file is never saved over one of the pictures.
TEST_F(BatchDialogTest, ConvertingInPlaceAsksFirstAndNeverReplacesWithoutConsent) {
  const struct {
    int answer;
    bool accepted, replaced;
  } cases[] = {{MSG_ID_CANCEL, false, false}, {MSG_ID_NO, true, false}, {MSG_ID_YES, true, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.answer);
    const std::string in = dir / ("in" + std::to_string(c.answer));
    ThreePictures(in);
    const auto before = Tree(in);
    messages.shown.clear();
    messages.answers = {c.answer};
    BatCnvPrm prm(Env());
    BatchSetupDialog setup(*app, prm, window.get(), &files);
    setup.CommandList()->setCurrentIndex(CNVCMD_FLIP_H);
    setup.InputFolder()->setText(QString::fromStdString(in));
    setup.OutputFolder()->setText(QString::fromStdString(in + "/"));
    setup.InputFilters()->setCurrentIndex(FilterItem(kKindLoad, "*.png"));
    setup.OutputFilters()->setCurrentIndex(FilterItem(kKindSave, "*.png"));
    setup.show();
    setup.accept();
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text, kReplaceInputsQuestion);
    EXPECT_EQ(setup.result() == QDialog::Accepted, c.accepted);
    if (!c.accepted) {
      EXPECT_TRUE(setup.isVisible());
      continue;
    }
    EXPECT_EQ(setup.ReplaceInputs(), c.replaced);
    BatchProgressDialog::Options options;
    options.replaceInputs = setup.ReplaceInputs();
    QString shownLog;
    const BatchRunResult r = RunBatch(window.get(), *app, prm, options, [&](BatchProgressDialog& dlg) {
      QObject::connect(&dlg, &BatchProgressDialog::runEnded, &dlg, [&] {
        shownLog = dlg.LogText();
        QTimer::singleShot(0, dlg.Button(), [&dlg] { QTest::mouseClick(dlg.Button(), Qt::LeftButton); });
      });
    });
    EXPECT_EQ(r.errors, c.replaced ? 0 : 3) << shownLog.toStdString();
    const auto after = Tree(in);
    ASSERT_EQ(after.size(), before.size()) << "no file added or left behind";
    for (const auto& [name, bytes] : before) EXPECT_EQ(after.at(name) == bytes, !c.replaced) << name;
  }

  const std::string picture = dir / "in7/p0.png";
  const auto bytes = testutil::ReadFile(picture);
  messages.shown.clear();
  BatCnvPrm prm(Env());
  BatchSetupDialog setup(*app, prm, window.get(), &files);
  files.saves.push_back(picture);
  setup.SaveSettings();
  ASSERT_EQ(messages.shown.size(), 1u);
  EXPECT_EQ(messages.shown[0].text, picture + "\n\n設定ファイルではないファイルには上書きできません");
  EXPECT_EQ(testutil::ReadFile(picture), bytes);
}

// The batch commands of the File menu: while a batch dialog is open the commands are off and
// a second one does nothing (no batch inside a batch); building a common palette opens it as
// a document titled with a counter that goes on from run to run.
TEST_F(BatchDialogTest, MenuBatchIsNotReenteredAndCommonPalettesOpenAsNumberedDocuments) {
  const std::string in = dir / "in";
  ThreePictures(in);
  const int loader = FilterItem(kKindLoad, "*.png");
  for (int run = 1; run <= 2; ++run) {
    bool checkedNesting = false;
    QTimer driver;
    driver.setInterval(20);
    QObject::connect(&driver, &QTimer::timeout, [&] {
      QWidget* modal = QApplication::activeModalWidget();
      if (auto* setup = qobject_cast<BatchSetupDialog*>(modal)) {
        window->UpdateCommands();
        EXPECT_FALSE(window->Actions().Action(CMD_BATCH)->isEnabled());
        EXPECT_FALSE(window->Actions().Action(CMD_BATCH_LIST)->isEnabled());
        window->RunCommand(CMD_BATCH);
        window->RunCommand(CMD_BATCH_LIST);
        EXPECT_EQ(QApplication::activeModalWidget(), setup);
        checkedNesting = true;
        setup->CommandList()->setCurrentIndex(CNVCMD_COL_RDCT_COM_PAL_MAKE);
        setup->InputFolder()->setText(QString::fromStdString(in));
        setup->InputFilters()->setCurrentIndex(loader);
        setup->LogEnabled()->setChecked(false);
        setup->accept();
      } else if (auto* progress = qobject_cast<BatchProgressDialog*>(modal)) {
        if (progress->IsDone()) QTest::mouseClick(progress->Button(), Qt::LeftButton);
      }
    });
    driver.start();
    ClickMenu(CMD_BATCH);
    driver.stop();
    EXPECT_TRUE(checkedNesting);
    window->UpdateCommands();
    EXPECT_TRUE(window->Actions().Action(CMD_BATCH)->isEnabled());
    const auto titles = Titles();
    ASSERT_EQ(titles.size(), size_t(run));
    // A new document that no file holds yet: marked as changed.
    EXPECT_TRUE(titles.back().startsWith(QStringLiteral("更新：共通パレット%1 ").arg(run)))
        << titles.back().toStdString();
    ASSERT_EQ(DocCount(), size_t(run));
    CQuovoDoc* doc = app->Docs().Documents().back().get();
    EXPECT_EQ(doc->m_imgInf.ImgNum(), 0);
    ASSERT_EQ(doc->m_imgInf.PalNum(), 1);
    EXPECT_EQ(doc->m_imgInf.Pal(0)->m_nColNum, app->Reduction().m_nOutColNum);
  }
}

// Opening a batch settings file (as the command line, a drop or the open dialog does) opens the
// setup dialog with that file's settings and no document; a batch list opens the list dialog
// with its entries; a settings file that cannot be read says so and opens nothing.
TEST_F(BatchDialogTest, OpeningBatchFilesOpensTheirDialogs) {
  const std::string in = dir / "in", out = dir / "out";
  ThreePictures(in);
  BatCnvPrm prm(Env());
  Fill(prm, CNVCMD_FLIP_H, in, out);
  const std::string bcs = dir / "flip.BCS";
  ASSERT_TRUE(SaveBatchSettings(prm, bcs, app->Plugins()));
  CBatchList list;
  ASSERT_TRUE(list.Add(bcs));
  const std::string bcl = dir / "list.bcl";
  ASSERT_TRUE(list.Save(bcl));
  const std::string missing = dir / "missing.bcs";

  QString shownFolder;
  int shownCommand = -1;
  std::vector<std::string> listed;
  QTimer driver;
  driver.setInterval(20);
  QObject::connect(&driver, &QTimer::timeout, [&] {
    QWidget* modal = QApplication::activeModalWidget();
    if (auto* setup = qobject_cast<BatchSetupDialog*>(modal)) {
      shownFolder = setup->InputFolder()->text();
      shownCommand = setup->CommandList()->currentIndex();
      setup->reject();
    } else if (auto* dlg = qobject_cast<BatchListDialog*>(modal)) {
      listed = dlg->List().Files();
      dlg->reject();
    }
  });
  driver.start();
  EXPECT_EQ(window->OpenPath(bcs), nullptr);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !shownFolder.isEmpty(); }, 10000));
  EXPECT_EQ(shownFolder.toStdString(), in);
  EXPECT_EQ(shownCommand, CNVCMD_FLIP_H);
  EXPECT_EQ(window->OpenPath(bcl), nullptr);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !listed.empty(); }, 10000));
  EXPECT_EQ(listed, std::vector<std::string>{fs::absolute(bcs).string()});
  messages.shown.clear();
  EXPECT_EQ(window->OpenPath(missing), nullptr);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !messages.shown.empty(); }, 10000));
  EXPECT_EQ(messages.shown.back().text, fs::absolute(missing).string() + "\n\n読込に失敗しました。");
  driver.stop();
  EXPECT_EQ(DocCount(), 0u);
  EXPECT_FALSE(fs::exists(out));
}

// Not a check: with QUOVEX_SCREENSHOTS=<folder> (scripts/screenshot_batch.sh, under Xvfb) the
// three batch dialogs are pictured in a typical state.
TEST_F(BatchDialogTest, Screenshots) {
  const char* outDir = std::getenv("QUOVEX_SCREENSHOTS");
  if (!outDir || !*outDir) GTEST_SKIP() << "QUOVEX_SCREENSHOTS is not set";
  const std::string shots = outDir;
  fs::create_directories(shots);
  const std::string in = dir / "in", out = dir / "out";
  ThreePictures(in);
  Picture(in + "/sub/d.png", 30, 20, 9);

  BatCnvPrm prm(Env());
  BatchSetupDialog setup(*app, prm, window.get(), &files);
  setup.CommandList()->setCurrentIndex(CNVCMD_COL_RDCT);
  setup.InputFolder()->setText(QString::fromStdString(in));
  setup.OutputFolder()->setText(QString::fromStdString(out));
  setup.SubFolders()->setChecked(true);
  setup.InputFilters()->setCurrentIndex(FilterItem(kKindLoad, "*.png"));
  setup.OutputFilters()->setCurrentIndex(FilterItem(kKindSave, "*.gif"));
  setup.LogEnabled()->setChecked(true);
  setup.LogFile()->setText(QString::fromStdString(dir / "log.txt"));
  setup.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&setup));
  EXPECT_TRUE(setup.grab().save(QString::fromStdString(shots + "/batch-setup.png")));
  setup.accept();

  BatchProgressDialog dlg(*app, prm, {}, window.get());
  std::atomic<bool> taken{false};
  int seen = 0;
  dlg.SetWorkerLogHook([&](const std::string& line) {
    if (line.rfind("[保存]", 0) != 0 || ++seen != 2) return;
    for (int i = 0; i < 1000 && !taken.load(); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
  });
  int seenUi = 0;
  QObject::connect(&dlg, &BatchProgressDialog::lineLogged, &dlg, [&](const QString& line) {
    if (!line.startsWith(QStringLiteral("[保存]")) || ++seenUi != 2) return;
    EXPECT_TRUE(dlg.grab().save(QString::fromStdString(shots + "/batch-progress.png")));
    taken.store(true);
  });
  dlg.show();
  ASSERT_TRUE(QTest::qWaitFor([&] { return dlg.IsDone(); }, 30000));
  EXPECT_TRUE(dlg.grab().save(QString::fromStdString(shots + "/batch-progress-done.png")));
  dlg.accept();

  std::vector<std::string> bcs;
  for (const char* name : {"減色256.bcs", "縮小50.bcs", "左右反転.bcs"}) {
    bcs.push_back(dir / name);
    ASSERT_TRUE(SaveBatchSettings(prm, bcs.back(), app->Plugins()));
  }
  BatchListDialog list(*app, window.get(), &files);
  list.AddFiles(bcs);
  list.Tree()->topLevelItem(0)->setText(BatchListDialog::kColResult, QStringLiteral("0/4"));
  list.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
  EXPECT_TRUE(list.grab().save(QString::fromStdString(shots + "/batch-list.png")));
  messages.answers = {MSG_ID_NO};
  list.reject();
}

// The size-limited reduction's settings open the size-limit dialog itself, as the menu command
// does (its button reaches the reduction sheet); OK keeps the limit, Cancel keeps nothing.
TEST_F(BatchDialogTest, SizeLimitedReductionSettingsOpenTheSizeLimitDialogFirst) {
  for (bool ok : {false, true}) {
    SCOPED_TRACE(ok);
    std::unique_ptr<CCnvCmd> cmd = CreateCnvCmd(CNVCMD_COL_RDCT_FILE_SIZE, Env());
    ASSERT_NE(cmd, nullptr);
    const int before = FileSizeOptOf(*cmd)->m_nLimVal;
    QString first;
    QTimer answer;
    answer.setInterval(10);
    QObject::connect(&answer, &QTimer::timeout, [&] {
      auto* dlg = qobject_cast<QDialog*>(QApplication::activeModalWidget());
      if (!dlg) return;
      if (first.isEmpty()) first = dlg->objectName();
      if (dlg->objectName() != QStringLiteral("fileSizeLimitSettings")) {
        dlg->reject();
        return;
      }
      dlg->findChild<QSpinBox*>(QStringLiteral("limitValue"))->setValue(before + 7);
      if (!ok) {
        dlg->reject();
        return;
      }
      for (QPushButton* b : dlg->findChildren<QPushButton*>())
        if (b->text() == QStringLiteral("OK")) b->click();
    });
    answer.start();
    EXPECT_EQ(ShowCnvCmdSettingsDialog(window.get(), *app, *cmd), ok);
    answer.stop();
    EXPECT_EQ(first, QStringLiteral("fileSizeLimitSettings"));
    EXPECT_EQ(FileSizeOptOf(*cmd)->m_nLimVal, ok ? before + 7 : before);
  }
}

}  // namespace
