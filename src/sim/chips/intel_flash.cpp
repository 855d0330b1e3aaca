// Intel-command flash: one model for the parts that take their commands on
// the low data byte (FFh read array, 90h identifier, 70h status, 50h clear
// status, 40h/10h then the cell to program, 20h then D0h at an address of the
// block to erase it), byte-wide, word-wide or with a BYTE# pin. A row gives
// the part's pins as the socket (or its adapter) carries them, its size and
// blocks, its identifiers, its supplies and what it has beyond the basic set:
//
// - a write buffer (E8h at the block, then the word count - 1, the words,
//   D0h); reads right after E8h give the extended status, bit 7 when the
//   buffer is free;
// - block locks: 60h then 01h at a block locks it, 60h then D0h clears every
//   lock bit (the StrataFlash kind, whose bits survive power) or unlocks the
//   addressed block (the kind whose blocks are all locked at power-up);
// - boot blocks that stay locked unless WP# is high or RP# is at 12 V;
// - in the identifier space, per block: 0 the maker, 1 the device, 2 the
//   block's lock bit; from 80h the protection register's lock word and its
//   eight words (on the parts that have it, C0h then a word at its address
//   programs it: bit 1 of the lock word cleared locks the user words 85h-88h);
// - a page program (41h, then one word for each cell of an aligned page,
//   the page programmed once its last word is in);
// - a whole-array erase (A7h then D0h: every unlocked block, the locked
//   ones left as they are);
// - block status commands: 71h, after which reads give the addressed
//   block's status (bit 7 ready, bit 6 set while the block is unlocked);
//   77h then D0h at a block locks it for good (the bit survives power, no
//   command here clears it);
// - enhanced factory programming (30h then D0h at a block): the part leaves
//   status bit 7 low for as long as the mode lasts and shows on bit 0 when it
//   is busy with a word; each write in the block programs its word, a write
//   outside the block moves on to the verify phase, in which each write in
//   the block is checked against the array (a word that cannot be reached
//   sets the program-error bit), and a second write outside ends the mode;
// - buffered enhanced factory programming (80h then D0h at the start
//   address): writes in the block fill a buffer of 32 or 512 words whatever
//   their address, each full buffer programs the next cells from the start
//   address, and a write outside the block ends the mode. Both modes need the
//   programming supply at its factory level and an unlocked block.
//
// The first generation (12 V on VPP for every command, no status) comes
// with timed pulses ended by verify commands or, on the parts with embedded
// algorithms, with the part timing its own program and erase.
//
// A command byte the part does not know sets both error bits (a command
// sequence error). After a program or erase the part reads its status until FFh: bit 7 ready,
// bit 5 erase error, bit 4 program error, bit 3 programming supply too low,
// bit 1 the block is locked. Programming only clears bits. Busy takes virtual
// time, during which RY/BY# is low and the part takes no command.
#include <algorithm>
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "sim/board.h"
#include "sim/chip_model.h"

namespace fennick::sim {
namespace {

constexpr std::uint32_t kReady = 0x80, kEraseError = 0x20, kProgramError = 0x10, kVppLow = 0x08, kLocked = 0x02;
constexpr std::uint32_t kFactoryBusy = 0x01;  // in a factory mode: not ready for the next data
constexpr std::uint32_t kBlockOpen = 0x40;    // 71h: the block is not locked
constexpr std::uint64_t kLockBitUs = 500;
constexpr int kHighVoltageMaxMv = 13000;
constexpr int kRpUnlockMv = 11400;  // RP# at 12 V lifts the boot-block lock
constexpr std::uint64_t kProgramPulseMinUs = 9, kErasePulseMinUs = 9500;

// Socket pins of the part's lines; 0: no such pin.
struct IntelPinout {
    std::array<int, 26> addr;  // A0..A25 (word address lines on word-wide parts)
    std::array<int, 16> data;  // DQ0..DQ15
    int ce, oe, we, rp, wp, byte, vpp, ryBy;
    std::vector<int> vcc, gnd;
    ProbePins probe;
    int a0 = 0;  // a byte-select A0 of its own in byte mode (0: DQ15 is A-1)
};

enum class Locks {
    None,
    Persistent,  // 60h/01h locks a block, 60h/D0h clears every lock bit
    PowerUp,     // every block locked at power-up, 60h/D0h unlocks one
    // Non-volatile block protection by its own commands (our stand-in kind):
    // 26h then D0h clears every protection bit, C6h then FEh at a block sets
    // its bit; the bits survive power, and 60h is no command of these parts.
    NvCommands,
    // Every block locked at power-up, 47h then D0h clears every lock (our
    // stand-in kind; 60h is no command of these parts).
    Unlock47,
};

enum class FactoryMode {
    None,
    Words,     // 30h: single words, a program and a verify phase
    Buffered,  // 80h: buffers of factoryWords words
};

struct SizeRun {
    int count;
    std::uint32_t cells;
};

struct IntelFlashRow {
    const char* prefix;
    const IntelPinout* pins;
    int width;  // 8 or 16 (the cell width; a BYTE# pin low gives bytes)
    std::uint16_t mfg, dev;
    std::vector<SizeRun> blocks;  // cells, from address 0 up
    int vccMinMv, vccMaxMv;
    int vppMinMv, vppMaxMv;  // the programming supply the part needs and takes
    std::uint32_t programUs, eraseUs;
    int bufferWords = 0;  // write buffer, 0 none
    Locks locks = Locks::None;
    std::vector<int> bootBlocks{};    // locked unless WP# high or RP# at 12 V
    std::array<int, 3> dieSelects{};  // two or three dies: the socket pins that select each (low), 0 none
    bool pulsed = false;              // the first generation: timed pulses ended by verify commands, no status
    FactoryMode factory = FactoryMode::None;
    int factoryWords = 0;             // words of a buffered factory-programming buffer
    int factoryVppMinMv = 0;          // the programming supply both factory modes need
    std::uint32_t factoryWordUs = 0;  // a word in either factory mode
    bool instantLocks = false;        // power-up locks set and cleared at once, without a busy time
    int pageWords = 0;                // words of a 41h page program, 0 none
    bool protectionProgram = false;   // C0h then a word at 80h-88h programs the protection register
    bool embedded = false;            // a pulsed part that times its own program and erase (see EmbeddedCommand)
    bool eraseAll = false;            // A7h then D0h erases every unlocked block
    bool blockStatusCommands = false;  // 71h block status, 77h D0h block lock
    std::uint32_t bufferWordUs = 0;   // a word programmed from the write buffer (0: programUs)
    bool flashFile = false;           // FBh two-byte write (see FlashFileCommand); the blocks erased one by one
    int dieAddressPin = 0;            // two dies on one CE#: this socket pin picks the die (low first, high second)
    // Our word-wide stand-in of the software-protected sector kind (see
    // SectorCommand): 10h program, 20h D0h sector erase, protection by reads.
    std::uint32_t sdpSectorWords = 0;
    // A part that still answers below its VCC minimum, down to this level,
    // each such power-up recorded as out of range (0: off below the minimum).
    int vccAnswerFloorMv = 0;
};

std::vector<std::uint32_t> Starts(const std::vector<SizeRun>& runs) {
    std::vector<std::uint32_t> starts;
    std::uint32_t a = 0;
    for (const SizeRun& r : runs)
        for (int i = 0; i < r.count; ++i) {
            starts.push_back(a);
            a += r.cells;
        }
    starts.push_back(a);
    return starts;
}

class IntelFlash : public ChipModel {
public:
    explicit IntelFlash(const IntelFlashRow& row)
        : row_(row),
          blocks_(Starts(row.blocks)),
          cells_(blocks_.back()),
          array_(static_cast<std::size_t>(cells_) * (row.width / 8), 0xFF),
          locked_(blocks_.size() - 1, false) {}

    std::vector<std::uint8_t>& Array() override { return array_; }
    // A part on an adapter, or in a package whose own pin numbers the table
    // does not give, still conducts between the socket pins its ground and
    // VCC lead to.
    ProbePins Probe() const override {
        if (P().probe.pinCount) return P().probe;
        return {48, P().gnd, P().vcc};
    }

    void PinsChanged(SocketPins& s) override {
        CheckVoltages(s);
        bool grounded = !P().gnd.empty();
        for (int g : P().gnd)
            if (s.Millivolts(g) != 0) grounded = false;
        const int vcc = s.Millivolts(P().vcc.front());
        const bool powered = grounded && vcc >= (row_.vccAnswerFloorMv ? row_.vccAnswerFloorMv : row_.vccMinMv);
        if (!powered) underVoltageNoted_ = false;
        const bool reset = P().rp && Level(s, P().rp) == 0;
        if (!powered || reset) {
            // Power-up and RP# low put the part back into reading its array.
            if (!powered && (row_.locks == Locks::PowerUp || row_.locks == Locks::Unlock47))
                std::fill(locked_.begin(), locked_.end(), true);
            st_ = DieState{};
            saved_ = {};
            writing_ = false;
            Release(s);
            return;
        }
        if (!SelectDie(s)) {
            // A write cycle ended by its die's select rising takes the data
            // at that edge, as one ended by WE#.
            if (writing_) Command(s, latchedAddr_, latchedData_);
            writing_ = false;
            Release(s);
            return;
        }
        Settle(s);
        // A two-die part without a common CE# is enabled by the select of its die.
        const int ce = P().ce ? Level(s, P().ce) : 0, oe = Level(s, P().oe), we = Level(s, P().we);
        const bool writing = ce == 0 && we == 0 && oe == 1;
        if (writing_ && !writing) Command(s, latchedAddr_, latchedData_);
        if (writing) {
            latchedAddr_ = Address(s);
            latchedData_ = DataIn(s);
        }
        writing_ = writing;
        if (P().ryBy) s.Drive(P().ryBy, st_.busyUntil != 0 ? 0 : -1);  // open drain
        const bool reading = ce == 0 && oe == 0 && we == 1;
        if ((reading || writing) && vcc < row_.vccMinMv && !underVoltageNoted_) {
            // A bus cycle below the VCC minimum (the supply's ramp does not
            // count): no harm done, a use outside the data sheet, which the
            // board's trace keeps as an error once per power-up.
            underVoltageNoted_ = true;
            if (auto* board = dynamic_cast<Board*>(&s))
                board->Error(std::string(row_.prefix) + ": VCC " + std::to_string(vcc) + " mV, below its minimum");
        }
        if (reading && !reading_) {
            toggle_ = !toggle_;
            if (row_.sdpSectorWords) ProtectionRead(Cell(s, Address(s)));
        }
        reading_ = reading;
        if (!reading) {
            ReleaseData(s);
            return;
        }
        const std::uint16_t v = Value(s, Address(s));
        const int w = Width(s);
        for (int i = 0; i < 16; ++i) {
            const int pin = P().data[static_cast<std::size_t>(i)];
            if (!pin || (w == 8 && i == 15 && P().byte)) continue;  // DQ15 is A-1 in byte mode
            s.Drive(pin, i < w ? (v >> i) & 1 : -1);
        }
    }

private:
    enum class Mode {
        Array,
        Id,
        Status,
        ProgramSetup,
        EraseSetup,
        LockSetup,
        BufferCount,
        BufferData,
        BufferConfirm,
        PageData,
        BlockStatus,      // 71h: reads give the addressed block's status
        LockBlockSetup,   // 77h: D0h next
        ChipEraseSetup,   // A7h: D0h next
        TwoByteFirst,     // FBh: the first byte of a word next
        TwoByteSecond,    // and then its other byte
        // The first generation's pulses and verify reads.
        PulseSetup,
        EmbeddedEraseSetup,  // 30h: a second 30h erases the array
        EmbeddedBusy,        // an embedded program or erase runs
        ProgramPulse,
        ProgramVerify,
        ErasePulseSetup,
        ErasePulse,
        EraseVerify,
        // The factory modes.
        ProtectionSetup,  // C0h: the protection-register word next
        NvClearSetup,     // 26h: D0h next
        NvProtectSetup,   // C6h: FEh next
        FactorySetup,
        FactoryProgram,
        FactoryVerify,
        FactoryBuffer,
    };

    const IntelPinout& P() const { return *row_.pins; }
    bool TwoDies() const { return row_.dieSelects[0] != 0 || row_.dieAddressPin != 0; }
    std::uint32_t Dies() const { return TwoDies() ? (row_.dieSelects[2] != 0 ? 3u : 2u) : 1u; }
    // The die whose select is low becomes the one the bus reaches; with both
    // or neither low the part stays off the bus. Dies on one CE# are picked
    // by their address line instead.
    bool SelectDie(SocketPins& s) {
        if (!TwoDies()) return true;
        int die = 0;
        if (row_.dieAddressPin) {
            die = Level(s, row_.dieAddressPin);
        } else {
            // Exactly one select low.
            int low = 0;
            for (std::uint32_t d = 0; d < Dies(); ++d)
                if (Level(s, row_.dieSelects[d]) == 0) {
                    die = static_cast<int>(d);
                    ++low;
                }
            if (low != 1) return false;
        }
        if (die != die_) {
            saved_[static_cast<std::size_t>(die_)] = st_;
            st_ = saved_[static_cast<std::size_t>(die)];
            die_ = die;
        }
        return true;
    }
    static int Level(SocketPins& s, int pin) {
        const int l = s.DrivenLevel(pin);
        if (l >= 0) return l;
        return s.Millivolts(pin) >= 1500 || s.Millivolts(pin) < 0 ? 1 : 0;  // an open input floats high
    }
    bool ByteMode(SocketPins& s) const { return Width(s) == 8 && row_.width == 16; }
    int Width(SocketPins& s) const { return row_.width == 16 && P().byte && Level(s, P().byte) == 0 ? 8 : row_.width; }

