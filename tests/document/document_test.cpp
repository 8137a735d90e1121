// Documents: new images, opening and saving through the plug-ins with the save warning, the
// modified flag across undo, redo and saves, titles and numbering.
#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

#include "document/quovo_doc_mng.h"
#include "formats/builtin_table.h"
#include "formats/filter_list.h"
#include "formats/host_result.h"
#include "formats/plugin_manager.h"
#include "history/snapshots.h"
#include "support/image_builders.h"
#include "support/scripted_messages.h"
#include "support/temp_dir.h"

namespace {

class ScriptedDialogs : public IDocDialogs {
 public:
  std::string savePath;  // empty: cancel
  int saveCalls = 0;
  std::string proposedPath;  // what the last dialog was opened with
  int proposedFilter = -1;
  std::string answerType;  // when set, the type left selected (whatever the typed name)
  bool AskNewImage(NewImageParams&) override { return true; }
  bool AskSavePath(const CFltrInfList& list, std::string& path, int& filter) override {
    ++saveCalls;
    proposedPath = path;
    proposedFilter = filter;
    if (savePath.empty()) return false;
    path = savePath;
    const size_t dot = path.find_last_of('.');
    filter = list.FindByExt(answerType.empty() ? path.substr(dot + 1) : answerType, -1);
    return filter >= 0;
  }
};

class Documents : public ::testing::Test {
 protected:
  Documents() : plugins("", &messages), docs(plugins, messages, &dialogs) { plugins.Scan(BuiltinPlugins()); }

  int SaverFor(const std::string& ext, const CImgInf& img) {
    CFltrInfList list(plugins);
    list.Build(kKindSave, &img, 0, 0);
    return list.IndexOfItem(list.FindByExt(ext, -1));
  }
  // An undoable edit: flip the content horizontally.
  static void EditFlip(CQuovoDoc& doc) {
    CHistScope record(doc.m_histMng, "左右反転");
    doc.m_histMng.AddCmd(0, MakeContentSnapshot(doc.m_imgInf));
    ASSERT_TRUE(doc.m_imgInf.FlipH());
    doc.SetModifiedHist(true);
    doc.m_histMng.AddCmd(1, MakeContentSnapshot(doc.m_imgInf));
    record.Commit();
  }

