// PSoC (CY8C2xxxx) and CY7C6 USB microcontrollers on their in-system serial
// programming pins, SCLK and SDATA. The host clocks 22-bit words in on the
// rising edge of SCLK, most significant bit first:
//   110 aaaaaaaa dddddddd 111   write register a
//   100 aaaaaaaa dddddddd 111   write RAM a
//   101 aaaaaaaa Z dddddddd Z1  read RAM a (the chip drives the eight bits)
//   111 aaaaaaaa Z dddddddd Z1  read register a
// The chip changes SDATA after the falling edge, so a host may sample after
// the falling edge or while SCLK is high. Programming mode is entered only by
// the word 1100101000000000000000 as the first one after power-up (XRES
// low); until then the chip takes no word. Writing 12h to register FFh runs
// the firmware function in register F0h (A) when RAM F8h/F9h hold the keys
// 3Ah/03h, with the block number in RAM FAh and the 64-byte buffer at RAM
// 80h-BFh: 1 read block into the buffer, 2 write block from it, 3 erase
// block, 4 protect (two bits a block, four blocks a byte), 5 erase all
// (flash and protection), 6 table read (table 0: the silicon ID into F8h and
// F9h), 7 checksum of the first FAh blocks (0: 256) into F9h (high) and F8h,
// 8 and 9 calibration. While a function runs the chip drives SDATA high, then
// low until the host drives the line again. A protected block neither reads
// (the buffer keeps what it held) nor takes a write; the checksum still covers
// it. Erased flash reads 0x00. The CY7C6 parts answer 17h when register FFh
// is read in programming mode.
#include <algorithm>
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "sim/chip_model.h"

namespace fennick::sim {
namespace {

constexpr int kBlock = 64;
constexpr std::uint32_t kEntryWord = 0b1100101000000000000000;
constexpr std::uint8_t kKey1 = 0x3A, kKey2 = 0x03, kExecute = 0x12;
constexpr std::uint8_t kRegA = 0xF0, kRegExec = 0xFF;
constexpr std::uint8_t kRamKey1 = 0xF8, kRamKey2 = 0xF9, kRamBlock = 0xFA, kRamBuffer = 0x80;
constexpr std::uint8_t kUsbEntryAnswer = 0x17;
constexpr std::uint64_t kBootUs = 50, kQuickUs = 1500, kWriteUs = 10000, kEraseUs = 20000;

// Socket pins of one package: SCLK, SDATA and XRES (0: none). Supply on the
// last package pin, ground on the middle one.
struct Layout {
    int pins;
    int sclk, sdata, xres;
};

struct IsspPart {
    const char* name;
    std::uint32_t flash;
    std::uint16_t siliconId;
    bool usbKind;
    int vddMin, vddDamage;  // mV
    std::array<Layout, 2> layouts;
    int layoutCount;
};

// PSoC: 3.0 V to 5.25 V, absolute maximum 6.0 V. CY7C638xx: 4.0 V to 5.5 V,
// absolute maximum 6.0 V.
constexpr IsspPart kParts[] = {
    {"CY8C27443", 16384, 0x000B, false, 3000, 6000, {{{28, 23, 25, 29}}}, 1},
    {"CY8C24423A", 4096, 0x0034, false, 3000, 6000, {{{28, 23, 25, 29}}}, 1},
    {"CY8C21512", 8192, 0x0840, false, 3000, 6000, {{{28, 23, 25, 29}}}, 1},
    {"CY8C24794", 16384, 0x001D, false, 3000, 6000, {{{28, 23, 25, 29}}}, 1},
    {"CY8C27143", 16384, 0x0009, false, 3000, 6000, {{{8, 23, 25, 0}}}, 1},
    {"CY7C63803", 8192, 0x0046, true, 4000, 6000, {{{16, 25, 26, 0}}}, 1},
    {"CY7C63813", 8192, 0x0047, true, 4000, 6000, {{{24, 32, 33, 0}, {28, 25, 26, 0}}}, 2},
    {"CY7C63823", 8192, 0x0048, true, 4000, 6000, {{{24, 32, 33, 0}, {28, 25, 26, 0}}}, 2},
    // Stand-ins for record 515's groups that no part here is tied to (groups
    // 1 and 2 expect ID bytes 47h and 48h, which no part of those IDs has in
    // the 16-pin SOIC); one row per group, its ID byte the record's, the size
    // our own.
    {"CY515-16P-S1", 8192, 0x0047, true, 4000, 6000, {{{16, 25, 26, 0}}}, 1},
    {"CY515-16P-S2", 8192, 0x0048, true, 4000, 6000, {{{16, 25, 26, 0}}}, 1},
    {"CY515-16P-S3", 8192, 0x005B, true, 4000, 6000, {{{16, 25, 26, 0}}}, 1},
    {"CY515-16P-S4", 8192, 0x0041, true, 4000, 6000, {{{16, 25, 26, 0}}}, 1},
    {"CY515-16P-S6", 8192, 0x0043, true, 4000, 6000, {{{16, 25, 26, 0}}}, 1},
    {"CY515-16P-S9", 8192, 0x004A, true, 4000, 6000, {{{16, 25, 26, 0}}}, 1},
    {"CY515-16P-S10", 8192, 0x004B, true, 4000, 6000, {{{16, 25, 26, 0}}}, 1},
    {"CY515-16P-S11", 8192, 0x004C, true, 4000, 6000, {{{16, 25, 26, 0}}}, 1},
    {"CY515-16P-S12", 8192, 0x004D, true, 4000, 6000, {{{16, 25, 26, 0}}}, 1},
    {"CY515-16P-S13", 8192, 0x005C, true, 4000, 6000, {{{16, 25, 26, 0}}}, 1},
    {"CY515-16P-S14", 8192, 0x005D, true, 4000, 6000, {{{16, 25, 26, 0}}}, 1},
};

class IsspTarget : public ChipModel {
public:
    explicit IsspTarget(const IsspPart& part) : part_(part), flash_(part.flash, 0), protect_(part.flash / kBlock, 0) {}

