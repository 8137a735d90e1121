// quovo-cli palette: every edit gives the bytes of the palette or bank command it names, run on
// a document as the palette window runs it; order edits keep the picture and value edits the
// indices; bad words are usage errors that write nothing; the listing and the README example.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>

#include "../editing/edit_fixture.h"
#include "editing/bank_edit.h"
#include "editing/pal_cmd_names.h"
#include "editing/pal_edit.h"
#include "formats/filter_list.h"
#include "formats/host_result.h"
#include "support/image_builders.h"
#include "formats/qvf_plugin.h"
#include "imageops/doc_ops.h"
#include "support/cli_run.h"
#include "support/temp_dir.h"

namespace {

using testutil::Quote;

// Reads the whole file as raw bytes so that written results can be compared byte for byte.
std::vector<uint8_t> FileBytes(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

// Tells whether the path can be opened for reading; the failure tests use it to prove that no
// output file was written.
bool Exists(const std::string& path) { return std::ifstream(path).good(); }

// Pixel indices of every level, in level order; value edits must leave these unchanged.
std::vector<std::vector<uint8_t>> Indices(const CImgInf& img) {
  std::vector<std::vector<uint8_t>> out;
  for (const auto& p : img.m_aryImg) out.push_back(testutil::Bytes(p));
  return out;
}

// 16 colours in three banks with alpha, three levels of pixels using entries 0..11 (12..15 are
// unused); in every bank entry 9 repeats entry 2 and entry 13 repeats entry 5, and bank 0's
// entry 6 is magenta.
CImgInf Sample() {
  CImgInf img;
  // Levels of 8x8, 4x4 and 2x2 (8 >> k), each using only 12 palette entries.
  for (int k = 0; k < 3; ++k) img.m_aryImg.push_back(testutil::PalettePlane(8 >> k, 8 >> k, 12, k));
  uint32_t seed = 12345;
  for (int b = 0; b < 3; ++b) {
    CPalDatIf bank;
    bank.Create(16);
    for (int i = 0; i < 16; ++i) {
      // A linear congruential step from a fixed seed, so every run builds the same colours and
      // therefore the same file bytes.
      seed = seed * 1103515245u + 12345u;
      bank.m_pCol[i] =
          RGBA{uint8_t(seed >> 24), uint8_t(seed >> 16), uint8_t(seed >> 8), uint8_t(seed >> 3 | 1)};
    }
    // The repeated colours give the unify cases duplicates to merge.
    bank.m_pCol[9] = bank.m_pCol[2];
    bank.m_pCol[13] = bank.m_pCol[5];
    img.m_aryPal.push_back(std::move(bank));
  }
  // Entry 6 is what `--sel colour:FF00FF` picks, as the move case that selects {6} shows.
  img.m_aryPal[0].m_pCol[6] = RGBA{255, 0, 255, 255};
  img.SetAlphaFlag(true);
  img.Renumber();
  return img;
}

// Builds three files in a temp folder: the sample input, a variant used as a paste or bank source,
// and a 20-colour .act palette. It also offers helpers to save, load, run the CLI and open the
// input on the palette panel.
class PaletteCli : public testutil::EditFixture {
 protected:
  PaletteCli() {
    // The plugins must be scanned before any Save or Load in the constructor, since both go
    // through them.
    plugins.ScanFolder(std::string(QUOVEX_BIN_DIR) + "/Plugins");
    in = Write("in.qvf", Sample());
    CImgInf other = Sample();
    // Bank 1 entry 0 and the size of bank 0 (8 colours) differ from the input, so edits that copy
    // from this file visibly change the output.
    other.m_aryPal[1].m_pCol[0] = RGBA{1, 2, 3, 4};
    other.m_aryPal[0].SetColNum(8);
    otherFile = Write("other.qvf", other);
    CImgInf act;
    act.m_aryPal.push_back(testutil::Bank(20, 7));
    act.Renumber();
    actFile = m_dir / "shades.act";
    // The .act file is saved palette-only, through the saver found by its extension.
    EXPECT_EQ(plugins.Save(actFile, act, false, Saver("act", IMGCAP_PALONLY), 0, 0), PIRC_OK);
  }
  // Builds the list of save filters able to handle caps and returns the process index of the one
  // for ext, or -1 when none matches; Save is then expected to fail, which the caller's EXPECT
  // catches.
  int Saver(const std::string& ext, uint32_t caps) {
    CFltrInfList list(plugins);
    list.Build(kKindSave, nullptr, caps, 0);
    const int item = list.FindByExt(ext, -1);
    return item < 0 ? -1 : list.IndexOfItem(item);
  }
  std::string Write(const std::string& name, const CImgInf& img) {
    const std::string path = m_dir / name;
    // Always uses the built-in QVF saver, so expected and actual files are written the same way.
    EXPECT_EQ(plugins.Save(path, img, false, plugins.FindBuiltinProcess(kQvfSaverId), 0, 0), PIRC_OK) << name;
    return path;
  }
  // A failed load fails the test, but the empty image is still returned to the caller.
  CImgInf Read(const std::string& path) {
    CImgInf img;
    EXPECT_EQ(plugins.Load(path, img, false, -1), PIRC_OK) << path;
    return img;
  }
  testutil::CliRun Palette(const std::string& args) {
    // XDG_CONFIG_HOME points into the temp folder, so each run's configuration comes from there
    // rather than from the user's home.
    return testutil::RunCli("palette " + args, "XDG_CONFIG_HOME=" + Quote(m_dir / "config"));
  }
  // The input as a document on the panel showing `bank` with the entries selected.
  // A new document each time, so that its history holds only the edit.
  void OpenInput(int bank, std::initializer_list<int> sel) {
    // The panel is detached from the previous document before a new document is added and opened
    // on it.
    panel.Detach();
    doc = docs.AddDocument();
    Open(Read(in), bank);
    CColSel s(panel.ColNum());
    for (int e : sel) s.Set(e);
    // The anchor is the first listed entry, or -1 when nothing is selected.
    s.SetAnchor(sel.size() ? *sel.begin() : -1);
    panel.SetSelection(s);
  }
  void SelectAll(int bank) {
    OpenInput(bank, {});
    // Sort without --sel is compared against this whole-bank selection.
    PalSelectAll(panel);
  }

  testutil::TempDir m_dir;
  std::string in, otherFile, actFile;
};

// Bit flags for what an edit must leave unchanged: the pixel indices (value edits), the picture as
// rendered through each bank (order edits), or both. kNothing marks edits that remap or remove
// indices.
enum Keeps { kNothing = 0, kIndices = 1, kPicture = 2 };

TEST_F(PaletteCli, EveryEditGivesTheBytesOfItsCommand) {
  // Clipboard bytes shared by the paste and bank cases; each lambda rebuilds the block before
  // using it.
  ClipBytes block;
  struct Case {
    std::string edit;
    std::function<bool()> command;  // the same edit through the core, as the menu runs it
    int keeps;
  } cases[] = {
      {"tone --sel 1-6 --hue 40 --saturation -20 --brightness 10 --bank 1",
       [&]() {
         // The comma operator runs OpenInput first, and the lambda returns the result of the edit.
         return OpenInput(1, {1, 2, 3, 4, 5, 6}), PalToneAdjust(panel, 40, -20, 10);
       },
       kIndices},
      {"set --sel 3,5 --colour 102030 --bank 2",
       [&]() {
         OpenInput(2, {3, 5});
         // A six-digit colour keeps the entry's alpha, so it is copied from bank 2 entry 3; the
         // eight-digit form in the next case sets alpha to 0x40.
         return PalChangeColour(panel, RGBA{0x10, 0x20, 0x30, Img().m_aryPal[2].m_pCol[3].a});
       },
       kIndices},
      {"set --sel 4 --colour '#10203040'",
       [&]() {
         return OpenInput(0, {4}), PalChangeColour(panel, RGBA{0x10, 0x20, 0x30, 0x40});
       },
       kIndices},
      {"paste --from " + Quote(otherFile) + " --from-bank 1 --from-sel 0-3 --at 13 --bank 2",
       [&]() {
         const CImgInf other = Read(otherFile);
         CColSel four(16);
         four.SetRange(0, 3, true);
         OpenInput(2, {13});
         // Entries 0..3 of the other file's bank 1 are pasted starting at the selected entry 13 of
         // bank 2.
         return BuildPalBlock(other, 1, &four, block) && PalPasteColours(panel, block.data(), block.size());
       },
       kIndices},
      {"gradient --sel 2-10 --slope 0.4 --target rgba",
       [&]() {
         OpenInput(0, {2, 3, 4, 5, 6, 7, 8, 9, 10});
         const RGBA* c = Img().m_aryPal[0].m_pCol;
         // Without --start and --end, the gradient runs between the current colours at both ends
         // of the selection, entries 2 and 10.
         return PalGradient(panel, c[2], c[10], 0.4, PALGRAD_RGBA);
       },
       kIndices},
      {"gradient --sel 0-7 --start FF0000 --end 0000FF80 --target alpha --bank 1",
       [&]() {
         OpenInput(1, {0, 1, 2, 3, 4, 5, 6, 7});
         const RGBA* c = Img().m_aryPal[1].m_pCol;
         // Only --target alpha is given an alpha at the start, so the start keeps entry 0's own
         // alpha while the end carries 0x80.
         return PalGradient(panel, RGBA{255, 0, 0, c[0].a}, RGBA{0, 0, 255, 0x80}, 0.0, PALGRAD_ALPHA);
       },
       kIndices},
      {"sort", [&]() { return SelectAll(0), PalSort(panel, PalSortPrm{}); }, kPicture},
      {"sort --method rgb --order desc --sel 0-11",
       [&]() {
         OpenInput(0, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11});
         // The fields run method, angle, achromatic, descending: the hue case passes 30 and 5 for
         // --angle 30 --achromatic 5, and 20 and 3 are the values used when those options are
         // absent.
         return PalSort(panel, PalSortPrm{PALSORT_RGB, 20, 3, true});
       },
       kPicture},
      {"sort --method hue --angle 30 --achromatic 5 --bank 2",
       [&]() {
         return SelectAll(2), PalSort(panel, PalSortPrm{PALSORT_HUESPLIT, 30, 5, false});
       },
       kPicture},
      {"sort --method alpha",
       [&]() {
         return SelectAll(0), PalSort(panel, PalSortPrm{PALSORT_ALPHA, 20, 3, false});
       },
       kPicture},
      {"sort --method frequency --order desc",
       [&]() {
         return SelectAll(0), PalSort(panel, PalSortPrm{PALSORT_FREQUENCY, 20, 3, true});
       },
       kPicture},
      {"reverse --sel 1,3,4,9",
       [&]() {
         return OpenInput(0, {1, 3, 4, 9}), PalReverse(panel);
       },
       kPicture},
      {"move --sel 2,5 --to 0",
       [&]() {
         // The panel takes an insertion slot counted before the selection is removed. Here no
         // selected entry lies before slot 0, so --to 0 stays 0; in the cases below, --to 15 for
         // entry 0 becomes 15 + 1 = 16, and --to 7 for entries 3-4 becomes 7 + 2 = 9.
         return OpenInput(0, {2, 5}), PalMoveColours(panel, 0);
       },
       kPicture},
      {"move --sel 0 --to 15", [&]() { return OpenInput(0, {0}), PalMoveColours(panel, 16); }, kPicture},
      {"move --sel 3-4 --to 7",
       [&]() {
         return OpenInput(0, {3, 4}), PalMoveColours(panel, 9);
       },
       kPicture},
      {"move --sel colour:FF00FF --to 0", [&]() { return OpenInput(0, {6}), PalMoveColours(panel, 0); },
       kPicture},
      {"swap --sel 3,12",
       [&]() {
         // Swapping two entries is done as reversing a two-entry selection.
         return OpenInput(0, {3, 12}), PalReverse(panel);
       },
       kPicture},
      {"rotate --sel 1,3,4 --by 1 --bank 1",
       [&]() {
         // True turns only the shown bank, which keeps the indices; the --all-banks case passes
         // false and keeps the picture instead.
         return OpenInput(1, {1, 3, 4}), PalRotate(panel, 1, true);
       },
       kIndices},
      {"rotate --sel 0-5 --by -2 --all-banks",
       [&]() {
         return OpenInput(0, {0, 1, 2, 3, 4, 5}), PalRotate(panel, -2, false);
       },
       kPicture},
      {"unify", [&]() { return OpenInput(0, {}), PalUnify(panel, PalUnifyPrm{}) == 2; }, kPicture},
      {"unify --sel 0-9 --bank-only --ignore-alpha --bank 1",
       [&]() {
         OpenInput(1, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9});
         return PalUnify(panel, PalUnifyPrm{true, true, true, true}) == 1;
       },
       kPicture},
      {"delete --sel unused",
       [&]() {
         OpenInput(0, {12, 13, 14, 15});
         // "unused" resolves to entries 12..15, the ones Sample's pixels never use.
         return PalDeleteColours(panel, PalDeletePrm{}, ID_PAL_DELCOL);
       },
       kPicture},
      {"delete --sel 2,7 --bank 2",
       [&]() {
         return OpenInput(2, {2, 7}), PalDeleteColours(panel, PalDeletePrm{}, ID_PAL_DELCOL);
       },
       kNothing},
      {"delete --sel 2,7 --replace 0",
       [&]() {
         // PalDeletePrm{1, 0} corresponds to --replace 0, as {1, 3} does to --replace 3 in the
         // count case.
         return OpenInput(0, {2, 7}), PalDeleteColours(panel, PalDeletePrm{1, 0}, ID_PAL_DELCOL);
       },
       kNothing},
      {"count --colours 20", [&]() { return OpenInput(0, {}), PalSetColourCount(panel, 20, PalDeletePrm{}); },
       kIndices | kPicture},
      {"count --colors 10 --replace 3",
       [&]() {
         return OpenInput(0, {}), PalSetColourCount(panel, 10, PalDeletePrm{1, 3});
       },
       kNothing},
      {"bank-count --banks 5", [&]() { return OpenInput(0, {}), BankSetCount(panel, 5); },
       kIndices | kPicture},
      {"bank-count --banks 1", [&]() { return OpenInput(0, {}), BankSetCount(panel, 1); }, kIndices},
      {"bank-insert --at 1",
       [&]() {
         OpenInput(0, {});
         // Without --from, bank-insert adds a new 16-entry bank filled by Fill with a null source
         // and with the alpha flag set.
         CImgInf fresh;
         fresh.m_aryPal.emplace_back();
         fresh.m_aryPal[0].Create(16);
         fresh.m_aryPal[0].Fill(nullptr, 0, 16);
         fresh.SetAlphaFlag(true);
         return BuildPalBlock(fresh, 0, nullptr, block) &&
                BankInsertCopy(panel, block.data(), block.size(), 1);
       },
       kIndices},
      {"bank-insert --at 0 --from " + Quote(otherFile) + " --from-bank 1",
       [&]() {
         const CImgInf other = Read(otherFile);
         OpenInput(0, {});
         return BuildPalBlock(other, 1, nullptr, block) &&
                BankInsertCopy(panel, block.data(), block.size(), 0);
       },
       kIndices},
      {"bank-duplicate --bank 2 --at 0",
       [&]() {
         OpenInput(2, {});
         // Duplicating takes bank 2's drag block and inserts it as a new bank at 0.
         return BankDragBlock(panel, 2, block) && BankInsertCopy(panel, block.data(), block.size(), 0);
       },
       kIndices},
      {"bank-overwrite --bank 1 --from " + Quote(otherFile),
       [&]() {
         const CImgInf other = Read(otherFile);
         OpenInput(1, {});
         // Without --from-bank, the overwrite takes bank 0 of the other file.
         return BuildPalBlock(other, 0, nullptr, block) &&
                BankOverwriteCopy(panel, block.data(), block.size(), 1);
       },
       kIndices},
      {"bank-delete --bank 1", [&]() { return OpenInput(1, {}), BankDeleteCurrent(panel); }, kIndices},
      {"bank-move --to 2", [&]() { return OpenInput(0, {}), BankMove(panel, 0, 3); }, kIndices},
      {"bank-load --file " + Quote(actFile) + " --mode append",
       [&]() {
         OpenInput(0, {});
         // Append mode passes false; the case with --bank 2 passes true to load into that bank.
         return BankLoad(panel, plugins, messages, actFile, false, -1) == BANKLOAD_OK;
       },
       kIndices | kPicture},
      {"bank-load --file " + Quote(otherFile) + " --bank 2",
       [&]() {
         OpenInput(2, {});
         return BankLoad(panel, plugins, messages, otherFile, true, -1) == BANKLOAD_OK;
       },
       kIndices},
      {"compose --file " + Quote(otherFile),
       [&]() {
         OpenInput(0, {});
         ImageDocOps ops(*doc, doc->m_histMng);
         bool deleteUnused = true;
         // The composite loads each path through the plugins, as the CLI's compose edit does.
         const CompositeOutcome out = ops.Composite(
             {otherFile},
             [&](const std::string& path, CImgInf& image, std::string&) {
               return plugins.Load(path, image, false, -1) == PIRC_OK;
             },
             nullptr, deleteUnused);
         // Success means an empty report and at least one item added.
         return out.report.empty() && out.added > 0;
       },
       kNothing},
  };
  const CImgInf input = Read(in);
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.edit);
    const std::string out = m_dir / ("out" + std::to_string(n) + ".qvf");
    // n is incremented here, so the Write below uses n - 1 to name the same expected file.
    const std::string expected = m_dir / ("expected" + std::to_string(n++) + ".qvf");
    // The CLI edits the file first, then the same edit runs through the core on a fresh document,
    // whose result is saved as the expected file.
    const testutil::CliRun r = Palette(Quote(in) + " " + Quote(out) + " " + c.edit);
    ASSERT_EQ(r.status, 0) << r.out;
    ASSERT_TRUE(c.command());
    // Each edit must be a single undoable command.
    EXPECT_EQ(doc->m_histMng.UndoSteps(), 1) << "one history step";
    Write("expected" + std::to_string(n - 1) + ".qvf", Img());
    EXPECT_EQ(FileBytes(out), FileBytes(expected));
    // This guards against an edit that changes nothing, which would otherwise pass the byte
    // comparison trivially.
    EXPECT_NE(FileBytes(out), FileBytes(in)) << "the edit changed nothing";
    const CImgInf result = Read(out);
    if (c.keeps & kIndices) {
      EXPECT_EQ(Indices(result), Indices(input));
    }
    if (c.keeps & kPicture) {
      for (int b = 0; b < input.PalNum(); ++b)
        EXPECT_EQ(testutil::Rendering(result, b), testutil::Rendering(input, b)) << "bank " << b;
    }
  }
}

