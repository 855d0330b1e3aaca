// dsPIC30F digital signal controllers in their 28-pin packages (VDD on pin
// 20, VSS on 8 and 19, MCLR on 1, PGC on 18 and PGD on 17), in ICSP mode:
// entered with VDD up and MCLR at VIHH while PGC and PGD are low. A command is
// four control bits on the falling clock edges: 0000 (SIX) takes a 24-bit
// instruction, least significant bit first, and executes it; 0001 (REGOUT)
// gives 8 idle clocks and then drives the 16 bits of VISI on the rising edges.
//
// The core executes what programming needs: MOV #lit,Wn; MOV Wn,SFR; CLR Wn;
// TBLRDL/TBLRDH and TBLWTL/TBLWTH in word and byte form with direct,
// indirect, post- and pre-increment addressing (W0-W15 are data memory 0-1Fh);
// BSET/BCLR on NVMCON; GOTO and NOP. Table writes fill the write latches: a
// row of 32 instructions, 16 EEPROM words, or one configuration register.
// Setting WR right after 55h, AAh into NVMKEY starts the operation that
// NVMCON names (4001h row, 4005h EEPROM row, 4008h configuration register,
// 407Fh erase of everything); clearing WR before the write time has passed
// spoils the write. Flash programming only clears bits. A clear GCP bit (bit
// 1 of FGS) makes program memory read 0 and refuse writes until the erase.
#include <array>
#include <string_view>

#include "sim/chip_model.h"

namespace fennick::sim {
namespace {

constexpr int kPins = 28;
constexpr int kMclr = 1, kVss1 = 8, kVss2 = 19, kVdd = 20, kPgd = 17, kPgc = 18;
constexpr int kVddMinMv = 2500, kVddMaxMv = 6000, kVihhMv = 9000, kMclrMaxMv = 13500;
constexpr std::uint64_t kWriteUs = 2000;

constexpr std::uint32_t kTblpag = 0x0032, kNvmcon = 0x0760, kNvmkey = 0x0766, kVisi = 0x0784;
constexpr std::uint32_t kUnitId = 0x8005C0, kUnitIdWords = 32, kConfig = 0xF80000, kDevId = 0xFF0000;
constexpr std::array<std::uint16_t, 7> kCfgDefaults{0xC100, 0x803F, 0x87B3, 0x310F, 0x330F, 0x0007, 0xC003};
constexpr std::array<std::uint16_t, 7> kCfgMasks{0xC30F, 0x803F, 0x87B3, 0x310F, 0x330F, 0x0007, 0xC003};
constexpr int kFgs = 5;
constexpr std::uint16_t kGcp = 0x0002;

struct DsPicRow {
    std::string_view name;
    std::uint32_t instructions;
    std::uint32_t eepromBytes;
    std::uint16_t devId, devRev;
};

constexpr DsPicRow kRows[] = {
    {"dsPIC30F2010", 4096, 1024, 0x0040, 0x1003},
    {"dsPIC30F3010", 8192, 1024, 0x01C0, 0x1003},
};

class DsPic30F : public ChipModel {
public:
    explicit DsPic30F(const DsPicRow& row)
        : row_(row), array_(4 * row.instructions, 0xFF), eeprom_(row.eepromBytes / 2, 0xFFFF) {
        for (std::size_t i = 3; i < array_.size(); i += 4) array_[i] = 0;  // no fourth byte on the chip
        unitId_.fill(0xFFFFFF);
        config_ = kCfgDefaults;
    }

    std::vector<std::uint8_t>& Array() override { return array_; }
    ProbePins Probe() const override { return {kPins, {kVss1, kVss2}, {kVdd}}; }

    void PinsChanged(SocketPins& s) override {
        const int vdd = s.Millivolts(Sock(kVdd)), mclr = s.Millivolts(Sock(kMclr));
        if ((vdd > kVddMaxMv || mclr > kMclrMaxMv) && !damaged_) {
            damaged_ = true;
            s.Damage(std::string(row_.name) + ": VDD above 6.0 V or MCLR above 13.5 V");
        }
        const bool powered = s.Millivolts(Sock(kVss1)) == 0 && vdd >= kVddMinMv;
        const int pgc = Level(s, kPgc), pgd = Level(s, kPgd);
        // MCLR at VIHH before VDD is up does not enter the mode: it has to rise with VDD present.
        if (mclr < kVihhMv) vppFirst_ = false;
        else if (!powered) vppFirst_ = true;
        const bool mode = powered && mclr >= kVihhMv;
        if (mode && !inMode_) {
            entered_ = pgc == 0 && pgd == 0 && !vppFirst_;
            phase_ = Phase::Control;
            bits_ = 0;
            shift_ = 0;
            keyStep_ = 0;
        }
        inMode_ = mode;
        if (!mode || !entered_) {
            s.Drive(Sock(kPgd), -1);
            lastPgc_ = pgc;
            return;
        }
        if (pgc != lastPgc_) {
            if (pgc == 0)
                Fall(s, pgd);
            else
                Rise(s);
        }
        lastPgc_ = pgc;
    }

private:
    enum class Phase { Control, Six, Idle, Out };

