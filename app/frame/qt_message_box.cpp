// Message boxes of the core shown with QMessageBox.
#include "app/frame/qt_message_box.h"

#include <QApplication>
#include <QMessageBox>
#include <cstdio>

#include "app/frame/gui_thread.h"

// Forwards the call unchanged to the inner box through CallOnGuiThread and returns its answer.
int GuiThreadMessageBox::Show(const std::string& text, const std::string& caption, unsigned style) {
  return CallOnGuiThread([&] { return m_inner.Show(text, caption, style); });
}

namespace {

// The answer of a box closed with Escape or the title bar.
int CancellingAnswer(unsigned style) {
  // The low nibble selects the button set. Yes/No has no Cancel button, so closing it answers No;
  // an OK-only box answers OK; every other set answers Cancel.
  switch (style & 0xF) {
    case MSG_YESNO: return MSG_ID_NO;
    case MSG_OK: return MSG_ID_OK;
    default: return MSG_ID_CANCEL;
  }
}

}  // namespace

int QtMessageBox::Show(const std::string& text, const std::string& caption, unsigned style) {
  // Called from another thread, the whole call runs again through CallOnGuiThread, so everything
  // below runs on the GUI thread.
  if (!IsGuiThread()) return CallOnGuiThread([&] { return Show(text, caption, style); });
  // After SetQuitting, boxes with only OK are written to stderr and answered OK without being
  // shown.
  if (m_quitting && (style & 0xF) == MSG_OK) {
    std::fprintf(stderr, "quovo: %s\n", text.c_str());
    return MSG_ID_OK;
  }
  // The parent callback is asked at each box; without a callback, the active window is used, which
  // may be null.
  QWidget* parent = m_parent ? m_parent() : QApplication::activeWindow();
  QMessageBox box(parent);
  box.setWindowTitle(caption.empty() ? QStringLiteral("Quovo") : QString::fromStdString(caption));
  box.setText(QString::fromStdString(text));
  // The high nibble selects the icon; any other value leaves the box without an icon.
  switch (style & 0xF0) {
    case MSG_ICONERROR: box.setIcon(QMessageBox::Critical); break;
    case MSG_ICONQUESTION: box.setIcon(QMessageBox::Question); break;
    case MSG_ICONWARNING: box.setIcon(QMessageBox::Warning); break;
    case MSG_ICONINFO: box.setIcon(QMessageBox::Information); break;
    default: break;
  }
  switch (style & 0xF) {
    case MSG_OKCANCEL:
      box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
      // Questions that discard work default to Cancel.
      box.setDefaultButton((style & 0xF0) == MSG_ICONWARNING ? QMessageBox::Cancel : QMessageBox::Ok);
      break;
    case MSG_YESNOCANCEL:
      box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
      box.setDefaultButton(QMessageBox::Yes);
      break;
    case MSG_YESNO:
      box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
      box.setDefaultButton(QMessageBox::Yes);
      break;
    default: box.setStandardButtons(QMessageBox::Ok); break;
  }
  // Any other result, such as a box closed with Escape or the title bar, is mapped through
  // CancellingAnswer.
  switch (box.exec()) {
    case QMessageBox::Cancel: return MSG_ID_CANCEL;
    case QMessageBox::Yes: return MSG_ID_YES;
    case QMessageBox::No: return MSG_ID_NO;
    case QMessageBox::Ok: return MSG_ID_OK;
    default: return CancellingAnswer(style);
  }
}