    void CheckVoltages(SocketPins& s) {
        for (int v : P().vcc)
            if (s.Millivolts(v) > row_.vccMaxMv && !vccDamage_) {
                vccDamage_ = true;
                s.Damage(std::string(row_.prefix) + ": VCC above its maximum");
            }
        if (P().vpp && s.Millivolts(P().vpp) > row_.vppMaxMv && !vppDamage_) {
            vppDamage_ = true;
            s.Damage(std::string(row_.prefix) + ": programming supply above its maximum");
        }
        if (P().rp && s.Millivolts(P().rp) > kHighVoltageMaxMv && !rpDamage_) {
            rpDamage_ = true;
            s.Damage(std::string(row_.prefix) + ": RP# above 13 V");
        }
    }
    bool VppOk(SocketPins& s) const {
        return row_.vppMinMv == 0 || (P().vpp && s.Millivolts(P().vpp) >= row_.vppMinMv);
    }

    // The cell address (bytes in byte mode, DQ15 the lowest line).
    std::uint32_t Address(SocketPins& s) const {
        std::uint32_t a = 0;
        for (std::size_t i = 0; i < P().addr.size(); ++i)
            if (P().addr[i] && Level(s, P().addr[i]) == 1) a |= 1u << i;
        if (Width(s) == 8 && row_.width == 16)
            a = (a << 1) | static_cast<std::uint32_t>(Level(s, P().a0 ? P().a0 : P().data[15]));
        if (TwoDies()) {
            // One die's share of the part, counted as the address counts
            // (bytes in byte mode).
            const std::uint32_t share = (Width(s) == 8 && row_.width == 16 ? cells_ * 2 : cells_) / Dies();
            a = a % share + static_cast<std::uint32_t>(die_) * share;
        }
        return a;
    }
    std::uint16_t DataIn(SocketPins& s) const {
        std::uint16_t d = 0;
        const int w = Width(s);
        for (int i = 0; i < w; ++i)
            if (Level(s, P().data[static_cast<std::size_t>(i)]) == 1) d = static_cast<std::uint16_t>(d | (1u << i));
        return d;
    }
    // A cell of the array as the bus sees it: the word (or byte) number in
    // the part's own width.
    std::uint32_t Cell(SocketPins& s, std::uint32_t a) const {
        const std::uint32_t c = Width(s) == row_.width ? a : a >> 1;
        return c % cells_;
    }
    std::size_t BlockOf(std::uint32_t cell) const {
        std::size_t b = 0;
        while (b + 2 < blocks_.size() && cell >= blocks_[b + 1]) ++b;
        return b;
    }
    bool BlockLocked(SocketPins& s, std::size_t b) const {
        if (locked_[b]) return true;
        const auto& boot = row_.bootBlocks;
        if (std::find(boot.begin(), boot.end(), static_cast<int>(b)) == boot.end()) return false;
        const bool wpHigh = P().wp && Level(s, P().wp) == 1;
        const bool rpHigh = P().rp && s.Millivolts(P().rp) >= kRpUnlockMv;
        return !wpHigh && !rpHigh;
    }

    std::uint16_t Read(std::uint32_t cell) const {
        if (row_.width == 8) return array_[cell];
        return static_cast<std::uint16_t>(array_[2 * cell] | (array_[2 * cell + 1] << 8));
    }
    void ProgramCell(std::uint32_t cell, std::uint16_t v) {
        if (row_.width == 8) {
            array_[cell] = static_cast<std::uint8_t>(array_[cell] & v);
            return;
        }
        array_[2 * cell] = static_cast<std::uint8_t>(array_[2 * cell] & v);
        array_[2 * cell + 1] = static_cast<std::uint8_t>(array_[2 * cell + 1] & (v >> 8));
    }

    std::uint16_t Value(SocketPins& s, std::uint32_t a) {
        const std::uint32_t cell = Cell(s, a);
        switch (st_.mode) {
            case Mode::Id:
                return Identifier(s, cell);
            case Mode::EmbeddedBusy:
                if (st_.busyUntil == 0) {
                    st_.mode = Mode::Array;
                    break;
                }
                // DQ7 the complement of the datum's bit 7 (0 while erasing),
                // DQ6 changing with every read cycle.
                return static_cast<std::uint16_t>(((embeddedData_ ^ 0x80) & 0x80) | (toggle_ ? 0x40 : 0));
            case Mode::FactoryProgram:
            case Mode::FactoryVerify:
            case Mode::FactoryBuffer:
                // Bit 7 low for the mode; bit 0 while a word or buffer is busy.
                return static_cast<std::uint16_t>((st_.status & ~kReady & ~kFactoryBusy) |
                                                  (st_.busyUntil != 0 ? kFactoryBusy : 0));
            case Mode::BufferCount:
                return kReady;  // the extended status: the buffer is free
            case Mode::BlockStatus:
                return static_cast<std::uint16_t>((st_.busyUntil != 0 ? 0 : kReady) |
                                                  (BlockLocked(s, BlockOf(cell)) ? 0 : kBlockOpen));
            case Mode::Status:
            case Mode::LockBlockSetup:
            case Mode::ChipEraseSetup:
            case Mode::FactorySetup:
            case Mode::ProgramSetup:
            case Mode::EraseSetup:
            case Mode::LockSetup:
            case Mode::ProtectionSetup:
            case Mode::NvClearSetup:
            case Mode::NvProtectSetup:
            case Mode::BufferData:
            case Mode::BufferConfirm:
            case Mode::PageData:
            case Mode::TwoByteFirst:
            case Mode::TwoByteSecond:
                return static_cast<std::uint16_t>(st_.busyUntil != 0 ? st_.status & ~kReady : st_.status);
            case Mode::Array:
            case Mode::ProgramVerify:
            case Mode::EraseVerify:
            case Mode::PulseSetup:
            case Mode::EmbeddedEraseSetup:
            case Mode::ProgramPulse:
            case Mode::ErasePulseSetup:
            case Mode::ErasePulse:
                break;
        }
        std::uint16_t v = Read(cell);
        if (Width(s) == 8 && row_.width == 16) v = static_cast<std::uint16_t>((a & 1) ? v >> 8 : v & 0xFF);
        // The stuck bits sit in the low byte of cell stuckBitAddr.
        const auto& f = s.SocketFaults();
        if (f.stuckBitMask && f.stuckBitAddr % cells_ == cell && (Width(s) == row_.width || (a & 1) == 0))
            v = static_cast<std::uint16_t>(v | f.stuckBitMask);
        return v;
    }

    std::uint16_t Identifier(SocketPins& s, std::uint32_t cell) const {
        if (row_.pulsed) {
            if ((cell & 1) == 0) return row_.mfg;
            return s.SocketFaults().wrongId ? static_cast<std::uint16_t>(row_.dev ^ 0x00FF) : row_.dev;
        }
        const std::size_t b = BlockOf(cell);
        const std::uint32_t offset = cell - blocks_[b];
        const bool wrong = s.SocketFaults().wrongId;
        switch (offset) {
            case 0:
                return row_.mfg;
            case 1:
                return wrong ? static_cast<std::uint16_t>(row_.dev ^ 0x00FF) : row_.dev;
            case 2:
                return BlockLocked(s, b) ? 1 : 0;
            default:
                break;
        }
        if (offset == 0x80) return protLock_;
        if (offset >= 0x81 && offset <= 0x88) return prot_[offset - 0x81];
        return 0;
    }

    void Settle(SocketPins& s) {
        if (st_.busyUntil != 0 && s.NowUs() >= st_.busyUntil && !s.SocketFaults().chipNeverReady) st_.busyUntil = 0;
    }
    void Busy(SocketPins& s, std::uint64_t us) {
        st_.busyUntil = s.SocketFaults().chipNeverReady ? UINT64_MAX : s.NowUs() + std::max<std::uint64_t>(us, 1);
    }

    void Command(SocketPins& s, std::uint32_t a, std::uint16_t v) {
        if (row_.sdpSectorWords) return SectorCommand(s, Cell(s, a), v);
        if (row_.embedded) return EmbeddedCommand(s, Cell(s, a), v);
        if (row_.pulsed) return PulseCommand(s, Cell(s, a), v);
        if (st_.busyUntil != 0) return;  // the state machine takes nothing while busy
        const std::uint32_t cell = Cell(s, a);
        const int cmd = v & 0xFF;
        switch (st_.mode) {
            case Mode::FactorySetup:
                return FactoryConfirm(s, cell, cmd);
            case Mode::FactoryProgram:
            case Mode::FactoryVerify:
            case Mode::FactoryBuffer:
                return FactoryWrite(s, cell, v);
            case Mode::ProgramSetup:
                st_.mode = Mode::Status;
                Program(s, {{cell, ByteMode(s) ? MergeByte(a, v) : v}});
                return;
            case Mode::TwoByteFirst:
            case Mode::TwoByteSecond:
                return FlashFileCommand(s, a, v);
            case Mode::EraseSetup:
                st_.mode = Mode::Status;
                if (cmd != 0xD0) {
                    st_.status |= kEraseError | kProgramError;  // command sequence error
                    return;
                }
                Erase(s, BlockOf(cell));
                return;
            case Mode::LockSetup:
                st_.mode = Mode::Status;
                Lock(s, BlockOf(cell), cmd);
                return;
            case Mode::LockBlockSetup:
            case Mode::ChipEraseSetup: {
                const bool lock = st_.mode == Mode::LockBlockSetup;
                st_.mode = Mode::Status;
                if (cmd != 0xD0) {
                    st_.status |= kEraseError | kProgramError;  // command sequence error
                    return;
                }
                if (lock) {
                    locked_[BlockOf(cell)] = true;
                    Busy(s, kLockBitUs);
                } else {
                    EraseUnlocked(s);
                }
                return;
            }
            case Mode::ProtectionSetup:
                st_.mode = Mode::Status;
                ProgramProtection(s, cell, v);
                return;
            case Mode::NvClearSetup:
            case Mode::NvProtectSetup: {
                const bool clear = st_.mode == Mode::NvClearSetup;
                st_.mode = Mode::Status;
                if (cmd != (clear ? 0xD0 : 0xFE)) {
                    st_.status |= kEraseError | kProgramError;  // command sequence error
                    return;
                }
                if (clear)
                    std::fill(locked_.begin(), locked_.end(), false);
                else
                    locked_[BlockOf(cell)] = true;
                return;
            }
            case Mode::BufferCount:
                // In byte mode the count is of bytes, the buffer's as many.
                st_.bufferLeft = cmd + 1;
                if (st_.bufferLeft > row_.bufferWords * (ByteMode(s) ? 2 : 1)) {
                    st_.mode = Mode::Status;
                    st_.status |= kEraseError | kProgramError;
                    return;
                }
                st_.bufferBlock = BlockOf(cell);
                st_.buffer.clear();
                st_.mode = Mode::BufferData;
                return;
            case Mode::BufferData:
                st_.buffer.push_back({cell, ByteMode(s) ? MergeByte(a, v) : v});
                if (--st_.bufferLeft == 0) st_.mode = Mode::BufferConfirm;
                return;
            case Mode::PageData:
                st_.buffer.push_back({cell, v});
                if (static_cast<int>(st_.buffer.size()) < row_.pageWords) return;
                st_.mode = Mode::Status;
                if (!OnePage()) {
                    st_.status |= kProgramError;
                    return;
                }
                Program(s, st_.buffer);
                return;
            case Mode::BufferConfirm:
                st_.mode = Mode::Status;
                if (cmd != 0xD0 || !OneBufferPage()) {
                    st_.status |= kEraseError | kProgramError;
                    return;
                }
                Program(s, st_.buffer, row_.bufferWordUs);
                return;
            default:
                break;
        }
        switch (cmd) {
            case 0xFF:
                st_.mode = Mode::Array;
                break;
            case 0x90:
                st_.mode = Mode::Id;
                break;
            case 0x70:
                st_.mode = Mode::Status;
                break;
            case 0x50:
                st_.status = kReady;
                break;
            case 0x40:
            case 0x10:
                st_.mode = Mode::ProgramSetup;
                break;
            case 0x20:
                st_.mode = Mode::EraseSetup;
                break;
            case 0xA7:
                if (!row_.eraseAll) goto unknown;
                st_.mode = Mode::ChipEraseSetup;
                break;
            case 0x60:
                if (row_.locks == Locks::None || row_.locks == Locks::NvCommands || row_.locks == Locks::Unlock47)
                    goto unknown;
                st_.mode = Mode::LockSetup;
                break;
            case 0x47:
                if (row_.locks != Locks::Unlock47) goto unknown;
                st_.mode = Mode::NvClearSetup;
                break;
            case 0x26:
            case 0xC6:
                if (row_.locks != Locks::NvCommands) goto unknown;
                st_.mode = cmd == 0x26 ? Mode::NvClearSetup : Mode::NvProtectSetup;
                break;
            case 0xC0:
                if (!row_.protectionProgram) goto unknown;
                st_.mode = Mode::ProtectionSetup;
                break;
            case 0x71:
            case 0x77:
                if (!row_.blockStatusCommands) goto unknown;
                st_.mode = cmd == 0x71 ? Mode::BlockStatus : Mode::LockBlockSetup;
                break;
            case 0x41:
                if (!row_.pageWords) goto unknown;
                st_.buffer.clear();
                st_.mode = Mode::PageData;
                break;
            case 0xFB:
                if (!row_.flashFile) goto unknown;
                FlashFileCommand(s, a, v);
                break;
            case 0xE8:
                if (!row_.bufferWords) goto unknown;
                st_.mode = Mode::BufferCount;
                break;
            case 0x30:
            case 0x80:
                if (row_.factory != (cmd == 0x30 ? FactoryMode::Words : FactoryMode::Buffered)) goto unknown;
                st_.mode = Mode::FactorySetup;
                st_.factoryBlock = BlockOf(cell);
                st_.factoryNext = cell;
                break;
            default:
            unknown:
                // A command the part does not have: a command sequence error.
                st_.status |= kEraseError | kProgramError;
                break;
        }
    }

