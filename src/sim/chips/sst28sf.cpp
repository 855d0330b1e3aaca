// Byte-wide flash of the SST28SF kind in the 32-pin DIP, with software data
// protection switched by reads:
// - reads with VCC up, CE# and OE# low, WE# high; commands are bus writes
//   (address at the falling edge of the later of WE# and CE#, data at the
//   rising edge of the first): 10h then the byte at its address programs
//   it, 30h twice erases the chip, 90h reads the identifiers (maker at
//   address 0, device at 1) until FFh returns to the array;
// - seven read cycles in a row at 1823h, 1820h, 1822h, 0418h, 041Bh, 0419h,
//   then 041Ah lift the protection, the same six then 040Ah set it; while it
//   is set, programming and erasing do nothing. The state outlives power;
// - programming only clears bits; while a program or erase runs a read gives
//   DQ7 inverted and DQ6 toggling.
// Timings and the protection state at delivery are not checked against the
// data sheet.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "sim/chip_model.h"

namespace fennick::sim {
namespace {

// Package pin n on socket pin n + 8.
constexpr std::array<int, 19> kAddr{20, 19, 18, 17, 16, 15, 14, 13, 35, 34, 31, 33, 12, 36, 37, 11, 10, 38, 9};
constexpr std::array<int, 8> kData{21, 22, 23, 25, 26, 27, 28, 29};
constexpr int kCe = 30, kOe = 32, kWe = 39, kVcc = 40, kGnd = 24;
constexpr int kVccMinMv = 4500, kVccAbsMaxMv = 7000;
constexpr std::uint32_t kProgramUs = 35, kChipEraseUs = 20000;
constexpr std::array<std::uint32_t, 6> kSdpPrefix{0x1823, 0x1820, 0x1822, 0x0418, 0x041B, 0x0419};

class Sst28sf : public ChipModel {
public:
    Sst28sf() : array_(0x80000, 0xFF) {}

    std::vector<std::uint8_t>& Array() override { return array_; }
    ProbePins Probe() const override { return {32, {16}, {32}}; }

    void PinsChanged(SocketPins& s) override {
        const int vcc = s.Millivolts(kVcc);
        if (vcc > kVccAbsMaxMv && !damaged_) {
            damaged_ = true;
            s.Damage("SST28SF040A: VCC above its absolute maximum");
        }
        if (s.Millivolts(kGnd) != 0 || vcc < kVccMinMv || vcc > kVccAbsMaxMv) {
            Release(s);
            state_ = State::Read;
            busyUntil_ = 0;
            sdpSeen_ = 0;
            lastCe_ = lastOe_ = lastWe_ = 1;
            return;
        }
        const int ce = Level(s, kCe), oe = Level(s, kOe), we = Level(s, kWe);
        const bool selected = ce == 0 && we == 0, wasSelected = lastCe_ == 0 && lastWe_ == 0;
        if (selected && !wasSelected && oe == 1) writeAddr_ = Address(s);
        if (!selected && wasSelected && lastOe_ == 1) Write(s, writeAddr_, DataIn(s));
        const bool reading = ce == 0 && oe == 0 && we == 1;
        if (reading && !(lastCe_ == 0 && lastOe_ == 0)) ReadCycle(Address(s));
        lastCe_ = ce;
        lastOe_ = oe;
        lastWe_ = we;
        if (!reading) {
            Release(s);
            return;
        }
        const std::uint8_t v = Value(s, Address(s));
        for (std::size_t i = 0; i < kData.size(); ++i) s.Drive(kData[i], (v >> i) & 1);
    }

private:
    enum class State { Read, Program, Erase, Id };

