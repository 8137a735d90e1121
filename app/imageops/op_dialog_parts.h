// Small pieces the image-operation dialogs share: the OK / Cancel row and the wrap-mode list.
#pragma once

#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QGuiApplication>
#include <QLayout>
#include <QPushButton>
#include <QScreen>
#include <QString>

#include "imageops/op_prms.h"
#include "shell/window_placement.h"

inline QString U8(const char* text) { return QString::fromUtf8(text); }

// A preview dialog goes beside the window whose picture it previews, not over it.
inline void PlaceBesidePreviewed(QDialog& dlg, QWidget* previewed) {
  if (!previewed || !previewed->isVisible()) return;
  QScreen* screen = previewed->screen() ? previewed->screen() : QGuiApplication::primaryScreen();
  if (!screen) return;
  dlg.adjustSize();
  const QRect target(previewed->mapToGlobal(QPoint(0, 0)), previewed->size());
  const QRect work = screen->availableGeometry();
  const QSize size = dlg.frameGeometry().size().expandedTo(dlg.size());
  const CPoint p = PlaceBeside(CRect{target.left(), target.top(), target.right() + 1, target.bottom() + 1},
                               size.width(), size.height(),
                               CRect{work.left(), work.top(), work.right() + 1, work.bottom() + 1});
  dlg.move(p.x, p.y);
}

// Adds the OK and Cancel buttons wired to accept and reject.
inline QDialogButtonBox* AddOkCancel(QDialog& dlg, QLayout* layout) {
  auto* buttons = new QDialogButtonBox(&dlg);
  QPushButton* ok = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
  ok->setObjectName(QStringLiteral("ok"));
  buttons->addButton(QStringLiteral("ｷｬﾝｾﾙ"), QDialogButtonBox::RejectRole)
      ->setObjectName(QStringLiteral("cancel"));
  QObject::connect(buttons, &QDialogButtonBox::accepted, &dlg, &QDialog::accept);
  QObject::connect(buttons, &QDialogButtonBox::rejected, &dlg, &QDialog::reject);
  layout->addWidget(buttons);
  return buttons;
}

// The four wrap modes in value order.
inline QComboBox* MakeWrapList(QWidget* parent, int value) {
  auto* list = new QComboBox(parent);
  list->setObjectName(QStringLiteral("wrap"));
  for (int i = LAP_NONE; i <= LAP_CLAMP; ++i) list->addItem(U8(WrapModeName(i)));
  list->setCurrentIndex(value >= LAP_NONE && value <= LAP_CLAMP ? value : LAP_NONE);
  return list;
}
