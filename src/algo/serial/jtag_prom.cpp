#include "algo/serial/jtag_prom.h"

#include <array>

#include "catalogue/current_device.h"
#include "catalogue/packages.h"
#include "core/log.h"
#include "core/result.h"
#include "engine/bus/clocked_shift.h"
#include "engine/bus/jtag.h"
#include "engine/op_state.h"
#include "hw/hw_func.h"
#include "hw/usb/usb_queue.h"
#include "hw/usb/usb_transport.h"

namespace fennick {
namespace {

constexpr std::uint32_t kStatusInstr = 0xE3;
int tdoPin = 0;

std::uint32_t TdoByte() { return DecodeShift({.dataIn = static_cast<std::uint8_t>(tdoPin), .msbFirst = false}, 8); }

}  // namespace

std::optional<JtagPromPins> JtagPromPinsFor(std::initializer_list<JtagPromPins> rows) {
    const int pins = PinInfo(CurDev.PinStyle).PinCount;
    for (const JtagPromPins& r : rows)
        if (r.packagePins == pins) return r;
    DbgPrintf("Wrong pin info");
    return std::nullopt;
}

void JtagPromReadBack(int tdo, int verifyPage, int programPage) {
    tdoPin = tdo;
    USB_Func.ReadFunc = TdoByte;
    USB_Func.VfyPage = verifyPage;
    USB_Func.PgmPage = programPage;
}

std::optional<std::uint32_t> JtagPromIdCode(std::uint32_t instruction) {
    JtagReset();
    JtagClock(0, 0);
    JtagIr(instruction);
    std::array<std::uint8_t, 4> b{};
    if (JtagRdDrBytes(b) != 1) return std::nullopt;
    const std::uint32_t code = b[0] | (b[1] << 8) | (b[2] << 16) | (static_cast<std::uint32_t>(b[3]) << 24);
    DbgPrintf("IdCode:%08lx", static_cast<unsigned long>(code));
    return code;
}

int JtagPromReadByte() {
    ClockedInLsb(static_cast<std::uint8_t>(JtagPins.Tdo), 8, [] { JtagClock(0, 0); });
    return kSuccess;
}

void JtagPromEnterShiftDr() {
    JtagClock(1, 0);
    JtagClock(0, 0);
    JtagClock(0, 0);
}

void JtagPromLeaveShiftDr() {
    JtagClock(1, 0);
    JtagClock(1, 0);
    JtagClock(0, 0);
}

void JtagPromSkipBytes(std::uint32_t n) {
    for (std::uint32_t i = 0; i < n * 8; ++i) JtagClock(0, 0);
}

int JtagPromPoll(std::uint32_t waitUs, std::uint32_t waitUnits, int tries, bool progress) {
    JtagStatusPoll poll;
    poll.instruction = kStatusInstr;
    poll.bits = 8;
    poll.waitUs = waitUs;
    poll.waitUnits = waitUnits;
    poll.tries = tries;
    poll.progress = progress;
    poll.judge = JtagPromStatus;
    const JtagPollResult r = JtagPollStatus(poll);
    if (r.result == kFailure) DbgPrintf("Status:%02X Poll:%d", r.status, r.tries);
    return r.result;
}

}  // namespace fennick