  ScriptedMessageBox messages;
  ScriptedDialogs dialogs;
  CPluginMng plugins;
  CQuovoDocMng docs;
  testutil::TempDir dir;
};

TEST_F(Documents, OpenFromBmpEditSaveQvfReopenIdentical) {
  const CImgInf source = testutil::PaletteImage(24, 16, 16);
  const std::string bmp = dir / "in.bmp";
  ASSERT_EQ(plugins.Save(bmp, source, false, SaverFor("bmp", source), 0, 0), PIRC_OK);
  CQuovoDoc* doc = docs.OpenDocumentFile(bmp);
  ASSERT_NE(doc, nullptr);
  EXPECT_EQ(doc->Title(), "in.bmp");
  EXPECT_FALSE(doc->IsModified());
  EditFlip(*doc);
  EXPECT_TRUE(doc->IsModified());
  dialogs.savePath = dir / "out.qvf";
  ASSERT_TRUE(doc->SaveAs());
  EXPECT_FALSE(doc->IsModified());
  EXPECT_EQ(doc->PathName(), dir / "out.qvf");
  CQuovoDoc* again = docs.OpenDocumentFile(dir / "out.qvf");
  ASSERT_NE(again, nullptr);
  EXPECT_TRUE(testutil::SameContent(again->m_imgInf, doc->m_imgInf));
  // The save command now writes the same file through the same saver without asking.
  EditFlip(*doc);
  ASSERT_TRUE(doc->Save());
  EXPECT_EQ(dialogs.saveCalls, 1);
}

TEST_F(Documents, SaveWarningListsWhatTheSaverLoses) {
  CQuovoDoc* doc = docs.AddDocument();
  doc->m_imgInf = testutil::PaletteImage(32, 32, 16, 3, 2, true);
  doc->SetModifiedFlag(true);
  docs.m_nForcedPlugin = SaverFor("bmp", doc->m_imgInf);
  ASSERT_GE(docs.m_nForcedPlugin, 0);
  messages.answers = {MSG_ID_NO};
  EXPECT_FALSE(doc->DoSave(dir / "x.bmp"));
  ASSERT_EQ(messages.shown.size(), 1u);
  // A BMP palette holds no alpha: the alpha line comes with the others.
  EXPECT_EQ(messages.shown[0].text,
            "この形式では以下の情報を保存する事ができません。\n\n"
            "  ●アルファチャンネルの情報を保存できません。\n"
            "  ●全てのパレットバンクの情報を保存できません。\n"
            "  ●全てのミップマップ画像を保存できません。\n"
            "\nこのまま続けますか？");
  EXPECT_TRUE(doc->IsModified());
  EXPECT_TRUE(dir.Entries().empty());
  EXPECT_EQ(docs.m_nForcedPlugin, -1);
  // Yes saves the level and bank shown.
  docs.m_nForcedPlugin = SaverFor("bmp", doc->m_imgInf);
  messages.answers = {MSG_ID_YES};
  EXPECT_TRUE(doc->DoSave(dir / "x.bmp"));
  EXPECT_FALSE(doc->IsModified());
}

TEST_F(Documents, ModifiedFlagFollowsUndoRedoAndSaves) {
  const CImgInf source = testutil::DirectImage(8, 8);
  const std::string qvf = dir / "a.qvf";
  ASSERT_EQ(plugins.Save(qvf, source, false, SaverFor("qvf", source), 0, 0), PIRC_OK);
  CQuovoDoc* doc = docs.OpenDocumentFile(qvf);
  ASSERT_NE(doc, nullptr);
  EditFlip(*doc);
  ASSERT_TRUE(doc->Save());
  EXPECT_FALSE(doc->IsModified());
  doc->Undo();  // the content now differs from the file
  EXPECT_TRUE(doc->IsModified());
  EXPECT_TRUE(testutil::SameContent(doc->m_imgInf, source));
  doc->Redo();  // back at the saved state
  EXPECT_FALSE(doc->IsModified());
  doc->Undo();
  EditFlip(*doc);  // a new branch: the saved state can no longer be reached
  EXPECT_TRUE(doc->IsModified());
}

TEST_F(Documents, NewImageSizesAndContent) {
  struct Case {
    int w, h, mode;
    bool asks;
  } cases[] = {{4096, 4096, 0, true}, {3620, 3620, 0, false}, {5120, 5120, 1, false}, {5121, 5120, 1, true}};
  for (const auto& c : cases) {
    messages.shown.clear();
    messages.answers = {MSG_ID_NO};
    NewImageParams p;
    p.width = c.w;
    p.height = c.h;
    p.mode = c.mode;
    CQuovoDoc* doc = docs.NewImage(p);
    EXPECT_EQ(messages.shown.size(), c.asks ? 1u : 0u) << c.w << "x" << c.h;
    EXPECT_EQ(doc == nullptr, c.asks);
    if (doc) docs.Close(doc);
  }
  NewImageParams p;
  p.width = 3;
  p.height = 2;
  p.mode = 1;
  p.colour = RGBA{10, 20, 30, 255};
  CQuovoDoc* pal = docs.NewImage(p);
  ASSERT_NE(pal, nullptr);
  EXPECT_EQ(pal->m_imgInf.GetColNum(0), 256);
  EXPECT_EQ(pal->m_imgInf.m_aryPal[0].m_pCol[0], (RGBA{10, 20, 30, 0}));
  EXPECT_FALSE(pal->m_imgInf.HasAlpha());
  p.mode = 0;
  CQuovoDoc* direct = docs.NewImage(p);
  RGBA c;
  direct->m_imgInf.GetPixel(0, 2, 1, 0, c);
  EXPECT_EQ(c, (RGBA{10, 20, 30, 0}));
  EXPECT_NE(pal->Title(), direct->Title());
  NewImageParams bad;
  bad.width = 10000;
  EXPECT_EQ(docs.NewImage(bad), nullptr);
}

TEST_F(Documents, SiblingsAndPastedDocumentsAreNumbered) {
  CQuovoDoc* doc = docs.AddDocument();
  doc->m_imgInf = testutil::DirectImage(4, 4);
  doc->SetPathName("/x/photo.png");
  CQuovoDoc* s1 = doc->CreateSibling();
  CQuovoDoc* s2 = doc->CreateSibling();
  EXPECT_EQ(s1->m_strDispTitle, "photo.png (№2)");
  EXPECT_EQ(s2->m_strDispTitle, "photo.png (№3)");
  EXPECT_TRUE(s1->IsModified());
  EXPECT_EQ(s2->PathName(), "/x/photo.png");
  CQuovoDoc* p1 = docs.PasteAsNew(testutil::DirectImage(2, 2));
  ASSERT_NE(p1, nullptr);
  EXPECT_EQ(p1->m_strDispTitle, "貼り付け1");
  EXPECT_TRUE(p1->IsModified());
  EXPECT_EQ(docs.PasteAsNew(CImgInf{}), nullptr);
  EXPECT_EQ(docs.PasteAsNew(testutil::DirectImage(2, 2))->m_strDispTitle, "貼り付け2");
}

TEST_F(Documents, CloseAllWithoutSavingNeedsTwoConfirmations) {
  docs.NewImage(NewImageParams{})->SetModifiedFlag(true);
  messages.answers = {MSG_ID_OK, MSG_ID_CANCEL};
  EXPECT_FALSE(docs.CloseAllWithoutSaving());
  EXPECT_EQ(docs.Documents().size(), 1u);
  messages.answers = {MSG_ID_OK, MSG_ID_OK};
  EXPECT_TRUE(docs.CloseAllWithoutSaving());
  EXPECT_TRUE(docs.Documents().empty());
  EXPECT_EQ(messages.shown[1].text, "本当に続行しますか？");
}

TEST_F(Documents, OpenFailureShowsTheErrorAndMakesNoDocument) {
  EXPECT_EQ(docs.OpenDocumentFile("\"" + (dir / "missing.bmp") + "\""), nullptr);
  ASSERT_EQ(messages.shown.size(), 1u);
  EXPECT_EQ(messages.shown[0].text, dir / "missing.bmp" + "\n\nファイルが見つかりません");
  EXPECT_TRUE(docs.Documents().empty());
}

// Runs every file operation on a thread of its own, as the desktop program does, and notes
// what the documents looked like while it ran.
class ThreadRunner : public IFileOpRunner {
 public:
  explicit ThreadRunner(const CQuovoDocMng& docs) : m_docs(docs) {}
  void Run(const std::function<void()>& work) override {
    docsDuringRun.push_back(m_docs.Documents().size());
    std::thread([&] {
      work();
      workThread = std::this_thread::get_id();
    }).join();
  }
  std::vector<size_t> docsDuringRun;
  std::thread::id workThread;

