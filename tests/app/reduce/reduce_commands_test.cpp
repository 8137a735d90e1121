// The view's reduction commands: a run from the settings sheet gives what quovo-cli gives for
// the same settings file, a cancel at any stage leaves no document, the window keeps turning
// its event loop during a large run, and the size-limited reduction refuses direct colour.
#include <QCheckBox>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTimer>
#include <functional>

#include "app/gui_fixture.h"
#include "batch/file_size_limit.h"
#include "reduce/col_rdct_engine.h"
#include "reduce/rdct_refine_prm.h"
#include "shell/command_ids.h"

namespace {

// A plane of pseudo-random colours: every pixel distinct enough to keep every stage busy.
CImgInf NoiseImage(int w, int h, uint32_t seed) {
  CImgInf img;
  CImgDatIf p;
  p.Create(IMGTYPE_DIR, w, h);
  uint32_t s = seed;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      s = s * 1664525u + 1013904223u;
      uint8_t* c = p.Cell(x, y);
      c[0] = uint8_t(s >> 24);
      c[1] = uint8_t(s >> 16);
      c[2] = uint8_t((s >> 8) ^ x);
      c[3] = 255;
    }
  img.m_aryImg.push_back(std::move(p));
  img.Renumber();
  return img;
}

QByteArray FileBytes(const std::string& path) {
  QFile f(QString::fromStdString(path));
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

class ReduceCommandTest : public GuiTest {
 protected:
  CQuovoDoc* OpenImage(CImgInf img, const std::string& title) {
    CQuovoDoc* doc = app->Docs().AddDocument();
    doc->Content() = std::move(img);
    doc->SetTitle(title);
    window->OpenFrame(*doc);
    QApplication::processEvents();
    return doc;
  }
  // Runs `step` on every turn of the event loop until it returns true.
  static void EveryTurn(const std::function<bool()>& step) {
    auto* t = new QTimer;
    t->setInterval(0);
    QObject::connect(t, &QTimer::timeout, t, [t, step] {
      if (step()) t->deleteLater();
    });
    t->start();
  }
  static QDialog* Modal(const char* name) {
    auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    return d && d->objectName() == QString::fromUtf8(name) ? d : nullptr;
  }
};

TEST_F(ReduceCommandTest, SheetStartGivesTheSameImageAsTheCommandLine) {
  // The test skips rather than fails when the command-line program is not in the build's binary
  // folder, so both results can only be compared where both programs exist.
  const std::string cli = std::string(QUOVEX_BIN_DIR) + "/quovo-cli";
  if (!QFile::exists(QString::fromStdString(cli))) GTEST_SKIP() << "no quovo-cli";
  // Settings off the sliders' steps, so that a sheet that rounded them would show.
  CColRdctPrm stored;
  stored.m_nOutColNum = 100;
  stored.m_nDithMode = 2;
  stored.m_fDithLevel = 0.73f;
  stored.m_fPriIntentChroma = -0.349f;
  stored.m_fPriHueBalance = 0.211f;
  stored.m_nColSpcType = 1;
  const std::string crs = dir / "odd.crs";
  ASSERT_TRUE(stored.SaveCrs(crs));
  const std::string in = dir / "in.png";
  // This process index is passed to every Save in this test, so the input file and the desktop
  // result are written by the same saver.
  const int png = app->Plugins().FindBuiltinProcess(0x7FFF000D);
  ASSERT_EQ(app->Plugins().Save(in, NoiseImage(96, 64, 7), false, png, 0, 0), PIRC_OK);
  CQuovoDoc* source = app->Docs().OpenDocumentFile(in);
  ASSERT_NE(source, nullptr);
  window->OpenFrame(*source);
  // A copy of the content taken before the run; comparing with it afterwards shows that the
  // reduction made a new document and left the source untouched.
  const CImgInf original = source->Content();

  // Counts how often the settings sheet is seen. On the first sighting the step loads the settings
  // file and starts the run; on the second it rejects the reopened sheet and stops the timer,
  // which lets the menu command return.
  int sheets = 0;
  EveryTurn([&] {
    QDialog* sheet = Modal("colRdctSheet");
    if (!sheet) return false;
    if (++sheets == 2) {  // reopened after the run
      sheet->reject();
      return true;
    }
    // The load button opens a modal file dialog whose own loop blocks the click below. Queuing
    // this first lets it run inside that loop, choose the settings file and accept. A failed
    // ASSERT here returns only from this lambda.
    QTimer::singleShot(0, [crs] {
      auto* fd = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
      ASSERT_NE(fd, nullptr);
      fd->selectFile(QString::fromStdString(crs));
      static_cast<QDialog*>(fd)->accept();
    });
    // The button is matched by its exact label, mnemonic included. If that label changes, no
    // settings are loaded and the run uses whatever settings were current.
    for (QPushButton* b : sheet->findChildren<QPushButton*>())
      if (b->text() == QStringLiteral("設定の読み込み(&L)")) b->click();
    sheet->findChild<QPushButton*>(QStringLiteral("startReduction"))->click();
    return false;
  });
  // Taken before the command so the check after it sees exactly one new document and not merely a
  // non-zero count.
  const size_t before = DocCount();
  // Returns only after both sheet sightings have been handled, because each modal sheet runs its
  // loop inside this call.
  ClickMenu(CMD_REDUCE_SETTINGS);
  EXPECT_EQ(sheets, 2);
  ASSERT_EQ(DocCount(), before + 1);
  CQuovoDoc* result = app->Docs().Documents().back().get();
  EXPECT_TRUE(testutil::SameContent(source->Content(), original)) << "the source changed";
  EXPECT_EQ(result->Title(), source->Title());
  // The result keeps the source's title but gets a display title of its own, so the two windows
  // can be told apart.
  EXPECT_NE(result->m_strDispTitle, source->m_strDispTitle);
  CColRdctPrm loaded;
  ASSERT_TRUE(loaded.LoadCrs(crs));
  // Compared with settings read back through LoadCrs rather than with `stored`, so any rounding in
  // the file format affects both sides equally.
  EXPECT_TRUE(app->Reduction() == loaded) << "the sheet's settings are the current ones";

  const std::string guiOut = dir / "gui.png", cliOut = dir / "cli.png";
  ASSERT_EQ(app->Plugins().Save(guiOut, result->Content(), false, png, 0, 0), PIRC_OK);
  QProcess run;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  // HOME and the XDG config folder point at a fresh folder, so the command-line program cannot
  // read the user's stored settings and only the --settings file governs its run.
  env.insert(QStringLiteral("HOME"), QString::fromStdString(dir / "clihome"));
  env.insert(QStringLiteral("XDG_CONFIG_HOME"), QString::fromStdString(dir / "clihome"));
  run.setProcessEnvironment(env);
  run.start(QString::fromStdString(cli),
            {QStringLiteral("reduce"), QString::fromStdString(in), QString::fromStdString(cliOut),
             QStringLiteral("--settings"), QString::fromStdString(crs)});
  // A run that does not finish within 60 seconds fails the test. A non-zero exit prints the
  // program's error output.
  ASSERT_TRUE(run.waitForFinished(60000));
  ASSERT_EQ(run.exitCode(), 0) << run.readAllStandardError().toStdString();
  const QByteArray a = FileBytes(guiOut), b = FileBytes(cliOut);
  ASSERT_FALSE(a.isEmpty());
  // A byte-for-byte comparison, so the two programs must match in their reduction and also in
  // their PNG encoding.
  EXPECT_TRUE(a == b) << "the desktop program and quovo-cli reduced differently";
}

// The refinement box: Cancel keeps the stored choice, OK stores it, and a refined run from the
// sheet gives what quovo-cli --refine gives; the best-quality box likewise.
TEST_F(ReduceCommandTest, RefineBoxIsStoredAndRefinesLikeTheCommandLine) {
  const std::string cli = std::string(QUOVEX_BIN_DIR) + "/quovo-cli";
  if (!QFile::exists(QString::fromStdString(cli))) GTEST_SKIP() << "no quovo-cli";
  CColRdctPrm stored;
  stored.m_nOutColNum = 16;
  const std::string crs = dir / "sixteen.crs";
  ASSERT_TRUE(stored.SaveCrs(crs));
  // The sheet opens with the app's current settings and this test does not load the file through
  // it, so they are made equal to the file that the command-line runs use.
  app->Reduction() = stored;
  const std::string in = dir / "in.png";
  const int png = app->Plugins().FindBuiltinProcess(0x7FFF000D);
  ASSERT_EQ(app->Plugins().Save(in, NoiseImage(64, 48, 11), false, png, 0, 0), PIRC_OK);
  CQuovoDoc* source = app->Docs().OpenDocumentFile(in);
  ASSERT_NE(source, nullptr);
  window->OpenFrame(*source);
  // Reads the choice back from the app's store on each call, so it shows what the sheet saved and
  // not the sheet's state in memory.
  auto storedRefine = [&] {
    CRdctRefinePrm r;
    r.LoadAppDefault(&app->Store());
    return r.Enabled();
  };
  ASSERT_FALSE(storedRefine());

  // Ticked, then cancelled: nothing stored, nothing made.
  const size_t before = DocCount();
  // Ticks the box and rejects the sheet in the same turn, then stops, so the cancel path is tested
  // with the box changed.
  EveryTurn([&] {
    QDialog* sheet = Modal("colRdctSheet");
    if (!sheet) return false;
    auto* box = sheet->findChild<QCheckBox*>(QStringLiteral("refinePalette"));
    EXPECT_NE(box, nullptr);
    if (box) box->setChecked(true);
    sheet->reject();
    return true;
  });
  ClickMenu(CMD_REDUCE_SETTINGS);
  EXPECT_FALSE(storedRefine());
  EXPECT_EQ(DocCount(), before);

  // Ticked and started: stored, and the run is refined.
  int sheets = 0;
  // The first sighting ticks the box and starts the run. The second finds the reopened sheet,
  // which should show the stored tick, and closes it.
  EveryTurn([&] {
    QDialog* sheet = Modal("colRdctSheet");
    if (!sheet) return false;
    if (++sheets == 2) {
      EXPECT_TRUE(sheet->findChild<QCheckBox*>(QStringLiteral("refinePalette"))->isChecked());
      sheet->reject();
      return true;
    }
    sheet->findChild<QCheckBox*>(QStringLiteral("refinePalette"))->setChecked(true);
    sheet->findChild<QPushButton*>(QStringLiteral("startReduction"))->click();
    return false;
  });
  ClickMenu(CMD_REDUCE_SETTINGS);
  EXPECT_TRUE(storedRefine());
  ASSERT_EQ(DocCount(), before + 1);
  CQuovoDoc* result = app->Docs().Documents().back().get();

  const std::string guiOut = dir / "gui-refined.png", cliOut = dir / "cli-refined.png",
                    plainOut = dir / "cli-plain.png";
  ASSERT_EQ(app->Plugins().Save(guiOut, result->Content(), false, png, 0, 0), PIRC_OK);
  // A failed ASSERT inside this lambda returns only from the lambda. The byte comparisons after it
  // still run against whatever files exist.
  auto runCli = [&](const std::string& out, const QStringList& extra) {
    QProcess run;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), QString::fromStdString(dir / "clihome"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), QString::fromStdString(dir / "clihome"));
    run.setProcessEnvironment(env);
    QStringList args{QStringLiteral("reduce"), QString::fromStdString(in), QString::fromStdString(out),
                     QStringLiteral("--settings"), QString::fromStdString(crs)};
    args << extra;
    run.start(QString::fromStdString(cli), args);
    ASSERT_TRUE(run.waitForFinished(60000));
    ASSERT_EQ(run.exitCode(), 0) << run.readAllStandardError().toStdString();
  };
  runCli(cliOut, {QStringLiteral("--refine")});
  // The unrefined run is the control: if refinement changed nothing, the desktop output would
  // equal it, and the last check here would fail.
  runCli(plainOut, {});
  EXPECT_TRUE(FileBytes(guiOut) == FileBytes(cliOut)) << "the desktop program and quovo-cli --refine differ";
  EXPECT_FALSE(FileBytes(guiOut) == FileBytes(plainOut)) << "the run was not refined";

  // The best quality, ticked and started: stored beside the refinement, and the run is that of
  // quovo-cli --quality best.
  int bestTurns = 0;
  EveryTurn([&] {
    QDialog* sheet = Modal("colRdctSheet");
    if (!sheet) return false;
    auto* best = sheet->findChild<QCheckBox*>(QStringLiteral("bestQuality"));
    EXPECT_NE(best, nullptr);
    // Stops either when the box is missing or on the second sighting, which is the sheet reopened
    // after the run.
    if (!best || ++bestTurns == 2) {
      sheet->reject();
      return true;
    }
    // The best-quality box starts unticked even though refinement was stored as ticked, so the two
    // choices are kept apart.
    EXPECT_FALSE(best->isChecked());
    best->setChecked(true);
    sheet->findChild<QPushButton*>(QStringLiteral("startReduction"))->click();
    return false;
  });
  // The source's frame is reopened so the command reduces the source image and not a document made
  // by an earlier run.
  window->OpenFrame(*source);
  ClickMenu(CMD_REDUCE_SETTINGS);
  CRdctRefinePrm choice;
  choice.LoadAppDefault(&app->Store());
  EXPECT_TRUE(choice.Best());
  ASSERT_EQ(DocCount(), before + 2);
  const std::string guiBest = dir / "gui-best.png", cliBest = dir / "cli-best.png";
  ASSERT_EQ(app->Plugins().Save(guiBest, app->Docs().Documents().back()->Content(), false, png, 0, 0), PIRC_OK);
  runCli(cliBest, {QStringLiteral("--quality"), QStringLiteral("best")});
  EXPECT_TRUE(FileBytes(guiBest) == FileBytes(cliBest)) << "the desktop program and quovo-cli --quality best differ";
  // The best-quality output must differ from the refined-only output; otherwise the best-quality
  // choice would have had no effect.
  EXPECT_FALSE(FileBytes(guiBest) == FileBytes(guiOut));
}

