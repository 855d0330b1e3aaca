// Messages between the gang window and its child instances. Each message is
// a fixed 12-byte frame (message number, wParam, lParam, little-endian) on a
// local socket that lives in a folder only the user can enter; both ends
// check that the peer runs as the same user, the gang window also that the
// peer is the child it started for that socket, and the child that the peer
// is its parent process.
#pragma once

#include <QObject>
#include <QString>
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

class QLocalServer;
class QLocalSocket;

namespace fennick {

struct GangFrame {
    std::uint32_t message = 0;
    std::uint32_t wParam = 0;
    std::uint32_t lParam = 0;
    bool operator==(const GangFrame&) const = default;
};

// Message numbers: from a child to the gang window, from the gang window to a
// child, and the first frame a child sends (wParam its socket number).
inline constexpr std::uint32_t kMsgToGang = 1026;
inline constexpr std::uint32_t kMsgToChild = 1027;
inline constexpr std::uint32_t kMsgChildHello = 1;
inline constexpr std::size_t kGangFrameSize = 12;
// The environment variable that hands a child the gang window's socket.
inline constexpr const char* kGangServerVariable = "FENNICK_GANG";

std::array<std::uint8_t, kGangFrameSize> EncodeGangFrame(const GangFrame& frame);
// Takes the whole frames from the front of `bytes`; a partial frame stays.
std::vector<GangFrame> TakeGangFrames(std::vector<std::uint8_t>& bytes);

struct PeerCredentials {
    std::int64_t pid = 0;
    std::uint32_t uid = 0;
};
// The process at the other end of a connected local socket.
std::optional<PeerCredentials> PeerOf(const QLocalSocket& socket);

// The gang window's end: one connection a socket number.
class GangServer : public QObject {
public:
    GangServer();
    ~GangServer() override;

    // Listens in a new private folder; false when that fails.
    bool Listen();
    // The full name a child connects to.
    QString Name() const { return name_; }
    void Close();

    // A hello for a socket is taken only when this approves its process id.
    std::function<bool(int socket, std::int64_t pid)> acceptHello;
    std::function<void(int socket)> onHello;
    // A frame from the child of that socket; frames that name another socket
    // in their wParam never get here.
    std::function<void(int socket, const GangFrame& frame)> onFrame;
    // The connection of a socket closed (the child ended or died).
    std::function<void(int socket)> onGone;

    bool Send(int socket, const GangFrame& frame);
    bool Connected(int socket) const { return bound_.count(socket) != 0; }
    // Closes a socket's connection without telling anybody.
    void Drop(int socket);

private:
    void OnConnection();
    void OnReadable(QLocalSocket* peer);
    void OnDisconnected(QLocalSocket* peer);

    struct Peer {
        int socket = -1;  // -1 until its hello was accepted
        std::int64_t pid = 0;
        std::vector<std::uint8_t> pending;
    };
    std::unique_ptr<QLocalServer> server_;
    QString folder_, name_;
    std::map<QLocalSocket*, Peer> peers_;
    std::map<int, QLocalSocket*> bound_;
};

// A child's end.
class GangClient : public QObject {
public:
    GangClient();
    ~GangClient() override;

    // Connects, checks that the peer is process `serverPid` (a child's
    // parent) running as our user, and says hello for `socket`; false, and
    // no connection, otherwise.
    bool Connect(const QString& name, int socket, int timeoutMs, std::int64_t serverPid);
    bool IsConnected() const;
    // Writes the frame at once: a child's run holds its event loop.
    bool Send(const GangFrame& frame);
    void Close();

    std::function<void(const GangFrame& frame)> onFrame;
    std::function<void()> onGone;

private:
    void OnReadable();

    std::unique_ptr<QLocalSocket> socket_;
    std::vector<std::uint8_t> pending_;
};

}  // namespace fennick
