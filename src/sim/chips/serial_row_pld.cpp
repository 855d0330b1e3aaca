// Electrically erasable simple PLDs (and the ATF1500 CPLD) in their edit
// mode. With the edit supply on the edit pin and the part powered, a row
// address (on pins, shifted in behind the row's data, or taken from the
// register's own contents) selects a row and a shift register reaches it: a
// rising clock edge moves the register one bit towards data out and takes
// data in at its far end; a strobe pulse with program/verify low loads the
// addressed row into the register, with program/verify high it writes the
// row from the bits clocked in (cells only go from 1 to 0; the pulse must be
// long enough and the supplies high enough). On most kinds row 58 holds the
// electronic signature (read only), row 61 is the security cell and row 63
// (or the architecture strobe with the mode pins at 58) the bulk erase,
// which clears every cell and the security cell with it; the kind's row
// moves them. A secured part reads its AND array as all ones (or, where its
// kind says so, every row as zeros). Too much voltage on VCC or on the edit
// pin damages it.
//
// Powered without the edit supply, a part works as the logic its fuse map
// describes, where its kind names one.
//
// The image keeps the cells in the map's numbering (fuse n is bit n % 8 of
// byte n / 8), then one byte for the security cell (0xFF open) unless the
// cell is among the others, then a stored signature where the kind keeps
// one.
#include "sim/chips/serial_row_pld.h"

#include <algorithm>
#include <string>
#include <utility>

#include "sim/chips/row_strobe.h"
#include "sim/chips/serial_row_part.h"

namespace fennick::sim {
namespace {

constexpr int kVccMaxMv = 7000;
constexpr int kMaxRowBits = 416;
constexpr int kMaxAddressBits = 8;
constexpr int kMaxArchBits = 128;
constexpr int kModeErase = 58;  // mode-pin value of the bulk erase
constexpr int kOtherMaker = 64;  // the maker code a wrong chip's coded signature carries
constexpr int kOtherDevice = 0x3F;  // the device code a wrong chip's stored signature reads

int SignatureBytes(const SerialRowKind& k) { return (k.storedSignatureBits + 7) / 8; }

std::size_t ImageBytes(const SerialRowKind& k) {
    return static_cast<std::size_t>((k.map.fuses + 7) / 8) + (k.securityByte >= 0 || k.securityFuse >= 0 ? 0 : 1) +
           static_cast<std::size_t>(SignatureBytes(k));
}
std::size_t SecurityByte(const SerialRowKind& k) {
    if (k.securityFuse >= 0) return static_cast<std::size_t>(k.securityFuse / 8);
    return k.securityByte >= 0 ? static_cast<std::size_t>(k.securityByte)
                               : static_cast<std::size_t>((k.map.fuses + 7) / 8);
}

// Bit i of a coded signature: the erase count, the algorithm, device and
// maker codes, then the verify, erase, program and voltage codes.
int CodedBit(const SerialRowSignature& sig, int maker, int i) {
    struct Field {
        int first, count, value;
    };
    const Field fields[] = {{0, 7, sig.eraseCount}, {8, 8, sig.algorithm},       {16, 8, sig.device},
                            {24, 8, maker},         {32, 2, sig.verify},         {34, 3, sig.erase},
                            {37, 4, sig.program},   {41, 5, sig.programVoltage}, {46, 5, sig.readVoltage}};
    for (const Field& f : fields)
        if (i >= f.first && i < f.first + f.count) return (f.value >> (i - f.first)) & 1;
    return 0;
}

class SerialRowPld : public SerialRowPart {
public:
    explicit SerialRowPld(const SerialRowKind& kind)
        : SerialRowPart(kind.pins.pinCount, ImageBytes(kind), SecurityByte(kind), kind.logic), kind_(kind) {
        // The architecture select, or address bit 4 where there is none, is
        // the part's own line on the eight-socket board.
        if (kind.gangPins)
            SetGangPins(kind.pins.dataOut, kind.gangOwnPin >= 0 ? kind.gangOwnPin
                                           : kind.pins.archSelect ? kind.pins.archSelect
                                                                  : kind.pins.row[4]);
        SetSecurityFuse(kind.securityFuse);
        std::fill(array_.end() - SignatureBytes(kind), array_.end(), 0);
        for (int b = 0; b < kind.storedSignatureBits; ++b)
            SetSignatureBit(b, CodedBit(kind.signature, kind.signature.maker, b));
    }

