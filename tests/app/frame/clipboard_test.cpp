// Copy and paste through the real system clipboard: an image copied in one document pastes
// identically into another and as a new document; palette colours travel the same way;
// damaged blocks and bitmaps are refused with a message and change nothing; a damaged file
// dropped on the window is refused by its loader. Under X11 (scripts/clipboard_test.sh) a
// copied bitmap is read back by xclip and decoded by ImageMagick.
#include <QClipboard>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QGuiApplication>
#include <QMimeData>
#include <QProcess>
#include <QUrl>
#include <cstdlib>
#include <fstream>

#include "app/frame/qt_clipboard.h"
#include "app/gui_fixture.h"
#include "app/palette/pal_panel_widget.h"
#include "app/palette/palette_window.h"
#include "editing/image_clip.h"
#include "model/clip_blocks.h"
#include "shell/command_ids.h"

namespace {

class ClipboardTest : public GuiTest {
 protected:
  // Creates the document directly from the image and gives it a frame. UpdateCommands refreshes
  // the enabled commands, so ClickMenu can reach copy and paste at once.
  CQuovoDoc& Open(const CImgInf& img) {
    CQuovoDoc* doc = app->Docs().PasteAsNew(img);
    EXPECT_NE(doc, nullptr);
    window->OpenFrame(*doc);
    window->UpdateCommands();
    return *doc;
  }
  // Qt's clipboard takes ownership of the QMimeData passed to setMimeData, so the object made with
  // new is not deleted here.
  static void PutOnClipboard(const QString& mime, const QByteArray& bytes) {
    auto* data = new QMimeData;
    data->setData(mime, bytes);
    QGuiApplication::clipboard()->setMimeData(data);
  }
};

TEST_F(ClipboardTest, ImageCopiedInOneDocumentPastesIdenticallyIntoAnother) {
  struct Case {
    const char* name;
    CImgInf img;
  };
  const Case cases[] = {{"palette", testutil::PaletteImage(7, 5, 16, 2, 1, true)},
                        {"direct", testutil::DirectImage(6, 3, 1, true)}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Open(c.img);
    ClickMenu(CMD_EDIT_COPY);
    // Copying must put the program's own image block on the clipboard, not only a bitmap.
    ASSERT_TRUE(QGuiApplication::clipboard()->mimeData()->hasFormat(ClipMimeType(kClipFmtImgInf)));
    // As a new document: the level and its bank.
    const size_t before = DocCount();
    ClickMenu(CMD_PASTE_NEW);
    ASSERT_EQ(DocCount(), before + 1);
    CQuovoDoc& pasted = *window->ActiveDocument();
    EXPECT_EQ(testutil::Bytes(pasted.m_imgInf.m_aryImg[0]), testutil::Bytes(c.img.m_aryImg[0]));
    // For the palette case, the new document gets one bank whose first 16 colours equal the
    // source's.
    if (c.img.PalNum() > 0) {
      ASSERT_EQ(pasted.m_imgInf.PalNum(), 1);
      for (int i = 0; i < 16; ++i) EXPECT_EQ(pasted.m_imgInf.Pal(0)->m_pCol[i], c.img.Pal(0)->m_pCol[i]);
    }
    // Into a document of the same kind and size: one undo step, same pixels.
    CImgInf blank(c.img);
    // Zeroing the pixels makes the paste visible as a change, and gives undo a state to compare
    // against.
    std::fill_n(blank.m_aryImg[0].m_pData, blank.m_aryImg[0].m_nSize, uint8_t(0));
    CQuovoDoc& into = Open(blank);
    ClickMenu(CMD_EDIT_PASTE);
    EXPECT_EQ(testutil::Bytes(into.m_imgInf.m_aryImg[0]), testutil::Bytes(c.img.m_aryImg[0]));
    EXPECT_TRUE(into.m_histMng.CanUndo());
    ClickMenu(CMD_EDIT_UNDO);
    // One undo brings back exactly the zeroed document, so the paste was a single history step.
    EXPECT_TRUE(testutil::SameContent(into.m_imgInf, blank));
  }
  EXPECT_TRUE(messages.shown.empty());
}

TEST_F(ClipboardTest, DirectImagePastedIntoAPaletteImageIsReducedOntoTheCurrentBank) {
  const CImgInf palette = testutil::PaletteImage(8, 4, 16, 2, 1, true);
  CImgInf direct(palette);
  // The copy source is the palette image converted to direct colours through bank 0.
  ASSERT_TRUE(direct.ConvIdx2Dir(0));
  Open(direct);
  ClickMenu(CMD_EDIT_COPY);
  CImgInf blank(palette);
  std::fill_n(blank.m_aryImg[0].m_pData, blank.m_aryImg[0].m_nSize, uint8_t(0));
  CQuovoDoc& into = Open(blank);
  ClickMenu(CMD_EDIT_PASTE);
  // Every colour is an entry of bank 0: each pixel takes its old index back.
  EXPECT_EQ(testutil::Bytes(into.m_imgInf.m_aryImg[0]), testutil::Bytes(palette.m_aryImg[0]));
  EXPECT_TRUE(messages.shown.empty());
}

TEST_F(ClipboardTest, BitmapOfAnotherProgramPastesAsANewDocument) {
  QImage image(5, 3, QImage::Format_RGB32);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 5; ++x) image.setPixel(x, y, qRgb(x * 40, y * 90, 17));
  auto* data = new QMimeData;
  data->setImageData(image);
  QGuiApplication::clipboard()->setMimeData(data);
  ClickMenu(CMD_PASTE_NEW);
  CQuovoDoc* doc = window->ActiveDocument();
  ASSERT_NE(doc, nullptr);
  const CImgDatIf& level = doc->m_imgInf.m_aryImg[0];
  ASSERT_EQ(level.m_nWidth, 5);
  ASSERT_EQ(level.m_nHeight, 3);
  // Cell (4, 2) was set to qRgb(4 × 40, 2 × 90, 17) = (160, 180, 17), and the document stores it
  // as R, G, B bytes in that order.
  const uint8_t* px = level.Cell(4, 2);
  EXPECT_EQ(px[0], 160);
  EXPECT_EQ(px[1], 180);
  EXPECT_EQ(px[2], 17);
}

