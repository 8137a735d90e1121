// The colour picker dialog: the field, the strips and the swatches drawn from the picker model,
// the edit fields with their spin buttons, the hex labels, the mode buttons, the pen-colour and
// old-colour buttons and the preview sent to the caller. Controls sit where the dialog template
// puts them, in dialog units of the dialog's font.
#include "app/palette/colour_picker_dialog.h"

#include <QAbstractSpinBox>
#include <QButtonGroup>
#include <QCheckBox>
#include <QDialog>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <algorithm>
#include <functional>
#include <optional>

#include "app/palette/colour_button.h"
#include "model/col_picker.h"
#include "model/default_colour.h"

namespace {

// A function-local static, so the environment exists on first use. SetPickerEnvironment replaces
// it, and later renders and the pen button read it.
PickerEnvironment& Environment() {
  static PickerEnvironment environment;
  return environment;
}

// With no clampAlpha callback set, alpha is never clamped.
bool ClampAlpha() { return Environment().clampAlpha && Environment().clampAlpha(); }

// Alpha is dropped: qRgb always yields an opaque pixel.
QRgb ToQRgb(RGBA c) { return qRgb(c.r, c.g, c.b); }

// One drawn item of the picker: the field (kind 1), a strip (kind 2, mode 6 for alpha) or a
// swatch (kind 3). It keeps a surface of its size and redraws it only when its mode, colour or
// HSV changed. Pointer input while the left button is held goes to `picked`.
class PickerItem : public QWidget {
 public:
  enum Kind { kField = 1, kStrip = 2, kSwatch = 3 };

  // paintEvent draws the whole cached surface, so Qt is told not to clear the background first.
  PickerItem(Kind kind, QWidget* parent) : QWidget(parent), m_kind(kind) {
    setAttribute(Qt::WA_OpaquePaintEvent);
  }

  // Receives the pointer position, already clamped into the item, together with the item's size,
  // so the model can map the point to a value relative to that size.
  std::function<void(QPoint pos, QSize size)> picked;

  // The redraw is skipped when a surface exists and the mode, HSV and colour are unchanged; force
  // makes the first Sync redraw every item. repaint draws at once, so a drag shows each new value
  // immediately.
  void Set(int mode, const HsvColour& hsv, RGBA colour, bool force) {
    if (!force && !m_surface.isNull() && mode == m_mode && hsv == m_hsv && colour == m_col) return;
    m_mode = mode;
    m_hsv = hsv;
    m_col = colour;
    Render();
    repaint();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    // Rebuilds the surface when the size changed since the last render, for example when the first
    // paint comes before any resizeEvent.
    if (m_surface.size() != size()) Render();
    p.drawImage(0, 0, m_surface);
    // A disabled item is covered with half-transparent grey.
    if (!isEnabled()) p.fillRect(rect(), QColor(128, 128, 128, 128));
  }
  void resizeEvent(QResizeEvent*) override { Render(); }
  void changeEvent(QEvent* e) override {
    if (e->type() == QEvent::EnabledChange) update();
    QWidget::changeEvent(e);
  }
  void mousePressEvent(QMouseEvent* e) override {
    if (e->button() == Qt::LeftButton) Pick(e);
  }
  // A double click is handled as a press, so a fast second click still picks.
  void mouseDoubleClickEvent(QMouseEvent* e) override { mousePressEvent(e); }
  void mouseMoveEvent(QMouseEvent* e) override {
    if (e->buttons() & Qt::LeftButton) Pick(e);
  }

 private:
  // Swatches ignore the pointer. The position is clamped to 0..width-1 and 0..height-1, so
  // dragging past an edge picks the edge value.
  void Pick(QMouseEvent* e) {
    if (!picked || m_kind == kSwatch) return;
    const QPoint p = e->position().toPoint();
    picked(QPoint(std::clamp(p.x(), 0, width() - 1), std::clamp(p.y(), 0, height() - 1)), size());
  }

