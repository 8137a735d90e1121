// QtMessageBox: the core's message box shown as a QMessageBox owned by the active window.
// GuiThreadMessageBox: hands the boxes of a worker thread to the interface thread.
#pragma once

#include <functional>

#include "platform/message_box.h"

class QWidget;

// Boxes are always shown on the interface thread, modal; a call from a worker waits for the
// answer there.
class QtMessageBox : public IMessageBox {
 public:
  // `parent` gives the window that owns the boxes (asked at every box; may return null).
  explicit QtMessageBox(std::function<QWidget*()> parent = {}) : m_parent(std::move(parent)) {}
  int Show(const std::string& text, const std::string& caption, unsigned style) override;
  // Once the program is ending on a signal, notices (boxes with only OK) are no longer shown:
  // their text goes to the error stream (a load cut short by the end would otherwise wait for
  // an answer nobody gives). Questions are still asked.
  void SetQuitting() { m_quitting = true; }

 private:
  std::function<QWidget*()> m_parent;
  bool m_quitting = false;
};

// Shows the boxes of another message box on the interface thread: a worker's call waits,
// blocked, for the answer; a call on the interface thread goes straight through.
class GuiThreadMessageBox : public IMessageBox {
 public:
  explicit GuiThreadMessageBox(IMessageBox& inner) : m_inner(inner) {}
  int Show(const std::string& text, const std::string& caption, unsigned style) override;

 private:
  IMessageBox& m_inner;
};
