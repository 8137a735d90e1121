// The program's open dialog: where it starts (a command's own remembered file or folder, or
// the folder holding it, while they exist, else the folder the file dialogs remember) and the
// folder it remembers.
#include "app/frame/qt_app_dialogs.h"

#include <QComboBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QSettings>
#include <QTimer>
#include <filesystem>
#include <functional>

#include "app/gui_fixture.h"
#include "settings/profile.h"
#include "shell/recent_files.h"

namespace {

namespace fs = std::filesystem;

class OpenDialogTest : public GuiTest {
 protected:
  void SetUp() override {
    GuiTest::SetUp();
    // Qt's file dialogs share a history of visited folders across the run; a folder an earlier
    // test showed (one under /proc, say) must not be listed again here.
    QSettings qt(QSettings::UserScope, QStringLiteral("QtProject"));
    qt.remove(QStringLiteral("FileDialog"));
  }
  // Runs `act` on the open dialog as soon as it shows.
  static void WhenFileDialog(std::function<void(QFileDialog*)> act) {
    auto* timer = new QTimer;
    timer->setInterval(0);
    QObject::connect(timer, &QTimer::timeout, [timer, act] {
      QFileDialog* fd = nullptr;
      for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* shown = qobject_cast<QFileDialog*>(w); shown && shown->isVisible()) fd = shown;
      if (!fd) return;
      timer->stop();
      timer->deleteLater();
      act(fd);
    });
    timer->start();
  }
  std::string Folder(const std::string& name) {
    const std::string path = dir / name;
    fs::create_directories(path);
    return path;
  }
};

TEST_F(OpenDialogTest, StartsAtTheCommandsOwnFileOrFolderWhileItExistsElseInTheRememberedFolder) {
  const std::string remembered = Folder("remembered");
  const std::string own = Folder("own");
  const std::string file = own + "/picture.png";
  WritePng("own/picture.png");
  ASSERT_TRUE(RememberFileDialogFolder(app->Profile(), remembered + "/any.png"));
  const struct {
    const char* name;
    std::string start;
    std::string folder;
    QString selected;  // the file name proposed, if any
  } cases[] = {
      {"none", "", remembered, {}},
      {"own folder", own, own, {}},
      {"own file", file, own, QStringLiteral("picture.png")},
      {"file gone, folder there", own + "/gone.png", own, {}},
      {"folder gone, its parent there", dir / "gone", dir.path(), {}},
      {"file in a folder gone", dir / "gone/picture.png", remembered, {}},
  };
  QtAppDialogs dialogs(&app->Profile(), window.get());
  CFltrInfList list(app->Plugins());
  list.Build(kKindLoad, nullptr, 0, 0);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    QString shownFolder;
    QStringList shownFiles;
    WhenFileDialog([&](QFileDialog* fd) {
      shownFolder = fd->directory().absolutePath();
      shownFiles = fd->selectedFiles();
      fd->reject();
    });
    int filter = 0;
    std::vector<std::string> paths;
    EXPECT_FALSE(dialogs.AskOpenPaths(list, filter, paths, c.start));
    EXPECT_EQ(shownFolder.toStdString(), c.folder);
    if (!c.selected.isEmpty()) {
      ASSERT_EQ(shownFiles.size(), 1);
      EXPECT_EQ(shownFiles[0].toStdString(), c.folder + "/" + c.selected.toStdString());
    }
    // A cancelled dialog remembers nothing.
    EXPECT_EQ(app->Profile().GetString(kFileDlgSection, kFileDlgKey, ""), remembered);
  }
  // A chosen file's folder is remembered for every open dialog, whatever it started in.
  WhenFileDialog([&](QFileDialog* fd) {
    fd->selectFile(QString::fromStdString(file));
    static_cast<QDialog*>(fd)->accept();
  });
  int filter = 0;
  std::vector<std::string> paths;
  ASSERT_TRUE(dialogs.AskOpenPaths(list, filter, paths, remembered));
  EXPECT_EQ(paths, std::vector<std::string>{file});
  EXPECT_EQ(app->Profile().GetString(kFileDlgSection, kFileDlgKey, ""), own);
}

