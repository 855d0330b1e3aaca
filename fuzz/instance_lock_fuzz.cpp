// The first instance's local socket, which a later start asks to bring the
// window forward. Whatever a peer writes there, in pieces of any size, brings
// it forward at most once for each line that asks, and a later start is still
// heard afterwards.
#include <unistd.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLocalSocket>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "fuzz_input.h"
#include "platform/instance_lock.h"

using namespace fennick;

namespace {

QCoreApplication* app = nullptr;
InstanceLock* lock = nullptr;
int raised = 0;

[[noreturn]] void Fail(const char* what) {
    std::fprintf(stderr, "%s\n", what);
    std::abort();
}

// Lines of the input that start with the request word.
int AskingLines(std::string_view text) {
    int n = 0;
    for (std::size_t pos = 0; pos <= text.size();) {
        const auto end = text.find('\n', pos);
        if (text.substr(pos, 5) == "raise") ++n;
        if (end == std::string_view::npos) break;
        pos = end + 1;
    }
    return n;
}

void Send(std::string_view bytes, std::size_t piece) {
    QLocalSocket peer;
    peer.connectToServer(lock->ServerName());
    if (!peer.waitForConnected(1000)) Fail("the instance socket took no connection");
    for (std::size_t at = 0; at < bytes.size(); at += piece) {
        peer.write(bytes.data() + at, static_cast<qint64>(std::min(piece, bytes.size() - at)));
        peer.flush();
        app->processEvents();
    }
    peer.waitForBytesWritten(100);
    peer.disconnectFromServer();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    ::setenv("XDG_RUNTIME_DIR", fuzz::Folder().c_str(), 1);
    app = new QCoreApplication(*argc, *argv);
    lock = new InstanceLock(QStringLiteral("Fennick"), QString::fromStdString(fuzz::Folder()));
    if (!lock->Acquire()) Fail("the instance lock was not taken");
    lock->onRaiseRequest = [] { ++raised; };
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::Input in(data, size);
    const std::size_t piece = in.Byte() % 16 + 1;
    const std::string_view bytes = in.RestText();
    raised = 0;
    Send(bytes, piece);
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 3) app->processEvents(QEventLoop::AllEvents, 1);
    if (raised > AskingLines(bytes)) Fail("brought forward without a request");

    // A later start, after whatever came before.
    const int before = raised;
    Send("raise\n", 6);
    t.restart();
    while (raised == before && t.elapsed() < 2000) app->processEvents(QEventLoop::AllEvents, 1);
    if (raised != before + 1) Fail("a later start was not heard");
    return 0;
}
