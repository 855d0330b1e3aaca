// EPROM-cell EPLDs with a mode latch: after power-on and a first rise of
// the programming pin to 10 V, a rising mode strobe with program strobe and
// output enable low latches the mode pins. Mode 12 programs (a program strobe
// low time with the programming pin inside the chip's window writes the
// zeros on the data pins: cells only go from 1 to 0) and reads; mode 13
// reads. A cell shows on the data pins while output enable is low. Every
// address is a cell of the chip's width, erased to all ones (an ultraviolet
// erase, which no programmer gives); the identity and security words sit in
// the array among the cells. A chip with a 0 under the security mask of any
// security word reads 0 in every other cell.
//
// The chips are made-up parts that go with the synthetic cell lists: their
// pins follow the programming adapters, their identity words what the
// algorithms check.
#include <array>
#include <string>
#include <vector>

#include "sim/chip_model.h"

namespace fennick::sim {
namespace {

constexpr int kVccMinMv = 4'000, kVccMaxMv = 5'750, kVccHarmMv = 6'500;
constexpr int kVppHarmMv = 14'000, kEnableMv = 9'500;
constexpr int kModeProgram = 12, kModeRead = 13;
constexpr std::uint32_t kHighPage = 0x10000;

struct Cell {
    std::uint16_t address, value;
};

struct EpldChipRow {
    const char* name;
    int addressBits, dataBits;
    std::array<int, 16> address;
    std::array<int, 12> data;
    std::array<int, 4> mode;
    int vpp, pgm, oe, ms;
    std::array<int, 2> vcc, gnd;  // socket pins
    int vppMinMv, vppMaxMv;       // the programming window
    std::array<Cell, 12> identity;  // {0, 0} ends
    std::array<std::uint16_t, 4> security;
    std::uint16_t securityMask;
    int probePins;  // 44: the PLCC44 seated two pins down; 48: the adapter's socket pins
};

// clang-format off
// Record 250 in PLCC44, 14 address bits (mode pins 6, 9, 4, 5).
constexpr EpldChipRow kEpld250k0{"EPLD250-0", 14, 8,
    {31, 32, 35, 36, 37, 38, 39, 40, 10, 11, 13, 14, 15, 16}, {20, 21, 22, 19, 24, 26, 27, 28}, {6, 9, 4, 5},
    43, 30, 44, 46, {23, 25}, {7, 29}, 11'800, 12'800,
    {{{0x463, 0xFC}, {0x4E3, 0xFC}, {0x462, 0xF4}, {0x4E2, 0xF4}, {0x464, 0xFE}, {0x4E4, 0xFE}, {0x468, 0xF0},
      {0x4E8, 0xF0}}},
    {0x5E2, 0x5E8, 0xBE2, 0xBE8}, 0x00F, 44};
// Record 250 on the PLCC84 adapter: 15 address bits (kinds 1 and 2) and 16
// address bits with 12-bit cells (kind 3).
constexpr EpldChipRow kEpld250k1{"EPLD250-1", 15, 8,
    {20, 19, 18, 17, 16, 15, 14, 13, 12, 11, 10, 9, 8, 7, 6}, {21, 22, 23, 25, 26, 27, 28, 29}, {37, 38, 39, 40},
    1, 35, 36, 34, {43, 45}, {24, 42}, 11'800, 12'800,
    {{{0x463, 0xF3}, {0x4E3, 0xF3}, {0x462, 0xD3}, {0x4E2, 0xD3}, {0x464, 0xF3}, {0x4E4, 0xF3}, {0x468, 0xC3},
      {0x4E8, 0xC3}}},
    {0x5E2, 0x5E8, 0xA62, 0xA68}, 0x03C, 48};
constexpr EpldChipRow kEpld250k2{"EPLD250-2", 15, 8,
    {20, 19, 18, 17, 16, 15, 14, 13, 12, 11, 10, 9, 8, 7, 6}, {21, 22, 23, 25, 26, 27, 28, 29}, {37, 38, 39, 40},
    1, 35, 36, 34, {43, 45}, {24, 42}, 11'800, 12'800,
    {{{0x463, 0xF3}, {0x4E3, 0xF3}, {0x462, 0xD3}, {0x4E2, 0xD3}, {0x464, 0xC7}, {0x4E4, 0xC7}, {0x468, 0xC7},
      {0x4E8, 0xC7}}},
    {0x5E2, 0x5E8, 0xA62, 0xA68}, 0x0FC, 48};
constexpr EpldChipRow kEpld250k3{"EPLD250-3", 16, 12,
    {20, 19, 18, 17, 16, 15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5},
    {21, 22, 23, 25, 26, 27, 28, 29, 30, 31, 32, 33}, {37, 38, 39, 40},
    1, 35, 36, 34, {43, 45}, {24, 42}, 11'800, 12'800,
    {{{0x463, 0xFF3}, {0x4E3, 0xFF3}, {0x462, 0xFD3}, {0x4E2, 0xFD3}, {0x464, 0xFC3}, {0x4E4, 0xFC3}, {0x468, 0xFC7},
      {0x4E8, 0xFC7}}},
    {0x5E2, 0x5E8, 0xA62, 0xA68}, 0xFFC, 48};
// Record 251 in PLCC44: 14 address bits, a read strobe for output enable.
constexpr EpldChipRow kEpld251{"EPLD251", 14, 8,
    {46, 45, 44, 43, 42, 40, 28, 23, 22, 21, 20, 18, 17, 16}, {39, 38, 35, 33, 32, 30, 29, 27}, {7, 8, 10, 15},
    3, 5, 6, 34, {12, 36}, {14, 26}, 11'400, 12'400,
    {{{0x462, 0xF4}, {0x463, 0xFC}, {0x464, 0xF9}, {0x468, 0xF0}}},
    {0x5EB, 0, 0, 0}, 0x001, 44};
// clang-format on

class ModeLatchedEpld : public ChipModel {
public:
    explicit ModeLatchedEpld(const EpldChipRow& row)
        : row_(row), array_(row.dataBits > 8 ? 2 * kHighPage : std::size_t{1} << row.addressBits, 0xFF) {
        for (const Cell& c : row_.identity)
            if (c.address || c.value) Store(c.address, c.value);
    }
    std::vector<std::uint8_t>& Array() override { return array_; }
    ProbePins Probe() const override {
        ProbePins p;
        p.pinCount = row_.probePins;
        const int shift = row_.probePins == 44 ? 2 : 0;
        for (int pin : row_.gnd) p.ground.push_back(pin - shift);
        for (int pin : row_.vcc) p.supply.push_back(pin - shift);
        return p;
    }

