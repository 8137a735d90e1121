// The sheet's pages on the fixed palette, alpha and the transparent colour.
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "app/frame/app_context.h"
#include "app/frame/app_dialogs.h"
#include "app/frame/qt_clipboard.h"
#include "app/palette/colour_button.h"
#include "app/reduce/col_rdct_sheet_pages.h"
#include "document/doc_ui.h"
#include "document/quovo_doc_mng.h"
#include "editing/clip_data.h"
#include "formats/filter_list.h"
#include "formats/host_result.h"
#include "model/default_colour.h"
#include "model/img_inf.h"
#include "platform/message_box.h"
#include "reduce/col_rdct_sheet_model.h"

namespace {

// The 16 x 16 grid of the fixed palette; entries past the used count are drawn crossed out.
class FixPalGrid : public QWidget {
 public:
  // Keeps a pointer to the page's palette array rather than a copy, so each repaint shows whatever
  // the page last wrote there.
  FixPalGrid(const RGBA* pal, QWidget* parent) : QWidget(parent), m_pal(pal) {
    setObjectName(QStringLiteral("fixPalGrid"));
    setMinimumSize(16 * 14 + 1, 16 * 14 + 1);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
  }
  // Receives the index of the clicked entry. Clicks outside the 16 x 16 cells do not call it.
  std::function<void(int)> clicked;
  int used = 256;

  // Painting and hit testing share this geometry, so a click lands on the cell that was drawn
  // there. The cell size is the largest fit, but at least 8 pixels: a 225 x 225 widget gives
  // 224/16 = 14.
  QRect CellRect(int i) const {
    const int cell = std::max(8, std::min((width() - 1) / 16, (height() - 1) / 16));
    return QRect((i % 16) * cell, (i / 16) * cell, cell, cell);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    for (int i = 0; i < 256; ++i) {
      const QRect r = CellRect(i);
      p.fillRect(r, QColor(m_pal[i].r, m_pal[i].g, m_pal[i].b));
      p.setPen(palette().color(QPalette::Mid));
      p.drawRect(r);
      // Entries at or past used are crossed out in the window colour. For example, with used = 16,
      // entries 16 to 255 are crossed.
      if (i >= used) {
        p.setPen(QPen(palette().color(QPalette::Window), 1));
        p.drawLine(r.topLeft(), r.bottomRight());
        p.drawLine(r.topRight(), r.bottomLeft());
      }
    }
    // The union of the first and last cells covers the whole grid, so a disabled grid gets one
    // translucent grey wash.
    if (!isEnabled()) p.fillRect(CellRect(0).united(CellRect(255)), QColor(128, 128, 128, 128));
  }
  void mousePressEvent(QMouseEvent* e) override {
    for (int i = 0; i < 256; ++i)
      if (CellRect(i).contains(e->position().toPoint())) {
        if (clicked) clicked(i);
        return;
      }
  }

