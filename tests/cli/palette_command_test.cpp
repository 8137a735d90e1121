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
#include "formats/qvf_plugin.h"
#include "imageops/doc_ops.h"
#include "support/cli_run.h"
#include "support/temp_dir.h"

namespace {

using testutil::Quote;

std::vector<uint8_t> FileBytes(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

bool Exists(const std::string& path) { return std::ifstream(path).good(); }

// What every pixel of every level shows through the bank.
std::vector<RGBA> Picture(const CImgInf& img, int bank) {
  std::vector<RGBA> out;
  for (int k = 0; k < img.ImgNum(); ++k)
    for (int y = 0; y < img.m_aryImg[size_t(k)].m_nHeight; ++y)
      for (int x = 0; x < img.m_aryImg[size_t(k)].m_nWidth; ++x) {
        RGBA c{};
        img.GetPixel(k, x, y, bank, c);
        out.push_back(c);
      }
  return out;
}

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
  for (int k = 0; k < 3; ++k) img.m_aryImg.push_back(testutil::PalettePlane(8 >> k, 8 >> k, 12, k));
  uint32_t seed = 12345;
  for (int b = 0; b < 3; ++b) {
    CPalDatIf bank;
    bank.Create(16);
    for (int i = 0; i < 16; ++i) {
      seed = seed * 1103515245u + 12345u;
      bank.m_pCol[i] = RGBA{uint8_t(seed >> 24), uint8_t(seed >> 16), uint8_t(seed >> 8), uint8_t(seed >> 3 | 1)};
    }
    bank.m_pCol[9] = bank.m_pCol[2];
    bank.m_pCol[13] = bank.m_pCol[5];
    img.m_aryPal.push_back(std::move(bank));
  }
  img.m_aryPal[0].m_pCol[6] = RGBA{255, 0, 255, 255};
  img.SetAlphaFlag(true);
  img.Renumber();
  return img;
}

class PaletteCli : public testutil::EditFixture {
 protected:
  PaletteCli() {
    plugins.ScanFolder(std::string(QUOVEX_BIN_DIR) + "/Plugins");
    in = Write("in.qvf", Sample());
    CImgInf other = Sample();
    other.m_aryPal[1].m_pCol[0] = RGBA{1, 2, 3, 4};
    other.m_aryPal[0].SetColNum(8);
    otherFile = Write("other.qvf", other);
    CImgInf act;
    act.m_aryPal.push_back(testutil::Bank(20, 7));
    act.Renumber();
    actFile = m_dir / "shades.act";
    EXPECT_EQ(plugins.Save(actFile, act, false, Saver("act", IMGCAP_PALONLY), 0, 0), PIRC_OK);
  }
  int Saver(const std::string& ext, uint32_t caps) {
    CFltrInfList list(plugins);
    list.Build(kKindSave, nullptr, caps, 0);
    const int item = list.FindByExt(ext, -1);
    return item < 0 ? -1 : list.IndexOfItem(item);
  }
  std::string Write(const std::string& name, const CImgInf& img) {
    const std::string path = m_dir / name;
    EXPECT_EQ(plugins.Save(path, img, false, plugins.FindBuiltinProcess(kQvfSaverId), 0, 0), PIRC_OK) << name;
    return path;
  }
  CImgInf Read(const std::string& path) {
    CImgInf img;
    EXPECT_EQ(plugins.Load(path, img, false, -1), PIRC_OK) << path;
    return img;
  }
  testutil::CliRun Palette(const std::string& args) {
    return testutil::RunCli("palette " + args, "XDG_CONFIG_HOME=" + Quote(m_dir / "config"));
  }
  // The input as a document on the panel showing `bank` with the entries selected.
  // A new document each time, so that its history holds only the edit.
  void OpenInput(int bank, std::initializer_list<int> sel) {
    panel.Detach();
    doc = docs.AddDocument();
    Open(Read(in), bank);
    CColSel s(panel.ColNum());
    for (int e : sel) s.Set(e);
    s.SetAnchor(sel.size() ? *sel.begin() : -1);
    panel.SetSelection(s);
  }
  void SelectAll(int bank) {
    OpenInput(bank, {});
    PalSelectAll(panel);
  }

