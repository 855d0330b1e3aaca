#include "algo/serial/spi_ports.h"

#include <algorithm>

#include "core/log.h"
#include "core/result.h"
#include "engine/bus/bus_engine_regs.h"
#include "engine/bus/spi.h"
#include "engine/bus/spi2.h"
#include "engine/bus/spi_common.h"
#include "engine/op_state.h"
#include "hw/hw_func.h"
#include "hw/usb/usb_queue.h"

namespace fennick {
namespace {

const char* LinesName(SpiLines l) {
    switch (l) {
        case SpiLines::DualOut:
            return "Dual output";
        case SpiLines::DualIo:
            return "Dual I/O";
        case SpiLines::QuadOut:
            return "Quad output";
        case SpiLines::QuadIo:
            return "Quad I/O";
        case SpiLines::Qpi:
            return "QPI";
        default:
            return "Single";
    }
}


// The limits of one operation: those its family set just before Open, else
// the class's common ones, never those another family or an earlier wait
// left in the class. Open takes them, so an operation whose family sets none
// starts from the common limits again.
template <class Bus>
void TakeLimits(Bus& bus, std::uint32_t& program, std::uint32_t& erase) {
    bus.Tpwp = program != 0 ? program : Bus::kCommonTpwp;
    bus.Tera = erase != 0 ? erase : Bus::kCommonTera;
    program = erase = 0;
}

// The frames on `spi`: command, address and data on one line (or four in
// QPI, which `spi` enters by its own commands).
class CSpiPort : public FlashPort {
public:
    int Open(int op) override {
        failed_ = false;
        divider_ = 0;
        spi.SQI = 0;
        TakeLimits(spi, program_, erase_);
        return spi.Init(op) == 1 ? kSuccess : kFailure;
    }
    void Close() override {
        // The next operation, of any family, starts on the single-line map
        // with the class's 3-byte addresses.
        spi.SQI = 0;
        spi.AddrSize = 3;
        spi.PowerDown();
    }
    void SetTimes(std::uint32_t program, std::uint32_t erase) override {
        program_ = program;
        erase_ = erase;
    }
    std::uint32_t BlockSize() const override { return std::max<std::uint32_t>(OpState.Page, 1); }

    int Transfer(const SpiFrame& f) override {
        if (failed_) return kFailure;
        const bool quadData = f.lines == SpiLines::QuadOut;
        if ((f.lines != SpiLines::Single && f.lines != SpiLines::Qpi && !quadData) || f.die != 0) {
            LogPrintf("%s transfers not available", LinesName(f.lines));
            failed_ = true;
            return kFailure;
        }
        // QPI frames run on the four-line pin map of the chip's QPI mode,
        // which the family enters and leaves by the chip's own commands; a
        // single-line frame after them goes back to the single map. A
        // quad-output frame starts on the single map and switches to the
        // four-line map for its data phase.
        if (!SelectMap(f.lines == SpiLines::Qpi ? 1 : 0)) return kFailure;
        if (f.divider != divider_) {
            if (HwBusEngine) HwFunc.WrReg(busreg::kClockDiv, f.divider);
            divider_ = f.divider;
        }
        const bool reads = !f.in.empty();
        const bool out = !f.out.empty();
        spi.SetCS(0);
        spi.WrByte(f.cmd, f.addrBytes == 0 && f.dummyBytes == 0 && !out && !reads);
        if (f.addrBytes != 0) {
            spi.AddrSize = static_cast<std::uint8_t>(f.addrBytes);
            spi.WrAddr(f.addr, f.dummyBytes == 0 && !out && !reads);
        }
        // The dummy clocks of a quad-output read pass as bytes of its data
        // phase, read and dropped.
        const int dummy = quadData && reads ? f.dummyBytes : 0;
        for (int i = dummy; i < f.dummyBytes; ++i) spi.WrByte(0, i + 1 == f.dummyBytes && !out && !reads);
        if (quadData && !SelectMap(1)) {
            spi.SetCS(1);
            return kFailure;
        }
        if (out && f.byteDelayUs != 0) {
            for (std::size_t i = 0; i < f.out.size(); ++i) {
                spi.WrByte(f.out[i], i + 1 == f.out.size() && !reads);
                HwFunc.DelayUs(f.byteDelayUs);
            }
        } else if (out) {
            spi.WrData(f.out, !reads);
        }
        if (reads) {
            const int n = static_cast<int>(f.in.size()) + dummy;
            if (spi.RdBytes(n) != 1) {
                failed_ = true;
            } else {
                const auto data = UsbRbData();
                if (data.size() < static_cast<std::size_t>(n))
                    failed_ = true;
                else
                    std::copy_n(data.begin() + dummy, f.in.size(), f.in.begin());
            }
        }
        spi.SetCS(1);
        if (quadData) SelectMap(0);
        if (HwLinkDown()) failed_ = true;
        return failed_ ? kFailure : kSuccess;
    }
    int WaitReady(std::uint32_t time, bool progress) override {
        if (failed_) return kWaitTimeout;
        return spi.WaitReady(time, progress ? 1 : 0);
    }
    int WaitProgram(std::uint32_t time) override {
        if (failed_) return kWaitTimeout;
        spi.Tpwp = time;
        return spi.WaitWip() == 1 ? kWaitReady : kWaitTimeout;
    }

protected:
    // The single (0) or four-line (1) pin map; false once it failed.
    bool SelectMap(int sqi) {
        if (spi.SQI == sqi) return true;
        spi.SQI = static_cast<std::uint8_t>(sqi);
        if (spi.SetPinMap(sqi) == 1) return true;
        failed_ = true;
        return false;
    }

