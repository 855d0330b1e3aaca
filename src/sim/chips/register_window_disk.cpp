// Flash disks that hide a NAND array behind a window of 16-bit registers,
// on their adapter: A1..A12 on socket pins 23..17 and 8..4 (A0 on pin 1 is
// not decoded), D0..D15 on 29, 32, 34, 36, 39, 41, 43, 46, 30, 33, 35, 37,
// 40, 42, 45, 47, WE# 10, OE# 28, CE# 26, RESET# 9, VCC 12, ground 13.
//
// With CE# low a rising edge of WE# writes the register at the address
// lines, and OE# low reads one; each falling edge of OE# on the data window
// takes the next word. The registers (our own definition; the wire
// description gives the ones the programmer uses):
// - 1000h the identifier: 0040h on the first generation; 0200h on the
//   second once 100Ch = 0505h, 1072h = FAFAh and 101Ah = 1000h were written
//   (0100h before);
// - 1004h a scratch register; 1006h the mode, bit 0 read as 1 in the normal
//   mode 1Dh (first generation);
// - 1024h a NAND command, 1026h an address byte (column, then two row bytes),
//   1028h the data window, 1020h bit 6 ready, 102Ch bit 0 the last program or
//   erase failed; the other registers take any value.
// The NAND: 1024 blocks of 32 pages of 528 words (512 and 16 spare); 00h
// and 50h point at the main or the spare area, 80h ... 10h programs (bits
// only cleared), 60h ... D0h erases a block, 70h the status, 90h the
// identifier (ECh, 75h), FFh a reset. VCC 2.7 to 3.6 V; above 4.0 V the
// part is damaged.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "sim/chip_model.h"

namespace fennick::sim {
namespace {

constexpr std::array<int, 12> kAddr{23, 22, 21, 20, 19, 18, 17, 8, 7, 6, 5, 4};  // A1..A12
constexpr std::array<int, 16> kData{29, 32, 34, 36, 39, 41, 43, 46, 30, 33, 35, 37, 40, 42, 45, 47};
constexpr int kWe = 10, kOe = 28, kCe = 26, kReset = 9, kVcc = 12, kGnd = 13;
constexpr int kVccMinMv = 2700, kVccMaxMv = 4000;

constexpr std::uint32_t kBlocks = 1024, kPagesPerBlock = 32, kPageWords = 528, kMainWords = 512;
constexpr std::uint32_t kBlockWords = kPagesPerBlock * kPageWords;
constexpr std::uint64_t kReadUs = 10, kProgramUs = 200, kEraseUs = 2000;
constexpr std::uint16_t kNandMaker = 0xEC, kNandDevice = 0x75;

class RegisterWindowDisk : public ChipModel {
public:
    explicit RegisterWindowDisk(int generation)
        : gen_(generation), array_(static_cast<std::size_t>(kBlocks) * kBlockWords * 2, 0xFF) {}

    std::vector<std::uint8_t>& Array() override { return array_; }
    ProbePins Probe() const override { return {48, {kGnd}, {kVcc}}; }

    void PinsChanged(SocketPins& s) override {
        const int vcc = s.Millivolts(kVcc);
        if (vcc > kVccMaxMv && !damaged_) {
            damaged_ = true;
            s.Damage("register-window flash disk: VCC above 4.0 V");
        }
        const bool powered = s.Millivolts(kGnd) == 0 && vcc >= kVccMinMv;
        if (!powered || Level(s, kReset) == 0) {
            *this = RegisterWindowDisk(gen_, std::move(array_), damaged_);
            Release(s);
            return;
        }
        if (busyUntil_ && s.NowUs() >= busyUntil_ && !s.SocketFaults().chipNeverReady) busyUntil_ = 0;
        const int ce = Level(s, kCe), we = Level(s, kWe), oe = Level(s, kOe);
        const std::uint32_t reg = Register(s);
        if (ce == 0 && we == 1 && lastWe_ == 0) Write(s, reg, DataIn(s));
        if (ce == 0 && oe == 0 && lastOe_ == 1) out_ = Read(s, reg);
        lastWe_ = we, lastOe_ = oe;
        if (ce != 0 || oe != 0) return Release(s);
        for (std::size_t i = 0; i < kData.size(); ++i) s.Drive(kData[i], (out_ >> i) & 1);
    }

private:
    RegisterWindowDisk(int generation, std::vector<std::uint8_t>&& array, bool damaged)
        : gen_(generation), array_(std::move(array)), damaged_(damaged) {}

    static int Level(SocketPins& s, int pin) {
        const int l = s.DrivenLevel(pin);
        return l < 0 ? 1 : l;
    }
    static std::uint32_t Register(SocketPins& s) {
        std::uint32_t r = 0;
        for (std::size_t i = 0; i < kAddr.size(); ++i)
            if (Level(s, kAddr[i]) == 1) r |= 1u << (i + 1);
        return r;
    }
    static std::uint16_t DataIn(SocketPins& s) {
        std::uint16_t d = 0;
        for (std::size_t i = 0; i < kData.size(); ++i)
            if (s.DrivenLevel(kData[i]) == 1) d = static_cast<std::uint16_t>(d | 1u << i);
        return d;
    }
    void Release(SocketPins& s) {
        for (int d : kData) s.Drive(d, -1);
    }

