// dsPIC30F digital signal controllers in their 28-pin packages (VDD on pin
// 20, VSS on 8 and 19, MCLR on 1, PGC on 18 and PGD on 17), in ICSP mode:
// entered with VDD up and MCLR at VIHH while PGC and PGD are low; then the
// SIX/REGOUT link of sim/chips/six_target.h. Table writes fill the write
// latches: a row of 32 instructions, 16 EEPROM words, or one configuration
// register.
// Setting WR right after 55h, AAh into NVMKEY starts the operation that
// NVMCON names (4001h row, 4005h EEPROM row, 4008h configuration register,
// 407Fh erase of everything); clearing WR before the write time has passed
// spoils the write. Flash programming only clears bits. A clear GCP bit (bit
// 1 of FGS) makes program memory read 0 and refuse writes until the erase.
#include <array>
#include <string_view>

#include "sim/chips/six_target.h"

namespace fennick::sim {
namespace {

constexpr int kPins = 28;
constexpr int kMclr = 1, kVss1 = 8, kVss2 = 19, kVdd = 20, kPgd = 17, kPgc = 18;
constexpr int kVddMinMv = 2500, kVddMaxMv = 6000, kVihhMv = 9000, kMclrMaxMv = 13500;
constexpr std::uint64_t kWriteUs = 2000;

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

class DsPic30F : public SixTarget {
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
        if (mclr < kVihhMv)
            vppFirst_ = false;
        else if (!powered)
            vppFirst_ = true;
        const bool mode = powered && mclr >= kVihhMv;
        if (mode && !inMode_) {
            entered_ = pgc == 0 && pgd == 0 && !vppFirst_;
            Enter(0);
        }
        inMode_ = mode;
        if (!mode || !entered_) {
            s.Drive(Sock(kPgd), -1);
            Idle(pgc);
            return;
        }
        Clocked(s, Sock(kPgd), pgc, pgd);
    }

private:
    static int Sock(int pin) { return SocketPinOf(pin, kPins); }
    static int Level(SocketPins& s, int pin) {
        const int l = s.DrivenLevel(Sock(pin));
        return l < 0 ? 0 : l;
    }

    // ---- Table space ----

    bool Protected() const { return !(config_[kFgs] & kGcp); }
    std::uint32_t Instr(std::uint32_t i) const {
        return array_[4 * i] | array_[4 * i + 1] << 8 | static_cast<std::uint32_t>(array_[4 * i + 2]) << 16;
    }
    // The 24-bit value (or data word) at a table address; false outside every area.
    bool TableRead(std::uint32_t ta, std::uint32_t& v) const override {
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

    void Nvm() {
        const std::uint32_t eeBase = 0x800000 - row_.eepromBytes;
        switch (nvmcon_ & 0x7FFF) {
            case 0x4001: {  // program a row of 32 instructions
                const std::uint32_t row = latchAddr_ / 2 / 32 * 32;
                if (latchAddr_ >= kUnitId && latchAddr_ < kUnitId + 2 * kUnitIdWords) {
                    for (std::uint32_t i = 0; i < kUnitIdWords; ++i) unitId_[i] &= Latch(kUnitId / 2 + i);
                } else if (latchAddr_ < 2 * row_.instructions && !Protected()) {
                    for (std::uint32_t i = 0; i < 32; ++i) {
                        const std::uint32_t n = row + i, v = Instr(n) & Latch(n);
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
                        eeprom_[first + i] = static_cast<std::uint16_t>(Latch(eeBase / 2 + first + i));
                }
                break;
            case 0x4008:  // one configuration register
                if (latchAddr_ >= kConfig && latchAddr_ < kConfig + 2 * config_.size()) {
                    const std::uint32_t i = (latchAddr_ - kConfig) / 2;
                    config_[i] = static_cast<std::uint16_t>(Latch(latchAddr_ / 2) & kCfgMasks[i]);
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
        ClearLatches();
    }

    // WR set right after the NVMKEY sequence starts the operation, WR cleared
    // once the write time has passed ends it; cleared sooner, nothing is written.
    void WriteBit(SocketPins& s, bool set) override {
        const std::uint64_t now = s.NowUs();
        if (set) {
            if (keyStep_ == 2) {
                writeStart_ = now;
                writing_ = true;
            }
            keyStep_ = 0;
        } else if (writing_) {
            writing_ = false;
            if (now - writeStart_ >= kWriteUs)
                Nvm();
            else
                ClearLatches();
        }
    }

    const DsPicRow& row_;
    std::vector<std::uint8_t> array_;
    std::vector<std::uint16_t> eeprom_;
    std::array<std::uint32_t, kUnitIdWords> unitId_{};
    std::array<std::uint16_t, 7> config_{};
    bool writing_ = false;
    std::uint64_t writeStart_ = 0;
    bool inMode_ = false, entered_ = false, damaged_ = false, vppFirst_ = false;
};

const ChipModelRegistrar kF2010("dsPIC30F2010", [] { return std::make_unique<DsPic30F>(kRows[0]); });
const ChipModelRegistrar kF3010("dsPIC30F3010", [] { return std::make_unique<DsPic30F>(kRows[1]); });

}  // namespace
}  // namespace fennick::sim
