// The parallel-bus configurations of the third-generation programmers: every
// socket pin gets a signal function (address line, data line, chip enable,
// output enable, write strobe, or a constant level), and the engine then runs
// bus cycles on those pins by itself: a write cycle for every low data byte,
// block reads of words into the device-memory stream, program cycles with a
// prefix of command cycles, byte programming with pulse and verify, and status
// polling of the chip after a write.
#include <cstdio>
#include <array>
#include <optional>
#include <string>
#include <vector>

#include "sim/logic_config.h"

namespace fennick::sim {
namespace {

// Registers.
constexpr int kDataLow = 1, kDataHigh = 2, kAddr24 = 7, kAddr0 = 8, kAddr8 = 9, kAddr16 = 10;
constexpr int kEngine = 100;
constexpr int kPinSelect = 112, kPinFunc = 113, kReadyPin = 114, kBusSpeed = 115;
constexpr int kReadCount = 116, kReadStart = 117, kPgmPrefix = 118, kPgmCycle = 119;
constexpr int kPollingMode = 120, kPollTime = 121, kOverPgm = 122, kBytePgm = 123, kErasePass = 124, kEraseLast = 125;
constexpr int kPulseHigh = 126, kBusTiming = 127;
constexpr int kLastLatch = 15;  // 0..15 without a bus meaning: control latches

// Pin functions.
constexpr int kFuncLow = 0, kFuncHigh = 1, kFuncFloat = 2, kFuncAddr0 = 3, kFuncAddrLast = 30;
constexpr int kFuncData0 = 31, kFuncDataLast = 46;
constexpr int kFuncCe = 47, kFuncOe = 48, kFuncWe = 49, kFuncFourth = 50;
constexpr int kDataInputs = 16;
constexpr int kFirstInputSelect = 48;  // register 112 value of data input 0

// Polling modes.
constexpr int kPolD7 = 0, kPolToggle = 1, kPolD7High = 2, kPolData = 3, kPolRyBy = 4;
// Our logic's own modes for the factory programming of the Intel-command
// parts: 5 waits for status bit 7 low (the part has entered the mode), 6 for
// status bit 0 low (ready for the next data). Either ends with the error
// latch when the part shows a ready status with an error bit instead.
constexpr int kPolEntered = 5, kPolReadyForData = 6;
constexpr std::uint16_t kStatusErrors = 0x30;  // erase and program error bits of a status register

constexpr std::uint64_t kFlashStrobeUs = 1;
constexpr int kBytePgmPulses = 25;   // pulses of the engine's byte programming before it gives up
constexpr int kNorFlashConfig = 74;  // the configuration of the flash parts; 4 is the EPROMs'
constexpr int kHubConfig = 99;       // firmware-hub flash in its parallel mode
constexpr int kLpcConfig = 100;      // firmware-hub and LPC flash on their 4-bit bus
constexpr int kHubStream = 125, kHubReadReset = 126;
constexpr int kSyncClocks = 32;  // clocks the engine waits for a part's sync
constexpr std::uint16_t kIntelProgram = 0x40;
constexpr std::uint64_t kProgramPulseUs = 10, kVerifyUs = 6, kErasePulseUs = 10000;

class ParallelBusEngine : public LogicConfig {
public:
    explicit ParallelBusEngine(int number) : number_(number) { func_.fill(-1); }
    int Number() const override { return number_; }

