// Atomic file replacement and the per-user store location.
#include "platform/atomic_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>

#include "platform/file_read.h"
#include "platform/user_store.h"
#include "settings/temp_folder.h"
#include "support/unprivileged.h"

namespace {

using settingstest::ReadFile;
using settingstest::ScopedEnv;
using settingstest::TempFolder;
using settingstest::WriteFile;

// Counts the folder's direct entries of any kind without recursing; the tests use it to show that
// no temporary file was left beside the target.
int FilesIn(const std::string& folder) {
  int n = 0;
  for ([[maybe_unused]] auto& e : std::filesystem::directory_iterator(folder)) ++n;
  return n;
}

TEST(AtomicFile, ReplacesTheTargetOnlyOnCommit) {
  TempFolder dir;
  const std::string target = dir / "image.bmp";
  ASSERT_TRUE(WriteFile(target, "old"));
  {
    AtomicFileWriter w;
    ASSERT_TRUE(w.Open(target));
    const std::string temp = w.TempPath();
    EXPECT_EQ(std::filesystem::path(temp).parent_path(), std::filesystem::path(dir.Path()));
    // The temporary file lives in the target's own folder and keeps the target's extension.
    EXPECT_EQ(std::filesystem::path(temp).extension(), ".bmp");
    // A short hidden name, whatever the target's name: ".qv" + six random characters + ext.
    EXPECT_EQ(std::filesystem::path(temp).filename().string().rfind(".qv", 0), 0u) << temp;
    // 3 + 6 + 4 = 13 bytes for ".bmp".
    EXPECT_EQ(std::filesystem::path(temp).filename().string().size(), 13u) << temp;
    ASSERT_TRUE(w.Write("new content"));
    EXPECT_EQ(ReadFile(target), "old");  // nothing visible before the commit
    // Dropped without commit: the temporary file goes, the target stays.
  }
  // Destroying the writer without a commit removed its temporary file, so only the target remains.
  EXPECT_EQ(ReadFile(target), "old");
  EXPECT_EQ(FilesIn(dir.Path()), 1);

  AtomicFileWriter w;
  ASSERT_TRUE(w.Open(target));
  ASSERT_TRUE(w.Write("new"));
  ASSERT_TRUE(w.Commit());
  EXPECT_EQ(ReadFile(target), "new");
  EXPECT_EQ(FilesIn(dir.Path()), 1);
  // After a commit the writer no longer names a temporary file.
  EXPECT_TRUE(w.TempPath().empty());
}

TEST(AtomicFile, FailuresKeepTheOldFileAndLeaveNoTemporary) {
  TempFolder dir;
  // A folder that is missing.
  EXPECT_FALSE(WriteFileAtomic(dir / "missing/x.ini", "a", 1));
  // A target that is a folder: the rename fails after everything was written.
  std::filesystem::create_directory(dir / "sub.ini");
  ASSERT_TRUE(WriteFile(dir / "sub.ini/keep", "k"));
  // The rename fails only after all the data was written, yet the folder's content stays and no
  // temporary file is left, so the count stays 1.
  EXPECT_FALSE(WriteFileAtomic(dir / "sub.ini", "a", 1));
  EXPECT_EQ(ReadFile(dir / "sub.ini/keep"), "k");
  EXPECT_EQ(FilesIn(dir.Path()), 1);
  // A folder that may not be written (root ignores permissions, so only check when enforced).
  const std::string locked = dir / "locked";
  std::filesystem::create_directory(locked);
  ASSERT_TRUE(WriteFile(locked + "/s.ini", "old"));
  ::chmod(locked.c_str(), 0500);
  // Root ignores the mode, so the check runs only when the folder really cannot be written.
  if (::access(locked.c_str(), W_OK) != 0) {
    EXPECT_FALSE(WriteFileAtomic(locked + "/s.ini", "new", 3));
    EXPECT_EQ(ReadFile(locked + "/s.ini"), "old");
  }
  ::chmod(locked.c_str(), 0700);
  // Writing to a closed writer fails and says so.
  AtomicFileWriter w;
  EXPECT_FALSE(w.Write("x"));
  EXPECT_FALSE(w.Commit());
  // A writer that was never opened fails both calls and reports a nonzero error.
  EXPECT_NE(w.Error(), 0);
}

TEST(AtomicFile, AFailedWriteKeepsTheOldFile) {
  TempFolder dir;
  const std::string target = dir / "s.ini";
  ASSERT_TRUE(WriteFile(target, "old content"));
  const std::string big(4096, 'n');
  {
    // Caps the size of files this process may write at 1024 bytes, so writing 4096 bytes fails
    // with EFBIG.
    settingstest::ScopedFileSizeLimit limit(1024);
    ASSERT_TRUE(limit.Ok());
    AtomicFileWriter w;
    ASSERT_TRUE(w.Open(target));
    EXPECT_FALSE(w.Write(big));
    EXPECT_EQ(w.Error(), EFBIG);
    // Once a write failed, later writes and the commit keep failing.
    EXPECT_FALSE(w.Write("more"));  // stays failed
    EXPECT_FALSE(w.Commit());
    EXPECT_FALSE(WriteFileAtomic(target, big.data(), big.size()));
  }
  EXPECT_EQ(ReadFile(target), "old content");
  EXPECT_EQ(FilesIn(dir.Path()), 1);
}

TEST(AtomicFile, NewFileFollowsTheUmaskAndAReplacedOneKeepsItsMode) {
  TempFolder dir;
  const std::string fresh = dir / "fresh.txt";
  ASSERT_TRUE(WriteFileAtomic(fresh, "x", 1));
  // The umask can only be read by setting it, so the old mask is set back straight away.
  const mode_t mask = ::umask(022);
  ::umask(mask);
  struct stat st;
  ASSERT_EQ(::stat(fresh.c_str(), &st), 0);
  // A new file gets 0666 minus the mask: with a mask of 022 that is 0644.
  EXPECT_EQ(st.st_mode & 0777, 0666 & ~mask);
  ::chmod(fresh.c_str(), 0640);
  ASSERT_TRUE(WriteFileAtomic(fresh, "y", 1));
  ASSERT_EQ(::stat(fresh.c_str(), &st), 0);
  // Replacing an existing file keeps its earlier 0640 mode instead of the mode a new file would
  // get.
  EXPECT_EQ(st.st_mode & 0777, 0640u);
}

TEST(AtomicFile, WritesThroughSymbolicLinksAndKeepsThem) {
  TempFolder dir;
  std::filesystem::create_directory(dir / "real");
  ASSERT_TRUE(WriteFile(dir / "real/target.png", "old"));
  // An absolute link, a relative link into another folder, and a link to a link.
  std::filesystem::create_symlink(dir / "real/target.png", dir / "abs.png");
  std::filesystem::create_symlink("real/target.png", dir / "rel.png");
  std::filesystem::create_symlink("abs.png", dir / "chain.png");
  for (const char* link : {"abs.png", "rel.png", "chain.png"}) {
    const std::string content = std::string("via ") + link;
    ASSERT_TRUE(WriteFileAtomic(dir / link, content.data(), content.size())) << link;
    EXPECT_TRUE(std::filesystem::is_symlink(dir / link)) << link;
    // Each write lands in the file at the end of the chain of links, and each link stays a link.
    EXPECT_EQ(ReadFile(dir / "real/target.png"), content) << link;
  }
  // Four entries: the real folder and the three links, so no temporary file was left at the top
  // level.
  EXPECT_EQ(FilesIn(dir.Path()), 4);
  EXPECT_EQ(FilesIn(dir / "real"), 1);
  // A link to a missing file creates that file and keeps the link.
  std::filesystem::create_symlink("real/new.png", dir / "dangling.png");
  ASSERT_TRUE(WriteFileAtomic(dir / "dangling.png", "n", 1));
  EXPECT_TRUE(std::filesystem::is_symlink(dir / "dangling.png"));
  EXPECT_EQ(ReadFile(dir / "real/new.png"), "n");
  // A loop of links cannot be followed: the link itself is replaced, nothing else touched.
  std::filesystem::create_symlink("loop2", dir / "loop1");
  std::filesystem::create_symlink("loop1", dir / "loop2");
  // A loop cannot be resolved, so following it returns the path it was given.
  EXPECT_EQ(FollowFileLinks(dir / "loop1"), dir / "loop1");
}

TEST(AtomicFile, LongNamesFitTheirTemporaryName) {
  TempFolder dir;
  const std::string japanese = [] {
    std::string s;
    // Each character is three bytes, so 83 of them make 249, and with ".png" the name is 253
    // bytes.
    for (int i = 0; i < 83; ++i) s += "画";  // 249 bytes
    return s + ".png";
  }();
  const std::string longest = std::string(251, 'n') + ".bmp";  // 255 bytes, the limit
  // 2 + 253 = 255 bytes.
  const std::string longExt = "a." + std::string(253, 'x');    // an extension too long to keep
  for (const std::string& name : {japanese, longest, longExt}) {
    const std::string target = dir / name;
    ASSERT_TRUE(WriteFile(target, "old")) << name.size();
    AtomicFileWriter w;
    ASSERT_TRUE(w.Open(target)) << name.size() << " " << std::strerror(w.Error());
    // Nine bytes of prefix and random characters added to a name this long would pass the 255-byte
    // limit, so the temporary name must come out shorter than that.
    EXPECT_LE(std::filesystem::path(w.TempPath()).filename().string().size(), 255u);
    ASSERT_TRUE(w.Write("new"));
    ASSERT_TRUE(w.Commit());
    EXPECT_EQ(ReadFile(target), "new") << name.size();
    EXPECT_EQ(FilesIn(dir.Path()), 1) << name.size();
    // Removed so the next name starts again from a folder with one file.
    std::filesystem::remove(target);
  }
}

// A folder the user may not write, holding a file the user may write and one the user may not.
class LockedFolder : public ::testing::Test {
 protected:
  // The locked folder is 0555, so others may enter and read it but create nothing in it; tmp is
  // 01777, writable by all but sticky, and serves as TMPDIR.
  void SetUp() override {
    ::chmod(dir.Path().c_str(), 0755);  // others may enter the test's folder
    std::filesystem::create_directory(locked);
    std::filesystem::create_directory(tmp);
    ASSERT_TRUE(WriteFile(writable, "old content of the file"));
    ASSERT_TRUE(WriteFile(readOnly, "read only"));
    ::chmod(writable.c_str(), 0666);
    ::chmod(readOnly.c_str(), 0444);
    ::chmod(tmp.c_str(), 01777);
    ::chmod(locked.c_str(), 0555);
  }
  // Gives write permission back so the test folder can be removed.
  void TearDown() override { ::chmod(locked.c_str(), 0700); }

