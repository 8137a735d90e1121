// QtMessageBox: the core's message box shown as a QMessageBox owned by the active window.
#pragma once

#include <functional>

#include "platform/message_box.h"

class QWidget;

class QtMessageBox : public IMessageBox {
 public:
  // `parent` gives the window that owns the boxes (asked at every box; may return null).
  explicit QtMessageBox(std::function<QWidget*()> parent = {}) : m_parent(std::move(parent)) {}
  int Show(const std::string& text, const std::string& caption, unsigned style) override;

 private:
  std::function<QWidget*()> m_parent;
};