    static int Sock(int pin) { return SocketPinOf(pin, kPins); }
    static int Level(SocketPins& s, int pin) {
        const int l = s.DrivenLevel(Sock(pin));
        return l < 0 ? 0 : l;
    }

    void Fall(SocketPins& s, int pgd) {
        switch (phase_) {
            case Phase::Control:
                shift_ |= static_cast<std::uint32_t>(pgd) << bits_;
                if (++bits_ < 4) return;
                phase_ = shift_ == 0 ? Phase::Six : shift_ == 1 ? Phase::Idle : Phase::Control;
                break;
            case Phase::Six:
                shift_ |= static_cast<std::uint32_t>(pgd) << bits_;
                if (++bits_ < 24) return;
                Execute(s, shift_);
                phase_ = Phase::Control;
                break;
            case Phase::Idle:
                if (++bits_ < 8) return;
                out_ = Sfr(kVisi);
                phase_ = Phase::Out;
                break;
            case Phase::Out:
                if (++bits_ < 16) return;
                s.Drive(Sock(kPgd), -1);
                phase_ = Phase::Control;
                break;
        }
        bits_ = 0;
        shift_ = 0;
    }

    void Rise(SocketPins& s) {
        if (phase_ == Phase::Out) s.Drive(Sock(kPgd), (out_ >> bits_) & 1);
    }

    // ---- Data memory: the working registers and the SFRs programming uses ----

    std::uint16_t& Sfr(std::uint32_t a) {
        static std::uint16_t none;
        switch (a & ~1u) {
            case kTblpag:
                return tblpag_;
            case kNvmcon:
                return nvmcon_;
            case kNvmkey:
                return nvmkey_;
            case kVisi:
                return visi_;
            default:
                none = 0;
                return none;
        }
    }
    std::uint16_t ReadData(std::uint32_t a, bool byte) {
        std::uint16_t w = a < 0x20 ? w_[a / 2] : Sfr(a);
        if (byte) return (a & 1) ? static_cast<std::uint16_t>(w >> 8) : static_cast<std::uint16_t>(w & 0xFF);
        return w;
    }
    void WriteData(SocketPins& s, std::uint32_t a, std::uint16_t v, bool byte) {
        std::uint16_t& w = a < 0x20 ? w_[a / 2] : Sfr(a);
        if (byte)
            w = (a & 1) ? static_cast<std::uint16_t>((w & 0x00FF) | (v & 0xFF) << 8)
                        : static_cast<std::uint16_t>((w & 0xFF00) | (v & 0xFF));
        else
            w = v;
        if ((a & ~1u) == kNvmkey && !byte) KeyWritten(v);
        (void)s;
    }
    void KeyWritten(std::uint16_t v) {
        if (v == 0x55)
            keyStep_ = 1;
        else if (v == 0xAA && keyStep_ == 1)
            keyStep_ = 2;
        else
            keyStep_ = 0;
    }

    // ---- Table space ----

    bool Protected() const { return !(config_[kFgs] & kGcp); }
    std::uint32_t Instr(std::uint32_t i) const {
        return array_[4 * i] | array_[4 * i + 1] << 8 | static_cast<std::uint32_t>(array_[4 * i + 2]) << 16;
    }
    // The 24-bit value (or data word) at a table address; false outside every area.
    bool TableRead(std::uint32_t ta, std::uint32_t& v) const {
        const std::uint32_t eeBase = 0x800000 - row_.eepromBytes;
        if (ta < 2 * row_.instructions) {
            v = Protected() ? 0 : Instr(ta / 2);
            return true;
        }
        if (ta >= kUnitId && ta < kUnitId + 2 * kUnitIdWords) {
            v = unitId_[(ta - kUnitId) / 2];
            return true;
        }
        if (row_.eepromBytes && ta >= eeBase && ta < 0x800000) {
            v = eeprom_[(ta - eeBase) / 2];
            return true;
        }
        if (ta >= kConfig && ta < kConfig + 2 * config_.size()) {
            v = config_[(ta - kConfig) / 2];
            return true;
        }
        if (ta == kDevId || ta == kDevId + 2) {
            v = ta == kDevId ? row_.devId : row_.devRev;
            return true;
        }
        v = 0;
        return false;
    }