    // The first generation: every command needs 12 V on VPP (without it the
    // part only reads). 40h, the byte: a program pulse runs until C0h, which
    // reads the byte back for the verify; 20h 20h: an erase pulse of the
    // whole array runs until A0h, which reads each byte back for the erase
    // verify. A program pulse shorter than 9 us or an erase pulse shorter than
    // 9.5 ms does not complete. FFh FFh and 00h end in reading the array.
    void PulseCommand(SocketPins& s, std::uint32_t cell, std::uint16_t v) {
        const int cmd = v & 0xFF;  // commands on the low byte; a word-wide part takes a whole word to program
        if (!VppOk(s)) {
            st_.mode = Mode::Array;
            return;
        }
        const std::uint64_t now = s.NowUs();
        switch (st_.mode) {
            case Mode::PulseSetup:
                pulseCell_ = cell;
                pulseData_ = v;
                pulseStart_ = now;
                st_.mode = Mode::ProgramPulse;
                return;
            case Mode::ProgramPulse:
                if (now - pulseStart_ >= kProgramPulseMinUs) ProgramCell(pulseCell_, pulseData_);
                st_.mode = cmd == 0xC0 ? Mode::ProgramVerify : Mode::Array;
                return;
            case Mode::ErasePulseSetup:
                if (cmd == 0x20) {
                    pulseStart_ = now;
                    st_.mode = Mode::ErasePulse;
                } else {
                    st_.mode = Mode::Array;
                }
                return;
            case Mode::ErasePulse:
                if (now - pulseStart_ >= kErasePulseMinUs) std::fill(array_.begin(), array_.end(), 0xFF);
                st_.mode = cmd == 0xA0 ? Mode::EraseVerify : Mode::Array;
                return;
            default:
                break;
        }
        st_.mode = FirstGenerationMode(cmd);
    }
    // The mode a command of the first generation enters (00h, FFh and those
    // the part does not have: reading the array).
    Mode FirstGenerationMode(int cmd) const {
        struct Entry {
            int cmd;
            Mode mode;
        };
        static constexpr Entry kPulsed[] = {{0x90, Mode::Id},
                                            {0x40, Mode::PulseSetup},
                                            {0x20, Mode::ErasePulseSetup},
                                            {0xC0, Mode::ProgramVerify},
                                            {0xA0, Mode::EraseVerify}};
        static constexpr Entry kEmbedded[] = {
            {0x90, Mode::Id}, {0x40, Mode::PulseSetup}, {0x10, Mode::PulseSetup}, {0x30, Mode::EmbeddedEraseSetup}};
        for (const Entry& e : row_.embedded ? std::span<const Entry>(kEmbedded) : std::span<const Entry>(kPulsed))
            if (e.cmd == cmd) return e.mode;
        return Mode::Array;
    }

    // The pulsed generation with embedded algorithms: the same 12 V on VPP
    // for every command, 90h identifiers, 00h or FFh FFh the array; 30h 30h
    // erases the whole array and 40h (or 10h), then the byte at its address,
    // programs it, each busy for the row's time and taking no command
    // meanwhile (the part reads back its array once done).
    void EmbeddedCommand(SocketPins& s, std::uint32_t cell, std::uint16_t v) {
        Settle(s);
        if (st_.busyUntil != 0) return;
        if (!VppOk(s)) {
            st_.mode = Mode::Array;
            return;
        }
        const int cmd = v & 0xFF;
        switch (st_.mode) {
            case Mode::PulseSetup:
                ProgramCell(cell, v);
                embeddedData_ = static_cast<std::uint8_t>(v);
                st_.mode = Mode::EmbeddedBusy;
                Busy(s, row_.programUs);
                return;
            case Mode::EmbeddedEraseSetup:
                if (cmd != 0x30) {
                    st_.mode = Mode::Array;
                    return;
                }
                std::fill(array_.begin(), array_.end(), 0xFF);
                embeddedData_ = 0xFF;  // the erased byte: DQ7 reads 0 while erasing
                st_.mode = Mode::EmbeddedBusy;
                Busy(s, row_.eraseUs);
                return;
            default:
                break;
        }
        st_.mode = FirstGenerationMode(cmd);
    }

    // The software-protected sector kind (our word-wide stand-in, after the
    // byte-wide parts of that command set): 10h (or 40h), then the word at
    // its address programs it; 20h then D0h at an address erases its sector
    // of sdpSectorWords words; 90h the identifiers, FFh the array. While a
    // program or erase runs, reads give DQ7 the complement of the datum's
    // bit 7 (0 while erasing). Seven read cycles in a row at 1823h, 1820h,
    // 1822h, 0418h, 041Bh, 0419h, then 041Ah lift the protection, the same
    // six then 040Ah set it; while it is set, program and erase do nothing.
    // The part comes protected and keeps the state without power.
    void SectorCommand(SocketPins& s, std::uint32_t cell, std::uint16_t v) {
        Settle(s);
        if (st_.busyUntil != 0) return;
        const int cmd = v & 0xFF;
        switch (st_.mode) {
            case Mode::PulseSetup:
                st_.mode = Mode::Array;
                if (sdpProtected_) return;
                ProgramCell(cell, v);
                embeddedData_ = static_cast<std::uint8_t>(v);
                st_.mode = Mode::EmbeddedBusy;
                Busy(s, row_.programUs);
                return;
            case Mode::EraseSetup: {
                st_.mode = Mode::Array;
                if (cmd != 0xD0 || sdpProtected_) return;
                const std::uint32_t first = cell / row_.sdpSectorWords * row_.sdpSectorWords;
                std::fill(array_.begin() + 2 * first, array_.begin() + 2 * (first + row_.sdpSectorWords), 0xFF);
                embeddedData_ = 0xFF;
                st_.mode = Mode::EmbeddedBusy;
                Busy(s, row_.eraseUs);
                return;
            }
            default:
                break;
        }
        st_.mode = cmd == 0x10 || cmd == 0x40 ? Mode::PulseSetup
                   : cmd == 0x20              ? Mode::EraseSetup
                   : cmd == 0x90              ? Mode::Id
                                              : Mode::Array;
    }
    void ProtectionRead(std::uint32_t cell) {
        static constexpr std::array<std::uint32_t, 6> kPrefix{0x1823, 0x1820, 0x1822, 0x0418, 0x041B, 0x0419};
        const std::uint32_t low = cell & 0xFFFF;
        if (sdpSeen_ < kPrefix.size()) {
            sdpSeen_ = low == kPrefix[sdpSeen_] ? sdpSeen_ + 1 : (low == kPrefix[0] ? 1 : 0);
            return;
        }
        if (low == 0x041A) sdpProtected_ = false;
        if (low == 0x040A) sdpProtected_ = true;
        sdpSeen_ = low == kPrefix[0] ? 1 : 0;
    }

    // The FlashFile two-byte write. FBh, then two bytes of one word in byte
    // mode: the first byte's A0 says which half it is, and the part takes
    // the second as the other half whatever A0 then is; the word is
    // programmed once both are in (in word mode FBh is a command sequence
    // error). Its erase of all unlocked blocks is `EraseUnlocked`.
    void FlashFileCommand(SocketPins& s, std::uint32_t a, std::uint16_t v) {
        const std::uint32_t cell = Cell(s, a);
        switch (st_.mode) {
            case Mode::TwoByteFirst:
                twoByteHigh_ = (a & 1) != 0;
                twoByte_ = static_cast<std::uint16_t>(v & 0xFF);
                st_.mode = Mode::TwoByteSecond;
                return;
            case Mode::TwoByteSecond: {
                st_.mode = Mode::Status;
                const std::uint16_t other = static_cast<std::uint16_t>(v & 0xFF);
                Program(s, {{cell, static_cast<std::uint16_t>(twoByteHigh_ ? (twoByte_ << 8) | other
                                                                            : (other << 8) | twoByte_)}});
                return;
            }
            default:
                break;
        }
        if (ByteMode(s)) {
            st_.mode = Mode::TwoByteFirst;
        } else {
            st_.status |= kEraseError | kProgramError;
        }
    }

    std::uint16_t MergeByte(std::uint32_t a, std::uint16_t v) const {
        return static_cast<std::uint16_t>((a & 1) ? (v << 8) | 0xFF : 0xFF00 | (v & 0xFF));
    }
    bool OneBufferPage() const {
        const std::uint32_t words = static_cast<std::uint32_t>(row_.bufferWords);
        for (const auto& [cell, v] : st_.buffer)
            if (cell / words != st_.buffer.front().first / words || BlockOf(cell) != st_.bufferBlock) return false;
        return true;
    }

    // The words of a page program: every cell of one aligned page, once.
    bool OnePage() const {
        const auto words = static_cast<std::uint32_t>(row_.pageWords);
        std::vector<bool> seen(words, false);
        for (const auto& [cell, v] : st_.buffer) {
            if (cell / words != st_.buffer.front().first / words || seen[cell % words]) return false;
            seen[cell % words] = true;
        }
        return true;
    }

    void Program(SocketPins& s, const std::vector<std::pair<std::uint32_t, std::uint16_t>>& cells,
                 std::uint32_t cellUs = 0) {
        if (!VppOk(s)) {
            st_.status |= kVppLow | kProgramError;
            return;
        }
        for (const auto& [cell, v] : cells)
            if (BlockLocked(s, BlockOf(cell))) {
                st_.status |= kLocked | kProgramError;
                return;
            }
        // A cell's time once, however many of its bytes came in.
        std::size_t distinct = 0;
        for (std::size_t i = 0; i < cells.size(); ++i) {
            ProgramCell(cells[i].first, cells[i].second);
            if (i == 0 || cells[i].first != cells[i - 1].first) ++distinct;
        }
        Busy(s, (cellUs ? cellUs : row_.programUs) * distinct);
    }
    // The protection register: 80h its lock word (bit 0 the factory words
    // 81h-84h, bit 1 the user words 85h-88h), programmed like any cell; a
    // word of a locked half, or an address outside, is a program error.
    void ProgramProtection(SocketPins& s, std::uint32_t cell, std::uint16_t v) {
        if (!VppOk(s)) {
            st_.status |= kVppLow | kProgramError;
            return;
        }
        const std::uint32_t offset = cell - blocks_[BlockOf(cell)];
        std::uint16_t* word = nullptr;
        if (offset == 0x80)
            word = &protLock_;
        else if (offset >= 0x81 && offset <= 0x84 && (protLock_ & 0x01))
            word = &prot_[offset - 0x81];
        else if (offset >= 0x85 && offset <= 0x88 && (protLock_ & 0x02))
            word = &prot_[offset - 0x81];
        if (!word) {
            st_.status |= kLocked | kProgramError;
            return;
        }
        if ((*word & v) != v) st_.status |= kProgramError;  // a 1 over a 0
        *word = static_cast<std::uint16_t>(*word & v);
        Busy(s, row_.programUs);
    }
    void Erase(SocketPins& s, std::size_t b) {
        if (!VppOk(s)) {
            st_.status |= kVppLow | kEraseError;
            return;
        }
        if (BlockLocked(s, b)) {
            st_.status |= kLocked | kEraseError;
            return;
        }
        // A worn-out block takes the erase time, keeps its cells and ends
        // with the erase error.
        if (s.SocketFaults().failStatusBlock == static_cast<int>(b)) {
            st_.status |= kEraseError;
            Busy(s, row_.eraseUs);
            return;
        }
        Blank(b);
        Busy(s, row_.eraseUs);
    }
    void Blank(std::size_t b) {
        const std::size_t bytes = static_cast<std::size_t>(row_.width / 8);
        std::fill(array_.begin() + static_cast<std::ptrdiff_t>(blocks_[b] * bytes),
                  array_.begin() + static_cast<std::ptrdiff_t>(blocks_[b + 1] * bytes), 0xFF);
    }
    // A7h D0h: every block that is not locked, in the time of one block (a
    // FlashFile part erases them one after the other: a block's time each).
    void EraseUnlocked(SocketPins& s) {
        if (!VppOk(s)) {
            st_.status |= kVppLow | kEraseError;
            return;
        }
        std::uint64_t us = row_.flashFile ? 0 : row_.eraseUs;
        for (std::size_t b = 0; b + 1 < blocks_.size(); ++b) {
            // A package of two dies: the selected die's blocks only.
            if (TwoDies() && blocks_[b] / (cells_ / Dies()) != static_cast<std::uint32_t>(die_)) continue;
            if (BlockLocked(s, b)) {
                st_.status |= kLocked;
                continue;
            }
            Blank(b);
            if (row_.flashFile) us += row_.eraseUs;
        }
        Busy(s, us);
    }
    // D0h after the setup enters the mode, unless the block is locked or the
    // programming supply is below its factory level.
    void FactoryConfirm(SocketPins& s, std::uint32_t cell, int cmd) {
        st_.mode = Mode::Status;
        if (cmd != 0xD0 || BlockOf(cell) != st_.factoryBlock) {
            st_.status |= kEraseError | kProgramError;
            return;
        }
        if (P().vpp == 0 || s.Millivolts(P().vpp) < row_.factoryVppMinMv) {
            st_.status |= kVppLow | kProgramError;
            return;
        }
        if (BlockLocked(s, st_.factoryBlock)) {
            st_.status |= kLocked | kProgramError;
            return;
        }
        st_.status = 0;
        st_.buffer.clear();
        st_.mode = row_.factory == FactoryMode::Words ? Mode::FactoryProgram : Mode::FactoryBuffer;
        Busy(s, row_.factoryWordUs);
    }
    void FactoryWrite(SocketPins& s, std::uint32_t cell, std::uint16_t v) {
        const bool inBlock = BlockOf(cell) == st_.factoryBlock;
        if (!inBlock) {
            // The phase ends; a buffer left part-filled is a sequence error.
            if (st_.mode == Mode::FactoryProgram) {
                st_.mode = Mode::FactoryVerify;
                return;
            }
            if (st_.mode == Mode::FactoryBuffer && !st_.buffer.empty()) st_.status |= kProgramError;
            st_.status |= kReady;
            st_.mode = Mode::Status;
            return;
        }
        switch (st_.mode) {
            case Mode::FactoryProgram:
                ProgramCell(cell, v);
                Busy(s, row_.factoryWordUs);
                return;
            case Mode::FactoryVerify:
                // The part pulses a word that does not read back once more.
                if (Read(cell) != v) {
                    ProgramCell(cell, v);
                    if (Read(cell) != v) st_.status |= kProgramError;
                }
                Busy(s, row_.factoryWordUs);
                return;
            default:
                break;
        }
        st_.buffer.push_back({cell, v});
        if (static_cast<int>(st_.buffer.size()) < row_.factoryWords) return;
        for (const auto& [unused, word] : st_.buffer) {
            if (BlockOf(st_.factoryNext) != st_.factoryBlock) {
                st_.status |= kProgramError;  // past the block's end
                break;
            }
            ProgramCell(st_.factoryNext++, word);
        }
        st_.buffer.clear();
        Busy(s, row_.factoryWordUs * static_cast<std::uint32_t>(row_.factoryWords));
    }

