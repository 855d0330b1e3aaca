// Serial NAND flash in an 8-pin package (CS 1, SO 2, WP 3, GND 4, SI 5, SCK 6,
// HOLD 7, VCC 8): pages of 2048 data and 64 spare bytes, 64 pages a block.
// The array is read and programmed through two page registers: 0x13 loads a
// page into the data register and the cache; 0x31 moves the data register
// into the cache and loads the next page, 0x3F moves the last one; reads
// (0x03, 0x0B, 0x3B, 0x6B, 0xBB, 0xEB) give the cache from a column on.
// Program load (0x02, 0x32) fills the cache with 0xFF and then the bytes
// given, 0x84 and 0x34 change bytes only; 0x10 programs the cache into a page
// (only clearing bits), 0xD8 erases a block. Both need write enable (0x06).
// Features: 0xA0 protection, 0xB0 configuration, 0xC0 status (bit 0 busy,
// 1 write enabled, 2 erase failed, 3 program failed). A bad block carries 0x00
// in the first spare byte of its first page and fails program and erase.
// Busy times pass on the virtual clock.
#include <algorithm>
#include <array>

#include "sim/chip_model.h"
#include "sim/serial_chip.h"

namespace fennick::sim {
namespace {

constexpr int kPinCount = 8, kCs = 1, kGnd = 4, kSck = 6, kVcc = 8;
constexpr int kMinMv = 2700, kMaxMv = 3600, kDamageMv = 4100;
constexpr std::uint32_t kData = 2048, kSpare = 64, kPageBytes = kData + kSpare, kPagesPerBlock = 64;
constexpr std::uint8_t kBusy = 0x01, kWel = 0x02, kEraseFail = 0x04, kProgramFail = 0x08;
constexpr std::uint64_t kReadUs = 25, kProgramUs = 250, kEraseUs = 2000;

int Sock(int pin) { return SocketPinOf(pin, kPinCount); }

struct NandRow {
    std::uint32_t blocks;
    std::array<std::uint8_t, 3> id;
};

class SpiNand : public ChipModel, public SerialChip {
public:
    explicit SpiNand(const NandRow& row)
        : row_(row), array_(static_cast<std::size_t>(row.blocks) * kPagesPerBlock * kPageBytes, 0xFF) {
        cache_.fill(0xFF);
        dataReg_.fill(0xFF);
    }

    std::vector<std::uint8_t>& Array() override { return array_; }
    ProbePins Probe() const override { return {kPinCount, {kGnd}, {kVcc}}; }

    void PinsChanged(SocketPins& s) override {
        const int vcc = s.Millivolts(Sock(kVcc));
        if (vcc > kDamageMv && !damaged_) {
            damaged_ = true;
            s.Damage("SPI NAND: VCC above its limit");
        }
        const bool now = Powered(s);
        if (now && !powered_) {
            status_ = 0;
            busyUntil_ = 0;
        }
        if (!now) selected_ = false;
        powered_ = now;
    }

    void Select(SocketPins& s, const SerialWiring& w) override {
        selected_ =
            powered_ && Powered(s) && w.cs == Sock(kCs) && w.sck == Sock(kSck) && s.SocketFaults().openPin != w.cs;
        socket_ = &s;
        bytes_.clear();
        out_ = 0;
    }

    std::uint8_t Clock(SocketPins& s, std::uint8_t out, int) override {
        if (!selected_) return 0xFF;
        const std::size_t i = bytes_.size();
        bytes_.push_back(out);
        if (i == 0) return 0xFF;
        return Output(s, i);
    }

    void Deselect(SocketPins& s) override {
        if (selected_ && !bytes_.empty()) Execute(s);
        selected_ = false;
    }

private:
    bool Powered(SocketPins& s) const {
        const int vcc = s.Millivolts(Sock(kVcc));
        return s.Millivolts(Sock(kGnd)) == 0 && vcc >= kMinMv && vcc <= kMaxMv;
    }
    bool Busy(SocketPins& s) const { return s.SocketFaults().chipNeverReady || s.NowUs() < busyUntil_; }
    std::uint8_t Status(SocketPins& s) const { return static_cast<std::uint8_t>(status_ | (Busy(s) ? kBusy : 0)); }
    std::uint32_t Arg(std::size_t from, std::size_t n) const {
        std::uint32_t v = 0;
        for (std::size_t k = 0; k < n && from + k < bytes_.size(); ++k) v = (v << 8) | bytes_[from + k];
        return v;
    }
    bool BadBlock(std::uint32_t block, SocketPins& s) const {
        return static_cast<int>(block) == s.SocketFaults().badBlock;
    }
    std::size_t PageAt(std::uint32_t row) const {
        return static_cast<std::size_t>(row % (row_.blocks * kPagesPerBlock)) * kPageBytes;
    }
    void Load(SocketPins& s, std::array<std::uint8_t, kPageBytes>& reg, std::uint32_t row) {
        std::copy_n(array_.begin() + static_cast<std::ptrdiff_t>(PageAt(row)), kPageBytes, reg.begin());
        if (BadBlock(row / kPagesPerBlock, s) && row % kPagesPerBlock == 0) reg[kData] = 0x00;
        const auto& f = s.SocketFaults();
        const std::size_t base = PageAt(row);
        if (f.stuckBitMask && f.stuckBitAddr >= base && f.stuckBitAddr < base + kPageBytes)
            reg[f.stuckBitAddr - base] |= f.stuckBitMask;
    }