    void TableWrite(std::uint32_t ta, std::uint16_t v, bool high, bool byte) {
        latchAddr_ = ta & ~1u;
        const std::uint32_t slot = (ta / 2) % 32;
        std::uint32_t& l = latch_[slot];
        if (!high) {
            if (byte)
                l = (ta & 1) ? (l & 0xFF00FF) | (v & 0xFFu) << 8 : (l & 0xFFFF00) | (v & 0xFFu);
            else
                l = (l & 0xFF0000) | v;
        } else if (!(ta & 1)) {
            l = (l & 0x00FFFF) | (v & 0xFFu) << 16;  // the odd byte is the phantom byte
        }
    }

    void Nvm() {
        const std::uint32_t eeBase = 0x800000 - row_.eepromBytes;
        switch (nvmcon_ & 0x7FFF) {
            case 0x4001: {  // program a row of 32 instructions
                const std::uint32_t row = latchAddr_ / 2 / 32 * 32;
                if (latchAddr_ >= kUnitId && latchAddr_ < kUnitId + 2 * kUnitIdWords) {
                    for (std::uint32_t i = 0; i < kUnitIdWords; ++i) unitId_[i] &= latch_[i];
                } else if (latchAddr_ < 2 * row_.instructions && !Protected()) {
                    for (std::uint32_t i = 0; i < 32; ++i) {
                        const std::uint32_t n = row + i, v = Instr(n) & latch_[i];
                        array_[4 * n] = static_cast<std::uint8_t>(v);
                        array_[4 * n + 1] = static_cast<std::uint8_t>(v >> 8);
                        array_[4 * n + 2] = static_cast<std::uint8_t>(v >> 16);
                    }
                }
                break;
            }
            case 0x4005:  // program 16 EEPROM words (an erase-and-write cell)
                if (row_.eepromBytes && latchAddr_ >= eeBase && latchAddr_ < 0x800000) {
                    const std::uint32_t first = (latchAddr_ - eeBase) / 2 / 16 * 16;
                    for (std::uint32_t i = 0; i < 16 && first + i < eeprom_.size(); ++i)
                        eeprom_[first + i] = static_cast<std::uint16_t>(latch_[(first + i) % 32]);
                }
                break;
            case 0x4008:  // one configuration register
                if (latchAddr_ >= kConfig && latchAddr_ < kConfig + 2 * config_.size()) {
                    const std::uint32_t i = (latchAddr_ - kConfig) / 2;
                    config_[i] = static_cast<std::uint16_t>(latch_[(latchAddr_ / 2) % 32] & kCfgMasks[i]);
                }
                break;
            case 0x407F:  // everything: program memory, unit ID, EEPROM, configuration
                for (std::uint32_t n = 0; n < row_.instructions; ++n)
                    array_[4 * n] = array_[4 * n + 1] = array_[4 * n + 2] = 0xFF;
                unitId_.fill(0xFFFFFF);
                std::fill(eeprom_.begin(), eeprom_.end(), 0xFFFF);
                config_ = kCfgDefaults;
                break;
            default:
                break;  // an operation that programming does not use
        }
        latch_.fill(0xFFFFFF);
    }

    // ---- Instructions ----

    struct Ea {
        int mode, reg;
    };
    // The address an operand names, with its pre- or post-change of the register.
    std::uint32_t Address(Ea e, int step, bool& direct) {
        direct = e.mode == 0;
        auto& w = w_[e.reg];
        switch (e.mode) {
            case 1:
                return w;
            case 2: {
                std::uint32_t a = w;
                w = static_cast<std::uint16_t>(w - step);
                return a;
            }
            case 3: {
                std::uint32_t a = w;
                w = static_cast<std::uint16_t>(w + step);
                return a;
            }
            case 4:
                w = static_cast<std::uint16_t>(w - step);
                return w;
            case 5:
                w = static_cast<std::uint16_t>(w + step);
                return w;
            default:
                return 2u * static_cast<std::uint32_t>(e.reg);
        }
    }