  testutil::TempDir m_dir;
  std::string in, otherFile, actFile;
};

enum Keeps { kNothing = 0, kIndices = 1, kPicture = 2 };

TEST_F(PaletteCli, EveryEditGivesTheBytesOfItsCommand) {
  ClipBytes block;
  struct Case {
    std::string edit;
    std::function<bool()> command;  // the same edit through the core, as the menu runs it
    int keeps;
  } cases[] = {
      {"tone --sel 1-6 --hue 40 --saturation -20 --brightness 10 --bank 1",
       [&]() { return OpenInput(1, {1, 2, 3, 4, 5, 6}), PalToneAdjust(panel, 40, -20, 10); },
       kIndices},
      {"set --sel 3,5 --colour 102030 --bank 2",
       [&]() {
         OpenInput(2, {3, 5});
         return PalChangeColour(panel, RGBA{0x10, 0x20, 0x30, Img().m_aryPal[2].m_pCol[3].a});
       },
       kIndices},
      {"set --sel 4 --colour '#10203040'",
       [&]() { return OpenInput(0, {4}), PalChangeColour(panel, RGBA{0x10, 0x20, 0x30, 0x40}); },
       kIndices},
      {"gradient --sel 2-10 --slope 0.4 --target rgba",
       [&]() {
         OpenInput(0, {2, 3, 4, 5, 6, 7, 8, 9, 10});
         const RGBA* c = Img().m_aryPal[0].m_pCol;
         return PalGradient(panel, c[2], c[10], 0.4, PALGRAD_RGBA);
       },
       kIndices},
      {"gradient --sel 0-7 --start FF0000 --end 0000FF80 --target alpha --bank 1",
       [&]() {
         OpenInput(1, {0, 1, 2, 3, 4, 5, 6, 7});
         const RGBA* c = Img().m_aryPal[1].m_pCol;
         return PalGradient(panel, RGBA{255, 0, 0, c[0].a}, RGBA{0, 0, 255, 0x80}, 0.0, PALGRAD_ALPHA);
       },
       kIndices},
      {"sort", [&]() { return SelectAll(0), PalSort(panel, PalSortPrm{}); }, kPicture},
      {"sort --method rgb --order desc --sel 0-11",
       [&]() {
         OpenInput(0, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11});
         return PalSort(panel, PalSortPrm{PALSORT_RGB, 20, 3, true});
       },
       kPicture},
      {"sort --method hue --angle 30 --achromatic 5 --bank 2",
       [&]() { return SelectAll(2), PalSort(panel, PalSortPrm{PALSORT_HUESPLIT, 30, 5, false}); },
       kPicture},
      {"sort --method alpha",
       [&]() { return SelectAll(0), PalSort(panel, PalSortPrm{PALSORT_ALPHA, 20, 3, false}); },
       kPicture},
      {"sort --method frequency --order desc",
       [&]() { return SelectAll(0), PalSort(panel, PalSortPrm{PALSORT_FREQUENCY, 20, 3, true}); },
       kPicture},
      {"reverse --sel 1,3,4,9", [&]() { return OpenInput(0, {1, 3, 4, 9}), PalReverse(panel); },
       kPicture},
      {"move --sel 2,5 --to 0", [&]() { return OpenInput(0, {2, 5}), PalMoveColours(panel, 0); },
       kPicture},
      {"move --sel 0 --to 15", [&]() { return OpenInput(0, {0}), PalMoveColours(panel, 16); },
       kPicture},
      {"move --sel 3-4 --to 7", [&]() { return OpenInput(0, {3, 4}), PalMoveColours(panel, 9); },
       kPicture},
      {"move --sel colour:FF00FF --to 0",
       [&]() { return OpenInput(0, {6}), PalMoveColours(panel, 0); }, kPicture},
      {"swap --sel 3,12", [&]() { return OpenInput(0, {3, 12}), PalReverse(panel); }, kPicture},
      {"rotate --sel 1,3,4 --by 1 --bank 1",
       [&]() { return OpenInput(1, {1, 3, 4}), PalRotate(panel, 1, true); }, kIndices},
      {"rotate --sel 0-5 --by -2 --all-banks",
       [&]() { return OpenInput(0, {0, 1, 2, 3, 4, 5}), PalRotate(panel, -2, false); }, kPicture},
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
         return PalDeleteColours(panel, PalDeletePrm{}, ID_PAL_DELCOL);
       },
       kPicture},
      {"delete --sel 2,7 --bank 2",
       [&]() { return OpenInput(2, {2, 7}), PalDeleteColours(panel, PalDeletePrm{}, ID_PAL_DELCOL); },
       kNothing},
      {"delete --sel 2,7 --replace 0",
       [&]() {
         return OpenInput(0, {2, 7}), PalDeleteColours(panel, PalDeletePrm{1, 0}, ID_PAL_DELCOL);
       },
       kNothing},
      {"count --colours 20",
       [&]() { return OpenInput(0, {}), PalSetColourCount(panel, 20, PalDeletePrm{}); },
       kIndices | kPicture},
      {"count --colors 10 --replace 3",
       [&]() { return OpenInput(0, {}), PalSetColourCount(panel, 10, PalDeletePrm{1, 3}); },
       kNothing},
      {"bank-count --banks 5", [&]() { return OpenInput(0, {}), BankSetCount(panel, 5); },
       kIndices | kPicture},
      {"bank-count --banks 1", [&]() { return OpenInput(0, {}), BankSetCount(panel, 1); },
       kIndices},
      {"bank-insert --at 1",
       [&]() {
         OpenInput(0, {});
         CImgInf fresh;
         fresh.m_aryPal.emplace_back();
         fresh.m_aryPal[0].Create(16);
         fresh.m_aryPal[0].Fill(nullptr, 0, 16);
         fresh.SetAlphaFlag(true);
         return BuildPalBlock(fresh, 0, nullptr, block) && BankInsertCopy(panel, block.data(), block.size(), 1);
       },
       kIndices},
      {"bank-insert --at 0 --from " + Quote(otherFile) + " --from-bank 1",
       [&]() {
         const CImgInf other = Read(otherFile);
         OpenInput(0, {});
         return BuildPalBlock(other, 1, nullptr, block) && BankInsertCopy(panel, block.data(), block.size(), 0);
       },
       kIndices},
      {"bank-duplicate --bank 2 --at 0",
       [&]() {
         OpenInput(2, {});
         return BankDragBlock(panel, 2, block) && BankInsertCopy(panel, block.data(), block.size(), 0);
       },
       kIndices},
      {"bank-overwrite --bank 1 --from " + Quote(otherFile),
       [&]() {
         const CImgInf other = Read(otherFile);
         OpenInput(1, {});
         return BuildPalBlock(other, 0, nullptr, block) && BankOverwriteCopy(panel, block.data(), block.size(), 1);
       },
       kIndices},
      {"bank-delete --bank 1", [&]() { return OpenInput(1, {}), BankDeleteCurrent(panel); },
       kIndices},
      {"bank-move --to 2", [&]() { return OpenInput(0, {}), BankMove(panel, 0, 3); }, kIndices},
      {"bank-load --file " + Quote(actFile) + " --mode append",
       [&]() {
         OpenInput(0, {});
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
         const CompositeOutcome out = ops.Composite(
             {otherFile},
             [&](const std::string& path, CImgInf& image, std::string&) {
               return plugins.Load(path, image, false, -1) == PIRC_OK;
             },
             nullptr, deleteUnused);
         return out.report.empty() && out.added > 0;
       },
       kNothing},
  };
  const CImgInf input = Read(in);
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.edit);
    const std::string out = m_dir / ("out" + std::to_string(n) + ".qvf");
    const std::string expected = m_dir / ("expected" + std::to_string(n++) + ".qvf");
    const testutil::CliRun r = Palette(Quote(in) + " " + Quote(out) + " " + c.edit);
    ASSERT_EQ(r.status, 0) << r.out;
    ASSERT_TRUE(c.command());
    EXPECT_EQ(doc->m_histMng.UndoSteps(), 1) << "one history step";
    Write("expected" + std::to_string(n - 1) + ".qvf", Img());
    EXPECT_EQ(FileBytes(out), FileBytes(expected));
    EXPECT_NE(FileBytes(out), FileBytes(in)) << "the edit changed nothing";
    const CImgInf result = Read(out);
    if (c.keeps & kIndices) EXPECT_EQ(Indices(result), Indices(input));
    if (c.keeps & kPicture)
      for (int b = 0; b < input.PalNum(); ++b) EXPECT_EQ(Picture(result, b), Picture(input, b)) << "bank " << b;
  }
}

}  // namespace