 private:
  const CQuovoDocMng& m_docs;
};

// Notes the thread of every box; the core shows its messages on the caller's thread.
struct ThreadNotingBox : IMessageBox {
  std::vector<std::thread::id> threads;
  std::vector<std::string> texts;
  int Show(const std::string& text, const std::string&, unsigned) override {
    threads.push_back(std::this_thread::get_id());
    texts.push_back(text);
    return MSG_ID_YES;
  }
};

// Loads go through the runner once, saves twice (options, then the write), and give the same
// results as on the calling thread; the messages stay on the calling thread and no half-read
// document is ever in the list.
TEST_F(Documents, LoadsAndSavesRunOnTheFileRunnerAndReportOnTheCaller) {
  ThreadNotingBox box;
  CPluginMng mng("", &box);
  mng.Scan(BuiltinPlugins());
  CQuovoDocMng own(mng, box, &dialogs);
  ThreadRunner runner(own);
  own.SetFileOpRunner(&runner);
  const CImgInf source = testutil::DirectImage(8, 4, 1, true);
  const std::string png = dir / "in.png";
  ASSERT_EQ(mng.Save(png, source, false, mng.FindBuiltinProcess(0x7FFF000D), 0, 0), PIRC_OK);
  const auto caller = std::this_thread::get_id();

  CQuovoDoc* doc = own.OpenDocumentFile(png);
  ASSERT_NE(doc, nullptr);
  EXPECT_EQ(runner.docsDuringRun, std::vector<size_t>{0});
  EXPECT_NE(runner.workThread, caller);
  EXPECT_TRUE(testutil::SameContent(doc->m_imgInf, source));
  EXPECT_EQ(doc->m_nPluginIdx, mng.FindBuiltinProcess(0x7FFF000C));

  const struct {
    const char* name;
    std::string target;
    bool saved;
    size_t boxes;  // the save-loss question (jpg drops the alpha), then the error if any
  } saves[] = {
      {"jpeg", dir / "out.jpg", true, 1},
      {"missing folder", dir / "none/out.png", false, 1},
      {"png", dir / "out.png", true, 0},
  };
  std::string path = png;
  for (const auto& c : saves) {
    SCOPED_TRACE(c.name);
    runner.docsDuringRun.clear();
    box.threads.clear();
    dialogs.savePath = c.target;
    EXPECT_EQ(doc->SaveAs(), c.saved);
    // Two runs: the saver's options, then (after the loss question) the write.
    EXPECT_EQ(runner.docsDuringRun.size(), 2u);
    EXPECT_EQ(box.threads.size(), c.boxes);
    for (const auto& t : box.threads) EXPECT_EQ(t, caller);
    if (c.saved) path = c.target;
    EXPECT_EQ(doc->PathName(), path);
  }

  // A failed load makes no document, and its message is shown on the caller's thread.
  box.threads.clear();
  runner.docsDuringRun.clear();
  EXPECT_EQ(own.OpenDocumentFile(dir / "missing.png"), nullptr);
  EXPECT_EQ(runner.docsDuringRun, std::vector<size_t>{1});
  EXPECT_EQ(own.Documents().size(), 1u);
  ASSERT_EQ(box.threads.size(), 1u);
  EXPECT_EQ(box.threads[0], caller);
}

// The save dialog's type and name agree: the proposed name picks the type, a name of no known
// type takes the type's extension, and a typed extension wins over the type left selected.
TEST_F(Documents, SaveAsTypeFollowsTheNameAndTheNameFollowsTheType) {
  const CImgInf img = testutil::DirectImage(4, 2);
  CFltrInfList list(plugins);
  list.Build(kKindSave, &img, 0, 0);
  const int png = list.FindByExt("png", -1), jpg = list.FindByExt("jpg", -1), bmp = list.FindByExt("bmp", -1);
  ASSERT_GE(png, 0);
  ASSERT_GE(jpg, 0);
  ASSERT_GE(bmp, 0);
  EXPECT_EQ(list.FilterForName("small.jpg", png), jpg);
  EXPECT_EQ(list.FilterForName("small.jpeg", png), jpg);
  EXPECT_EQ(list.FilterForName("small.PNG", png), png);
  EXPECT_EQ(list.FilterForName("small", png), png);
  EXPECT_EQ(list.FilterForName("small.xyz", png), png);
  EXPECT_EQ(list.NameForFilter("/d/small.jpg", jpg), "/d/small.jpg");
  EXPECT_EQ(list.NameForFilter("/d/small.jpg", bmp), "/d/small.bmp");
  EXPECT_EQ(list.NameForFilter("/d.x/small", png), "/d.x/small.png");

  const struct {
    const char* proposed;  // the document's path
    const char* answer;    // typed in the dialog
    const char* type;      // type left selected
    const char* shownName;
    int shownType;
    const char* magic;  // first bytes of the written file
  } cases[] = {
      {"small.jpg", "a.jpg", "", "small.jpg", jpg, "\xFF\xD8"},
      {"small.xyz", "b.png", "", "small.png", png, "\x89PNG"},
      {"small.jpg", "c.bmp", "png", "small.jpg", jpg, "BM"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.answer);
    CQuovoDoc* doc = docs.AddDocument();
    doc->m_imgInf = img;
    doc->SetPathName(dir / c.proposed);
    docs.m_nLastSaveFilter = list.IndexOfItem(png);
    dialogs.savePath = dir / c.answer;
    dialogs.answerType = c.type;
    ASSERT_TRUE(doc->SaveAs());
    EXPECT_EQ(dialogs.proposedPath, dir / c.shownName);
    EXPECT_EQ(dialogs.proposedFilter, c.shownType);
    const std::string magic = c.magic;
    const std::vector<uint8_t> bytes = testutil::ReadFile(dir / c.answer);
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + std::min(bytes.size(), magic.size())), magic);
    docs.Close(doc);
  }
  dialogs.answerType.clear();
}