 private:
  const RGBA* m_pal;
};

// A colour button with the label that lists its components.
struct ColourField {
  CColBtn* button;
  QLabel* text;
  bool alpha;
  // Rewrites the label from the button's current colour; alpha decides whether the alpha component
  // is listed.
  void Show() { text->setText(QString::fromStdString(ColourComponentsText(button->Color(), alpha))); }
};

// Puts caption, button and component text in columns 1 to 3 of one row. Column 0 is a 20-pixel
// indent and column 4 takes the spare width.
ColourField MakeColourField(QWidget* parent, QGridLayout* grid, int row, const char* caption,
                            const char* name, bool alpha) {
  auto* label = new QLabel(QString::fromUtf8(caption), parent);
  ColourField f{new CColBtn(CLRBTN_CLICK | (alpha ? CLRBTN_ALPHA : 0u), parent), new QLabel(parent), alpha};
  f.button->setObjectName(QString::fromUtf8(name));
  f.button->setMinimumSize(48, 32);
  label->setBuddy(f.button);
  grid->addWidget(label, row, 1);
  grid->addWidget(f.button, row, 2);
  grid->addWidget(f.text, row, 3);
  grid->setColumnMinimumWidth(0, 20);
  grid->setColumnStretch(4, 1);
  return f;
}

// Edits a private 256-entry copy of the fixed palette and how many of its entries are used. The
// four fill buttons each write into m_pal and report the number of entries filled through Filled,
// which moves the count to match.
class FixPalPage : public ColRdctSheetPage {
 public:
  explicit FixPalPage(SheetShared& s) : ColRdctSheetPage(s, "固定パレット") {
    auto* layout = new QVBoxLayout(this);
    m_box = new QWidget(this);
    auto* bl = new QVBoxLayout(m_box);
    bl->setContentsMargins(0, 0, 0, 0);
    m_on = new QCheckBox(QStringLiteral("固定パレットを使用する(&K)"), m_box);
    bl->addWidget(m_on);
    auto* row = new QHBoxLayout;
    m_grid = new FixPalGrid(m_pal, m_box);
    row->addWidget(m_grid, 1);
    auto* side = new QVBoxLayout;
    auto* countLabel = new QLabel(QStringLiteral("使用する色数(&C)："), m_box);
    m_count = new QSpinBox(m_box);
    m_count->setObjectName(QStringLiteral("fixPalCount"));
    m_count->setRange(1, 256);
    countLabel->setBuddy(m_count);
    side->addWidget(countLabel);
    side->addWidget(m_count);
    side->addWidget(new QLabel(QStringLiteral("残りの色数："), m_box));
    m_remaining = new QLabel(m_box);
    m_remaining->setObjectName(QStringLiteral("remainingColours"));
    side->addWidget(m_remaining);
    side->addSpacing(12);
    m_fromFile = new QPushButton(QStringLiteral("ファイルから取得(&F)"), m_box);
    m_grey = new QPushButton(QStringLiteral("グレースケール(&G)"), m_box);
    m_fromRegions = new QPushButton(QStringLiteral("重要領域から取得(&J)"), m_box);
    m_fromClipboard = new QPushButton(QStringLiteral("ｸﾘｯﾌﾟﾎﾞｰﾄﾞから取得(&B)"), m_box);
    for (QPushButton* b : {m_fromFile, m_grey, m_fromRegions, m_fromClipboard}) side->addWidget(b);
    side->addStretch();
    row->addLayout(side);
    bl->addLayout(row, 1);
    layout->addWidget(m_box, 1);

    // Clicking entry i makes entries 0..i the used ones: clicking entry 15 sets the count to 16.
    m_grid->clicked = [this](int i) { m_count->setValue(i + 1); };
    connect(m_count, &QSpinBox::valueChanged, this, [this] { Sync(); });
    connect(m_on, &QCheckBox::toggled, this, [this] { Sync(); });
    connect(m_grey, &QPushButton::clicked, this, [this] { GreyRamp(); });
    connect(m_fromFile, &QPushButton::clicked, this, [this] { FromFile(); });
    connect(m_fromRegions, &QPushButton::clicked, this, [this] { FromRegions(); });
    connect(m_fromClipboard, &QPushButton::clicked, this, [this] { FromClipboard(); });
  }

  // The palette is copied before setChecked and setValue can trigger Sync, so any repaint already
  // shows the loaded colours. The final Sync covers the case where neither value changed and no
  // signal fired.
  void Load(const CColRdctPrm& p) override {
    std::copy(std::begin(p.m_aFixPal), std::end(p.m_aFixPal), m_pal);
    m_on->setChecked(p.m_dwFlags & CRF_FIXPAL);
    m_count->setValue(std::clamp(p.m_nFixPalColNum, 1, 256));
    Sync();
  }
  // All 256 entries are written back, including those past the used count.
  void Store(CColRdctPrm& p) const override {
    SetFlag(p.m_dwFlags, CRF_FIXPAL, m_on->isChecked());
    std::copy(std::begin(m_pal), std::end(m_pal), p.m_aFixPal);
    p.m_nFixPalColNum = m_count->value();
  }
  // Sync runs here too, because the remaining-colour text depends on the live colour count.
  void OnColNum(int count) override {
    m_box->setEnabled(count != kDirectColourCount);
    Sync();
  }

 protected:
  void showEvent(QShowEvent* e) override {
    Sync();  // the clipboard may have changed meanwhile
    ColRdctSheetPage::showEvent(e);
  }

