// The options sheet's pages and the copy they edit.
#include "app/options/options_sheet.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "app/frame/app_context.h"
#include "app/frame/qt_app_dialogs.h"
#include "app/palette/colour_button.h"
#include "formats/filter_list.h"
#include "shell/app_texts.h"

namespace {

// A colour button of the sheet: a CColBtn that opens the picker on a click and holds an
// environment colour (red in the lowest byte); `text` names it for tips and accessibility.
class ColourButton : public CColBtn {
 public:
  // The environment colour keeps red in the lowest byte, green in the next and blue in the third,
  // and the button is always opaque; for example 0x00336699 gives r 0x99, g 0x66 and b 0x33.
  ColourButton(const QString& text, uint32_t colour, QWidget* parent) : CColBtn(CLRBTN_CLICK, parent) {
    setToolTip(text);
    setAccessibleName(text);
    SetColor(
        RGBA{uint8_t(colour & 0xFF), uint8_t((colour >> 8) & 0xFF), uint8_t((colour >> 16) & 0xFF), 255});
  }
  // Packs the button's colour back through EnvColour, so the button's alpha is dropped.
  uint32_t Colour() const { return EnvColour(Color().r, Color().g, Color().b); }
};

// Registers the button in the group under `id`, so checkedId() later returns that id rather than
// the button's position in the layout.
QRadioButton* Radio(const char* text, QButtonGroup* group, int id, QWidget* parent) {
  auto* r = new QRadioButton(QString::fromUtf8(text), parent);
  group->addButton(r, id);
  return r;
}

}  // namespace

// Pointers to the editable widgets. Qt parents on the pages own them; the struct only lets
// Edited() and the slots reach them after construction.
struct OptionsSheet::Controls {
  QButtonGroup* alphaType;
  QSpinBox* userAlpha;
  QCheckBox* clamp;
  QButtonGroup* bgType;
  ColourButton* mono;
  ColourButton* tile1;
  ColourButton* tile2;
  QSpinBox* tileSize;
  QLineEdit* bgFile;
  QPushButton* bgBrowse;
  QCheckBox* bgNotZoomed;
  QSpinBox* gridSize;
  ColourButton* gridColour;
  QCheckBox* centred;
  QLineEdit* susie;
};

