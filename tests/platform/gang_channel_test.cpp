#include "platform/gang_channel.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFileInfo>
#include <cstdlib>
#include <functional>

#include "support/scoped_env.h"
#include "support/temp_dir.h"

namespace fennick {
namespace {

QCoreApplication& App() {
    static int argc = 1;
    static char name[] = "test_platform";
    static char* argv[] = {name, nullptr};
    static auto* app = QCoreApplication::instance() ? nullptr : new QCoreApplication(argc, argv);
    return app ? *app : *QCoreApplication::instance();
}

bool WaitFor(const std::function<bool()>& done, int ms = 30000) {
    QDeadlineTimer deadline(ms);
    while (!done() && !deadline.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}

TEST(GangFrames, EncodeLittleEndianAndKeepAPartialFrame) {
    const GangFrame f{kMsgToGang, 0x12345602, 0x0081FFFF};
    const auto bytes = EncodeGangFrame(f);
    EXPECT_EQ(bytes[0], 0x02);
    EXPECT_EQ(bytes[1], 0x04);
    EXPECT_EQ(bytes[4], 0x02);
    EXPECT_EQ(bytes[7], 0x12);
    EXPECT_EQ(bytes[8], 0xFF);
    EXPECT_EQ(bytes[11], 0x00);
    std::vector<std::uint8_t> stream(bytes.begin(), bytes.end());
    stream.insert(stream.end(), bytes.begin(), bytes.begin() + 5);
    auto frames = TakeGangFrames(stream);
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0], f);
    EXPECT_EQ(stream.size(), 5u);
    stream.insert(stream.end(), bytes.begin() + 5, bytes.end());
    frames = TakeGangFrames(stream);
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0], f);
    EXPECT_TRUE(stream.empty());
}

class GangChannel : public ::testing::Test {
protected:
    void SetUp() override {
        App();
        // The private folder goes under the runtime folder.
        ASSERT_EQ(::chmod(dir.path().c_str(), 0700), 0);
        server.acceptHello = [this](int socket, std::int64_t pid) {
            hellos.push_back(socket);
            return socket != 9 && pid == ::getpid();
        };
        server.onFrame = [this](int socket, const GangFrame& f) { got.push_back({socket, f}); };
        server.onGone = [this](int socket) { gone.push_back(socket); };
        ASSERT_TRUE(server.Listen());
    }

    test::TempDir dir;
    test::ScopedEnv runtime_{"XDG_RUNTIME_DIR", dir.path()};
    GangServer server;
    std::vector<int> hellos, gone;
    std::vector<std::pair<int, GangFrame>> got;
};

TEST_F(GangChannel, SocketLivesInAFolderOnlyTheUserCanEnter) {
    struct stat st {};
    ASSERT_EQ(::stat(QFileInfo(server.Name()).path().toLocal8Bit().constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_EQ(st.st_uid, ::getuid());
}

TEST_F(GangChannel, FramesFlowBothWaysAndForeignSocketNumbersAreDropped) {
    GangClient client;
    std::vector<GangFrame> orders;
    client.onFrame = [&](const GangFrame& f) { orders.push_back(f); };
    ASSERT_TRUE(client.Connect(server.Name(), 2, 1000, ::getpid()));
    ASSERT_TRUE(WaitFor([&] { return server.Connected(2); }));

    EXPECT_TRUE(client.Send({kMsgToGang, 3, 0x00080001}));   // claims socket 3
    EXPECT_TRUE(client.Send({kMsgToChild, 2, 0x00080001}));  // wrong direction
    EXPECT_TRUE(client.Send({kMsgToGang, 2, 0x00800032}));
    ASSERT_TRUE(WaitFor([&] { return !got.empty(); }));
    WaitFor([] { return false; }, 200);  // what else was going to arrive
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].first, 2);
    EXPECT_EQ(got[0].second.lParam, 0x00800032u);

    EXPECT_TRUE(server.Send(2, {kMsgToChild, 2, 0x00030000}));
    EXPECT_FALSE(server.Send(5, {kMsgToChild, 5, 0x00030000}));
    ASSERT_TRUE(WaitFor([&] { return !orders.empty(); }));
    EXPECT_EQ(orders[0].lParam, 0x00030000u);

    client.Close();
    ASSERT_TRUE(WaitFor([&] { return !gone.empty(); }));
    EXPECT_EQ(gone[0], 2);
    EXPECT_FALSE(server.Connected(2));
}

TEST_F(GangChannel, RefusedHelloAndWrongServerGiveNoConnection) {
    GangClient refused;
    // The connection is made, then closed by the server when it refuses the hello.
    ASSERT_TRUE(refused.Connect(server.Name(), 9, 1000, ::getpid()));
    ASSERT_TRUE(WaitFor([&] { return !hellos.empty(); }));
    EXPECT_FALSE(server.Connected(9));
    EXPECT_TRUE(WaitFor([&] { return !refused.IsConnected(); }));

    // A child checks that the server is its parent.
    GangClient wrongPeer;
    EXPECT_FALSE(wrongPeer.Connect(server.Name(), 1, 1000, ::getpid() + 1));
    EXPECT_FALSE(wrongPeer.IsConnected());
    GangClient nobody;
    EXPECT_FALSE(nobody.Connect(QString::fromStdString(dir.File("none")), 1, 200, ::getpid()));
}

TEST_F(GangChannel, ClosingTheServerEndsTheChildsConnection) {
    GangClient client;
    bool ended = false;
    client.onGone = [&] { ended = true; };
    ASSERT_TRUE(client.Connect(server.Name(), 0, 1000, ::getpid()));
    ASSERT_TRUE(WaitFor([&] { return server.Connected(0); }));
    server.Close();
    EXPECT_TRUE(WaitFor([&] { return ended; }));
    EXPECT_FALSE(client.Send({kMsgToGang, 0, 0}));
}

}  // namespace
}  // namespace fennick
