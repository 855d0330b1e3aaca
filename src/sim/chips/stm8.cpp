// STM8S and STM8L microcontrollers on their single-wire debug link. The
// link wakes with the reset pin low after the entry train on the debug pin
// (four pulses at 1 kHz, then four at 2 kHz); then it takes frames: a command (a 0 start bit,
// three command bits, a parity bit: SRST 000, ROTF 001, WOTF 010) and bytes
// of a 0 start bit, eight data bits and an even-parity bit. ROTF and WOTF
// carry a count N and a 24-bit address; ROTF sends N bytes back, WOTF takes
// N bytes. A frame with a parity error is dropped.
//
// Erased flash and data EEPROM read 0x00. Program memory is written only
// after the PUKR key pair (0x56, 0xAE), data EEPROM and option bytes only
// after the DUKR pair (0xAE, 0x56); SRST locks both again. FLASH_CR2 (with
// its complement in NCR2 on the S parts) chooses the block operation of the
// next WOTF: 0x10 fast block program (bits can only be set), 0x20 block
// erase, 0x40 word program (the four bytes of one word), 0x81 option-block
// program; without one every memory byte is
// written as given, and the option bytes take nothing. Each operation takes time and then sets EOP (IAPSR bit 2), which a
// read clears. Read-out protection (OPT0 0xAA on the S parts; anything but
// 0xAA on the L parts) takes effect at SRST: memory then reads 0x00 and takes
// no writes, and an option write that lifts it erases flash and EEPROM.
#include <algorithm>
#include <array>
#include <optional>
#include <vector>

#include "sim/debug_wire_chip.h"

namespace fennick::sim {
namespace {

constexpr std::uint32_t kOptionBase = 0x4800, kOptionBytes = 128;
constexpr std::uint32_t kFlashBase = 0x8000, kCsr = 0x7F80;
constexpr std::uint8_t kIapsrEop = 0x04, kIapsrDul = 0x08, kIapsrPul = 0x02, kIapsrWrPgDis = 0x01;
constexpr std::uint64_t kBlockUs = 3000;
constexpr int kEntryPulses = 8;
// Supply range and absolute maximum: the S parts run from 2.95 V to 5.5 V,
// the L parts from 1.8 V to 3.6 V and are damaged above 4.0 V.
constexpr int kVddMinS = 2950, kVddDamageS = 6000;
constexpr int kVddMinL = 1800, kVddDamageL = 4000;

struct Stm8Row {
    const char* name;
    std::uint32_t flash;
    std::uint32_t eeprom;
    std::uint32_t eepromBase;
    std::uint32_t block;
    bool lineL;                           // L-series register map and read-out-protection sense
    int swimPin, rstPin, vccPin, gndPin;  // socket pins
    int packagePins;
};

// Socket pins as the adapters of the 20-pin and 48-pin packages lead them.
constexpr Stm8Row kRows[] = {
    {"STM8S103F3", 8192, 640, 0x4000, 64, false, 22, 18, 23, 21, 20},
    {"STM8S103F2", 4096, 640, 0x4000, 64, false, 22, 18, 23, 21, 20},
    {"STM8L152C6", 32768, 1024, 0x1000, 128, true, 6, 1, 10, 9, 48},
};

struct Regs {
    std::uint32_t cr2, ncr2, pukr, dukr, iapsr;
};
constexpr Regs kRegsS{0x505B, 0x505C, 0x5062, 0x5064, 0x505F};
constexpr Regs kRegsL{0x5051, 0, 0x5052, 0x5053, 0x5054};

class Stm8 : public ChipModel, public DebugWireChip {
public:
    explicit Stm8(const Stm8Row& row)
        : row_(row), regs_(row.lineL ? kRegsL : kRegsS), array_(row.flash + row.eeprom + kOptionBytes, 0) {
        std::uint8_t* opt = Option();
        if (row_.lineL) {
            opt[0] = 0xAA;
        } else {
            for (int i = 1; i + 1 < 15; i += 2) opt[i + 1] = 0xFF;
        }
    }

