// Firmware-hub flash in its parallel programming mode (the mode pin IC high
// at power-up): the part has no chip enable and takes the address in two
// halves over its 11 address lines, the row on the falling edge of R/C# and
// the column (the bits from A11 up) on its rising edge; OE# low reads the
// latched address, a WE# pulse writes the data there. With IC low the part
// is in its firmware-hub mode, whose 4-bit cycles this model does not
// serve: it then stays off the parallel bus. RST# low resets it.
//
// Two command sets, as the parts' data sheets give them:
// - JEDEC (the SST kind): AAh at 5555h, 55h at 2AAAh, then A0h and the byte
//   to program it, 90h for the identifier (0 the maker, 1 the device), F0h
//   back to the array, 80h then AAh 55h and 10h (chip), 30h (4 KB sector)
//   or 50h (64 KB block) to erase. While busy, DQ7 reads the complement of
//   the data and DQ6 toggles. A part with a boot-block lockout takes 40h
//   as the sixth cycle of the erase sequence to lock its boot block for
//   good; in identifier mode address 2 then reads bit 0 set. A locked boot
//   block ignores program and erase, and a chip erase leaves it as it is.
// - Intel (the 82802 kind): 40h/10h then the byte, 20h then D0h at a block,
//   90h identifier, 70h status, 50h clear status, FFh array; RY/BY# is low
//   while busy, and programming and erasing need VPP above its lockout.
// Programming only clears bits; busy takes virtual time; VCC above the
// part's absolute maximum, and VPP above 13 V, are recorded as damage.
#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "sim/board.h"
#include "sim/chip_model.h"

namespace fennick::sim {
namespace {

enum class Commands { Jedec, Intel };

// Socket pins of one package; 0: no pin.
struct HubPinout {
    std::array<int, 11> addr;  // A0..A10
    std::array<int, 8> data;
    int oe, we, rst, ic, rc, ryBy, vpp, vcc, gnd;
};

// PLCC32 and TSOP40 on their adapters (the JEDEC kind has no RY/BY# or VPP;
// the Intel kind's TSOP40 takes VCC on 15).
constexpr HubPinout kPlccJedec{
    {20, 19, 18, 17, 16, 15, 14, 13, 12, 11, 38}, {21, 22, 23, 25, 26, 27, 28, 29}, 32, 31, 10, 37, 39, 0, 0, 33, 24};
constexpr HubPinout kTsopJedec{
    {28, 27, 26, 25, 24, 23, 22, 21, 20, 19, 11}, {29, 30, 31, 32, 36, 37, 38, 39}, 41, 42, 16, 6, 13, 0, 0, 14, 33};
constexpr HubPinout kPlccIntel{
    {20, 19, 18, 17, 16, 15, 14, 13, 12, 11, 38}, {21, 22, 23, 25, 26, 27, 28, 29}, 32, 31, 10, 37, 39, 30, 9, 33, 24};
constexpr HubPinout kTsopIntel{
    {28, 27, 26, 25, 24, 23, 22, 21, 20, 19, 11}, {29, 30, 31, 32, 36, 37, 38, 39}, 41, 42, 16, 6, 13, 40, 0, 15, 33};

struct BlockRun {
    int count;
    std::uint32_t bytes;
};

struct HubRow {
    const char* prefix;
    Commands commands;
    std::uint8_t mfg, dev;
    std::vector<BlockRun> blocks;  // erase blocks from address 0 up
    int vccMinMv, vccMaxMv;        // operating minimum, absolute maximum
    int vppLockoutMv;              // Intel kind: writes need VPP above it
    std::uint32_t programUs, sectorEraseUs, blockEraseUs, chipEraseUs;
    std::uint32_t bootBlockBytes = 0;  // JEDEC kind: the boot block at the top that the lockout locks (0: none)
};

constexpr int kVppMaxMv = 13000;
constexpr std::uint32_t kUnlock1 = 0x5555, kUnlock2 = 0x2AAA;
constexpr std::uint32_t kSectorBytes = 0x1000;
constexpr std::uint16_t kReady = 0x80, kEraseError = 0x20, kProgramError = 0x10, kVppLow = 0x08;

class FirmwareHub : public ChipModel {
public:
    FirmwareHub(const HubRow& row, bool tsop) : row_(row), tsop_(tsop) {
        std::uint32_t a = 0;
        for (const BlockRun& r : row.blocks)
            for (int i = 0; i < r.count; ++i) {
                starts_.push_back(a);
                a += r.bytes;
            }
        starts_.push_back(a);
        array_.assign(a, 0xFF);
    }

