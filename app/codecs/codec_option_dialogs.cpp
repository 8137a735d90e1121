// The codecs' options dialogs: "GIFフォーマット保存設定", "JPEGフォーマット保存設定",
// "PNGフォーマット保存設定", "TIFFフォーマット保存設定", "PICフォーマット保存設定",
// "PSDフォーマット読込設定" and the export saver's "エクスポート保存設定".
#include "app/codecs/codec_option_dialogs.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QVBoxLayout>

#include "app/palette/colour_button.h"
#include "batch/file_size_limit.h"
#include "formats/builtin_saver_settings.h"
#include "formats/export_plugin.h"
#include "formats/gif_plugin.h"
#include "formats/jpeg_plugin.h"
#include "formats/pic_plugin.h"
#include "formats/png_plugin.h"
#include "formats/psd_plugin.h"
#include "formats/tiff_plugin.h"
#include "model/col_picker.h"

namespace {

using Values = std::map<std::string, int>;

// Looks up a stored setting and falls back to `def` when the key is absent, so each dialog opens
// on its own default (for example `Quality` opens at 50 when the record has no such key).
int Get(const Values& v, const char* key, int def = 0) {
  auto it = v.find(key);
  return it == v.end() ? def : it->second;
}

// The dialog frame every codec shares: a vertical layout and "OK" / "ｷｬﾝｾﾙ".
struct Frame {
  // Owned by value, so every widget parented to it is deleted when the dialog function returns.
  QDialog dlg;
  QVBoxLayout* layout;
  // The layout is made here so a codec dialog can add its controls before `Run` appends the
  // buttons.
  Frame(QWidget* parent, const char* objectName, const char* title) : dlg(parent) {
    dlg.setObjectName(QString::fromUtf8(objectName));
    dlg.setWindowTitle(QString::fromUtf8(title));
    layout = new QVBoxLayout(&dlg);
  }
  // Must be the last call on the frame: the button box is appended after the codec's controls so
  // it sits at the bottom, then `exec` blocks until OK or Cancel, and only OK yields true.
  bool Run() {
    auto* buttons = new QDialogButtonBox(&dlg);
    buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QStringLiteral("ｷｬﾝｾﾙ"), QDialogButtonBox::RejectRole);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dlg, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dlg, &QDialog::reject);
    layout->addWidget(buttons);
    return dlg.exec() == QDialog::Accepted;
  }
};

// The id given here is what `checkedId` later returns, and each dialog writes that id straight
// into the values map.
QRadioButton* AddRadio(QButtonGroup* group, QLayout* layout, QWidget* parent, const char* text, int id) {
  auto* r = new QRadioButton(QString::fromUtf8(text), parent);
  group->addButton(r, id);
  layout->addWidget(r);
  return r;
}

// Writes the four GIF keys only on OK; on Cancel `v` is left exactly as it came in.
bool AskGif(QWidget* parent, Values& v) {
  Frame f(parent, "gifSaveOptions", "GIFフォーマット保存設定");
  auto* version = new QGroupBox(QStringLiteral("バージョン"), &f.dlg);
  auto* vl = new QHBoxLayout(version);
  auto* types = new QButtonGroup(&f.dlg);
  AddRadio(types, vl, version, "GIF87a(&7)", 0);
  AddRadio(types, vl, version, "GIF89a(&9)", 1);
  f.layout->addWidget(version);
  auto* options = new QGroupBox(QStringLiteral("\"GIF89a\"オプション"), &f.dlg);
  auto* ol = new QVBoxLayout(options);
  auto* interlace = new QCheckBox(QStringLiteral("インターレース(&I)"), options);
  auto* trans = new QCheckBox(QStringLiteral("透過GIF(&T)"), options);
  ol->addWidget(interlace);
  ol->addWidget(trans);
  auto* method = new QGroupBox(QStringLiteral("透過色指定方法"), options);
  auto* ml = new QVBoxLayout(method);
  auto* modes = new QButtonGroup(&f.dlg);
  AddRadio(modes, ml, method, "インデックス番号0番を透過(&0)", 0);
  AddRadio(modes, ml, method, "α値0で最も小さいインデックスを透過(&A)", 1);
  ol->addWidget(method);
  f.layout->addWidget(options);

  // `GifType` defaults to 1 (GIF89a), and any nonzero stored value selects button 1, so the value
  // written back is always 0 or 1; `TransMode` is normalised the same way.
  types->button(Get(v, "GifType", 1) ? 1 : 0)->setChecked(true);
  interlace->setChecked(Get(v, "Interlace") != 0);
  trans->setChecked(Get(v, "TransGif") != 0);
  modes->button(Get(v, "TransMode") ? 1 : 0)->setChecked(true);
  // The GIF89a options apply only while version id 1 is checked, and the method choice only while
  // transparency is on; runs once at start and on each change.
  auto sync = [&] {
    options->setEnabled(types->checkedId() == 1);
    method->setEnabled(trans->isChecked());
  };
  QObject::connect(types, &QButtonGroup::idClicked, &f.dlg, sync);
  QObject::connect(trans, &QCheckBox::toggled, &f.dlg, sync);
  sync();
  if (!f.Run()) return false;
  v["GifType"] = types->checkedId();
  v["Interlace"] = interlace->isChecked() ? 1 : 0;
  v["TransGif"] = trans->isChecked() ? 1 : 0;
  v["TransMode"] = modes->checkedId();
  return true;
}

