#include "desktop/single_instance.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QThread>
#include <QTimer>
#include <QUrl>
#include <QtDebug>

#include "desktop/window_hiding.h"

namespace velta {
namespace {

// Program-wide count of TSingleInstance objects. GUI thread only.
int instance_count = 0;

// The one request a later copy sends.
constexpr char kActivateRequest[] = "activate\n";
constexpr qsizetype kMaxRequestSize = 64;
// How long a later copy tries to reach the first one, and how long the first
// copy waits for a request once connected.
constexpr int kRequestTimeoutMs = 2000;
constexpr int kRetryIntervalMs = 50;

void RequestTermination() {
  QCoreApplication* app = QCoreApplication::instance();
  if (app == nullptr) return;
  QMetaObject::invokeMethod(
      app, [] { QCoreApplication::exit(0); }, Qt::QueuedConnection);
}

// UniqueName as a safe file name: no separators, nothing hidden.
QString FileNameOf(const QString& unique_name) {
  QString name = QString::fromLatin1(
      QUrl::toPercentEncoding(unique_name, QByteArray(" ")));
  if (name.isEmpty() || name.startsWith(QLatin1Char('.'))) {
    name.prepend(QLatin1Char('_'));
  }
  return name;
}

}  // namespace

TSingleInstance::TSingleInstance()
    : error_message_(QStringLiteral("すでに起動されています")),
      unique_name_(NewUniqueName()) {
  if (instance_count >= 1) throw EMultiSingleInstance();
  ++instance_count;
}

TSingleInstance::~TSingleInstance() {
  --instance_count;
  server_.reset();  // Closing removes the socket file; only we listen on it.
  lock_.reset();    // Unlocks and removes the lock file.
}

QString TSingleInstance::NewUniqueName() {
  return QStringLiteral("Ident") +
         QString::number(QRandomGenerator::global()->bounded(10000));
}

QString TSingleInstance::LockDirectory() const {
  if (!lock_directory_.isEmpty()) return lock_directory_;
  return QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
}

QString TSingleInstance::LockFilePath() const {
  return QDir(LockDirectory()).filePath(FileNameOf(unique_name_) + ".lock");
}

QString TSingleInstance::ServerName() const {
  return QDir(LockDirectory()).filePath(FileNameOf(unique_name_) + ".sock");
}

bool TSingleInstance::Check() {
  if (checked_) return first_;
  checked_ = true;

  if (LockDirectory().isEmpty()) {
    // Without a per-user directory, a lock elsewhere could shut out other
    // users; run unguarded instead.
    qWarning(
        "single instance: no runtime directory; running without the "
        "guard");
    first_ = true;
    return true;
  }
  QDir().mkpath(LockDirectory());
  auto lock = std::make_unique<QLockFile>(LockFilePath());
  // Never stale by age: the first copy may run for months. A lock whose
  // process is gone is stale and taken over.
  lock->setStaleLockTime(0);
  if (lock->tryLock(0)) {
    lock_ = std::move(lock);
    StartServer();
    first_ = true;
    return true;
  }
  if (lock->error() != QLockFile::LockFailedError) {
    qWarning("single instance: cannot create %s; running without the guard",
             qUtf8Printable(LockFilePath()));
    first_ = true;
    return true;
  }

  if (OnDuplicate) OnDuplicate();
  switch (dup_inst_action_) {
    case diActivateFirst:
      AskFirstCopyToActivate();
      RequestTermination();
      break;
    case diException:
      throw EMultiAppInstance(error_message_.toStdString());
    case diTerminate:
      RequestTermination();
      break;
  }
  return false;
}

void TSingleInstance::StartServer() {
  server_ = std::make_unique<QLocalServer>();
  server_->setSocketOptions(QLocalServer::UserAccessOption);
  // We hold the lock, so a socket file left here belongs to a copy that
  // crashed.
  QLocalServer::removeServer(ServerName());
  if (!server_->listen(ServerName())) {
    qWarning("single instance: cannot listen on %s: %s",
             qUtf8Printable(ServerName()),
             qUtf8Printable(server_->errorString()));
    server_.reset();
    return;
  }
  QObject::connect(server_.get(), &QLocalServer::newConnection, server_.get(),
                   [this] { AcceptRequests(); });
}

void TSingleInstance::AcceptRequests() {
  while (QLocalSocket* socket = server_->nextPendingConnection()) {
    // The socket is a child of the server and dies with it at the latest.
    QObject::connect(socket, &QLocalSocket::readyRead, socket,
                     [this, socket] { ReadRequest(socket); });
    QObject::connect(socket, &QLocalSocket::disconnected, socket,
                     [this, socket] {
                       ReadRequest(socket);
                       socket->deleteLater();
                     });
    // A peer that never finishes its request is dropped.
    QTimer::singleShot(kRequestTimeoutMs, socket, [socket] {
      socket->abort();
      socket->deleteLater();
    });
    if (socket->bytesAvailable() > 0) ReadRequest(socket);
  }
}

void TSingleInstance::ReadRequest(QLocalSocket* socket) {
  // Unread bytes stay buffered until a whole line is there.
  if (socket->bytesAvailable() > kMaxRequestSize) {
    socket->abort();
    return;
  }
  if (!socket->canReadLine()) return;
  const QByteArray request = socket->readLine(kMaxRequestSize + 1);
  socket->disconnectFromServer();
  if (request == kActivateRequest) ShowAndRaise(main_window_.data());
}

void TSingleInstance::AskFirstCopyToActivate() const {
  QLocalSocket socket;
  QDeadlineTimer deadline(kRequestTimeoutMs);
  // The first copy may hold the lock a moment before it listens.
  for (;;) {
    socket.connectToServer(ServerName());
    if (socket.waitForConnected(deadline.remainingTime())) break;
    if (deadline.hasExpired()) return;
    QThread::msleep(kRetryIntervalMs);
  }
  socket.write(kActivateRequest);
  socket.waitForBytesWritten(deadline.remainingTime());
  socket.disconnectFromServer();
  if (socket.state() != QLocalSocket::UnconnectedState) {
    socket.waitForDisconnected(deadline.remainingTime());
  }
}

}  // namespace velta
