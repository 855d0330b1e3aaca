// High-voltage parallel programming of the AVR microcontrollers: 12 V on
// RESET holds the part in programming mode; an 8-bit data bus, the load-kind
// lines XA1:XA0, the byte selects BS1/BS2, XTAL1 as load strobe, WR, OE and
// PAGEL drive it, and RDY/BSY says when a write is done. One engine serves
// every AVR parallel family: a family gives its pin roles and the shape of
// its strobes as rows, and composes the operations from the steps below.
//
// Buffer layout of every family: the flash bytes in address order, low byte
// of each word first, the EEPROM bytes behind them.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <functional>
#include <span>

#include "engine/loops.h"

namespace fennick {

// Socket pins of the protocol roles (0: none).
struct AvrPins {
    std::array<std::uint8_t, 8> data{};  // D0..D7
    std::uint8_t reset = 0, xtal1 = 0, rdy = 0, oe = 0, wr = 0, bs1 = 0, xa0 = 0, xa1 = 0, pagel = 0, bs2 = 0;
};

// One strobe: a wait before the first edge, the time the strobe is held
// (microseconds when inUs, else HwFunc.Delay units) and a wait after the
// second edge.
struct AvrStrobe {
    std::uint32_t lead = 0;
    std::uint32_t hold = 1;
    std::uint32_t tail = 1;
    bool inUs = false;
};

// The strobes of a family, by the step that gives them.
struct AvrStyle {
    AvrStrobe load;      // XTAL1 of a command or low data byte
    AvrStrobe loadHigh;  // XTAL1 of a high data byte
    AvrStrobe addr;      // XTAL1 of the address bytes of LoadAddr16 and LoadAddrHigh
    AvrStrobe addrLow;   // XTAL1 of LoadAddrLow
    AvrStrobe wrFuse;    // WR of a fuse, lock or chip-erase write
    AvrStrobe wrPage;    // WR of a flash page write
    AvrStrobe wrEeprom;  // WR of an EEPROM page write
    AvrStrobe pagel;     // PAGEL
    std::uint32_t readDelay = 5;  // OE low to sample (HwFunc.Delay units)
};

// Load kinds on XA1:XA0.
inline constexpr int kXaAddress = 0, kXaData = 1, kXaCommand = 2;

// Commands.
inline constexpr std::uint8_t kAvrChipErase = 0x80, kAvrWriteFuse = 0x40, kAvrWriteLock = 0x20,
                              kAvrWriteFlash = 0x10, kAvrWriteEeprom = 0x11, kAvrReadSignature = 0x08,
                              kAvrReadFuseLock = 0x04, kAvrReadFlash = 0x02, kAvrReadEeprom = 0x03;

// Fuse byte selected for a write: low (BS1, BS2 low), high (BS1), extended (BS2).
inline constexpr int kFuseLow = 0, kFuseHigh = 1, kFuseExt = 2;

// What a fuse and lock read gave; the fuse value holds the low byte in bits
// 0-7, the high byte in 8-15 and the extended byte in 16-23 (absent bytes 0).
struct AvrFuseLock {
    std::uint32_t fuses = 0;
    std::uint8_t lock = 0xFF;
    std::uint8_t calibration = 0xFF;
};

class AvrHvpp {
public:
    AvrPins pins;
    AvrStyle style;

    // Data pins as pin group 0 and XA0/XA1 as group 1; the read-back decoder
    // of the queued models.
    void SetGroups();

    void SetXa(int kind);
    void SetBs1(int level);
    void SetBs2(int level);
    void SetData(std::uint8_t value);
    void FloatData();
    void Strobe(int pin, bool highPulse, const AvrStrobe& s);

    // A command or data byte: XA group, BS1, the byte, the XTAL1 strobe, XA 0.
    void Load(int xa, bool high, std::uint8_t value);
    void Command(std::uint8_t c) { Load(kXaCommand, false, c); }
    void LoadData(std::uint8_t v) { Load(kXaData, false, v); }
    // High byte then low byte of a word or byte address.
    void LoadAddr16(std::uint32_t address);
    void LoadAddrLow(std::uint8_t value);
    void LoadAddrHigh(std::uint8_t value);
    void PagelPulse() { Strobe(pins.pagel, true, style.pagel); }

    // One read of the data bus with OE low: on the direct models the byte is
    // left in OpState.read_d, on the queued models the read is queued for the
    // decoder (Decode, USB_Func.ReadFunc).
    void IssueRead();
    static std::uint32_t Decode();
    // The reads issued since the last collect, on every model: run the queue
    // when the reads are queued, and take the bytes in issue order. 1, or -1
    // when the transfer failed.
    int Collect(std::span<std::uint8_t> out);

