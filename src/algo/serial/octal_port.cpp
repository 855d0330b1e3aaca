#include "algo/serial/octal_port.h"

#include <algorithm>
#include <vector>

#include "core/result.h"
#include "engine/bus/octal_spi.h"
#include "engine/op_state.h"
#include "hw/link_state.h"
#include "hw/usb/usb_queue.h"

namespace fennick {

int OctalFlashPort::Open(int op) { return spiob.Init(op) ? kSuccess : kFailure; }

void OctalFlashPort::Close() { spiob.PowerDown(); }

int OctalFlashPort::Transfer(const SpiFrame& f) {
    const std::uint8_t size = spiob.AddrSize;
    const bool reads = !f.in.empty(), out = !f.out.empty();
    spiob.WrCmd(f.cmd, f.addrBytes == 0 && !reads && !out && f.dummyBytes == 0);
    if (f.addrBytes != 0) {
        spiob.AddrSize = static_cast<std::uint8_t>(f.addrBytes);
        spiob.WrAddr(f.addr, !reads && !out && f.dummyBytes == 0);
    }
    for (int i = 0; i < f.dummyBytes; ++i) spiob.WrByte(0, i + 1 == f.dummyBytes && !reads && !out);
    if (out) spiob.WrData(f.out, !reads);
    int r = kSuccess;
    if (reads) {
        if (spiob.RdN(static_cast<int>(f.in.size())) != 1) {
            r = kFailure;
        } else {
            const auto data = UsbRbData();
            std::copy_n(data.begin(), f.in.size(), f.in.begin());
        }
    }
    spiob.AddrSize = size;
    return HwLinkFailed() ? kFailure : r;
}

int OctalFlashPort::WaitReady(std::uint32_t time, bool progress) {
    const int r = spiob.WaitReady(time, progress ? 1 : 0);
    return r == 1 ? kWaitReady : r == 3 ? kWaitBreak : kWaitTimeout;
}

int OctalProgramChunk(std::uint32_t address, std::span<const std::uint8_t> bytes) {
    std::vector<std::uint8_t> data(bytes.begin(), bytes.end());
    const auto blank = static_cast<std::uint8_t>(OpState.blankchar);
    if (spiob.Dtr) {
        if (address & 1) {
            data.insert(data.begin(), blank);
            --address;
        }
        if (data.size() & 1) data.push_back(blank);
    }
    if (spiob.Swap)
        for (std::size_t i = 0; i + 1 < data.size(); i += 2) std::swap(data[i], data[i + 1]);
    spiob.WrEn();
    spiob.WrCmd(spiob.PgmCmd, 0);
    spiob.WrAddr(address, 0);
    spiob.WrData(data, 1);
    spiob.StartHwPoll();
    return HwLinkFailed() ? kFailure : kSuccess;
}

}  // namespace fennick