// The preset entry that follows the quality slider.
int JpegPresetOf(int quality) {
  // Bands of 20 map the quality onto the five presets: 19 gives 0, 20 gives 1, 65 gives 3 and 80
  // or more gives 4.
  return quality < 20 ? 0 : quality < 40 ? 1 : quality < 60 ? 2 : quality < 80 ? 3 : 4;
}

// Takes the whole request rather than the values, because the size calculation needs `realFile`
// and the `measure` callback.
bool AskJpeg(QWidget* parent, CodecOptionsRequest& request) {
  Values& v = request.values;
  Frame f(parent, "jpegSaveOptions", "JPEGフォーマット保存設定");
  auto* quality = new QGroupBox(QStringLiteral("画質"), &f.dlg);
  auto* ql = new QGridLayout(quality);
  auto* sliderLabel = new QLabel(QStringLiteral("低画質(&S)"), quality);
  auto* slider = new QSlider(Qt::Horizontal, quality);
  slider->setObjectName(QStringLiteral("quality"));
  slider->setRange(0, 100);
  slider->setTickPosition(QSlider::TicksBelow);
  slider->setTickInterval(20);  // 10, 30, ... are marked by the preset list's values
  sliderLabel->setBuddy(slider);
  ql->addWidget(sliderLabel, 0, 0);
  ql->addWidget(slider, 0, 1);
  ql->addWidget(new QLabel(QStringLiteral("高画質"), quality), 0, 2);
  auto* spinLabel = new QLabel(QStringLiteral("画質レベル(&Q)"), quality);
  auto* spin = new QSpinBox(quality);
  spin->setObjectName(QStringLiteral("qualityLevel"));
  spin->setRange(0, 100);
  spinLabel->setBuddy(spin);
  auto* presets = new QComboBox(quality);
  presets->setObjectName(QStringLiteral("qualityPreset"));
  for (const char* t : {"最低画質（容量優先）", "低画質", "標準画質", "高画質", "最高画質（画質優先）"})
    presets->addItem(QString::fromUtf8(t));
  ql->addWidget(spinLabel, 1, 0);
  ql->addWidget(spin, 1, 1);
  ql->addWidget(presets, 2, 1);
  f.layout->addWidget(quality);

  auto* sizeRow = new QHBoxLayout;
  auto* calc = new QPushButton(QStringLiteral("ファイルサイズを計算(&I)"), &f.dlg);
  auto* size = new QLabel(QStringLiteral("0"), &f.dlg);
  size->setObjectName(QStringLiteral("fileSize"));
  size->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  size->setMinimumWidth(100);
  sizeRow->addWidget(calc);
  sizeRow->addWidget(size, 1);
  sizeRow->addWidget(new QLabel(QStringLiteral("バイト"), &f.dlg));
  f.layout->addLayout(sizeRow);

  auto* limit = new QCheckBox(QStringLiteral("ファイルサイズを制限する(&L)"), &f.dlg);
  f.layout->addWidget(limit);
  auto* limitRow = new QHBoxLayout;
  auto* limitLabel = new QLabel(QStringLiteral("ファイルサイズ上限(&U)"), &f.dlg);
  auto* limitValue = new QSpinBox(&f.dlg);
  limitValue->setRange(0, FSzLmCrdOpt::kMaxLimitValue);
  limitLabel->setBuddy(limitValue);
  auto* unit = new QComboBox(&f.dlg);
  unit->addItems({QStringLiteral("ﾊﾞｲﾄ"), QStringLiteral("Kﾊﾞｲﾄ"), QStringLiteral("Mﾊﾞｲﾄ")});
  limitRow->addSpacing(20);
  limitRow->addWidget(limitLabel);
  limitRow->addWidget(limitValue, 1);
  limitRow->addWidget(unit);
  f.layout->addLayout(limitRow);
  auto* progressive = new QCheckBox(QStringLiteral("プログレッシブ(&P)"), &f.dlg);
  f.layout->addWidget(progressive);

  // Picking a preset moves the slider to the middle of that preset's band, e.g. index 2 (標準画質)
  // sets 50.
  const int presetValues[] = {10, 30, 50, 70, 90};
  // The slider is the source of truth: the spin box and preset list follow it; spin and slider
  // feed each other without looping, since neither emits when set to its current value.
  QObject::connect(slider, &QSlider::valueChanged, &f.dlg, [=](int q) {
    spin->setValue(q);
    presets->setCurrentIndex(JpegPresetOf(q));
  });
  QObject::connect(spin, &QSpinBox::valueChanged, slider, &QSlider::setValue);
  // `activated` fires only for a user's choice, so the preset set from the slider handler does not
  // push a value back into the slider.
  QObject::connect(presets, &QComboBox::activated, &f.dlg,
                   [=](int i) { slider->setValue(presetValues[std::clamp(i, 0, 4)]); });
  // Starts from a copy of the incoming values, so keys this dialog does not show are carried
  // through; used both for the size calculation and as the result on OK.
  auto current = [&] {
    Values out = v;
    out["Quality"] = slider->value();
    out["Progression"] = progressive->isChecked() ? 1 : 0;
    out["FileSizeLimEnb"] = limit->isChecked() ? 1 : 0;
    out["FileSizeLimVal"] = limitValue->value();
    out["FileSizeLimRadix"] = unit->currentIndex();
    return out;
  };
  // A size limit replaces the chosen quality, so the quality group is disabled while limiting; the
  // calculate button needs a real file, a `measure` callback and no limit.
  auto sync = [&] {
    const bool limiting = limit->isChecked();
    quality->setEnabled(!limiting);
    limitLabel->setEnabled(limiting);
    limitValue->setEnabled(limiting);
    unit->setEnabled(limiting);
    calc->setEnabled(request.realFile && request.measure && !limiting);
  };
  QObject::connect(limit, &QCheckBox::toggled, &f.dlg, sync);
  // The repaint is forced because `measure` runs on this thread and blocks the event loop, so
  // "計算中..." would not appear otherwise; `sync` afterwards re-enables the button by the usual
  // rule. Without a callback the size shows 0.
  QObject::connect(calc, &QPushButton::clicked, &f.dlg, [&] {
    size->setText(QStringLiteral("計算中..."));
    calc->setEnabled(false);
    size->repaint();
    const uint64_t bytes = request.measure ? request.measure(current()) : 0;
    size->setText(QString::fromStdString(GroupThousands(bytes)));
    sync();
  });

  // With a stored quality of 0 the slider does not change and emits nothing, so the spin box and
  // preset are set explicitly on the next two lines.
  slider->setValue(Get(v, "Quality", 50));
  spin->setValue(slider->value());
  presets->setCurrentIndex(JpegPresetOf(slider->value()));
  progressive->setChecked(Get(v, "Progression") != 0);
  limit->setChecked(Get(v, "FileSizeLimEnb") != 0);
  limitValue->setValue(Get(v, "FileSizeLimVal", 100));
  // The unit index is clamped to the three entries (bytes, K, M) and defaults to 1, K.
  unit->setCurrentIndex(std::clamp(Get(v, "FileSizeLimRadix", 1), 0, 2));
  sync();
  if (!f.Run()) return false;
  // Replaces the whole map, so the result keeps the extra keys from the copy in `current`.
  v = current();
  return true;
}