    // Byte i of the frame as the chip drives it (i >= 1).
    std::uint8_t Output(SocketPins& s, std::size_t i) {
        const std::uint8_t cmd = bytes_[0];
        switch (cmd) {
            case 0x9F:  // one dummy byte, then the identifier
                return i >= 2 ? row_.id[(i - 2) % 3] : 0xFF;
            case 0x0F:  // feature address, then its value again and again
                if (i < 2) return 0xFF;
                return Feature(s, bytes_[1]);
            case 0x03:
            case 0x0B:
            case 0x3B:
            case 0x6B:
            case 0xBB:
            case 0xEB: {
                // Two column bytes and the dummy clocks (as bytes of the data
                // lines: 0x3B two, 0x6B four, 0xEB two), then the cache.
                const std::size_t dummy = cmd == 0x3B || cmd == 0xEB ? 2 : cmd == 0x6B ? 4 : 1;
                const std::size_t lead = 3 + dummy;
                if (i < lead) return 0xFF;
                const std::size_t at = Arg(1, 2) + (i - lead);
                return at < kPageBytes ? cache_[at] : 0xFF;
            }
            default:
                return 0xFF;
        }
    }

    std::uint8_t Feature(SocketPins& s, std::uint8_t address) const {
        switch (address) {
            case 0xA0:
                return protection_;
            case 0xB0:
                return config_;
            case 0xC0:
                return Status(s);
            default:
                return 0x00;
        }
    }

    void Execute(SocketPins& s) {
        const std::uint8_t cmd = bytes_[0];
        const bool busy = Busy(s);
        if (busy && cmd != 0x0F) return;  // only the status answers while busy
        switch (cmd) {
            case 0xFF:
                status_ = 0;
                break;
            case 0x06:
                status_ |= kWel;
                break;
            case 0x04:
                status_ &= static_cast<std::uint8_t>(~kWel);
                break;
            case 0x1F:
                if (bytes_.size() >= 3 && bytes_[1] == 0xA0) protection_ = bytes_[2];
                if (bytes_.size() >= 3 && bytes_[1] == 0xB0) config_ = bytes_[2];
                break;
            case 0x13:
                if (bytes_.size() < 4) break;
                row_Addr_ = Arg(1, 3);
                Load(s, dataReg_, row_Addr_);
                cache_ = dataReg_;
                busyUntil_ = s.NowUs() + kReadUs;
                break;
            case 0x31:
                cache_ = dataReg_;
                Load(s, dataReg_, ++row_Addr_);
                busyUntil_ = s.NowUs() + kReadUs;
                break;
            case 0x3F:
                cache_ = dataReg_;
                busyUntil_ = s.NowUs() + kReadUs;
                break;
            case 0x02:
            case 0x32:
            case 0x84:
            case 0x34: {
                if (!(status_ & kWel) || bytes_.size() < 3) break;
                if (cmd == 0x02 || cmd == 0x32) cache_.fill(0xFF);
                const std::uint32_t column = Arg(1, 2);
                for (std::size_t k = 3; k < bytes_.size() && column + (k - 3) < kPageBytes; ++k)
                    cache_[column + (k - 3)] = bytes_[k];
                break;
            }
            case 0x10:
                if (bytes_.size() >= 4) Program(s, Arg(1, 3));
                break;
            case 0xD8:
                if (bytes_.size() >= 4) Erase(s, Arg(1, 3) / kPagesPerBlock);
                break;
            default:
                break;
        }
    }

    bool Protected() const { return (protection_ & 0x7C) != 0; }

    void Program(SocketPins& s, std::uint32_t row) {
        if (!(status_ & kWel)) return;
        status_ &= static_cast<std::uint8_t>(~(kWel | kProgramFail));
        busyUntil_ = s.NowUs() + kProgramUs;
        if (Protected() || BadBlock(row / kPagesPerBlock, s)) {
            status_ |= kProgramFail;
            return;
        }
        const std::size_t base = PageAt(row);
        for (std::size_t k = 0; k < kPageBytes; ++k) array_[base + k] &= cache_[k];
    }

    void Erase(SocketPins& s, std::uint32_t block) {
        if (!(status_ & kWel)) return;
        status_ &= static_cast<std::uint8_t>(~(kWel | kEraseFail));
        busyUntil_ = s.NowUs() + kEraseUs;
        if (Protected() || BadBlock(block, s) || block >= row_.blocks) {
            status_ |= kEraseFail;
            return;
        }
        const std::size_t base = PageAt(block * kPagesPerBlock);
        std::fill_n(array_.begin() + static_cast<std::ptrdiff_t>(base), kPagesPerBlock * kPageBytes, 0xFF);
    }

    NandRow row_;
    std::vector<std::uint8_t> array_;
    std::array<std::uint8_t, kPageBytes> cache_{}, dataReg_{};
    std::vector<std::uint8_t> bytes_;
    SocketPins* socket_ = nullptr;
    std::size_t out_ = 0;
    std::uint32_t row_Addr_ = 0;
    std::uint8_t status_ = 0, protection_ = 0x00, config_ = 0x18;
    std::uint64_t busyUntil_ = 0;
    bool powered_ = false, selected_ = false, damaged_ = false;
};

// Identifiers from the maker's data sheet (maker, device, size code).
const ChipModelRegistrar kW25N512("W25N512GV", [] {
    return std::make_unique<SpiNand>(NandRow{512, {0xEF, 0xAA, 0x20}});
});
const ChipModelRegistrar kW25N01("W25N01GV", [] {
    return std::make_unique<SpiNand>(NandRow{1024, {0xEF, 0xAA, 0x21}});
});

}  // namespace
}  // namespace fennick::sim