  void Render() {
    const int w = width(), h = height();
    // With a zero size the previous surface is kept.
    if (w <= 0 || h <= 0) return;
    m_surface = QImage(w, h, QImage::Format_RGB32);
    // The opaque value and the clamp setting are read once per render rather than once per pixel.
    const int opaque = OpaqueAlpha();
    const bool clamp = ClampAlpha();
    if (m_kind == kSwatch) {
      for (int y = 0; y < h; ++y) {
        auto* row = reinterpret_cast<QRgb*>(m_surface.scanLine(y));
        for (int x = 0; x < w; ++x) row[x] = ToQRgb(AlphaOverChecker(m_col, m_col.a, x, y, opaque, clamp));
      }
      return;
    }
    if (m_kind == kField) {
      for (int y = 0; y < h; ++y) {
        auto* row = reinterpret_cast<QRgb*>(m_surface.scanLine(y));
        for (int x = 0; x < w; ++x) row[x] = ToQRgb(PickerFieldPixel(m_mode, m_hsv, m_col, x, y, w, h));
      }
      // PickerFieldMarker writes the marker position into mx and my.
      int mx = 0, my = 0;
      PickerFieldMarker(m_mode, m_hsv, m_col, w, h, mx, my);
      QPainter p(&m_surface);
      p.setRenderHint(QPainter::Antialiasing);
      // The marker colour comes from the model's choice for the current colour. The ring has
      // radius 6.5, and the cross reaches 3 px each way. Antialiasing is turned off for the cross
      // so its 1-px lines fall on whole pixels.
      const RGBA mc = PickerMarkerColour(m_col);
      p.setPen(QPen(QColor(mc.r, mc.g, mc.b), 1.5));
      p.drawEllipse(QPointF(mx + 0.5, my + 0.5), 6.5, 6.5);
      p.setRenderHint(QPainter::Antialiasing, false);
      p.setPen(QPen(QColor(mc.r, mc.g, mc.b), 1));
      p.drawLine(mx - 3, my, mx + 3, my);
      p.drawLine(mx, my - 3, mx, my + 3);
      return;
    }
    // Strips: the values in the left part, a black band with the marker on the right.
    const int band = std::min(8, w);
    for (int y = 0; y < h; ++y) {
      auto* row = reinterpret_cast<QRgb*>(m_surface.scanLine(y));
      if (m_mode == PICK_A) {
        // Alpha runs from just under 256 at the top down to 0 at the bottom; with h = 200, row 0
        // gives 199*256/200 = 254 and row 199 gives 0.
        const int a = (h - 1 - y) * 256 / h;
        for (int x = 0; x < w - band; ++x) row[x] = ToQRgb(AlphaOverChecker(m_col, a, x, y, opaque, clamp));
      } else {
        // A non-alpha strip row is one colour from the model, filled across the part left of the
        // band.
        const QRgb c = ToQRgb(PickerStripPixel(m_mode, m_hsv, m_col, y, h));
        std::fill(row, row + (w - band), c);
      }
      // Every row's last `band` pixels are black, whatever the mode; the marker arrow is drawn on
      // top of them.
      std::fill(row + (w - band), row + w, qRgb(0, 0, 0));
    }
    // The alpha marker row runs from row 0 for alpha 255 to row h-1 for alpha 0; with h = 200 and
    // alpha 128 it is 199 - 199*128/255 = 199 - 99 = 100.
    const int my =
        m_mode == PICK_A ? (h - 1) - (h - 1) * m_col.a / 255 : PickerStripMarker(m_mode, m_hsv, m_col, h);
    QPainter p(&m_surface);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 0, 0));
    QPainterPath arrow;
    // A red triangle inside the band: its point is at the band's left edge on the marker row, and
    // its base is at the right edge, 16 px tall.
    const double left = w - band, right = w;
    arrow.moveTo(left, my + 0.5);
    arrow.lineTo(right, my + 0.5 - 8);
    arrow.lineTo(right, my + 0.5 + 8);
    arrow.closeSubpath();
    p.drawPath(arrow);
  }

  Kind m_kind;
  int m_mode = 0;
  HsvColour m_hsv;
  RGBA m_col{};
  // A cached image of the item, null until the first render at a positive size.
  QImage m_surface;
};