    ProbePins Probe() const override {
        ProbePins probe{kind_.pins.pinCount, {kind_.pins.gnd}, {kind_.pins.vcc}};
        for (int pin : kind_.moreGnd)
            if (pin) probe.ground.push_back(pin);
        for (int pin : kind_.moreVcc)
            if (pin) probe.supply.push_back(pin);
        return probe;
    }

    void PinsChanged(SocketPins& s) override {
        const SerialRowPins& p = kind_.pins;
        // The lowest of the supply pins powers the part; the highest harms it.
        int vcc = s.Millivolts(Sock(p.vcc)), vccTop = vcc;
        bool grounded = s.Millivolts(Sock(p.gnd)) == 0;
        for (int pin : kind_.moreVcc)
            if (pin) vcc = std::min(vcc, s.Millivolts(Sock(pin))), vccTop = std::max(vccTop, s.Millivolts(Sock(pin)));
        for (int pin : kind_.moreGnd)
            if (pin) grounded = grounded && s.Millivolts(Sock(pin)) == 0;
        const int edit = s.Millivolts(Sock(p.edit));
        const int editTop = kind_.highVoltagePin ? std::max(edit, s.Millivolts(Sock(kind_.highVoltagePin))) : edit;
        if (vccTop > kVccMaxMv && !vccHarmed_) {
            vccHarmed_ = true;
            s.Damage(std::string(kind_.name) + ": VCC above 7 V");
        }
        if (editTop > kind_.editMaxMv && !editHarmed_) {
            editHarmed_ = true;
            s.Damage(std::string(kind_.name) + ": " + kind_.editPinName + " above its limit");
        }
        const bool powered = grounded && vcc >= kind_.vccMinMv;
        const bool editMode = powered && edit >= kind_.editMinMv;
        const int clock = Level(s, p.clock), strobe = Level(s, p.strobe), pv = Level(s, p.progVerify);
        const int dataIn = Level(s, p.dataIn);
        if (!editMode) {
            latched_ = kind_.signatureRow;
            lastClock_ = clock;
            strobe_.Settle(strobe);
            if (Logic(s, powered)) return;
            s.Drive(Sock(p.dataOut), -1);
            return;
        }
        Logic(s, false);
        const bool archMode = kind_.archOwnRegister && p.archSelect && Level(s, p.archSelect) == 1;
        if (clock == 1 && lastClock_ == 0) {
            if (archMode)
                ShiftArch(dataIn);
            else
                Shift(dataIn);
        }
        strobe_.Edge(
            strobe, pv, s.NowUs(),
            [&](std::uint64_t held) { Write(s, Addressed(s, dataIn), held, vcc, edit, dataIn); },
            [&] { Load(s, Addressed(s, dataIn)); });
        lastClock_ = clock;
        strobe_.Settle(strobe);
        int out = archMode ? archReg_[0] : reg_[0];
        if (oneBitLoaded_ && kind_.map.fuseSelect && Level(s, kind_.map.fuseSelect) == 1)
            out = Fuse(kind_.map.selectedFuse);
        s.Drive(Sock(p.dataOut), out);
    }

private:
    // What a strobe reaches: a row, the architecture row or the bulk erase.
    struct Target {
        int row = -1;
        bool arch = false, erase = false;
    };

    int PinValue(SocketPins& s) const {
        int v = 0;
        for (int i = 0; i < 6; ++i)
            if (kind_.pins.row[static_cast<std::size_t>(i)])
                v |= Level(s, kind_.pins.row[static_cast<std::size_t>(i)]) << i;
        for (std::size_t i = 0; i < kind_.moreRowPins.size(); ++i)
            if (kind_.moreRowPins[i]) v |= Level(s, kind_.moreRowPins[i]) << (6 + i);
        return v;
    }

    // False for a part without erase pins.
    bool ErasePinsHigh(SocketPins& s) const {
        if (!kind_.erasePins[0]) return false;
        for (int pin : kind_.erasePins)
            if (pin && Level(s, pin) != 1) return false;
        for (int pin : kind_.moreErasePins)
            if (pin && Level(s, pin) != 1) return false;
        return true;
    }

    bool EraseSelected(SocketPins& s) const {
        if (kind_.eraseMode >= 0 && kind_.modePins[0]) {
            int v = 0;
            for (std::size_t i = 0; i < kind_.modePins.size(); ++i)
                if (kind_.modePins[i]) v |= Level(s, kind_.modePins[i]) << i;
            if (v == kind_.eraseMode) return true;
        }
        return !kind_.erasePinsNeedSelect && ErasePinsHigh(s);
    }