    void PinsChanged(SocketPins& s) override {
        bool powered = true;
        for (int p : row_.vcc) {
            const int mv = s.Millivolts(p);
            if (mv > kVccHarmMv && !harmed_) Harm(s, "supply above the chip's limit on pin " + std::to_string(p));
            if (mv < kVccMinMv || mv > kVccMaxMv) powered = false;
        }
        for (int p : row_.gnd)
            if (s.Millivolts(p) != 0 && !s.GroundSwitched(p)) powered = false;
        const int vpp = s.Millivolts(row_.vpp);
        if (vpp > kVppHarmMv && !harmed_) Harm(s, "programming supply above the chip's limit");
        if (!powered) {
            on_ = enabled_ = false;
            mode_ = maxVpp_ = 0;
            Release(s);
            return;
        }
        if (!on_) {
            on_ = true;
            pgm_ = ms_ = 1;
        }
        if (vpp >= kEnableMv) enabled_ = true;
        const auto level = [&s](int pin) { return pin != 0 && s.DrivenLevel(pin) == 1 ? 1 : 0; };
        const int pgm = level(row_.pgm), oe = level(row_.oe), ms = level(row_.ms);
        if (ms && !ms_ && !pgm && !oe && enabled_) {
            int m = 0;
            for (int i = 0; i < 4; ++i) m |= level(row_.mode[static_cast<std::size_t>(i)]) << i;
            mode_ = m;
            maxVpp_ = 0;
        }
        std::uint32_t address = 0;
        for (int i = 0; i < row_.addressBits; ++i) address |= static_cast<std::uint32_t>(level(row_.address[static_cast<std::size_t>(i)])) << i;
        if (mode_ == kModeProgram) {
            if (!pgm && pgm_) maxVpp_ = vpp;
            if (!pgm && vpp > maxVpp_) maxVpp_ = vpp;
            if (pgm && !pgm_ && maxVpp_ >= row_.vppMinMv && maxVpp_ <= row_.vppMaxMv) Program(s, address);
        }
        pgm_ = pgm;
        ms_ = ms;
        if ((mode_ == kModeProgram || mode_ == kModeRead) && !oe && pgm) {
            const std::uint32_t v = Shown(address);
            for (int i = 0; i < row_.dataBits; ++i) s.Drive(row_.data[static_cast<std::size_t>(i)], static_cast<int>((v >> i) & 1));
        } else {
            Release(s);
        }
    }

private:
    void Harm(SocketPins& s, const std::string& what) {
        harmed_ = true;
        s.Damage(what);
    }
    void Release(SocketPins& s) {
        for (int i = 0; i < row_.dataBits; ++i) s.Drive(row_.data[static_cast<std::size_t>(i)], -1);
    }
    std::uint32_t Load(std::uint32_t a) const {
        std::uint32_t v = array_[a];
        if (row_.dataBits > 8) v |= static_cast<std::uint32_t>(array_[kHighPage + a] & 0x0F) << 8;
        return v;
    }
    void Store(std::uint32_t a, std::uint32_t v) {
        array_[a] = static_cast<std::uint8_t>(v & 0xFF);
        if (row_.dataBits > 8) array_[kHighPage + a] = static_cast<std::uint8_t>(0xF0 | ((v >> 8) & 0x0F));
    }
    bool Secured() const {
        for (std::uint16_t a : row_.security)
            if (a && (Load(a) & row_.securityMask) != row_.securityMask) return true;
        return false;
    }
    bool IdentityCell(std::uint32_t a) const {
        for (const Cell& c : row_.identity)
            if ((c.address || c.value) && c.address == a) return true;
        for (std::uint16_t s : row_.security)
            if (s && s == a) return true;
        return false;
    }
    std::uint32_t Shown(std::uint32_t a) const {
        if (!IdentityCell(a) && Secured()) return 0;
        return Load(a);
    }
    // The data pins' zeros go in; a stuck bit stays 1.
    void Program(SocketPins& s, std::uint32_t a) {
        std::uint32_t data = 0;
        for (int i = 0; i < row_.dataBits; ++i) {
            const int pin = row_.data[static_cast<std::size_t>(i)];
            data |= static_cast<std::uint32_t>(s.DrivenLevel(pin) == 0 ? 0 : 1) << i;
        }
        Store(a, Load(a) & data);
        const Faults& f = s.SocketFaults();
        if (f.stuckBitMask && f.stuckBitAddr < array_.size())
            array_[f.stuckBitAddr] = static_cast<std::uint8_t>(array_[f.stuckBitAddr] | f.stuckBitMask);
    }

    const EpldChipRow& row_;
    std::vector<std::uint8_t> array_;
    bool on_ = false, enabled_ = false, harmed_ = false;
    int mode_ = 0, pgm_ = 1, ms_ = 1, maxVpp_ = 0;
};

const ChipModelRegistrar kEpld250k0Registrar("EPLD250-0", [] { return std::make_unique<ModeLatchedEpld>(kEpld250k0); });
const ChipModelRegistrar kEpld250k1Registrar("EPLD250-1", [] { return std::make_unique<ModeLatchedEpld>(kEpld250k1); });
const ChipModelRegistrar kEpld250k2Registrar("EPLD250-2", [] { return std::make_unique<ModeLatchedEpld>(kEpld250k2); });
const ChipModelRegistrar kEpld250k3Registrar("EPLD250-3", [] { return std::make_unique<ModeLatchedEpld>(kEpld250k3); });
const ChipModelRegistrar kEpld251Registrar("EPLD251", [] { return std::make_unique<ModeLatchedEpld>(kEpld251); });

}  // namespace
}  // namespace fennick::sim
