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
// written as given, and the option bytes take nothing. Each operation takes time and then sets EOP (IAPSR bit 2), which
// a read clears. Read-out protection (OPT0 0xAA on the S parts; anything but 0xAA on the L parts) takes effect at SRST:
// memory then reads 0x00 and takes no writes, and an option write that lifts it erases flash and EEPROM.
#include <algorithm>
#include <array>
#include <memory>
#include <vector>

#include "sim/chips/debug_port_target.h"

namespace fennick::sim {
namespace {

constexpr std::uint32_t kOptionBase = 0x4800, kOptionBytes = 128;
constexpr std::uint32_t kFlashBase = 0x8000, kCsr = 0x7F80;
constexpr std::uint8_t kIapsrEop = 0x04, kIapsrDul = 0x08, kIapsrPul = 0x02, kIapsrWrPgDis = 0x01;
constexpr std::uint8_t kModeFastBlock = 0x10, kModeBlockErase = 0x20, kModeWord = 0x40, kModeOption = 0x81;
constexpr std::uint8_t kOpt0Protect = 0xAA;
constexpr std::uint64_t kBlockUs = 3000;
constexpr int kEntryPulses = 8;
constexpr std::size_t kProgramKey = 0, kDataKey = 1;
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

DebugPortKind Stm8Kind(const Stm8Row& row) {
    const Regs& regs = row.lineL ? kRegsL : kRegsS;
    DebugPortKind k;
    k.power.supplyPin = row.vccPin;
    k.power.groundPin = row.gndPin;
    k.power.minMv = row.lineL ? kVddMinL : kVddMinS;
    k.power.damageMv = row.lineL ? kVddDamageL : kVddDamageS;
    k.power.damage = row.lineL ? "STM8L: VDD above 4.0 V" : "STM8S: VDD above 6.0 V";
    k.power.resetPin = row.rstPin;
    // Erased flash and data EEPROM read 0x00.
    k.regions = {{.start = kFlashBase, .size = row.flash, .image = 0, .blank = 0x00, .eraseBlock = row.block},
                 {.start = row.eepromBase,
                  .size = row.eeprom,
                  .image = row.flash,
                  .kind = DebugMemory::Eeprom,
                  .blank = 0x00,
                  .eraseBlock = row.block},
                 {.start = kOptionBase,
                  .size = kOptionBytes,
                  .image = row.flash + row.eeprom,
                  .kind = DebugMemory::Option,
                  .blank = 0x00,
                  .openWhenProtected = true}};
    k.imageSize = row.flash + row.eeprom + kOptionBytes;
    k.program = DebugProgram::Replace;
    // OPT0 0xAA protects an S part; an L part is protected unless it holds 0xAA.
    k.readLock = {.taken = DebugSecurity::Taken::Reset,
                  .at = kOptionBase,
                  .mask = 0xFF,
                  .open = kOpt0Protect,
                  .openUnlessEqual = !row.lineL,
                  .reads = 0x00};
    k.keys = {{.reg = regs.pukr, .keys = {0x56, 0xAE}, .count = 2, .policy = DebugKey::Policy::Once},
              {.reg = regs.dukr, .keys = {0xAE, 0x56}, .count = 2, .policy = DebugKey::Policy::Once}};
    const int ofs = 24 - row.packagePins / 2;
    k.probe = {row.packagePins, {row.gndPin - ofs}, {row.vccPin - ofs}};
    return k;
}

// The flash controller's registers: the key registers, CR2 with its
// complement choosing the block operation of the next write, IAPSR with
// the end-of-operation flag that a read clears.
class Stm8Target : public DebugPortTarget {
public:
    explicit Stm8Target(const Stm8Row& row)
        : DebugPortTarget(Stm8Kind(row)), row_(row), regs_(row.lineL ? kRegsL : kRegsS) {
        std::uint8_t* opt = Cell(kOptionBase);
        if (row_.lineL) {
            opt[0] = kOpt0Protect;
        } else {
            for (int i = 1; i + 1 < 15; i += 2) opt[i + 1] = 0xFF;
        }
    }

    // SRST: a system reset under the debug link; option bytes take effect.
    void DebugReset() override {
        DebugPortTarget::DebugReset();
        LockAll();
        cr2_ = 0;
        ncr2_ = 0xFF;
        eop_.Clear();
        wrPgDis_ = false;
    }