TEST_F(PaletteCli, BadWordsAndFailedEditsWriteNothing) {
  struct Case {
    std::string edits;
    int status;
    const char* names;  // the bad word, in the message
  } cases[] = {
      {"sort --sel 3-x", 2, "'3-x'"},
      {"sort --sel 300", 2, "'300'"},
      {"sort --sel 9-2", 2, "'9-2'"},
      {"sort --sel same-as:4:hsv", 2, "'hsv'"},
      {"frob", 2, "'frob'"},
      {"sort --colour 12", 2, "'--colour'"},
      {"sort --method fancy", 2, "'fancy'"},
      {"sort --order", 2, "--order needs a value"},
      {"move --sel 2", 2, "--to"},
      {"tone --sel 20 --hue 5", 2, "entry 20"},
      {"tone --hue 200", 2, "'200' for --hue"},
      {"sort --bank 7", 2, "--bank 7"},
      {"rotate --sel 1,2 --by 5", 2, "--by 5"},
      {"reverse --sel 4", 2, "'4'"},
      {"swap --sel 1,2,3", 2, "'1,2,3'"},
      {"delete --sel 2 --replace 15", 2, "--replace 15"},
      {"move --sel 1,2 --to 15", 2, "--to 15"},
      {"bank-move --to 3", 2, "--to 3"},
      {"paste --from " + Quote(otherFile) + " --from-sel 9", 2, "entry 9"},
      {"bank-save --file banks.xyz", 2, "banks.xyz"},
      {"bank-save --file " + Quote(m_dir / "out.qvf"), 2, "also written"},
      {"sort reverse --sel 40", 2, "entry 40"},
      {"sort bank-load --file " + Quote(m_dir / "missing.act"), 1, "missing.act"},
      {"", 2, "no edit"},
  };
  const std::string out = m_dir / "out.qvf";
  // With only one word after IN, that word is taken as OUT, and the message says so.
  EXPECT_NE(Palette(Quote(in) + " sort").out.find("'sort' was taken as OUT"), std::string::npos);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.edits);
    const testutil::CliRun r = Palette(Quote(in) + " " + Quote(out) + " " + c.edits);
    EXPECT_EQ(r.status, c.status) << r.out;
    EXPECT_NE(r.out.find(c.names), std::string::npos) << r.out;
    // Each case, including the exit-1 case where a valid sort comes before a failing bank-load,
    // must leave OUT unwritten.
    EXPECT_FALSE(Exists(out));
  }
  // A computed selection that finds too few entries does nothing, and the rest still runs.
  const testutil::CliRun r =
      Palette(Quote(in) + " " + Quote(out) + " reverse --sel same-as:0 tone --sel 15 --hue 90");
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_NE(r.out.find("nothing done"), std::string::npos) << r.out;
  const CImgInf input = Read(in), result = Read(out);
  EXPECT_EQ(Indices(result), Indices(input));
  // Tone changed entry 15 of bank 0, while entry 0 is unchanged because the reverse found too few
  // entries and was skipped.
  EXPECT_NE(result.m_aryPal[0].m_pCol[15], input.m_aryPal[0].m_pCol[15]);
  EXPECT_EQ(result.m_aryPal[0].m_pCol[0], input.m_aryPal[0].m_pCol[0]);

  // OUT may be IN, as for the other commands: the complete result replaces it.
  const std::string same = Write("same.qvf", input);
  ASSERT_EQ(Palette(Quote(same) + " " + Quote(same) + " reverse").status, 0);
  // Bank 1 entry 0 now holds the input's entry 15, which shows IN was rewritten with a reversed
  // palette.
  EXPECT_EQ(Read(same).m_aryPal[1].m_pCol[0], input.m_aryPal[1].m_pCol[15]);
}