// An edit field with spin buttons whose text is free: every edit is offered to the picker, which
// takes a number in range and ignores anything else (the typed text stays).
class PickerSpin : public QAbstractSpinBox {
 public:
  // validate always returns Acceptable, so the spin box itself rejects no text; the model decides
  // what the text means.
  PickerSpin(int max, QWidget* parent) : QAbstractSpinBox(parent), m_max(max) {
    setButtonSymbols(QAbstractSpinBox::UpDownArrows);
    setAlignment(Qt::AlignRight);
    // textEdited fires only for the user's edits, not for setText, so SetNumber called from Sync
    // does not feed back into the model.
    connect(lineEdit(), &QLineEdit::textEdited, this, [this](const QString& text) {
      if (edited) edited(text);
    });
  }

  // Set by the dialog: edited hands text to the model; value reads the model's current number for
  // the step arrows.
  std::function<void(const QString&)> edited;
  std::function<int()> value;

  // Writes the number unless the text already equals it.
  void SetNumber(int n) {
    // Setting equal text is skipped, which keeps the cursor and selection of the line edit while
    // the typed number already matches the model.
    const QString text = QString::number(n);
    if (lineEdit()->text() != text) lineEdit()->setText(text);
  }
  int Max() const { return m_max; }

  // Steps from the model's value, clamped to 0..m_max; for example, with max 360, value 358 and +5
  // the result is 360. The text is then passed to edited by hand, because setText does not emit
  // textEdited.
  void stepBy(int steps) override {
    if (!value || !edited) return;
    const int v = std::clamp(value() + steps, 0, m_max);
    lineEdit()->setText(QString::number(v));
    edited(lineEdit()->text());
    selectAll();
  }

 protected:
  // The arrows follow the model's value against 0..m_max; without a value hook both arrows are
  // off.
  StepEnabled stepEnabled() const override {
    if (!value) return StepNone;
    const int v = value();
    StepEnabled e = StepNone;
    if (v < m_max) e |= StepUpEnabled;
    if (v > 0) e |= StepDownEnabled;
    return e;
  }
  QValidator::State validate(QString&, int&) const override { return QValidator::Acceptable; }

 private:
  int m_max;
};

// Edits a model it does not own. Each control change writes the model, then Sync updates every
// control from it and Preview reports the colour. Open must run after construction and before
// exec.
class PickerDialog : public QDialog {
 public:
  PickerDialog(QWidget* parent, CColPickerModel& model, const PickerPreview& preview)
      : QDialog(parent), m_m(model), m_preview(preview) {
    setObjectName(QStringLiteral("colourPicker"));
    setWindowTitle(QStringLiteral("カラーピッカー"));
    // Dialog units of the font, widened so that the spin buttons and the digits of our fonts
    // fit the template's narrow edit fields.
    const QFontMetrics fm(font());
    // The dialog-unit scale is the average character width / 3 and the height / 8, with floors of
    // 2.0 and 1.75. For example, width 7 and height 16 give a scale of 2.33 by 2.0, and a 632 by
    // 420 dialog.
    m_sx = std::max(2.0, fm.averageCharWidth() / 3.0);
    m_sy = std::max(1.75, fm.height() / 8.0);
    // The scale must be computed before Build, because Place converts through m_sx and m_sy.
    setFixedSize(Dx(271), Dy(210));
    Build();
  }

