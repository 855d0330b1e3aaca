// NAND flash behind a 16-bit register interface with an on-chip buffer RAM
// (the OneNAND kind), on its BGA63 adapter. The socket pins: DQ0..DQ15 on
// 29, 32, 34, 36, 39, 41, 43, 46, 30, 33, 35, 37, 40, 42, 45, 47; the
// register address A0..A15 on 25, 23, 22, 21, 20, 19, 18, 17, 8, 7, 6, 5, 4,
// 3, 2, 1; AVD# 24, WE# 10, OE# 28, CE# 31, RP# 26; VCC 38 and 44, ground 27.
//
// The address is taken while AVD# is low and held from its rising edge; with
// CE# low a WE# pulse writes the data lines into the addressed register or
// buffer word when it rises, and OE# low reads it. Registers: F000h maker,
// F001h device, F100h block, F101h buffer bank, F107h page, F200h buffer
// start, F220h command, F240h controller status, F241h interrupt status
// (bit 15 set when a command has finished; a write puts the value), F24Ch and
// F24Dh the first and last block of the unlock command, FF00h ECC status.
// Buffer RAM: data words 0200h..05FFh, spare words 8010h..802Fh. Commands:
// 00h loads the page into the buffer RAM, 80h programs it from there (bits
// only cleared), 94h erases the block, 23h unlocks the blocks of the range,
// F0h and F3h reset. Every block is locked at power-up; a program or erase of
// a locked block changes nothing and sets the status bits lock (14), error
// (10) and program fail (9). The model keeps block 0, page 0 (its data and
// spare words, as the socket's image); every other page reads blank and
// keeps nothing. Commands finish at once. More than 4 V on VCC harms it.
#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "sim/chip_model.h"

namespace fennick::sim {
namespace {

constexpr std::array<int, 16> kDq = {29, 32, 34, 36, 39, 41, 43, 46, 30, 33, 35, 37, 40, 42, 45, 47};
constexpr std::array<int, 16> kA = {25, 23, 22, 21, 20, 19, 18, 17, 8, 7, 6, 5, 4, 3, 2, 1};
constexpr int kAvd = 24, kWe = 10, kOe = 28, kCe = 31, kRp = 26, kVcc = 38, kGnd = 27;
constexpr int kVccMinMv = 1700, kVccHarmMv = 4000;

constexpr std::uint32_t kMaker = 0xF000, kDevice = 0xF001, kBlock = 0xF100, kPage = 0xF107, kCommand = 0xF220,
                        kStatus = 0xF240, kInterrupt = 0xF241, kUnlockStart = 0xF24C, kUnlockEnd = 0xF24D,
                        kEcc = 0xFF00;
constexpr std::uint32_t kDataRam = 0x0200, kSpareRam = 0x8010, kDataWords = 1024, kSpareWords = 32;
constexpr std::uint16_t kDone = 0x8000, kLocked = 0x4000, kError = 0x0400, kPgmFail = 0x0200;
constexpr int kBlocks = 1024;

class RegisterNand : public ChipModel {
public:
    RegisterNand() : array_(2 * (kDataWords + kSpareWords), 0xFF), buffer_(kDataWords + kSpareWords, 0xFFFF) {}

    std::vector<std::uint8_t>& Array() override { return array_; }
    ProbePins Probe() const override { return {}; }  // on an adapter

    void PinsChanged(SocketPins& s) override {
        const int vcc = s.Millivolts(kVcc);
        if (vcc > kVccHarmMv && !harmed_) {
            harmed_ = true;
            s.Damage("register NAND: VCC above 4 V");
        }
        const bool on = vcc >= kVccMinMv && s.Millivolts(kGnd) == 0 && Level(s, kRp) == 1;
        if (!on) {
            if (powered_) PowerOff();
            powered_ = false;
            Release(s);
            return;
        }
        powered_ = true;
        const int ce = Level(s, kCe), avd = Level(s, kAvd), we = Level(s, kWe), oe = Level(s, kOe);
        if (ce == 0 && avd == 0) addr_ = Bits(s, kA);
        if (ce == 0 && we == 0) {
            pending_ = Bits(s, kDq);
            writing_ = true;
        } else if (writing_) {
            Write(addr_, static_cast<std::uint16_t>(pending_));
            writing_ = false;
        }
        if (ce == 0 && oe == 0 && we == 1) {
            std::uint32_t v = Read(s, addr_);
            for (std::size_t i = 0; i < kDq.size(); ++i) s.Drive(kDq[i], static_cast<int>((v >> i) & 1));
        } else {
            Release(s);
        }
    }

private:
    static int Level(SocketPins& s, int pin) {
        const int l = s.DrivenLevel(pin);
        if (l >= 0) return l;
        return s.Millivolts(pin) >= 1200 || s.Millivolts(pin) < 0 ? 1 : 0;
    }
    template <std::size_t N>
    static std::uint32_t Bits(SocketPins& s, const std::array<int, N>& pins) {
        std::uint32_t v = 0;
        for (std::size_t i = 0; i < N; ++i)
            if (Level(s, pins[i]) == 1) v |= 1u << i;
        return v;
    }
    void Release(SocketPins& s) {
        for (int p : kDq) s.Drive(p, -1);
    }

