// A configuration memory reached only through its test access port, with a
// 10-bit instruction register, in a 20-pin (TMS 33, TCK 17, TDI 25, TDO 15)
// or 32-pin package (TMS 36, TCK 11, TDI 24, TDO 39). The identification
// code 0x41393801 is read under instruction 66 (after 68). Memory access
// begins with 266; then:
//   290  read: every Capture-DR loads the next 8-byte block from block 0 on,
//        least significant bit of each byte first;
//   6    load a 64-bit block, 406 programs it into the next block (cells only
//        go from 1 to 0), busy for a block time;
//   402  erases the whole memory (erase time);
//   62   status, 3 bits: 0 done, 4 busy, 2 a failed program.
// 74 leaves the memory access; every other instruction selects bypass.
#include "sim/tap_chip.h"

namespace fennick::sim {
namespace {

constexpr std::uint32_t kIdcode = 66, kAccess = 266, kRead = 290, kLoad = 6, kProgram = 406, kStatus = 62,
                        kErase = 402, kLeave = 74;
constexpr std::uint32_t kIdCode = 0x41393801;
constexpr std::uint32_t kBlock = 8;
constexpr std::uint64_t kBlockUs = 150, kEraseUs = 5'000'000;

TapWiring Wiring(int pins) {
    if (pins == 32) return {11, 36, 24, 39, {{{40}}}, {32}};
    return {17, 33, 25, 15, {{{34}}}, {24}};
}

class JtagConfigDevice : public TapChip {
public:
    JtagConfigDevice(std::uint32_t size, int pins) : TapChip(Wiring(pins), 10, kIdcode), array_(size, 0xFF) {}
    std::vector<std::uint8_t>& Array() override { return array_; }

private:
    void PowerLost() override {
        access_ = false;
        busyUntil_ = 0;
    }
    bool Ready() const { return Now() >= busyUntil_; }

    void CaptureDr(std::uint32_t ir) override {
        readBlock_ = -1;
        if (ir == kIdcode) return Capture(kIdCode, 32);
        if (ir == kStatus) return Capture(!Ready() ? 4 : failed_ ? 2 : 0, 3);
        if (ir == kRead && access_) readBlock_ = static_cast<long long>(nextRead_++);
    }
    int OutBit(std::size_t i) override {
        if (readBlock_ < 0) return TapChip::OutBit(i);
        const std::uint64_t at = static_cast<std::uint64_t>(readBlock_) * kBlock + i / 8;
        if (i >= 64 || at >= array_.size()) return 0;
        std::uint8_t b = array_[at];
        const Faults& f = Socket().SocketFaults();
        if (f.stuckBitMask && at == f.stuckBitAddr % array_.size()) b |= f.stuckBitMask;
        return (b >> (i % 8)) & 1;
    }
    void UpdateDr(std::uint32_t ir, const std::vector<int>& in) override {
        if (ir != kLoad) return;
        block_.assign(kBlock, 0xFF);
        for (std::size_t b = 0; b < in.size() && b < 64; ++b)
            if (!in[b]) block_[b / 8] = static_cast<std::uint8_t>(block_[b / 8] & ~(1u << (b % 8)));
        loaded_ = true;
    }
    void UpdateIr(std::uint32_t ir) override {
        if (ir == kAccess) {
            access_ = true;
            nextRead_ = nextWrite_ = 0;
        }
        if (ir == kLeave) access_ = false;
        if (!access_) return;
        if (ir == kProgram) {
            failed_ = !Ready() || !loaded_ || (nextWrite_ + 1) * kBlock > array_.size();
            if (!failed_) {
                for (std::uint32_t i = 0; i < kBlock; ++i) array_[nextWrite_ * kBlock + i] &= block_[i];
                ++nextWrite_;
                busyUntil_ = Now() + kBlockUs;
            }
            loaded_ = false;
        }
        if (ir == kErase && Ready()) {
            std::fill(array_.begin(), array_.end(), 0xFF);
            failed_ = false;
            busyUntil_ = Now() + kEraseUs;
        }
    }

    std::vector<std::uint8_t> array_, block_;
    bool access_ = false, loaded_ = false, failed_ = false;
    std::uint32_t nextRead_ = 0, nextWrite_ = 0;
    std::uint64_t busyUntil_ = 0;
    long long readBlock_ = -1;
};

const ChipModelRegistrar kCfg20("JTAG-CONFIG-1M", [] { return std::make_unique<JtagConfigDevice>(0x20000, 20); });

}  // namespace
}  // namespace fennick::sim