    // The row the register's contents select, -1 for none.
    int SelfAddressed() const {
        const SerialRowSelfAddress& a = kind_.selfAddress;
        if (reg_[static_cast<std::size_t>(a.flag)] == 1) {
            int row = 0;
            for (int i = 0; i < a.addressBits; ++i) row |= reg_[static_cast<std::size_t>(a.flag + 1 + i)] << i;
            return row;
        }
        int zeros = 0, at = 0;
        for (int i = 0; i < a.columns; ++i)
            if (reg_[static_cast<std::size_t>(a.columnFirst + i)] == 0) ++zeros, at = i;
        return zeros == 1 ? a.columnRow + at : -1;
    }

    Target Addressed(SocketPins& s, int dataIn) const {
        Target t;
        if (EraseSelected(s)) {
            t.erase = true;
            return t;
        }
        const bool select = kind_.pins.archSelect && Level(s, kind_.pins.archSelect) == 1;
        if (select && !kind_.archRowsAddressed) {
            t.erase = PinValue(s) == kModeErase;
            t.arch = !t.erase;
            return t;
        }
        int row = 0;
        switch (kind_.addressing) {
            case SerialRowAddressing::Pins:
                row = PinValue(s);
                break;
            case SerialRowAddressing::ShiftedLsbFirst: {
                const int n = kind_.addressBits;
                for (int i = 0; i < n; ++i) row |= history_[static_cast<std::size_t>(n - 1 - i)] << i;
                if (kind_.topBitOnDataIn) row |= dataIn << n;
                break;
            }
            case SerialRowAddressing::ShiftedMsbFirstDataInLsb:
                for (int i = 0; i < 5; ++i) row |= history_[static_cast<std::size_t>(i)] << (i + 1);
                row |= dataIn;
                break;
            case SerialRowAddressing::RegisterContents:
                row = SelfAddressed();
                break;
        }
        t.row = row;
        t.arch = kind_.archRowsAddressed ? select : row == kind_.map.archRow;
        t.erase = kind_.pins.archSelect == 0 && row == kind_.bulkEraseRow;
        return t;
    }

    // Bits of the row a strobe reaches (0: none).
    int Length(const Target& t) const {
        const SerialRowMap& m = kind_.map;
        if (m.rowBitsOf) return t.row >= 0 ? m.rowBitsOf(t.row, t.arch) : 0;
        if (t.arch && !kind_.archFuses.empty()) return static_cast<int>(kind_.archFuses.size());
        if (t.arch) {
            int n = 0;
            for (const SerialRowRun& r : m.arch) n += r.last - r.first + 1;
            return n;
        }
        if (t.row < 0) return 0;
        if (kind_.fullRows) return m.rowBits;
        if (t.row <= m.columns || t.row == kind_.signatureRow || t.row == m.termRow) return m.rowBits;
        return t.row == m.configRow ? 1 : 0;
    }

    // The fuse of bit j of the row a strobe reaches, -1 for none.
    int FuseOf(const Target& t, int j) const {
        const SerialRowMap& m = kind_.map;
        if (m.fuseOf) return m.fuseOf(t.row, t.arch, j);
        if (t.arch && !kind_.archFuses.empty())
            return j < static_cast<int>(kind_.archFuses.size()) ? kind_.archFuses[static_cast<std::size_t>(j)] : -1;
        if (t.arch) {
            for (const SerialRowRun& r : m.arch) {
                const int n = r.last - r.first + 1;
                if (j < n) return r.first + j;
                j -= n;
            }
            return -1;
        }
        if (t.row < m.columns) return t.row + m.columns * j;
        if (t.row == (kind_.uesRow >= 0 ? kind_.uesRow : m.columns)) {
            if (j < m.uesSkip || (kind_.uesBits >= 0 && j - m.uesSkip >= kind_.uesBits)) return -1;
            return m.uesFuse + j - m.uesSkip;
        }
        if (t.row == m.termRow) return m.termFuse + j;
        if (t.row == m.configRow) return m.configFuse;
        return -1;
    }