    std::vector<std::uint8_t>& Array() override { return array_; }
    ProbePins Probe() const override {
        return {row_.packagePins, {row_.gndPin - 24 + row_.packagePins / 2}, {row_.vccPin - 24 + row_.packagePins / 2}};
    }

    void PinsChanged(SocketPins& s) override {
        const int vdd = s.Millivolts(row_.vccPin);
        if (vdd > (row_.lineL ? kVddDamageL : kVddDamageS) && !damaged_) {
            damaged_ = true;
            s.Damage(row_.lineL ? "STM8L: VDD above 4.0 V" : "STM8S: VDD above 6.0 V");
        }
        const bool powered = s.Millivolts(row_.gndPin) == 0 && vdd >= (row_.lineL ? kVddMinL : kVddMinS);
        if (!powered) {
            if (on_) PowerLost();
            return;
        }
        on_ = true;
        const int rst = s.DrivenLevel(row_.rstPin);
        const int swim = s.DrivenLevel(row_.swimPin);
        if (!active_ && rst == 0 && swim != lastSwim_) {
            if (swim == 0 && lastSwim_ == 1) {
                fallUs_ = s.NowUs();
            } else if (swim == 1 && lastSwim_ == 0 && fallUs_) {
                EntryPulse(fallUs_, s.NowUs() - fallUs_);
            }
        }
        lastSwim_ = swim;
    }

    int WireSlot(SocketPins& s, std::span<const int> routed, int hostBit) override {
        if (!Reaches(s, routed)) return hostBit;
        bits_ = (bits_ << 1) | static_cast<std::uint32_t>(hostBit);
        ++count_;
        if (expect_ == Expect::Command && count_ == 5) {
            const std::uint32_t cmd = (bits_ >> 1) & 7;
            const bool ok = (bits_ >> 4) == 0 && Parity(cmd) == (bits_ & 1);
            ClearBits();
            if (ok) StartCommand(s, cmd);
        } else if (expect_ != Expect::Command && count_ == 10) {
            const auto byte = static_cast<std::uint8_t>((bits_ >> 1) & 0xFF);
            const bool ok = (bits_ >> 9) == 0 && Parity(byte) == (bits_ & 1);
            ClearBits();
            if (ok)
                Byte(s, byte);
            else
                expect_ = Expect::Command;
        }
        return hostBit;
    }

    int WireRecvByte(SocketPins& s, std::span<const int> routed) override {
        if (!Reaches(s, routed) || out_.empty()) return -1;
        const int b = out_.front();
        out_.erase(out_.begin());
        return b;
    }

private:
    enum class Expect { Command, Count, Address, Data };
    enum class Cmd { None, Read, Write };

    static std::uint32_t Parity(std::uint32_t v) {
        std::uint32_t p = 0;
        for (; v; v >>= 1) p ^= v & 1;
        return p;
    }
    void ClearBits() {
        bits_ = 0;
        count_ = 0;
    }

    // The entry train: four pulses at 1 kHz, then four at 2 kHz (half a
    // period low each), checked on the last eight low pulses.
    void EntryPulse(std::uint64_t fallUs, std::uint64_t lowUs) {
        train_[trainN_ % kEntryPulses] = {fallUs, lowUs};
        ++trainN_;
        if (trainN_ < kEntryPulses) return;
        auto near = [](std::uint64_t v, std::uint64_t want) { return v * 100 >= want * 85 && v * 100 <= want * 115; };
        for (int i = 0; i < kEntryPulses; ++i) {
            const Pulse& p = train_[(trainN_ + static_cast<std::size_t>(i)) % kEntryPulses];
            const std::uint64_t period = i < 4 ? 1000 : 500;
            if (!near(p.lowUs, period / 2)) return;
            if (i != 0 && i != 4) {
                const Pulse& q = train_[(trainN_ + static_cast<std::size_t>(i) - 1) % kEntryPulses];
                if (!near(p.fallUs - q.fallUs, period)) return;
            }
        }
        active_ = true;
        Reset();
    }

    bool Reaches(SocketPins& s, std::span<const int> routed) const {
        if (!on_ || !active_ || s.SocketFaults().emptySocket) return false;
        return std::find(routed.begin(), routed.end(), row_.swimPin) != routed.end();
    }