    bool failed_ = false;
    int divider_ = 0;
    std::uint32_t program_ = 0, erase_ = 0;
};

// The frames on `spi2`: each phase on its own number of lines. The pin map
// follows the widest mode asked for; single-line frames (status, registers)
// run on any of them.
class CSpi2Port : public FlashPort {
public:
    int Open(int op) override {
        failed_ = false;
        TakeLimits(spi2, program_, erase_);
        pinMode_ = static_cast<int>(SpiLines::Single);
        divider_ = 0;  // Init starts at full speed
        return spi2.Init(op) == 1 ? kSuccess : kFailure;
    }
    void Close() override { spi2.PowerDown(); }
    void SetTimes(std::uint32_t program, std::uint32_t erase) override {
        program_ = program;
        erase_ = erase;
    }
    std::uint32_t BlockSize() const override { return std::max<std::uint32_t>(OpState.Page, 1); }

    int Transfer(const SpiFrame& f) override {
        if (failed_) return kFailure;
        if (f.die != 0) {
            LogPrintf("%s transfers not available", "Two-die");
            failed_ = true;
            return kFailure;
        }
        const int mode = static_cast<int>(f.lines);
        if ((f.lines != SpiLines::Single && mode != pinMode_) || f.divider != divider_) {
            const int pins = f.lines != SpiLines::Single ? mode : pinMode_;
            if (spi2.SetMode(pins, f.divider, 0) != 1) {
                failed_ = true;
                return kFailure;
            }
            pinMode_ = pins;
            divider_ = f.divider;
        }
        spi2.iMode = static_cast<std::uint16_t>(mode);
        lastQpi_ = f.lines == SpiLines::Qpi;
        const int cmdLines = (mode >> 8) & 0xF, addrLines = (mode >> 4) & 0xF, dataLines = mode & 0xF;
        const bool reads = !f.in.empty();
        const bool out = !f.out.empty();
        const bool tail = f.addrBytes != 0 || out || reads || f.dummyBytes != 0;
        spi2.WrCmdW(cmdLines, f.cmd, tail ? 0 : 1);
        if (f.addrBytes != 0) {
            const bool last = !out && !reads && f.dummyBytes == 0;
            if (f.addrBytes == 1) {
                spi2.SetBusWidth(addrLines);
                spi2.WrByte(static_cast<int>(f.addr & 0xFF), last ? 1 : 0);
                if (last) spi2.SetCS(1);
            } else {
                spi2.WrAddrW(addrLines, f.addr, f.addrBytes, last ? 1 : 0);
            }
        }
        if (reads) {
            const int n = static_cast<int>(f.in.size());
            if (spi2.RdBytesW(dataLines, f.dummyBytes, n) != 1) {
                failed_ = true;
            } else {
                const auto data = UsbRbData();
                if (data.size() < f.in.size())
                    failed_ = true;
                else
                    std::copy_n(data.begin(), f.in.size(), f.in.begin());
            }
        } else if (out) {
            spi2.WrData(f.out, 1);
        } else if (f.dummyBytes != 0) {
            for (int i = 0; i < f.dummyBytes; ++i) spi2.WrByteW(dataLines, 0, i + 1 == f.dummyBytes);
            spi2.SetCS(1);
        }
        spi2.iMode = static_cast<std::uint16_t>(SpiLines::Single);
        if (HwLinkDown()) failed_ = true;
        return failed_ ? kFailure : kSuccess;
    }
    int WaitReady(std::uint32_t time, bool progress) override {
        if (failed_) return kWaitTimeout;
        return spi2.WaitReady(time, progress ? 1 : 0);
    }
    int WaitProgram(std::uint32_t time) override {
        if (failed_) return kWaitTimeout;
        spi2.Tpwp = std::max<std::uint32_t>(time, 1);
        // A part in QPI answers the status read only on four lines.
        return spi2.WaitWip(lastQpi_ ? 4 : 1) == 1 ? kWaitReady : kWaitTimeout;
    }

private:
    bool failed_ = false;
    bool lastQpi_ = false;
    int pinMode_ = 0x111;
    int divider_ = 0;
    std::uint32_t program_ = 0, erase_ = 0;
};

}  // namespace

FlashPort& SpiPort() {
    static CSpiPort port;
    return port;
}

FlashPort& Spi2Port() {
    static CSpi2Port port;
    return port;
}

}  // namespace fennick