    std::uint16_t Word(SocketPins& s, std::uint32_t g) const {
        auto v = static_cast<std::uint16_t>(array_[2 * static_cast<std::size_t>(g)] |
                                            array_[2 * static_cast<std::size_t>(g) + 1] << 8);
        const auto& f = s.SocketFaults();
        if (f.stuckBitMask && g % kBlockWords == f.stuckBitAddr % kBlockWords) v = static_cast<std::uint16_t>(v | f.stuckBitMask);
        return v;
    }
    std::uint32_t Cell(std::uint32_t offset) const { return row_ * kPageWords + (pointer_ + column_ + offset) % kPageWords; }
    void Busy(SocketPins& s, std::uint64_t us) {
        busyUntil_ = s.SocketFaults().chipNeverReady ? UINT64_MAX : s.NowUs() + us;
    }

    std::uint16_t Read(SocketPins& s, std::uint32_t reg) {
        switch (reg) {
            case 0x1000:
                if (gen_ == 1) return 0x0040;
                return unlocked_ == 7 ? 0x0200 : 0x0100;
            case 0x1004:
                return scratch_;
            case 0x1006:
                return gen_ == 1 && mode_ == 0x1D ? 1 : 0;
            case 0x1020:
                return busyUntil_ ? 0 : 0x40;
            case 0x102C:
                return failed_ ? 1 : 0;
            case 0x1028:
                if (busyUntil_) return 0;
                if (state_ == State::Id) return next_++ == 0 ? kNandMaker : kNandDevice;
                return row_ < kBlocks * kPagesPerBlock ? Word(s, Cell(next_++)) : 0xFFFF;
            default:
                return 0;
        }
    }

    void Write(SocketPins& s, std::uint32_t reg, std::uint16_t v) {
        switch (reg) {
            case 0x1004: scratch_ = v; return;
            case 0x1006: mode_ = v; return;
            case 0x100C: if (v == 0x0505) unlocked_ |= 1; return;
            case 0x1072: if (v == 0xFAFA) unlocked_ |= 2; return;
            case 0x101A: if (v == 0x1000) unlocked_ |= 4; return;
            case 0x1024: return Command(s, v & 0xFF);
            case 0x1026: return AddressByte(s, v & 0xFF);
            case 0x1028:
                if (state_ == State::Input) input_.push_back(v);
                return;
            default:
                return;  // the other registers take any value
        }
    }

    void Command(SocketPins& s, int c) {
        if (busyUntil_ && c != 0x70 && c != 0xFF) return;
        switch (c) {
            case 0x00: pointer_ = 0, state_ = State::ReadAddress, bytes_ = 0; break;
            case 0x50: pointer_ = kMainWords; break;
            case 0x80: state_ = State::Input, bytes_ = 0, input_.clear(); break;
            case 0x10: Program(s); break;
            case 0x60: state_ = State::EraseAddress, bytes_ = 0; break;
            case 0xD0: Erase(s); break;
            case 0x70: break;
            case 0x90: state_ = State::IdAddress; break;
            case 0xFF: state_ = State::Idle, pointer_ = 0, busyUntil_ = 0; break;
            default: failed_ = true; break;
        }
    }
    void AddressByte(SocketPins& s, int b) {
        if (state_ == State::IdAddress) {
            state_ = State::Id, next_ = 0;
            return;
        }
        const bool erase = state_ == State::EraseAddress;
        const int n = bytes_++;
        if (!erase && n == 0) column_ = static_cast<std::uint32_t>(b), row_ = 0;
        else if (n == (erase ? 0 : 1)) row_ = static_cast<std::uint32_t>(b);
        else if (n == (erase ? 1 : 2)) row_ |= static_cast<std::uint32_t>(b) << 8;
        if (state_ == State::ReadAddress && n == 2) {
            next_ = 0;
            Busy(s, kReadUs);
        }
    }
    void Program(SocketPins& s) {
        failed_ = state_ != State::Input || row_ >= kBlocks * kPagesPerBlock;
        if (!failed_)
            for (std::size_t i = 0; i < input_.size(); ++i) {
                const std::uint32_t g = Cell(static_cast<std::uint32_t>(i));
                array_[2 * g] = static_cast<std::uint8_t>(array_[2 * g] & input_[i]);
                array_[2 * g + 1] = static_cast<std::uint8_t>(array_[2 * g + 1] & (input_[i] >> 8));
            }
        state_ = State::Idle, pointer_ = 0, column_ = 0;
        Busy(s, kProgramUs);
    }
    void Erase(SocketPins& s) {
        failed_ = state_ != State::EraseAddress || row_ >= kBlocks * kPagesPerBlock;
        if (!failed_) {
            const std::size_t first = static_cast<std::size_t>(row_ / kPagesPerBlock) * kBlockWords * 2;
            std::fill(array_.begin() + static_cast<std::ptrdiff_t>(first),
                      array_.begin() + static_cast<std::ptrdiff_t>(first + kBlockWords * 2), 0xFF);
        }
        state_ = State::Idle;
        Busy(s, kEraseUs);
    }

    enum class State { Idle, ReadAddress, Input, EraseAddress, IdAddress, Id };

    int gen_;
    std::vector<std::uint8_t> array_;
    bool damaged_ = false;
    int lastWe_ = 1, lastOe_ = 1;
    std::uint16_t out_ = 0, scratch_ = 0, mode_ = 0;
    int unlocked_ = 0;
    State state_ = State::Idle;
    std::uint32_t pointer_ = 0, column_ = 0, row_ = 0, next_ = 0;
    int bytes_ = 0;
    std::vector<std::uint16_t> input_;
    bool failed_ = false;
    std::uint64_t busyUntil_ = 0;
};

const ChipModelRegistrar kFirst("FLASHDISK-G1", [] { return std::make_unique<RegisterWindowDisk>(1); });
const ChipModelRegistrar kSecond("FLASHDISK-G2", [] { return std::make_unique<RegisterWindowDisk>(2); });

}  // namespace
}  // namespace fennick::sim
