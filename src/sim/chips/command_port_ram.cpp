// A device behind an 8-bit command/data port with memory of its own (the
// fixed-sequence device row), in the 48-pin socket: VCC on pin 30, GND on
// 24, D0..D7 on 29, 20, 28, 21, 27, 22, 26, 23, command/data select on 18
// (high: command or status), chip enable on 31, read strobe 17 and write
// strobe 32 (both active low), reset on 19 (low clears the port).
//
// A read with select high shows the status: bits 0 and 1 set when the port
// takes the next access. A write with select low queues a data byte; one
// with select high runs a command on the bytes queued before it: 21h, 22h
// and 40h-43h keep their 16-bit argument (low byte first), 24h sets the
// memory pointer, C0h writes the last data byte at the pointer and steps
// it, C2h writes and steps it back, C4h writes and keeps it; 80h-8Fh,
// 90h-9Fh and A0h-A7h set modes. A read with select low gives the byte at
// the pointer. Other command bytes are ignored. Array: the 8 KB memory.
// Supply window and memory size are the model's own.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "sim/chip_model.h"

namespace fennick::sim {
namespace {

constexpr int kPins = 48, kVcc = 30, kGnd = 24;
constexpr std::array<int, 8> kData{29, 20, 28, 21, 27, 22, 26, 23};
constexpr int kSelect = 18, kEnable = 31, kReadStrobe = 17, kWriteStrobe = 32, kReset = 19;
constexpr int kVccMinMv = 4500, kVccMaxMv = 5500, kVccDamageMv = 7000;
constexpr std::uint8_t kReady = 0x03;
constexpr std::size_t kMemory = 0x2000;

class CommandPortRam : public ChipModel {
public:
    CommandPortRam() : memory_(kMemory, 0x00) {}

    std::vector<std::uint8_t>& Array() override { return memory_; }
    ProbePins Probe() const override { return {kPins, {kGnd}, {kVcc}}; }

    void PinsChanged(SocketPins& s) override {
        const int vcc = s.Millivolts(kVcc);
        if (vcc > kVccDamageMv && !damaged_) {
            damaged_ = true;
            s.Damage("command-port device: VCC above 7 V");
        }
        const bool powered = s.Millivolts(kGnd) == 0 && vcc >= kVccMinMv && vcc <= kVccMaxMv;
        if (!powered || s.SocketFaults().emptySocket || s.DrivenLevel(kReset) == 0) {
            Release(s);
            ClearPort();
            lastWrite_ = -1;
            return;
        }
        const bool enabled = s.DrivenLevel(kEnable) == 0;
        const int write = s.DrivenLevel(kWriteStrobe);
        if (enabled && write == 1 && lastWrite_ == 0) Write(s);
        lastWrite_ = write;
        if (enabled && s.DrivenLevel(kReadStrobe) == 0)
            Show(s, s.DrivenLevel(kSelect) == 1 ? Status(s) : memory_[pointer_ % kMemory]);
        else
            Release(s);
    }

private:
    std::uint8_t Status(const SocketPins& s) const { return s.SocketFaults().chipNeverReady ? 0x00 : kReady; }

    std::uint8_t Bus(const SocketPins& s) const {
        std::uint8_t v = 0;
        for (std::size_t i = 0; i < kData.size(); ++i)
            if (s.DrivenLevel(kData[i]) == 1) v = static_cast<std::uint8_t>(v | 1u << i);
        return v;
    }
    void Show(SocketPins& s, std::uint8_t v) {
        for (std::size_t i = 0; i < kData.size(); ++i) s.Drive(kData[i], (v >> i) & 1);
        driving_ = true;
    }
    void Release(SocketPins& s) {
        if (!driving_) return;
        for (int pin : kData) s.Drive(pin, -1);
        driving_ = false;
    }
    void ClearPort() {
        queued_ = 0;
        pointer_ = 0;
    }

    void Write(const SocketPins& s) {
        const std::uint8_t b = Bus(s);
        if (s.DrivenLevel(kSelect) == 0) {
            data_[0] = data_[1];
            data_[1] = b;
            ++queued_;
            return;
        }
        const auto arg = static_cast<std::uint16_t>(data_[0] | data_[1] << 8);
        switch (b) {
            case 0x21:
            case 0x22:
            case 0x40:
            case 0x41:
            case 0x42:
            case 0x43:
                if (queued_ >= 2) registers_[(b & 0x03) | (b & 0x40 ? 4 : 0)] = arg;
                break;
            case 0x24:
                if (queued_ >= 2) pointer_ = arg;
                break;
            case 0xC0:
            case 0xC2:
            case 0xC4:
                if (queued_ >= 1) memory_[pointer_ % kMemory] = data_[1];
                if (b == 0xC0) ++pointer_;
                if (b == 0xC2) --pointer_;
                break;
            default:
                if (b >= 0x80 && b <= 0xA7) mode_[b >> 4 & 0x03] = b;
                break;
        }
        queued_ = 0;
    }

    std::vector<std::uint8_t> memory_;
    std::array<std::uint8_t, 2> data_{};
    std::array<std::uint16_t, 8> registers_{};
    std::array<std::uint8_t, 4> mode_{};
    int queued_ = 0, lastWrite_ = -1;
    std::uint16_t pointer_ = 0;
    bool damaged_ = false, driving_ = false;
};

const ChipModelRegistrar kRegistrar("FIXED-SEQUENCE-DEV", [] { return std::make_unique<CommandPortRam>(); });

}  // namespace
}  // namespace fennick::sim