  void Open() {
    const uint32_t opt = m_m.m_dwOptions;
    // The old-colour button and swatch show the initial colour; the swatch is forced to redraw.
    m_oldButton->SetColor(m_m.InitialColor());
    m_oldSwatch->Set(PICK_A, m_m.Hsv(), m_m.InitialColor(), true);
    const bool alpha = !(opt & CPO_NOALPHA);
    m_newButton->SetFlags(alpha ? CLRBTN_ALPHA : 0);
    m_oldButton->SetFlags((alpha ? CLRBTN_ALPHA : 0) | CLRBTN_NOFOCUS);
    // Controls hidden by an option are also disabled.
    if (opt & CPO_NOPREVIEW) {
      m_previewCheck->hide();
      m_previewCheck->setEnabled(false);
    }
    if (opt & CPO_NOPENCOL) {
      m_penButton->hide();
      m_penButton->setEnabled(false);
    }
    // Without alpha, the alpha strip, both swatches, the A label, the A edit field (index 6) and
    // the A hex label (index 3) are hidden.
    if (!alpha)
      for (QWidget* w : {static_cast<QWidget*>(m_alphaStrip), static_cast<QWidget*>(m_newSwatch),
                         static_cast<QWidget*>(m_oldSwatch), static_cast<QWidget*>(m_alphaLabel),
                         static_cast<QWidget*>(m_edits[6]), static_cast<QWidget*>(m_hex[3])}) {
        w->hide();
        w->setEnabled(false);
      }
    {
      // Blocks toggled so that loading the model's setting does not send a preview before the
      // first Sync.
      const QSignalBlocker quiet(m_previewCheck);
      m_previewCheck->setChecked(m_m.m_bPreview);
    }
    // The radio button ids are the mode numbers 0..5; for any other mode, button() returns null
    // and no radio is checked.
    if (QAbstractButton* b = m_modes->button(m_m.m_nMode)) b->setChecked(true);
    // The forced Sync draws every item once, and then the starting colour is previewed.
    Sync(true);
    Preview();
  }

 private:
  // Dialog units are rounded to the nearest pixel.
  int Dx(double v) const { return int(v * m_sx + 0.5); }
  int Dy(double v) const { return int(v * m_sy + 0.5); }
  void Place(QWidget* w, int x, int y, int cx, int cy) { w->setGeometry(Dx(x), Dy(y), Dx(cx), Dy(cy)); }