TEST_F(ReduceCommandTest, CancelAtEachStageLeavesNoDocument) {
  // Large enough that every stage, on two cores, lasts several of the dialog's 15 ms polls.
  CQuovoDoc* source = OpenImage(NoiseImage(3072, 3072, 3), "noise");
  // Copied once; each case checks that its cancel left the source equal to this copy.
  const CImgInf original = source->Content();
  struct Case {
    int colours;
    int stage;
  } cases[] = {{256, RDCT_STAGE_RECORDS},
               {256, RDCT_STAGE_HISTOGRAM},
               {256, RDCT_STAGE_PALETTE},
               {256, RDCT_STAGE_PALETTISE},
               {kDirectColourCount, RDCT_STAGE_DIRECT}};
  for (const auto& c : cases) {
    // Reset to default settings for each case, so no setting from an earlier case carries over.
    app->Reduction() = CColRdctPrm();
    app->Reduction().m_nOutColNum = c.colours;
    app->Reduction().m_nDithMode = 2;
    // The step waits until the label shows exactly this stage's text before clicking cancel. A
    // stage that ends between two polls never matches, so cancelledAt stays empty and the first
    // check reports it.
    const QString target = QString::fromUtf8(CColRdctEngine::StageText(c.stage));
    QString cancelledAt;
    EveryTurn([&] {
      QDialog* dlg = Modal("colRdctProgress");
      if (!dlg) return false;
      const QString text = dlg->findChild<QLabel*>(QStringLiteral("stageText"))->text();
      if (text != target) return false;
      cancelledAt = text;
      dlg->findChild<QPushButton*>(QStringLiteral("cancelReduction"))->click();
      return true;
    });
    const size_t docs = DocCount();
    // Cleared for each case, so the size check counts only the message from this case's cancel.
    messages.shown.clear();
    ClickMenu(CMD_REDUCE_CURRENT);
    EXPECT_EQ(cancelledAt, target) << "the run passed stage " << c.stage << " unseen";
    EXPECT_EQ(DocCount(), docs) << c.stage;
    ASSERT_EQ(messages.shown.size(), 1u) << c.stage;
    EXPECT_EQ(messages.shown[0].text, "減色を中断しました");
    EXPECT_TRUE(testutil::SameContent(source->Content(), original));
  }
}

