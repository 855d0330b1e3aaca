// The NAND latch logic of the parallel-port programmers: configuration 342
// drives the combination parts (NOR dies and a NAND behind one bus), 354
// and 355 a plain 8-bit or 16-bit NAND. Registers (our own definition of the
// images, from the register conventions the NAND families rely on):
// - 0, 1, 2: the NOR word address (bits 0-7, 8-15, 16-23); a read of
//   register 2 gives the NAND's R/B# in bit 0;
// - 3: the die select: configuration 342: 6 NOR die 0, 3 NOR die 1, 5 the
//   NAND, 7 none; configurations 354 (8-bit) and 355 (16-bit): 0 the NAND,
//   any other value none;
// - 4: the bus mode: 147 everything released; 211, 213, 157 the bus held
//   idle; 221 a register-6 write is a write cycle; 223 a register-6 read is
//   a read cycle (register 7 then gives the high byte); 219 the NOR array
//   read; 199 takes RE# low (a NAND unit is latched), 215 takes it high.
//   A register-6 write is a NAND write cycle in every mode but 199;
// - 5: 1 steps NOR address bits 0-15 after each register-7 read;
// - 6, 7: data bits 0-7 and 8-15 (register 7 is written first);
// - 8: 4 (0 after the programmer's reset);
// - 9: 1 the NAND's command latch (CLE), 2 its address latch (ALE), 0 data.
// Any other value, and a data read in a mode that reads nothing, is an
// error.
#include "sim/logic/nand_select_latch_bus.h"

#include <algorithm>
#include <string>

#include "sim/latch_logic.h"
#include "sim/logic/jedec_latch_bus.h"

namespace fennick::sim {
namespace {

constexpr int kAddr0 = 0, kAddr2 = 2, kSelect = 3, kMode = 4, kReadMode = 5, kData = 6, kDataHigh = 7,
              kCycleMode = 8, kLatch = 9, kLastBusReg = 11;
constexpr int kOff = 147, kIdle = 211, kWrite = 221, kRead = 223, kNorArray = 219, kNorPause = 157,
              kWideIdle = 213, kReLow = 199, kReHigh = 215;
constexpr int kLatchData = 0, kLatchCommand = 1, kLatchAddress = 2;

enum class Die { None, Nor0, Nor1, Nand };

struct Select {
    int value;
    Die die;
};
constexpr Select kComboSelects[] = {{7, Die::None}, {6, Die::Nor0}, {3, Die::Nor1}, {5, Die::Nand}};
constexpr Select kPlainSelects[] = {{0, Die::Nand}};

struct NandLatchConfig {
    const char* name;
    std::span<const Select> selects;
    NandWiring nand;
    bool nor;  // NOR lines led out (else only the NAND's)
};
const NandLatchConfig kCombo{"NOR+NAND latch", kComboSelects, kComboNandWiring, true};
const NandLatchConfig kPlain{"NAND latch", kPlainSelects, kLatchNandTsop48, false};
const NandLatchConfig kPlain16{"NAND latch x16", kPlainSelects, kLatchNandTsop48x16, false};

class NandLatchBus : public LatchLogic {
public:
    explicit NandLatchBus(const NandLatchConfig& c) : c_(c) {}

    bool Write(Board& b, int reg, int value) override {
        switch (reg) {
            case 0:
            case 1:
            case kAddr2: {
                const int shift = 8 * reg;
                address_ = (address_ & ~(0xFFu << shift)) | (static_cast<std::uint32_t>(value & 0xFF) << shift);
                Lines(b, Cycle::None);
                return true;
            }
            case kSelect: {
                const auto it = std::find_if(c_.selects.begin(), c_.selects.end(),
                                             [&](const Select& s) { return s.value == value; });
                die_ = it == c_.selects.end() ? Die::None : it->die;
                if (it == c_.selects.end() && c_.nor && value != 0) b.Error(std::string(c_.name) + ": select " + std::to_string(value));
                b.Note(TraceKind::Register, reg, value, "die select");
                Lines(b, Cycle::None);
                return true;
            }
            case kMode:
                if (value != 0 && value != kOff && value != kIdle && value != kWrite && value != kRead &&
                    value != kNorArray && value != kNorPause && value != kWideIdle && value != kReLow &&
                    value != kReHigh)
                    b.Error(std::string(c_.name) + ": bus mode " + std::to_string(value));
                if (value == kReLow && mode_ != kReLow && die_ == Die::Nand) latched_ = NandOut(b);
                mode_ = value;
                Lines(b, Cycle::None);
                return true;
            case kReadMode:
                if (value != 0 && value != 1) b.Error(std::string(c_.name) + ": read mode " + std::to_string(value));
                readMode_ = value;
                return true;
            case kData:
                data_ = static_cast<std::uint16_t>((data_ & 0xFF00) | (value & 0xFF));
                WriteCycle(b);
                return true;
            case kDataHigh:
                data_ = static_cast<std::uint16_t>((data_ & 0x00FF) | ((value & 0xFF) << 8));
                return true;
            case kCycleMode:
                if (value != 0 && value != 4) b.Error(std::string(c_.name) + ": cycle mode " + std::to_string(value));
                return true;
            case kLatch:
                if (value != kLatchData && value != kLatchCommand && value != kLatchAddress)
                    b.Error(std::string(c_.name) + ": NAND latch " + std::to_string(value));
                latch_ = value;
                return true;
            default:
                if (reg <= kLastBusReg) {
                    if (value != 0) b.Error(std::string(c_.name) + ": register " + std::to_string(reg));
                    return true;
                }
                return false;
        }
    }