// Takes the whole request because `realFile`, `hasAlpha` and `paletteImage` decide which parts are
// enabled.
bool AskPng(QWidget* parent, CodecOptionsRequest& request) {
  Values& v = request.values;
  Frame f(parent, "pngSaveOptions", "PNGフォーマット保存設定");
  auto* interlace = new QCheckBox(QStringLiteral("インターレース(&I)"), &f.dlg);
  f.layout->addWidget(interlace);
  auto* trns = new QGroupBox(QStringLiteral("透明色指定"), &f.dlg);
  auto* tl = new QVBoxLayout(trns);
  tl->addWidget(new QLabel(QStringLiteral("(アルファを持たない場合にのみ有効)"), trns));
  auto* direct = new QCheckBox(QStringLiteral("ダイレクトカラーの透明色指定(&D)"), trns);
  tl->addWidget(direct);
  auto* colourRow = new QHBoxLayout;
  auto* colLabel = new QLabel(QStringLiteral("col(&C)"), trns);
  auto* colour = new CColBtn(CLRBTN_CLICK, trns);
  colour->setObjectName(QStringLiteral("transparentColour"));
  colLabel->setBuddy(colour);
  auto* colourText = new QLabel(trns);
  colourText->setObjectName(QStringLiteral("transparentColourText"));
  colourRow->addSpacing(20);
  colourRow->addWidget(colLabel);
  colourRow->addWidget(colour);
  colourRow->addWidget(colourText, 1);
  tl->addLayout(colourRow);
  auto* idxGroup = new QGroupBox(QStringLiteral("インデックスカラーの透明色指定"), trns);
  auto* il = new QVBoxLayout(idxGroup);
  auto* idx0 = new QCheckBox(QStringLiteral("インデックス番号0番を透明にする(&0)"), idxGroup);
  il->addWidget(idx0);
  tl->addWidget(idxGroup);
  f.layout->addWidget(trns);

  // Keeps the text label in step with the colour button.
  auto showColour = [=](RGBA c) {
    colourText->setText(QStringLiteral("R:%1 G:%2 B:%3").arg(c.r).arg(c.g).arg(c.b));
  };
  QObject::connect(colour, &CColBtn::colorChanged, &f.dlg, showColour);
  interlace->setChecked(Get(v, "Interlace") != 0);
  direct->setChecked(Get(v, "DirColTrns") != 0);
  // The default colour is R 255, G 0, B 255 with full alpha; stored components are converted to
  // `uint8_t`, so a value of 256 would become 0.
  colour->SetColor(RGBA{uint8_t(Get(v, "DirTrnsCol_R", 255)), uint8_t(Get(v, "DirTrnsCol_G", 0)),
                        uint8_t(Get(v, "DirTrnsCol_B", 255)), 255});
  // Fills the label from the button's colour at start, whether or not `SetColor` emitted
  // `colorChanged`.
  showColour(colour->Color());
  idx0->setChecked(Get(v, "IdxColTrnsIdx0") != 0);
  // Without a real file every control stays enabled. With one, an image with alpha disables the
  // whole group, direct-colour transparency needs a non-palette image, and index 0 transparency
  // needs a palette image without alpha. The colour controls also follow the direct check.
  auto sync = [&] {
    bool directOk = true, idxOk = true;
    if (request.realFile) {
      trns->setEnabled(!request.hasAlpha);
      directOk = !request.paletteImage;
      idxOk = request.paletteImage && !request.hasAlpha;
    }
    direct->setEnabled(directOk);
    colLabel->setEnabled(directOk && direct->isChecked());
    colour->setEnabled(directOk && direct->isChecked());
    colourText->setEnabled(directOk && direct->isChecked());
    idxGroup->setEnabled(idxOk);
  };
  QObject::connect(direct, &QCheckBox::toggled, &f.dlg, sync);
  sync();
  // The checks are written back even while their group is disabled, so a setting survives a save
  // where it does not apply.
  if (!f.Run()) return false;
  v["Interlace"] = interlace->isChecked() ? 1 : 0;
  v["DirColTrns"] = direct->isChecked() ? 1 : 0;
  v["DirTrnsCol_R"] = colour->Color().r;
  v["DirTrnsCol_G"] = colour->Color().g;
  v["DirTrnsCol_B"] = colour->Color().b;
  v["IdxColTrnsIdx0"] = idx0->isChecked() ? 1 : 0;
  return true;
}