TEST_F(ReduceCommandTest, EventLoopKeepsTurningDuringALargeReduction) {
  // 4096 x 4096 with a smooth pattern: many colours, every stage of a palette run.
  CImgInf img;
  CImgDatIf p;
  p.Create(IMGTYPE_DIR, 4096, 4096);
  for (int y = 0; y < 4096; ++y)
    for (int x = 0; x < 4096; ++x) {
      uint8_t* c = p.Cell(x, y);
      // Each channel runs over its full byte range: x>>4 goes from 0 to 255 across 4096 columns,
      // and (x+y)>>5 reaches 8190>>5 = 255 in the far corner.
      c[0] = uint8_t(x >> 4);
      c[1] = uint8_t(y >> 4);
      c[2] = uint8_t((x + y) >> 5);
      c[3] = 255;
    }
  img.m_aryImg.push_back(std::move(p));
  img.Renumber();
  OpenImage(std::move(img), "large");
  app->Reduction() = CColRdctPrm();

  int turns = 0, turnsWhileShown = 0;
  // A 10 ms timer owned by the test. It counts turns, and those taken while the progress dialog is
  // modal are counted apart.
  QTimer ticker;
  ticker.setInterval(10);
  QObject::connect(&ticker, &QTimer::timeout, [&] {
    ++turns;
    if (Modal("colRdctProgress")) ++turnsWhileShown;
  });
  ticker.start();
  const size_t docs = DocCount();
  ClickMenu(CMD_REDUCE_CURRENT);
  ticker.stop();
  ASSERT_EQ(DocCount(), docs + 1);
  const CImgInf& result = app->Docs().Documents().back()->Content();
  // Default settings give a palette result, so an indexed image shows that the run ended normally
  // and was not cut short.
  EXPECT_EQ(result.GetImgType(0), IMGTYPE_IDX);
  // The run takes far longer than a few timer periods; a blocked interface thread would
  // have let the timer fire at most once or twice.
  EXPECT_GE(turnsWhileShown, 10) << "turns " << turns;
}