    bool Command(LogicHost& host, int command, int value) override {
        Board& b = host.board;
        if (number_ == kLpcConfig && LpcCommand(host, command, value)) return true;
        // A multi-byte register restarts its bytes when another register came between.
        if (command != lastReg_) byteIdx_ = 0;
        lastReg_ = command;
        const int byte = byteIdx_++;
        // Status polling may start only right after a bus write; a change of
        // polling mode in between keeps it (our logic's choice).
        if (command != kDataLow && command != kOverPgm && command != kPollingMode) pollPending_ = false;
        switch (command) {
            case kDataHigh:
                dataHigh_ = value;
                return true;
            case kDataLow:
                data_ = static_cast<std::uint16_t>((dataHigh_ << 8) | value);
                if (!on_) return Note(b, command, value, "data latched, engine off");
                WriteCycle(b, address_, data_);
                pollPending_ = true;
                return true;
            case kAddr0:
            case kAddr8:
            case kAddr16:
            case kAddr24:
                SetAddressByte(command, value);
                // The address lines follow their registers while the engine
                // is on (our logic's definition): a strobe given by a pin
                // function then goes to the address just set.
                if (on_) {
                    b.HoldChanges(true);
                    for (const Line& l : addr_) Drive(b, l.pin, static_cast<int>((address_ >> l.bit) & 1));
                    b.HoldChanges(false);
                }
                return true;
            case kEngine:
                on_ = value == 1;
                Idle(b);
                return Note(b, command, value, on_ ? "engine on" : "engine off");
            case kPinSelect:
                if (value < 0 || value >= kFirstInputSelect + kDataInputs) return Bad(b, "pin select " + Num(value));
                select_ = value;
                return true;
            case kPinFunc:
                return SetFunction(b, value);
            case kReadyPin:
                if (value < 0 || value >= kPins) return Bad(b, "ready pin " + Num(value));
                readyPin_ = value + 1;
                return true;
            case kBusSpeed:
                return Note(b, command, value, "bus speed");
            case kReadCount:
                if (byte == 0)
                    readCount_ = value;
                else if (byte == 1)
                    readCount_ |= value << 8;
                else
                    return Bad(b, "third byte of the read count");
                return true;
            case kReadStart:
                if (value != 0) return Bad(b, "block read start " + Num(value));
                BlockRead(host);
                return true;
            case kPgmPrefix:
                if (byte >= 16) return Bad(b, "program prefix longer than four values");
                SetByte(prefix_[static_cast<std::size_t>(byte / 4)], byte % 4, value);
                return true;
            case kPgmCycle:
                if (!on_) return Bad(b, "program cycle with the engine off");
                ProgramCycle(host, value);
                return true;
            case kPollingMode:
                if (value < kPolD7 || value > kPolReadyForData) return Bad(b, "polling mode " + Num(value));
                pollMode_ = value;
                // The factory modes change phase without a bus write of
                // their own: choosing one of their modes allows a poll.
                if (value >= kPolEntered) pollPending_ = true;
                return true;
            case kPollTime:
                if (byte >= 4) return Bad(b, "fifth byte of the polling time");
                SetByte(pollTime_, byte, value);
                return true;
            case kOverPgm:
                // A lone 0 right after a bus write starts the status polling;
                // otherwise the bytes are the over-program time.
                if (byte == 0 && value == 0 && pollPending_) {
                    pollPending_ = false;
                    Poll(host, address_, data_);
                    return true;
                }
                if (byte >= 4) return Bad(b, "fifth byte of the over-program time");
                SetByte(overPgm_, byte, value);
                return true;
            case kBytePgm:
                if (!on_) return Bad(b, "byte program with the engine off");
                // The flash configuration programs by commands on flash
                // timing; the EPROM configuration pulses on either timing
                // (the word-wide EPROMs run on flash timing).
                if (flashTiming_ && number_ == kNorFlashConfig)
                    CommandBytePrograms(host, static_cast<std::uint8_t>(value));
                else
                    BytePrograms(host, static_cast<std::uint8_t>(value));
                return true;
            case kEraseLast:
                if (byte >= 3) return Bad(b, "fourth byte of the erase range");
                SetByte(eraseLast_, byte, value);
                return true;
            case kErasePass:
                if (!on_) return Bad(b, "erase pass with the engine off");
                if (value != 0) return Bad(b, "erase pass " + Num(value));
                ErasePass(host);
                return true;
            case kPulseHigh:
                pulseHigh_ = value == 1;
                return Note(b, command, value, "program strobe polarity");
            case kBusTiming:
                flashTiming_ = value == 1;
                return Note(b, command, value, flashTiming_ ? "flash cycles" : "EPROM cycles");
            default:
                break;
        }
        if (command >= 0 && command <= kLastLatch) return Note(b, command, value, "control latch");
        return false;
    }

private:
    static std::string Num(int v) { return std::to_string(v); }
    static bool Note(Board& b, int reg, int value, const char* what) {
        b.Note(TraceKind::Register, reg, value, what);
        return true;
    }
    // A value the configuration cannot take is an error of the program, not
    // an unknown command.
    static bool Bad(Board& b, const std::string& what) {
        b.Error("parallel bus engine: " + what);
        return true;
    }
    static void SetByte(std::uint32_t& v, int byte, int value) {
        const int shift = 8 * byte;
        v = (v & ~(0xFFu << shift)) | (static_cast<std::uint32_t>(value & 0xFF) << shift);
    }
    void SetAddressByte(int reg, int value) {
        const int shift = reg == kAddr0 ? 0 : reg == kAddr8 ? 8 : reg == kAddr16 ? 16 : 24;
        SetByte(address_, shift / 8, value);
    }

