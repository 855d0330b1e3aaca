// In-system-programmable PLDs with a four-wire port (MODE, SCLK, SDI, SDO),
// as their programming sheets describe the port. Powered, the part runs a
// three-state machine clocked by rising SCLK edges: with MODE high a clock
// moves it (SDI low: to the identifier state, which loads the 8-bit
// identifier; SDI high: identifier -> shift -> execute -> shift ...); with
// MODE low a clock shifts: the identifier out on SDO, a five-bit command in
// (least significant bit first), or, in the execute state, the command's
// data register (in at the far end, out on SDO). A timed command (program,
// bulk erase) starts at the first clock of its execute state and takes
// effect when the state is left, if it ran long enough. Cells only go from 1
// to 0 when programmed; the bulk erase sets them all and opens the security
// cell; a secured part reads its array as ones.
//
// Two kinds: the 22V10 (132-bit rows, a 6-bit address behind the row data,
// a 20-bit architecture register, the user signature row 44, the security
// cell at address 61) and the switch-matrix parts of 219 fuses (a 24-bit
// register holding 11, 16 or 22 data bits and the row's address field or
// group selector).
//
// The image is the fuse map in JEDEC numbering (fuse n is bit n % 8 of byte
// n / 8), then one byte for the security cell (0xFF open).
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "sim/chip_model.h"

namespace fennick::sim {
namespace {

constexpr int kCmdShift = 2, kCmdErase = 3, kCmdProgram = 7, kCmdVerify = 10, kCmdShiftArch = 20;
constexpr int kVccMinMv = 4000, kVccMaxMv = 7000;

enum class Kind { Gal22V10, Gds };

struct IspPorts {
    int sdo, sclk, mode, sdi;  // package pins
};

// Values chosen for the simulator: the shortest program and erase times
// the model takes.
struct IspChipRow {
    const char* name;
    Kind kind;
    int pinCount, vcc, gnd;
    IspPorts ports;
    int id;
    int fuses;
    std::uint32_t programMinUs, eraseMinUs;
};

constexpr IspChipRow kRows[] = {
    {"ispGAL22V10", Kind::Gal22V10, 28, 28, 14, {1, 8, 15, 22}, 0x08, 5892, 40000, 50000},
    {"ispGAL22V10(PLCC28)", Kind::Gal22V10, 28, 28, 14, {22, 1, 8, 15}, 0x08, 5892, 40000, 50000},
    {"ispGDS14", Kind::Gds, 20, 20, 10, {17, 14, 7, 4}, 0x70, 219, 20000, 100000},
    {"ispGDS18", Kind::Gds, 24, 24, 12, {21, 16, 9, 4}, 0x71, 219, 20000, 100000},
    {"ispGDS22", Kind::Gds, 28, 28, 14, {15, 18, 11, 4}, 0x72, 219, 20000, 100000},
};

// The 22V10 kind.
constexpr int kRows22 = 44, kUesRow22 = 44, kRowBits22 = 132, kAddrBits22 = 6, kArchBits22 = 20;
constexpr int kSecurityRow22 = 61, kArchBase22 = 5808, kUesBase22 = 5828;
constexpr std::array<int, kArchBits22> kArchOrder22 = {1,  0,  3,  2,  5,  4,  7,  6,  9,  8,
                                                       11, 10, 13, 12, 15, 14, 17, 16, 19, 18};
// The switch-matrix kind: groups A (addresses 0-10), B (11, 12), C (selectors 1-3).
constexpr int kGdsRegBits = 24;

enum class State { Identifier, Shift, Execute };

class IspPld : public ChipModel {
public:
    explicit IspPld(const IspChipRow& row)
        : row_(row), array_(static_cast<std::size_t>((row.fuses + 7) / 8 + 1), 0xFF) {
        data_.assign(row.kind == Kind::Gal22V10 ? kRowBits22 + kAddrBits22 : kGdsRegBits, 1);
        arch_.assign(kArchBits22, 1);
    }

    std::vector<std::uint8_t>& Array() override { return array_; }
    ProbePins Probe() const override { return {row_.pinCount, {row_.gnd}, {row_.vcc}}; }