 private:
  // Refreshes the grid's used count and the remaining colours for the live count. The region and
  // clipboard buttons are enabled only while the fixed palette is on and they have a source: an
  // image with at least one important region, or a clipboard holding palette-colour or
  // palette-bank data. The file and grey buttons are not changed here.
  void Sync() {
    m_grid->used = m_count->value();
    m_grid->update();
    m_remaining->setText(
        QStringLiteral("%1 色").arg(RemainingColours(m_shared.liveColNum, m_count->value())));
    const bool on = m_on->isChecked();
    const CImgInf* img = m_shared.image;
    m_fromRegions->setEnabled(on && img && img->m_impRct.Count() > 0);
    auto clip = std::make_unique<QtClipboard>();
    m_fromClipboard->setEnabled(
        on && (CClipData::IsAvailable(*clip, CLIPK_PALCOL) || CClipData::IsAvailable(*clip, CLIPK_PALBNK)));
  }
  // A count of zero or less means nothing was filled, and the count is left alone. Sync is called
  // explicitly because setValue emits nothing when the count is unchanged.
  void Filled(int n) {
    if (n <= 0) return;
    m_count->setValue(n);
    Sync();
  }
  // The direction flag lives in the application's reduce-UI memory and is flipped after each fill.
  // Successive clicks alternate between the two ramp directions, even across sheets.
  void GreyRamp() {
    bool& inverted = m_shared.app.ReduceUi().nextGreyInverted;
    Filled(FillGreyRamp(m_pal, m_shared.liveColNum, inverted, OpaqueAlpha()));
    inverted = !inverted;
  }
  // Lets the user pick a file with the load filters, preselecting the palette filter used last.
  // The filter and the first path are remembered before loading, so they are kept even if the load
  // fails. Only the first chosen path is read.
  void FromFile() {
    AppContext& app = m_shared.app;
    IAppDialogs* dialogs = app.Dialogs();
    if (!dialogs) return;
    CFltrInfList list(app.Plugins());
    list.Build(kKindLoad, nullptr, 0, 0);
    ReduceUiMemory& memory = app.ReduceUi();
    // A filter that is no longer found gives a negative index, which falls back to the first
    // filter.
    int filter = std::max(0, list.FindFltrInf(-1, memory.lastPaletteFilter));
    std::vector<std::string> paths;
    if (!dialogs->AskOpenPaths(list, filter, paths, memory.lastPaletteFile, FileKind::Palette) ||
        paths.empty())
      return;
    if (const FltrInf* item = list.GetItem(filter)) memory.lastPaletteFilter = item->FltrName;
    memory.lastPaletteFile = paths[0];
    CImgInf img;
    // Read on the documents' runner like a document; the sheet's palette changes afterwards.
    int rc = PIRC_ERROR;
    RunFileOp(app.Docs().FileOpRunner(),
              [&] { rc = app.Plugins().Load(paths[0], img, false, list.IndexOfItem(filter)); });
    if (rc != PIRC_OK) {
      app.Plugins().ShowError(paths[0], rc);
      return;
    }
    // n is the number of entries taken from the image's palette. Zero means the file had no
    // palette and gets a warning instead of a count change.
    const int n = FixPalFromImagePalette(img, m_pal, OpaqueAlpha());
    if (n == 0) {
      app.Messages().Show("画像ファイル内にはパレットが存在しません。", "", MSG_OK | MSG_ICONWARNING);
      return;
    }
    Filled(n);
  }
  // Does nothing when the sheet has no image. The view's palette bank is passed along to the fill.
  void FromRegions() {
    if (m_shared.image)
      Filled(FixPalFromImportantRegions(*m_shared.image, m_shared.bank, m_pal, OpaqueAlpha()));
  }
  void FromClipboard() {
    auto clip = std::make_unique<QtClipboard>();
    CClipData data;
    // The palette-colour format is tried first and the palette-bank format only if that fetch
    // fails.
    if (!data.Fetch(*clip, CLIPK_PALCOL) && !data.Fetch(*clip, CLIPK_PALBNK)) return;
    PalBlock block;
    if (!ReadPalBlock(data.Bytes().data(), data.Size(), block) || block.colours.empty()) return;
    // At most 256 colours are taken: a block of 300 fills all 256 entries, while a block of 20
    // fills entries 0 to 19 and sets the count to 20. Entries past n keep their old colours.
    const int n = int(std::min<size_t>(block.colours.size(), 256));
    for (int i = 0; i < n; ++i) {
      m_pal[i] = block.colours[size_t(i)];
      // A block without alpha gets every copied entry's alpha set to opaque.
      if (!block.alpha) m_pal[i].a = OpaqueAlpha();
    }
    Filled(n);
  }