    std::vector<std::uint8_t>& Array() override { return array_; }
    // The adapter brings the package's supply and ground to the socket pins
    // of its pinout, so the contact probes see them there.
    ProbePins Probe() const override {
        const bool intel = row_.commands == Commands::Intel;
        const HubPinout& p = tsop_ ? (intel ? kTsopIntel : kTsopJedec) : (intel ? kPlccIntel : kPlccJedec);
        return {kPins, {p.gnd}, {p.vcc}};
    }

    void PinsChanged(SocketPins& s) override {
        const HubPinout* p = Seated(s);
        if (!p) {
            Off(s);
            return;
        }
        CheckVoltages(s, *p);
        const bool powered = s.Millivolts(p->vcc) >= row_.vccMinMv;
        if (!powered || Level(s, p->rst) == 0) {
            Off(s);
            if (powered) mode_ = Level(s, p->ic) == 1 ? Mode::Array : Mode::Hub;
            return;
        }
        if (mode_ == Mode::Off) mode_ = Level(s, p->ic) == 1 ? Mode::Array : Mode::Hub;
        if (mode_ == Mode::Hub) {
            Release(s, *p);
            return;
        }
        if (busyUntil_ && s.NowUs() >= busyUntil_ && !s.SocketFaults().chipNeverReady) Finish();
        // R/C# edges latch the halves of the address.
        const int rc = Level(s, p->rc);
        if (rc != lastRc_) {
            const std::uint32_t lines = Lines(s, *p);
            if (rc == 0) row_bits_ = lines;
            if (rc == 1) column_ = lines;
            lastRc_ = rc;
        }
        const int oe = Level(s, p->oe), we = Level(s, p->we);
        if (writing_ && we == 1) Command(s, *p, Address(), DataIn(s, *p));
        writing_ = we == 0 && oe == 1;
        if (p->ryBy) s.Drive(p->ryBy, busyUntil_ ? 0 : -1);  // open drain
        if (oe == 0 && we == 1) {
            const std::uint8_t v = Value(Address(), s);
            for (int i = 0; i < 8; ++i) s.Drive(p->data[static_cast<std::size_t>(i)], (v >> i) & 1);
        } else {
            ReleaseData(s, *p);
        }
    }

private:
    enum class Mode { Off, Hub, Array, Id, Status, ProgramSetup, EraseSetup };

