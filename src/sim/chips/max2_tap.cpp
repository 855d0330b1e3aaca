// MAX II CPLDs behind their JTAG port on the TQFP100 adapter (TMS 13, TCK 11,
// TDI 12, TDO 25). A 10-bit instruction register selects:
// - the identifier (006h): 020A20DDh;
// - programming mode (2CCh on, 201h off): the flash is read, written and
//   erased only in it;
// - the address register (203h): 14 bits taken most significant bit first.
//   Addresses 0000h-1AFFh are the 6,912 words of the configuration flash,
//   2000h-20FFh and 2100h-21FFh the two user-flash blocks, 2220h-2223h the
//   silicon identifier "ALTERA04" (low byte first), read only;
// - read (205h): each capture holds the addressed word, most significant
//   bit first out of TDO, and each update moves on a word;
// - program (2F4h): each update of 16 bits (the first in is bit 15) clears
//   the addressed word's bits that were shifted as 0 and moves on;
// - erase (2F2h): a wait in Run-Test/Idle of 100 ms or more sets every word
//   of the addressed block back to FFFFh.
// Bits 3 and 4 of configuration word 0 at 0 secure the chip from its next
// entry into programming mode on: both flashes then read as zeros and take
// no programming until the configuration flash is erased. The core
// supply is 3.3 V or, for the 1.8 V parts, 1.8 V: below 90 % of it the chip
// does not answer, above its absolute maximum it is harmed.
#include <algorithm>
#include <string>

#include "sim/chip_model.h"
#include "sim/tap_chip.h"

namespace fennick::sim {
namespace {

constexpr int kIrLen = 10;
constexpr std::uint32_t kIrIdcode = 0x006, kIrEnable = 0x2CC, kIrDisable = 0x201, kIrAddress = 0x203, kIrRead = 0x205,
                        kIrProgram = 0x2F4, kIrErase = 0x2F2;
constexpr std::uint32_t kIdcode = 0x020A20DD;
constexpr int kConfigWords = 6912, kUserWords = 256, kWords = kConfigWords + 2 * kUserWords;
constexpr std::uint32_t kUser0 = 0x2000, kUser1 = 0x2100, kSiliconId = 0x2220;
constexpr std::uint64_t kEraseUs = 100'000;
constexpr int kTdo = 25, kTms = 13, kTck = 11, kTdi = 12;

struct Max2ChipRow {
    const char* name;
    int minMv, harmMv;
};

// EPM570 at 3.3 V (3.0 V to 3.6 V, 4.6 V absolute); the Z part at 1.8 V.
const Max2ChipRow kChips[] = {
    {"EPM570", 3000, 4600},
    {"EPM570Z", 1620, 2400},
};

// TQFP100 on the adapter: the supply and ground pins of package row 892.
TapWiring WiringOf(const Max2ChipRow& row) {
    return {kTck, kTms, kTdi, kTdo, {{{3, 27}, row.minMv, row.harmMv}}, {4, 28}};
}

class Max2Tap : public TapChip {
public:
    explicit Max2Tap(const Max2ChipRow& row)
        : TapChip(WiringOf(row), kIrLen, kIrIdcode), array_(static_cast<std::size_t>(2 * kWords), 0xFF) {
        PowerLost();
    }
    std::vector<std::uint8_t>& Array() override { return array_; }
    // The adapter's supply and ground lines, as the insertion test sees them.
    ProbePins Probe() const override { return {48, {4, 28}, {3, 27}}; }

private:
    // Word index of an address, -1 outside the flash.
    static int WordOf(std::uint32_t a) {
        if (a < kConfigWords) return static_cast<int>(a);
        if (a >= kUser0 && a < kUser0 + kUserWords) return kConfigWords + static_cast<int>(a - kUser0);
        if (a >= kUser1 && a < kUser1 + kUserWords) return kConfigWords + kUserWords + static_cast<int>(a - kUser1);
        return -1;
    }
    std::uint16_t Word(int w) const {
        return static_cast<std::uint16_t>(array_[static_cast<std::size_t>(2 * w)] |
                                          array_[static_cast<std::size_t>(2 * w + 1)] << 8);
    }
    void SetWord(int w, std::uint16_t v) {
        array_[static_cast<std::size_t>(2 * w)] = static_cast<std::uint8_t>(v);
        array_[static_cast<std::size_t>(2 * w + 1)] = static_cast<std::uint8_t>(v >> 8);
    }
    bool SecurityCells() const { return (Word(0) & 0x18) != 0x18; }