TEST_F(ClipboardTest, DamagedBlocksChangeNothingAndSayWhy) {
  CImgInf good = testutil::PaletteImage(4, 2, 4);
  ClipBytes content;
  ASSERT_TRUE(BuildImgInfBlock(good, 0, 0, content));
  QByteArray badHeader(reinterpret_cast<const char*>(content.data()), qsizetype(content.size()));
  badHeader[0] = 17;  // header size must be 16
  // Cut to 30 bytes with the header size set back to 16, so only the length is wrong.
  QByteArray truncated = badHeader.left(30);
  truncated[0] = 16;
  QByteArray hugeCount(reinterpret_cast<const char*>(content.data()), qsizetype(content.size()));
  hugeCount[8] = char(0xFF);  // image blocks: far more than the bytes hold
  hugeCount[9] = char(0xFF);
  // "BM" followed by 60 filler bytes.
  const QByteArray badBmp = QByteArray("BM") + QByteArray(60, '\x7F');
  struct Case {
    const char* name;
    QString mime;
    QByteArray bytes;
  };
  const Case cases[] = {{"header size", ClipMimeType(kClipFmtImgInf), badHeader},
                        {"truncated", ClipMimeType(kClipFmtImgInf), truncated},
                        {"count", ClipMimeType(kClipFmtImgInf), hugeCount},
                        {"bitmap", QStringLiteral("image/bmp"), badBmp}};
  CQuovoDoc& doc = Open(good);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each damaged block is tried through both paste commands.
    PutOnClipboard(c.mime, c.bytes);
    messages.shown.clear();
    ClickMenu(CMD_EDIT_PASTE);
    // After the paste: the pixels are unchanged, there is no undo step and there is exactly one
    // message.
    EXPECT_TRUE(testutil::SameContent(doc.m_imgInf, good));
    EXPECT_FALSE(doc.m_histMng.CanUndo());
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text, kClipUnreadableText);
    const size_t docs = DocCount();
    // Paste-as-new makes no document and adds the second message.
    ClickMenu(CMD_PASTE_NEW);
    EXPECT_EQ(DocCount(), docs);
    EXPECT_EQ(messages.shown.size(), 2u);
  }
  // A damaged colour block: the palette paste refuses it the same way.
  window->Palette()->show();
  // A palette entry is selected first so the palette paste has a target.
  QTest::mouseClick(window->Palette()->Grid(), Qt::LeftButton, Qt::NoModifier, PalGridWidget::BoxCentre(1));
  PutOnClipboard(ClipMimeType(kClipFmtPalCol), QByteArray("\xFF\xFF\xFF\x7F\0\0\0\0\0\0\0\0\x09\0\0\0", 16));
  messages.shown.clear();
  // The palette paste must leave the image unchanged, add no undo step and show one message.
  ClickMenu(CMD_PAL_PASTE);
  EXPECT_TRUE(testutil::SameContent(doc.m_imgInf, good));
  EXPECT_FALSE(doc.m_histMng.CanUndo());
  ASSERT_EQ(messages.shown.size(), 1u);
}

