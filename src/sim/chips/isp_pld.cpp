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
// A third kind, the row-select parts on their ISP adapter (pins given as
// socket pins): an enable pin that must be low, a one-hot row-select
// register (instruction 1) and one or two data registers a row, loaded by
// instructions 10 and 11, shifted by 2 and programmed by 7 and 8;
// instruction 9 sets the security cell, 3 erases, 17 puts the 40-bit
// identification in front of the instruction register, whose shift state
// then clocks it out. A secured row-select part reads its array as zeros.
//
// The image is the fuse map in JEDEC numbering (fuse n is bit n % 8 of byte
// n / 8), then one byte for the security cell (0xFF open).
#include "sim/chips/isp_pld.h"

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "sim/chip_model.h"

namespace fennick::sim {
namespace {

constexpr int kCmdShift = 2, kCmdErase = 3, kCmdProgram = 7, kCmdVerify = 10, kCmdShiftArch = 20;
constexpr int kVccMinMv = 4000, kVccMaxMv = 7000;

enum class Kind { Gal22V10, Gds, RowSelect };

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
    // The row-select kind: rows (one-hot bits), bits a data register, data
    // registers a row, the identification's device code and maker, the
    // enable pin, and the ports on the ISP adapter 82 (the others lead them
    // to `ports`).
    int rows = 0, bits = 0, regs = 0;
    int deviceCode = 0, maker = 0;
    int enable = 0;
    IspPorts adapterPorts{};
    int firstIdByte = 1;
};

constexpr int kAdapterIsp = 82;
constexpr int kCmdSelectRow = 1, kCmdProgram1 = 8, kCmdSecurity = 9, kCmdLoad1 = 11, kCmdIdentify = 17;
constexpr int kIdChainBits = 40;
// Socket pins of the row-select parts' adapters.
constexpr IspPorts kRowSelectOther{25, 11, 13, 12};
constexpr IspPorts kRowSelect82{26, 35, 38, 16};
constexpr int kRowSelectVcc = 37, kRowSelectGnd = 24;
constexpr int kRowSelectEnableOther = 14, kRowSelectEnable82 = 15;
constexpr IspChipRow RowSelectChip(const char* name, int id, int rows, int bits, int regs, int deviceCode, int maker) {
    return {name,           Kind::RowSelect, 48,   kRowSelectVcc, kRowSelectGnd, kRowSelectOther, id,
            rows * regs * bits, 8000, 100000, rows, bits, regs, deviceCode, maker, kRowSelectEnableOther, kRowSelect82};
}

constexpr IspChipRow kRows[] = {
    {"ispGAL22V10", Kind::Gal22V10, 28, 28, 14, {1, 8, 15, 22}, 0x08, 5892, 40000, 50000},
    {"ispGAL22V10(PLCC28)", Kind::Gal22V10, 28, 28, 14, {22, 1, 8, 15}, 0x08, 5892, 40000, 50000},
    {"ispGDS14", Kind::Gds, 20, 20, 10, {17, 14, 7, 4}, 0x70, 219, 20000, 100000},
    {"ispGDS18", Kind::Gds, 24, 24, 12, {21, 16, 9, 4}, 0x71, 219, 20000, 100000},
    {"ispGDS22", Kind::Gds, 28, 28, 14, {15, 18, 11, 4}, 0x72, 219, 20000, 100000},
    // Values chosen for the simulator: geometry and identification as the
    // parts' programming sheets give them, makers and device codes as read.
    RowSelectChip("ispLSI1016", 1, 96, 80, 2, 192, 161),
    RowSelectChip("ispLSI1024", 2, 102, 120, 2, 195, 161),
    RowSelectChip("ispLSI1032", 3, 108, 160, 2, 198, 161),
    RowSelectChip("ispLSI1048", 4, 120, 240, 2, 201, 161),
    RowSelectChip("ispLSI1048C", 5, 156, 240, 2, 202, 161),
    RowSelectChip("ispLSI1016E", 11, 110, 80, 2, 193, 161),
    RowSelectChip("ispLSI1024E", 12, 122, 120, 2, 196, 161),
    RowSelectChip("ispLSI1032E", 13, 134, 160, 2, 199, 161),
    RowSelectChip("ispLSI1048E", 14, 158, 240, 2, 203, 161),
    RowSelectChip("ispLSI2032", 21, 102, 40, 2, 189, 161),
    RowSelectChip("ispLSI2032(TQFP44)", 21, 102, 40, 2, 189, 161),
    RowSelectChip("ispLSI2064", 18, 118, 80, 2, 179, 161),
    RowSelectChip("ispLSI2096", 19, 134, 120, 2, 182, 161),
    RowSelectChip("ispLSI2128", 20, 150, 160, 2, 185, 161),
    RowSelectChip("ispLSI2032VE", 44, 102, 80, 1, 44, 161),
    RowSelectChip("ispLSI2064VE", 41, 110, 160, 1, 41, 161),
    RowSelectChip("ispLSI2064VL", 45, 118, 160, 1, 45, 161),
    RowSelectChip("ispLSI2096VE", 46, 134, 240, 1, 46, 161),
    RowSelectChip("ispLSI2128VE", 43, 134, 320, 1, 43, 161),
    RowSelectChip("ispLSI2192VE", 47, 150, 320, 1, 47, 161),
    RowSelectChip("ispLSI3320", 36, 200, 400, 1, 214, 161),
    RowSelectChip("ispLSI3256", 33, 216, 240, 2, 209, 161),
    RowSelectChip("ispLSI3192", 34, 180, 338, 2, 211, 161),
    RowSelectChip("ispLSI3448", 35, 248, 640, 1, 213, 161),
    RowSelectChip("ispLSI5256V", 37, 238, 800, 1, 215, 161),
    RowSelectChip("ispLSI5384V", 38, 286, 1120, 1, 216, 161),
    RowSelectChip("ispLSI6192FF", 50, 180, 300, 2, 227, 161),
    RowSelectChip("ispLSI6192FM", 50, 180, 300, 2, 228, 161),
    RowSelectChip("ispLSI6192DM", 50, 180, 300, 2, 229, 161),
    RowSelectChip("ispGDX160", 121, 170, 320, 1, 255, 161),
    RowSelectChip("ispGDX120", 120, 134, 240, 1, 255, 161),
    RowSelectChip("ispGDX80", 119, 94, 160, 1, 255, 32),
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
        if (row.kind == Kind::RowSelect) {
            data_.assign(static_cast<std::size_t>(row.bits), 1);
            rowSelect_.assign(static_cast<std::size_t>(row.rows), 0);
        }
    }