TEST_F(ReduceCommandTest, SizeLimitRefusesDirectColourInEveryPath) {
  OpenImage(NoiseImage(32, 32, 1), "small");
  // The output count is set to direct colour, which the size-limited reduction must refuse.
  app->Reduction().m_nOutColNum = kDirectColourCount;
  // The dialog refuses OK and reopens the sheet, where the user cancels; then cancels the dialog.
  int sheets = 0;
  // Flow: while no sheet has been seen, the limit dialog gets a queued OK click. The refusal
  // reopens the sheet, which is rejected and counted. The limit dialog's next sighting rejects it
  // and stops the timer.
  EveryTurn([&] {
    if (QDialog* sheet = Modal("colRdctSheet")) {
      ++sheets;
      sheet->reject();
      return false;
    }
    QDialog* dlg = Modal("fileSizeLimitSettings");
    if (!dlg) return false;
    if (sheets == 0) {
      for (QPushButton* b : dlg->findChildren<QPushButton*>())
        if (b->text() == QStringLiteral("OK")) QTimer::singleShot(0, b, &QPushButton::click);
      return false;
    }
    dlg->reject();
    return true;
  });
  const size_t docs = DocCount();
  ClickMenu(CMD_REDUCE_SIZE_LIMIT);
  EXPECT_EQ(sheets, 1);
  EXPECT_EQ(DocCount(), docs);
  ASSERT_FALSE(messages.shown.empty());
  EXPECT_EQ(messages.shown[0].text, DirectColourRefusal("ファイルサイズ制限減色"));

  // The search itself refuses too, whoever calls it.
  FSzLmCrdOpt opt;
  // Called directly, outside any dialog, to show the refusal happens in the search itself and not
  // only in the user interface.
  const FileSizeSearch found =
      SearchFileSizeLimit(opt, app->Reduction(), NoiseImage(8, 8, 1), 0, 0, app->Plugins(), nullptr, nullptr);
  EXPECT_EQ(found.outcome, FSZ_REFUSED);
  EXPECT_EQ(found.text, DirectColourRefusal("ファイルサイズ制限減色"));
}

