// The plug-in manager: connecting plug-ins, the loader order, saving through a named saver,
// atomic replacement, progress and cancel, the save list and the save-loss warning.
#include "formats/plugin_manager.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "formats/filter_list.h"
#include "formats/host_result.h"
#include "model/img_inf.h"
#include "support/image_builders.h"
#include "support/scripted_messages.h"
#include "support/temp_dir.h"
#include "support/unprivileged.h"

namespace {

// A scriptable fake plug-in. Its functions are plain C functions, so their state is here.
struct FakeState {
  // Call counters and accept flags are indexed by Slot: 0 and 1 for the two loaders, 2 for the
  // saver.
  int checks[4] = {};
  int execs[4] = {};
  bool accept[4] = {true, true, true, true};
  // These are the codes FakeLoad and FakeSave return, so a test can make the plug-in fail with any
  // code.
  int loadResult = QVP_OK;
  int saveResult = QVP_OK;
  // When true, FakeSave writes "partial" (7 bytes) instead of "complete" (8 bytes), which is how
  // the 8u size checks recognise a finished save.
  bool writePartial = false;
  // A copy of the header the last check was given, kept so its padding can be inspected.
  uint8_t lastHeader[QVP_HEADER_SIZE] = {};
  // The percent at which FakeSave reports progress after writing; -1 skips the report.
  int progressCancelAt = -1;
  // The version FakeInfo reports, which VersionLimit changes to see which versions Scan accepts.
  uint32_t version = QVP_VERSION;
  // The file block the last save was given.
  std::string path, folder, fileName, title, extension;
};
// The one state that all fake callbacks share; SetUp resets it so that no test sees another's
// counts.
FakeState g_fake;

// The info lives in a static so that the returned pointer stays valid, and it is rebuilt on each
// call so a changed version is seen.
const QvpPluginInfo* FakeInfo() {
  static QvpPluginInfo info;
  info = QvpPluginInfo{g_fake.version, "Fake", "about\nfake", {}};
  return &info;
}

// Two loaders with ids 10 and 11, a saver with id 12 that declares two patterns, then an all-zero
// terminator entry. The '|' in "Fake|A" is dropped in m_desc, as ProcessEntriesAndPatterns checks.
QvpProcInfo g_table[4] = {
    {QVP_KIND_LOAD, 10, "FakeA loader", 0x13, {}, "Fake|A", "*.fa", {}},
    {QVP_KIND_LOAD, 11, "FakeB loader", 0x04, {}, "Fake B", "*.fb", {}},
    {QVP_KIND_SAVE, 12, "Fake saver", 0x13, {}, "Fake", "*.foo;*.bar", {}},
    {0, 0, nullptr, 0, {}, nullptr, nullptr, {}},
};

// Ids 10, 11 and 12 map to slots 0, 1 and 2.
int Slot(const QvpProcess* r) { return r->id - 10; }

int FakeConnect(QvpConnect*, const QvpPluginInfo** info, const QvpProcInfo** table) {
  *info = FakeInfo();
  *table = g_table;
  return 1;
}
int FakeCheck(QvpProcess* r, const QvpFile* f) {
  ++g_fake.checks[Slot(r)];
  std::memcpy(g_fake.lastHeader, f->header, QVP_HEADER_SIZE);
  return g_fake.accept[Slot(r)];
}
// Creates a 4 by 2 direct picture and reports progress at 0, 50 and 100. It then stores its own id
// in the first byte so a test can tell which loader ran (11 for the second).
int FakeLoad(QvpProcess* r, const QvpFile*) {
  ++g_fake.execs[Slot(r)];
  if (g_fake.loadResult != QVP_OK) return g_fake.loadResult;
  // Any nonzero result from CreateImage is returned unchanged.
  int rc = r->CreateImage(r, 0, QVPIMG_DIR, 4, 2, 1, 0, 0);
  if (rc) return rc;
  for (int p = 0; p <= 100; p += 50)
    if (r->Progress(r, p)) return QVP_ERR_CANCEL;
  r->image.pictures[0].data[0] = uint8_t(r->id);
  return QVP_OK;
}
// Records every field of the file block and writes the file, and only then may report progress, so
// a cancel arrives after bytes are already on disk.
int FakeSave(QvpProcess* r, const QvpFile* f) {
  ++g_fake.execs[Slot(r)];
  g_fake.path = f->path;
  g_fake.folder = f->folder;
  g_fake.fileName = f->fileName;
  g_fake.title = f->title;
  g_fake.extension = f->extension;
  std::ofstream out(f->path, std::ios::binary);
  out << (g_fake.writePartial ? "partial" : "complete");
  out.close();
  if (g_fake.progressCancelAt >= 0 && r->Progress(r, g_fake.progressCancelAt)) return QVP_ERR_CANCEL;
  return g_fake.saveResult;
}

// Only connect, check, load and save are set; every other function pointer stays null from the
// value initialisation.
BuiltinPluginDesc FakeDesc() {
  BuiltinPluginDesc d{};
  d.functions.ConnectPlugin = FakeConnect;
  d.functions.FileLoadChkSupport = FakeCheck;
  d.functions.FileLoadExec = FakeLoad;
  d.functions.FileSaveExec = FakeSave;
  return d;
}

class PluginManager : public ::testing::Test {
 protected:
  void SetUp() override {
    // The state is reset before each test because g_fake is global.
    g_fake = FakeState{};
    desc = FakeDesc();
  }
  BuiltinPluginDesc desc;
  ScriptedMessageBox messages;
  testutil::TempDir dir;
};

// Versions up to 0x000100FF are accepted, including 0x00000001, while 0x00010100 and above are
// refused.
TEST_F(PluginManager, VersionLimit) {
  struct Case {
    uint32_t version;
    int plugins;
  } cases[] = {{0x00010001, 1}, {0x000100FF, 1}, {0x00010100, 0}, {0x00020000, 0}, {0x00000001, 1}};
  for (const auto& c : cases) {
    g_fake.version = c.version;
    CPluginMng mng("");
    EXPECT_EQ(mng.Scan({&desc}), c.plugins) << std::hex << c.version;
  }
}

// Process indices follow the table: the loaders at 0 and 1 and the saver at 2. m_patterns keeps
// only the first pattern "*.foo" of "*.foo;*.bar", and m_defExt is "fa" without the "*.".
TEST_F(PluginManager, ProcessEntriesAndPatterns) {
  CPluginMng mng("");
  ASSERT_EQ(mng.Scan({&desc}), 1);
  EXPECT_EQ(mng.CountOf(kKindLoad), 2);
  EXPECT_EQ(mng.CountOf(kKindSave), 1);
  EXPECT_EQ(mng.CountOf(kKindAny), 3);
  const auto* a = static_cast<const CPiPrcFile*>(mng.GetProcess(0).process);
  EXPECT_EQ(a->m_desc, "FakeA");
  EXPECT_EQ(a->m_defExt, "fa");
  const auto* saver = static_cast<const CPiPrcFile*>(mng.GetProcess(2).process);
  EXPECT_EQ(saver->m_patterns, "*.foo");
  // NextIndex gives the next process of that kind after the given index, or -1 when none follows.
  EXPECT_EQ(mng.NextIndex(kKindSave, -1), 2);
  EXPECT_EQ(mng.NextIndex(kKindLoad, 1), -1);
  // FindBuiltinProcess looks a process up by its plug-in id and returns its index, or -1.
  EXPECT_EQ(mng.FindBuiltinProcess(12), 2);
  EXPECT_EQ(mng.FindBuiltinProcess(99), -1);
  // Indices past the last process, whether just past or far past, give an empty entry.
  EXPECT_FALSE(mng.GetProcess(3));
  EXPECT_FALSE(mng.GetProcess(1 << 16));
}

TEST_F(PluginManager, LoaderWithoutExecIsSkippedOthersKept) {
  // Without a load function both loaders are dropped, yet the plug-in still connects with its
  // saver.
  desc.functions.FileLoadExec = nullptr;
  CPluginMng mng("");
  ASSERT_EQ(mng.Scan({&desc}), 1);
  EXPECT_EQ(mng.CountOf(kKindLoad), 0);
  EXPECT_EQ(mng.CountOf(kKindSave), 1);
}

QvpProcInfo g_full[128];
int FullConnect(QvpConnect*, const QvpPluginInfo** info, const QvpProcInfo** table) {
  *info = FakeInfo();
  *table = g_full;
  return 1;
}

// A full 128-entry table with no terminator must be read to its end and no further.
TEST_F(PluginManager, TableOf128EntriesWithoutTerminator) {
  for (auto& e : g_full) e = QvpProcInfo{QVP_KIND_LOAD, 10, "x", 1, {}, "X", "*.x", {}};
  desc.functions.ConnectPlugin = FullConnect;
  CPluginMng mng("");
  ASSERT_EQ(mng.Scan({&desc}), 1);
  EXPECT_EQ(mng.CountOf(kKindLoad), 128);  // under ASan a 129th read would be reported
}

TEST_F(PluginManager, HeaderOfShortFileAndEmptyFile) {
  CPluginMng mng("");
  mng.Scan({&desc});
  CImgInf img;
  testutil::WriteFile(dir / "empty.fa", {});
  // An empty file fails as PIRC_FILE before any loader's check runs.
  EXPECT_EQ(mng.Load(dir / "empty.fa", img, false, -1), PIRC_FILE);
  EXPECT_EQ(g_fake.checks[0], 0);
  EXPECT_EQ(mng.Load(dir / "missing.fa", img, false, -1), PIRC_FILE);
  // Filling the copy with 0xEE first means any header byte the manager left unzeroed would show
  // up.
  std::memset(g_fake.lastHeader, 0xEE, sizeof(g_fake.lastHeader));
  testutil::WriteFile(dir / "ten.fa", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
  ASSERT_EQ(mng.Load(dir / "ten.fa", img, false, -1), PIRC_OK);
  // The ten file bytes are copied, and every header byte after them must be zero.
  EXPECT_EQ(g_fake.lastHeader[9], 10);
  for (int i = 10; i < QVP_HEADER_SIZE; ++i) ASSERT_EQ(g_fake.lastHeader[i], 0) << i;
  // m_currentIndex is the index of the process that loaded the picture.
  EXPECT_EQ(mng.m_currentIndex, 0);
  EXPECT_TRUE(img.IsValid());
}

TEST_F(PluginManager, LoaderOrderAndPreferredLoader) {
  CPluginMng mng("");
  mng.Scan({&desc});
  testutil::WriteFile(dir / "a.fa", {1});
  CImgInf img;
  // The preferred loader declines: the others are asked, the preferred one not twice.
  g_fake.accept[1] = false;
  g_fake.accept[0] = true;
  ASSERT_EQ(mng.Load(dir / "a.fa", img, false, 1), PIRC_OK);
  // Each loader is checked exactly once.
  EXPECT_EQ(g_fake.checks[1], 1);
  EXPECT_EQ(g_fake.checks[0], 1);
  EXPECT_EQ(mng.m_currentIndex, 0);
  // The preferred loader accepts: it alone is asked.
  g_fake = FakeState{};
  ASSERT_EQ(mng.Load(dir / "a.fa", img, false, 1), PIRC_OK);
  // A first pixel byte of 11 is the id of the second loader, written by FakeLoad.
  EXPECT_EQ(g_fake.checks[0], 0);
  EXPECT_EQ(img.m_aryImg[0].m_pData[0], 11);
  // Nobody accepts.
  g_fake.accept[0] = g_fake.accept[1] = false;
  EXPECT_EQ(mng.Load(dir / "a.fa", img, false, -1), PIRC_NOTHANDLED);
  // After a load that nobody accepts, m_currentIndex is -1.
  EXPECT_EQ(mng.m_currentIndex, -1);
}

TEST_F(PluginManager, FirstAcceptingLoaderDecidesAndFailureKeepsTarget) {
  CPluginMng mng("");
  mng.Scan({&desc});
  testutil::WriteFile(dir / "a.fa", {1});
  CImgInf img = testutil::DirectImage(3, 3);
  const CImgInf before = img;
  // Each QVP error maps to one PIRC code, and an unknown code such as 77 becomes PIRC_ERROR.
  struct Case {
    int qvp, host;
  } cases[] = {{QVP_ERR_MEMORY, PIRC_MEMORY}, {QVP_ERR_FILE, PIRC_FILE},     {QVP_ERR_DATA, PIRC_BROKEN},
               {QVP_ERR_PARAM, PIRC_ERROR},   {QVP_ERR_CANCEL, PIRC_CANCEL}, {77, PIRC_ERROR}};
  for (const auto& c : cases) {
    g_fake = FakeState{};
    g_fake.loadResult = c.qvp;
    EXPECT_EQ(mng.Load(dir / "a.fa", img, false, -1), c.host);
    // Loader 0 accepted the file, so its failure ends the load without trying loader 1.
    EXPECT_EQ(g_fake.execs[1], 0);  // no second loader after an error
    // After any failed load the target picture must still equal its copy.
    EXPECT_TRUE(testutil::SameContent(img, before));
  }
}

// Counts its calls and asks to cancel from 50 percent on; a nonzero return means cancel.
int CancelAtFifty(CPluginMng*, void* ctx, int percent) {
  ++*static_cast<int*>(ctx);
  return percent >= 50;
}

TEST_F(PluginManager, ProgressHookCancels) {
  CPluginMng mng("");
  mng.Scan({&desc});
  testutil::WriteFile(dir / "a.fa", {1});
  int calls = 0;
  // SetProgressHook returns the previous hook, which is none at first.
  EXPECT_EQ(mng.SetProgressHook(CancelAtFifty, &calls), nullptr);
  CImgInf img;
  EXPECT_EQ(mng.Load(dir / "a.fa", img, false, -1), PIRC_CANCEL);
  // FakeLoad reports 0 and then 50, and the second call cancels, so the hook runs twice and 100 is
  // never reported.
  EXPECT_EQ(calls, 2);
  // The empty target stays empty after the cancel.
  EXPECT_EQ(img.ImgNum(), 0);
}

TEST_F(PluginManager, SaveThroughNamedSaverMatchesExtension) {
  CPluginMng mng("");
  mng.Scan({&desc});
  const CImgInf img = testutil::DirectImage(4, 4);
  // The fourth argument 2 is the saver's process index. Extension matching ignores case, and 8
  // bytes means the fake wrote "complete".
  EXPECT_EQ(mng.Save(dir / "x.FOO", img, false, 2, 0, 0), PIRC_OK);
  EXPECT_EQ(testutil::ReadFile(dir / "x.FOO").size(), 8u);
  // Every extension the plug-in declares names its format: the saver's second pattern, and a
  // loader's; others are refused.
  EXPECT_EQ(mng.Save(dir / "x.bar", img, false, 2, 0, 0), PIRC_OK);
  EXPECT_EQ(mng.Save(dir / "x.Fa", img, false, 2, 0, 0), PIRC_OK);
  EXPECT_EQ(mng.Save(dir / "x.zz", img, false, 2, 0, 0), PIRC_NOTHANDLED);
  EXPECT_EQ(mng.Save(dir / "noext", img, false, 2, 0, 0), PIRC_NOTHANDLED);
  // Index 0 is a loader and -1 names no process, so neither can save.
  EXPECT_EQ(mng.Save(dir / "x.foo", img, false, 0, 0, 0), PIRC_NOTHANDLED);  // a loader
  EXPECT_EQ(mng.Save(dir / "x.foo", img, false, -1, 0, 0), PIRC_NOTHANDLED);
  // An empty path is a file error, while an empty picture is not handled.
  EXPECT_EQ(mng.Save("", img, false, 2, 0, 0), PIRC_FILE);
  EXPECT_EQ(mng.Save(dir / "x.foo", CImgInf{}, false, 2, 0, 0), PIRC_NOTHANDLED);
  EXPECT_EQ(mng.Save(dir.path() + "/no/such/folder/x.foo", img, false, 2, 0, 0), PIRC_FILE);
}

TEST_F(PluginManager, FailedOrCancelledSaveKeepsExistingFile) {
  CPluginMng mng("");
  mng.Scan({&desc});
  const CImgInf img = testutil::DirectImage(4, 4);
  const std::string target = dir / "keep.foo";
  testutil::WriteFile(target, {'o', 'l', 'd'});
  // The fake writes "partial" and then fails, and the old file must survive.
  g_fake.writePartial = true;
  g_fake.saveResult = QVP_ERR_FILE;
  EXPECT_EQ(mng.Save(target, img, false, 2, 0, 0), PIRC_FILE);
  EXPECT_EQ(testutil::ReadFile(target), (std::vector<uint8_t>{'o', 'l', 'd'}));
  g_fake.saveResult = QVP_OK;
  int calls = 0;
  mng.SetProgressHook(CancelAtFifty, &calls);
  // The hook cancels at 60 (50 or above), after the fake has already written its file.
  g_fake.progressCancelAt = 60;
  EXPECT_EQ(mng.Save(target, img, false, 2, 0, 0), PIRC_CANCEL);
  EXPECT_EQ(testutil::ReadFile(target), (std::vector<uint8_t>{'o', 'l', 'd'}));
  EXPECT_EQ(dir.Entries(), (std::vector<std::string>{"keep.foo"}));  // no temporary left behind
  mng.SetProgressHook(nullptr, nullptr);
  g_fake.progressCancelAt = -1;
  g_fake.writePartial = false;
  // With the hook removed and a complete write, the old bytes are replaced by 8 new ones.
  EXPECT_EQ(mng.Save(target, img, false, 2, 0, 0), PIRC_OK);
  EXPECT_EQ(testutil::ReadFile(target).size(), 8u);
  EXPECT_EQ(dir.Entries().size(), 1u);
}

TEST_F(PluginManager, TheSaverIsGivenOneTemporaryFileInEveryField) {
  CPluginMng mng("");
  mng.Scan({&desc});
  const CImgInf img = testutil::DirectImage(4, 4);
  ASSERT_EQ(mng.Save(dir / "picture.foo", img, false, 2, 0, 0), PIRC_OK);
  // The saver writes to a different file in the same folder, and only the final name remains
  // afterwards.
  EXPECT_NE(g_fake.path, dir / "picture.foo");  // never the target itself
  EXPECT_EQ(g_fake.folder, dir.path());
  // folder, fileName, title and extension all describe that temporary file, whose extension is
  // "foo" like the target's.
  EXPECT_EQ(g_fake.folder + "/" + g_fake.fileName, g_fake.path);
  EXPECT_EQ(g_fake.title + "." + g_fake.extension, g_fake.fileName);
  EXPECT_EQ(g_fake.extension, "foo");
  EXPECT_EQ(dir.Entries(), (std::vector<std::string>{"picture.foo"}));
}

TEST_F(PluginManager, SavesThroughALinkAndUnderTheLongestNames) {
  CPluginMng mng("");
  mng.Scan({&desc});
  const CImgInf img = testutil::DirectImage(4, 4);
  std::filesystem::create_directory(dir / "real");
  testutil::WriteFile(dir / "real/target.foo", {'o', 'l', 'd'});
  // A relative link. The save must write through it to real/target.foo and leave the link itself a
  // link.
  std::filesystem::create_symlink("real/target.foo", dir / "link.foo");
  ASSERT_EQ(mng.Save(dir / "link.foo", img, false, 2, 0, 0), PIRC_OK);
  EXPECT_TRUE(std::filesystem::is_symlink(dir / "link.foo"));
  EXPECT_EQ(testutil::ReadFile(dir / "real/target.foo").size(), 8u);  // "complete"
  // The temporary file lives beside the link's target, not beside the link.
  EXPECT_EQ(g_fake.folder, dir / "real");
  std::string japanese;
  // Each "画" is 3 bytes in UTF-8, so 83 of them plus ".foo" make 253 bytes, and 251 'n' plus
  // ".foo" make 255, the usual limit for one name on Linux file systems. These names leave no room
  // for a longer temporary name.
  for (int i = 0; i < 83; ++i) japanese += "画";
  for (const std::string& name : {japanese + ".foo", std::string(251, 'n') + ".foo"}) {
    ASSERT_EQ(mng.Save(dir / name, img, false, 2, 0, 0), PIRC_OK) << name.size();
    EXPECT_EQ(testutil::ReadFile(dir / name).size(), 8u);
  }
  EXPECT_EQ(dir.Entries().size(), 4u);  // real, link and the two files: no temporary
}

TEST_F(PluginManager, PermissionProblemsShowTheirOwnMessages) {
  ::chmod(dir.path().c_str(), 0755);
  // The folder is made 0555 below, so no new file can be created in it. shared.foo (0666) may
  // still be written, fixed.foo (0444) may not, and secret.fa (mode 0) cannot be read.
  const std::string locked = dir / "locked";
  std::filesystem::create_directory(locked);
  testutil::WriteFile(locked + "/shared.foo", {'o', 'l', 'd'});
  testutil::WriteFile(locked + "/fixed.foo", {'o', 'l', 'd'});
  ::chmod((locked + "/shared.foo").c_str(), 0666);
  ::chmod((locked + "/fixed.foo").c_str(), 0444);
  ::chmod(locked.c_str(), 0555);
  testutil::WriteFile(dir / "secret.fa", {'s'});
  ::chmod((dir / "secret.fa").c_str(), 0);
  // Runs the checks as a user without privileges, who is bound by these modes. An empty result
  // means there is no such user, and the test is then skipped.
  const auto ok = testutil::RunUnprivileged([&] {
    CPluginMng mng("", &messages);
    mng.Scan({&desc});
    const CImgInf img = testutil::DirectImage(4, 4);
    // A file without write permission is a read-only file.
    if (mng.Save(locked + "/fixed.foo", img, false, 2, 0, 0) != PIRC_FILE) return false;
    // A write-protected file reports the EROFS text, the read-only message.
    if (mng.ErrorText(PIRC_FILE) != FileErrorText(EROFS, true)) return false;
    // A new file in the locked folder gets the access-denied text.
    if (mng.Save(locked + "/new.foo", img, false, 2, 0, 0) != PIRC_FILE) return false;
    if (mng.ErrorText(PIRC_FILE) != FileAccessText()) return false;
    // A file that may be written is saved over although the folder is locked.
    if (mng.Save(locked + "/shared.foo", img, false, 2, 0, 0) != PIRC_OK) return false;
    CImgInf loaded;  // a file that may not be read
    return mng.Load(dir / "secret.fa", loaded, false, -1) == PIRC_FILE &&
           mng.ErrorText(PIRC_FILE) == FileAccessText();
  });
  ::chmod(locked.c_str(), 0755);
  if (!ok) GTEST_SKIP() << "no unprivileged user";
  EXPECT_TRUE(*ok);
  // fixed.foo keeps its old bytes, and shared.foo now holds the 8-byte "complete".
  EXPECT_EQ(testutil::ReadFile(locked + "/fixed.foo"), (std::vector<uint8_t>{'o', 'l', 'd'}));
  EXPECT_EQ(testutil::ReadFile(locked + "/shared.foo").size(), 8u);
  int entries = 0;
  for ([[maybe_unused]] auto& e : std::filesystem::directory_iterator(locked)) ++entries;
  // Only the two original files remain: no new.foo and no temporary file.
  EXPECT_EQ(entries, 2);
  // A missing folder says so; a failure without a known cause keeps the general message.
  CPluginMng mng("", &messages);
  mng.Scan({&desc});
  EXPECT_EQ(mng.Save(dir.path() + "/no/such/folder/x.foo", testutil::DirectImage(4, 4), false, 2, 0, 0),
            PIRC_FILE);
  EXPECT_EQ(mng.ErrorText(PIRC_FILE), "保存先のフォルダが見つかりません");
  // Clearing m_lastFileError removes the known cause, so ShowError falls back to the general text.
  mng.m_lastFileError = 0;
  mng.ShowError("/x/y.foo", PIRC_FILE);
  ASSERT_EQ(messages.shown.size(), 1u);
  EXPECT_EQ(messages.shown[0].text, "/x/y.foo\n\nファイルが扱えないか内容が壊れています");
}

TEST_F(PluginManager, SaveListFindsASaverByAnyPatternOfItsPlugin) {
  CPluginMng mng("");
  mng.Scan({&desc});
  CFltrInfList save(mng);
  const CImgInf img = testutil::DirectImage(4, 4);
  // One saver gives one entry, and the patterns of the plug-in's loaders find it too, ignoring
  // case.
  ASSERT_EQ(save.Build(kKindSave, &img, 0, 0), 1);
  for (const char* ext : {"foo", "BAR", "fa", "fb"}) EXPECT_EQ(save.FindByExt(ext, -1), 0) << ext;
  EXPECT_EQ(save.FindByExt("zz", -1), -1);
  EXPECT_EQ(save.FindByExt("fa", 1), -1);  // another plug-in's position
}

TEST_F(PluginManager, CanSaveTable) {
  struct Case {
    uint32_t saverCaps, docCaps;
    bool ok;
  } cases[] = {
      {0x13, 0x01, true},  {0x13, 0x02, true},  {0x04, 0x02, true},  {0x04, 0x01, false}, {0x04, 0x04, true},
      {0x13, 0x04, false}, {0x01, 0x02, false}, {0x02, 0x0C, false}, {0x06, 0x0C, true},
  };
  // Each row pairs a saver's caps with a document's caps and the expected verdict. For example,
  // 0x13 takes 0x01 and 0x02 but not 0x04, while 0x04 takes 0x02 and 0x04 but not 0x01.
  for (const auto& c : cases) {
    CPiPrcInf p;
    p.m_caps = c.saverCaps;
    EXPECT_EQ(CPluginMng::CanSave(p, c.docCaps), c.ok) << std::hex << c.saverCaps << " " << c.docCaps;
  }
}

TEST_F(PluginManager, SaveLossText) {
  QvpProcInfo table[3] = {{QVP_KIND_SAVE, 1, "img", 0x13, {}, "I", "*.i", {}},
                          {QVP_KIND_SAVE, 2, "pal", 0x04, {}, "P", "*.p", {}},
                          {0, 0, nullptr, 0, {}, nullptr, nullptr, {}}};
  // A lambda that converts to a plain function pointer cannot capture, so the table is reached
  // through a static.
  static QvpProcInfo* s_table;
  s_table = table;
  desc.functions.ConnectPlugin = [](QvpConnect*, const QvpPluginInfo** info, const QvpProcInfo** t) {
    *info = FakeInfo();
    *t = s_table;
    return 1;
  };
  CPluginMng mng("");
  ASSERT_EQ(mng.Scan({&desc}), 1);
  const CImgInf img = testutil::PaletteImage(8, 8, 4, 3, 1, true);  // caps 0x1A
  std::string text;
  // Saver 0 (caps 0x13) loses only the palette banks, while saver 1 (caps 0x04) loses the image,
  // the alpha and the banks.
  ASSERT_TRUE(mng.SaveLossText(img, 0, text));
  EXPECT_EQ(text,
            "この形式では以下の情報を保存する事ができません。\n\n"
            "  ●全てのパレットバンクの情報を保存できません。\n"
            "\nこのまま続けますか？");
  ASSERT_TRUE(mng.SaveLossText(img, 1, text));
  EXPECT_EQ(text,
            "この形式では以下の情報を保存する事ができません。\n\n"
            "  ●イメージ（画像）が保存できません。\n"
            "  ●アルファチャンネルの情報を保存できません。\n"
            "  ●全てのパレットバンクの情報を保存できません。\n"
            "\nこのまま続けますか？");
  // A save with no loss gives false, and index 5, past the last process, gives false too.
  EXPECT_FALSE(mng.SaveLossText(testutil::DirectImage(4, 4), 0, text));
  EXPECT_FALSE(mng.SaveLossText(img, 5, text));
}

TEST_F(PluginManager, ShowErrorUsesPathAndMessage) {
  CPluginMng mng("", &messages);
  // PIRC_OK shows no message.
  mng.ShowError("/x/y.bmp", PIRC_OK);
  EXPECT_TRUE(messages.shown.empty());
  mng.ShowError("/x/y.bmp", PIRC_BROKEN);
  // The unknown code 42 shows the general interruption text.
  mng.ShowError("/x/y.bmp", 42);
  ASSERT_EQ(messages.shown.size(), 2u);
  EXPECT_EQ(messages.shown[0].text, "/x/y.bmp\n\n画像が壊れている可能性があるため作業を中断しました");
  EXPECT_EQ(messages.shown[1].text, "/x/y.bmp\n\nエラーにより中断されました");
}

TEST_F(PluginManager, FilterList) {
  CPluginMng mng("");
  mng.Scan({&desc});
  CFltrInfList open(mng);
  // Four entries: a combined "supported files" entry with all loader patterns, one entry per
  // loader, and "all files".
  ASSERT_EQ(open.Build(kKindLoad, nullptr, 0, 0), 4);
  EXPECT_EQ(open.GetItem(0)->FltrName, "対応するファイル");
  EXPECT_EQ(open.GetItem(0)->patterns, "*.fa;*.fb");
  EXPECT_EQ(open.GetItem(1)->FltrName, "FakeA (*.fa)");
  EXPECT_EQ(open.GetItem(3)->FltrName, "全てのファイル (*.*)");
  EXPECT_EQ(open.FilterString(false),
            "対応するファイル|*.fa;*.fb|FakeA (*.fa)|*.fa|Fake B (*.fb)|*.fb|全てのファイル (*.*)|*.*||");
  // With true the string has no '|' separator at all.
  EXPECT_EQ(open.FilterString(true).find('|'), std::string::npos);
  EXPECT_EQ(open.FindByExt("FB", -1), 2);
  // Choose picks entry 2 for preferred process 1 (the second loader), even though "fa" belongs to
  // entry 1.
  EXPECT_EQ(open.Choose("fa", 1), 2);  // the preferred process wins
  EXPECT_EQ(open.Choose("fa", -1), 1);
  // Only loader A's caps include 0x10, which leaves it and the two fixed entries.
  ASSERT_EQ(open.Build(kKindLoad, nullptr, 0x10, 0), 3);  // loaders with alpha only
  // A stored entry whose name now belongs to another index is found by its name.
  ASSERT_EQ(open.Build(kKindLoad, nullptr, 0, 0), 4);
  // FindFltrInf matches by the stored name first, so both the stale index 99 and the wrong index 1
  // find "Fake B (*.fb)" at 2.
  EXPECT_EQ(open.FindFltrInf(99, "Fake B (*.fb)"), 2);
  EXPECT_EQ(open.FindFltrInf(1, "Fake B (*.fb)"), 2);
  EXPECT_EQ(open.FindFltrInf(1, "gone"), -1);

  CFltrInfList save(mng);
  // A document with a palette bank and no picture.
  const CImgInf palOnly = [] {
    CImgInf p;
    p.m_aryPal.push_back(testutil::Bank(4));
    return p;
  }();
  EXPECT_EQ(save.Build(kKindSave, &palOnly, 0, 0), 0);  // the saver keeps images only
  const CImgInf direct = testutil::DirectImage(2, 2);
  // A direct picture keeps the single saver, named by its first pattern.
  EXPECT_EQ(save.Build(kKindSave, &direct, 0, 0), 1);
  EXPECT_EQ(save.GetItem(0)->FltrName, "Fake (*.foo)");
}

}  // namespace