// The save dialog keeps the typed name and the file type in step: the extension follows a
// chosen type, and the type a typed extension names is the one returned.
TEST_F(OpenDialogTest, SaveDialogTypeAndNameFollowEachOther) {
  QtAppDialogs dialogs(&app->Profile(), window.get());
  const CImgInf img = testutil::DirectImage(4, 2);
  CFltrInfList list(app->Plugins());
  list.Build(kKindSave, &img, 0, 0);
  const int jpg = list.FindByExt("jpg", -1), bmp = list.FindByExt("bmp", -1), png = list.FindByExt("png", -1);
  ASSERT_GE(jpg, 0);
  QString shownType, shownName, renamed, title;
  WhenFileDialog([&](QFileDialog* fd) {
    title = fd->windowTitle();
    auto* name = fd->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    auto* types = fd->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
    ASSERT_NE(name, nullptr);
    ASSERT_NE(types, nullptr);
    shownType = fd->selectedNameFilter();
    shownName = name->text();
    types->setCurrentIndex(bmp);
    emit types->activated(bmp);
    emit types->textActivated(types->itemText(bmp));
    renamed = name->text();
    name->setText(QStringLiteral("typed.png"));
    static_cast<QDialog*>(fd)->accept();
  });
  std::string path = dir / "small.jpg";
  int filter = jpg;
  ASSERT_TRUE(dialogs.AskSavePath(list, path, filter));
  EXPECT_EQ(title, QStringLiteral("名前を付けて保存"));
  EXPECT_TRUE(shownType.contains(QStringLiteral("*.jpg"))) << shownType.toStdString();
  EXPECT_EQ(shownName, QStringLiteral("small.jpg"));
  EXPECT_EQ(renamed, QStringLiteral("small.bmp"));
  EXPECT_EQ(path, dir / "typed.png");
  EXPECT_EQ(filter, png);
}

// Each kind of file has its own folder: palette files start where pictures were last chosen
// until a palette file is chosen, and that choice leaves the picture dialogs where they were.
// A remembered folder that has gone starts the dialog in the folder above it, with no name
// proposed (the missing folder's name would otherwise be offered as the file name).
TEST_F(OpenDialogTest, EachKindOfFileStartsWhereItsKindWasLastChosen) {
  const std::string pictures = Folder("pictures"), palettes = Folder("palettes");
  const std::string palette = WritePng("palettes/bank.png");
  ASSERT_TRUE(RememberFileDialogFolder(app->Profile(), pictures + "/any.png"));
  QtAppDialogs dialogs(&app->Profile(), window.get());
  dialogs.SetStoreFolder(dir.path());
  CFltrInfList list(app->Plugins());
  list.Build(kKindLoad, nullptr, 0, 0);
  // Opens a dialog of `kind`, choosing `choose` (empty: Cancel); returns where it started and
  // the name it proposed.
  auto ask = [&](FileKind kind, const std::string& choose) {
    std::pair<std::string, QString> shown;
    WhenFileDialog([&](QFileDialog* fd) {
      shown.first = fd->directory().absolutePath().toStdString();
      auto* name = fd->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
      shown.second = name ? name->text() : QStringLiteral("?");
      if (choose.empty()) {
        fd->reject();
        return;
      }
      fd->selectFile(QString::fromStdString(choose));
      static_cast<QDialog*>(fd)->accept();
    });
    int filter = 0;
    std::vector<std::string> paths;
    EXPECT_EQ(dialogs.AskOpenPaths(list, filter, paths, {}, kind), !choose.empty());
    return shown;
  };
  EXPECT_EQ(ask(FileKind::Palette, palette).first, pictures);
  EXPECT_EQ(app->Profile().GetString(kFileDlgSection, "PalDlgFolder", ""), palettes);
  EXPECT_EQ(ask(FileKind::Image, "").first, pictures);
  EXPECT_EQ(ask(FileKind::Palette, "").first, palettes);

  fs::remove_all(pictures);
  const auto gone = ask(FileKind::Image, "");
  EXPECT_EQ(gone.first, dir.path());
  EXPECT_EQ(gone.second, QString());
}

}  // namespace
