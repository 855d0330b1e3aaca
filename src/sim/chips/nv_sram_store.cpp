// Nonvolatile SRAM with software STORE and RECALL (the 32K x 8 part in
// SSOP48, seated on its adapter; the pins below are the socket pins the
// adapter leads them to). The part is a static RAM backed by a nonvolatile
// array of the same size:
//   - at power-up the array is recalled into the SRAM;
//   - six read cycles at 0x0E38, 0x31C7, 0x03E0, 0x3C1F, 0x303F and then
//     0x0FC0 copy the SRAM into the array (STORE, up to 8 ms busy), or with
//     0x0C63 last the array into the SRAM (RECALL, up to 200 us busy); any
//     other read or a write in between starts the sequence over;
//   - while busy the part ignores its inputs and drives nothing;
//   - at power-down the SRAM is lost. The socket has no storage capacitor, so
//     the automatic store on power loss does not happen: only a software
//     STORE keeps what was written.
// The socket's image is the nonvolatile array. The part runs from 2.7 to
// 3.6 V; more than 4.1 V on VCC damages it.
#include <array>
#include <cstdint>
#include <vector>

#include "sim/chip_model.h"

namespace fennick::sim {
namespace {

constexpr int kPins = 48;
constexpr std::array<int, 15> kAddr = {20, 19, 18, 17, 9, 7, 6, 5, 43, 42, 31, 40, 4, 44, 3};
constexpr std::array<int, 8> kData = {16, 21, 22, 26, 27, 28, 33, 29};
constexpr int kCe = 30, kOe = 32, kWe = 45, kVcc = 25, kGnd = 24;
constexpr int kVccMinMv = 2700, kVccMaxMv = 4100;
constexpr std::uint32_t kSize = 0x8000;
constexpr std::array<std::uint32_t, 6> kStore = {0x0E38, 0x31C7, 0x03E0, 0x3C1F, 0x303F, 0x0FC0};
constexpr std::array<std::uint32_t, 6> kRecall = {0x0E38, 0x31C7, 0x03E0, 0x3C1F, 0x303F, 0x0C63};
constexpr std::uint64_t kStoreUs = 8000, kRecallUs = 200;

class NvSramStore : public ChipModel {
public:
    NvSramStore() : sram_(kSize, 0xFF), array_(kSize, 0xFF) {}

    std::vector<std::uint8_t>& Array() override { return array_; }
    ProbePins Probe() const override { return {kPins, {kGnd}, {kVcc}}; }

    void PinsChanged(SocketPins& s) override {
        const int vcc = s.Millivolts(kVcc);
        if (vcc > kVccMaxMv && !damaged_) {
            s.Damage("nvSRAM VCC above 4.1 V");
            damaged_ = true;
        }
        const bool powered = vcc >= kVccMinMv && s.Millivolts(kGnd) == 0;
        if (powered && !powered_) {
            sram_ = array_;  // the recall at power-up
            seq_ = 0;
            busyUntil_ = s.NowUs() + kRecallUs;
        }
        powered_ = powered;
        if (!powered || s.NowUs() < busyUntil_) {
            reading_ = writing_ = false;
            Release(s);
            return;
        }
        const bool enabled = s.DrivenLevel(kCe) == 0;
        const bool we = enabled && s.DrivenLevel(kWe) == 0;
        const bool oe = enabled && s.DrivenLevel(kOe) == 0 && !we;
        const std::uint32_t address = Address(s);

        // A write takes its data at the rising edge of WE# or CE#.
        if (we) {
            writeAddr_ = address;
            writeData_ = DataIn(s);
        } else if (writing_) {
            sram_[writeAddr_] = static_cast<std::uint8_t>(writeData_);
            seq_ = 0;
        }
        writing_ = we;

        // Each read cycle is one step of the software sequences.
        if (oe && !reading_) Step(s, address);
        reading_ = oe;

        if (!oe || s.NowUs() < busyUntil_) {
            Release(s);
            return;
        }
        std::uint8_t v = sram_[address];
        const auto& f = s.SocketFaults();
        if (f.stuckBitMask && address == f.stuckBitAddr % kSize) v |= f.stuckBitMask;
        for (std::size_t i = 0; i < kData.size(); ++i) s.Drive(kData[i], (v >> i) & 1);
    }

private:
    static std::uint32_t Address(SocketPins& s) {
        std::uint32_t a = 0;
        for (std::size_t i = 0; i < kAddr.size(); ++i)
            if (s.DrivenLevel(kAddr[i]) == 1) a |= 1u << i;
        return a;
    }
    static std::uint32_t DataIn(SocketPins& s) {
        std::uint32_t v = 0;
        for (std::size_t i = 0; i < kData.size(); ++i)
            if (s.DrivenLevel(kData[i]) == 1) v |= 1u << i;
        return v;
    }
    static void Release(SocketPins& s) {
        for (int p : kData) s.Drive(p, -1);
    }

    void Step(SocketPins& s, std::uint32_t address) {
        const std::size_t k = static_cast<std::size_t>(seq_);
        if (k + 1 < kStore.size()) {
            seq_ = address == kStore[k] ? seq_ + 1 : address == kStore[0] ? 1 : 0;
            return;
        }
        if (address == kStore.back()) {
            array_ = sram_;
            busyUntil_ = s.NowUs() + kStoreUs;
        } else if (address == kRecall.back()) {
            sram_ = array_;
            busyUntil_ = s.NowUs() + kRecallUs;
        }
        seq_ = address == kStore[0] ? 1 : 0;
    }

    std::vector<std::uint8_t> sram_, array_;
    bool damaged_ = false, powered_ = false, reading_ = false, writing_ = false;
    std::uint32_t writeAddr_ = 0, writeData_ = 0;
    int seq_ = 0;
    std::uint64_t busyUntil_ = 0;
};

struct Registrar {
    Registrar() {
        RegisterChipModel("CY14B256LA", [] { return std::make_unique<NvSramStore>(); });
    }
};
const Registrar kRegistrar;

}  // namespace
}  // namespace fennick::sim