    void PinsChanged(SocketPins& s) override {
        const int vcc = s.Millivolts(Sock(row_.vcc));
        if (vcc > kVccMaxMv && !harmed_) {
            harmed_ = true;
            s.Damage(std::string(row_.name) + ": VCC above 7 V");
        }
        const bool powered = s.Millivolts(Sock(row_.gnd)) == 0 && vcc >= kVccMinMv;
        if (!powered) {
            on_ = false;
            s.Drive(Sock(row_.ports.sdo), -1);
            return;
        }
        if (!on_) {
            on_ = true;
            ToIdentifier(s);
            lastClock_ = Level(s, row_.ports.sclk);
        }
        const int clock = Level(s, row_.ports.sclk);
        if (clock == 1 && lastClock_ == 0) Clock(s, Level(s, row_.ports.mode), Level(s, row_.ports.sdi));
        lastClock_ = clock;
        s.Drive(Sock(row_.ports.sdo), Out());
    }

private:
    int Sock(int pin) const { return SocketPinOf(pin, row_.pinCount); }
    int Level(SocketPins& s, int pin) const {
        const int l = s.DrivenLevel(Sock(pin));
        return l < 0 ? 1 : l;
    }

    bool Fuse(int n) const { return (array_[static_cast<std::size_t>(n / 8)] >> (n % 8)) & 1; }
    void Clear(int n) { array_[static_cast<std::size_t>(n / 8)] &= static_cast<std::uint8_t>(~(1u << (n % 8))); }
    std::uint8_t& Security() { return array_.back(); }
    bool Secured() { return Security() != 0xFF; }
    bool Stuck(SocketPins& s, int fuse) const {
        const auto& f = s.SocketFaults();
        return f.stuckBitMask && static_cast<std::uint32_t>(fuse / 8) == f.stuckBitAddr &&
               ((f.stuckBitMask >> (fuse % 8)) & 1);
    }
    int ReadFuse(SocketPins& s, int fuse, bool array) {
        if (fuse < 0 || fuse >= row_.fuses) return 1;
        return (array && Secured()) || Fuse(fuse) || Stuck(s, fuse) ? 1 : 0;
    }

    void ToIdentifier(SocketPins& s) {
        state_ = State::Identifier;
        running_ = false;
        idShift_ = s.SocketFaults().wrongId ? row_.id ^ 0x10 : row_.id;
    }

    void Clock(SocketPins& s, int mode, int sdi) {
        if (mode == 1) {
            if (state_ == State::Execute) Finish(s);
            if (sdi == 0) {
                ToIdentifier(s);
            } else if (state_ == State::Execute || state_ == State::Identifier) {
                state_ = State::Shift;
            } else {
                state_ = State::Execute;
                command_ = instr_;
                started_ = false;
            }
            return;
        }
        switch (state_) {
            case State::Identifier:
                idShift_ = (idShift_ >> 1) | 0x80;
                break;
            case State::Shift:
                instr_ = ((instr_ >> 1) | (sdi << 4)) & 0x1F;
                break;
            case State::Execute:
                Execute(s, sdi);
                break;
        }
    }

    static void ShiftIn(std::vector<std::uint8_t>& reg, int sdi) {
        for (std::size_t i = 0; i + 1 < reg.size(); ++i) reg[i] = reg[i + 1];
        reg.back() = static_cast<std::uint8_t>(sdi);
    }

    void Execute(SocketPins& s, int sdi) {
        if (command_ == kCmdShift) {
            ShiftIn(data_, sdi);
            archLast_ = false;
        } else if (command_ == kCmdShiftArch && row_.kind == Kind::Gal22V10) {
            ShiftIn(arch_, sdi);
            archLast_ = true;
        } else if (!started_) {
            started_ = true;
            if (command_ == kCmdVerify) Load(s);
            if (command_ == kCmdProgram || command_ == kCmdErase) {
                running_ = true;
                startUs_ = s.NowUs();
            }
        }
    }

    void Finish(SocketPins& s) {
        if (!running_) return;
        running_ = false;
        const std::uint64_t held = s.NowUs() - startUs_;
        if (command_ == kCmdErase && held >= row_.eraseMinUs) std::fill(array_.begin(), array_.end(), 0xFF);
        if (command_ == kCmdProgram && held >= row_.programMinUs && !Secured()) Program();
    }

