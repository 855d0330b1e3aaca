// The byte-wide bus engine of the third generation as the HyperBus (530) and
// octal (531) configurations run it. Registers 112/113 give every socket pin
// a function (0 low, 1 high, 2 spare, 3..10 data lines, 11..13 bus clock and
// control) and route data inputs; register 100 switches the engine on. While
// it is on the engine turns the register writes into bus transactions with
// the chip in the socket:
//
// - HyperBus: 8, 9, 10, 7 hold the word address, 2 then 1 write one word;
//   116 (three writes) gives the words to read, latency included, and 117
//   reads them into the device-memory stream.
// - Octal: 114 chooses SPI, Octa STR or Octa DTR; 119 sends a byte with more
//   to follow, 118 one that ends the frame; 116 and 117 with 1 read into the
//   stream and end the frame, 117 with 0 only sets the length of the status
//   read that the polling uses; the address registers 7 to 10 only latch.
// - 122 starts the engine's status polling within the limit of 121 (32 bits,
//   microseconds): HyperBus by status reads (0x70 at 0x555) until bit 7,
//   octal by reading the status of the open frame until bit 0 clears. A limit
//   that passes sets the error latch (status bit 2).
//
// With the engine off, writes of registers 0 to 15 are only latched (the
// programmer's reset writes them all with 0).
#include <algorithm>
#include <array>
#include <optional>

#include "sim/logic_config.h"
#include "sim/wide_bus_chip.h"

namespace fennick::sim {
namespace {

constexpr int kRegDataLow = 1, kRegDataHigh = 2;
constexpr int kRegAddr24 = 7, kRegAddr0 = 8, kRegAddr8 = 9, kRegAddr16 = 10;
constexpr int kRegEngine = 100;
constexpr int kRegPinSelect = 112, kRegPinFunc = 113, kRegMode = 114, kRegDivider = 115;
constexpr int kRegReadLen = 116, kRegReadStart = 117, kRegOutLast = 118, kRegOutMore = 119;
constexpr int kRegPollLimit = 121, kRegPollStart = 122;

constexpr int kFnLow = 0, kFnHigh = 1, kFnDq0 = 3, kFnDq7 = 10, kFnCtl0 = 11, kFnCtl2 = 13;
constexpr int kInputs = 8;
constexpr std::uint32_t kDefaultPollLimitUs = 10000;
constexpr std::uint32_t kHbStatusAddr = 0x555;
constexpr std::uint16_t kHbStatusRead = 0x70, kHbReady = 0x80;

class WideBusLogic : public LogicConfig {
public:
    explicit WideBusLogic(int number) : number_(number) { functions_.fill(-1); }
    int Number() const override { return number_; }

    bool Command(LogicHost& host, int command, int value) override {
        Board& b = host.board;
        switch (command) {
            case kRegEngine:
                if (value == 0 && frameOpen_) EndFrame(host);
                on_ = value == 1;
                b.Note(TraceKind::Register, command, value, on_ ? "bus engine on" : "bus engine off");
                return true;
            case kRegPinSelect:
                select_ = value;
                return true;
            case kRegPinFunc:
                return PinFunction(b, value);
            case kRegDivider:
                b.Note(TraceKind::Register, command, value, "bus clock divider");
                return true;
            case kRegReadLen:
                readLen_ = Gather(readLen_, readLenIdx_, value, 3);
                return true;
            case kRegPollLimit:
                pollLimit_ = Gather(pollLimit_, pollLimitIdx_, value, 4);
                if (pollLimitIdx_ == 0) b.Note(TraceKind::Register, command, static_cast<int>(pollLimit_), "status polling limit");
                return true;
            default:
                break;
        }
        if (command >= 0 && command <= 15 && !on_) return true;  // latched only
        if (!on_ && command >= kRegMode) {
            b.Error("bus engine command " + std::to_string(command) + " with the engine off");
            return true;
        }
        return Engine(host, command, value);
    }

protected:
    virtual bool Engine(LogicHost& host, int command, int value) = 0;
    virtual void EndFrame(LogicHost&) {}

    // The chip the engine reaches, or null: an empty socket, or a map without
    // the data lines and the bus clock.
    WideBusChip* Chip(Board& b) {
        if (!MapComplete()) {
            b.Error("bus transfer without the data lines and bus clock assigned");
            return nullptr;
        }
        if (b.SocketFaults().emptySocket || !b.Sock().chip) return nullptr;
        const int open = b.SocketFaults().openPin;
        if (open >= 1 && open <= 48 && functions_[static_cast<std::size_t>(open - 1)] >= kFnDq0) return nullptr;
        return dynamic_cast<WideBusChip*>(b.Sock().chip.get());
    }