    bool SetFunction(Board& b, int value) {
        if (select_ < 0) return Bad(b, "pin function without a pin selected");
        if (select_ >= kFirstInputSelect) {
            if (value < 0 || value >= kPins) return Bad(b, "data input source " + Num(value));
            input_[static_cast<std::size_t>(select_ - kFirstInputSelect)] = value + 1;
        } else {
            if (value < kFuncLow || value > kFuncFourth) return Bad(b, "pin function " + Num(value));
            func_[static_cast<std::size_t>(select_)] = value;
            Index();
            Apply(b, select_ + 1);
        }
        select_ = -1;
        return true;
    }

    int Func(int pin) const { return func_[static_cast<std::size_t>(pin - 1)]; }

    // The idle state of one pin: constants as given, controls inactive, the
    // address lines showing the address, data lines released.
    void Apply(Board& b, int pin) {
        const int f = Func(pin);
        if (f < 0) return;
        if (f == kFuncLow || f == kFuncHigh) return Drive(b, pin, f);
        if (f == kFuncFloat) return b.SetDriver(pin, false);
        if (!on_) return b.SetDriver(pin, false);
        if (f >= kFuncAddr0 && f <= kFuncAddrLast) return Drive(b, pin, (address_ >> (f - kFuncAddr0)) & 1);
        if (f >= kFuncData0 && f <= kFuncDataLast) return b.SetDriver(pin, false);
        Drive(b, pin, 1);  // CE#, OE#, WE# and the fourth control idle high
    }
    static void Drive(Board& b, int pin, int level) {
        b.SetLevel(pin, level);
        b.SetDriver(pin, true);
    }
    void Idle(Board& b) {
        b.HoldChanges(true);
        for (int p = 1; p <= kPins; ++p) Apply(b, p);
        b.HoldChanges(false);
    }
    // The pins of each signal, kept from the function table so that a bus
    // cycle does not search all 48 pins for every line.
    struct Line {
        int pin, bit;
    };
    void Index() {
        addr_.clear();
        dataLines_.clear();
        for (auto& c : ctrl_) c.clear();
        for (int p = 1; p <= kPins; ++p) {
            const int f = Func(p);
            if (f >= kFuncAddr0 && f <= kFuncAddrLast) addr_.push_back({p, f - kFuncAddr0});
            if (f >= kFuncData0 && f <= kFuncDataLast) dataLines_.push_back({p, f - kFuncData0});
            if (f >= kFuncCe && f <= kFuncFourth) ctrl_[static_cast<std::size_t>(f - kFuncCe)].push_back(p);
        }
    }
    const std::vector<int>& Ctrl(int function) const { return ctrl_[static_cast<std::size_t>(function - kFuncCe)]; }
    void SetControl(Board& b, int function, int level) {
        for (int p : Ctrl(function)) Drive(b, p, level);
    }
    bool Has(int function) const { return !Ctrl(function).empty(); }
    // With a pin on the fourth control (our logic's definition, for the
    // firmware-hub parts' parallel mode) the address goes out in two halves
    // on the address lines: the row (the low bits) followed by a falling
    // edge of that pin (R/C#), then the column (the bits above the lines)
    // followed by a rising edge. The caller holds the pin changes; each half
    // reaches the chip on its own.
    void PutAddress(Board& b, std::uint32_t a) {
        if (!Has(kFuncFourth)) {
            for (const Line& l : addr_) Drive(b, l.pin, (a >> l.bit) & 1);
            return;
        }
        const int lines = static_cast<int>(addr_.size());
        for (int half = 0; half < 2; ++half) {
            for (const Line& l : addr_) Drive(b, l.pin, (a >> (l.bit + half * lines)) & 1);
            b.HoldChanges(false);
            b.HoldChanges(true);
            SetControl(b, kFuncFourth, half);
            b.HoldChanges(false);
            b.HoldChanges(true);
        }
    }
    void PutData(Board& b, std::optional<std::uint16_t> d) {
        for (const Line& l : dataLines_) {
            if (d)
                Drive(b, l.pin, (*d >> l.bit) & 1);
            else
                b.SetDriver(l.pin, false);
        }
    }
    static void Wait(Board& b, std::uint64_t us) {
        if (us == 0) return;  // the chip has seen the pins already
        b.Clock().Advance(us);
        b.TimePassed();
    }