  // Zero-initialised and owned by the page. The grid reads it through the pointer it was given, so
  // the array must outlive the grid.
  RGBA m_pal[256] = {};
  QWidget* m_box;
  QCheckBox* m_on;
  FixPalGrid* m_grid;
  QSpinBox* m_count;
  QLabel* m_remaining;
  QPushButton* m_fromFile;
  QPushButton* m_grey;
  QPushButton* m_fromRegions;
  QPushButton* m_fromClipboard;
};

// Holds the alpha-aware reduction switches, the RGB-versus-alpha priority, and the colour used to
// unify fully transparent pixels.
class AlphaPage : public ColRdctSheetPage {
 public:
  explicit AlphaPage(SheetShared& s) : ColRdctSheetPage(s, "アルファ設定") {
    auto* layout = new QVBoxLayout(this);
    m_box = new QWidget(this);
    auto* bl = new QVBoxLayout(m_box);
    bl->setContentsMargins(0, 0, 0, 0);
    m_alpha = new QCheckBox(QStringLiteral("アルファ値も含めて減色する(&A)"), m_box);
    bl->addWidget(m_alpha);
    auto* pri = new QGridLayout;
    // Runs from -1 to 1 in steps of 0.05. A loaded priority left untouched is handed back
    // unrounded.
    m_pri = new RealSlider(-1, 1, 0.05, m_box);
    m_pri->setObjectName(QStringLiteral("priRgbAlpha"));
    auto* caption = new QLabel(QStringLiteral("最適化優先度(&P)"), m_box);
    caption->setBuddy(m_pri);
    pri->addWidget(caption, 0, 0);
    pri->addWidget(new QLabel(QStringLiteral("ＲＧＢ"), m_box), 0, 1);
    pri->addWidget(m_pri, 0, 2);
    pri->addWidget(new QLabel(QStringLiteral("アルファ"), m_box), 0, 3);
    pri->addWidget(m_pri->ValueLabel(), 0, 4);
    pri->setColumnStretch(2, 1);
    bl->addLayout(pri);
    m_edge = new QCheckBox(QStringLiteral("完全透明、不透明部分を優先する(&T)"), m_box);
    m_unify = new QCheckBox(QStringLiteral("完全透明部分を指定の色に統一する(&U)"), m_box);
    bl->addWidget(m_edge);
    bl->addWidget(m_unify);
    auto* colour = new QGridLayout;
    m_invis = MakeColourField(m_box, colour, 0, "指定の色(C)", "invisibleColour", true);
    bl->addLayout(colour);
    m_weight = new QCheckBox(QStringLiteral("透明に近いほど割り当てる色を少なくする(&R)"), m_box);
    m_rawTest = new QCheckBox(QStringLiteral("色精度を落とす前に完全透明を識別する(&B)"), m_box);
    bl->addWidget(m_weight);
    bl->addWidget(m_rawTest);
    bl->addStretch();
    layout->addWidget(m_box);
    connect(m_invis.button, &CColBtn::colorChanged, this, [this] { m_invis.Show(); });
    // The invisible-colour button and its text are usable only while unifying is on. Load sets the
    // same states directly, since toggled fires only on a change.
    connect(m_unify, &QCheckBox::toggled, this, [this](bool on) {
      m_invis.button->setEnabled(on);
      m_invis.text->setEnabled(on);
    });
  }
  void Load(const CColRdctPrm& p) override {
    m_alpha->setChecked(p.m_dwFlags & CRF_ALPHA);
    // The slider takes the stored priority through SetReal, so Real can return it unchanged if the
    // user leaves it.
    m_pri->SetReal(p.m_fPriRgbAlpha);
    m_edge->setChecked(p.m_dwFlags & CRF_ALPHA_EDGE);
    m_unify->setChecked(p.m_dwFlags & CRF_INVIS_UNIFY);
    m_invis.button->setEnabled(m_unify->isChecked());
    m_invis.text->setEnabled(m_unify->isChecked());
    m_invis.button->SetColor(p.m_colInvis);
    m_invis.Show();
    m_weight->setChecked(p.m_dwFlags & CRF_ALPHA_WEIGHT);
    m_rawTest->setChecked(p.m_dwFlags & CRF_ALPHA_RAW_TEST);
  }
  // Each flag is set or cleared on its own bit, leaving other pages' bits in place.
  void Store(CColRdctPrm& p) const override {
    SetFlag(p.m_dwFlags, CRF_ALPHA, m_alpha->isChecked());
    p.m_fPriRgbAlpha = m_pri->Real();
    SetFlag(p.m_dwFlags, CRF_ALPHA_EDGE, m_edge->isChecked());
    SetFlag(p.m_dwFlags, CRF_INVIS_UNIFY, m_unify->isChecked());
    p.m_colInvis = m_invis.button->Color();
    // The invisible colour is always stored fully transparent, whatever alpha the button holds;
    // only its RGB comes from the button.
    p.m_colInvis.a = 0;
    SetFlag(p.m_dwFlags, CRF_ALPHA_WEIGHT, m_weight->isChecked());
    SetFlag(p.m_dwFlags, CRF_ALPHA_RAW_TEST, m_rawTest->isChecked());
  }
  void OnColNum(int count) override { m_box->setEnabled(count != kDirectColourCount); }

