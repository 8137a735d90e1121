// Single instance through a lock file and a local socket.
#include "app/frame/single_instance.h"

#include <unistd.h>

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QThread>

#include "platform/user_store.h"

namespace {

// A message is its length as 4 bytes (big-endian) and the UTF-8 text; the answer is one byte.
constexpr char kAck = '1';
// Upper bound on the announced length (16 MiB). A larger header aborts the connection before any
// text is buffered.
constexpr qint32 kMaxText = 16 * 1024 * 1024;

// Example: a 5-byte text becomes the bytes 00 00 00 05 followed by the text.
QByteArray Frame(const QByteArray& text) {
  QByteArray out(4, '\0');
  const quint32 n = quint32(text.size());
  out[0] = char(n >> 24);
  out[1] = char(n >> 16);
  out[2] = char(n >> 8);
  out[3] = char(n);
  return out + text;
}

}  // namespace

// The key combines the user id with the first 12 hex digits of the SHA-1 of the user store path,
// so different users or settings folders get separate locks and sockets.
QString InstanceKey() {
  const QByteArray store = QByteArray::fromStdString(UserStoreDir());
  const QByteArray hash = QCryptographicHash::hash(store, QCryptographicHash::Sha1).toHex().left(12);
  return QStringLiteral("quovex-%1-%2").arg(getuid()).arg(QString::fromLatin1(hash));
}

SingleInstance::SingleInstance(QString key, QObject* parent) : QObject(parent), m_key(std::move(key)) {}

SingleInstance::~SingleInstance() = default;

bool SingleInstance::Claim() {
  m_lock = std::make_unique<QLockFile>(QDir::tempPath() + "/" + m_key + ".lock");
  m_lock->setStaleLockTime(0);  // only a lock whose process is gone is stale
  // tryLock(0) does not wait. A failure means a live process holds the lock, and m_lock is dropped
  // so nothing stays held.
  if (m_lock->tryLock(0)) return true;
  m_lock.reset();
  return false;
}

bool SingleInstance::Listen() {
  // The lock is ours, so a socket left behind by a crashed instance can go.
  QLocalServer::removeServer(m_key);
  m_server = new QLocalServer(this);
  // UserAccessOption restricts the socket to the same user.
  m_server->setSocketOptions(QLocalServer::UserAccessOption);
  connect(m_server, &QLocalServer::newConnection, this, &SingleInstance::OnConnection);
  return m_server->listen(m_key);
}

void SingleInstance::OnConnection() {
  while (QLocalSocket* socket = m_server->nextPendingConnection()) {
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    // Each connection gets its own buffer, shared with the lambda, because a frame may arrive over
    // several readyRead calls.
    auto buffer = std::make_shared<QByteArray>();
    connect(socket, &QLocalSocket::readyRead, this, [this, socket, buffer] {
      buffer->append(socket->readAll());
      if (buffer->size() < 4) return;
      const quint32 n = quint32(uchar((*buffer)[0])) << 24 | quint32(uchar((*buffer)[1])) << 16 |
                        quint32(uchar((*buffer)[2])) << 8 | quint32(uchar((*buffer)[3]));
      if (n > quint32(kMaxText)) {
        socket->abort();
        return;
      }
      // Waits for the full frame; for example, n = 10 needs 14 buffered bytes.
      if (quint32(buffer->size()) < 4 + n) return;
      const QString text = QString::fromUtf8(buffer->mid(4, int(n)));
      buffer->clear();
      // The ack is sent before Deliver, so the sender's HandOver succeeds once the text is queued
      // or handled.
      socket->write(&kAck, 1);
      socket->flush();
      socket->disconnectFromServer();
      Deliver(text);
    });
  }
}

void SingleInstance::Deliver(const QString& text) {
  if (m_handler)
    m_handler(text);
  else
    m_queue.push_back(text);
}

void SingleInstance::SetHandler(std::function<void(const QString&)> handler) {
  m_handler = std::move(handler);
  if (!m_handler) return;
  // The queue is emptied before the handler runs, so texts queued during these calls are not
  // replayed here.
  const QStringList queued = std::exchange(m_queue, {});
  for (const QString& t : queued) m_handler(t);
}

bool SingleInstance::HandOver(const QString& key, const QByteArray& text, int timeoutMs) {
  const QDeadlineTimer deadline(timeoutMs);
  const QByteArray frame = Frame(text);
  // Each attempt uses a fresh socket. Failed attempts pause 100 ms and retry until the deadline
  // expires.
  while (!deadline.hasExpired()) {
    QLocalSocket socket;
    socket.connectToServer(key);
    // Every wait uses the remaining time, but at least 1 ms, so a deadline about to expire still
    // gets a real wait.
    if (socket.waitForConnected(int(std::max<qint64>(1, deadline.remainingTime())))) {
      socket.write(frame);
      bool written = true;
      while (written && socket.bytesToWrite() > 0)
        written = socket.waitForBytesWritten(int(std::max<qint64>(1, deadline.remainingTime())));
      // The first instance answers once it has queued the text; it may still be starting.
      while (written && socket.bytesAvailable() < 1 && !deadline.hasExpired())
        if (!socket.waitForReadyRead(int(std::max<qint64>(1, deadline.remainingTime())))) break;
      // The handover counts as successful only when the ack byte arrives.
      if (socket.bytesAvailable() >= 1 && socket.read(1) == QByteArray(1, kAck)) return true;
    }
    QThread::msleep(100);
  }
  return false;
}