    // One write: address and data out with OE# high, then the strobe. On
    // flash timing WE# (or CE# without a WE# pin) pulses briefly with CE#
    // low; on EPROM timing the program strobe (PGM#, or CE#) lasts the time
    // of register 121.
    void WriteCycle(Board& b, std::uint32_t a, std::uint16_t d, std::uint64_t strobeUs = 0) {
        // Each cycle goes to the trace as the data register's value with its address.
        char at[24];
        std::snprintf(at, sizeof at, "bus write %X", a);
        b.Note(TraceKind::Register, kDataLow, d, at);
        b.HoldChanges(true);
        SetControl(b, kFuncOe, 1);
        PutAddress(b, a);
        PutData(b, d);
        b.HoldChanges(false);
        const bool we = Has(kFuncWe);
        const std::uint64_t width = strobeUs ? strobeUs : flashTiming_ ? kFlashStrobeUs : pollTime_;
        const int active = pulseHigh_ && !flashTiming_ ? 1 : 0;
        if (we) {
            SetControl(b, kFuncCe, 0);
            SetControl(b, kFuncWe, active);
            Wait(b, width);
            SetControl(b, kFuncWe, 1 - active);
            SetControl(b, kFuncCe, 1);
        } else {
            SetControl(b, kFuncCe, active);
            Wait(b, width);
            SetControl(b, kFuncCe, 1 - active);
        }
        // The data lines let go together, as the engine's output enable does.
        b.HoldChanges(true);
        PutData(b, std::nullopt);
        b.HoldChanges(false);
    }

    std::uint16_t ReadWord(Board& b, std::uint32_t a) {
        b.HoldChanges(true);
        PutData(b, std::nullopt);
        PutAddress(b, a);
        SetControl(b, kFuncWe, 1);
        b.HoldChanges(false);
        b.HoldChanges(true);
        SetControl(b, kFuncCe, 0);
        SetControl(b, kFuncOe, 0);
        b.HoldChanges(false);
        Wait(b, 0);
        std::uint16_t w = 0;
        for (int k = 0; k < kDataInputs; ++k) {
            const int src = input_[static_cast<std::size_t>(k)];
            if (src && b.ReadLevel(src)) w = static_cast<std::uint16_t>(w | (1u << k));
        }
        b.HoldChanges(true);
        SetControl(b, kFuncOe, 1);
        SetControl(b, kFuncCe, 1);
        b.HoldChanges(false);
        return w;
    }

    // A new block read replaces whatever an earlier one left unfetched; the
    // address registers step past the block.
    void BlockRead(LogicHost& host) {
        Board& b = host.board;
        if (!on_) {
            Bad(b, "block read with the engine off");
            return;
        }
        host.romStream.clear();
        for (int i = 0; i < readCount_; ++i) {
            const std::uint16_t w = ReadWord(b, address_);
            host.romStream.push_back(static_cast<std::uint8_t>(w));
            host.romStream.push_back(static_cast<std::uint8_t>(w >> 8));
            ++address_;
        }
        Idle(b);
    }

    // The prefix cycles (16-bit address over the current high address bits),
    // the data write at the address, then status polling.
    // In the firmware-hub configuration (99) the cycle has no prefix: it is
    // the Intel-command program cycle, 40h at the address before the byte
    // (our logic's definition).
    void ProgramCycle(LogicHost& host, int low) {
        Board& b = host.board;
        const std::uint16_t d = static_cast<std::uint16_t>((dataHigh_ << 8) | (low & 0xFF));
        if (number_ == kHubConfig) {
            WriteCycle(b, address_, kIntelProgram);
        } else {
            for (std::uint32_t p : prefix_) {
                if (p == 0) break;
                WriteCycle(b, (address_ & 0xFFFF0000u) | (p >> 16), static_cast<std::uint16_t>(p & 0xFFFF));
            }
        }
        WriteCycle(b, address_, d);
        data_ = d;
        pollPending_ = false;
        Poll(host, address_, d);
        Idle(b);
    }

