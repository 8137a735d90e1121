// The sheet's pages on grouping (the group image and the palette range of each group) and on
// important regions.
#include <QCheckBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "app/frame/app_context.h"
#include "app/frame/enabled_follower.h"
#include "app/reduce/col_rdct_sheet_pages.h"
#include "reduce/col_rdct_sheet_model.h"

namespace {

// The eight group colours: black, red, green, yellow, blue, magenta, cyan, white.
QColor GroupColour(int g) { return QColor(g & 1 ? 255 : 0, g & 2 ? 255 : 0, g & 4 ? 255 : 0); }

class GroupPage : public ColRdctSheetPage {
 public:
  // The page only turns grouping on or off and names the group image. Every control sits inside
  // m_box, so OnColNum can disable the whole page with one call when the colour count is direct
  // colour.
  explicit GroupPage(SheetShared& s) : ColRdctSheetPage(s, "グルーピング減色") {
    auto* layout = new QVBoxLayout(this);
    m_box = new QWidget(this);
    auto* bl = new QVBoxLayout(m_box);
    bl->setContentsMargins(0, 0, 0, 0);
    m_on = new QCheckBox(QStringLiteral("グルーピング減色を行う(&G)"), m_box);
    bl->addWidget(m_on);
    bl->addWidget(new QLabel(QStringLiteral("グループ画像ファイル"), m_box));
    auto* row = new QHBoxLayout;
    m_file = new QLineEdit(m_box);
    m_file->setObjectName(QStringLiteral("groupFile"));
    m_browse = new QPushButton(QStringLiteral("参照(&O)"), m_box);
    row->addWidget(m_file, 1);
    row->addWidget(m_browse);
    bl->addLayout(row);
    bl->addStretch();
    layout->addWidget(m_box);
    // Starts the dialog in a folder taken from the path already typed, or from the folder
    // remembered for images. The chosen file's folder is remembered for the next image dialog.
    connect(m_browse, &QPushButton::clicked, this, [this] {
      // In the folder of the group picture named, else where pictures were last opened.
      AppContext& app = m_shared.app;
      const QString start =
          QString::fromStdString(app.FileDialogFolder(FileKind::Image, m_file->text().toStdString()));
      const QString path = QFileDialog::getOpenFileName(this, QStringLiteral("グループ画像ファイル"), start,
                                                        QString(), nullptr, QFileDialog::DontUseNativeDialog);
      // An empty path means the dialog was cancelled. Returning here leaves both the field and the
      // remembered folder as they were.
      if (path.isEmpty()) return;
      app.RememberFileDialogFolder(FileKind::Image, path.toStdString());
      m_file->setText(path);
    });
    // Keeps the file field and the browse button usable only while grouping is on.
    connect(m_on, &QCheckBox::toggled, this, [this](bool on) {
      m_file->setEnabled(on);
      m_browse->setEnabled(on);
    });
  }
  // The enabled states are also set here directly, because setChecked emits toggled only when the
  // state actually changes. A record with the same flag as before would otherwise leave stale
  // enabled states.
  void Load(const CColRdctPrm& p) override {
    m_on->setChecked(p.m_dwFlags & CRF_GROUP);
    m_file->setText(QString::fromStdString(p.m_strGroupFile));
    m_file->setEnabled(m_on->isChecked());
    m_browse->setEnabled(m_on->isChecked());
  }
  // Only the CRF_GROUP bit is touched, so flags owned by other pages survive. The path is written
  // even when grouping is off, so it is kept for the next time.
  void Store(CColRdctPrm& p) const override {
    SetFlag(p.m_dwFlags, CRF_GROUP, m_on->isChecked());
    p.m_strGroupFile = m_file->text().toStdString();
  }
  void OnColNum(int count) override { m_box->setEnabled(count != kDirectColourCount); }