bool AskTiff(QWidget* parent, Values& v) {
  Frame f(parent, "tiffSaveOptions", "TIFFフォーマット保存設定");
  auto* endian = new QGroupBox(QStringLiteral("エンディアン"), &f.dlg);
  auto* el = new QVBoxLayout(endian);
  auto* order = new QButtonGroup(&f.dlg);
  AddRadio(order, el, endian, "リトルエンディアン(&I)", 0);
  AddRadio(order, el, endian, "ビッグエンディアン(&M)", 1);
  f.layout->addWidget(endian);
  auto* lzw = new QCheckBox(QStringLiteral("LZW圧縮を行う(&C)"), &f.dlg);
  f.layout->addWidget(lzw);
  // Any nonzero `BigEndian` selects big-endian, so the value written back is 0 or 1.
  order->button(Get(v, "BigEndian") ? 1 : 0)->setChecked(true);
  lzw->setChecked(Get(v, "CompressLZW") != 0);
  if (!f.Run()) return false;
  v["BigEndian"] = order->checkedId();
  v["CompressLZW"] = lzw->isChecked() ? 1 : 0;
  return true;
}

// A dialog of one check box in a group (PIC compression, PSD alpha channel).
bool AskOneCheck(QWidget* parent, Values& v, const char* objectName, const char* title, const char* group,
                 const char* text, const char* key, int def) {
  // `def` is the state shown when `key` is absent; both callers pass 1, so compression and layer
  // transparency start checked.
  Frame f(parent, objectName, title);
  auto* box = new QGroupBox(QString::fromUtf8(group), &f.dlg);
  auto* bl = new QVBoxLayout(box);
  auto* check = new QCheckBox(QString::fromUtf8(text), box);
  bl->addWidget(check);
  f.layout->addWidget(box);
  check->setChecked(Get(v, key, def) != 0);
  if (!f.Run()) return false;
  v[key] = check->isChecked() ? 1 : 0;
  return true;
}

