// Widgets that belong to another (a slider's caption, end texts and value): they are enabled
// and greyed together with it, whoever enables or disables it.
#pragma once

#include <QEvent>
#include <QObject>
#include <QPointer>
#include <QWidget>
#include <initializer_list>
#include <vector>

class EnabledFollower : public QObject {
 public:
  EnabledFollower(QWidget* source, std::initializer_list<QWidget*> companions) : QObject(source) {
    for (QWidget* w : companions)
      if (w) m_companions.emplace_back(w);
    source->installEventFilter(this);
    Sync(source);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::EnabledChange) Sync(static_cast<QWidget*>(watched));
    return false;
  }

 private:
  void Sync(QWidget* source) {
    for (const QPointer<QWidget>& w : m_companions)
      if (w) w->setEnabled(source->isEnabled());
  }
  std::vector<QPointer<QWidget>> m_companions;
};

// Makes `companions` follow the enabled state of `source`.
inline void FollowEnabled(QWidget* source, std::initializer_list<QWidget*> companions) {
  new EnabledFollower(source, companions);
}
