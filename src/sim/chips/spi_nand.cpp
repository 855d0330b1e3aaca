// Serial NAND flash in an 8-pin package (CS 1, SO 2, WP 3, GND 4, SI 5, SCK 6,
// HOLD 7, VCC 8): pages of 2048 data and 64 or 128 spare bytes, 64 pages a
// block.
// The array is read and programmed through two page registers: 0x13 loads a
// page into the data register and the cache; 0x31 moves the data register
// into the cache and loads the next page, 0x3F moves the last one; reads
// (0x03, 0x0B, 0x3B, 0x6B, 0xBB, 0xEB) give the cache from a column on.
// Program load (0x02, 0x32) fills the cache with 0xFF and then the bytes
// given, 0x84 and 0x34 change bytes only; 0x10 programs the cache into a page
// (only clearing bits), 0xD8 erases a block. Both need write enable (0x06).
// Features: 0xA0 protection, 0xB0 configuration, 0xC0 status (bit 0 busy,
// 1 write enabled, 2 erase failed, 3 program failed). A bad block carries 0x00
// in the first spare byte of its first page and fails program and erase:
// the blocks so marked when the chip is powered up are its factory-bad
// blocks (a program or erase of one is recorded as damage).
// Part differences are rows: the spare size; two planes, whose cache the
// plane bit of the column (bit 12) selects, an odd block being in plane 1;
// a quad-enable bit of the configuration without which the four-line
// commands do nothing; the block protection at power-up; further feature
// registers (10h, 60h, 70h, E0h) that keep what is written.
// Busy times pass on the virtual clock.
#include <algorithm>
#include <array>

#include "sim/chip_model.h"
#include "sim/serial_chip.h"

