#include "ui/gang_child.h"

#include <unistd.h>

#include <QCoreApplication>
#include <QTimer>
#include <cstdlib>
#include <memory>

#include "buffer/device_buffer.h"
#include "core/gang_protocol.h"
#include "core/log.h"
#include "core/program_state.h"
#include "core/services.h"
#include "core/settings_file.h"
#include "core/sv_fields.h"
#include "core/worker.h"
#include "engine/op_state.h"
#include "platform/file_io.h"
#include "platform/gang_channel.h"
#include "ui/main_window.h"

namespace fennick {

std::uint32_t hWndGang = 0;
std::uint16_t GangMask = 0;

namespace {

constexpr int kConnectTimeoutMs = 5000;
constexpr int kAutoOp = 10;

std::unique_ptr<GangClient> client;
bool closeAfterRun = false;

// The child ends through its main window, as a user would close it.
void CloseMainWindow() {
    if (!Form1) return;
    if (Busy != 0) {
        closeAfterRun = true;
        return;
    }
    // The window is usually hidden, and closing a hidden window does not end
    // the event loop by itself.
    QTimer::singleShot(0, Form1, [] {
        if (Form1 && Form1->close()) QCoreApplication::quit();
    });
}

void RunAuto() {
    // The gang window wrote the settings, and the buffer window back, before
    // its order: both are read again so that this run sees the current ones.
    LoadCfgFile(JoinPath(PerUserFolder(), CfgFileName), CfgKind::Settings);
    // The set table covers the first eight sockets; another socket has no set
    // of its own and would program whatever the settings hold past the table.
    if (svGangSetPgm.Get() != 0 && (RunNo < 0 || RunNo >= kMaxSockets)) {
        LogPrintfRed("Set program covers gang sockets 1 to %d only.", kMaxSockets);
        SendToGang(GangLParam(gang::kRunEnd, -1));
        return;
    }
    if (ReloadBufWindow() != 1) {
        SendToGang(GangLParam(gang::kRunEnd, -1));
        return;
    }
    AutoMask.Set(GangMask);
    RunOpSync(kAutoOp);
    if (closeAfterRun) {
        closeAfterRun = false;
        CloseMainWindow();
    }
}

}  // namespace

bool StartGangChild() {
    const char* name = std::getenv(kGangServerVariable);
    if (!AutoMode || !name || !*name) {
        LogPrintf("%s", "No gang window to report to.");
        return false;
    }
    client = std::make_unique<GangClient>();
    client->onFrame = [](const GangFrame& f) {
        if (f.message == kMsgToChild) OnGangMsg(f.wParam, f.lParam);
    };
    client->onGone = [] {
        hWndGang = 0;
        CloseMainWindow();
    };
    if (!client->Connect(QString::fromLocal8Bit(name), RunNo, kConnectTimeoutMs, ::getppid())) {
        client.reset();
        LogPrintf("%s", "The gang window cannot be reached.");
        // Nobody is left to give this child an order.
        CloseMainWindow();
        return false;
    }
    Svc().PostGangStatus = [](int code) { SendToGang(static_cast<std::uint32_t>(code)); };
    return true;
}

void StopGangChild() {
    Svc().PostGangStatus = nullptr;
    client.reset();
    hWndGang = 0;
}

void OnGangMsg(std::uint32_t wParam, std::uint32_t lParam) {
    if (GangSocketOf(wParam) != RunNo) return;
    LogPrintf("Message received! %x %x", wParam, lParam);
    const int value = GangValue(lParam);
    switch (GangCode(lParam)) {
        case gang::kSetMask:
            GangMask = static_cast<std::uint16_t>(lParam & 0xFFFF);
            break;
        case gang::kSetProgrammer:
            UsbNo = static_cast<int>(lParam & 0xFF);
            break;
        case gang::kRun:
            RunAuto();
            break;
        case gang::kClose:
            CloseMainWindow();
            break;
        case gang::kHide:
            if (Form1) Form1->hide();
            break;
        case gang::kMoveLeft:
            if (Form1) Form1->move(value, Form1->y());
            break;
        case gang::kMoveTop:
            if (Form1) Form1->move(Form1->x(), value);
            break;
        case gang::kGangHandle:
            hWndGang = GangHandleOf(wParam, lParam);
            LogPrintf("hWndGang:%x", hWndGang);
            break;
        default:
            break;
    }
}

void SendToGang(std::uint32_t lParam) {
    if (!AutoMode || hWndGang == 0 || !client) return;
    client->Send({kMsgToGang, static_cast<std::uint32_t>(RunNo), lParam});
}

}  // namespace fennick