 private:
  QWidget* m_box;
  QCheckBox* m_on;
  QLineEdit* m_file;
  QPushButton* m_browse;
};

// The palette of 256 entries coloured by the group each entry belongs to.
class GroupLayoutPicture : public QWidget {
 public:
  // Sixteen cells of 10 pixels plus one pixel, so the last row and column keep their border line.
  explicit GroupLayoutPicture(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("groupLayout"));
    setMinimumSize(16 * 10 + 1, 16 * 10 + 1);
  }
  // Filled in by GroupCountPage::Sync. When direct is true, the group ranges are ignored and every
  // cell is painted in the window colour.
  std::array<ColGroup, kGroupCount> layout{};
  bool direct = false;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    // The cell size is the largest that fits 16 cells across and 16 down, never below 6 pixels.
    // For example, a 200 x 170 widget gives min(199/16, 169/16) = min(12, 10) = 10.
    const int cell = std::max(6, std::min((width() - 1) / 16, (height() - 1) / 16));
    for (int i = 0; i < 256; ++i) {
      const QRect r((i % 16) * cell, (i / 16) * cell, cell, cell);
      QColor c = palette().color(QPalette::Window);
      // Entry i takes the colour of any group whose range [m_nStart, m_nStart + m_nCount) holds
      // it. The loop does not stop at the first match, so if ranges overlap, the highest group
      // wins. An entry in no group keeps the window colour.
      if (!direct)
        for (int g = 0; g < kGroupCount; ++g)
          if (i >= layout[size_t(g)].m_nStart && i < layout[size_t(g)].m_nStart + layout[size_t(g)].m_nCount)
            c = GroupColour(g);
      p.fillRect(r, c);
      p.setPen(palette().color(QPalette::Mid));
      p.drawRect(r);
    }
  }
};

// Edits how many palette entries groups 1 to 7 get. Group 0 has no spin box: its count and every
// group's range come from SheetGroupLayout, recomputed from the other counts and the live colour
// count.
class GroupCountPage : public ColRdctSheetPage {
 public:
  explicit GroupCountPage(SheetShared& s) : ColRdctSheetPage(s, "グルーピング減色::グループ割り当て") {
    auto* layout = new QHBoxLayout(this);
    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("グループ"), this), 0, 0);
    grid->addWidget(new QLabel(QStringLiteral("色数"), this), 0, 2);
    grid->addWidget(new QLabel(QStringLiteral("割り当て範囲"), this), 0, 3);
    // Row g + 1 holds group g: its number, a swatch in its group colour, its count, and its range
    // text.
    for (int g = 0; g < kGroupCount; ++g) {
      auto* swatch = new QLabel(this);
      swatch->setFixedSize(14, 14);
      swatch->setStyleSheet(QStringLiteral("background:%1;border:1px solid gray").arg(GroupColour(g).name()));
      grid->addWidget(new QLabel(QString::number(g), this), g + 1, 0);
      grid->addWidget(swatch, g + 1, 1);
      if (g == 0) {
        m_group0 = new QLabel(this);
        m_group0->setObjectName(QStringLiteral("group0Count"));
        grid->addWidget(m_group0, 1, 2);
      } else {
        // m_counts is indexed g - 1, because group 0 has a label instead of a spin box.
        m_counts[g - 1] = new QSpinBox(this);
        m_counts[g - 1]->setObjectName(QStringLiteral("groupCount%1").arg(g));
        m_counts[g - 1]->setRange(0, 256);
        grid->addWidget(m_counts[g - 1], g + 1, 2);
        // Any count change recomputes group 0 and all ranges at once.
        connect(m_counts[g - 1], &QSpinBox::valueChanged, this, [this] { Sync(); });
      }
      m_ranges[g] = new QLabel(this);
      m_ranges[g]->setObjectName(QStringLiteral("groupRange%1").arg(g));
      // The width is sized from sample text, so the grid does not jump as range texts grow or
      // shrink.
      m_ranges[g]->setMinimumWidth(
          m_ranges[g]->fontMetrics().horizontalAdvance(QStringLiteral("000(00)～000(00)")));
      grid->addWidget(m_ranges[g], g + 1, 3);
    }
    auto* clear = new QPushButton(QStringLiteral("割り当てをクリア(&C)"), this);
    grid->addWidget(clear, kGroupCount + 1, 0, 1, 4);
    grid->setRowStretch(kGroupCount + 2, 1);
    layout->addLayout(grid);
    m_picture = new GroupLayoutPicture(this);
    layout->addWidget(m_picture, 1, Qt::AlignTop);
    // Each setValue(0) that changes a value fires valueChanged, so clearing can run Sync up to
    // seven times. The last run sees all counts at zero.
    connect(clear, &QPushButton::clicked, this, [this] {
      for (QSpinBox* c : m_counts) c->setValue(0);
    });
  }
  // Counts are clamped to the spin range 0..256. Group 0's stored count is not read; Sync
  // recomputes it.
  void Load(const CColRdctPrm& p) override {
    for (int g = 1; g < kGroupCount; ++g)
      m_counts[g - 1]->setValue(std::clamp(p.m_aGroup[g].m_nCount, 0, 256));
    Sync();
  }
  // Only the counts of groups 1 to 7 are written. Group 0's entry and every m_nStart in the record
  // are left unchanged.
  void Store(CColRdctPrm& p) const override {
    for (int g = 1; g < kGroupCount; ++g) p.m_aGroup[g].m_nCount = m_counts[g - 1]->value();
  }
  // The argument is unused: Sync reads the count from m_shared.liveColNum.
  void OnColNum(int) override { Sync(); }

 private:
  // Copies the seven spin values into a plain array for SheetGroupLayout. It then shows the
  // computed group 0 count, each group's range text (formatted differently for direct colour), and
  // repaints the picture with the same layout.
  void Sync() {
    int32_t counts[kGroupCount - 1];
    for (int g = 1; g < kGroupCount; ++g) counts[g - 1] = m_counts[g - 1]->value();
    const int32_t n = m_shared.liveColNum;
    const bool direct = n == kDirectColourCount;
    const auto layout = SheetGroupLayout(counts, n);
    m_group0->setText(QString::number(layout[0].m_nCount));
    for (int g = 0; g < kGroupCount; ++g)
      m_ranges[g]->setText(QString::fromStdString(GroupRangeText(layout[size_t(g)], direct)));
    m_picture->layout = layout;
    m_picture->direct = direct;
    m_picture->update();
  }

  QSpinBox* m_counts[kGroupCount - 1];
  QLabel* m_group0;
  QLabel* m_ranges[kGroupCount];
  GroupLayoutPicture* m_picture;
};