TEST_F(PaletteCli, BankFilesHoldTheBanksOfTheirEditAndWaitForTheOthers) {
  const std::string out = m_dir / "out.qvf", one = m_dir / "one.act", all = m_dir / "all.qvf";
  // A later edit fails: no bank file either.
  testutil::CliRun r = Palette(Quote(in) + " " + Quote(out) + " bank-save --file " + Quote(one) +
                               " --banks current --bank 1 reverse --sel 99");
  // The bad --sel 99 gives status 2, and the bank-save earlier in the chain must not have written
  // its file.
  EXPECT_EQ(r.status, 2) << r.out;
  EXPECT_FALSE(Exists(one));
  // The first bank-save comes before the sort and the second after it, so each file must hold the
  // banks as they stand at its place in the chain.
  r = Palette(Quote(in) + " " + Quote(out) + " bank-save --file " + Quote(one) +
              " --banks current --bank 1 sort bank-save --file " + Quote(all));
  ASSERT_EQ(r.status, 0) << r.out;
  // The expected .act is saved from the unsorted input's bank 1, matching the first bank-save.
  OpenInput(1, {});
  ASSERT_EQ(BankSave(panel, plugins, m_dir / "one-expected.act", false, Saver("act", IMGCAP_PALONLY)),
            PIRC_OK);
  SelectAll(0);
  ASSERT_TRUE(PalSort(panel, PalSortPrm{}));
  // The expected all-banks file comes from the input after the default sort, matching the second
  // bank-save.
  ASSERT_EQ(BankSave(panel, plugins, m_dir / "all-expected.qvf", true,
                     Saver("qvf", IMGCAP_PALONLY | IMGCAP_MULTIBNK)),
            PIRC_OK);
  EXPECT_EQ(FileBytes(one), FileBytes(m_dir / "one-expected.act"));
  EXPECT_EQ(FileBytes(all), FileBytes(m_dir / "all-expected.qvf"));
  EXPECT_EQ(Read(all).PalNum(), 3);
}