    void PowerOff() {
        unlockedFrom_ = unlockedTo_ = -1;
        status_ = interrupt_ = 0;
        std::fill(buffer_.begin(), buffer_.end(), 0xFFFF);
    }

    // The buffer word of an address, or -1.
    static int BufferIndex(std::uint32_t a) {
        if (a >= kDataRam && a < kDataRam + kDataWords) return static_cast<int>(a - kDataRam);
        if (a >= kSpareRam && a < kSpareRam + kSpareWords) return static_cast<int>(kDataWords + a - kSpareRam);
        return -1;
    }

    std::uint32_t Read(SocketPins& s, std::uint32_t a) const {
        if (const int i = BufferIndex(a); i >= 0) return buffer_[static_cast<std::size_t>(i)];
        switch (a) {
            case kMaker:
                return 0x00EC;
            case kDevice:
                return s.SocketFaults().wrongId ? 0x00CF : 0x0030;
            case kStatus:
                return status_;
            case kInterrupt:
                return s.SocketFaults().chipNeverReady ? 0 : interrupt_;
            case kEcc:
                return 0;
            default:
                return regs_[a & 0xFFFF];
        }
    }

    void Write(std::uint32_t a, std::uint16_t v) {
        if (const int i = BufferIndex(a); i >= 0) {
            buffer_[static_cast<std::size_t>(i)] = v;
            return;
        }
        if (a == kInterrupt) {
            interrupt_ = v;
            return;
        }
        regs_[a & 0xFFFF] = v;
        if (a == kCommand) Command(v);
    }

    bool FirstPage() const { return regs_[kBlock] == 0 && regs_[kPage] == 0; }
    bool Unlocked(int block) const { return block >= unlockedFrom_ && block <= unlockedTo_; }

    void Command(std::uint16_t cmd) {
        status_ = 0;
        switch (cmd) {
            case 0x00:  // load
                for (std::size_t i = 0; i < buffer_.size(); ++i)
                    buffer_[i] =
                        FirstPage() ? static_cast<std::uint16_t>(array_[2 * i] | array_[2 * i + 1] << 8) : 0xFFFF;
                break;
            case 0x80:  // program
                if (!Unlocked(regs_[kBlock] % kBlocks)) {
                    status_ = kLocked | kError | kPgmFail;
                } else if (FirstPage()) {
                    for (std::size_t i = 0; i < buffer_.size(); ++i) {
                        array_[2 * i] &= static_cast<std::uint8_t>(buffer_[i]);
                        array_[2 * i + 1] &= static_cast<std::uint8_t>(buffer_[i] >> 8);
                    }
                }
                break;
            case 0x94:  // block erase
                if (!Unlocked(regs_[kBlock] % kBlocks))
                    status_ = kLocked | kError;
                else if (regs_[kBlock] == 0)
                    std::fill(array_.begin(), array_.end(), 0xFF);
                break;
            case 0x23:  // unlock
                unlockedFrom_ = regs_[kUnlockStart];
                unlockedTo_ = std::max<int>(regs_[kUnlockEnd], regs_[kUnlockStart]);
                break;
            case 0xF0:
            case 0xF3:
                break;
            default:
                status_ = kError;
                break;
        }
        interrupt_ = static_cast<std::uint16_t>(interrupt_ | kDone);
    }

    std::vector<std::uint8_t> array_;
    std::vector<std::uint16_t> buffer_;
    std::array<std::uint16_t, 0x10000> regs_{};
    std::uint32_t addr_ = 0, pending_ = 0;
    std::uint16_t status_ = 0, interrupt_ = 0;
    int unlockedFrom_ = -1, unlockedTo_ = -1;
    bool harmed_ = false, powered_ = false, writing_ = false;
};

const ChipModelRegistrar kR("KFG1G16Q2M", [] { return std::make_unique<RegisterNand>(); });

}  // namespace
}  // namespace fennick::sim