    // Reading moves the loaded register out; writing takes the row's bits
    // from what was clocked in, ahead of a shifted address.
    std::size_t Stages() const {
        return kind_.registerBits ? static_cast<std::size_t>(kind_.registerBits) : reg_.size();
    }
    void Shift(int dataIn) {
        for (std::size_t i = history_.size() - 1; i > 0; --i) history_[i] = history_[i - 1];
        history_[0] = static_cast<std::uint8_t>(dataIn);
        const std::size_t n = Stages();
        for (std::size_t i = 0; i + 1 < n; ++i) reg_[i] = reg_[i + 1];
        reg_[n - 1] = static_cast<std::uint8_t>(dataIn);
        oneBitLoaded_ = false;
    }
    // The architecture register of its own shifts within its length.
    void ShiftArch(int dataIn) {
        const int n = static_cast<int>(kind_.archFuses.size());
        if (n == 0) return;
        for (int i = 0; i + 1 < n; ++i) archReg_[static_cast<std::size_t>(i)] = archReg_[static_cast<std::size_t>(i + 1)];
        archReg_[static_cast<std::size_t>(n - 1)] = static_cast<std::uint8_t>(dataIn);
    }
    // Bit l of a row of n bits being written.
    int WrittenBit(const Target& t, int n, int l, int dataIn) const {
        if (kind_.writesStageInputs)
            return static_cast<std::size_t>(l) + 1 < Stages() ? reg_[static_cast<std::size_t>(l + 1)] : dataIn;
        int behind = 0;  // clocks of the address after the data
        bool lastOnDataIn = false;
        switch (kind_.addressing) {
            case SerialRowAddressing::Pins:
                break;
            case SerialRowAddressing::RegisterContents:
                return reg_[static_cast<std::size_t>(l)];
            case SerialRowAddressing::ShiftedLsbFirst:
                behind = t.arch && !kind_.archRowsAddressed ? 0 : kind_.addressBits;
                break;
            case SerialRowAddressing::ShiftedMsbFirstDataInLsb:
                behind = t.arch ? 0 : 5;
                lastOnDataIn = t.arch;
                break;
        }
        if (lastOnDataIn) {
            if (l == n - 1) return dataIn;
            return history_[static_cast<std::size_t>(behind + n - 2 - l)];
        }
        return history_[static_cast<std::size_t>(behind + n - 1 - l)];
    }

    void Load(SocketPins& s, const Target& target) {
        if (target.arch && kind_.archOwnRegister) {
            for (std::size_t j = 0; j < kind_.archFuses.size(); ++j) {
                const int fuse = kind_.archFuses[j];
                archReg_[j] = (kind_.securityHidesArch && Secured()) || Fuse(fuse) || Stuck(s, fuse) ? 1 : 0;
            }
            return;
        }
        Target t = target;
        if (!t.arch && kind_.readsBehind) std::swap(t.row, latched_);
        if (kind_.loadClears) reg_.fill(0);
        oneBitLoaded_ = false;
        if (t.erase) return;
        if (!t.arch && t.row == kind_.signatureRow) {
            LoadSignature(s);
            return;
        }
        if (kind_.securedReadsZeros && Secured()) {
            std::fill_n(reg_.begin(), Stages(), 0);
            return;
        }
        const int n = Length(t);
        if (!t.arch && t.row == kind_.map.statusRow) {
            std::fill_n(reg_.begin(), n, 1);
            reg_[static_cast<std::size_t>(n - 1)] = Secured() ? 0 : 1;
            return;
        }
        oneBitLoaded_ = !t.arch && t.row == kind_.map.configRow;
        for (int j = 0; j < n; ++j) {
            const int fuse = FuseOf(t, j);
            if (fuse < 0) {
                if (kind_.addressing != SerialRowAddressing::RegisterContents)
                    reg_[static_cast<std::size_t>(j)] = kind_.fullRows ? 1 : 0;
                continue;
            }
            const bool hidden = Secured() && fuse < kind_.map.securedBelow;
            reg_[static_cast<std::size_t>(j)] = hidden || Fuse(fuse) || Stuck(s, fuse) ? 1 : 0;
        }
    }