    void Table(SocketPins& s, std::uint32_t ins) {
        const bool write = (ins >> 16) == 0xBB, high = ins & 0x8000, byte = ins & 0x4000;
        const Ea dst{static_cast<int>((ins >> 11) & 7), static_cast<int>((ins >> 7) & 0xF)};
        const Ea src{static_cast<int>((ins >> 4) & 7), static_cast<int>(ins & 0xF)};
        const int step = byte ? 1 : 2;
        bool direct = false;
        if (write) {
            const std::uint32_t from = Address(src, step, direct);
            const std::uint16_t v = direct ? w_[src.reg] : ReadData(from, byte);
            const std::uint32_t ta = static_cast<std::uint32_t>(tblpag_ & 0xFF) << 16 | Address(dst, step, direct);
            TableWrite(ta, v, high, byte);
            return;
        }
        const std::uint32_t ta = static_cast<std::uint32_t>(tblpag_ & 0xFF) << 16 | Address(src, step, direct);
        std::uint32_t v = 0;
        TableRead(ta & ~1u, v);
        std::uint16_t out;
        if (!high)
            out = byte ? static_cast<std::uint16_t>((ta & 1) ? (v >> 8) & 0xFF : v & 0xFF)
                       : static_cast<std::uint16_t>(v);
        else
            out = static_cast<std::uint16_t>((ta & 1) ? 0 : (v >> 16) & 0xFF);
        const std::uint32_t to = Address(dst, step, direct);
        if (direct)
            w_[dst.reg] = byte ? static_cast<std::uint16_t>((w_[dst.reg] & 0xFF00) | out) : out;
        else
            WriteData(s, to, out, byte);
    }

    void Execute(SocketPins& s, std::uint32_t ins) {
        if (ins == 0 || (ins >> 16) == 0x04) return;  // NOP, GOTO
        if ((ins >> 20) == 0x2) {
            w_[ins & 0xF] = static_cast<std::uint16_t>(ins >> 4);
            return;
        }
        if ((ins >> 19) == 0x11) {  // MOV Ws, f
            WriteData(s, ((ins >> 4) & 0x7FFF) << 1, w_[ins & 0xF], false);
            return;
        }
        if ((ins & 0xFFB07F) == 0xEB0000) {  // CLR Wd
            w_[(ins >> 7) & 0xF] = 0;
            return;
        }
        if ((ins >> 16) == 0xBA || (ins >> 16) == 0xBB) {
            Table(s, ins);
            return;
        }
        if ((ins >> 16) == 0xA8 || (ins >> 16) == 0xA9) {  // BSET.B / BCLR.B f, #bit
            const std::uint32_t f = ins & 0x1FFF;
            const int bit = static_cast<int>((ins >> 13) & 7) + ((f & 1) ? 8 : 0);
            const bool set = (ins >> 16) == 0xA8;
            std::uint16_t& r = Sfr(f);
            const std::uint64_t now = s.NowUs();
            if ((f & ~1u) == kNvmcon && bit == 15) {
                if (set) {
                    if (keyStep_ == 2) {
                        writeStart_ = now;
                        writing_ = true;
                    }  // without the NVMKEY sequence the write does not start
                    keyStep_ = 0;
                } else if (writing_) {
                    writing_ = false;
                    if (now - writeStart_ >= kWriteUs)
                        Nvm();
                    else
                        latch_.fill(0xFFFFFF);  // cut short: nothing written
                }
            }
            r = set ? static_cast<std::uint16_t>(r | 1u << bit) : static_cast<std::uint16_t>(r & ~(1u << bit));
            return;
        }
        // Other instructions are not needed for programming and do nothing here.
    }

    const DsPicRow& row_;
    std::vector<std::uint8_t> array_;
    std::vector<std::uint16_t> eeprom_;
    std::array<std::uint32_t, kUnitIdWords> unitId_{};
    std::array<std::uint16_t, 7> config_{};
    std::array<std::uint16_t, 16> w_{};
    std::uint16_t tblpag_ = 0, nvmcon_ = 0, nvmkey_ = 0, visi_ = 0;
    std::array<std::uint32_t, 32> latch_ = [] {
        std::array<std::uint32_t, 32> l{};
        l.fill(0xFFFFFF);
        return l;
    }();
    std::uint32_t latchAddr_ = 0;
    int keyStep_ = 0;
    bool writing_ = false;
    std::uint64_t writeStart_ = 0;
    bool inMode_ = false, entered_ = false, damaged_ = false, vppFirst_ = false;
    int lastPgc_ = 0;
    Phase phase_ = Phase::Control;
    int bits_ = 0;
    std::uint32_t shift_ = 0;
    std::uint16_t out_ = 0;
};

const ChipModelRegistrar kF2010("dsPIC30F2010", [] { return std::make_unique<DsPic30F>(kRows[0]); });
const ChipModelRegistrar kF3010("dsPIC30F3010", [] { return std::make_unique<DsPic30F>(kRows[1]); });

}  // namespace
}  // namespace fennick::sim
