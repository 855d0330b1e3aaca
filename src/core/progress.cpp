#include "core/progress.h"

#include <fmt/printf.h>

#include <algorithm>

#include "core/frontend.h"
#include "core/log.h"
#include "core/messages.h"
#include "core/op_inputs.h"
#include "core/program_state.h"
#include "core/services.h"

namespace fennick {

std::atomic<int> AbortReq{0};
int ProgressPct = 0;
int ProgressCalls = 0;

namespace {

constexpr int kMsgAbort = 198;
constexpr int kOpTypeProgram = 1;
constexpr int kDevTypeFuseMap = 1;

int lastPosted = -1;

std::uint32_t AddrStep() { return std::max<std::uint32_t>(*OpIn().AddrMod, 1); }

}  // namespace

void ResetProgress() {
    Ui().SetProgress(0);
    Ui().SetStatusText(0, "");
    ProgressPct = 0;
    ProgressCalls = 0;
    lastPosted = -1;
}

void ResetStatus() {
    ResetProgress();
    Ui().SetStatusText(0, "");
    Ui().SetStatusText(1, "");
}

void ShowProgressBar(int percent) {
    if (percent == lastPosted) return;
    lastPosted = percent;
    if (AutoMode && Svc().PostGangStatus) Svc().PostGangStatus(percent | kGangProgressFlag);
    Ui().SetProgress(percent);
}

void ShowProgress(int percent) {
    ShowProgressBar(percent);
    Ui().SetStatusText(0, fmt::sprintf("%d%%", percent));
}

void ShowProgressAddr(int percent, std::int64_t address) {
    if (percent != -1) Ui().SetStatusText(0, fmt::sprintf("%d%%", std::min(percent, 100)));
    if (address != -1) Ui().SetStatusText(1, fmt::sprintf("%Xh", static_cast<std::uint32_t>(address)));
}

void ShowStatusAddr(std::uint32_t address) { Ui().SetStatusText(1, fmt::sprintf("%Xh", address)); }

bool AbortRequested() {
    if (AbortReq.exchange(0) == 0) return false;
    return AskYesNo(MsgText(kMsgAbort)) == 1;
}

int ShowWaitTime(int tenths) {
    Ui().SetStatusText(1, fmt::sprintf("%d.%d sec", tenths / 10, tenths % 10));
    return AbortRequested() ? kUserBreak : kSuccess;
}

int UpdateProgress(std::uint32_t address) {
    if (AbortRequested()) return kUserBreak;
    if (ProgressPct >= 99) return kSuccess;
    const std::uint32_t size = *OpIn().DevSize;
    if (DevType == kDevTypeFuseMap) {
        ++ProgressCalls;
        if (static_cast<std::uint32_t>(ProgressCalls) / (size / 100 + 1) > static_cast<std::uint32_t>(ProgressPct)) {
            ShowProgressBar(ProgressPct);
            ++ProgressPct;
            ShowProgressAddr(ProgressPct, address);
        }
        return kSuccess;
    }
    const std::uint32_t start = *OpIn().ChipStart;
    const std::uint32_t end = *OpIn().ChipEnd;
    const std::uint32_t pct = (address - start) / ((end - start) / 100 + 1);
    if (pct > static_cast<std::uint32_t>(ProgressPct)) {
        // An address outside the device range must not drive the bar past
        // what a running operation shows.
        ProgressPct = static_cast<int>(std::min<std::uint32_t>(pct, 99));
        ShowProgressBar(ProgressPct);
        ShowProgressAddr(ProgressPct, address);
    } else if (size >= kLargeDeviceSize && address % kAddrRefreshStep == 0) {
        ShowProgressAddr(ProgressPct, address);
    }
    return kSuccess;
}

int ShowProgressAt(std::uint32_t address, int percent) {
    if (AbortRequested()) return kUserBreak;
    ProgressPct = percent;
    ShowProgressBar(percent);
    ShowProgressAddr(percent, address);
    return kSuccess;
}

int CheckEvent(std::uint32_t address) {
    if (DevType == kDevTypeFuseMap) {
        ++ProgressCalls;
        if (AbortRequested()) return kUserBreak;
        const std::uint32_t size = *OpIn().DevSize;
        // Fewer than 100 fuses: no percentage to show.
        if (size / 100 == 0) return kSuccess;
        if (static_cast<std::uint32_t>(ProgressCalls) / (size / 100) > static_cast<std::uint32_t>(ProgressPct)) {
            if (ProgressPct < 99) {
                ShowProgressBar(ProgressPct);
                ++ProgressPct;
                ShowProgressAddr(ProgressPct, -1);
            } else {
                ProgressPct = 98;
            }
        }
        return kSuccess;
    }
    if (address % AddrStep() != 0) return kSuccess;
    if (UpdateProgress(address) != kSuccess) return kUserBreak;
    if (OpType == kOpTypeProgram && Svc().PollingErrCheck && Svc().PollingErrCheck() != kSuccess) {
        DbgPrintf("CheckEvent() Polling Error!");
        return kFailure;
    }
    return kSuccess;
}

}  // namespace fennick