    void LoadSignature(SocketPins& s) {
        const SerialRowSignature& sig = kind_.signature;
        if (kind_.storedSignatureBits) {
            for (int b = 0; b < kind_.storedSignatureBits; ++b) {
                int v = SignatureBit(b);
                // A part of another kind: its device code reads otherwise.
                if (s.SocketFaults().wrongId && b >= 16 && b < 24) v = (kOtherDevice >> (b - 16)) & 1;
                reg_[static_cast<std::size_t>(kind_.signatureFirst + b)] = static_cast<std::uint8_t>(v);
            }
            return;
        }
        if (!sig.text) {
            const int maker = s.SocketFaults().wrongId ? kOtherMaker : sig.maker;
            for (int i = 0; i < sig.bits; ++i)
                reg_[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(CodedBit(sig, maker, i));
            return;
        }
        std::string text = sig.text;
        if (s.SocketFaults().wrongId && !text.empty())
            text[0] = kind_.wrongIdFlipsBit ? static_cast<char>(text[0] ^ 1) : kind_.wrongIdFirst;
        const int chars = static_cast<int>(text.size());
        for (int i = 0; i < sig.bits; ++i) {
            int bit = 0;
            if (i < chars * 8) {
                const auto c =
                    static_cast<unsigned char>(text[static_cast<std::size_t>(sig.forward ? i / 8 : chars - 1 - i / 8)]);
                bit = sig.forward ? (c >> (7 - i % 8)) & 1 : (c >> (i % 8)) & 1;
            }
            reg_[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(bit);
        }
    }

    void Write(SocketPins& s, const Target& t, std::uint64_t heldUs, int vcc, int edit, int dataIn) {
        if (vcc < kind_.programVccMinMv) return;
        const bool commit = !kind_.commitOnDataIn || dataIn == 1;
        // Every cell and the security cell; a stored signature stays.
        auto eraseAll = [&] { std::fill(array_.begin(), array_.end() - SignatureBytes(kind_), 0xFF); };
        if (t.arch && kind_.erasePinsNeedSelect && ErasePinsHigh(s)) {
            if (edit >= kind_.eraseMinMv && heldUs >= kind_.eraseMinUs) eraseAll();
            return;
        }
        if (t.arch && kind_.archEraseMinUs != 0 && heldUs >= kind_.archEraseMinUs) {
            if (edit >= kind_.eraseMinMv) eraseAll();
            return;
        }
        if (!t.arch && kind_.readsBehind) latched_ = t.row;
        if (t.erase) {
            if ((kind_.eraseTakesDataIn ? dataIn == 1 : commit) && edit >= kind_.eraseMinMv && heldUs >= kind_.eraseMinUs)
                eraseAll();
            return;
        }
        if (edit < kind_.programMinMv || heldUs < kind_.pulseMinUs) return;
        if (!t.arch && kind_.storedSignatureBits && t.row == kind_.signatureRow) {
            for (int b = 0; b < kind_.storedSignatureBits; ++b)
                SetSignatureBit(b, reg_[static_cast<std::size_t>(kind_.signatureFirst + b)]);
            return;
        }
        if (Secured()) return;
        if (t.arch && kind_.archOwnRegister) {
            for (std::size_t j = 0; j < kind_.archFuses.size(); ++j)
                if (!archReg_[j]) Clear(kind_.archFuses[j]);
            return;
        }
        if (!t.arch && t.row == kind_.securityRow) {
            if (commit) Security() = 0;
            return;
        }
        if (!t.arch && t.row == kind_.map.configRow && kind_.map.configByPulse) {
            const bool second = kind_.map.fuseSelect && Level(s, kind_.map.fuseSelect) == 1;
            Clear(second ? kind_.map.selectedFuse : kind_.map.configFuse);
            return;
        }
        const int n = Length(t);
        for (int j = 0; j < n; ++j) {
            const int fuse = FuseOf(t, j);
            if (fuse >= 0 && !WrittenBit(t, n, j, dataIn)) Clear(fuse);
        }
    }

    // The stored signature, behind the security byte.
    std::uint8_t& SignatureByte(int bit) {
        return array_[array_.size() - static_cast<std::size_t>(SignatureBytes(kind_) - bit / 8)];
    }
    int SignatureBit(int bit) { return (SignatureByte(bit) >> (bit % 8)) & 1; }
    void SetSignatureBit(int bit, int v) {
        auto& b = SignatureByte(bit);
        const auto m = static_cast<std::uint8_t>(1u << (bit % 8));
        b = static_cast<std::uint8_t>(v ? b | m : b & ~m);
    }

    SerialRowKind kind_;
    std::array<std::uint8_t, kMaxRowBits> reg_{};
    std::array<std::uint8_t, kMaxRowBits + kMaxAddressBits> history_{};  // the bits clocked in, newest first
    int lastClock_ = 1;
    bool oneBitLoaded_ = false;  // the one-bit row is in the register
    std::array<std::uint8_t, kMaxArchBits> archReg_{};
    int latched_ = kind_.signatureRow;  // the row a part that reads behind senses next
    RowStrobe strobe_;
    bool vccHarmed_ = false, editHarmed_ = false;
};

}  // namespace

std::unique_ptr<ChipModel> MakeSerialRowPld(const SerialRowKind& kind) { return std::make_unique<SerialRowPld>(kind); }

}  // namespace fennick::sim