    // Waits for the chip to finish within the time of register 121; a chip
    // that does not sets the error latch.
    void Poll(LogicHost& host, std::uint32_t a, std::uint16_t d) {
        Board& b = host.board;
        const std::uint64_t limit = pollTime_ ? pollTime_ : 1;
        std::uint64_t waited = 0, step = 1;
        std::optional<std::uint16_t> last;
        for (;;) {
            bool done = false;
            if (pollMode_ == kPolRyBy) {
                done = readyPin_ && b.ReadLevel(readyPin_) == 1;
            } else {
                const std::uint16_t w = ReadWord(b, a);
                switch (pollMode_) {
                    case kPolD7:
                        done = ((w ^ d) & 0x80) == 0;
                        break;
                    case kPolToggle:
                        done = last && ((*last ^ w) & 0x40) == 0;
                        break;
                    case kPolD7High:
                        // The status register of the Intel-command parts: a
                        // ready status with the program or erase error bit
                        // set latches the error (our logic's choice).
                        done = (w & 0x80) != 0;
                        if (done && (w & kStatusErrors)) {
                            b.Note(TraceKind::Register, kPollingMode, w, "status reports an error");
                            host.errorLatch = true;
                        }
                        break;
                    case kPolData:
                        done = w == d || (w & 0xFF) == (d & 0xFF);
                        break;
                    case kPolEntered:
                    case kPolReadyForData: {
                        const std::uint16_t bit = pollMode_ == kPolEntered ? 0x80 : 0x01;
                        done = (w & bit) == 0;
                        if (!done && (w & 0x80) && (w & kStatusErrors)) {
                            b.Note(TraceKind::Register, kPollingMode, w, "status reports an error");
                            host.errorLatch = true;
                            done = true;
                        }
                        break;
                    }
                    default:
                        break;
                }
                last = w;
            }
            if (done) break;
            if (waited >= limit) {
                b.Note(TraceKind::Register, kPollTime, static_cast<int>(a), "polling timed out");
                host.errorLatch = true;
                break;
            }
            Wait(b, step);
            waited += step;
            if (step < 1024) step *= 2;
        }
        Idle(b);
    }

    // Pulse and verify within the engine: pulses of the time of register 121
    // until the byte reads back, then one over-program pulse of the time of
    // register 122 (when set); a byte that never reads back sets the error latch.
    // A word-wide bus takes the high byte of register 2 with it.
    void BytePrograms(LogicHost& host, std::uint8_t low) {
        Board& b = host.board;
        const bool wide = dataLines_.size() > 8;
        const std::uint16_t value = wide ? static_cast<std::uint16_t>((dataHigh_ << 8) | low) : low;
        const std::uint16_t mask = wide ? 0xFFFF : 0xFF;
        for (int pulse = 1; pulse <= kBytePgmPulses; ++pulse) {
            WriteCycle(b, address_, value);
            if ((ReadWord(b, address_) & mask) == value) {
                if (overPgm_) WriteCycle(b, address_, value, overPgm_ * static_cast<std::uint64_t>(pulse));
                Idle(b);
                return;
            }
        }
        b.Note(TraceKind::Register, kBytePgm, static_cast<int>(address_), "byte does not program");
        host.errorLatch = true;
        Idle(b);
    }