    void PowerLost() override {
        mode_ = false;
        locked_ = false;
        address_ = 0;
        eraseArmed_ = false;
        idleSince_ = -1;
    }
    std::uint16_t Sensed() const {
        if (address_ >= kSiliconId && address_ < kSiliconId + 4) {
            const char* text = "ALTERA04";
            const std::size_t i = 2 * (address_ - kSiliconId);
            return static_cast<std::uint16_t>(static_cast<unsigned char>(text[i]) |
                                              static_cast<unsigned char>(text[i + 1]) << 8);
        }
        const int w = WordOf(address_);
        if (w < 0) return 0xFFFF;
        return locked_ ? 0 : Word(w);
    }
    void CaptureDr(std::uint32_t ir) override {
        if (ir == kIrIdcode) Capture(kIdcode, 32);
        if (ir == kIrRead && mode_) {
            // The most significant bit first.
            const std::uint16_t v = Sensed();
            std::uint64_t shifted = 0;
            for (int i = 0; i < 16; ++i) shifted |= static_cast<std::uint64_t>((v >> (15 - i)) & 1) << i;
            Capture(shifted, 16);
        }
    }
    void UpdateDr(std::uint32_t ir, const std::vector<int>& in) override {
        if (!mode_) return;
        if (ir == kIrAddress) {
            std::uint32_t a = 0;
            const std::uint64_t bits = LastBits(in, 14);
            for (int i = 0; i < 14; ++i) a |= static_cast<std::uint32_t>((bits >> i) & 1) << (13 - i);
            address_ = a;
        } else if (ir == kIrRead) {
            ++address_;
        } else if (ir == kIrProgram) {
            const std::uint64_t bits = LastBits(in, 16);
            std::uint16_t v = 0;
            for (int i = 0; i < 16; ++i) v = static_cast<std::uint16_t>(v | ((bits >> i) & 1) << (15 - i));
            Program(v);
            ++address_;
        }
    }
    void Program(std::uint16_t v) {
        const int w = WordOf(address_);
        if (w < 0 || locked_) return;
        std::uint16_t keep = 0;  // bits of a stuck cell stay 1
        const Faults& f = Socket().SocketFaults();
        if (f.stuckBitMask) {
            if (f.stuckBitAddr == static_cast<std::uint32_t>(2 * w)) keep |= f.stuckBitMask;
            if (f.stuckBitAddr == static_cast<std::uint32_t>(2 * w + 1))
                keep |= static_cast<std::uint16_t>(f.stuckBitMask << 8);
        }
        SetWord(w, static_cast<std::uint16_t>(Word(w) & (v | keep)));
    }
    void UpdateIr(std::uint32_t ir) override {
        eraseArmed_ = false;
        if (ir == kIrEnable) {
            mode_ = true;
            locked_ = SecurityCells();
        }
        if (ir == kIrDisable) mode_ = false;
        if (ir == kIrErase && mode_) eraseArmed_ = true;
    }
    void StateChanged(TapState before, TapState after) override {
        if (after == TapState::Idle && before != TapState::Idle) idleSince_ = static_cast<std::int64_t>(Now());
        if (before != TapState::Idle || after == TapState::Idle) return;
        const bool armed = eraseArmed_;
        const std::int64_t since = idleSince_;
        eraseArmed_ = false;
        idleSince_ = -1;
        if (!armed || since < 0 || static_cast<std::int64_t>(Now()) - since < static_cast<std::int64_t>(kEraseUs))
            return;
        int first = 0, count = kConfigWords;
        if (address_ == kUser0)
            first = kConfigWords, count = kUserWords;
        else if (address_ == kUser1)
            first = kConfigWords + kUserWords, count = kUserWords;
        else if (address_ != 0)
            return;
        for (int w = first; w < first + count; ++w) SetWord(w, 0xFFFF);
        if (first == 0) locked_ = false;
    }

    std::vector<std::uint8_t> array_;
    bool mode_ = false, eraseArmed_ = false, locked_ = false;
    std::uint32_t address_ = 0;
    std::int64_t idleSince_ = -1;
};

struct Registrars {
    Registrars() {
        for (const Max2ChipRow& row : kChips)
            RegisterChipModel(row.name, [&row] { return std::make_unique<Max2Tap>(row); });
    }
};
const Registrars kRegistrars;

}  // namespace
}  // namespace fennick::sim