    int Out() const {
        switch (state_) {
            case State::Identifier:
                return idShift_ & 1;
            case State::Execute:
                return command_ == kCmdShiftArch ? arch_[0] : data_[0];
            default:
                return -1;
        }
    }

    // The row a register names: 22V10 by its address field; the
    // switch-matrix parts by selector or address. -1 for none.
    int Address22() const {
        int a = 0;
        for (int i = 0; i < kAddrBits22; ++i) a |= data_[static_cast<std::size_t>(kRowBits22 + i)] << i;
        return a;
    }
    struct GdsTarget {
        int first = -1;  // first fuse of the row
        int bits = 0;
        int pos = 0;  // register position of its first bit
    };
    GdsTarget TargetGds() const {
        const int sel = data_[22] | (data_[23] << 1);
        if (sel) return sel <= 3 ? GdsTarget{153 + (sel - 1) * 22, 22, 0} : GdsTarget{};
        if (!data_[16] || !data_[17]) return {};
        int a = 0;
        for (int i = 0; i < 4; ++i) a |= data_[static_cast<std::size_t>(18 + i)] << i;
        if (a <= 10) return {a * 11, 11, 5};
        if (a <= 12) return {121 + (a - 11) * 16, 16, 0};
        return {};
    }

    int Fuse22(int row, int bit) const {
        if (row < kRows22) return row + kRows22 * bit;
        if (row == kUesRow22) return kUesBase22 + bit;
        return -1;
    }

    void Load(SocketPins& s) {
        if (row_.kind == Kind::Gal22V10) {
            if (archLast_) {
                for (int j = 0; j < kArchBits22; ++j)
                    arch_[static_cast<std::size_t>(j)] = static_cast<std::uint8_t>(
                        ReadFuse(s, kArchBase22 + kArchOrder22[static_cast<std::size_t>(j)], false));
                return;
            }
            const int row = Address22();
            if (row > kUesRow22) return;
            for (int j = 0; j < kRowBits22; ++j)
                data_[static_cast<std::size_t>(j)] =
                    static_cast<std::uint8_t>(ReadFuse(s, Fuse22(row, j), row < kRows22));
            return;
        }
        const GdsTarget t = TargetGds();
        if (t.first < 0) return;
        for (int j = 0; j < t.bits; ++j)
            data_[static_cast<std::size_t>(t.pos + j)] = static_cast<std::uint8_t>(ReadFuse(s, t.first + j, true));
    }

    void Program() {
        if (row_.kind == Kind::Gal22V10) {
            if (archLast_) {
                for (int j = 0; j < kArchBits22; ++j)
                    if (!arch_[static_cast<std::size_t>(j)])
                        Clear(kArchBase22 + kArchOrder22[static_cast<std::size_t>(j)]);
                return;
            }
            const int row = Address22();
            if (row == kSecurityRow22) {
                Security() = 0;
                return;
            }
            if (row > kUesRow22) return;
            for (int j = 0; j < kRowBits22; ++j) {
                const int fuse = Fuse22(row, j);
                if (fuse < row_.fuses && !data_[static_cast<std::size_t>(j)]) Clear(fuse);
            }
            return;
        }
        const GdsTarget t = TargetGds();
        if (t.first < 0) return;
        for (int j = 0; j < t.bits; ++j)
            if (!data_[static_cast<std::size_t>(t.pos + j)]) Clear(t.first + j);
    }

    IspChipRow row_;
    std::vector<std::uint8_t> array_;
    std::vector<std::uint8_t> data_, arch_;
    State state_ = State::Identifier;
    int instr_ = 0, command_ = 0, idShift_ = 0;
    bool archLast_ = false, started_ = false, running_ = false;
    std::uint64_t startUs_ = 0;
    int lastClock_ = 0;
    bool on_ = false, harmed_ = false;
};

struct Registrars {
    Registrars() {
        for (const IspChipRow& r : kRows) RegisterChipModel(r.name, [&r] { return std::make_unique<IspPld>(r); });
    }
};
const Registrars kRegistrars;

}  // namespace
}  // namespace fennick::sim