TEST_F(ReduceCommandTest, SizeLimitOpensTheBestFitAsANewDocumentForItsFormat) {
  const std::string in = WritePng("small.png");
  CQuovoDoc* source = app->Docs().OpenDocumentFile(in);
  ASSERT_NE(source, nullptr);
  window->OpenFrame(*source);
  app->Reduction() = CColRdctPrm();
  // Chooses the PNG format through its radio button, found by label, then accepts at once.
  EveryTurn([&] {
    QDialog* dlg = Modal("fileSizeLimitSettings");
    if (!dlg) return false;
    for (QRadioButton* r : dlg->findChildren<QRadioButton*>())
      if (r->text() == QStringLiteral("PNGフォーマット(&2)")) r->click();
    dlg->accept();
    return true;
  });
  const size_t docs = DocCount();
  ClickMenu(CMD_REDUCE_SIZE_LIMIT);
  // On failure the message shows the last one displayed, which usually gives the reason no
  // document was made.
  ASSERT_EQ(DocCount(), docs + 1) << (messages.shown.empty() ? "" : messages.shown.back().text);
  CQuovoDoc* result = app->Docs().Documents().back().get();
  EXPECT_EQ(result->Content().GetImgType(0), IMGTYPE_IDX);
  // The result takes the source file's path. The save steps below show that this does not
  // overwrite the source.
  EXPECT_EQ(result->PathName(), (dir / "small.png"));
  EXPECT_EQ(result->m_nPluginIdx, app->Plugins().FindBuiltinProcess(0x7FFF000D));
  // The options went to the store.
  FSzLmCrdOpt opt;
  opt.LoadApp(&app->Store(), nullptr);
  EXPECT_EQ(opt.m_nFileFormat, FSzLmCrdOpt::kPng);
  // Its path is the source file's: saving asks for a name instead of replacing the source.
  const QByteArray before = FileBytes(in);
  // Answers the single save prompt. The checks after the command show that the save asked once,
  // left the source bytes as they were and kept the result modified.
  dialogs.saveAnswers.push_back("");  // the user cancels
  ClickMenu(CMD_FILE_SAVE);
  EXPECT_EQ(dialogs.saveAsked, 1);
  EXPECT_EQ(FileBytes(in), before);
  EXPECT_TRUE(result->IsModified());
}

}  // namespace