TEST_F(PaletteCli, ListsBanksAndInfoAsTextAndJson) {
  const CImgInf input = Read(in);
  uint64_t uses[256] = {};
  // Per-index use counts give the expected value of the listing's last column.
  input.GetHistogram(uses);
  testutil::CliRun r = Palette(Quote(in) + " --list");
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_NE(r.out.find("bank 2: 16 colours"), std::string::npos) << r.out;
  // Each listing row shows the index, the RGBA hex, r, g, b, a and the number of uses.
  EXPECT_NE(r.out.find("      6  FF00FFFF  255     0  255   255  " + std::to_string(uses[6]) + "\n"),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("     15  "), std::string::npos);
  r = Palette(Quote(in) + " --list --json");
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_NE(r.out.find("{\"index\": 6, \"rgba\": \"FF00FFFF\", \"r\": 255, \"g\": 0, \"b\": 255, \"a\": 255, "
                       "\"uses\": " +
                       std::to_string(uses[6]) + "}"),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("\"levels\": [{\"width\": 8, \"height\": 8}, {\"width\": 4, \"height\": 4}, "
                       "{\"width\": 2, \"height\": 2}]"),
            std::string::npos)
      << r.out;
  EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '{'), std::count(r.out.begin(), r.out.end(), '}'));
  // 1 root object + 3 banks + 3 levels + 48 entries (3 banks × 16).
  EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '{'), 1 + 3 + 3 + 48);

  r = testutil::RunCli("info --json " + Quote(in) + " " + Quote(m_dir / "missing.qvf"),
                       "XDG_CONFIG_HOME=" + Quote(m_dir / "config"));
  // A missing file makes info exit with 1, but the readable file is still reported.
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.out.find("\"type\": \"palette\", \"width\": 8, \"height\": 8"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("\"banks\": [16, 16, 16], \"alpha\": true"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("\"path\": " + std::string("\"") + m_dir / "missing.qvf" + "\", \"error\": "),
            std::string::npos)
      << r.out;
  r = Palette(Quote(in) + " --list " + Quote(m_dir / "x.qvf"));
  // An extra path after --list is a usage error.
  EXPECT_EQ(r.status, 2) << r.out;
  r = Palette("sort --help");
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.out.find("--method luminance|rgb|hue|alpha|frequency"), std::string::npos) << r.out;
  r = Palette("--help");
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.out.find("bank-load"), std::string::npos) << r.out;
}