    static int Level(SocketPins& s, int pin) {
        const int l = s.DrivenLevel(pin);
        if (l >= 0) return l;
        return s.Millivolts(pin) >= 1500 || s.Millivolts(pin) < 0 ? 1 : 0;
    }
    static std::uint32_t Address(SocketPins& s) {
        std::uint32_t a = 0;
        for (std::size_t i = 0; i < kAddr.size(); ++i)
            if (Level(s, kAddr[i]) == 1) a |= 1u << i;
        return a;
    }
    static std::uint8_t DataIn(SocketPins& s) {
        std::uint8_t d = 0;
        for (std::size_t i = 0; i < kData.size(); ++i)
            if (Level(s, kData[i]) == 1) d = static_cast<std::uint8_t>(d | (1u << i));
        return d;
    }
    static void Release(SocketPins& s) {
        for (int d : kData) s.Drive(d, -1);
    }
    bool Busy(SocketPins& s) const { return s.NowUs() < busyUntil_; }

    // The protection sequence counts read cycles that follow one another.
    void ReadCycle(std::uint32_t a) {
        const std::uint32_t low = a & 0xFFFF;
        if (sdpSeen_ < kSdpPrefix.size()) {
            sdpSeen_ = low == kSdpPrefix[sdpSeen_] ? sdpSeen_ + 1 : (low == kSdpPrefix[0] ? 1 : 0);
            return;
        }
        if (low == 0x041A) protected_ = false;
        if (low == 0x040A) protected_ = true;
        sdpSeen_ = low == kSdpPrefix[0] ? 1 : 0;
    }

    void Write(SocketPins& s, std::uint32_t a, std::uint8_t d) {
        if (Busy(s)) return;
        switch (state_) {
            case State::Program:
                state_ = State::Read;
                programData_ = d;
                if (protected_) return;
                array_[a] = static_cast<std::uint8_t>(array_[a] & d);
                busyUntil_ = Stall(s, kProgramUs, a);
                return;
            case State::Erase:
                state_ = State::Read;
                if (d != 0x30 || protected_) return;
                std::fill(array_.begin(), array_.end(), 0xFF);
                programData_ = 0xFF;
                busyUntil_ = Stall(s, kChipEraseUs, 0);
                return;
            case State::Read:
            case State::Id:
                if (d == 0x10) state_ = State::Program;
                else if (d == 0x30) state_ = State::Erase;
                else if (d == 0x90) state_ = State::Id;
                else if (d == 0xFF) state_ = State::Read;
                return;
        }
    }
    std::uint64_t Stall(SocketPins& s, std::uint32_t us, std::uint32_t a) const {
        const auto& f = s.SocketFaults();
        if (f.chipNeverReady) return UINT64_MAX;
        if (f.chipNeverReadyFrom >= 0 && a >= static_cast<std::uint64_t>(f.chipNeverReadyFrom)) return UINT64_MAX;
        return s.NowUs() + us;
    }

    std::uint8_t Value(SocketPins& s, std::uint32_t a) {
        if (Busy(s)) {
            toggle_ = !toggle_;
            return static_cast<std::uint8_t>((~programData_ & 0x80) | (toggle_ ? 0x40 : 0));
        }
        if (state_ == State::Id) return (a & 1) ? (s.SocketFaults().wrongId ? 0xFB : 0x04) : 0xBF;
        std::uint8_t v = array_[a];
        const auto& f = s.SocketFaults();
        if (f.stuckBitMask && a == f.stuckBitAddr % array_.size()) v = static_cast<std::uint8_t>(v | f.stuckBitMask);
        return v;
    }

    std::vector<std::uint8_t> array_;
    State state_ = State::Read;
    bool protected_ = true;
    std::size_t sdpSeen_ = 0;
    std::uint64_t busyUntil_ = 0;
    std::uint8_t programData_ = 0xFF;
    bool toggle_ = false, damaged_ = false;
    std::uint32_t writeAddr_ = 0;
    int lastCe_ = 1, lastOe_ = 1, lastWe_ = 1;
};

const ChipModelRegistrar kRegistrar("SST28SF040A", [] { return std::make_unique<Sst28sf>(); });

}  // namespace
}  // namespace fennick::sim