// An on/off switch for important regions plus an importance rate from 1 to 100. The whole box is
// disabled for direct colour.
class ImpRectPage : public ColRdctSheetPage {
 public:
  explicit ImpRectPage(SheetShared& s) : ColRdctSheetPage(s, "重要領域") {
    auto* layout = new QVBoxLayout(this);
    m_box = new QWidget(this);
    auto* bl = new QGridLayout(m_box);
    bl->setContentsMargins(0, 0, 0, 0);
    m_on = new QCheckBox(QStringLiteral("重要領域を有効にする(&J)"), m_box);
    bl->addWidget(m_on, 0, 0, 1, 5);
    m_rate = new QSlider(Qt::Horizontal, m_box);
    m_rate->setObjectName(QStringLiteral("impRate"));
    m_rate->setRange(1, 100);
    m_rate->setTickPosition(QSlider::TicksBelow);
    m_rate->setTickInterval(10);
    auto* caption = new QLabel(QStringLiteral("重要度(&D)"), m_box);
    caption->setBuddy(m_rate);
    m_value = new QLabel(m_box);
    m_value->setObjectName(QStringLiteral("impRateValue"));
    m_value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_value->setMinimumWidth(m_value->fontMetrics().horizontalAdvance(QStringLiteral("100")) + 4);
    auto* low = new QLabel(QStringLiteral("低い"), m_box);
    auto* high = new QLabel(QStringLiteral("高い"), m_box);
    bl->addWidget(caption, 1, 0);
    bl->addWidget(low, 1, 1);
    bl->addWidget(m_rate, 1, 2);
    bl->addWidget(high, 1, 3);
    bl->addWidget(m_value, 1, 4);
    bl->setColumnStretch(2, 1);
    bl->setRowStretch(2, 1);
    layout->addWidget(m_box);
    layout->addStretch();
    FollowEnabled(m_rate, {caption, low, high, m_value});
    // The number label mirrors the slider. It is the connection's context object, so the
    // connection ends with the label.
    connect(m_rate, &QSlider::valueChanged, m_value, [this](int v) { m_value->setNum(v); });
    // Shows the starting value, since no valueChanged is emitted during construction.
    m_value->setNum(m_rate->value());
  }
  void Load(const CColRdctPrm& p) override {
    m_on->setChecked(p.m_dwFlags & CRF_IMPRECT);
    // The rate is clamped to the slider's 1..100 range. The label is set explicitly because
    // setValue emits nothing when the value is unchanged.
    m_rate->setValue(std::clamp(p.m_nImpRate, 1, 100));
    m_value->setNum(m_rate->value());
  }
  void Store(CColRdctPrm& p) const override {
    // Only the CRF_IMPRECT bit is changed; the rate is written whether or not the regions are on.
    SetFlag(p.m_dwFlags, CRF_IMPRECT, m_on->isChecked());
    p.m_nImpRate = m_rate->value();
  }
  void OnColNum(int count) override { m_box->setEnabled(count != kDirectColourCount); }

 private:
  QWidget* m_box;
  QCheckBox* m_on;
  QSlider* m_rate;
  QLabel* m_value;
};

}  // namespace

// Each factory returns a page created without a parent; the sheet that calls it must parent or
// delete it.
ColRdctSheetPage* MakeGroupPage(SheetShared& s) { return new GroupPage(s); }
ColRdctSheetPage* MakeGroupCountPage(SheetShared& s) { return new GroupCountPage(s); }
ColRdctSheetPage* MakeImpRectPage(SheetShared& s) { return new ImpRectPage(s); }