// The example of the README, run as written: reduce, sort, the transparent colour back to
// entry 0, a bank appended from an .act file, saved as QVF and as GIF.
TEST_F(PaletteCli, ReadmeExampleRuns) {
  std::ifstream readme(std::string(QUOVEX_SOURCE_DIR) + "/README.md");
  std::stringstream text;
  text << readme.rdbuf();
  const std::string md = text.str();
  const size_t section = md.find("## Palette edits from the command line");
  ASSERT_NE(section, std::string::npos);
  const size_t begin = md.find("```sh\n", section);
  const size_t end = md.find("```\n", begin + 6);
  ASSERT_NE(end, std::string::npos);
  // The script is the text between "```sh\n" (6 characters long) and the next closing fence.
  const std::string script = md.substr(begin + 6, end - begin - 6);

  // A sprite with a magenta background, and 20 shades.
  CImgInf sprite = testutil::DirectImage(32, 24);
  for (int y = 0; y < 24; ++y)
    for (int x = 0; x < 32; ++x)
      if (x < 6 || y < 4) std::copy_n("\xFF\x00\xFF\xFF", 4, sprite.m_aryImg[0].Cell(x, y));
  ASSERT_EQ(plugins.Save(m_dir / "sprite.png", sprite, false, Saver("png", 0), 0, 0), PIRC_OK);
  ASSERT_EQ(std::rename(actFile.c_str(), (m_dir / "shades.act").c_str()), 0);

  // The script runs in the temp folder with the built tools first on PATH and with set -e, so any
  // failing command makes the shell exit non-zero.
  const std::string shell = "cd " + Quote(m_dir.path()) +
                            " && export XDG_CONFIG_HOME=" + Quote(m_dir / "config") +
                            " && PATH=" + Quote(QUOVEX_BIN_DIR) + ":\"$PATH\" && set -e && " + script;
  const std::string cmd = "sh -c " + Quote(shell) + " 2>&1";
  FILE* p = popen(cmd.c_str(), "r");
  ASSERT_NE(p, nullptr);
  std::string output;
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof(buf), p)) > 0) output.append(buf, n);
  // pclose returns 0 only when the shell exited with status 0.
  ASSERT_EQ(pclose(p), 0) << output;

  const CImgInf qvf = Read(m_dir / "sprite.qvf");
  ASSERT_EQ(qvf.PalNum(), 2);
  EXPECT_EQ(qvf.GetColNum(1), 16);
  // Alpha is zeroed on both sides, so only the colour of bank 0 entry 0 is compared with magenta.
  EXPECT_EQ((RGBA{qvf.m_aryPal[0].m_pCol[0].r, qvf.m_aryPal[0].m_pCol[0].g, qvf.m_aryPal[0].m_pCol[0].b, 0}),
            (RGBA{255, 0, 255, 0}));
  for (int i = 0; i < 16; ++i) {
    // Bank 1 must hold the first 16 of the .act file's 20 shades, compared without alpha.
    const RGBA want = testutil::Bank(20, 7).m_pCol[i];
    EXPECT_EQ(
        (RGBA{qvf.m_aryPal[1].m_pCol[i].r, qvf.m_aryPal[1].m_pCol[i].g, qvf.m_aryPal[1].m_pCol[i].b, 0}),
        (RGBA{want.r, want.g, want.b, 0}))
        << i;
  }
  // The magenta background pixel at (0, 0) must use index 0.
  EXPECT_EQ(qvf.m_aryImg[0].Cell(0, 0)[0], 0);
  const CImgInf gif = Read(m_dir / "sprite.gif");
  EXPECT_EQ(gif.PalNum(), 1);
  // Neither has alpha: red, green and blue are the picture.
  std::vector<RGBA> a = testutil::Rendering(gif, 0), b = testutil::Rendering(qvf, 0);
  // Alpha is cleared in both renderings so that only red, green and blue are compared.
  for (auto* v : {&a, &b})
    for (RGBA& c : *v) c.a = 0;
  EXPECT_EQ(a, b);
  EXPECT_FALSE(qvf.HasAlpha());
}

}  // namespace