    std::uint8_t Read(SocketPins& s, std::uint32_t a) override {
        if (a == kCsr) return csr_;
        if (a == regs_.iapsr) {
            std::uint8_t v = static_cast<std::uint8_t>((Unlocked(kProgramKey) ? kIapsrPul : 0) |
                                                       (Unlocked(kDataKey) ? kIapsrDul : 0));
            if (wrPgDis_) v |= kIapsrWrPgDis;
            if (eop_.Done(s.NowUs())) {
                v |= kIapsrEop;
                eop_.Clear();  // cleared by the read
            }
            wrPgDis_ = false;
            return v;
        }
        if (a == regs_.cr2) return cr2_;
        if (regs_.ncr2 && a == regs_.ncr2) return ncr2_;
        return ReadMemory(a, nullptr);
    }

    void WriteBlock(SocketPins& s, std::uint32_t a, std::span<const std::uint8_t> bytes) override {
        if (Cell(a)) return WriteMemory(s, a, bytes);
        // Registers take the bytes one after the other.
        for (std::size_t i = 0; i < bytes.size(); ++i) WriteRegister(s, a + static_cast<std::uint32_t>(i), bytes[i]);
    }

    void WriteRegister(SocketPins& s, std::uint32_t a, std::uint8_t v) override {
        (void)s;
        if (a == kCsr) {
            csr_ = v;
        } else if (a == regs_.cr2) {
            cr2_ = v;
        } else if (regs_.ncr2 && a == regs_.ncr2) {
            ncr2_ = v;
        } else if (a == regs_.pukr) {
            Key(kProgramKey, v);  // a wrong key locks until the next reset
        } else if (a == regs_.dukr) {
            Key(kDataKey, v);
        }
    }

private:
    // The block operation that CR2 asks for; 0 none.
    int Mode() const {
        const bool valid = row_.lineL || ncr2_ == static_cast<std::uint8_t>(~cr2_);
        if (!valid) return 0;
        return cr2_;
    }

    void WriteMemory(SocketPins& s, std::uint32_t a, std::span<const std::uint8_t> data) {
        const int mode = Mode();
        cr2_ = 0;
        ncr2_ = 0xFF;
        const bool unlocked = Is(a, DebugMemory::Flash) ? Unlocked(kProgramKey) : Unlocked(kDataKey);
        const bool option = Is(a, DebugMemory::Option);
        if (!unlocked || (ReadProtected() && !option) || (option && mode != kModeOption)) {
            wrPgDis_ = true;
            return;
        }
        if (mode == kModeBlockErase) {
            EraseBlockAt(a);
        } else if (mode == kModeWord) {
            // Word programming takes the four bytes of one word only.
            for (std::uint32_t at = a; at < a + data.size() && (at & ~3u) == (a & ~3u); ++at)
                ProgramCell(at, data[at - a], nullptr);
        } else {
            for (std::size_t i = 0; i < data.size(); ++i)
                ProgramCell(a + static_cast<std::uint32_t>(i), data[i], nullptr,
                            mode == kModeFastBlock ? DebugProgram::SetBits : DebugProgram::Replace);
            if (option) OptionsWritten();
        }
        eop_.Start(s.NowUs(), kBlockUs);
    }

    // Lifting read-out protection erases the memories first.
    void OptionsWritten() {
        if (ReadProtected() && !Protects(kind_.readLock)) EraseAll({DebugMemory::Flash, DebugMemory::Eeprom});
    }

    Stm8Row row_;
    Regs regs_;
    bool wrPgDis_ = false;
    std::uint8_t cr2_ = 0, ncr2_ = 0xFF, csr_ = 0;
    DebugTimer eop_;
};

// SWIM: the entry train on the debug pin under reset (four pulses at
// 1 kHz, then four at 2 kHz), then frames of a command (a 0 start bit,
// three command bits, a parity bit) or a byte (a 0 start bit, eight data
// bits, even parity). ROTF and WOTF carry a count and a 24-bit address.
class SwimDecoder : public DebugBitDecoder {
public:
    explicit SwimDecoder(const Stm8Row& row) : row_(row) {}

    void Unpowered(SocketPins& s, DebugPortTarget& t, bool wasPowered) override {
        (void)s;
        (void)t;
        if (!wasPowered) return;
        active_ = false;
        trainN_ = 0;
        fallUs_ = 0;
        lastSwim_ = -1;
        out_.clear();
        expect_ = Expect::Command;
        ClearBits();
    }