    bool Read(Board& b, int reg, int* value) override {
        if (reg == kAddr2) {
            NandBusChip* chip = Chip(b);
            // R/B# is pulled up: with no chip on it the line reads ready.
            *value = !chip || chip->BusyUntilUs() <= b.NowUs() ? 1 : 0;
            return true;
        }
        if (reg == kDataHigh) {
            *value = latched_ >> 8;
            if (die_ != Die::Nand && mode_ == kNorArray && readMode_ == 1) Step(b);
            return true;
        }
        if (reg != kData) return false;
        if (mode_ == kRead || mode_ == kNorArray) {
            latched_ = die_ == Die::Nand ? NandOut(b) : NorRead(b);
        } else if (mode_ != kReLow && mode_ != kReHigh && mode_ != 0) {
            b.Error(std::string(c_.name) + ": data read in bus mode " + std::to_string(mode_));
            latched_ = 0xFFFF;
        }
        *value = latched_ & 0xFF;
        return true;
    }

private:
    enum class Cycle { None, Read, Write, Hold };

    NandBusChip* Chip(Board& b) const {
        if (b.SocketFaults().emptySocket || !b.Sock().chip) return nullptr;
        auto* chip = b.Sock().chip->NandBus();
        return chip && chip->Reached(b, c_.nand) ? chip : nullptr;
    }

    std::uint16_t NandOut(Board& b) {
        NandBusChip* chip = die_ == Die::Nand ? Chip(b) : nullptr;
        return chip ? chip->DataOut(b) : 0xFFFF;
    }

    // The write strobe works in every mode but RE# low.
    bool NandWriteMode() const { return mode_ != kReLow; }

    void WriteCycle(Board& b) {
        // Released (after power-up or the programmer's reset): no cycle.
        if (mode_ == 0 || mode_ == kOff) return;
        if (die_ == Die::Nand) {
            if (!NandWriteMode()) {
                b.Error(std::string(c_.name) + ": NAND write in bus mode " + std::to_string(mode_));
                return;
            }
            NandBusChip* chip = Chip(b);
            if (!chip) return;
            const auto byte = static_cast<std::uint8_t>(data_);
            if (latch_ == kLatchCommand)
                chip->CommandCycle(b, byte);
            else if (latch_ == kLatchAddress)
                chip->AddressCycle(b, byte);
            else
                chip->DataIn(b, data_);
            return;
        }
        if (!c_.nor || die_ == Die::None || mode_ != kWrite) return;
        Lines(b, Cycle::Write);
        Lines(b, Cycle::Hold);
        Lines(b, Cycle::None);
    }

    std::uint16_t NorRead(Board& b) {
        if (!c_.nor || die_ == Die::None) return 0xFFFF;
        Lines(b, Cycle::Read);
        std::uint16_t v = 0;
        for (int i = 0; i < 16; ++i)
            if (b.ReadLevel(kLatchTsop48Word.data[static_cast<std::size_t>(i)])) v = static_cast<std::uint16_t>(v | (1u << i));
        Lines(b, Cycle::None);
        return v;
    }

    void Step(Board& b) {
        address_ = (address_ & ~0xFFFFu) | ((address_ + 1) & 0xFFFFu);
        Lines(b, Cycle::None);
    }

    static void Drive(Board& b, int pin, int level) {
        if (!pin) return;
        if (level < 0) {
            b.SetDriver(pin, false);
            return;
        }
        b.SetLevel(pin, level);
        b.SetDriver(pin, true);
    }

    // The NOR lines: address and control driven unless everything is
    // released; the selected die's CE# low for a cycle, the other high.
    void Lines(Board& b, Cycle cycle) {
        if (!c_.nor) return;
        const JedecLatchPins& p = kLatchTsop48Word;
        const bool released = mode_ == kOff || mode_ == 0;
        b.HoldChanges(true);
        for (int i = 0; i < 22; ++i)
            Drive(b, p.addr[static_cast<std::size_t>(i)], released ? -1 : static_cast<int>((address_ >> i) & 1));
        const bool driving = cycle == Cycle::Write || cycle == Cycle::Hold;
        for (int i = 0; i < 16; ++i)
            Drive(b, p.data[static_cast<std::size_t>(i)], driving ? static_cast<int>((data_ >> i) & 1) : -1);
        const bool active = cycle == Cycle::Write || cycle == Cycle::Read;
        const int high = released ? -1 : 1;
        Drive(b, p.ce, active && die_ == Die::Nor0 ? 0 : high);
        Drive(b, kComboNor1Ce, active && die_ == Die::Nor1 ? 0 : high);
        Drive(b, c_.nand.ce, high);
        Drive(b, p.oe, cycle == Cycle::Read ? 0 : high);
        Drive(b, p.we, cycle == Cycle::Write ? 0 : high);
        Drive(b, p.reset, high);
        Drive(b, p.byteHigh, high);
        b.HoldChanges(false);
    }

    const NandLatchConfig& c_;
    Die die_ = Die::None;
    int mode_ = 0, readMode_ = 0, latch_ = kLatchData;
    std::uint32_t address_ = 0;
    std::uint16_t data_ = 0xFFFF, latched_ = 0xFFFF;
};

const LatchLogicRegistrar kComboReg({342}, [](int) { return std::make_unique<NandLatchBus>(kCombo); });
const LatchLogicRegistrar kPlainReg({354}, [](int) { return std::make_unique<NandLatchBus>(kPlain); });
const LatchLogicRegistrar kPlain16Reg({355, 366}, [](int) { return std::make_unique<NandLatchBus>(kPlain16); });

}  // namespace
}  // namespace fennick::sim
