// Window placements: stored keys, restoring rules and keeping windows on the work area; the
// recent-file list and the file dialogs' folder.
#include "shell/window_placement.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "settings/prof_mng.h"
#include "settings/profile.h"
#include "shell/recent_files.h"
#include "support/temp_dir.h"

namespace {

const CRect kWork{0, 0, 1920, 1040};

TEST(WindowPlacement, SavedKeysAndLoadDefaults) {
  CProfMng mng;
  CProfile prof(&mng.Root());
  ASSERT_TRUE(SavePlacement(prof, PLACED_INFO, {{10, 20, 310, 220}, 0}));
  EXPECT_EQ(prof.GetInt("Window\\Info", "left", -1), 10);
  EXPECT_EQ(prof.GetInt("Window\\Info", "bottom", -1), 220);
  EXPECT_EQ(prof.GetInt("Window\\Info", "show", -1), 0);
  const WindowPlacement back = LoadPlacement(prof, PLACED_INFO, {});
  EXPECT_EQ(back.rect, (CRect{10, 20, 310, 220}));
  EXPECT_EQ(back.show, 0);
  // Nothing stored: the current rectangle and show 1.
  const WindowPlacement none = LoadPlacement(prof, PLACED_PAL, {5, 6, 7, 8});
  EXPECT_EQ(none.rect, (CRect{5, 6, 7, 8}));
  EXPECT_EQ(none.show, 1);
  EXPECT_STREQ(PlacementSection(PLACED_MAIN), "Window\\Main");
  EXPECT_STREQ(PlacementSection(PLACED_TOOL), "Window\\Tool");
}

// Tool windows (tool, palette, info) keep their current size, here 100 x 300 from toolNow, and
// take only the stored top-left corner, so {10, 10, 50, 50} becomes {10, 10, 110, 310}. Only the
// main window turns a stored show of 0 into 1, while a show of 2 becomes 1 and 3 is kept.
TEST(WindowPlacement, RestoreRules) {
  const CRect toolNow{0, 0, 100, 300};
  struct Case {
    const char* name;
    PlacedWindow w;
    WindowPlacement stored;
    bool apply;
    CRect rect;
    int show;
  } cases[] = {
      {"main hidden still shows", PLACED_MAIN, {{10, 10, 810, 610}, 0}, true, {10, 10, 810, 610}, 1},
      {"tool hidden stays hidden", PLACED_TOOL, {{10, 10, 50, 50}, 0}, true, {10, 10, 110, 310}, 0},
      {"minimised becomes normal", PLACED_PAL, {{10, 10, 50, 50}, 2}, true, {10, 10, 110, 310}, 1},
      {"maximised stays", PLACED_MAIN, {{0, 0, 800, 600}, 3}, true, {0, 0, 800, 600}, 3},
      {"partly outside moves back", PLACED_MAIN, {{1500, -50, 2300, 550}, 1}, true, {1120, 0, 1920, 600}, 1},
      {"tool outside moves back",
       PLACED_INFO,
       {{1900, 1000, 1910, 1010}, 1},
       true,
       {1820, 740, 1920, 1040},
       1},
      {"larger than the work area", PLACED_MAIN, {{-10, -10, 3000, 2000}, 1}, true, kWork, 1},
      {"empty rectangle skipped", PLACED_MAIN, {{10, 10, 10, 400}, 1}, false, {}, 1},
  };
  // When apply is false the rectangle and show are not compared, so an empty stored rectangle only
  // has to be refused.
  for (const Case& c : cases) {
    const RestoredPlacement r = RestorePlacement(c.w, c.stored, toolNow, kWork);
    EXPECT_EQ(r.apply, c.apply) << c.name;
    if (!c.apply) continue;
    EXPECT_EQ(r.rect, c.rect) << c.name;
    EXPECT_EQ(r.show, c.show) << c.name;
  }
}

// Worked numbers: the work area is 1600 x 960, so 90% gives 1440 x 864; the spare 160 and 96 are
// halved to 80 and 48, added to the area's left 0 and top 40.
TEST(WindowPlacement, FirstRunUsesNineTenthsOfTheWorkAreaCentred) {
  const CRect r = FirstRunMainRect(CRect{0, 40, 1600, 1000});
  EXPECT_EQ(r.Width(), 1440);
  EXPECT_EQ(r.Height(), 864);
  EXPECT_EQ(r.left, 80);
  EXPECT_EQ(r.top, 40 + 48);
}

// In these cases the dialog sits 8 pixels from the image: right gives 700 + 8 = 708, left gives
// 900 - 8 - 400 = 492. When neither side fits, x is 1600 - 400 = 1200. A y whose bottom would pass
// 1000 is pulled up to 1000 - 300 = 700.
TEST(WindowPlacement, PreviewDialogsGoBesideTheirImage) {
  const CRect work{0, 0, 1600, 1000};
  const struct {
    const char* what;
    CRect target;
    int w, h;
    int x, y;
  } cases[] = {
      {"right when it fits", {100, 200, 700, 600}, 400, 300, 708, 200},
      {"left when the right is full", {900, 100, 1500, 600}, 400, 300, 492, 100},
      {"against the right edge when neither fits", {100, 100, 1500, 900}, 400, 300, 1200, 100},
      {"kept above the bottom", {100, 900, 700, 990}, 400, 300, 708, 700},
  };
  for (const auto& c : cases) {
    const CPoint p = PlaceBeside(c.target, c.w, c.h, work);
    EXPECT_EQ(p.x, c.x) << c.what;
    EXPECT_EQ(p.y, c.y) << c.what;
  }
}

// With a 400 x 300 frame in 1000 x 700, y can reach 400, so steps 0 to 14 fit (14 * 28 = 392) and
// index 16 wraps to step 1. A frame as large as the area only fits at step 0.
TEST(WindowPlacement, NewFramesFitTheirContentInsideTheArea) {
  // Frames cascade in steps of 28 and start over where the next step would leave the area.
  EXPECT_EQ(CascadePosition(0, 400, 300, 1000, 700), (CPoint{0, 0}));
  EXPECT_EQ(CascadePosition(2, 400, 300, 1000, 700), (CPoint{56, 56}));
  EXPECT_EQ(CascadePosition(16, 400, 300, 1000, 700), (CPoint{28, 28}));  // 15 places fit
  EXPECT_EQ(CascadePosition(3, 1000, 700, 1000, 700), (CPoint{0, 0}));
  struct Case {
    const char* what;
    CPoint pos;
    int contentW, contentH;
    CRect rect;
  } cases[] = {
      {"small content: frame just around it", {28, 28}, 420, 340, {28, 28, 28 + 430, 28 + 370}},
      {"wide content: cut, scroll bar below", {0, 0}, 2000, 340, {0, 0, 1000, 370 + 16}},
      {"tall content: cut, scroll bar beside", {0, 0}, 420, 2000, {0, 0, 430 + 16, 700}},
      {"both cut: the whole area", {56, 56}, 3100, 2100, {0, 0, 1000, 700}},
      {"moved back in from the cascade", {700, 500}, 420, 340, {570, 330, 1000, 700}},
      {"empty content keeps the frame", {0, 0}, 0, 0, {0, 0, 10, 30}},
  };
  for (const Case& c : cases) {
    // The arguments are the frame's extra width 10 and height 30, the scroll bar's 16 and the area
    // 1000 x 700. Content 420 x 340 gives 430 x 370. A frame that would pass the area is moved
    // back: 700 + 430 = 1130 > 1000, so left becomes 570, and top 500 becomes 330.
    EXPECT_EQ(FrameRectForContent(c.pos, c.contentW, c.contentH, 10, 30, 16, 1000, 700), c.rect) << c.what;
  }
}

// Capacity 3: re-adding "/a" moves it to the front instead of adding a copy, "/d" pushes out the
// oldest "/b", and the empty path is ignored.
TEST(RecentFiles, NewestFirstWithoutDuplicatesAndLimited) {
  CRecentFileList list(3);
  for (const char* p : {"/a", "/b", "/c", "/a", "/d", ""}) list.Add(p);
  EXPECT_EQ(list.Entries(), (std::vector<std::string>{"/d", "/a", "/c"}));
  list.Remove(1);
  // An index past the end removes nothing.
  list.Remove(7);
  EXPECT_EQ(list.Entries(), (std::vector<std::string>{"/d", "/c"}));

  CProfMng mng;
  CProfile prof(&mng.Root());
  // Entries are saved as File1, File2 and so on, newest first, under "Recent File List".
  ASSERT_TRUE(list.Save(prof));
  EXPECT_EQ(prof.GetString("Recent File List", "File1", ""), "/d");
  CRecentFileList back(3);
  back.Add("/stale");
  // Load replaces what the list held, so "/stale" does not survive.
  ASSERT_TRUE(back.Load(prof));
  EXPECT_EQ(back.Entries(), list.Entries());
}

// Order of choice: a given folder, then the proposed file's folder if it exists, then the
// remembered folder, else an empty string.
TEST(RecentFiles, FileDialogFolder) {
  CProfMng mng;
  CProfile prof(&mng.Root());
  auto exists = [](const std::string& f) { return f == "/real"; };
  EXPECT_EQ(FileDialogStartFolder(prof, "", "/real/x.png", exists), "/real");
  EXPECT_EQ(FileDialogStartFolder(prof, "", "/gone/x.png", exists), "");
  // Only the folder of the chosen file is remembered, under Settings/FileDlgFolder.
  ASSERT_TRUE(RememberFileDialogFolder(prof, "/chosen/dir/y.png"));
  EXPECT_EQ(prof.GetString("Settings", "FileDlgFolder", ""), "/chosen/dir");
  EXPECT_EQ(FileDialogStartFolder(prof, "", "/gone/x.png", exists), "/chosen/dir");
  // A bare file name has no folder, so the remembered one is used.
  EXPECT_EQ(FileDialogStartFolder(prof, "", "x.png", exists), "/chosen/dir");
  EXPECT_EQ(FileDialogStartFolder(prof, "/given", "/real/x.png", exists), "/given");
}

// Each kind of file remembers its folder under its own key; the kinds other than pictures use a
// remembered folder only while it is there, then their home folder, then the picture folder.
TEST(RecentFiles, FileDialogFolderOfEachKind) {
  const struct {
    FileKind kind;
    const char* key;
    const char* home;
  } kinds[] = {{FileKind::Image, "FileDlgFolder", ""},
               {FileKind::Palette, "PalDlgFolder", ""},
               {FileKind::ReductionSettings, "CrsDlgFolder", "/store/Setting"},
               {FileKind::BatchSettings, "BcsDlgFolder", "/store/Batch"},
               {FileKind::BatchList, "BclDlgFolder", "/store/Batch"},
               {FileKind::BatchLog, "LogDlgFolder", ""}};
  for (const auto& k : kinds) {
    EXPECT_STREQ(FileDialogKey(k.kind), k.key);
    // Only the two settings kinds and the batch list have a home folder under the store. An empty
    // store gives none for every kind.
    EXPECT_EQ(FileKindHomeFolder("/store", k.kind), k.home) << k.key;
    EXPECT_EQ(FileKindHomeFolder("", k.kind), "") << k.key;
  }

  CProfMng mng;
  CProfile prof(&mng.Root());
  std::set<std::string> there = {"/real", "/pics"};
  auto exists = [&there](const std::string& f) { return there.count(f) > 0; };
  const FileKind crs = FileKind::ReductionSettings, pal = FileKind::Palette;
  // Nothing remembered: the home folder, else nowhere.
  EXPECT_EQ(FileDialogStartFolder(prof, "", "", exists, crs, "/store/Setting"), "/store/Setting");
  EXPECT_EQ(FileDialogStartFolder(prof, "", "", exists, pal), "");
  // The picture folder stands in for a kind without a home folder, while it is there.
  ASSERT_TRUE(RememberFileDialogFolder(prof, "/pics/a.png"));
  EXPECT_EQ(FileDialogStartFolder(prof, "", "", exists, pal), "/pics");
  // A kind with a home folder prefers it to the picture folder.
  EXPECT_EQ(FileDialogStartFolder(prof, "", "", exists, crs, "/store/Setting"), "/store/Setting");
  // A kind's own folder, and only that kind's.
  ASSERT_TRUE(RememberFileDialogFolder(prof, "/real/b.crs", crs));
  EXPECT_EQ(prof.GetString("Settings", "CrsDlgFolder", ""), "/real");
  EXPECT_EQ(FileDialogStartFolder(prof, "", "", exists, crs, "/store/Setting"), "/real");
  EXPECT_EQ(FileDialogStartFolder(prof, "", "", exists, pal), "/pics");
  // Without a kind the call works on pictures and their FileDlgFolder key.
  EXPECT_EQ(FileDialogStartFolder(prof, "", "", exists), "/pics");
  // A proposed file's folder comes first; a remembered folder that has gone gives way.
  EXPECT_EQ(FileDialogStartFolder(prof, "", "/pics/x.crs", exists, crs, "/store/Setting"), "/pics");
  // The exists lambda reads `there` by reference, so erasing entries makes those folders count as
  // gone.
  there.erase("/real");
  there.erase("/pics");
  EXPECT_EQ(FileDialogStartFolder(prof, "", "", exists, crs, "/store/Setting"), "/store/Setting");
  EXPECT_EQ(FileDialogStartFolder(prof, "", "", exists, pal), "");
}

// The home folder is made for the dialog; a remembered folder that has gone gives the nearest
// folder above it, never the missing folder itself.
TEST(RecentFiles, FileKindStartFolderMakesTheHomeAndNeverNamesAMissingFolder) {
  testutil::TempDir dir;
  CProfMng mng;
  CProfile prof(&mng.Root());
  // Only the asked kind's home folder is created on disk; "Setting" stays absent.
  EXPECT_EQ(FileKindStartFolder(prof, FileKind::BatchList, dir.path()), dir / "Batch");
  EXPECT_TRUE(std::filesystem::is_directory(dir / "Batch"));
  EXPECT_FALSE(std::filesystem::exists(dir / "Setting"));
  ASSERT_TRUE(RememberFileDialogFolder(prof, dir / "gone/deeper/x.png"));
  // "gone/deeper" does not exist, so the nearest existing folder above it, the temporary folder,
  // is returned.
  EXPECT_EQ(FileKindStartFolder(prof, FileKind::Image, dir.path()), dir.path());
  // With no store, the nearest existing folder above the remembered one is still returned.
  EXPECT_EQ(FileKindStartFolder(prof, FileKind::Image, ""), dir.path());
}

}  // namespace