    static int Level(SocketPins& s, int pin) {
        const int l = s.DrivenLevel(pin);
        if (l >= 0) return l;
        return s.Millivolts(pin) >= 1500 ? 1 : 0;
    }
    // The package in the socket, told by where its supply is: VCC on 33 is
    // the PLCC32's, ground on 33 the TSOP40's.
    const HubPinout* Seated(SocketPins& s) const {
        const bool intel = row_.commands == Commands::Intel;
        const HubPinout& plcc = intel ? kPlccIntel : kPlccJedec;
        const HubPinout& tsop = intel ? kTsopIntel : kTsopJedec;
        if (s.Millivolts(plcc.vcc) > 0 && s.Millivolts(plcc.gnd) == 0) return &plcc;
        if (s.Millivolts(tsop.vcc) > 0 && s.Millivolts(tsop.gnd) == 0) return &tsop;
        return nullptr;
    }
    void CheckVoltages(SocketPins& s, const HubPinout& p) {
        if (s.Millivolts(p.vcc) > row_.vccMaxMv && !vccDamage_) {
            vccDamage_ = true;
            s.Damage(std::string(row_.prefix) + ": VCC above its maximum");
        }
        if (p.vpp && s.Millivolts(p.vpp) > kVppMaxMv && !vppDamage_) {
            vppDamage_ = true;
            s.Damage(std::string(row_.prefix) + ": VPP above 13 V");
        }
    }
    std::uint32_t Lines(SocketPins& s, const HubPinout& p) const {
        std::uint32_t v = 0;
        for (std::size_t i = 0; i < p.addr.size(); ++i)
            if (Level(s, p.addr[i]) == 1) v |= 1u << i;
        return v;
    }
    std::uint32_t Address() const { return static_cast<std::uint32_t>((row_bits_ | (column_ << 11)) % array_.size()); }
    static std::uint8_t DataIn(SocketPins& s, const HubPinout& p) {
        std::uint8_t d = 0;
        for (int i = 0; i < 8; ++i)
            if (Level(s, p.data[static_cast<std::size_t>(i)]) == 1) d = static_cast<std::uint8_t>(d | (1u << i));
        return d;
    }
    void ReleaseData(SocketPins& s, const HubPinout& p) {
        for (int d : p.data) s.Drive(d, -1);
    }
    void Release(SocketPins& s, const HubPinout& p) {
        ReleaseData(s, p);
        if (p.ryBy) s.Drive(p.ryBy, -1);
    }
    void Off(SocketPins& s) {
        for (const HubPinout* p : {&kPlccJedec, &kTsopJedec, &kPlccIntel, &kTsopIntel})
            if ((row_.commands == Commands::Intel) == (p->ryBy != 0)) Release(s, *p);
        mode_ = Mode::Off;
        cycle_ = 0;
        status_ = kReady;
        busyUntil_ = 0;
        pendingErase_ = {};
        writing_ = false;
        lastRc_ = -1;
    }

    std::uint8_t Value(std::uint32_t a, SocketPins& s) {
        if (mode_ == Mode::Id && row_.bootBlockBytes && (a & 3) == 2) return bootLocked_ ? 0x01 : 0x00;
        if (mode_ == Mode::Id) return (a & 1) ? (s.SocketFaults().wrongId ? row_.dev ^ 0xFF : row_.dev) : row_.mfg;
        if (row_.commands == Commands::Intel && mode_ != Mode::Array)
            return static_cast<std::uint8_t>(busyUntil_ ? status_ & ~kReady : status_);
        if (busyUntil_ && row_.commands == Commands::Jedec) {
            // Data# polling and the toggle bit.
            toggle_ ^= 0x40;
            return static_cast<std::uint8_t>((~busyData_ & 0x80) | toggle_);
        }
        std::uint8_t v = array_[a];
        const auto& f = s.SocketFaults();
        if (f.stuckBitMask && f.stuckBitAddr % array_.size() == a) v = static_cast<std::uint8_t>(v | f.stuckBitMask);
        return v;
    }

    void Busy(SocketPins& s, std::uint32_t us, std::uint8_t data) {
        busyUntil_ = s.SocketFaults().chipNeverReady ? UINT64_MAX : s.NowUs() + std::max<std::uint32_t>(us, 1);
        busyData_ = data;
    }
    // An erase takes effect when it ends.
    void Finish() {
        busyUntil_ = 0;
        if (pendingErase_.second > pendingErase_.first)
            std::fill(array_.begin() + pendingErase_.first, array_.begin() + pendingErase_.second, 0xFF);
        pendingErase_ = {};
    }
    std::uint32_t BootBlockStart() const {
        return static_cast<std::uint32_t>(array_.size()) - row_.bootBlockBytes;
    }
    bool InLockedBoot(std::uint32_t a) const { return bootLocked_ && a >= BootBlockStart(); }
    void EraseRange(SocketPins& s, std::uint32_t from, std::uint32_t to, std::uint32_t us) {
        if (bootLocked_) {
            if (from >= BootBlockStart()) return;  // ignored: nothing starts
            to = std::min(to, BootBlockStart());
        }
        pendingErase_ = {from, to};
        Busy(s, us, 0xFF);
    }
    std::size_t BlockOf(std::uint32_t a) const {
        std::size_t b = 0;
        while (b + 2 < starts_.size() && a >= starts_[b + 1]) ++b;
        return b;
    }