// Pages are added in the order of the Page enum, so the caller's page index selects the matching
// tab. The options are copied into m_options and only read back through Edited().
OptionsSheet::OptionsSheet(AppContext& app, const CEnvOpt& options, int page, QWidget* parent)
    : QDialog(parent), m_app(app), m_options(options), m_c(new Controls) {
  setObjectName(QStringLiteral("optionsSheet"));
  setWindowTitle(QString::fromUtf8(kOptionsSheetTitle));
  auto* layout = new QVBoxLayout(this);
  m_tabs = new QTabWidget(this);
  layout->addWidget(m_tabs);
  Controls& c = *m_c;

  // アルファ設定
  auto* alpha = new QWidget;
  auto* al = new QVBoxLayout(alpha);
  c.alphaType = new QButtonGroup(alpha);
  al->addWidget(Radio("アルファ値が255で不透明", c.alphaType, ENV_ALPHA_255, alpha));
  al->addWidget(Radio("アルファ値が128で不透明", c.alphaType, ENV_ALPHA_128, alpha));
  auto* userRow = new QHBoxLayout;
  userRow->addWidget(Radio("不透明のアルファ値を指定する", c.alphaType, ENV_ALPHA_USER, alpha));
  c.userAlpha = new QSpinBox(alpha);
  // This range matches both the 1 to 255 label and the clamp applied in Edited().
  c.userAlpha->setRange(1, 255);
  userRow->addWidget(c.userAlpha);
  userRow->addWidget(new QLabel(QStringLiteral("(1～255)"), alpha));
  userRow->addStretch();
  al->addLayout(userRow);
  c.clamp = new QCheckBox(QStringLiteral("不透明のアルファ値以上をクランプする"), alpha);
  al->addWidget(c.clamp);
  al->addStretch();
  m_tabs->addTab(alpha, QStringLiteral("アルファ設定"));

  // 背景
  auto* bg = new QWidget;
  auto* bl = new QGridLayout(bg);
  c.bgType = new QButtonGroup(bg);
  bl->addWidget(Radio("単色", c.bgType, ENV_BG_MONO, bg), 0, 0);
  c.mono = new ColourButton(QStringLiteral("色"), options.m_dwMonoCol, bg);
  bl->addWidget(c.mono, 0, 1);
  bl->addWidget(Radio("２色タイル", c.bgType, ENV_BG_TILE, bg), 1, 0);
  c.tile1 = new ColourButton(QStringLiteral("色1"), options.m_dwTileCol1, bg);
  c.tile2 = new ColourButton(QStringLiteral("色2"), options.m_dwTileCol2, bg);
  bl->addWidget(c.tile1, 1, 1);
  bl->addWidget(c.tile2, 1, 2);
  auto* tileSizeLabel = new QLabel(QStringLiteral("サイズ(&S) (1～512)"), bg);
  bl->addWidget(tileSizeLabel, 2, 1);
  c.tileSize = new QSpinBox(bg);
  tileSizeLabel->setBuddy(c.tileSize);  // the mnemonic reaches the field instead of showing
  c.tileSize->setRange(1, 512);
  bl->addWidget(c.tileSize, 2, 2);
  bl->addWidget(Radio("背景画像", c.bgType, ENV_BG_IMAGE, bg), 3, 0);
  c.bgFile = new QLineEdit(bg);
  bl->addWidget(c.bgFile, 3, 1, 1, 2);
  c.bgBrowse = new QPushButton(QStringLiteral("参照..."), bg);
  bl->addWidget(c.bgBrowse, 3, 3);
  c.bgNotZoomed = new QCheckBox(QStringLiteral("背景は表示倍率に影響されない"), bg);
  bl->addWidget(c.bgNotZoomed, 4, 0, 1, 4);
  bl->setRowStretch(5, 1);
  m_tabs->addTab(bg, QStringLiteral("背景"));
  // The lambda captures `this`. Because `this` is also the connection's context object, Qt drops
  // the connection when the sheet is destroyed.
  connect(c.bgBrowse, &QPushButton::clicked, this, [this] {
    CFltrInfList list(m_app.Plugins());
    // Builds the filter list from the formats the plug-ins can load, for the dialog's file-type
    // filter.
    list.Build(kKindLoad, nullptr, 0, 0);
    // In the folder of the picture named, else where pictures were last opened.
    const QString start =
        QString::fromStdString(m_app.FileDialogFolder(FileKind::Image, m_c->bgFile->text().toStdString()));
    const QString file = QFileDialog::getOpenFileName(
        this, QStringLiteral("開く"), start, QtFilterString(list), nullptr, QFileDialog::DontUseNativeDialog);
    // On Cancel the dialog returns an empty name, so the field and the remembered folder stay
    // unchanged.
    if (file.isEmpty()) return;
    // The folder of the chosen file becomes the starting folder for the next image file dialog.
    m_app.RememberFileDialogFolder(FileKind::Image, file.toStdString());
    m_c->bgFile->setText(file);
  });

  // グリッド
  auto* grid = new QWidget;
  auto* gl = new QGridLayout(grid);
  c.gridSize = new QSpinBox(grid);
  c.gridSize->setRange(1, 1024);
  gl->addWidget(new QLabel(QStringLiteral("グリッド間隔"), grid), 0, 0);
  gl->addWidget(c.gridSize, 0, 1);
  gl->addWidget(new QLabel(QStringLiteral("ピクセル  (1以上)"), grid), 0, 2);
  c.gridColour = new ColourButton(QStringLiteral("グリッドの色"), options.m_dwGridCol, grid);
  gl->addWidget(new QLabel(QStringLiteral("グリッドの色"), grid), 1, 0);
  gl->addWidget(c.gridColour, 1, 1);
  gl->setRowStretch(2, 1);
  gl->setColumnStretch(3, 1);
  m_tabs->addTab(grid, QStringLiteral("グリッド"));

  // その他
  auto* other = new QWidget;
  auto* ol = new QVBoxLayout(other);
  c.centred = new QCheckBox(QStringLiteral("画像をウィンドウの中央に表示する"), other);
  ol->addWidget(c.centred);
  ol->addStretch();
  m_tabs->addTab(other, QStringLiteral("その他"));

  // プラグイン
  auto* plugins = new QWidget;
  auto* pl = new QGridLayout(plugins);
  pl->addWidget(new QLabel(QStringLiteral("Susieプラグインのフォルダ"), plugins), 0, 0, 1, 2);
  c.susie = new QLineEdit(plugins);
  pl->addWidget(c.susie, 1, 0);
  auto* susieBrowse = new QPushButton(QStringLiteral("参照..."), plugins);
  pl->addWidget(susieBrowse, 1, 1);
  pl->addWidget(new QLabel(QStringLiteral("※変更は次回起動時から有効になります。"), plugins), 2, 0, 1, 2);
  pl->setRowStretch(3, 1);
  m_tabs->addTab(plugins, QStringLiteral("プラグイン"));
  // The folder dialog starts at the path already in the field; cancelling leaves that path
  // unchanged.
  connect(susieBrowse, &QPushButton::clicked, this, [this] {
    const QString dir =
        QFileDialog::getExistingDirectory(this, QString::fromUtf8(kSusieFolderBrowseTitle),
                                          m_c->susie->text(), QFileDialog::DontUseNativeDialog);
    if (!dir.isEmpty()) m_c->susie->setText(dir);
  });

  // Values.
  c.alphaType->button(std::clamp(options.m_nAlpType, 0, 2))->setChecked(true);
  c.userAlpha->setValue(std::clamp(options.m_nAlpUserVal, 1, 255));
  c.clamp->setChecked(options.m_dwFlag & ENVF_ALPHA_CLAMP);
  c.bgType->button(std::clamp(options.m_nBgType, 0, 2))->setChecked(true);
  // No clamp is needed here: QSpinBox::setValue limits the value to the box's range, so a stored 0
  // shows as 1.
  c.tileSize->setValue(options.m_nTileSize);
  c.bgFile->setText(QString::fromStdString(options.m_strBgImgFile));
  c.bgNotZoomed->setChecked(options.m_dwFlag & ENVF_BG_NOT_ZOOMED);
  c.gridSize->setValue(options.m_nGridSize);
  c.centred->setChecked(options.m_dwFlag & ENVF_CENTER);
  c.susie->setText(QString::fromStdString(options.m_strSusieDir));

  // Enables only the controls of the chosen alpha type and background type. It runs once after the
  // values are set, so the first view already matches, and then on each click in either group.
  auto enable = [this] {
    Controls& k = *m_c;
    k.userAlpha->setEnabled(k.alphaType->checkedId() == ENV_ALPHA_USER);
    const int type = k.bgType->checkedId();
    k.mono->setEnabled(type == ENV_BG_MONO);
    k.tile1->setEnabled(type == ENV_BG_TILE);
    k.tile2->setEnabled(type == ENV_BG_TILE);
    k.tileSize->setEnabled(type == ENV_BG_TILE);
    k.bgFile->setEnabled(type == ENV_BG_IMAGE);
    k.bgBrowse->setEnabled(type == ENV_BG_IMAGE);
  };
  connect(c.alphaType, &QButtonGroup::idClicked, this, enable);
  connect(c.bgType, &QButtonGroup::idClicked, this, enable);
  enable();

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  layout->addWidget(buttons);
  // The page index is clamped to the existing tabs; with five tabs, 7 opens the plug-in page.
  m_tabs->setCurrentIndex(std::clamp(page, 0, m_tabs->count() - 1));
}

