// SingleInstance: one running program per user. The first start holds a lock file and
// listens on a local socket from the start; a later start connects and hands its file names
// over as the text "[QuovoPrvCmd:FilesOpen]" followed by each name in double quotes, then
// ends. Texts that arrive before the first instance is ready are queued and handed to it
// when it is.
#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class QLocalServer;
class QLockFile;

class SingleInstance : public QObject {
  Q_OBJECT
 public:
  // `key` names the instance (one per user and settings folder: InstanceKey()).
  explicit SingleInstance(QString key, QObject* parent = nullptr);
  ~SingleInstance() override;

  // Takes the lock; true when this is the first instance. Works before any application
  // object exists.
  bool Claim();
  // First instance: starts listening (needs the application object).
  bool Listen();
  // Texts are queued until a handler is set; then the queue and every later text go to it.
  // An empty handler queues again (while the program shuts down).
  void SetHandler(std::function<void(const QString&)> handler);

  // Second instance: sends the text and waits for the first to confirm it, retrying until
  // `timeoutMs` has passed. True when the first instance took it.
  static bool HandOver(const QString& key, const QByteArray& text, int timeoutMs);

  QString ServerName() const { return m_key; }

 private:
  void OnConnection();
  void Deliver(const QString& text);

  QString m_key;
  std::unique_ptr<QLockFile> m_lock;
  QLocalServer* m_server = nullptr;
  std::function<void(const QString&)> m_handler;
  QStringList m_queue;
};

// The key for the current user and settings folder.
QString InstanceKey();