// The export saver: one choice per setting, its values named as on the command line.
bool AskExport(QWidget* parent, Values& v) {
  // Matched by position to `kExportSettingKeys`: label `i` names the combo box built for key `i`.
  static const char* const kLabels[] = {"出力形式(&F)",     "LVGLカラー形式(&L)", "インデックスのビット数(&B)",
                                        "ビット順(&O)",     "カラー形式(&C)",     "パレット・マップの出力(&P)",
                                        "パレットバンク(&K)", "タイル形式(&T)",     "反転タイルをまとめる(&M)"};
  Frame f(parent, "exportSaveOptions", "エクスポート保存設定");
  auto* form = new QFormLayout;
  f.layout->addLayout(form);
  std::vector<QComboBox*> boxes;
  for (size_t i = 0; i < std::size(kExportSettingKeys); ++i) {
    const auto& k = kExportSettingKeys[i];
    auto* box = new QComboBox(&f.dlg);
    box->setObjectName(QString::fromLatin1(k.key));
    // Each entry shows the value's name and carries its integer value as item data.
    for (const auto& [name, value] : ParseValueNames(kExportValueNames[i], k.lo))
      box->addItem(QString::fromStdString(name), value);
    // The stored value, or the key's default, is found by item data; a value not in the list falls
    // back to the first entry.
    const int at = box->findData(Get(v, k.key, k.def));
    box->setCurrentIndex(at >= 0 ? at : 0);
    form->addRow(QString::fromUtf8(kLabels[i]), box);
    boxes.push_back(box);
  }
  auto* note = new QLabel(QStringLiteral("バイナリ（.bin）で「beside」のときは、パレットを 名前.pal.bin に（タイルではタイルマップを "
                                             "名前.map.bin にも）ファイルの横に書きます"),
                          &f.dlg);
  note->setWordWrap(true);
  f.layout->addWidget(note);
  if (!f.Run()) return false;
  // The boxes were pushed in key order, so box `i` writes key `i`, storing the selected item's
  // integer value.
  for (size_t i = 0; i < boxes.size(); ++i) v[kExportSettingKeys[i].key] = boxes[i]->currentData().toInt();
  return true;
}

}  // namespace

// JPEG and PNG get the whole request; the others get only its values. An unknown id returns false,
// which the caller reports as a cancel.
bool AskCodecOptions(QWidget* parent, CodecOptionsRequest& request) {
  switch (request.processId) {
    case kGifSaverId: return AskGif(parent, request.values);
    case kJpegSaverId: return AskJpeg(parent, request);
    case kPngSaverId: return AskPng(parent, request);
    case kTiffSaverId: return AskTiff(parent, request.values);
    // Both export savers use the same dialog and keys.
    case kExportSaverId:
    case kExportBinSaverId: return AskExport(parent, request.values);
    case kPicSaverId:
      return AskOneCheck(parent, request.values, "picSaveOptions", "PICフォーマット保存設定", "圧縮",
                         "RLE圧縮を行う(&C)", "Compress", 1);
    // The PSD entry is the only load option here; its one check starts on when the record lacks
    // `LoadLayerTrnsUse`.
    case kPsdLoaderId:
      return AskOneCheck(parent, request.values, "psdLoadOptions", "PSDフォーマット読込設定",
                         "アルファチャンネル", "レイヤーの透明度を優先する(&L)", "LoadLayerTrnsUse", 1);
    default: return false;
  }
}
