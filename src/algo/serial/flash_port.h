// What the serial-flash families need of the wire to the chip: power for one
// operation, command frames in one, two or four data lines, and the wait for
// a write or erase to end. The families speak the chip's protocol through it;
// the ports over the programmer's SPI classes and over the bit-banged
// 25-series registers carry the bits.
#pragma once

#include <cstdint>
#include <span>

namespace fennick {

// Operation codes of a family's per-operation set-up.
inline constexpr int kSfProgram = 1;  // program, register and status writes
inline constexpr int kSfRead = 2;     // read, verify, blank check, compare
inline constexpr int kSfErase = 5;
inline constexpr int kSfIdentify = 20;

// Line widths of the command, address and data phases (0x1ad: command on one
// line, address on a, data on d).
enum class SpiLines : std::uint16_t {
    Single = 0x111,
    DualOut = 0x112,
    DualIo = 0x122,
    QuadOut = 0x114,
    QuadIo = 0x144,
    Qpi = 0x444,
};

// One chip-select frame: command, address, dummy clocks, then data out or in.
struct SpiFrame {
    std::uint8_t cmd = 0;
    int addrBytes = 0;  // 0 (none), 1 to 4
    std::uint32_t addr = 0;
    int dummyBytes = 0;  // dummy bytes of a read, at the data phase's width
    std::span<const std::uint8_t> out;
    std::span<std::uint8_t> in;
    SpiLines lines = SpiLines::Single;
    // Parts with two dies behind separate chip selects: 0 the part, 1 the
    // lower die, 2 the upper die.
    int die = 0;
    // A program frame (some transports select it differently).
    bool program = false;
    // Serial clock divider of the frame's data phase: 0 full speed, 1 slower
    // for parts that cannot read at full speed in the wide modes.
    int divider = 0;
    // A wait after every data byte sent, in microseconds (parts that take
    // each byte of a page program on its own).
    std::uint32_t byteDelayUs = 0;
};

// Results of a wait: ready, time-out, user break.
inline constexpr int kWaitReady = 1;
inline constexpr int kWaitTimeout = -1;
inline constexpr int kWaitBreak = 3;

class FlashPort {
public:
    virtual ~FlashPort() = default;

    // Powers the chip for the operation and sets the block length of reads
    // (BlockSize). 1, or -1 (logged) when the package has no pin map; then
    // nothing was switched on.
    virtual int Open(int op) = 0;
    // Supplies off and pins released; also after a failure.
    virtual void Close() = 0;
    // One frame. 1, or -1 once any transfer of the operation has failed:
    // a failed transfer stays failed until the next Open.
    virtual int Transfer(const SpiFrame& frame) = 0;
    // Polls the busy bit (status 0x05 bit 0) for at most `time` units; with
    // `progress` the user can break (3).
    virtual int WaitReady(std::uint32_t time, bool progress) = 0;
    // Bytes a read frame may carry at once.
    virtual std::uint32_t BlockSize() const = 0;
    // The end of a page program: by default the same polling as WaitReady;
    // a transport may let the programmer poll by itself (its failure then
    // shows in the polling-error check).
    virtual int WaitProgram(std::uint32_t time) { return WaitReady(time, false); }
    // Limits the family sets before Open: page-program and erase time.
    virtual void SetTimes(std::uint32_t program, std::uint32_t erase) {
        (void)program;
        (void)erase;
    }
};

}  // namespace fennick