    std::uint32_t TakeReadLen() {
        const std::uint32_t n = readLen_ + 1;
        readLen_ = 0;
        readLenIdx_ = 0;
        return n;
    }

    // Lets virtual time pass until the chip is idle or the budget is spent.
    static void Pass(Board& b, WideBusChip* chip, std::uint64_t deadline) {
        const std::uint64_t now = b.NowUs();
        std::uint64_t until = chip ? chip->BusyUntilUs() : 0;
        if (until <= now) until = now + 1;
        b.Clock().Advance(std::min(until, deadline) - now);
        b.TimePassed();
    }

    std::uint32_t PollLimitUs() const { return pollLimit_ ? pollLimit_ : kDefaultPollLimitUs; }

    void PollFailed(LogicHost& host) {
        host.board.Note(TraceKind::Register, kRegPollStart, 0, "status polling timed out");
        host.errorLatch = true;
    }

    int mode_ = 0;

private:
    static std::uint32_t Gather(std::uint32_t current, int& idx, int value, int bytes) {
        if (idx == 0) current = 0;
        current |= static_cast<std::uint32_t>(value & 0xFF) << (8 * idx);
        idx = (idx + 1) % bytes;
        return current;
    }

    bool PinFunction(Board& b, int value) {
        if (select_ >= 0 && select_ < 48) {
            const int pin = select_ + 1;
            functions_[static_cast<std::size_t>(select_)] = value;
            if (value == kFnLow || value == kFnHigh) {
                b.SetLevel(pin, value);
                b.SetDriver(pin, true);
            } else if (value > kFnCtl2) {
                b.Error("pin function " + std::to_string(value));
            }
            return true;
        }
        if (select_ >= 48 && select_ < 48 + kInputs) {
            inputs_[static_cast<std::size_t>(select_ - 48)] = value + 1;
            return true;
        }
        b.Error("pin select " + std::to_string(select_));
        return true;
    }

    bool MapComplete() const {
        for (int fn = kFnDq0; fn <= kFnDq7; ++fn)
            if (std::find(functions_.begin(), functions_.end(), fn) == functions_.end()) return false;
        return std::find(functions_.begin(), functions_.end(), kFnCtl0) != functions_.end();
    }

    int number_;
    bool on_ = false;
    int select_ = -1;
    std::array<int, 48> functions_{};
    std::array<int, kInputs> inputs_{};
    std::uint32_t readLen_ = 0, pollLimit_ = 0;
    int readLenIdx_ = 0, pollLimitIdx_ = 0;

protected:
    bool frameOpen_ = false;
};

class HyperBusLogic : public WideBusLogic {
public:
    using WideBusLogic::WideBusLogic;

protected:
    bool Engine(LogicHost& host, int command, int value) override {
        Board& b = host.board;
        switch (command) {
            case kRegAddr0:
                addr_ = (addr_ & ~0xFFu) | static_cast<std::uint32_t>(value & 0xFF);
                return true;
            case kRegAddr8:
                addr_ = (addr_ & ~0xFF00u) | (static_cast<std::uint32_t>(value & 0xFF) << 8);
                return true;
            case kRegAddr16:
                addr_ = (addr_ & ~0xFF0000u) | (static_cast<std::uint32_t>(value & 0xFF) << 16);
                return true;
            case kRegAddr24:
                addr_ = (addr_ & 0xFFFFFFu) | (static_cast<std::uint32_t>(value & 0xFF) << 24);
                return true;
            case kRegDataHigh:
                high_ = value & 0xFF;
                return true;
            case kRegDataLow:
                if (auto* chip = Chip(b))
                    chip->HyperWrite(b, addr_, static_cast<std::uint16_t>((high_ << 8) | (value & 0xFF)));
                return true;
            case kRegReadStart: {
                const std::uint32_t n = TakeReadLen();
                auto* chip = Chip(b);
                const auto words = chip ? chip->HyperRead(b, addr_, n) : std::vector<std::uint16_t>(n, 0xFFFF);
                for (std::size_t i = 0; i < n; ++i) {
                    const std::uint16_t w = i < words.size() ? words[i] : 0xFFFF;
                    host.romStream.push_back(static_cast<std::uint8_t>(w));
                    host.romStream.push_back(static_cast<std::uint8_t>(w >> 8));
                }
                return true;
            }
            case kRegPollStart:
                Poll(host);
                return true;
            default:
                return false;
        }
    }

private:
    void Poll(LogicHost& host) {
        Board& b = host.board;
        const std::uint64_t deadline = b.NowUs() + PollLimitUs();
        for (;;) {
            auto* chip = Chip(b);
            if (chip) {
                chip->HyperWrite(b, kHbStatusAddr, kHbStatusRead);
                const int latency = chip->HyperLatency();
                const auto words = chip->HyperRead(b, 0, static_cast<std::size_t>(latency) + 1);
                if (words.size() > static_cast<std::size_t>(latency) &&
                    (words[static_cast<std::size_t>(latency)] & kHbReady))
                    return;
            }
            if (b.NowUs() >= deadline) return PollFailed(host);
            Pass(b, chip, deadline);
        }
    }