TEST_F(ClipboardTest, ColoursCopiedInOneDocumentPasteIntoAnother) {
  CImgInf a = testutil::PaletteImage(4, 2, 16, 1, 1, true);
  CImgInf b = testutil::PaletteImage(4, 2, 16, 1, 1, true);
  for (int i = 0; i < 16; ++i) b.Pal(0)->m_pCol[i] = RGBA{1, 2, 3, 255};
  Open(a);
  PaletteWindow* pal = window->Palette();
  pal->show();
  // Clicking box 4 and then Shift-clicking box 6 selects the range 4 to 6: three colours.
  QTest::mouseClick(pal->Grid(), Qt::LeftButton, Qt::NoModifier, PalGridWidget::BoxCentre(4));
  QTest::mouseClick(pal->Grid(), Qt::LeftButton, Qt::ShiftModifier, PalGridWidget::BoxCentre(6));
  ClickMenu(CMD_PAL_COPY);
  CQuovoDoc& target = Open(b);
  // The paste starts at entry 14 of a 16-colour bank.
  QTest::mouseClick(pal->Grid(), Qt::LeftButton, Qt::NoModifier, PalGridWidget::BoxCentre(14));
  ClickMenu(CMD_PAL_PASTE);
  // Two of three fit below the colour count.
  EXPECT_EQ(target.m_imgInf.Pal(0)->m_pCol[14], a.Pal(0)->m_pCol[4]);
  EXPECT_EQ(target.m_imgInf.Pal(0)->m_pCol[15], a.Pal(0)->m_pCol[5]);
  EXPECT_EQ(target.m_imgInf.Pal(0)->m_pCol[13], (RGBA{1, 2, 3, 255}));
  // Entries 14 and 15 take colours 4 and 5; the third has no room and is dropped. Entry 13 keeps
  // (1, 2, 3), and the selection covers the two entries written.
  EXPECT_EQ(pal->Panel().Sel().Count(), 2);
}

TEST_F(ClipboardTest, DroppedDamagedFileIsRefusedByItsLoader) {
  const std::string path = dir / "broken.png";
  {
    std::ofstream out(path, std::ios::binary);
    // A valid PNG signature followed by junk, so the PNG loader is chosen and then fails on the
    // body.
    out << "\x89PNG\r\n\x1a\n" << std::string(40, '\x01');
  }
  auto drop = [&](const std::string& file) {
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(QString::fromStdString(file))});
    const QPoint at(200, 200);
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(window.get(), &enter);
    QDropEvent event(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(window.get(), &event);
  };
  drop(path);
  EXPECT_EQ(DocCount(), 0u);
  // The failing loader reports once and no document opens.
  EXPECT_EQ(messages.shown.size(), 1u);
  // A good file dropped the same way opens.
  drop(WritePng("good.png"));
  EXPECT_EQ(DocCount(), 1u);
}