    void PowerLost() {
        on_ = active_ = false;
        trainN_ = 0;
        fallUs_ = 0;
        lastSwim_ = -1;
        out_.clear();
        expect_ = Expect::Command;
        ClearBits();
    }

    // SRST: a system reset under the debug link; option bytes take effect.
    void Reset() {
        const std::uint8_t opt0 = Option()[0];
        rop_ = row_.lineL ? opt0 != 0xAA : opt0 == 0xAA;
        pul_ = dul_ = false;
        pukr_ = dukr_ = 0;
        cr2_ = 0;
        ncr2_ = 0xFF;
        eopAt_.reset();
        wrPgDis_ = false;
        expect_ = Expect::Command;
        ClearBits();
    }

    void StartCommand(SocketPins&, std::uint32_t cmd) {
        if (cmd == 0) {
            Reset();
            return;
        }
        if (cmd != 1 && cmd != 2) return;
        cmd_ = cmd == 1 ? Cmd::Read : Cmd::Write;
        expect_ = Expect::Count;
        addrBytes_ = 0;
        address_ = 0;
        data_.clear();
    }

    void Byte(SocketPins& s, std::uint8_t b) {
        switch (expect_) {
            case Expect::Count:
                n_ = b;
                expect_ = Expect::Address;
                return;
            case Expect::Address:
                address_ = (address_ << 8) | b;
                if (++addrBytes_ < 3) return;
                if (cmd_ == Cmd::Read) {
                    for (std::uint32_t i = 0; i < n_; ++i) out_.push_back(ReadByte(s, address_ + i));
                    expect_ = Expect::Command;
                } else {
                    expect_ = n_ ? Expect::Data : Expect::Command;
                }
                return;
            case Expect::Data:
                data_.push_back(b);
                if (data_.size() < n_) return;
                Write(s);
                expect_ = Expect::Command;
                return;
            case Expect::Command:
                return;
        }
    }

    std::uint8_t* Option() { return array_.data() + row_.flash + row_.eeprom; }

    // The byte of a memory cell, or null outside the memories.
    std::uint8_t* Cell(std::uint32_t a) {
        if (a >= kFlashBase && a < kFlashBase + row_.flash) return &array_[a - kFlashBase];
        if (a >= row_.eepromBase && a < row_.eepromBase + row_.eeprom) return &array_[row_.flash + a - row_.eepromBase];
        if (a >= kOptionBase && a < kOptionBase + kOptionBytes) return Option() + (a - kOptionBase);
        return nullptr;
    }
    bool IsFlash(std::uint32_t a) const { return a >= kFlashBase && a < kFlashBase + row_.flash; }
    bool IsOption(std::uint32_t a) const { return a >= kOptionBase && a < kOptionBase + kOptionBytes; }

    std::uint8_t ReadByte(SocketPins& s, std::uint32_t a) {
        if (a == kCsr) return csr_;
        if (a == regs_.iapsr) {
            std::uint8_t v = static_cast<std::uint8_t>((pul_ ? kIapsrPul : 0) | (dul_ ? kIapsrDul : 0));
            if (wrPgDis_) v |= kIapsrWrPgDis;
            if (eopAt_ && s.NowUs() >= *eopAt_) {
                v |= kIapsrEop;
                eopAt_.reset();  // cleared by the read
            }
            wrPgDis_ = false;
            return v;
        }
        if (a == regs_.cr2) return cr2_;
        if (regs_.ncr2 && a == regs_.ncr2) return ncr2_;
        std::uint8_t* c = Cell(a);
        if (!c) return 0;
        if (rop_ && !IsOption(a)) return 0;
        return *c;
    }

    void Write(SocketPins& s) {
        const std::uint32_t a = address_;
        if (Cell(a)) return WriteMemory(s, a);
        // Registers take the bytes one after the other.
        for (std::size_t i = 0; i < data_.size(); ++i) WriteRegister(a + static_cast<std::uint32_t>(i), data_[i]);
    }

