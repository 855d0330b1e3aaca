// The gang window's end of the local socket: whatever a child writes, in
// pieces of any size, through the hello and the frames, and each report
// decoded as the gang window shows it. Exactly the frames of an accepted
// child for its own socket must arrive, whole and in order. The parameter
// file the children read is taken from the same input.
#include <unistd.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLocalSocket>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "catalogue/gang_params.h"
#include "core/gang_protocol.h"
#include "core/program_state.h"
#include "fuzz_input.h"
#include "platform/gang_channel.h"
#include "platform/file_io.h"

using namespace fennick;

namespace {

QCoreApplication* app = nullptr;
GangServer* server = nullptr;
bool gone = false;
std::vector<GangFrame> delivered;

std::uint32_t Le32(const std::uint8_t* p) {
    return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 | std::uint32_t{p[3]} << 24;
}

void Decode(const GangFrame& f) {
    const int value = GangValue(f.lParam);
    switch (GangCode(f.lParam)) {
        case gang::kStepStart:
            (void)GangStepStartText(value, true);
            (void)GangStepStartText(value, false);
            break;
        case gang::kStepResult:
            for (int step : {value, 0, 1, 2, 3, 4, 5, 6, 7})
                (void)GangStepResultText(step, value, step & 1);
            break;
        case gang::kInsertion:
            (void)GangInsertionText(value);
            break;
        default:
            break;
    }
}

bool AnyBound() {
    for (int s = 0; s < 16; ++s)
        if (server->Connected(s)) return true;
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    ::setenv("XDG_RUNTIME_DIR", fuzz::Folder().c_str(), 1);
    LibraryPath = fuzz::Folder();
    app = new QCoreApplication(*argc, *argv);
    server = new GangServer;
    if (!server->Listen()) std::abort();
    server->acceptHello = [](int socket, std::int64_t) { return socket < 16; };
    server->onFrame = [](int, const GangFrame& f) {
        delivered.push_back(f);
        Decode(f);
    };
    server->onGone = [](int) { gone = true; };
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::Input in(data, size);
    const std::uint8_t mode = in.Byte();
    const std::size_t piece = mode % 13 + 1;
    const bool hello = (mode & 0x80) != 0;

    // The parameter file: at most its 56 bytes are read.
    const auto rest = in.Rest();
    (void)UnpackPgStruct(rest.first(std::min(rest.size(), kPgStructSize)));
    fuzz::WriteFile(kPgStructFileName, rest);
    (void)LoadPgStruct();

    // The connection of the input before has ended on both sides.
    QElapsedTimer t;
    t.start();
    while (AnyBound() && t.elapsed() < 1000) app->processEvents(QEventLoop::AllEvents, 1);
    if (AnyBound()) std::abort();

    // What the gang window must take: after an accepted hello, the frames
    // for that socket, whole, in order; nothing without one.
    std::vector<GangFrame> expected;
    std::vector<GangFrame> sent;
    if (hello) sent.push_back({kMsgChildHello, static_cast<std::uint32_t>(mode & 0x0F), 0});
    for (std::size_t at = 0; at + kGangFrameSize <= rest.size(); at += kGangFrameSize)
        sent.push_back({Le32(&rest[at]), Le32(&rest[at + 4]), Le32(&rest[at + 8])});
    const bool bound = !sent.empty() && sent[0].message == kMsgChildHello && sent[0].wParam < 16;
    if (bound)
        for (std::size_t i = 1; i < sent.size(); ++i)
            if (sent[i].message == kMsgToGang && sent[i].wParam == sent[0].wParam) expected.push_back(sent[i]);

    gone = false;
    delivered.clear();
    QLocalSocket child;
    child.connectToServer(server->Name());
    if (!child.waitForConnected(1000)) std::abort();
    if (hello) {
        const auto frame = EncodeGangFrame({kMsgChildHello, static_cast<std::uint32_t>(mode & 0x0F), 0});
        child.write(reinterpret_cast<const char*>(frame.data()), frame.size());
    }
    for (std::size_t at = 0; at < rest.size(); at += piece) {
        const std::size_t n = std::min(piece, rest.size() - at);
        child.write(reinterpret_cast<const char*>(rest.data() + at), static_cast<qint64>(n));
        child.flush();
        app->processEvents();
    }
    child.flush();
    child.waitForBytesWritten(100);
    child.disconnectFromServer();
    t.restart();
    // A bound child ends with its "gone"; an unbound one is dropped or left.
    while (!gone && t.elapsed() < (bound ? 2000 : 5)) app->processEvents(QEventLoop::AllEvents, 1);
    if (bound && !gone) std::abort();
    if (delivered != expected) {
        std::fprintf(stderr, "%zu frames delivered, %zu expected\n", delivered.size(), expected.size());
        std::abort();
    }
    return 0;
}