    std::uint32_t addr_ = 0;
    int high_ = 0;
};

class OctalLogic : public WideBusLogic {
public:
    using WideBusLogic::WideBusLogic;

protected:
    bool Engine(LogicHost& host, int command, int value) override {
        Board& b = host.board;
        switch (command) {
            case kRegMode:
                if (value != kFrameSpi && value != kFrameOctalStr && value != kFrameOctalDtr) {
                    b.Error("octal bus mode " + std::to_string(value));
                    return true;
                }
                if (frameOpen_) EndFrame(host);
                mode_ = value;
                b.Note(TraceKind::Register, command, value, "bus mode");
                return true;
            case kRegOutMore:
            case kRegOutLast:
                Out(b, value & 0xFF);
                if (command == kRegOutLast) EndFrame(host);
                return true;
            case kRegReadStart: {
                const std::uint32_t n = TakeReadLen();
                if (value == 0) {
                    statusLen_ = n;
                    return true;
                }
                if (!frameOpen_) {
                    b.Error("octal read outside a frame");
                    return true;
                }
                for (std::uint32_t i = 0; i < n; ++i) host.romStream.push_back(chip_ ? chip_->FrameIn() : 0xFF);
                EndFrame(host);
                return true;
            }
            case kRegPollStart:
                Poll(host);
                return true;
            case kRegAddr0:
            case kRegAddr8:
            case kRegAddr16:
            case kRegAddr24:
                return true;  // the word address of the HyperBus side: only latched here
            default:
                return false;
        }
    }

    void EndFrame(LogicHost& host) override {
        if (frameOpen_ && chip_) chip_->FrameEnd(host.board);
        frameOpen_ = false;
        chip_ = nullptr;
    }

private:
    void Out(Board& b, int byte) {
        if (!frameOpen_) {
            chip_ = Chip(b);
            if (chip_) chip_->FrameBegin(b, mode_);
            frameOpen_ = true;
        }
        if (chip_) chip_->FrameOut(static_cast<std::uint8_t>(byte));
    }

    // The status command went out with more to follow: read its status until
    // the busy bit clears. The octal interfaces send dummy bytes first; the
    // length of 116/117 with 0 covers them, its last byte is the status.
    void Poll(LogicHost& host) {
        Board& b = host.board;
        if (!frameOpen_) {
            b.Error("status polling outside a frame");
            return;
        }
        const std::uint64_t deadline = b.NowUs() + PollLimitUs();
        std::uint32_t first = mode_ == kFrameSpi ? 1 : std::max<std::uint32_t>(statusLen_, 1);
        for (;;) {
            std::uint8_t status = 0xFF;
            for (std::uint32_t i = 0; i < first; ++i) status = chip_ ? chip_->FrameIn() : 0xFF;
            first = mode_ == kFrameOctalDtr ? 2 : 1;  // in DTR each status byte comes twice
            if (!(status & 1)) break;
            if (b.NowUs() >= deadline) {
                PollFailed(host);
                break;
            }
            Pass(b, chip_, deadline);
        }
        statusLen_ = 0;
        EndFrame(host);
    }

    WideBusChip* chip_ = nullptr;
    std::uint32_t statusLen_ = 0;
};

const LogicRegistrar kHyperBus(3, {530}, [](int n) { return std::make_unique<HyperBusLogic>(n); });
const LogicRegistrar kOctal(3, {531}, [](int n) { return std::make_unique<OctalLogic>(n); });

}  // namespace
}  // namespace fennick::sim