OptionsSheet::~OptionsSheet() = default;

// Starts from the copy, so option fields the sheet does not show keep their values. Each flag sets
// or clears only its own bit and leaves the other bits of m_dwFlag unchanged.
CEnvOpt OptionsSheet::Edited() const {
  const Controls& c = *m_c;
  CEnvOpt o = m_options;
  auto setFlag = [&o](uint32_t bit, bool on) { o.m_dwFlag = on ? (o.m_dwFlag | bit) : (o.m_dwFlag & ~bit); };
  // The constructor always checks one button and radio buttons in a group are exclusive, so
  // checkedId() here is one of the registered ids.
  o.m_nAlpType = c.alphaType->checkedId();
  o.m_nAlpUserVal = std::clamp(c.userAlpha->value(), 1, 255);
  setFlag(ENVF_ALPHA_CLAMP, c.clamp->isChecked());
  o.m_nBgType = c.bgType->checkedId();
  o.m_dwMonoCol = c.mono->Colour();
  o.m_dwTileCol1 = c.tile1->Colour();
  o.m_dwTileCol2 = c.tile2->Colour();
  o.m_nTileSize = c.tileSize->value();
  o.m_strBgImgFile = c.bgFile->text().toStdString();
  setFlag(ENVF_BG_NOT_ZOOMED, c.bgNotZoomed->isChecked());
  o.m_nGridSize = std::clamp(c.gridSize->value(), 1, 1024);
  o.m_dwGridCol = c.gridColour->Colour();
  setFlag(ENVF_CENTER, c.centred->isChecked());
  o.m_strSusieDir = c.susie->text().toStdString();
  return o;
}

// Runs the sheet modally. On Cancel `options` is left unchanged and false is returned.
bool OptionsSheet::Edit(QWidget* parent, AppContext& app, CEnvOpt& options, int page) {
  OptionsSheet sheet(app, options, page, parent);
  if (sheet.exec() != QDialog::Accepted) return false;
  options = sheet.Edited();
  return true;
}