namespace {

TEST_F(ReduceCommandTest, FileSizeCheckShowsTheSizeOfARealSave) {
  const std::string in = WritePng("check.png");
  CQuovoDoc* source = app->Docs().OpenDocumentFile(in);
  ASSERT_NE(source, nullptr);
  window->OpenFrame(*source);
  const int png = app->Plugins().FindBuiltinProcess(0x7FFF000D);
  const std::string direct = dir / "direct.png";
  // Saves the same content with the same saver; the size of this file is the value the check
  // dialog should report.
  ASSERT_EQ(app->Plugins().Save(direct, source->Content(), false, png, 0, 0), PIRC_OK);
  QString shown;
  EveryTurn([&] {
    QDialog* dlg = Modal("fileSizeCheck");
    if (!dlg) return false;
    auto* savers = dlg->findChild<QListWidget*>(QStringLiteral("savers"));
    auto* size = dlg->findChild<QLabel*>(QStringLiteral("fileSize"));
    // `shown` also holds the step's state. While it is empty, the step selects the saver, starts
    // the calculation and marks the work as started. Later turns wait until the label no longer
    // shows the busy text and the list is enabled again.
    if (shown.isEmpty()) {
      for (int i = 0; i < savers->count(); ++i)
        if (savers->item(i)->data(Qt::UserRole).toInt() == png) savers->setCurrentRow(i);
      for (QPushButton* b : dlg->findChildren<QPushButton*>())
        if (b->text() == QStringLiteral("ファイルサイズを計算(&I)")) b->click();
      shown = QStringLiteral("started");
      return false;
    }
    if (size->text() == QStringLiteral("計算中...") || !savers->isEnabled()) return false;
    shown = size->text();
    dlg->reject();
    return true;
  });
  ClickMenu(CMD_FILE_SIZE_CHECK);
  // Thousands separators are removed before parsing, so "1,234" becomes 1234 and is compared with
  // the file's size in bytes.
  EXPECT_EQ(shown.remove(QLatin1Char(',')).toULongLong(), QFile(QString::fromStdString(direct)).size());
  // The saver is preselected the next time in this run.
  EXPECT_EQ(app->ReduceUi().lastSizeCheckSaver, png);
}

}  // namespace