    void Command(SocketPins& s, const HubPinout& p, std::uint32_t a, std::uint8_t d) {
        if (busyUntil_) return;  // nothing is taken while busy
        if (row_.commands == Commands::Jedec)
            JedecCommand(s, a, d);
        else
            IntelCommand(s, p, a, d);
    }

    void JedecCommand(SocketPins& s, std::uint32_t a, std::uint8_t d) {
        const std::uint32_t low = a & 0x7FFF;
        if (mode_ == Mode::ProgramSetup) {
            mode_ = Mode::Array;
            cycle_ = 0;
            if (InLockedBoot(a)) return;
            array_[a] = static_cast<std::uint8_t>(array_[a] & d);
            Busy(s, row_.programUs, d);
            return;
        }
        if (d == 0xF0) {
            mode_ = Mode::Array;
            cycle_ = 0;
            return;
        }
        // The unlock cycles, once or twice (after 80h).
        const int step = cycle_ % 3;
        if (step == 0 && low == kUnlock1 && d == 0xAA) {
            ++cycle_;
            return;
        }
        if (step == 1 && low == kUnlock2 && d == 0x55) {
            ++cycle_;
            return;
        }
        if (step == 2 && cycle_ == 2 && low == kUnlock1) {
            cycle_ = 0;
            if (d == 0xA0) mode_ = Mode::ProgramSetup;
            if (d == 0x90) mode_ = Mode::Id;
            if (d == 0x80) {
                mode_ = Mode::EraseSetup;
                cycle_ = 3;
            }
            return;
        }
        if (step == 2 && cycle_ == 5 && mode_ == Mode::EraseSetup) {
            cycle_ = 0;
            mode_ = Mode::Array;
            if (d == 0x10 && low == kUnlock1)
                EraseRange(s, 0, static_cast<std::uint32_t>(array_.size()), row_.chipEraseUs);
            if (d == 0x40 && low == kUnlock1 && row_.bootBlockBytes) bootLocked_ = true;
            if (d == 0x30) {
                const std::uint32_t from = a - a % kSectorBytes;
                EraseRange(s, from, from + kSectorBytes, row_.sectorEraseUs);
            }
            if (d == 0x50) {
                const std::size_t b = BlockOf(a);
                EraseRange(s, starts_[b], starts_[b + 1], row_.blockEraseUs);
            }
            return;
        }
        cycle_ = mode_ == Mode::EraseSetup ? 3 : 0;  // a wrong cycle starts the sequence again
    }

    void IntelCommand(SocketPins& s, const HubPinout& p, std::uint32_t a, std::uint8_t d) {
        const bool vppOk = !p.vpp || s.Millivolts(p.vpp) > row_.vppLockoutMv;
        if (mode_ == Mode::ProgramSetup) {
            mode_ = Mode::Status;
            if (!vppOk) {
                status_ |= kVppLow | kProgramError;
                return;
            }
            array_[a] = static_cast<std::uint8_t>(array_[a] & d);
            Busy(s, row_.programUs, d);
            return;
        }
        if (mode_ == Mode::EraseSetup) {
            mode_ = Mode::Status;
            if (d != 0xD0) {
                status_ |= kEraseError | kProgramError;
                return;
            }
            if (!vppOk) {
                status_ |= kVppLow | kEraseError;
                return;
            }
            const std::size_t b = BlockOf(a);
            EraseRange(s, starts_[b], starts_[b + 1], row_.blockEraseUs);
            return;
        }
        switch (d) {
            case 0xFF:
                mode_ = Mode::Array;
                break;
            case 0x90:
                mode_ = Mode::Id;
                break;
            case 0x70:
                mode_ = Mode::Status;
                break;
            case 0x50:
                status_ = kReady;
                break;
            case 0x40:
            case 0x10:
                mode_ = Mode::ProgramSetup;
                break;
            case 0x20:
                mode_ = Mode::EraseSetup;
                break;
            default:
                status_ |= kEraseError | kProgramError;  // a command sequence error
                break;
        }
    }