    void Lock(SocketPins& s, std::size_t b, int cmd) {
        // The lock bits that survive power are written like cells: without
        // the programming supply (VPEN) the set fails with the program error
        // bit, the clear with the erase error bit.
        if (row_.locks == Locks::Persistent && (cmd == 0x01 || cmd == 0xD0) && !VppOk(s)) {
            st_.status |= kVppLow | (cmd == 0x01 ? kProgramError : kEraseError);
            return;
        }
        if (cmd == 0x01) {
            locked_[b] = true;
        } else if (cmd == 0xD0) {
            if (row_.locks == Locks::Persistent)
                std::fill(locked_.begin(), locked_.end(), false);
            else
                locked_[b] = false;
        } else {
            st_.status |= kEraseError | kProgramError;
            return;
        }
        if (row_.instantLocks && row_.locks == Locks::PowerUp) return;
        Busy(s, row_.locks == Locks::Persistent ? 500 : 1);
    }

    void ReleaseData(SocketPins& s) {
        for (int d : P().data)
            if (d) s.Drive(d, -1);
    }
    void Release(SocketPins& s) {
        ReleaseData(s);
        if (P().ryBy) s.Drive(P().ryBy, -1);
    }

    // What each die's state machine holds; the die not selected keeps its own.
    struct DieState {
        Mode mode = Mode::Array;
        std::uint32_t status = kReady;
        std::uint64_t busyUntil = 0;
        int bufferLeft = 0;
        std::size_t bufferBlock = 0;
        std::vector<std::pair<std::uint32_t, std::uint16_t>> buffer;
        std::size_t factoryBlock = 0;
        std::uint32_t factoryNext = 0;  // the next cell of a buffered factory mode
    };