    std::vector<std::uint8_t>& Array() override { return flash_; }
    ProbePins Probe() const override {
        const Layout& l = part_.layouts[0];
        return {l.pins, {l.pins / 2}, {l.pins}};
    }

    void PinsChanged(SocketPins& s) override {
        const Layout* l = Powered(s);
        if (!l) {
            if (on_) PowerLost(s);
            return;
        }
        l_ = l;
        const int vdd = s.Millivolts(VddPin(*l));
        if (vdd > part_.vddDamage && !damaged_) {
            damaged_ = true;
            s.Damage(std::string(part_.name) + ": VDD above its absolute maximum");
        }
        if (vdd < part_.vddMin || (l->xres && s.DrivenLevel(l->xres) == 1)) {
            if (on_) PowerLost(s);
            return;
        }
        if (!on_) PowerOn(s);
        if ((state_ == State::Busy || state_ == State::Boot) && s.NowUs() >= busyUntil_) state_ = State::Ready;
        const int sclk = s.DrivenLevel(l->sclk) == 1 ? 1 : 0;
        if (sclk != lastSclk_) {
            lastSclk_ = sclk;
            if (sclk)
                Rise(s);
            else
                Fall();
        }
        Output(s);
    }

private:
    enum class State { Boot, Idle, Frame, Busy, Ready };

    static int VddPin(const Layout& l) { return SocketPinOf(l.pins, l.pins); }
    static int VssPin(const Layout& l) { return SocketPinOf(l.pins / 2, l.pins); }

    const Layout* Powered(SocketPins& s) const {
        for (int i = 0; i < part_.layoutCount; ++i) {
            const Layout& l = part_.layouts[static_cast<std::size_t>(i)];
            if (s.Millivolts(VddPin(l)) > 0 && s.Millivolts(VssPin(l)) == 0) return &l;
        }
        return nullptr;
    }

    void PowerOn(SocketPins& s) {
        on_ = true;
        inMode_ = false;
        firstWord_ = true;
        state_ = State::Boot;
        busyUntil_ = s.NowUs() + kBootUs;
        lastSclk_ = 0;
        // RAM content at power-up is undefined; the model starts it at FFh.
        ram_.fill(0xFF);
        regs_.fill(0);
    }

    void PowerLost(SocketPins& s) {
        on_ = false;
        if (l_) s.Drive(l_->sdata, -1);
    }

    int HostBit(SocketPins& s) const { return s.DrivenLevel(l_->sdata); }

    void Rise(SocketPins& s) {
        const int bit = HostBit(s);
        if (state_ == State::Busy || state_ == State::Boot) return;
        if (state_ == State::Ready) {
            if (bit < 0) return;
            state_ = State::Idle;
        }
        if (state_ == State::Idle) {
            if (bit != 1) return;
            state_ = State::Frame;
            word_ = 1;
            count_ = 1;
            return;
        }
        word_ = (word_ << 1) | static_cast<std::uint32_t>(bit == 1 ? 1 : 0);
        ++count_;
        if (count_ == 11) PrepareRead();
        if (count_ == 22) {
            state_ = State::Idle;
            outBit_ = -1;
            Word(s, word_);
        }
    }

    void Fall() {
        if (state_ != State::Frame || !reading_) return;
        if (count_ >= 13 && count_ <= 20)
            outBit_ = (readValue_ >> (20 - count_)) & 1;
        else if (count_ >= 21)
            outBit_ = -1;
    }

    void PrepareRead() {
        const std::uint32_t op = word_ >> 8;
        const auto addr = static_cast<std::uint8_t>(word_ & 0xFF);
        reading_ = inMode_ && (op == 0b101 || op == 0b111);
        if (!reading_) return;
        if (op == 0b101)
            readValue_ = ram_[addr];
        else
            readValue_ = part_.usbKind && addr == kRegExec ? kUsbEntryAnswer : regs_[addr];
    }

    void Output(SocketPins& s) {
        int level = -1;
        if (state_ == State::Busy || state_ == State::Boot) level = 1;
        if (state_ == State::Ready) level = 0;
        if (state_ == State::Frame && reading_) level = outBit_;
        s.Drive(l_->sdata, level);
    }