  // Declared first because the paths below are built from it, and members are initialised in
  // declaration order.
  TempFolder dir;
  const std::string locked = dir / "locked";
  const std::string tmp = dir / "tmp";
  const std::string writable = locked + "/shared.png";
  const std::string readOnly = locked + "/fixed.png";
};

TEST_F(LockedFolder, AWritableFileIsReplacedByCopyingOverIt) {
  // RunUnprivileged returns nothing when there is no unprivileged user to run as; the test then
  // skips.
  const auto ok = testutil::RunUnprivileged(
      [&] {
        AtomicFileWriter w;
        // In a folder that may not be written no rename is possible, so the writer must copy over
        // the target file itself.
        if (!w.Open(writable) || !w.CopiesOverTarget()) return false;
        // The temporary file is in the system's temporary folder, with the extension kept.
        if (std::filesystem::path(w.TempPath()).parent_path() != std::filesystem::path(tmp)) return false;
        if (std::filesystem::path(w.TempPath()).extension() != ".png") return false;
        if (!w.Write("new") || ReadFile(writable) != "old content of the file") return false;
        return w.Commit();
      },
      "TMPDIR", tmp.c_str());
  if (!ok) GTEST_SKIP() << "no unprivileged user";
  EXPECT_TRUE(*ok);
  // The new content is shorter than the old, and nothing of the old content remains.
  EXPECT_EQ(ReadFile(writable), "new");  // shorter than before: the rest is cut
  struct stat st;
  ASSERT_EQ(::stat(writable.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0666u);  // the file itself stays, with its mode
  // Still the two files of the locked folder, and the temporary folder is empty again, so the
  // temporary file went after the commit.
  EXPECT_EQ(FilesIn(locked), 2);
  EXPECT_EQ(FilesIn(tmp), 0);
}

TEST_F(LockedFolder, FailuresLeaveTheFilesAndReportThePermission) {
  const auto ok = testutil::RunUnprivileged(
      [&] {
        AtomicFileWriter ro;
        // The read-only file cannot be opened for replacing and the error is a permission error.
        if (ro.Open(readOnly) || !IsPermissionError(ro.Error())) return false;
        AtomicFileWriter fresh;  // a new file cannot be made in the folder at all
        if (fresh.Open(locked + "/new.png") || !IsPermissionError(fresh.Error())) return false;
        AtomicFileWriter dropped;  // opened, written, never committed
        if (!dropped.Open(writable) || !dropped.Write("partial")) return false;
        dropped.Discard();
        return true;
      },
      "TMPDIR", tmp.c_str());
  if (!ok) GTEST_SKIP() << "no unprivileged user";
  EXPECT_TRUE(*ok);
  // The discarded writer left the writable file's content as it was.
  EXPECT_EQ(ReadFile(readOnly), "read only");
  EXPECT_EQ(ReadFile(writable), "old content of the file");
  EXPECT_EQ(FilesIn(locked), 2);
  EXPECT_EQ(FilesIn(tmp), 0);
}

TEST_F(LockedFolder, AReadOnlyFileInAWritableFolderIsNotReplaced) {
  const std::string mine = tmp + "/mine";
  const auto ok = testutil::RunUnprivileged([&] {
    // The unprivileged user makes its own folder inside the shared temporary one, so it may rename
    // inside it.
    if (::mkdir(mine.c_str(), 0700) != 0 || !WriteFile(mine + "/kept.png", "kept")) return false;
    ::chmod((mine + "/kept.png").c_str(), 0444);
    // The folder would let a rename replace it; the file's own mode says no.
    AtomicFileWriter w;
    // The file's own read-only mode makes the open fail with EROFS, although the folder would
    // allow a rename, and nothing extra is left in the folder.
    return !w.Open(mine + "/kept.png") && w.Error() == EROFS && ReadFile(mine + "/kept.png") == "kept" &&
           FilesIn(mine) == 1;
  });
  if (!ok) GTEST_SKIP() << "no unprivileged user";
  EXPECT_TRUE(*ok);
}

TEST(AtomicFile, TargetsThatAreNoFilesAreRefusedUntouched) {
  TempFolder dir;
  ASSERT_EQ(::mkfifo((dir / "pipe.png").c_str(), 0600), 0);
  std::filesystem::create_directory(dir / "folder.png");
  AtomicFileWriter pipe, folder;
  EXPECT_FALSE(pipe.Open(dir / "pipe.png"));
  // A named pipe gives the writer's own error code, a folder gives EISDIR.
  EXPECT_EQ(pipe.Error(), kErrNotRegularFile);
  EXPECT_FALSE(folder.Open(dir / "folder.png"));
  EXPECT_EQ(folder.Error(), EISDIR);
  struct stat st;
  ASSERT_EQ(::stat((dir / "pipe.png").c_str(), &st), 0);
  // The pipe is still a pipe and no temporary file was left beside the two targets.
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
  EXPECT_EQ(FilesIn(dir.Path()), 2);
}

TEST_F(LockedFolder, AnotherUsersWritableFileInAStickyFolderIsWrittenOver) {
  const std::string sticky = dir / "sticky";
  std::filesystem::create_directory(sticky);
  ASSERT_TRUE(WriteFile(sticky + "/theirs.png", "their old content"));
  ::chmod((sticky + "/theirs.png").c_str(), 0666);
  ::chmod(sticky.c_str(), 01777);
  const auto ok =
      testutil::RunUnprivileged([&] { return WriteFileAtomic(sticky + "/theirs.png", "mine", 4); });
  if (!ok) GTEST_SKIP() << "no unprivileged user";
  EXPECT_TRUE(*ok);
  EXPECT_EQ(ReadFile(sticky + "/theirs.png"), "mine");
  // Only the one file remains in the sticky folder, so no temporary file was left.
  EXPECT_EQ(FilesIn(sticky), 1);
}

TEST(FileRead, LimitsAndMissingFiles) {
  TempFolder dir;
  std::string out = "stale";
  EXPECT_EQ(ReadWholeFile(dir / "none", 10, out), FileReadResult::NotFound);
  // A missing file also clears the output string.
  EXPECT_TRUE(out.empty());
  ASSERT_TRUE(WriteFile(dir / "f", "12345"));
  // A limit equal to the file's size is accepted; one byte less gives TooLarge.
  EXPECT_EQ(ReadWholeFile(dir / "f", 5, out), FileReadResult::Ok);
  EXPECT_EQ(out, "12345");
  EXPECT_EQ(ReadWholeFile(dir / "f", 4, out), FileReadResult::TooLarge);
  // A folder and an empty path both fail to open.
  EXPECT_EQ(ReadWholeFile(dir.Path(), 100, out), FileReadResult::OpenFailed);  // a folder
  EXPECT_EQ(ReadWholeFile("", 100, out), FileReadResult::OpenFailed);
}

TEST(UserStore, FollowsXdgConfigHomeElseHome) {
  {
    ScopedEnv xdg("XDG_CONFIG_HOME", "/tmp/cfg/");
    // The trailing slash of the variable does not produce a doubled slash.
    EXPECT_EQ(UserStoreDir(), "/tmp/cfg/Norrwick/Quovex");
    EXPECT_EQ(UserStorePath(), "/tmp/cfg/Norrwick/Quovex/Quovo.ini");
  }
  // An empty or relative value of the variable is ignored, and the folder falls back to .config
  // under HOME.
  for (const char* unusable : {"", "relative/cfg"}) {
    ScopedEnv xdg("XDG_CONFIG_HOME", unusable);
    ScopedEnv home("HOME", "/home/someone");
    EXPECT_EQ(UserStoreDir(), "/home/someone/.config/Norrwick/Quovex") << unusable;
  }
}

TEST(UserStore, CreatesTheFolderChain) {
  TempFolder dir;
  // The doubled slash in the path must not stop the chain of folders being made.
  ScopedEnv xdg("XDG_CONFIG_HOME", (dir / "a//b").c_str());
  ASSERT_TRUE(EnsureUserStoreDir());
  EXPECT_TRUE(std::filesystem::is_directory(dir / "a/b/Norrwick/Quovex"));
  EXPECT_TRUE(EnsureUserStoreDir());  // existing folders are fine
  ASSERT_TRUE(WriteFile(dir / "file", ""));
  // A chain whose part is a regular file cannot be made.
  EXPECT_FALSE(MakeFolderChain(dir / "file/x"));
}

}  // namespace