    const HubRow& row_;
    bool tsop_;
    std::vector<std::uint32_t> starts_;
    std::vector<std::uint8_t> array_;
    Mode mode_ = Mode::Off;
    int cycle_ = 0;
    std::uint16_t status_ = kReady;
    std::uint64_t busyUntil_ = 0;
    std::uint8_t busyData_ = 0xFF;
    std::uint8_t toggle_ = 0;
    std::pair<std::uint32_t, std::uint32_t> pendingErase_{};
    bool writing_ = false;
    int lastRc_ = -1;
    std::uint32_t row_bits_ = 0, column_ = 0;
    bool vccDamage_ = false, vppDamage_ = false;
    bool bootLocked_ = false;  // one-time: kept while the part stays in the socket
};

// 8 Mbit JEDEC-command part: sixteen 64 KB blocks of 4 KB sectors, VDD
// 3.0-3.6 V (absolute maximum 4.0 V); byte program 14 us, sector and block
// erase 18 ms, chip erase 70 ms (typical).
const HubRow kSst49lf008a{"SST49LF008A", Commands::Jedec, 0xBF, 0x5A, {{16, 0x10000}}, 3000, 4000, 0, 14,
                          18000,         18000,           70000};
// 4 Mbit: eight blocks.
const HubRow kSst49lf004a{"SST49LF004A", Commands::Jedec, 0xBF, 0x60, {{8, 0x10000}}, 3000, 4000, 0, 14,
                          18000,         18000,           70000};
// The 2 Mbit part of the same kind: four 64 KB blocks (its identifier 57h),
// with the boot-block lockout that its latched-address record sets and
// reads; the 16 KB at the top as the locked block is the model's own choice.
const HubRow kSst49lf002a{"SST49LF002A", Commands::Jedec, 0xBF, 0x57, {{4, 0x10000}}, 3000, 4000, 0, 14,
                          18000,         18000,           70000, 0x4000};
// 4 Mbit Intel-command part: eight 64 KB blocks, VCC 3.0-3.6 V, VPP above
// 1.5 V for writes; byte program 9 us, block erase 1 s (typical).
const HubRow k82802ab{"82802AB", Commands::Intel, 0x89,    0xAD,   {{8, 0x10000}}, 3000, 4000, 1500,
                      9,         1000000,         1000000, 1000000};
// The layout the 82802 family gives this part: seven 64 KB blocks, then
// 16, 8, 8 and 32 KB.
const HubRow kAt49ll040{"AT49LL040",
                        Commands::Intel,
                        0x1F,
                        0xF3,
                        {{7, 0x10000}, {1, 0x4000}, {2, 0x2000}, {1, 0x8000}},
                        3000,
                        4000,
                        1500,
                        30,
                        1000000,
                        1000000,
                        1000000};

template <const HubRow& Row, bool Tsop = false>
ChipModelFactory Factory() {
    return [] { return std::make_unique<FirmwareHub>(Row, Tsop); };
}

const ChipModelRegistrar k008a("SST49LF008A", Factory<kSst49lf008a>());
const ChipModelRegistrar k008aTsop("SST49LF008A-TSOP40", Factory<kSst49lf008a, true>());
const ChipModelRegistrar k004a("SST49LF004A", Factory<kSst49lf004a>());
const ChipModelRegistrar k002a("SST49LF002A", Factory<kSst49lf002a>());
const ChipModelRegistrar kAb("82802AB", Factory<k82802ab>());
const ChipModelRegistrar kAbTsop("82802AB-TSOP40", Factory<k82802ab, true>());
const ChipModelRegistrar kLl040("AT49LL040", Factory<kAt49ll040>());

}  // namespace
}  // namespace fennick::sim