TEST_F(ClipboardTest, ImageDroppedAsDataOpensAsANewDocumentAndADamagedOneIsRefused) {
  const CImgInf img = testutil::PaletteImage(5, 3, 8, 1, 1, true);
  std::vector<ClipItem> items;
  // Builds the same item list a copy would put on the clipboard, here delivered as drag data
  // instead.
  ASSERT_TRUE(BuildImageCopy(img, 0, 0, items));
  auto drop = [&](std::vector<ClipItem> what) {
    // The drag data is never handed to the clipboard, so the unique_ptr owns and frees it.
    std::unique_ptr<QMimeData> data(MakeClipMimeData(std::move(what)));
    const QPoint at(200, 200);
    QDragEnterEvent enter(at, Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(window.get(), &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent event(QPointF(at), Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(window.get(), &event);
  };
  drop(items);
  ASSERT_EQ(DocCount(), 1u);
  EXPECT_TRUE(testutil::SameContent(window->ActiveDocument()->m_imgInf, img));
  // The first item is cut to 40 bytes, and pop_back drops the last item, the bitmap, so no
  // fallback is left to read.
  items[0].bytes.resize(40);  // the content block cut short; no bitmap beside it
  items.pop_back();
  drop(items);
  // The damaged drop adds no document and gives the unreadable-clipboard message.
  EXPECT_EQ(DocCount(), 1u);
  ASSERT_EQ(messages.shown.size(), 1u);
  EXPECT_EQ(messages.shown[0].text, kClipUnreadableText);
}

// Under X11 only (scripts/clipboard_test.sh): what another program sees of the clipboard.
class X11ClipboardTest : public ClipboardTest {
 protected:
  void SetUp() override {
    // Both checks skip before the base SetUp runs, so no window is built on a platform where the
    // test cannot go on.
    if (QGuiApplication::platformName() != QStringLiteral("xcb")) GTEST_SKIP() << "needs X11";
    // The shell's command -v fails if either program is absent, making system() return nonzero.
    if (std::system("command -v xclip >/dev/null && command -v convert >/dev/null") != 0)
      GTEST_SKIP() << "xclip or ImageMagick missing";
    ClipboardTest::SetUp();
  }
  // Runs a program while this event loop keeps answering the clipboard.
  static bool Run(QProcess& p, const QString& program, const QStringList& args) {
    // QTest::qWaitFor keeps processing events while polling, so this process can answer xclip's
    // request for the clipboard it owns. A blocking wait would stall both.
    p.start(program, args);
    if (!p.waitForStarted()) return false;
    // Succeeds only if the process ends within 20 seconds with exit code 0.
    return QTest::qWaitFor([&] { return p.state() == QProcess::NotRunning; }, 20000) && p.exitCode() == 0;
  }
};

TEST_F(X11ClipboardTest, CopiedBitmapIsReadByXclipAndDecodedByImageMagick) {
  struct Case {
    const char* name;
    CImgInf img;
  };
  const Case cases[] = {{"direct", testutil::DirectImage(7, 5)},
                        {"palette", testutil::PaletteImage(7, 5, 16)}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Open(c.img);
    ClickMenu(CMD_EDIT_COPY);
    const QString bmp = QString::fromStdString(dir / (std::string(c.name) + ".bmp"));
    QProcess xclip;
    // xclip's output, the clipboard's image/bmp data, is written straight to the .bmp file.
    xclip.setStandardOutputFile(bmp);
    ASSERT_TRUE(Run(xclip, QStringLiteral("xclip"), {"-selection", "clipboard", "-t", "image/bmp", "-o"}));
    QProcess convert;
    ASSERT_TRUE(Run(convert, QStringLiteral("convert"), {bmp, "-depth", "8", "rgb:-"}));
    const QByteArray rgb = convert.readAllStandardOutput();
    // Raw 8-bit RGB for 7 × 5 pixels is 7 × 5 × 3 = 105 bytes.
    ASSERT_EQ(rgb.size(), 7 * 5 * 3);
    const CImgDatIf& level = c.img.m_aryImg[0];
    for (int y = 0; y < 5; ++y) {
      for (int x = 0; x < 7; ++x) {
        const uint8_t* cell = level.Cell(x, y);
        // The expected colour is the bank-0 entry for a palette pixel, or the cell's three bytes
        // for a direct one. Alpha is left out of the comparison.
        const RGBA want =
            c.img.PalNum() ? c.img.Pal(0)->m_pCol[cell[0]] : RGBA{cell[0], cell[1], cell[2], 255};
        const uint8_t* got = reinterpret_cast<const uint8_t*>(rgb.constData()) + (y * 7 + x) * 3;
        ASSERT_EQ((RGBA{got[0], got[1], got[2], 255}), (RGBA{want.r, want.g, want.b, 255})) << x << "," << y;
      }
    }
  }
}

TEST_F(X11ClipboardTest, BitmapCopiedByAnotherProgramPastesAsANewDocument) {
  const QString bmp = QString::fromStdString(dir / "other.bmp");
  Open(testutil::DirectImage(7, 5));
  // Copying first makes this program the clipboard owner, so the wait below can see xclip take
  // over.
  ClickMenu(CMD_EDIT_COPY);
  QProcess make;
  ASSERT_TRUE(
      Run(make, QStringLiteral("convert"), {"-size", "6x4", "xc:#3080C0", "-type", "TrueColor", bmp}));
  QProcess xclip;
  xclip.setStandardInputFile(bmp);
  xclip.start(QStringLiteral("xclip"), {"-selection", "clipboard", "-t", "image/bmp", "-i"});
  ASSERT_TRUE(xclip.waitForStarted());
  // Ours until xclip takes the clipboard over.
  ASSERT_TRUE(QTest::qWaitFor(
      [] {
        const QMimeData* data = QGuiApplication::clipboard()->mimeData();
        // The switch is complete when image/bmp is present and the program's own block is gone.
        return data && data->hasFormat("image/bmp") && !data->hasFormat(ClipMimeType(kClipFmtImgInf));
      },
      10000));
  ClickMenu(CMD_PASTE_NEW);
  CQuovoDoc* doc = window->ActiveDocument();
  ASSERT_NE(doc, nullptr);
  const CImgDatIf& level = doc->m_imgInf.m_aryImg[0];
  ASSERT_EQ(level.m_nWidth, 6);
  ASSERT_EQ(level.m_nHeight, 4);
  // The pasted pixel holds the fill colour #3080C0 as the bytes 0x30, 0x80, 0xC0.
  EXPECT_EQ(level.Cell(5, 3)[0], 0x30);
  EXPECT_EQ(level.Cell(5, 3)[1], 0x80);
  EXPECT_EQ(level.Cell(5, 3)[2], 0xC0);
  xclip.kill();
  xclip.waitForFinished();
}

}  // namespace