    void WriteRegister(std::uint32_t a, std::uint8_t v) {
        if (a == kCsr) {
            csr_ = v;
        } else if (a == regs_.cr2) {
            cr2_ = v;
        } else if (regs_.ncr2 && a == regs_.ncr2) {
            ncr2_ = v;
        } else if (a == regs_.pukr) {
            if (pukr_ == 0 && v == 0x56)
                pukr_ = 1;
            else if (pukr_ == 1 && v == 0xAE)
                pul_ = true, pukr_ = 2;
            else
                pukr_ = 3;  // a wrong key locks until the next reset
        } else if (a == regs_.dukr) {
            if (dukr_ == 0 && v == 0xAE)
                dukr_ = 1;
            else if (dukr_ == 1 && v == 0x56)
                dul_ = true, dukr_ = 2;
            else
                dukr_ = 3;
        }
    }

    // The block operation that CR2 asks for; 0 none.
    int Mode() const {
        const bool valid = row_.lineL || ncr2_ == static_cast<std::uint8_t>(~cr2_);
        if (!valid) return 0;
        return cr2_;
    }

    void WriteMemory(SocketPins& s, std::uint32_t a) {
        const int mode = Mode();
        cr2_ = 0;
        ncr2_ = 0xFF;
        const bool unlocked = IsFlash(a) ? pul_ : dul_;
        const bool option = IsOption(a);
        if (!unlocked || (rop_ && !option) || (option && mode != 0x81)) {
            wrPgDis_ = true;
            return;
        }
        if (mode == 0x20) {
            const std::uint32_t first = a - (a - (IsFlash(a) ? kFlashBase : row_.eepromBase)) % row_.block;
            for (std::uint32_t i = 0; i < row_.block; ++i)
                if (std::uint8_t* c = Cell(first + i)) *c = 0;
        } else if (mode == 0x40) {
            // Word programming takes the four bytes of one word only.
            for (std::uint32_t at = a; at < a + data_.size() && (at & ~3u) == (a & ~3u); ++at)
                if (std::uint8_t* c = Cell(at)) *c = data_[at - a];
        } else {
            for (std::size_t i = 0; i < data_.size(); ++i) {
                std::uint8_t* c = Cell(a + static_cast<std::uint32_t>(i));
                if (!c) continue;
                *c = mode == 0x10 ? static_cast<std::uint8_t>(*c | data_[i]) : data_[i];
            }
            if (option) OptionsWritten();
        }
        eopAt_ = s.NowUs() + kBlockUs;
    }

    // Lifting read-out protection erases the memories first.
    void OptionsWritten() {
        const std::uint8_t opt0 = Option()[0];
        const bool protect = row_.lineL ? opt0 != 0xAA : opt0 == 0xAA;
        if (rop_ && !protect) std::fill(array_.begin(), array_.begin() + row_.flash + row_.eeprom, 0);
    }

    Stm8Row row_;
    Regs regs_;
    std::vector<std::uint8_t> array_;
    bool damaged_ = false, on_ = false, active_ = false;
    struct Pulse {
        std::uint64_t fallUs, lowUs;
    };
    std::array<Pulse, kEntryPulses> train_{};
    std::size_t trainN_ = 0;
    std::uint64_t fallUs_ = 0;
    int lastSwim_ = -1;
    std::uint32_t bits_ = 0;
    int count_ = 0;
    Expect expect_ = Expect::Command;
    Cmd cmd_ = Cmd::None;
    std::uint32_t n_ = 0, address_ = 0;
    int addrBytes_ = 0;
    std::vector<std::uint8_t> data_;
    std::vector<int> out_;
    bool rop_ = false, pul_ = false, dul_ = false, wrPgDis_ = false;
    int pukr_ = 0, dukr_ = 0;
    std::uint8_t cr2_ = 0, ncr2_ = 0xFF, csr_ = 0;
    std::optional<std::uint64_t> eopAt_;
};

struct Registrars {
    Registrars() {
        for (const Stm8Row& r : kRows) RegisterChipModel(r.name, [&r] { return std::make_unique<Stm8>(r); });
    }
};
const Registrars kRegistrars;

}  // namespace
}  // namespace fennick::sim