namespace fennick::sim {
namespace {

constexpr int kPinCount = 8, kCs = 1, kGnd = 4, kSck = 6, kVcc = 8;
constexpr int kMinMv = 2700, kMaxMv = 3600, kDamageMv = 4100;
constexpr std::uint32_t kData = 2048, kMaxSpare = 128, kMaxPageBytes = kData + kMaxSpare, kPagesPerBlock = 64;
constexpr std::uint32_t kColumnMask = 0x0FFF, kPlaneBit = 0x1000;
constexpr std::uint8_t kBusy = 0x01, kWel = 0x02, kEraseFail = 0x04, kProgramFail = 0x08;
constexpr std::uint64_t kReadUs = 25, kProgramUs = 250, kEraseUs = 2000;

int Sock(int pin) { return SocketPinOf(pin, kPinCount); }

struct NandRow {
    std::uint32_t blocks;
    std::array<std::uint8_t, 3> id;
    std::uint32_t spare = 64;
    bool twoPlanes = false;
    std::uint8_t quadEnable = 0;  // configuration bit the x4 commands need, 0 none
    std::uint8_t protectAtPowerUp = 0x00;
    std::uint8_t configAtPowerUp = 0x18;
};

class SpiNand : public ChipModel, public SerialChip {
public:
    explicit SpiNand(const NandRow& row)
        : row_(row),
          pageBytes_(kData + row.spare),
          array_(static_cast<std::size_t>(row.blocks) * kPagesPerBlock * (kData + row.spare), 0xFF) {
        for (auto& c : cache_) c.fill(0xFF);
        dataReg_.fill(0xFF);
        protection_ = row.protectAtPowerUp;
        config_ = row.configAtPowerUp;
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
            protection_ = row_.protectAtPowerUp;
            config_ = row_.configAtPowerUp;
            FindFactoryBad();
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
    bool FactoryBad(std::uint32_t block) const {
        return std::find(factoryBad_.begin(), factoryBad_.end(), block) != factoryBad_.end();
    }
    void FindFactoryBad() {
        factoryBad_.clear();
        for (std::uint32_t b = 0; b < row_.blocks; ++b)
            if (array_[PageAt(b * kPagesPerBlock) + kData] != 0xFF) factoryBad_.push_back(b);
    }
    std::size_t PageAt(std::uint32_t row) const {
        return static_cast<std::size_t>(row % (row_.blocks * kPagesPerBlock)) * pageBytes_;
    }
    // The cache a column addresses: with two planes the plane bit chooses.
    std::array<std::uint8_t, kMaxPageBytes>& CacheOf(std::uint32_t column) {
        return cache_[row_.twoPlanes && (column & kPlaneBit) ? 1 : 0];
    }
    std::array<std::uint8_t, kMaxPageBytes>& CacheOfRow(std::uint32_t row) {
        return cache_[row_.twoPlanes ? (row / kPagesPerBlock) & 1 : 0];
    }
    bool QuadCommand(std::uint8_t cmd) const { return cmd == 0x6B || cmd == 0xEB || cmd == 0x32 || cmd == 0x34; }
    bool Refused(std::uint8_t cmd) const { return row_.quadEnable && QuadCommand(cmd) && !(config_ & row_.quadEnable); }
    void Load(SocketPins& s, std::array<std::uint8_t, kMaxPageBytes>& reg, std::uint32_t row) {
        std::copy_n(array_.begin() + static_cast<std::ptrdiff_t>(PageAt(row)), pageBytes_, reg.begin());
        if (BadBlock(row / kPagesPerBlock, s) && row % kPagesPerBlock == 0) reg[kData] = 0x00;
        const auto& f = s.SocketFaults();
        const std::size_t base = PageAt(row);
        if (f.stuckBitMask && f.stuckBitAddr >= base && f.stuckBitAddr < base + pageBytes_)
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
                if (i < lead || Refused(cmd)) return 0xFF;
                const std::uint32_t column = Arg(1, 2);
                const std::size_t at = (column & kColumnMask) + (i - lead);
                return at < pageBytes_ ? CacheOf(column)[at] : 0xFF;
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
            default: {
                const auto it = std::find_if(extra_.begin(), extra_.end(),
                                             [address](const auto& f) { return f.first == address; });
                return it == extra_.end() ? 0x00 : it->second;
            }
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
                if (bytes_.size() >= 3 && IsExtraFeature(bytes_[1])) SetExtra(bytes_[1], bytes_[2]);
                break;
            case 0x13:
                if (bytes_.size() < 4) break;
                row_Addr_ = Arg(1, 3);
                Load(s, dataReg_, row_Addr_);
                CacheOfRow(row_Addr_) = dataReg_;
                busyUntil_ = s.NowUs() + kReadUs;
                break;
            case 0x31:
                CacheOfRow(row_Addr_) = dataReg_;
                Load(s, dataReg_, ++row_Addr_);
                busyUntil_ = s.NowUs() + kReadUs;
                break;
            case 0x3F:
                CacheOfRow(row_Addr_) = dataReg_;
                busyUntil_ = s.NowUs() + kReadUs;
                break;
            case 0x02:
            case 0x32:
            case 0x84:
            case 0x34: {
                if (!(status_ & kWel) || bytes_.size() < 3 || Refused(cmd)) break;
                const std::uint32_t column = Arg(1, 2);
                auto& cache = CacheOf(column);
                if (cmd == 0x02 || cmd == 0x32) cache.fill(0xFF);
                const std::uint32_t from = column & kColumnMask;
                for (std::size_t k = 3; k < bytes_.size() && from + (k - 3) < pageBytes_; ++k)
                    cache[from + (k - 3)] = bytes_[k];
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
        const std::uint32_t block = row / kPagesPerBlock;
        if (FactoryBad(block)) s.Damage("SPI NAND: program of factory-bad block " + std::to_string(block));
        if (Protected() || BadBlock(block, s) || FactoryBad(block)) {
            status_ |= kProgramFail;
            return;
        }
        const std::size_t base = PageAt(row);
        const auto& cache = CacheOfRow(row);
        for (std::size_t k = 0; k < pageBytes_; ++k) array_[base + k] &= cache[k];
    }

    void Erase(SocketPins& s, std::uint32_t block) {
        if (!(status_ & kWel)) return;
        status_ &= static_cast<std::uint8_t>(~(kWel | kEraseFail));
        busyUntil_ = s.NowUs() + kEraseUs;
        if (FactoryBad(block)) s.Damage("SPI NAND: erase of factory-bad block " + std::to_string(block));
        if (Protected() || BadBlock(block, s) || FactoryBad(block) || block >= row_.blocks) {
            status_ |= kEraseFail;
            return;
        }
        const std::size_t base = PageAt(block * kPagesPerBlock);
        std::fill_n(array_.begin() + static_cast<std::ptrdiff_t>(base), kPagesPerBlock * pageBytes_, 0xFF);
    }

    static bool IsExtraFeature(std::uint8_t a) { return a == 0x10 || a == 0x60 || a == 0x70 || a == 0xE0; }
    void SetExtra(std::uint8_t address, std::uint8_t value) {
        for (auto& f : extra_)
            if (f.first == address) {
                f.second = value;
                return;
            }
        extra_.emplace_back(address, value);
    }

    NandRow row_;
    std::size_t pageBytes_;
    std::vector<std::uint8_t> array_;
    std::array<std::array<std::uint8_t, kMaxPageBytes>, 2> cache_{};
    std::array<std::uint8_t, kMaxPageBytes> dataReg_{};
    std::vector<std::uint32_t> factoryBad_;
    std::vector<std::pair<std::uint8_t, std::uint8_t>> extra_;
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
// 128 spare bytes a page, no on-chip ECC; the quad-enable bit is bit 0 of
// the configuration, and every block is locked at power-up.
const ChipModelRegistrar kMX35LF1G24AD("MX35LF1G24AD", [] {
    return std::make_unique<SpiNand>(NandRow{1024, {0xC2, 0x14, 0x03}, 128, false, 0x01, 0x38, 0x00});
});
// Two planes of 512 blocks, locked at power-up.
const ChipModelRegistrar kMT29F1G01("MT29F1G01AAADD", [] {
    return std::make_unique<SpiNand>(NandRow{1024, {0x2C, 0x12, 0x2C}, 64, true, 0x00, 0x38, 0x00});
});

}  // namespace
}  // namespace fennick::sim