    void Pins(SocketPins& s, DebugPortTarget& t, bool cameUp) override {
        (void)cameUp;
        const int rst = t.ResetLevel(s);
        const int swim = s.DrivenLevel(row_.swimPin);
        if (!active_ && rst == 0 && swim != lastSwim_) {
            if (swim == 0 && lastSwim_ == 1) {
                fallUs_ = s.NowUs();
            } else if (swim == 1 && lastSwim_ == 0 && fallUs_) {
                EntryPulse(t, fallUs_, s.NowUs() - fallUs_);
            }
        }
        lastSwim_ = swim;
    }

    int Slot(SocketPins& s, DebugPortTarget& t, std::span<const int> routed, int hostBit) override {
        if (!Reaches(s, routed)) return hostBit;
        bits_ = (bits_ << 1) | static_cast<std::uint32_t>(hostBit);
        ++count_;
        if (expect_ == Expect::Command && count_ == 5) {
            const std::uint32_t cmd = (bits_ >> 1) & 7;
            const bool ok = (bits_ >> 4) == 0 && Parity(cmd) == (bits_ & 1);
            ClearBits();
            if (ok) StartCommand(t, cmd);
        } else if (expect_ != Expect::Command && count_ == 10) {
            const auto byte = static_cast<std::uint8_t>((bits_ >> 1) & 0xFF);
            const bool ok = (bits_ >> 9) == 0 && Parity(byte) == (bits_ & 1);
            ClearBits();
            if (ok)
                Byte(s, t, byte);
            else
                expect_ = Expect::Command;  // a frame with a parity error is dropped
        }
        return hostBit;
    }

    int RecvByte(SocketPins& s, DebugPortTarget& t, std::span<const int> routed) override {
        (void)t;
        if (!Reaches(s, routed) || out_.empty()) return -1;
        const int b = out_.front();
        out_.erase(out_.begin());
        return b;
    }

private:
    enum class Expect { Command, Count, Address, Data };
    enum class Cmd { None, Read, Write };
    static constexpr std::uint32_t kSrst = 0, kRotf = 1, kWotf = 2;

    static std::uint32_t Parity(std::uint32_t v) {
        std::uint32_t p = 0;
        for (; v; v >>= 1) p ^= v & 1;
        return p;
    }
    void ClearBits() {
        bits_ = 0;
        count_ = 0;
    }

    // The entry train, checked on the last eight low pulses (half a period
    // low each).
    void EntryPulse(DebugPortTarget& t, std::uint64_t fallUs, std::uint64_t lowUs) {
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
        Reset(t);
    }

    bool Reaches(SocketPins& s, std::span<const int> routed) const {
        if (!active_ || s.SocketFaults().emptySocket) return false;
        return std::find(routed.begin(), routed.end(), row_.swimPin) != routed.end();
    }

    void Reset(DebugPortTarget& t) {
        t.DebugReset();
        expect_ = Expect::Command;
        ClearBits();
    }

    void StartCommand(DebugPortTarget& t, std::uint32_t cmd) {
        if (cmd == kSrst) {
            Reset(t);
            return;
        }
        if (cmd != kRotf && cmd != kWotf) return;
        cmd_ = cmd == kRotf ? Cmd::Read : Cmd::Write;
        expect_ = Expect::Count;
        addrBytes_ = 0;
        address_ = 0;
        data_.clear();
    }

    void Byte(SocketPins& s, DebugPortTarget& t, std::uint8_t b) {
        switch (expect_) {
            case Expect::Count:
                n_ = b;
                expect_ = Expect::Address;
                return;
            case Expect::Address:
                address_ = (address_ << 8) | b;
                if (++addrBytes_ < 3) return;
                if (cmd_ == Cmd::Read) {
                    for (std::uint32_t i = 0; i < n_; ++i) out_.push_back(t.Read(s, address_ + i));
                    expect_ = Expect::Command;
                } else {
                    expect_ = n_ ? Expect::Data : Expect::Command;
                }
                return;
            case Expect::Data:
                data_.push_back(b);
                if (data_.size() < n_) return;
                t.WriteBlock(s, address_, data_);
                expect_ = Expect::Command;
                return;
            case Expect::Command:
                return;
        }
    }

    Stm8Row row_;
    bool active_ = false;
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
};

std::unique_ptr<ChipModel> MakeStm8(const Stm8Row& row) {
    return std::make_unique<DebugPortChip>(std::make_unique<Stm8Target>(row), std::make_unique<SwimDecoder>(row));
}

struct Registrars {
    Registrars() {
        for (const Stm8Row& r : kRows) RegisterChipModel(r.name, [&r] { return MakeStm8(r); });
    }
};
const Registrars kRegistrars;

}  // namespace
}  // namespace fennick::sim
