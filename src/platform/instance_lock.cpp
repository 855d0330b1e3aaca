#include "platform/instance_lock.h"

#include <unistd.h>

#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QStandardPaths>

namespace fennick {
namespace {

constexpr int kConnectTimeoutMs = 1000;
constexpr char kRaiseRequest[] = "raise\n";

QString LockFolder(const QString& folder) {
    if (!folder.isEmpty()) return folder;
    QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    return runtime.isEmpty() ? QDir::tempPath() : runtime;
}

}  // namespace

InstanceLock::InstanceLock(const QString& name, const QString& folder) {
    // The user id keeps two users' instances apart where a socket folder is shared.
    QString base = QStringLiteral("%1-%2").arg(name).arg(static_cast<qulonglong>(getuid()));
    QString dir = LockFolder(folder);
    lockPath_ = QDir(dir).filePath(base + QStringLiteral(".lock"));
    serverName_ = folder.isEmpty() ? base : QDir(dir).filePath(base + QStringLiteral(".socket"));
}

InstanceLock::~InstanceLock() { Release(); }

bool InstanceLock::Acquire() {
    if (held_) return true;
    lock_ = std::make_unique<QLockFile>(lockPath_);
    lock_->setStaleLockTime(0);  // only a dead owner's lock is taken over
    if (!lock_->tryLock(0)) {
        lock_.reset();
        AskFirstToRaise();
        return false;
    }
    held_ = true;
    // A socket left by an instance that died is removed before listening again.
    QLocalServer::removeServer(serverName_);
    server_ = std::make_unique<QLocalServer>();
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    connect(server_.get(), &QLocalServer::newConnection, this, &InstanceLock::OnConnection);
    server_->listen(serverName_);
    return true;
}

void InstanceLock::Release() {
    if (server_) {
        server_->close();
        server_.reset();
    }
    if (lock_) {
        lock_->unlock();
        lock_.reset();
    }
    held_ = false;
}

bool InstanceLock::AskFirstToRaise() const {
    QLocalSocket socket;
    socket.connectToServer(serverName_);
    if (!socket.waitForConnected(kConnectTimeoutMs)) return false;
    socket.write(kRaiseRequest);
    socket.waitForBytesWritten(kConnectTimeoutMs);
    socket.disconnectFromServer();
    return true;
}

void InstanceLock::OnConnection() {
    while (QLocalSocket* socket = server_->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        auto readRequest = [this, socket] {
            if (socket->canReadLine() && socket->readLine().startsWith("raise") && onRaiseRequest) onRaiseRequest();
        };
        connect(socket, &QLocalSocket::readyRead, this, readRequest);
        readRequest();
    }
}

}  // namespace fennick