    void Word(SocketPins& s, std::uint32_t w) {
        const bool first = firstWord_;
        firstWord_ = false;
        reading_ = false;
        if (w == kEntryWord && first) {
            inMode_ = true;
            return;
        }
        if (!inMode_ || (w & 7) != 7) return;
        const std::uint32_t op = w >> 19;
        const auto addr = static_cast<std::uint8_t>((w >> 11) & 0xFF);
        const auto data = static_cast<std::uint8_t>((w >> 3) & 0xFF);
        if (op == 0b100) ram_[addr] = data;
        if (op == 0b110) {
            regs_[addr] = data;
            if (addr == kRegExec && data == kExecute) Firmware(s);
        }
    }

    std::uint8_t FlashByte(std::uint32_t a, const Faults& f) const {
        std::uint8_t v = flash_[a];
        if (f.stuckBitMask && a == f.stuckBitAddr) v |= f.stuckBitMask;
        return v;
    }

    void Busy(SocketPins& s, std::uint64_t us, std::int64_t arrayAddr = -1) {
        const Faults& f = s.SocketFaults();
        const bool stuck =
            f.chipNeverReady || (arrayAddr >= 0 && f.chipNeverReadyFrom >= 0 && arrayAddr >= f.chipNeverReadyFrom);
        state_ = State::Busy;
        busyUntil_ = stuck ? ~std::uint64_t{0} : s.NowUs() + us;
    }

    void Firmware(SocketPins& s) {
        const Faults& f = s.SocketFaults();
        const std::uint32_t blocks = part_.flash / kBlock;
        const std::uint32_t block = ram_[kRamBlock];
        const bool keys = ram_[kRamKey1] == kKey1 && ram_[kRamKey2] == kKey2;
        const bool inFlash = block < blocks;
        if (!keys) return Busy(s, kQuickUs);
        switch (regs_[kRegA]) {
            case 1:  // read block
                if (inFlash && !protect_[block])
                    for (int i = 0; i < kBlock; ++i)
                        ram_[kRamBuffer + i] = FlashByte(block * kBlock + static_cast<std::uint32_t>(i), f);
                return Busy(s, kQuickUs);
            case 2:  // write block
                if (inFlash && !protect_[block])
                    std::copy_n(ram_.begin() + kRamBuffer, kBlock, flash_.begin() + block * kBlock);
                return Busy(s, kWriteUs, static_cast<std::int64_t>(block) * kBlock);
            case 3:  // erase block
                if (inFlash && !protect_[block]) std::fill_n(flash_.begin() + block * kBlock, kBlock, 0);
                return Busy(s, kWriteUs);
            case 4:  // protect: bits 1-0 of byte i for block 4i, bits 3-2 for 4i+1, ...
                for (std::uint32_t b = 0; b < blocks; ++b)
                    protect_[b] |= static_cast<std::uint8_t>((ram_[kRamBuffer + b / 4] >> (2 * (b % 4))) & 3);
                return Busy(s, kWriteUs);
            case 5:  // erase all
                std::fill(flash_.begin(), flash_.end(), 0);
                std::fill(protect_.begin(), protect_.end(), 0);
                return Busy(s, kEraseUs);
            case 6:  // table read
                if (block == 0) {
                    const std::uint16_t id = f.wrongId ? part_.siliconId ^ 0x5A : part_.siliconId;
                    ram_[0xF8] = static_cast<std::uint8_t>(id >> 8);
                    ram_[0xF9] = static_cast<std::uint8_t>(id);
                } else {
                    std::fill(ram_.begin() + 0xF8, ram_.end(), 0);
                }
                return Busy(s, kQuickUs);
            case 7: {  // checksum
                const std::uint32_t n = std::min<std::uint32_t>(block == 0 ? 256 : block, blocks);
                std::uint32_t sum = 0;
                for (std::uint32_t a = 0; a < n * kBlock; ++a) sum += FlashByte(a, f);
                ram_[0xF8] = static_cast<std::uint8_t>(sum);
                ram_[0xF9] = static_cast<std::uint8_t>(sum >> 8);
                return Busy(s, kQuickUs);
            }
            default:
                return Busy(s, kQuickUs);
        }
    }

    const IsspPart& part_;
    std::vector<std::uint8_t> flash_;
    std::vector<std::uint8_t> protect_;  // two bits a block; any set bit protects it
    std::array<std::uint8_t, 256> ram_{};
    std::array<std::uint8_t, 256> regs_{};
    const Layout* l_ = nullptr;
    bool on_ = false, damaged_ = false, inMode_ = false, firstWord_ = true, reading_ = false;
    State state_ = State::Idle;
    std::uint64_t busyUntil_ = 0;
    int lastSclk_ = 0, count_ = 0, outBit_ = -1;
    std::uint32_t word_ = 0, readValue_ = 0;
};

struct Registrar {
    Registrar() {
        for (const IsspPart& p : kParts) RegisterChipModel(p.name, [&p] { return std::make_unique<IsspTarget>(p); });
    }
};
const Registrar kRegistrar;

}  // namespace
}  // namespace fennick::sim