 private:
  QWidget* m_box;
  QCheckBox* m_alpha;
  RealSlider* m_pri;
  QCheckBox* m_edge;
  QCheckBox* m_unify;
  ColourField m_invis;
  QCheckBox* m_weight;
  QCheckBox* m_rawTest;
};

// Holds the transparent colour, whether it is used, and whether it becomes black after reduction.
// The colour button has no alpha.
class NukiPage : public ColRdctSheetPage {
 public:
  explicit NukiPage(SheetShared& s) : ColRdctSheetPage(s, "透明色(ヌキ指定)") {
    auto* layout = new QVBoxLayout(this);
    m_box = new QWidget(this);
    auto* bl = new QVBoxLayout(m_box);
    bl->setContentsMargins(0, 0, 0, 0);
    m_on = new QCheckBox(QStringLiteral("透明色(ヌキ)指定を行う(&T)"), m_box);
    bl->addWidget(m_on);
    auto* colour = new QGridLayout;
    m_col = MakeColourField(m_box, colour, 0, "透明色(C)", "transparentColour", false);
    bl->addLayout(colour);
    m_black = new QCheckBox(QStringLiteral("減色後に透明色を黒に置き換える(&B)"), m_box);
    bl->addWidget(m_black);
    bl->addStretch();
    layout->addWidget(m_box);
    connect(m_col.button, &CColBtn::colorChanged, this, [this] { m_col.Show(); });
    connect(m_on, &QCheckBox::toggled, this, [this] { Sync(); });
  }
  void Load(const CColRdctPrm& p) override {
    m_on->setChecked(p.m_dwFlags & CRF_NUKI);
    m_col.button->SetColor(p.m_colNuki);
    m_col.Show();
    m_black->setChecked(p.m_dwFlags & CRF_NUKI_BLACK);
    Sync();
  }
  void Store(CColRdctPrm& p) const override {
    SetFlag(p.m_dwFlags, CRF_NUKI, m_on->isChecked());
    p.m_colNuki = m_col.button->Color();
    // The transparent colour is always stored fully opaque.
    p.m_colNuki.a = 255;
    SetFlag(p.m_dwFlags, CRF_NUKI_BLACK, m_black->isChecked());
  }
  void OnColNum(int count) override { m_box->setEnabled(count != kDirectColourCount); }

 private:
  // The colour field and the black option follow the checkbox. Load calls this directly, because
  // toggled fires only when the state changes.
  void Sync() {
    const bool on = m_on->isChecked();
    m_col.button->setEnabled(on);
    m_col.text->setEnabled(on);
    m_black->setEnabled(on);
  }
  QWidget* m_box;
  QCheckBox* m_on;
  ColourField m_col;
  QCheckBox* m_black;
};

}  // namespace

// Each factory returns a parentless page that its caller must parent or delete.
ColRdctSheetPage* MakeFixPalPage(SheetShared& s) { return new FixPalPage(s); }
ColRdctSheetPage* MakeAlphaPage(SheetShared& s) { return new AlphaPage(s); }
ColRdctSheetPage* MakeNukiPage(SheetShared& s) { return new NukiPage(s); }
