// The information window's fields.
#include "app/view/info_window.h"

#include <QGridLayout>
#include <QLabel>

#include "app/view/image_view.h"
#include "document/quovo_doc.h"
#include "shell/view_texts.h"

namespace {

enum Field { kR, kG, kB, kA, kIndex, kX, kY, kW, kH, kStatus, kTool };

}  // namespace

// Clearing the old text's width is not needed: only the eleven value labels are made here, and the
// static caption labels are made per row in the loops below.
InfoWindow::InfoWindow(QWidget* parent) : QDockWidget(QStringLiteral("情報"), parent) {
  setObjectName(QStringLiteral("infoWindow"));
  auto* body = new QWidget(this);
  auto* grid = new QGridLayout(body);
  const char* labels[] = {"R：", "G：", "B：", "A：", "X：", "X：", "Y：", "W：", "H："};
  QFont mono(QStringLiteral("monospace"));
  mono.setStyleHint(QFont::TypeWriter);
  // All eleven value labels exist before any placement, so the status and tool rows below can be
  // added by index.
  for (int i = 0; i < 11; ++i) {
    m_fields[i] = new QLabel(body);
    m_fields[i]->setFont(mono);
    m_fields[i]->setMinimumWidth(90);
  }
  // Colour on the left, position on the right, as two columns of label and value.
  for (int i = 0; i < 5; ++i) {
    grid->addWidget(new QLabel(QString::fromUtf8(labels[i]), body), i, 0);
    grid->addWidget(m_fields[i], i, 1);
  }
  for (int i = 5; i < 9; ++i) {
    // Fields 5 to 8 (X, Y, W, H) share rows 0 to 3 with the first four colour fields, in columns 2
    // and 3; row 4 on the right stays empty beside the index field.
    grid->addWidget(new QLabel(QString::fromUtf8(labels[i]), body), i - 5, 2);
    grid->addWidget(m_fields[i], i - 5, 3);
  }
  m_fields[kStatus]->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  // The status and tool texts each span all four columns, on rows 5 and 6; the stretch on row 7
  // keeps every row packed at the top.
  grid->addWidget(m_fields[kStatus], 5, 0, 1, 4);
  grid->addWidget(m_fields[kTool], 6, 0, 1, 4);
  grid->setRowStretch(7, 1);
  setWidget(body);
}

void InfoWindow::Set(int field, const QString& text) {
  // The label is touched only when the text differs, so repeated pointer moves over the same pixel
  // do not reset it.
  if (m_fields[field]->text() != text) m_fields[field]->setText(text);
}

void InfoWindow::ShowPointer(const ImageView& view, int level, QPoint pos) {
  const CImgInf& img = view.Document().m_imgInf;
  Set(kStatus, view.StatusText(level));
  // A negative level means the pointer is over no level: the status is still shown above, and the
  // nine colour and position fields are blanked.
  if (level < 0) {
    for (int f = kR; f <= kH; ++f) Set(f, QString());
    return;
  }
  const InfoFields v = ViewInfoFields(img, level, view.CurrentBank(), pos.x(), pos.y());
  // The pointer array follows the field order, so values[f] belongs to field f for every f from kR
  // to kH.
  const std::string* values[] = {&v.r, &v.g, &v.b, &v.a, &v.index, &v.x, &v.y, &v.w, &v.h};
  for (int f = kR; f <= kH; ++f) Set(f, QString::fromStdString(*values[f]));
}

void InfoWindow::ShowPaletteEntry(const InfoFields& v, const QString& selection) {
  const std::string* values[] = {&v.r, &v.g, &v.b, &v.a, &v.index, &v.x, &v.y, &v.w, &v.h};
  for (int f = kR; f <= kH; ++f) Set(f, QString::fromStdString(*values[f]));
  Set(kStatus, selection);
}

void InfoWindow::SetToolText(const QString& text) { Set(kTool, text); }

void InfoWindow::Clear() {
  // Unlike ShowPointer, this runs through kTool, so the status and tool texts are blanked as well.
  for (int f = kR; f <= kTool; ++f) Set(f, QString());
}

QStringList InfoWindow::Texts() const {
  QStringList t;
  for (QLabel* l : m_fields) t << l->text();
  return t;
}