    // The row-select parts take the pins of the adapter they sit on.
    bool SeatOn(int adapter) override {
        if (row_.kind != Kind::RowSelect) return true;
        row_.ports = adapter == kAdapterIsp ? row_.adapterPorts : kRowSelectOther;
        row_.enable = adapter == kAdapterIsp ? kRowSelectEnable82 : kRowSelectEnableOther;
        return true;
    }

    std::vector<std::uint8_t>& Array() override { return array_; }
    ProbePins Probe() const override { return {row_.pinCount, {row_.gnd}, {row_.vcc}}; }

    void PinsChanged(SocketPins& s) override {
        const int vcc = s.Millivolts(Sock(row_.vcc));
        if (vcc > kVccMaxMv && !harmed_) {
            harmed_ = true;
            s.Damage(std::string(row_.name) + ": VCC above 7 V");
        }
        const bool enabled = row_.enable == 0 || Level(s, row_.enable) == 0;
        const bool powered = s.Millivolts(Sock(row_.gnd)) == 0 && vcc >= kVccMinMv && enabled;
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
        idChain_.clear();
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
                if (!idChain_.empty()) idChain_.erase(idChain_.begin());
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
        if (row_.kind == Kind::RowSelect) {
            ExecuteRowSelect(s, sdi);
            return;
        }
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

    void ExecuteRowSelect(SocketPins& s, int sdi) {
        if (command_ == kCmdShift) {
            ShiftIn(data_, sdi);
            return;
        }
        if (command_ == kCmdSelectRow) {
            ShiftIn(rowSelect_, sdi);
            return;
        }
        if (started_) return;
        started_ = true;
        if (command_ == kCmdVerify || command_ == kCmdLoad1) LoadRowSelect(s, command_ - kCmdVerify);
        if (command_ == kCmdIdentify) LoadIdentification();
        if (command_ == kCmdErase || command_ == kCmdProgram || command_ == kCmdProgram1 || command_ == kCmdSecurity) {
            running_ = true;
            startUs_ = s.NowUs();
        }
    }

    // The row whose select bit alone is set; -1 for none.
    int SelectedRow() const {
        int row = -1;
        for (std::size_t i = 0; i < rowSelect_.size(); ++i) {
            if (!rowSelect_[i]) continue;
            if (row >= 0) return -1;
            row = static_cast<int>(i);
        }
        return row;
    }
    int FuseOfRowSelect(int row, int reg, int bit) const { return (row * row_.regs + reg) * row_.bits + bit; }

    void LoadRowSelect(SocketPins& s, int reg) {
        const int row = SelectedRow();
        if (row < 0 || reg >= row_.regs) return;
        for (int j = 0; j < row_.bits; ++j) {
            const int fuse = FuseOfRowSelect(row, reg, j);
            data_[static_cast<std::size_t>(j)] = !Secured() && (Fuse(fuse) || Stuck(s, fuse)) ? 1 : 0;
        }
    }

    // Byte 0 (any value but 0 on a real part), the generation (5), the device code and the
    // maker, least significant bit first, then a byte of zeros.
    void LoadIdentification() {
        const std::uint64_t id = static_cast<std::uint64_t>(row_.firstIdByte & 0xFF) | (5u << 8) | (static_cast<std::uint64_t>(row_.deviceCode) << 16) |
                                 (static_cast<std::uint64_t>(row_.maker) << 24);
        idChain_.assign(kIdChainBits, 0);
        for (int i = 0; i < kIdChainBits; ++i) idChain_[static_cast<std::size_t>(i)] = (id >> i) & 1;
    }

    void FinishRowSelect(std::uint64_t held) {
        if (command_ == kCmdErase) {
            if (held >= row_.eraseMinUs) std::fill(array_.begin(), array_.end(), 0xFF);
            return;
        }
        if (held < row_.programMinUs) return;
        if (command_ == kCmdSecurity) {
            Security() = 0;
            return;
        }
        const int row = SelectedRow(), reg = command_ - kCmdProgram;
        if (Secured() || row < 0 || reg >= row_.regs) return;
        for (int j = 0; j < row_.bits; ++j)
            if (!data_[static_cast<std::size_t>(j)]) Clear(FuseOfRowSelect(row, reg, j));
    }

    void Finish(SocketPins& s) {
        if (!running_) return;
        running_ = false;
        const std::uint64_t held = s.NowUs() - startUs_;
        if (row_.kind == Kind::RowSelect) {
            FinishRowSelect(held);
            return;
        }
        if (command_ == kCmdErase && held >= row_.eraseMinUs) std::fill(array_.begin(), array_.end(), 0xFF);
        if (command_ == kCmdProgram && held >= row_.programMinUs && !Secured()) Program();
    }

    int Out() const {
        switch (state_) {
            case State::Identifier:
                return idShift_ & 1;
            case State::Execute:
                if (row_.kind == Kind::RowSelect && command_ == kCmdSelectRow) return rowSelect_[0];
                return command_ == kCmdShiftArch ? arch_[0] : data_[0];
            default:
                if (row_.kind == Kind::RowSelect) return idChain_.empty() ? 0 : idChain_.front();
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
    std::vector<std::uint8_t> rowSelect_, idChain_;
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

std::unique_ptr<ChipModel> MakeIspChipWithId(std::string_view name, int deviceCode, int maker, int firstByte) {
    for (const IspChipRow& r : kRows) {
        if (name != r.name || r.kind != Kind::RowSelect) continue;
        IspChipRow row = r;
        row.deviceCode = deviceCode, row.maker = maker, row.firstIdByte = firstByte;
        return std::make_unique<IspPld>(row);
    }
    return nullptr;
}

}  // namespace fennick::sim