// A result carries its source's path until it is saved: the save command asks for a name
// rather than replace a file that exists there, and saves straight away where none does.
TEST_F(Documents, AResultNeverSavesOverAnExistingFileUnasked) {
  const std::string source = dir / "small.png";
  CQuovoDoc* doc = docs.AddDocument();
  doc->m_imgInf = testutil::DirectImage(4, 2);
  doc->SetPathName(source);
  dialogs.savePath = source;
  ASSERT_TRUE(doc->SaveAs());
  const std::vector<uint8_t> before = testutil::ReadFile(source);
  EXPECT_FALSE(doc->SaveWouldReplaceAnotherFile());

  CQuovoDoc* result = doc->CreateSibling();
  result->m_imgInf = testutil::DirectImage(8, 8, 3);
  EXPECT_TRUE(result->SaveWouldReplaceAnotherFile());
  dialogs.saveCalls = 0;
  dialogs.savePath.clear();  // the user cancels the dialog
  EXPECT_FALSE(result->Save());
  EXPECT_EQ(dialogs.saveCalls, 1);
  EXPECT_EQ(testutil::ReadFile(source), before);

  // Where no file is, the proposed path is simply used; later saves go there unasked.
  const std::string fresh = dir / "small.gif";
  CQuovoDoc* other = doc->CreateSibling();
  other->m_imgInf = testutil::PaletteImage(4, 4, 4);
  other->SetPathName(fresh);
  EXPECT_FALSE(other->SaveWouldReplaceAnotherFile());
  dialogs.saveCalls = 0;
  EXPECT_TRUE(other->Save());
  EXPECT_EQ(dialogs.saveCalls, 0);
  EXPECT_FALSE(other->SaveWouldReplaceAnotherFile());
  EXPECT_TRUE(other->Save());
  EXPECT_EQ(dialogs.saveCalls, 0);
  EXPECT_EQ(testutil::ReadFile(source), before);
}

}  // namespace