    // WR strobe, then RDY high within tries x pollUs: 1 or -1 at once on
    // the direct models; queued models queue the wait (see QueuedWaitsPassed).
    int WriteAndWait(const AvrStrobe& wr, int tries, std::uint32_t pollUs = 1000);
    // RDY high within tries x pollUs, without a strobe before it.
    int WaitReady(int tries, std::uint32_t pollUs = 1000);

    // Steps shared by the families.
    // Command 0x04 and reads of low, high (when present), extended (when
    // present) fuse and lock byte; with calibration also command 0x08 and the
    // calibration byte. 1 or -1 (transfer).
    int ReadFuseLock(bool high, bool ext, bool calibration, AvrFuseLock& out);
    // Command 0x40, the byte, BS1/BS2 for the kind, WR, RDY, BS1/BS2 low.
    int WriteFuseByte(int kind, std::uint8_t value, int tries = 15);
    // Command 0x20, the lock byte, WR, RDY.
    int WriteLock(std::uint8_t value, int tries = 15);
    // Command 0x80 (after an address load of 0 when asked), WR, RDY.
    int ChipErase(bool loadAddressFirst, int tries = 30);
    // The three signature bytes (command 0x08, addresses 0..2).
    int ReadSignature(std::array<std::uint8_t, 3>& out);

    // Flash page at byte address addr: the words of values (bytes of the
    // range, low byte first; 0xFF stands for a byte outside it) from word
    // address addr / 2, each latched with BS1 high and PAGEL; pagelLow also
    // pulses PAGEL after the low byte. Then the high address byte and WR.
    int WriteFlashPage(std::uint32_t addr, std::span<const std::uint8_t> bytes, bool pagelLow, int tries = 15);
    // EEPROM bytes from address addr: each byte's address and data, with a
    // PAGEL pulse when paged; then BS1 low, WR, RDY.
    int WriteEepromPage(std::uint32_t addr, std::span<const std::uint8_t> bytes, bool paged, int tries = 30);
    // The reads of one flash byte (even: address load, OE low, low byte; odd:
    // BS1 high, high byte) after command 0x02, and of one EEPROM byte after
    // command 0x03. loadAddress: the word address is loaded also before an
    // odd byte (the first byte of a range that starts on one).
    void IssueFlashRead(std::uint32_t addr, bool loadAddress, std::uint32_t readDelay);
    void IssueEepromRead(std::uint32_t addr);
    // Both bytes of the word whose address is loaded: OE low, the low byte,
    // BS1 high, the high byte, OE high, BS1 low (readDelay before each
    // sample). On the direct models the word is left in lastWord.
    void IssueWordRead(std::uint32_t readDelay);
    std::uint16_t lastWord = 0xFFFF;
};

// A byte-cell reader over word reads, for the families that read a flash
// word at its even address and give its high byte as the value of the odd
// address without touching the chip: loadWord(word address) and a word read
// at every even address and at the first address of the range.
CellReader WordPairReader(AvrHvpp& hv, std::uint32_t first, std::function<void(std::uint32_t word)> loadWord,
                          std::uint32_t readDelay);

// The time-out latch of the queued ready waits: on the queued models the
// queue is sent and the programmer's polling status read (1, or -1 when a
// wait timed out since the last check); 1 at once on the direct models. An
// operation asks it before it returns, so that no time-out passes as success.
int QueuedWaitsPassed();
// Clears the latch before an operation's first wait (queued models).
void ClearQueuedWaitLatch();
// The result of an operation body, with the queued waits' verdict: a body
// that succeeded fails when a wait timed out.
int FinishWithWaits(int r);

class PowerScope;
// Powers the socket for the parallel programming mode of the pins in `hv`:
// every role line at its idle level (RESET, BS1, BS2, XTAL1, PAGEL, XA0, XA1
// low; WR and OE high), ground after groundMs, then VCC; `power` then holds
// the family's power-down (powerOff, then the socket) for every exit, and the
// queued-wait latch is cleared. Program mode when `program`. Returns 1, or
// -1 when the supplies could not be switched. VPP is the family's next step.
int AvrPowerUp(const AvrHvpp& hv, int pull, int groundMs, bool program, void (*powerOff)(),
               std::optional<PowerScope>& power);

// Pin roles of a package, given by a row key.
struct AvrPinRow {
    std::array<std::uint8_t, 8> data;
    std::uint8_t reset, xtal1, rdy, oe, wr, bs1, xa0, xa1, pagel, bs2;
    AvrPins Pins() const { return {data, reset, xtal1, rdy, oe, wr, bs1, xa0, xa1, pagel, bs2}; }
};

}  // namespace fennick