    // Registers 123 (on flash timing, in the flash configuration), 124 and
    // 125 are this logic's own definitions for the 12 V flash that is programmed and erased by pulses
    // and verify commands: 123 programs the byte at the address with up to
    // 25 pulses of 40h, the byte, 10 us, C0h (program verify) and a read, and
    // moves the address on by one; 124 runs one erase pass, 20h 20h, a 10 ms
    // pulse ended by A0h (erase verify), then the verify of every byte from
    // the address to the last address of 125, stopping at the first byte that
    // does not read FFh. A byte that does not program and a pass that stops
    // set the error latch; a pass clears it first.
    void CommandBytePrograms(LogicHost& host, std::uint8_t value) {
        Board& b = host.board;
        bool done = false;
        for (int pulse = 1; pulse <= kBytePgmPulses && !done; ++pulse) {
            WriteCycle(b, address_, 0x40);
            WriteCycle(b, address_, value);
            Wait(b, kProgramPulseUs);
            WriteCycle(b, address_, 0xC0);
            Wait(b, kVerifyUs);
            done = (ReadWord(b, address_) & 0xFF) == value;
        }
        if (!done) {
            b.Note(TraceKind::Register, kBytePgm, static_cast<int>(address_), "byte does not program");
            host.errorLatch = true;
        }
        ++address_;
        Idle(b);
    }
    void ErasePass(LogicHost& host) {
        Board& b = host.board;
        host.errorLatch = false;
        WriteCycle(b, address_, 0x20);
        WriteCycle(b, address_, 0x20);
        Wait(b, kErasePulseUs);
        for (; address_ <= eraseLast_; ++address_) {
            WriteCycle(b, address_, 0xA0);
            Wait(b, kVerifyUs);
            if ((ReadWord(b, address_) & 0xFF) != 0xFF) {
                host.errorLatch = true;
                break;
            }
        }
        Idle(b);
    }

    // ---- Configuration 100: the 4-bit cycles (our logic's definitions) ----
    // LAD0-LAD3 are the data lines 0-3, LFRAME# the CE# function and LCLK
    // the WE# function. After the 32-bit address: 118 a firmware-hub read
    // of 128 bytes, 119 a firmware-hub write of the byte (28-bit address),
    // 123 an LPC memory read of one byte, 124 an LPC memory write of the
    // byte. Each read byte goes to the read-back as two 16-bit words, the
    // low nibble first, each nibble in the low bits; 126 = 0 empties the
    // read-back. 125 = 0 makes the next data write a start nibble (LFRAME#
    // low), 125 = 1 the following ones nibbles of the stream. 122 = 0 ends
    // the cycle: after a stream of nibbles it is the engine's poll, which
    // waits for the ready input (the part programs the stream once its write
    // control goes high, and gives no sync then) within the time of register
    // 121; otherwise the turn-around and the part's sync. A part that gives
    // no sync within 32 clocks, or stays busy, latches the error.
    bool LpcCommand(LogicHost& host, int command, int value) {
        Board& b = host.board;
        switch (command) {
            case kPgmPrefix:
                LpcCycle(host, false, false, 0);
                return true;
            case kPgmCycle:
                LpcCycle(host, false, true, static_cast<std::uint8_t>(value));
                return true;
            case kBytePgm:
                LpcCycle(host, true, false, 0);
                return true;
            case kErasePass:
                LpcCycle(host, true, true, static_cast<std::uint8_t>(value));
                return true;
            case kHubStream:
                streaming_ = value == 1;
                if (streaming_) streamed_ = true;
                return true;
            case kHubReadReset:
                host.romStream.clear();
                return true;
            case kDataLow:
                if (!on_) return false;
                Nibble(b, value, !streaming_);
                return true;
            case kOverPgm:
                if (value != 0) return false;
                if (streamed_) {
                    streamed_ = false;
                    Idle(b);
                    WaitReady(host);
                    return true;
                }
                TurnToPart(b);
                Sync(host);
                TurnAround(b);
                Idle(b);
                return true;
            default:
                return false;
        }
    }
    void LpcClock(Board& b) {
        SetControl(b, kFuncWe, 0);
        SetControl(b, kFuncWe, 1);
    }
    void Nibble(Board& b, int n, bool frame) {
        b.HoldChanges(true);
        SetControl(b, kFuncCe, frame ? 0 : 1);
        for (const Line& l : dataLines_)
            if (l.bit < 4) Drive(b, l.pin, (n >> l.bit) & 1);
        b.HoldChanges(false);
        LpcClock(b);
    }
    int SampleNibble(Board& b) {
        b.HoldChanges(true);
        SetControl(b, kFuncCe, 1);
        for (const Line& l : dataLines_)
            if (l.bit < 4) b.SetDriver(l.pin, false);
        b.HoldChanges(false);
        LpcClock(b);
        int n = 0;
        for (int k = 0; k < 4; ++k) {
            const int src = input_[static_cast<std::size_t>(k)];
            if (src && b.ReadLevel(src)) n |= 1 << k;
        }
        return n;
    }
    void TurnAround(Board& b) {
        Nibble(b, 0xF, false);
        SampleNibble(b);
    }
    // The turn-around to the part: one clock with LAD at Fh, then the bus
    // let go. The part drives its sync after the second clock, so the first
    // sample of the wait for it (taken at that clock) already holds it.
    void TurnToPart(Board& b) { Nibble(b, 0xF, false); }
    void WaitReady(LogicHost& host) {
        Board& b = host.board;
        const std::uint64_t limit = pollTime_ ? pollTime_ : 1;
        for (std::uint64_t waited = 0, step = 1;; waited += step, step = step < 1024 ? step * 2 : step) {
            if (readyPin_ && b.ReadLevel(readyPin_) == 1) return;
            if (waited >= limit) break;
            Wait(b, step);
        }
        b.Note(TraceKind::Register, kPollTime, static_cast<int>(address_), "polling timed out");
        host.errorLatch = true;
    }
    bool Sync(LogicHost& host) {
        for (int i = 0; i < kSyncClocks; ++i)
            if (SampleNibble(host.board) == 0) return true;
        host.board.Note(TraceKind::Register, kOverPgm, static_cast<int>(address_), "no sync from the part");
        host.errorLatch = true;
        return false;
    }
    void LpcCycle(LogicHost& host, bool lpc, bool write, std::uint8_t data) {
        Board& b = host.board;
        if (!on_) {
            Bad(b, "memory cycle with the engine off");
            return;
        }
        const int bytes = lpc || write ? 1 : 128;
        if (lpc) {
            Nibble(b, 0x0, true);
            Nibble(b, write ? 0x6 : 0x4, false);
            for (int shift = 28; shift >= 0; shift -= 4) Nibble(b, static_cast<int>((address_ >> shift) & 0xF), false);
        } else {
            Nibble(b, write ? 0xE : 0xD, true);
            Nibble(b, 0x0, false);  // the part's chip select
            for (int shift = 24; shift >= 0; shift -= 4) Nibble(b, static_cast<int>((address_ >> shift) & 0xF), false);
            Nibble(b, write ? 0x0 : 0x7, false);  // one byte, or 128
        }
        if (write) {
            Nibble(b, data & 0xF, false);
            Nibble(b, data >> 4, false);
        }
        TurnToPart(b);
        const bool synced = Sync(host);
        if (!write)
            for (int i = 0; i < 2 * bytes; ++i) {
                const int n = synced ? SampleNibble(b) : 0xF;
                host.romStream.push_back(static_cast<std::uint8_t>(n));
                host.romStream.push_back(0);
            }
        TurnAround(b);
        Idle(b);
    }