    const IntelFlashRow& row_;
    DieState st_;
    std::array<DieState, 3> saved_{};
    bool underVoltageNoted_ = false;
    int die_ = 0;
    std::vector<std::uint32_t> blocks_;
    std::uint32_t cells_;
    std::vector<std::uint8_t> array_;
    std::vector<bool> locked_;
    bool writing_ = false;
    std::uint32_t latchedAddr_ = 0;
    std::uint16_t latchedData_ = 0xFFFF;
    std::uint32_t pulseCell_ = 0;
    std::uint16_t pulseData_ = 0xFF;
    std::uint64_t pulseStart_ = 0;
    std::uint8_t embeddedData_ = 0xFF;  // the byte an embedded program or erase heads for
    bool sdpProtected_ = true;          // the software-protected sector kind's protection
    std::size_t sdpSeen_ = 0;           // its read sequence so far
    bool reading_ = false, toggle_ = false;
    std::uint16_t twoByte_ = 0xFF;  // the first byte of a two-byte write
    bool twoByteHigh_ = false;      // and whether it was the high one
    std::uint16_t protLock_ = 0xFFFE;  // the factory half locked, the user half open
    std::array<std::uint16_t, 8> prot_{0x1234, 0x5678, 0x9ABC, 0xDEF0, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF};
    bool vccDamage_ = false, vppDamage_ = false, rpDamage_ = false;
};

// ---- Pinouts ----

// The 40-pin word-wide pinout (VPP 1, CE# 2, DQ15..DQ8 3..10, GND 11 and 30,
// DQ7..DQ0 12..19, OE# 20, A0..A8 21..29, A9..A16 31..38, WE# 39, VCC 40),
// seated at the bottom of the socket (package pin n on socket pin n + 4).
constexpr int D40(int pin) { return pin + 4; }
const IntelPinout kDip40Word{
    {D40(21), D40(22), D40(23), D40(24), D40(25), D40(26), D40(27), D40(28), D40(29), D40(31), D40(32), D40(33),
     D40(34), D40(35), D40(36), D40(37), D40(38)},
    {D40(19), D40(18), D40(17), D40(16), D40(15), D40(14), D40(13), D40(12), D40(10), D40(9), D40(8), D40(7), D40(6),
     D40(5), D40(4), D40(3)},
    D40(2),
    D40(20),
    D40(39),
    0,
    0,
    0,
    D40(1),
    0,
    {D40(40)},
    {D40(11), D40(30)},
    {40, {11, 30}, {40}},
};

// TSOP56 (and the 64-ball package of the largest parts) on their adapters,
// which lead A0..A8 to socket pins 25..33, A9..A16 to 35..42, DQ0..DQ7 to 23
// down to 16 and DQ8..DQ15 to 14 down to 7, CE# 6, OE# 24, WE# 43, VPEN 5,
// VCC 44 and ground 34. The probes see nothing of a part on an adapter.
const IntelPinout kTsop56{
    {25, 26, 27, 28, 29, 30, 31, 32, 33, 35, 36, 37, 38, 39, 40, 41, 42, 4, 3, 2, 47, 45, 1},
    {23, 22, 21, 20, 19, 18, 17, 16, 14, 13, 12, 11, 10, 9, 8, 7},
    6,
    24,
    43,
    0,
    48,
    0,
    5,
    0,
    {44},
    {34},
    {},
};
// The 16 Mbit FlashFile parts word-wide in TSOP56 on the lines of that
// adapter and used in byte mode: the word address (A1..A20) on socket pins
// 25..33, 35..42, 4, 3, 2, DQ0..DQ15 as above, BYTE# on 15 and the byte
// select A0 on 46; VPP 5, VCC 44, ground 34.
const IntelPinout kTsop56FlashFile{
    {25, 26, 27, 28, 29, 30, 31, 32, 33, 35, 36, 37, 38, 39, 40, 41, 42, 4, 3, 2},
    {23, 22, 21, 20, 19, 18, 17, 16, 14, 13, 12, 11, 10, 9, 8, 7},
    6,
    24,
    43,
    0,
    0,
    15,
    5,
    0,
    {44},
    {34},
    {},
    46,
};
const IntelPinout kBga64{
    {25, 26, 27, 28, 29, 30, 31, 32, 33, 35, 36, 37, 38, 39, 40, 41, 42, 4, 3, 2, 47, 45, 1, 48, 46},
    {23, 22, 21, 20, 19, 18, 17, 16, 14, 13, 12, 11, 10, 9, 8, 7},
    6,
    24,
    43,
    0,
    0,
    0,
    5,
    0,
    {44},
    {34},
    {},
};

// TSOP56 and the 64-ball package of the factory-programmed parts on adapter
// 266: A0..A16 as on adapter 72, A17..A24 on 43, 45, 46, 47, 48, 3, 2, 1,
// the data lines as on adapter 72, CE# 6, OE# 24, WE# 4, RESET# 15, VPP 5,
// VCC 44 and ground 34. The adapter holds WP# high and feeds the core
// supply itself: socket pin 44 carries the I/O supply.
const IntelPinout kAdapter266{
    {25, 26, 27, 28, 29, 30, 31, 32, 33, 35, 36, 37, 38, 39, 40, 41, 42, 43, 45, 46, 47, 48, 3, 2, 1},
    {23, 22, 21, 20, 19, 18, 17, 16, 14, 13, 12, 11, 10, 9, 8, 7},
    6,
    24,
    4,
    15,
    0,
    0,
    5,
    0,
    {44},
    {34},
    {},
};

// Boot-block parts in the bus engine's 64-pin map (and its 56-pin map on
// adapter 54): A0..A16 as on adapter 72, A17..A24 on 43, 45, 46, 47, 48, 3,
// 2, 1, the data lines as on adapter 72, CE# 6, OE# 24, WE# 4, VPP 5, VCC
// 44 and ground 34; the map has no RESET# or WP#, which the adapters are
// taken to hold high.
const IntelPinout kBootMap64{
    {25, 26, 27, 28, 29, 30, 31, 32, 33, 35, 36, 37, 38, 39, 40, 41, 42, 43, 45, 46, 47, 48, 3, 2, 1},
    {23, 22, 21, 20, 19, 18, 17, 16, 14, 13, 12, 11, 10, 9, 8, 7},
    6,
    24,
    4,
    0,
    0,
    0,
    5,
    0,
    {44},
    {34},
    {},
};

// The byte-wide parts in the bus engine's maps: TSOP56 on its adapter (VCC
// 44, ground 34, VPP 5; the two-die module's dies selected on 10 and 9),
// TSOP40 (package pin n on socket pin n + 4) and PSOP44 (n + 2). Which
// package pins carry VCC and ground on the two smaller packages could not be
// checked.
const IntelPinout kTsop56Byte{
    {25, 26, 27, 28, 29, 30, 31, 32, 33, 35, 36, 37, 38, 39, 40, 41, 42, 14, 13, 12, 11},
    {23, 22, 21, 20, 19, 18, 17, 16},
    6,
    24,
    43,
    0,
    7,
    0,
    5,
    0,
    {44},
    {34},
    {},
};
const IntelPinout kTsop40Byte{
    {28, 27, 26, 25, 24, 23, 22, 21, 20, 19, 18, 17, 12, 11, 10, 9, 8, 7, 6, 5},
    {29, 30, 31, 32, 36, 37, 38, 39},
    13,
    41,
    42,
    16,
    0,
    0,
    15,
    40,
    {14, 35},
    {33, 34},
    {},
};
const IntelPinout kPsop44Byte{
    {18, 17, 16, 15, 12, 11, 10, 9, 8, 7, 6, 5, 44, 43, 42, 41, 40, 39, 38, 37},
    {19, 20, 21, 22, 26, 27, 28, 29},
    45,
    31,
    32,
    4,
    0,
    0,
    3,
    30,
    {13, 33},
    {14, 24},
    {},
};

// Boot-block parts in the bus engine's boot-block maps: TSOP48 as the parts
// number it (VPP 13, RP# 12, WP# 14, VCC 37, ground 27 and 46), SOP44 of the
// 8 Mbit 5 V parts (A18 on socket pin 4, RP# 46, VPP 3, BYTE# 35, VCC 25,
// ground 34) and the byte-wide TSOP40 on its adapter (VCC 34, ground 27).
const IntelPinout kTsop48Boot{
    {25, 24, 23, 22, 21, 20, 19, 18, 8, 7, 6, 5, 4, 3, 2, 1, 48, 17, 16, 15, 10, 9},
    {29, 31, 33, 35, 38, 40, 42, 44, 30, 32, 34, 36, 39, 41, 43, 45},
    26,
    28,
    11,
    12,
    14,
    0,
    13,
    0,
    {37},
    {27, 46},
    {48, {27, 46}, {37}},
};
// The same TSOP48 with BYTE# on 47 (the 5 V parts of the byte-or-word
// kind): low, DQ15 (45) becomes A-1.
const IntelPinout kTsop48BootByte = [] {
    IntelPinout p = kTsop48Boot;
    p.byte = 47;
    return p;
}();
const IntelPinout kSop44Boot{
    {13, 12, 11, 10, 9, 8, 7, 6, 44, 43, 42, 41, 40, 39, 38, 37, 36, 5, 4},
    {17, 19, 21, 23, 26, 28, 30, 32, 18, 20, 22, 24, 27, 29, 31, 33},
    14,
    16,
    45,
    46,
    0,
    35,
    3,
    0,
    {25},
    {34},
    {},
};
const IntelPinout kTsop40Boot{
    {25, 24, 23, 22, 21, 20, 19, 18, 12, 11, 40, 10, 9, 8, 7, 6, 5, 44, 17, 41, 42},
    {29, 30, 31, 32, 36, 37, 38, 39},
    26,
    28,
    13,
    14,
    16,
    0,
    15,
    0,
    {34},
    {27},
    {},
};

// The byte-wide 32-pin DIP (VPP 1, A16 2, A15 3, A12 4, A7..A0 5..12, DQ0..DQ2
// 13..15, GND 16, DQ3..DQ7 17..21, CE# 22, A10 23, OE# 24, A11 25, A9 26,
// A8 27, A13 28, A14 29, A17 or RP# 30, WE# 31, VCC 32), pin n on socket pin
// n + 8.
const IntelPinout kDip32{
    {20, 19, 18, 17, 16, 15, 14, 13, 35, 34, 31, 33, 12, 36, 37, 11, 10, 38},
    {21, 22, 23, 25, 26, 27, 28, 29},
    30,
    32,
    39,
    0,
    0,
    0,
    9,
    0,
    {40},
    {24},
    {32, {16}, {32}},
};
// The same byte-wide lines in the TSOP40 seated in the socket's middle
// (adapter 234: A0-A7 on socket pins 28-21, A8-A11 on 20-17, A12-A16 on
// 12-8, DQ0-DQ3 on 29-32, DQ4-DQ7 on 36-39, CE# 13, RESET# 16, OE# 41, WE#
// 42, VCC 14 and 35, ground 33 and 34) and in our SO44 of adapter 80 (A0 17,
// A1 16, A2-A11 on 14-5, A12 33, A13-A16 on 35-38, DQ0-DQ3 on 18-21, DQ4-DQ7
// on 26-29, RESET# 4, OE# 31, WE# 32, CE# 45, VCC 25, ground 15 and 34).
const IntelPinout kTsop40Mid8{
    {28, 27, 26, 25, 24, 23, 22, 21, 20, 19, 18, 17, 12, 11, 10, 9, 8},
    {29, 30, 31, 32, 36, 37, 38, 39},
    13,
    41,
    42,
    16,
    0,
    0,
    0,
    0,
    {14, 35},
    {33, 34},
    {40, {29, 30}, {10, 31}},
};
const IntelPinout kSo44Adt80x8{
    {17, 16, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 33, 35, 36, 37, 38},
    {18, 19, 20, 21, 26, 27, 28, 29},
    45,
    31,
    32,
    4,
    0,
    0,
    0,
    0,
    {25},
    {15, 34},
    {44, {13, 32}, {23}},
};
// And in the byte-wide 48-pin TSOP of adapter 81 for the adapter family
// (configuration 336: A0 27, A1-A5 on 22-18, A6 9, A7 16, A8 10, A9 17, A10
// 42, A11-A14 on 8-5, A15 4, A16 3, DQ0-DQ3 on 31-34, DQ4-DQ7 on 38-41, CE#
// 28, OE# 43, WE# 44, RESET# 14, VCC 36, ground 29).
const IntelPinout kTsop48Adt81x8{
    {27, 22, 21, 20, 19, 18, 9, 16, 10, 17, 42, 8, 7, 6, 5, 4, 3},
    {31, 32, 33, 34, 38, 39, 40, 41},
    28,
    43,
    44,
    14,
    0,
    0,
    0,
    0,
    {36},
    {29},
    {48, {29}, {36}},
};
// And byte-wide in the lines of the 16-bit SO44 in byte mode on adapter 80
// (A0 on DQ15/A-1's socket pin 33, A1-A8 on 13-6, A9-A16 on 44-37, DQ0-DQ7 on
// 17-32 at every other pin, CE# 14, OE# 16, WE# 45, RESET# 46, VCC 25,
// ground 15 and 34).
const IntelPinout kSo44ByteLane{
    {33, 13, 12, 11, 10, 9, 8, 7, 6, 44, 43, 42, 41, 40, 39, 38, 37},
    {17, 19, 21, 23, 26, 28, 30, 32},
    14,
    16,
    45,
    46,
    0,
    0,
    0,
    0,
    {25},
    {15, 34},
    {44, {13, 32}, {23}},
};
// The boot-block kind in the same DIP: RP# on pin 30.
const IntelPinout kDip32Rp{
    {20, 19, 18, 17, 16, 15, 14, 13, 35, 34, 31, 33, 12, 36, 37, 11, 10},
    {21, 22, 23, 25, 26, 27, 28, 29},
    30,
    32,
    39,
    38,
    0,
    0,
    9,
    0,
    {40},
    {24},
    {32, {16}, {32}},
};

// The byte-wide 12 V boot-block part in TSOP40 on the adapter of the bus
// engine's 40-pin flash map: A0 on 7, A1..A7 on 43..37, A8 33, A9 32, A10
// 21, A11 31, A12..A16 30..26, A17 23, DQ0..DQ3 on 11..14, DQ4..DQ7 on
// 17..20, CE# 8, OE# 10, WE# 34, RP# 35, VPP 36, VCC 16, ground 22.
const IntelPinout kTsop40Vpp{
    {7, 43, 42, 41, 40, 39, 38, 37, 33, 32, 21, 31, 30, 29, 28, 27, 26, 23},
    {11, 12, 13, 14, 17, 18, 19, 20},
    8,
    10,
    34,
    35,
    0,
    0,
    36,
    0,
    {16},
    {22},
    {},
};

// ---- Parts ----

// 2 Mbit boot-block parts, 128 K words: an 8 K-word boot block, two 4 K-word
// parameter blocks, a 48 K-word and a 64 K-word main block, at the bottom or
// the top of the array. Programming and erasing need 12 V on VPP.
const IntelFlashRow k28F200B{
    "28F200BX-B", &kDip40Word, 16,    0x89,  0x2275, {{1, 0x2000}, {2, 0x1000}, {1, 0xC000}, {1, 0x10000}},
    4500,         7000,        11400, 14000, 20,     300000};
const IntelFlashRow k28F200T{
    "28F200BX-T", &kDip40Word, 16,    0x89,  0x2274, {{1, 0x10000}, {1, 0xC000}, {2, 0x1000}, {1, 0x2000}},
    4500,         7000,        11400, 14000, 20,     300000};

// StrataFlash of the J3 kind: 128 KB blocks (64 K words), a 32-byte write
// buffer (16 words), lock bits that survive power-down, VPEN at 2.7 V or
// more for any program or erase, VCC 2.7-3.6 V. Buffered word programming
// takes about 218 us for the buffer, a block erase 1 s (typical values).
const IntelFlashRow k28F320J3{"28F320J3", &kTsop56, 16, 0x89,    0x0016, {{32, 0x10000}},  2700, 4000,
                              2700,       4000,     14, 1000000, 16,     Locks::Persistent};
const IntelFlashRow k28F640J3{"28F640J3", &kTsop56, 16, 0x89,    0x0017, {{64, 0x10000}},  2700, 4000,
                              2700,       4000,     14, 1000000, 16,     Locks::Persistent};
const IntelFlashRow k28F128J3{"28F128J3", &kTsop56, 16, 0x89,    0x0018, {{128, 0x10000}}, 2700, 4000,
                              2700,       4000,     14, 1000000, 16,     Locks::Persistent};
const IntelFlashRow k28F256J3{"28F256J3", &kBga64, 16, 0x89,    0x001D, {{256, 0x10000}}, 2700, 4000,
                              2700,       4000,    14, 1000000, 16,     Locks::Persistent};
// The J3 parts program their protection register with C0h.
IntelFlashRow WithProtectionProgram(IntelFlashRow r) {
    r.protectionProgram = true;
    return r;
}
const IntelFlashRow k28F320J3P = WithProtectionProgram(k28F320J3);
const IntelFlashRow k28F640J3P = WithProtectionProgram(k28F640J3);
const IntelFlashRow k28F128J3P = WithProtectionProgram(k28F128J3);
const IntelFlashRow k28F256J3P = WithProtectionProgram(k28F256J3);
// The J3D parts: the J3 kind (VCC 2.7-3.6 V), read by their record at 2.5 V.
// The model keeps answering down to 2.0 V (our own level: the data sheet
// gives nothing below 2.7 V) and records each such power-up as out of range.
IntelFlashRow WithReadsBelowMinimum(IntelFlashRow r, const char* prefix) {
    r.prefix = prefix;
    r.vccAnswerFloorMv = 2000;
    return r;
}
const IntelFlashRow k28F640J3D = WithReadsBelowMinimum(k28F640J3P, "TE28F640J3D");
const IntelFlashRow k28F128J3D = WithReadsBelowMinimum(k28F128J3P, "TE28F128J3D");
// The 5 V predecessor (VCC 4.5-5.5 V, VPEN as VCC).
const IntelFlashRow k28F320J5{"28F320J5", &kTsop56, 16, 0x89,    0x0014, {{32, 0x10000}},  4500, 5500,
                              4500,       5500,     14, 1000000, 16,     Locks::Persistent};

// FlashFile parts of 64 KB blocks with 12 V on VPP: the 8 Mbit part (VCC
// 5 V, byte write about 9 us, block erase 1.6 s typical) and the 16 Mbit
// part used byte-wide, alone or as the two dies of the 32 Mbit module.
const IntelFlashRow k28F008SA40{"E28F008SA", &kTsop40Byte, 8,     0x89,  0xA2, {{16, 0x10000}},
                                4500,        7000,         11400, 14000, 9,    1600000};
const IntelFlashRow k28F008SA44{"PA28F008SA", &kPsop44Byte, 8,     0x89,  0xA2, {{16, 0x10000}},
                                4500,         7000,         11400, 14000, 9,    1600000};
const IntelFlashRow k28F016SA{"E28F016SA", &kTsop56Byte, 8,     0x89,  0xA0, {{32, 0x10000}},
                              3000,        7000,         11400, 14000, 9,    800000};
// The 16 Mbit part word-wide in the word-wide TSOP56 pinout (BYTE# high):
// the same array as 32 blocks of 32 K words. The word identifier is not
// checked.
const IntelFlashRow k28F016SAWord{"E28F016SA(X16)", &kTsop56, 16,    0x89,  0x66A0, {{32, 0x8000}},
                                  3000,             7000,     11400, 14000, 9,      800000};
// The 16 Mbit SmartVoltage part word-wide, its TSOP56 on the adapter that
// leads its lines to the socket pins of the 48-pin boot-block pinout above
// (VPP 13, RP# 12, WP# 14, VCC 37, ground 27 and 46; BYTE# held high by the
// adapter): reads at 3.3 or 5 V, programs with 5 or 12 V on VPP. The
// adapter's leads are our own; the identifier is not checked.
const IntelPinout kTsop56OnTsop48 = [] {
    IntelPinout p = kTsop48Boot;
    p.probe = {};
    return p;
}();
const IntelFlashRow k28F016SV{"E28F016SV", &kTsop56OnTsop48, 16,    0x89,  0x66A8, {{32, 0x8000}},
                              3000,        7000,             4500,  14000, 9,      800000};
const IntelFlashRow kDD28F032SA{"DD28F032SA", &kTsop56Byte, 8, 0x89,   0xA0, {{64, 0x10000}}, 3000, 7000,
                                11400,        14000,        9, 800000, 0,    Locks::None,     {},   {10, 9}};

// The same 16 Mbit part used word-wide in byte mode (its words two bytes
// apart, 32 blocks of 32 K words), with the FlashFile commands: the
// two-byte write and the erase of all unlocked blocks. The SmartVoltage
// kind takes 5 V or 12 V on VPP and adds a page buffer of 128 words (one
// of its two, which this model does not tell apart), written with E8h and
// a count of bytes; a word from the buffer takes 2 us (our value: the
// record waits at most 100 status reads for a page).
IntelFlashRow FlashFileRow(const char* prefix, int vppMinMv, int bufferWords) {
    IntelFlashRow r{prefix, &kTsop56FlashFile, 16, 0x89, 0x66A0, {{32, 0x8000}}, 3000, 7000, vppMinMv, 14000, 9,
                    800000, bufferWords};
    r.flashFile = true;
    r.eraseAll = true;
    r.bufferWordUs = 2;
    return r;
}
const IntelFlashRow kFlashFile016SAByteMode = FlashFileRow("28F016SA", 11400, 0);
const IntelFlashRow kFlashFile016SVByteMode = FlashFileRow("28F016SV", 4500, 128);
// Our stand-in for the 32 Mbit part of two such dies behind one CE#, which
// the record takes as two halves: the second die where the word address
// passes 1 M (socket pin 47), each die with its own status and its own
// erase of all unlocked blocks.
IntelFlashRow TwoDieFlashFileRow() {
    IntelFlashRow r = FlashFileRow("FLASH-FF25-2DIE", 11400, 0);
    r.blocks = {{64, 0x8000}};
    r.dieAddressPin = 47;
    return r;
}
const IntelFlashRow kFlashFileTwoDie = TwoDieFlashFileRow();

// Boot-block parts. The 3 V kind with every block locked at power-up and
// unlocked one by one (60h, D0h), programming from 1.65 V on VPP (word
// program about 12 us, block erase 1 s typical): 16 and 32 Mbit, bottom and
// top parameter blocks; the fast kind of the same layout.
const IntelFlashRow k28F160C3B{"28F160C3B", &kTsop48Boot,  16,   0x89,  0x88C3, {{8, 0x1000}, {31, 0x8000}},
                               2700,        4000,          1650, 13000, 12,     1000000,
                               0,           Locks::PowerUp};
// Our stand-in for boot-block flash with non-volatile block protection by
// its own commands (no real part with them could be named): the 28F160C3B
// layout, supplies and times; identifiers 0.
const IntelFlashRow kNvProt16B{"FLASH16-NVPROT-B", &kTsop48Boot, 16, 0, 0, {{8, 0x1000}, {31, 0x8000}},
                               2700, 4000, 1650, 13000, 12, 1000000, 0, Locks::NvCommands};
const IntelFlashRow k28F160C3T{"28F160C3T", &kTsop48Boot,  16,   0x89,  0x88C2, {{31, 0x8000}, {8, 0x1000}},
                               2700,        4000,          1650, 13000, 12,     1000000,
                               0,           Locks::PowerUp};
const IntelFlashRow k28F320C3B{"28F320C3B", &kTsop48Boot,  16,   0x89,  0x88C5, {{8, 0x1000}, {63, 0x8000}},
                               2700,        4000,          1650, 13000, 12,     1000000,
                               0,           Locks::PowerUp};
const IntelFlashRow k28F320C3T{"28F320C3T", &kTsop48Boot,  16,   0x89,  0x88C4, {{63, 0x8000}, {8, 0x1000}},
                               2700,        4000,          1650, 13000, 12,     1000000,
                               0,           Locks::PowerUp};
// The 64 Mbit bottom part in the 64-ball package on the adapter of the bus
// engine's 64-pin map, and our stand-ins for the boot-block parts in TSOP56
// on the engine's two 56-pin maps, with its layout (no TSOP56 part of this
// kind could be named).
IntelFlashRow Boot64MbitBottom(const char* prefix, const IntelPinout* pins, std::uint16_t mfg, std::uint16_t dev) {
    return {prefix, pins, 16, mfg, dev, {{8, 0x1000}, {127, 0x8000}}, 2700, 4000, 1650, 13000, 12, 1000000, 0,
            Locks::PowerUp};
}
const IntelFlashRow k28F640C3BBga = Boot64MbitBottom("28F640C3B(BGA64)", &kBootMap64, 0x89, 0x88CD);
const IntelFlashRow kBoot56A54 = Boot64MbitBottom("FLASH16-BOOT56-A54", &kBootMap64, 0, 0);
const IntelFlashRow kBoot56 = Boot64MbitBottom("FLASH16-BOOT56", &kTsop56, 0, 0);
// The 4 Mbit word-wide 3 V parts in TSOP48: eight 4 K-word parameter blocks
// and seven 32 K-word main blocks, the two outermost parameter blocks locked
// while WP# is low. Identifiers not checked.
const IntelFlashRow k28F400B3B{"28F400B3-B", &kTsop48Boot, 16, 0x89, 0x8895, {{8, 0x1000}, {7, 0x8000}},
                               2700,         4000,         2700, 13000, 10, 1000000, 0, Locks::None, {0, 1}};
const IntelFlashRow k28F400B3T{"28F400B3-T", &kTsop48Boot, 16, 0x89, 0x8894, {{7, 0x8000}, {8, 0x1000}},
                               2700,         4000,         2700, 13000, 10, 1000000, 0, Locks::None, {13, 14}};
const IntelFlashRow k28F160F3B{"28F160F3B", &kTsop48Boot,  16,   0x89,  0x88F4, {{8, 0x1000}, {31, 0x8000}},
                               2700,        4000,          2700, 13000, 12,     1000000,
                               0,           Locks::PowerUp};
// The 64 Mbit parts of the same kind: eight 4 K-word parameter blocks and
// 127 32 K-word main blocks. Block erase times are not checked.
const IntelFlashRow k28F640C3B{"28F640C3B", &kTsop48Boot,  16,   0x89,  0x88CD, {{8, 0x1000}, {127, 0x8000}},
                               2700,        3600,          1650, 13000, 12,     800000,
                               0,           Locks::PowerUp};
const IntelFlashRow k28F640C3T{"28F640C3T", &kTsop48Boot,  16,   0x89,  0x88CC, {{127, 0x8000}, {8, 0x1000}},
                               2700,        3600,          1650, 13000, 12,     800000,
                               0,           Locks::PowerUp};
// A 64 Mbit boot-block part that programs by pages of 32 words (41h); its
// maker, identifier and timings are not checked.
IntelFlashRow PageRow() {
    IntelFlashRow r{"LH28F640BF", &kTsop48Boot, 16, 0xB0, 0x00B0, {{127, 0x8000}, {8, 0x1000}}, 2700, 3600, 1650, 13000,
                    12, 800000, 0, Locks::PowerUp};
    r.pageWords = 32;
    return r;
}
const IntelFlashRow kLh28F640BF = PageRow();
// Our own byte-wide page-mode part for the stand-ins of the 32-pin DIP on
// the latch bus (no part of the kind is named): 1 Mbit in eight 16 KB blocks,
// 5 V only, 256-byte pages (41h), the whole array erased by A7h/D0h; 10 us a
// byte and 1 s for the array are this model's own.
IntelFlashRow PageModeDip32Row() {
    IntelFlashRow r{"FLASH8-PAGE41", &kDip32, 8, 0, 0, {{8, 0x4000}}, 4500, 7000, 0, 14000, 10, 1000000};
    r.pageWords = 256;
    r.eraseAll = true;
    return r;
}
const IntelFlashRow kPageModeDip32 = PageModeDip32Row();
// The same part on adapters 234 and 80 (our stand-ins for the page-mode
// parts of those adapters; on adapter 80 once in our SO44 of the adapter
// family, once in the byte lane of the 16-bit SO44 for the A9 family).
IntelFlashRow PageModeOn(const char* prefix, const IntelPinout* pins) {
    IntelFlashRow r = PageModeDip32Row();
    r.prefix = prefix;
    r.pins = pins;
    return r;
}
const IntelFlashRow kPageModeTsop40 = PageModeOn("FLASH8-PAGE41-T40", &kTsop40Mid8);
const IntelFlashRow kPageModeSo44 = PageModeOn("FLASH8-PAGE41-S80", &kSo44Adt80x8);
const IntelFlashRow kPageModeSo44Lane = PageModeOn("FLASH8-PAGE41-S44", &kSo44ByteLane);
// On adapter 81: its 40-pin package seated as on adapter 234, and the 48-pin
// TSOP of that adapter's lines.
const IntelFlashRow kPageModeAdt81Tsop40 = PageModeOn("FLASH8-PAGE41-A81-T40", &kTsop40Mid8);
const IntelFlashRow kPageModeAdt81Tsop48 = PageModeOn("FLASH8-PAGE41-A81-T48", &kTsop48Adt81x8);
// The 16 Mbit 3.3 V part of the page-write record in TSOP56: eight 4 K-word
// blocks below 31 of 32 K words (the record's bottom block list), pages of
// 32 words (41h), the block status, lock and chip erase commands, no
// programming supply of its own. The command set beyond 41h, the layout,
// the identifiers (from the device row) and the times are not checked.
IntelFlashRow PageLockRow() {
    IntelFlashRow r{"LH28F160BJE", &kTsop56, 16, 0xB0, 0x00E9, {{8, 0x1000}, {31, 0x8000}}, 2700, 3600, 0, 3600,
                    12, 300000};
    r.pageWords = 32;
    r.blockStatusCommands = true;
    r.eraseAll = true;
    return r;
}
const IntelFlashRow kLh28F160BJE = PageLockRow();
// The 8 Mbit 3 V part with a top parameter area (eight 4 K-word blocks above
// fifteen 32 K-word blocks) and no lock bits: the two highest parameter
// blocks stay locked while WP# is low; 2.7 V or 12 V on VPP.
const IntelFlashRow k28F800B3T{"28F800B3-T", &kTsop48Boot,  16,   0x89,  0x8892, {{15, 0x8000}, {8, 0x1000}},
                               2700,         4000,          2700, 13000, 12,     1000000,
                               0,            Locks::None,   {21, 22}};
// The 16 Mbit 5 V FlashFile part used word-wide: 32 blocks of 32 K words,
// 5 V or 12 V on VPP.
const IntelFlashRow k28F160S5{"28F160S5", &kTsop56, 16, 0x89, 0x00D0, {{32, 0x8000}}, 4500, 7000, 4500, 14000, 8,
                              1000000};
// The 8 Mbit part of the same kind used word-wide: 16 blocks of 32 K words.
// Its identifier is not checked.
const IntelFlashRow kLh28F800SU{"LH28F800SU", &kTsop56, 16, 0xB0, 0x0000, {{16, 0x8000}}, 4500, 7000, 4500, 14000, 8,
                                1000000};
// Two bottom-boot dies of 71 blocks each in one TSOP56, each die enabled by
// its own CE# (socket pins 6 and 46, no common CE#), with every block locked
// at power-up and a 16-word write buffer.
const IntelPinout kTsop56TwoDie{
    {25, 26, 27, 28, 29, 30, 31, 32, 33, 35, 36, 37, 38, 39, 40, 41, 42, 4, 3, 2, 47, 45},
    {23, 22, 21, 20, 19, 18, 17, 16, 14, 13, 12, 11, 10, 9, 8, 7},
    0,
    24,
    43,
    0,
    48,
    0,
    5,
    0,
    {44},
    {34},
    {},
};
const IntelFlashRow kTwoDie320C3B{"2x28F320C3B",
                                  &kTsop56TwoDie,
                                  16,
                                  0x89,
                                  0x88C5,
                                  {{8, 0x1000}, {63, 0x8000}, {8, 0x1000}, {63, 0x8000}},
                                  2700,
                                  4000,
                                  1650,
                                  13000,
                                  12,
                                  1000000,
                                  16,
                                  Locks::PowerUp,
                                  {},
                                  {6, 46}};
// The 64 Mbit pair: a bottom-boot die below a top-boot one.
const IntelFlashRow kTwoDie640C3BT{"2x28F640C3BT",
                                   &kTsop56TwoDie,
                                   16,
                                   0x89,
                                   0x88CD,
                                   {{8, 0x1000}, {127, 0x8000}, {127, 0x8000}, {8, 0x1000}},
                                   2700,
                                   4000,
                                   1650,
                                   13000,
                                   12,
                                   1000000,
                                   16,
                                   Locks::PowerUp,
                                   {},
                                   {6, 46}};
// Two 64 Mbit banks in one TSOP56 on the same lines, each enabled by its own
// CE# (socket pins 6 and 46): the first with its eight 4 K-word blocks at the
// top, the second at the bottom; every block locked at power-up and unlocked
// at once by 60h, D0h; a 16-word write buffer. The block erase time is not
// the part's (not known here): 50 ms, which keeps a whole-part erase short.
const IntelFlashRow kTwoBank640BF = [] {
    IntelFlashRow r{"2xLH28F640BF",
                    &kTsop56TwoDie,
                    16,
                    0xB0,
                    0x00B0,
                    {{127, 0x8000}, {8, 0x1000}, {8, 0x1000}, {127, 0x8000}},
                    2700,
                    3600,
                    1650,
                    13000,
                    12,
                    50000,
                    16,
                    Locks::PowerUp,
                    {},
                    {6, 46}};
    r.instantLocks = true;
    return r;
}();
// Two of those dies in one TSOP56 on the same lines, each enabled by its own
// CE# (socket pins 6 and 46, no common CE#): the first die with its eight
// 4 K-word blocks at the bottom, the second at the top (the record's next
// block list). The package, the second die's layout and the CE# lines are
// this model's own.
IntelFlashRow TwoDiePageLockRow() {
    IntelFlashRow r = PageLockRow();
    r.prefix = "2xLH28F160BJE";
    r.pins = &kTsop56TwoDie;
    r.blocks = {{8, 0x1000}, {31, 0x8000}, {31, 0x8000}, {8, 0x1000}};
    r.dieSelects = {6, 46};
    return r;
}
const IntelFlashRow kTwoDie160BJE = TwoDiePageLockRow();
// Three such dies (a stand-in: no part of three is named), bottom, top and
// bottom again as the record's block lists take them, the third enabled by
// socket pin 15 (this model's own choice, a pin the others leave free).
IntelFlashRow ThreeDiePageLockRow() {
    IntelFlashRow r = TwoDiePageLockRow();
    r.prefix = "FLASH74-3DIE";
    r.blocks = {{8, 0x1000}, {31, 0x8000}, {31, 0x8000}, {8, 0x1000}, {8, 0x1000}, {31, 0x8000}};
    r.dieSelects = {6, 46, 15};
    return r;
}
const IntelFlashRow kThreeDie160BJE = ThreeDiePageLockRow();
// The 72-pin word-wide part on its adapter (the lines as the TSOP56 adapter
// leads them): eight 4 K-word blocks below 127 of 32 K words, 40h word
// programming, no locks. Which part it is is not known: the identifier and
// the times are stand-ins.
const IntelFlashRow kFlash72Pin{"FLASH-8M-72PIN", &kTsop56,   16,   0x89, 0x0000, {{8, 0x1000}, {127, 0x8000}},
                                2700,            3600,        1650, 13000, 12,     1000000};
// The 8 Mbit 5 V parts in SOP44: the boot block stays locked unless RP# is at
// 12 V (the package has no WP#); 5 or 12 V on VPP.
const IntelFlashRow k28F800B5B{"28F800B5-B",
                               &kSop44Boot,
                               16,
                               0x89,
                               0x889D,
                               {{1, 0x2000}, {2, 0x1000}, {1, 0xC000}, {7, 0x10000}},
                               4500,
                               7000,
                               4500,
                               14000,
                               8,
                               600000,
                               0,
                               Locks::None,
                               {0}};
// The bottom part in TSOP48 (BYTE# on 47), the same array.
const IntelFlashRow k28F800B5BTsop = [] {
    IntelFlashRow r = k28F800B5B;
    r.prefix = "E28F800B5-B";
    r.pins = &kTsop48BootByte;
    return r;
}();
// The 2 and 4 Mbit boot-block parts in the same SOP44 pinout (12 V on VPP;
// the boot block locked unless RP# is at 12 V). The 4 Mbit identifiers
// are not checked.
const IntelFlashRow kPa28F200B{
    "PA28F200BX-B", &kSop44Boot, 16,    0x89,  0x2275, {{1, 0x2000}, {2, 0x1000}, {1, 0xC000}, {1, 0x10000}},
    4500,           7000,        11400, 14000, 20,     300000, 0, Locks::None, {0}};
const IntelFlashRow kPa28F200T{
    "PA28F200BX-T", &kSop44Boot, 16,    0x89,  0x2274, {{1, 0x10000}, {1, 0xC000}, {2, 0x1000}, {1, 0x2000}},
    4500,           7000,        11400, 14000, 20,     300000, 0, Locks::None, {4}};
const IntelFlashRow kPa28F400B{
    "PA28F400BX-B", &kSop44Boot, 16,    0x89,  0x4471, {{1, 0x2000}, {2, 0x1000}, {1, 0xC000}, {3, 0x10000}},
    4500,           7000,        11400, 14000, 20,     300000, 0, Locks::None, {0}};
const IntelFlashRow kPa28F400T{
    "PA28F400BX-T", &kSop44Boot, 16,    0x89,  0x4470, {{3, 0x10000}, {1, 0xC000}, {2, 0x1000}, {1, 0x2000}},
    4500,           7000,        11400, 14000, 20,     300000, 0, Locks::None, {6}};
// Stand-ins for the uniform 64 KB block rows of the boot-flash latch record
// (no part of these rows is named): the same pinout, no boot block, no
// identifier.
const IntelFlashRow kBlk21Row6{"FLASH-BLK21-ROW6", &kSop44Boot, 16, 0, 0, {{16, 0x8000}}, 4500, 7000, 11400, 14000,
                               20, 300000};
const IntelFlashRow kBlk21Row8{"FLASH-BLK21-ROW8", &kSop44Boot, 16, 0, 0, {{8, 0x8000}}, 4500, 7000, 11400, 14000,
                               20, 300000};
const IntelFlashRow k28F800B5T{"28F800B5-T",
                               &kSop44Boot,
                               16,
                               0x89,
                               0x889C,
                               {{7, 0x10000}, {1, 0xC000}, {2, 0x1000}, {1, 0x2000}},
                               4500,
                               7000,
                               4500,
                               14000,
                               8,
                               600000,
                               0,
                               Locks::None,
                               {10}};
// The byte-wide 3 V part in TSOP40: eight 8 KB parameter blocks, the two
// lowest locked while WP# is low.
const IntelFlashRow k28F008B3B{
    "28F008B3-B", &kTsop40Boot, 8, 0x89,        0xD3,  {{8, 0x2000}, {15, 0x10000}}, 2700, 4000, 2700, 13000,
    10,           1000000,      0, Locks::None, {0, 1}};
const IntelFlashRow k28F008B3T{
    "28F008B3-T", &kTsop40Boot, 8, 0x89,        0xD2,  {{15, 0x10000}, {8, 0x2000}}, 2700, 4000, 2700, 13000,
    10,           1000000,      0, Locks::None, {21, 22}};

// The first-generation 12 V flash (VCC 4.5-5.5 V, VPP 11.4-12.6 V): 10 us
// program pulses, 10 ms erase pulses of the whole array.
const IntelFlashRow k28F010{"28F010", &kDip32,     8,  0x89, 0xB4, {{1, 0x20000}}, 4500, 7000, 11400, 14000, 10, 10000,
                            0,        Locks::None, {}, {},   true};
const IntelFlashRow k28F020{"28F020", &kDip32,     8,  0x89, 0xBD, {{1, 0x40000}}, 4500, 7000, 11400, 14000, 10, 10000,
                            0,        Locks::None, {}, {},   true};
// The same generation with embedded program and erase (AMD's 2 Mbit part):
// same pins, supplies and 12 V on VPP; the busy times, 10 us a byte and 50 ms
// the array, are this model's own.
const IntelFlashRow kAm28F020A = [] {
    IntelFlashRow r = k28F020;
    r.prefix = "AM28F020A";
    r.mfg = 0x01;
    r.dev = 0x29;
    r.programUs = 10;
    r.eraseUs = 50000;
    r.embedded = true;
    return r;
}();
const IntelFlashRow k28F256A{"28F256A", &kDip32,   8,  0x89, 0xB9, {{1, 0x8000}}, 4500, 7000, 11400, 14000, 10, 10000,
                             0,         Locks::None, {}, {},   true};
const IntelFlashRow k28F512{"28F512", &kDip32,     8,  0x89, 0xB8, {{1, 0x10000}}, 4500, 7000, 11400, 14000, 10, 10000,
                            0,        Locks::None, {}, {},   true};
// The word-wide kind of the same generation in the 40-pin DIP: 64 K words.
// Its identifier is not checked.
const IntelFlashRow kTms28F210{"TMS28F210", &kDip40Word, 16, 0x97, 0x0000, {{1, 0x10000}}, 4500, 7000, 11400, 14000,
                               10,          10000,       0,  Locks::None, {}, {},    true};
// The stand-in of algorithm 79's sector kind: the 40-pin word pinout, 128 K
// words in sectors of 128, 5 V only (no programming supply); busy times and
// identifiers are ours.
const IntelFlashRow kFlash79Sector16 = [] {
    IntelFlashRow r = kTms28F210;
    r.prefix = "FLASH79-SECTOR16";
    r.mfg = 0;
    r.dev = 0;
    r.blocks = {{1, 0x20000}};
    r.vppMinMv = 0;
    r.programUs = 10;
    r.eraseUs = 2000;
    r.pulsed = false;
    r.sdpSectorWords = 128;
    return r;
}();
// The same part in PLCC44, package pin n on socket pin n + 2: VPP on 2, CE#
// on 3, DQ15..DQ8 on 4-11, DQ7..DQ0 on 14-21, OE# on 22, A0..A8 on 24-32,
// A9..A15 on 35-41, WE# on 43, VCC on 44, GND on 12 and 33.
const IntelPinout kPlcc44Word{
    {26, 27, 28, 29, 30, 31, 32, 33, 34, 37, 38, 39, 40, 41, 42, 43},
    {23, 22, 21, 20, 19, 18, 17, 16, 13, 12, 11, 10, 9, 8, 7, 6},
    5,
    24,
    45,
    0,
    0,
    0,
    4,
    0,
    {46},
    {14, 35},
    {},
};
const IntelFlashRow kTms28F210Plcc{"TMS28F210FML", &kPlcc44Word, 16, 0x97, 0x0000, {{1, 0x10000}}, 4500, 7000, 11400,
                                   14000,          10,           10000,  0,    Locks::None, {}, {},    true};
// The 1 Mbit boot-block part of the status-register kind: 8 K boot block,
// two 4 K parameter blocks, a 112 K main block; the boot block locked unless
// RP# is at 12 V.
const IntelFlashRow k28F001BXB{
    "28F001BX-B", &kDip32Rp, 8, 0x89,        0x94, {{1, 0x2000}, {2, 0x1000}, {1, 0x1C000}}, 4500, 7000, 11400, 14000,
    10,           700000,    0, Locks::None, {0}};
const IntelFlashRow k28F001BXT{
    "28F001BX-T", &kDip32Rp, 8, 0x89,        0x95, {{1, 0x1C000}, {2, 0x1000}, {1, 0x2000}}, 4500, 7000, 11400, 14000,
    10,           700000,    0, Locks::None, {3}};
// The byte-wide 12 V boot-block parts: a 16 KB boot block, two 8 KB
// parameter blocks, a 96 KB main block and 128 KB ones, at the bottom or the
// top; VCC 4.5-5.5 V, 12 V on VPP, the boot block locked unless RP# is at
// 12 V. Layouts and identifiers not checked against the data sheets.
IntelFlashRow ByteBoot12V(const char* prefix, const IntelPinout* pins, std::uint16_t dev, int mainBlocks, bool top) {
    std::vector<SizeRun> blocks{{1, 0x4000}, {2, 0x2000}, {1, 0x18000}, {mainBlocks, 0x20000}};
    if (top) std::reverse(blocks.begin(), blocks.end());
    const int boot = top ? 3 + mainBlocks : 0;
    return {prefix, pins, 8, 0x89, dev, std::move(blocks), 4500, 7000, 11400, 14000, 10, 700000, 0, Locks::None, {boot}};
}
// The 2 Mbit top part in TSOP40 on the bus engine's 40-pin flash map.
const IntelFlashRow k28F002BXT = ByteBoot12V("E28F002BX-T", &kTsop40Vpp, 0x7C, 1, true);
// The 2 and 4 Mbit parts in the boot-block TSOP40 pinout (VPP on package
// pin 11, RP# on 10).
const IntelFlashRow k28F002BXB = ByteBoot12V("E28F002BX-B", &kTsop40Boot, 0x7D, 1, false);
const IntelFlashRow k28F004BXB = ByteBoot12V("E28F004BX-B", &kTsop40Boot, 0x79, 3, false);
const IntelFlashRow k28F004BXT = ByteBoot12V("E28F004BX-T", &kTsop40Boot, 0x78, 3, true);

// Parts with the factory modes, all blocks locked at power-up. The boot-block
// kind with single-word factory programming: 4 K-word parameter blocks and
// 32 K-word main blocks, 12 V on VPP for the mode. The kind with buffered
// factory programming: 16 K-word parameter blocks and 64 K-word main
// blocks, 32-word buffers, 9 V on VPP. Outside the factory modes both kinds
// program and erase from a logic-level VPP up. Word program times of the
// modes, that VPP minimum, identifiers and the I/O supply ranges are not
// checked.
constexpr int kLogicVppMinMv = 1650;
IntelFlashRow FactoryRow(const char* prefix, std::uint16_t dev, std::vector<SizeRun> blocks, FactoryMode factory) {
    const bool words = factory == FactoryMode::Words;
    IntelFlashRow r{prefix,         &kAdapter266,          16, 0x89,    dev, std::move(blocks), 1700, 3600,
                    kLogicVppMinMv, words ? 13000 : 10000, 12, 1000000, 0,   Locks::PowerUp};
    r.factory = factory;
    r.factoryWords = words ? 0 : 32;
    r.factoryVppMinMv = words ? 11400 : 8500;
    r.factoryWordUs = words ? 10 : 1;
    return r;
}
const IntelFlashRow k28F320W30B = FactoryRow("28F320W30B", 0x8853, {{8, 0x1000}, {63, 0x8000}}, FactoryMode::Words);
const IntelFlashRow k28F640W30T = FactoryRow("28F640W30T", 0x8854, {{127, 0x8000}, {8, 0x1000}}, FactoryMode::Words);
// The other W30 sizes and boot ends in the same layout kind (eight 4 K-word
// parameter blocks, 32 K-word main blocks), identifiers from their rows.
const IntelFlashRow k28F320W30T = FactoryRow("28F320W30T", 0x8852, {{63, 0x8000}, {8, 0x1000}}, FactoryMode::Words);
const IntelFlashRow k28F640W30B = FactoryRow("28F640W30B", 0x8855, {{8, 0x1000}, {127, 0x8000}}, FactoryMode::Words);
const IntelFlashRow k28F128W30B = FactoryRow("28F128W30B", 0x8857, {{8, 0x1000}, {255, 0x8000}}, FactoryMode::Words);
const IntelFlashRow k28F128W30T = FactoryRow("28F128W30T", 0x8856, {{255, 0x8000}, {8, 0x1000}}, FactoryMode::Words);
const IntelFlashRow k28F640P30B = FactoryRow("28F640P30B", 0x881A, {{4, 0x4000}, {63, 0x10000}}, FactoryMode::Buffered);
const IntelFlashRow k28F128P30T = FactoryRow("28F128P30T", 0x8818, {{127, 0x10000}, {4, 0x4000}}, FactoryMode::Buffered);
const IntelFlashRow k28F256P30B = FactoryRow("28F256P30B", 0x891C, {{4, 0x4000}, {255, 0x10000}}, FactoryMode::Buffered);
const IntelFlashRow k28F256P30T = FactoryRow("28F256P30T", 0x8919, {{255, 0x10000}, {4, 0x4000}}, FactoryMode::Buffered);
const IntelFlashRow k28F128K3 = FactoryRow("28F128K3", 0x8802, {{128, 0x10000}}, FactoryMode::Buffered);

template <const IntelFlashRow& Row>
ChipModelFactory Factory() {
    return [] { return std::make_unique<IntelFlash>(Row); };
}

const ChipModelRegistrar kB("28F200BX-B", Factory<k28F200B>());
const ChipModelRegistrar kT("28F200BX-T", Factory<k28F200T>());
const ChipModelRegistrar k320J3("28F320J3", Factory<k28F320J3P>());
const ChipModelRegistrar k640J3("28F640J3", Factory<k28F640J3P>());
const ChipModelRegistrar k128J3("28F128J3", Factory<k28F128J3P>());
const ChipModelRegistrar k256J3("28F256J3", Factory<k28F256J3P>());
const ChipModelRegistrar k320J5("28F320J5", Factory<k28F320J5>());
const ChipModelRegistrar k008SA40("E28F008SA", Factory<k28F008SA40>());
const ChipModelRegistrar k008SA44("PA28F008SA", Factory<k28F008SA44>());
const ChipModelRegistrar k016SA("E28F016SA", Factory<k28F016SA>());
const ChipModelRegistrar k016SAWord("E28F016SA(X16)", Factory<k28F016SAWord>());
const ChipModelRegistrar k016SV("E28F016SV", Factory<k28F016SV>());
const ChipModelRegistrar kFlashFile016SA("28F016SA", Factory<kFlashFile016SAByteMode>());
const ChipModelRegistrar kFlashFile016SV("28F016SV", Factory<kFlashFile016SVByteMode>());
const ChipModelRegistrar kFlashFileTwoDieR("FLASH-FF25-2DIE", Factory<kFlashFileTwoDie>());
const ChipModelRegistrar k032SA("DD28F032SA", Factory<kDD28F032SA>());
const ChipModelRegistrar k160C3B("28F160C3B", Factory<k28F160C3B>());
const ChipModelRegistrar k160C3T("28F160C3T", Factory<k28F160C3T>());
const ChipModelRegistrar kNvProt16("FLASH16-NVPROT-B", Factory<kNvProt16B>());
const ChipModelRegistrar k320C3B("28F320C3B", Factory<k28F320C3B>());
const ChipModelRegistrar k640C3BBga("28F640C3B(BGA64)", Factory<k28F640C3BBga>());
const ChipModelRegistrar kBoot56A54Reg("FLASH16-BOOT56-A54", Factory<kBoot56A54>());
const ChipModelRegistrar kBoot56Reg("FLASH16-BOOT56", Factory<kBoot56>());
const ChipModelRegistrar k320C3T("28F320C3T", Factory<k28F320C3T>());
const ChipModelRegistrar k400B3B("28F400B3-B", Factory<k28F400B3B>());
const ChipModelRegistrar k400B3T("28F400B3-T", Factory<k28F400B3T>());
const ChipModelRegistrar k160F3B("28F160F3B", Factory<k28F160F3B>());
const ChipModelRegistrar kTwoDie320("2x28F320C3B", Factory<kTwoDie320C3B>());
const ChipModelRegistrar kTwoDie640("2x28F640C3BT", Factory<kTwoDie640C3BT>());
const ChipModelRegistrar kTwoBank640("2xLH28F640BF", Factory<kTwoBank640BF>());
const ChipModelRegistrar kFlash72("FLASH-8M-72PIN", Factory<kFlash72Pin>());
const ChipModelRegistrar k800B5B("28F800B5-B", Factory<k28F800B5B>());
const ChipModelRegistrar k800B5T("28F800B5-T", Factory<k28F800B5T>());
// The same parts under their SOP44 package names.
const ChipModelRegistrar kPa800B5B("PA28F800B5-B", Factory<k28F800B5B>());
const ChipModelRegistrar kE800B5B("E28F800B5-B", Factory<k28F800B5BTsop>());
const ChipModelRegistrar kPa800B5T("PA28F800B5-T", Factory<k28F800B5T>());
// The 8 Mbit SmartVoltage parts in the same package, at their 5 V supply and
// 12 V on VPP: the 5 V parts' array, pins and behaviour.
const ChipModelRegistrar kPa800BVB("PA28F800BV-B", Factory<k28F800B5B>());
const ChipModelRegistrar kPa800BVT("PA28F800BV-T", Factory<k28F800B5T>());
const ChipModelRegistrar kPa200B("PA28F200BX-B", Factory<kPa28F200B>());
const ChipModelRegistrar kPa200T("PA28F200BX-T", Factory<kPa28F200T>());
const ChipModelRegistrar kPa400B("PA28F400BX-B", Factory<kPa28F400B>());
const ChipModelRegistrar kPa400T("PA28F400BX-T", Factory<kPa28F400T>());
// The 2 Mbit parts read word-wide.
const ChipModelRegistrar kPa200BX16("PA28F200BX-B(X16)", Factory<kPa28F200B>());
const ChipModelRegistrar kPa200TX16("PA28F200BX-T(X16)", Factory<kPa28F200T>());
const ChipModelRegistrar kBlk21R6("FLASH-BLK21-ROW6", Factory<kBlk21Row6>());
const ChipModelRegistrar kBlk21R8("FLASH-BLK21-ROW8", Factory<kBlk21Row8>());
// Our stand-in for the parts that the record erases with A7h D0h after its
// 47h D0h unlock: the 16 Mbit part's array, every block locked at power-up
// until that unlock.
IntelFlashRow Blk21Sub100() {
    IntelFlashRow r = k28F016SA;
    r.prefix = "FLASH-BLK21-SUB100";
    r.locks = Locks::Unlock47;
    r.eraseAll = true;
    return r;
}
const IntelFlashRow kBlk21Sub100 = Blk21Sub100();
const ChipModelRegistrar kBlk21Sub99("FLASH-BLK21-SUB99", Factory<k28F016SA>());
const ChipModelRegistrar kBlk21Sub100R("FLASH-BLK21-SUB100", Factory<kBlk21Sub100>());
const ChipModelRegistrar kPage41A9("FLASH8-PAGE41-A9", Factory<kPageModeDip32>());
const ChipModelRegistrar kPage41Adt("FLASH8-PAGE41-ADT", Factory<kPageModeDip32>());
const ChipModelRegistrar kPage41T40("FLASH8-PAGE41-T40", Factory<kPageModeTsop40>());
const ChipModelRegistrar kPage41S80("FLASH8-PAGE41-S80", Factory<kPageModeSo44>());
const ChipModelRegistrar kPage41S44("FLASH8-PAGE41-S44", Factory<kPageModeSo44Lane>());
const ChipModelRegistrar kPage41A81T40("FLASH8-PAGE41-A81-T40", Factory<kPageModeAdt81Tsop40>());
const ChipModelRegistrar kPage41A81T48("FLASH8-PAGE41-A81-T48", Factory<kPageModeAdt81Tsop48>());
const ChipModelRegistrar k008B3B("28F008B3-B", Factory<k28F008B3B>());
const ChipModelRegistrar k008B3T("28F008B3-T", Factory<k28F008B3T>());
const ChipModelRegistrar k010("28F010", Factory<k28F010>());
// The stand-in for the erase-verify sweep without pre-programming: the
// first-generation 1 Mbit part's behaviour.
const ChipModelRegistrar kSub4("FLASH8-12V-SUB4", Factory<k28F010>());
const ChipModelRegistrar k020("28F020", Factory<k28F020>());
const ChipModelRegistrar kAm020A("AM28F020A", Factory<kAm28F020A>());
const ChipModelRegistrar k512("28F512", Factory<k28F512>());
const ChipModelRegistrar k256A("28F256A", Factory<k28F256A>());
const ChipModelRegistrar k210("TMS28F210", Factory<kTms28F210>());
const ChipModelRegistrar k210Plcc("TMS28F210FML", Factory<kTms28F210Plcc>());
const ChipModelRegistrar k79Sector("FLASH79-SECTOR16", Factory<kFlash79Sector16>());
const ChipModelRegistrar k800B3T("28F800B3-T", Factory<k28F800B3T>());
const ChipModelRegistrar k640C3B("28F640C3B", Factory<k28F640C3B>());
const ChipModelRegistrar k640C3T("28F640C3T", Factory<k28F640C3T>());
const ChipModelRegistrar k640BF("LH28F640BF", Factory<kLh28F640BF>());
const ChipModelRegistrar k160BJE("LH28F160BJE", Factory<kLh28F160BJE>());
const ChipModelRegistrar k160BJE2("2xLH28F160BJE", Factory<kTwoDie160BJE>());
const ChipModelRegistrar k160BJE3("FLASH74-3DIE", Factory<kThreeDie160BJE>());
const ChipModelRegistrar k160S5("28F160S5", Factory<k28F160S5>());
const ChipModelRegistrar k800SU("LH28F800SU", Factory<kLh28F800SU>());
const ChipModelRegistrar k001B("28F001BX-B", Factory<k28F001BXB>());
const ChipModelRegistrar k001T("28F001BX-T", Factory<k28F001BXT>());
const ChipModelRegistrar k002T("E28F002BX-T", Factory<k28F002BXT>());
const ChipModelRegistrar k002B("E28F002BX-B", Factory<k28F002BXB>());
const ChipModelRegistrar k004B("E28F004BX-B", Factory<k28F004BXB>());
const ChipModelRegistrar k004T("E28F004BX-T", Factory<k28F004BXT>());
// The same parts under their ordering names (plastic DIP, TSOP56).
const ChipModelRegistrar kTe320J3("TE28F320J3", Factory<k28F320J3P>());
const ChipModelRegistrar kTe640J3("TE28F640J3", Factory<k28F640J3P>());
const ChipModelRegistrar kTe160C3B("TE28F160C3B", Factory<k28F160C3B>());
const ChipModelRegistrar kTe160C3T("TE28F160C3T", Factory<k28F160C3T>());
const ChipModelRegistrar kTe320C3B("TE28F320C3B", Factory<k28F320C3B>());
const ChipModelRegistrar kTe160F3B("TE28F160F3B", Factory<k28F160F3B>());
const ChipModelRegistrar kDa016SA("DA28F016SA", Factory<k28F016SA>());
const ChipModelRegistrar kDt032SA("DT28F032SA", Factory<kDD28F032SA>());
const ChipModelRegistrar kJs640P30B("JS28F640P30B", Factory<k28F640P30B>());
const ChipModelRegistrar kJs128P30T("JS28F128P30T", Factory<k28F128P30T>());
const ChipModelRegistrar kTe128J3("TE28F128J3", Factory<k28F128J3P>());
const ChipModelRegistrar kTe640J3D("TE28F640J3D", Factory<k28F640J3D>());
const ChipModelRegistrar kTe128J3D("TE28F128J3D", Factory<k28F128J3D>());
const ChipModelRegistrar kP010("P28F010", Factory<k28F010>());
const ChipModelRegistrar kP020("P28F020", Factory<k28F020>());
const ChipModelRegistrar kP512("P28F512", Factory<k28F512>());
const ChipModelRegistrar kP256A("P28F256A", Factory<k28F256A>());
const ChipModelRegistrar kP001B("P28F001BX-B", Factory<k28F001BXB>());
const ChipModelRegistrar kP001T("P28F001BX-T", Factory<k28F001BXT>());
const ChipModelRegistrar k320W30B("28F320W30B", Factory<k28F320W30B>());
const ChipModelRegistrar k640W30T("28F640W30T", Factory<k28F640W30T>());
const ChipModelRegistrar k320W30T("28F320W30T", Factory<k28F320W30T>());
const ChipModelRegistrar k640W30B("28F640W30B", Factory<k28F640W30B>());
const ChipModelRegistrar k128W30B("28F128W30B", Factory<k28F128W30B>());
const ChipModelRegistrar k128W30T("28F128W30T", Factory<k28F128W30T>());
const ChipModelRegistrar k640P30B("28F640P30B", Factory<k28F640P30B>());
const ChipModelRegistrar k128P30T("28F128P30T", Factory<k28F128P30T>());
const ChipModelRegistrar k256P30B("28F256P30B", Factory<k28F256P30B>());
const ChipModelRegistrar k256P30T("28F256P30T", Factory<k28F256P30T>());
const ChipModelRegistrar k128K3("28F128K3", Factory<k28F128K3>());

}  // namespace
}  // namespace fennick::sim
