// Calls from a worker thread onto the interface thread: the worker waits, blocked, until the
// call has run there (the way a load's message box or options dialog reaches the user).
#pragma once

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>
#include <type_traits>
#include <utility>

inline bool IsGuiThread() {
  const QCoreApplication* app = QCoreApplication::instance();
  return !app || QThread::currentThread() == app->thread();
}

// Runs `fn` on the interface thread and returns its result; runs it directly when already
// there. The interface thread must keep serving events while a worker calls this.
template <class Fn>
auto CallOnGuiThread(Fn&& fn) -> decltype(fn()) {
  if (IsGuiThread()) return fn();
  using Result = decltype(fn());
  if constexpr (std::is_void_v<Result>) {
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [&] { fn(); }, Qt::BlockingQueuedConnection);
  } else {
    Result result{};
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [&] { result = fn(); }, Qt::BlockingQueuedConnection);
    return result;
  }
}