  void Build() {
    m_field = new PickerItem(PickerItem::kField, this);
    m_field->setObjectName(QStringLiteral("pickerField"));
    Place(m_field, 5, 5, 155, 175);
    m_strip = new PickerItem(PickerItem::kStrip, this);
    m_strip->setObjectName(QStringLiteral("pickerStrip"));
    Place(m_strip, 165, 5, 15, 175);
    m_alphaStrip = new PickerItem(PickerItem::kStrip, this);
    m_alphaStrip->setObjectName(QStringLiteral("pickerAlphaStrip"));
    Place(m_alphaStrip, 185, 5, 15, 175);
    m_newButton = new CColBtn(CLRBTN_ALPHA, this);
    m_newButton->setObjectName(QStringLiteral("newColourButton"));
    m_newButton->setEnabled(false);
    Place(m_newButton, 205, 5, 30, 26);
    m_newSwatch = new PickerItem(PickerItem::kSwatch, this);
    Place(m_newSwatch, 237, 5, 30, 26);
    m_oldButton = new CColBtn(CLRBTN_ALPHA | CLRBTN_NOFOCUS, this);
    m_oldButton->setObjectName(QStringLiteral("oldColourButton"));
    m_oldButton->setToolTip(QStringLiteral("元の色に戻す"));
    Place(m_oldButton, 205, 31, 30, 20);
    m_oldSwatch = new PickerItem(PickerItem::kSwatch, this);
    Place(m_oldSwatch, 237, 31, 30, 20);

    // Rows 0..5 are the six mode channels, with radio ids equal to k; row 6 is alpha, which has a
    // plain label instead of a radio.
    static const char* const modeText[] = {"&H：", "&S：", "&V：", "&R：", "&G：", "&B："};
    static const char* const modeName[] = {"H", "S", "V", "R", "G", "B"};
    static const int rows[] = {56, 70, 84, 103, 117, 131, 148};
    // Field maxima for the step arrows: hue 360, saturation and value 100, red, green, blue and
    // alpha 255.
    static const int maxima[] = {360, 100, 100, 255, 255, 255, 255};
    m_modes = new QButtonGroup(this);
    for (int k = 0; k < 7; ++k) {
      if (k < 6) {
        auto* r = new QRadioButton(QString::fromUtf8(modeText[k]), this);
        r->setObjectName(QStringLiteral("mode%1").arg(QLatin1String(modeName[k])));
        m_modes->addButton(r, k);
        Place(r, 205, rows[k], 20, 13);
      } else {
        m_alphaLabel = new QLabel(QStringLiteral("&A："), this);
        Place(m_alphaLabel, 209, rows[k] + 2, 16, 10);
      }
      auto* e = new PickerSpin(maxima[k], this);
      e->setObjectName(QStringLiteral("edit%1").arg(QLatin1String(k < 6 ? modeName[k] : "A")));
      Place(e, 225, rows[k], 28, 13);
      e->value = [this, k] { return m_m.FieldValue(k); };
      e->edited = [this, k](const QString& text) {
        // Text the model rejects changes nothing, and the typed text stays in the field.
        if (!m_m.EditField(k, text.toStdString())) return;
        Sync(false);
        Preview();
      };
      m_edits[k] = e;
      if (k == 6) m_alphaLabel->setBuddy(e);
      // H, S and V get unit labels; R, G, B and A get hex labels, stored at m_hex[k - 3].
      if (k == 0 || k == 1 || k == 2) {
        auto* unit = new QLabel(k == 0 ? QStringLiteral("°") : QStringLiteral("%"), this);
        Place(unit, 255, rows[k] + 2, 12, 10);
      } else {
        auto* hex = new QLabel(QStringLiteral("(FF)"), this);
        hex->setObjectName(QStringLiteral("hex%1").arg(QLatin1String(k < 6 ? modeName[k] : "A")));
        Place(hex, 255, rows[k] + 2, 16, 10);
        m_hex[k - 3] = hex;
      }
    }
    m_penButton = new QPushButton(QStringLiteral("ペン色から取得(&N)"), this);
    m_penButton->setObjectName(QStringLiteral("penColourButton"));
    Place(m_penButton, 205, 165, 60, 14);
    m_previewCheck = new QCheckBox(QStringLiteral("プレビュー(&P)"), this);
    m_previewCheck->setObjectName(QStringLiteral("previewCheck"));
    Place(m_previewCheck, 5, 190, 50, 10);
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("okButton"));
    ok->setDefault(true);
    Place(ok, 160, 190, 50, 14);
    auto* cancel = new QPushButton(QStringLiteral("ｷｬﾝｾﾙ"), this);
    cancel->setObjectName(QStringLiteral("cancelButton"));
    Place(cancel, 215, 190, 50, 14);