    int number_;
    bool streaming_ = false;
    bool streamed_ = false;  // a stream of nibbles since the last end of a cycle
    std::uint32_t eraseLast_ = 0;
    std::array<int, kPins> func_{};
    std::vector<Line> addr_, dataLines_;
    std::array<std::vector<int>, kFuncFourth - kFuncCe + 1> ctrl_;
    std::array<int, kDataInputs> input_{};  // source pin of each data input, 0 none
    int select_ = -1;
    int readyPin_ = 0;
    bool on_ = false;
    bool flashTiming_ = true;
    bool pulseHigh_ = false;
    std::uint32_t address_ = 0;
    int dataHigh_ = 0;
    std::uint16_t data_ = 0;
    int readCount_ = 0;
    std::array<std::uint32_t, 4> prefix_{};
    int pollMode_ = kPolD7;
    std::uint32_t pollTime_ = 0;
    std::uint32_t overPgm_ = 0;
    bool pollPending_ = false;
    int lastReg_ = -1;
    int byteIdx_ = 0;
};

std::unique_ptr<LogicConfig> Make(int n) { return std::make_unique<ParallelBusEngine>(n); }

// 4: EPROMs and OTP PROMs; 74: parallel NOR flash; 99: firmware-hub flash
// in its parallel mode; 100: firmware-hub and LPC flash on their 4-bit bus.
const LogicRegistrar kGen3(3, {4, 74, 99, 100}, Make);

}  // namespace
}  // namespace fennick::sim
