#include "platform/gang_channel.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>
#include <cstdlib>

namespace fennick {
namespace {

void Put32(std::uint8_t* p, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

std::uint32_t Get32(const std::uint8_t* p) {
    return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 | std::uint32_t{p[3]} << 24;
}

// The parent of the private folder: the user's runtime folder when there is one.
QString BaseFolder() {
    QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    return runtime.isEmpty() ? QDir::tempPath() : runtime;
}

bool WriteAll(QLocalSocket& socket, const GangFrame& frame) {
    const auto bytes = EncodeGangFrame(frame);
    if (socket.write(reinterpret_cast<const char*>(bytes.data()), bytes.size()) != static_cast<qint64>(bytes.size()))
        return false;
    socket.flush();
    return true;
}

void ReadInto(QLocalSocket& socket, std::vector<std::uint8_t>& pending) {
    const QByteArray data = socket.readAll();
    pending.insert(pending.end(), data.begin(), data.end());
}

}  // namespace

std::array<std::uint8_t, kGangFrameSize> EncodeGangFrame(const GangFrame& frame) {
    std::array<std::uint8_t, kGangFrameSize> bytes{};
    Put32(bytes.data(), frame.message);
    Put32(bytes.data() + 4, frame.wParam);
    Put32(bytes.data() + 8, frame.lParam);
    return bytes;
}

std::vector<GangFrame> TakeGangFrames(std::vector<std::uint8_t>& bytes) {
    std::vector<GangFrame> frames;
    std::size_t at = 0;
    for (; bytes.size() - at >= kGangFrameSize; at += kGangFrameSize)
        frames.push_back({Get32(&bytes[at]), Get32(&bytes[at + 4]), Get32(&bytes[at + 8])});
    bytes.erase(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(at));
    return frames;
}

std::optional<PeerCredentials> PeerOf(const QLocalSocket& socket) {
    const qintptr fd = socket.socketDescriptor();
    if (fd < 0) return std::nullopt;
    ucred cred{};
    socklen_t len = sizeof cred;
    if (::getsockopt(static_cast<int>(fd), SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0 || len != sizeof cred)
        return std::nullopt;
    return PeerCredentials{cred.pid, cred.uid};
}

// ---------------------------------------------------------------------------

GangServer::GangServer() = default;

GangServer::~GangServer() { Close(); }

bool GangServer::Listen() {
    Close();
    QByteArray templ = QDir(BaseFolder()).filePath(QStringLiteral("fennick-gang-XXXXXX")).toLocal8Bit();
    // mkdtemp makes the folder with mode 0700: nobody else can reach the socket in it.
    if (!::mkdtemp(templ.data())) return false;
    folder_ = QString::fromLocal8Bit(templ);
    name_ = QDir(folder_).filePath(QStringLiteral("gang"));
    server_ = std::make_unique<QLocalServer>();
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    connect(server_.get(), &QLocalServer::newConnection, this, &GangServer::OnConnection);
    if (!server_->listen(name_)) {
        Close();
        return false;
    }
    return true;
}

void GangServer::Close() {
    for (auto& [peer, info] : peers_) {
        peer->disconnect(this);
        peer->abort();
        peer->deleteLater();
    }
    peers_.clear();
    bound_.clear();
    if (server_) {
        server_->close();
        server_.reset();
    }
    if (!folder_.isEmpty()) {
        QFile::remove(name_);
        QDir().rmdir(folder_);
        folder_.clear();
    }
    name_.clear();
}

void GangServer::OnConnection() {
    while (QLocalSocket* peer = server_->nextPendingConnection()) {
        auto cred = PeerOf(*peer);
        if (!cred || cred->uid != static_cast<std::uint32_t>(::getuid())) {
            peer->abort();
            peer->deleteLater();
            continue;
        }
        peers_[peer] = Peer{-1, cred->pid, {}};
        connect(peer, &QLocalSocket::readyRead, this, [this, peer] { OnReadable(peer); });
        connect(peer, &QLocalSocket::disconnected, this, [this, peer] { OnDisconnected(peer); });
        if (peer->bytesAvailable() > 0) OnReadable(peer);
    }
}

void GangServer::OnReadable(QLocalSocket* peer) {
    auto it = peers_.find(peer);
    if (it == peers_.end()) return;
    ReadInto(*peer, it->second.pending);
    for (const GangFrame& f : TakeGangFrames(it->second.pending)) {
        it = peers_.find(peer);  // a handler may have dropped the connection
        if (it == peers_.end()) return;
        Peer& p = it->second;
        if (p.socket < 0) {
            const int socket = static_cast<int>(f.wParam);
            const bool ok = f.message == kMsgChildHello && socket >= 0 && socket < 256 && !bound_.count(socket) &&
                            acceptHello && acceptHello(socket, p.pid);
            if (!ok) {
                peers_.erase(it);
                peer->disconnect(this);
                peer->abort();
                peer->deleteLater();
                return;
            }
            p.socket = socket;
            bound_[socket] = peer;
            if (onHello) onHello(socket);
            continue;
        }
        // A child speaks for its own socket only.
        if (f.message != kMsgToGang || static_cast<int>(f.wParam) != p.socket) continue;
        if (onFrame) onFrame(p.socket, f);
    }
}

void GangServer::OnDisconnected(QLocalSocket* peer) {
    auto it = peers_.find(peer);
    if (it == peers_.end()) return;
    const int socket = it->second.socket;
    // Frames still buffered arrived before the end.
    if (socket >= 0 && peer->bytesAvailable() > 0) OnReadable(peer);
    peers_.erase(peer);
    peer->deleteLater();
    if (socket >= 0) {
        bound_.erase(socket);
        if (onGone) onGone(socket);
    }
}

bool GangServer::Send(int socket, const GangFrame& frame) {
    auto it = bound_.find(socket);
    return it != bound_.end() && WriteAll(*it->second, frame);
}

void GangServer::Drop(int socket) {
    auto it = bound_.find(socket);
    if (it == bound_.end()) return;
    QLocalSocket* peer = it->second;
    bound_.erase(it);
    peers_.erase(peer);
    peer->disconnect(this);
    peer->abort();
    peer->deleteLater();
}

// ---------------------------------------------------------------------------

GangClient::GangClient() = default;

GangClient::~GangClient() { Close(); }

bool GangClient::Connect(const QString& name, int socket, int timeoutMs, std::int64_t serverPid) {
    Close();
    socket_ = std::make_unique<QLocalSocket>();
    socket_->connectToServer(name);
    if (!socket_->waitForConnected(timeoutMs)) {
        socket_.reset();
        return false;
    }
    auto cred = PeerOf(*socket_);
    if (!cred || cred->uid != static_cast<std::uint32_t>(::getuid()) || cred->pid != serverPid ||
        !WriteAll(*socket_, {kMsgChildHello, static_cast<std::uint32_t>(socket), 0})) {
        socket_->abort();
        socket_.reset();
        return false;
    }
    connect(socket_.get(), &QLocalSocket::readyRead, this, &GangClient::OnReadable);
    connect(socket_.get(), &QLocalSocket::disconnected, this, [this] {
        if (onGone) onGone();
    });
    // The gang window may have gone while the hello was written: the write
    // notices that and drops the connection before anybody listens for it.
    if (socket_->state() != QLocalSocket::ConnectedState) {
        socket_->disconnect(this);
        socket_.reset();
        return false;
    }
    return true;
}

bool GangClient::IsConnected() const { return socket_ && socket_->state() == QLocalSocket::ConnectedState; }

bool GangClient::Send(const GangFrame& frame) {
    if (!IsConnected()) return false;
    if (!WriteAll(*socket_, frame)) return false;
    // The run that sends this holds the event loop: the frame must leave now.
    socket_->waitForBytesWritten(0);
    return true;
}

void GangClient::Close() {
    if (!socket_) return;
    socket_->disconnect(this);
    socket_->abort();
    socket_.reset();
    pending_.clear();
}

void GangClient::OnReadable() {
    ReadInto(*socket_, pending_);
    for (const GangFrame& f : TakeGangFrames(pending_)) {
        if (onFrame) onFrame(f);
        if (!socket_) return;  // the handler closed the connection
    }
}

}  // namespace fennick