    // Each pick writes the model and then runs an unforced Sync and a preview.
    m_field->picked = [this](QPoint p, QSize s) {
      m_m.PickField(p.x(), p.y(), s.width(), s.height());
      Sync(false);
      Preview();
    };
    m_strip->picked = [this](QPoint p, QSize s) {
      m_m.PickStrip(p.y(), s.height());
      Sync(false);
      Preview();
    };
    m_alphaStrip->picked = [this](QPoint p, QSize s) {
      m_m.PickAlphaStrip(p.y(), s.height());
      Sync(false);
      Preview();
    };
    // A mode change only redraws the field and the strip through Sync; the colour is unchanged, so
    // nothing is previewed.
    connect(m_modes, &QButtonGroup::idClicked, this, [this](int mode) {
      m_m.m_nMode = mode;
      Sync(false);
    });
    connect(m_penButton, &QPushButton::clicked, this, [this] {
      RGBA pen;
      // With no pen-colour callback, or when it returns false, the button does nothing.
      if (!Environment().penColour || !Environment().penColour(pen)) return;
      m_m.SetRgb(pen);
      Sync(false);
      Preview();
    });
    connect(m_oldButton, &QAbstractButton::clicked, this, [this] {
      m_m.RestoreInitial();
      Sync(false);
      Preview();
    });
    connect(m_previewCheck, &QCheckBox::toggled, this, [this](bool on) {
      m_m.m_bPreview = on;
      // Turning the check on sends the current colour; turning it off sends the initial colour
      // with false so the owner can restore. Nothing is sent with CPO_NOPREVIEW or without a
      // callback.
      if (m_preview && !(m_m.m_dwOptions & CPO_NOPREVIEW))
        m_preview(on ? m_m.Color() : m_m.InitialColor(), on);
    });
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  }

  // Brings every control up to date with the model's colour and HSV.
  void Sync(bool first) {
    const RGBA c = m_m.Color();
    const HsvColour& hsv = m_m.Hsv();
    if (first || !(m_newButton->Color() == c)) m_newButton->SetColor(c);
    m_field->Set(m_m.m_nMode, hsv, c, first);
    m_strip->Set(m_m.m_nMode, hsv, c, first);
    m_alphaStrip->Set(PICK_A, hsv, c, first);
    m_newSwatch->Set(PICK_A, hsv, c, first);
    for (int k = 0; k < 7; ++k) m_edits[k]->SetNumber(m_m.FieldValue(k));
    // Hex labels show fields 3..6 (red, green, blue, alpha) as two hex digits; for example, 200
    // gives "(C8)".
    for (int k = 0; k < 4; ++k)
      m_hex[k]->setText(QString::asprintf("(%02X)", unsigned(m_m.FieldValue(3 + k))));
  }

  void Preview() {
    // ShouldPreview decides from the model's state and from whether a callback exists.
    if (m_m.ShouldPreview(bool(m_preview))) m_preview(m_m.Color(), true);
  }

  // A reference only: PickColour keeps the model alive for as long as the dialog exists.
  CColPickerModel& m_m;
  PickerPreview m_preview;
  // Overwritten by the constructor before any control is placed.
  double m_sx = 1.5, m_sy = 1.625;
  PickerItem* m_field;
  PickerItem* m_strip;
  PickerItem* m_alphaStrip;
  PickerItem* m_newSwatch;
  PickerItem* m_oldSwatch;
  CColBtn* m_newButton;
  CColBtn* m_oldButton;
  QButtonGroup* m_modes;
  QLabel* m_alphaLabel = nullptr;
  PickerSpin* m_edits[7] = {};
  QLabel* m_hex[4] = {};
  QPushButton* m_penButton;
  QCheckBox* m_previewCheck;
};

}  // namespace

// Replaces both callbacks at once; any callback left empty turns its feature off.
void SetPickerEnvironment(PickerEnvironment environment) { Environment() = std::move(environment); }

bool PickColour(QWidget* parent, RGBA& colour, uint32_t options, const PickerPreview& preview,
                CColPickerModel* keep) {
  // Without `keep`, a model local to this call is used. Reset runs on either model before the
  // colour and options are set.
  std::optional<CColPickerModel> local;
  CColPickerModel& model = keep ? *keep : local.emplace();
  model.Reset();
  model.SetColor(colour);
  model.m_dwOptions = options;
  PickerDialog dlg(parent, model, preview);
  dlg.Open();
  // On cancel, `colour` is left untouched.
  if (dlg.exec() != QDialog::Accepted) return false;
  colour = model.Color();
  return true;
}
