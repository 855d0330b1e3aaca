// The serial programming link of the classic 12- and 14-bit PICs: VPP on
// MCLR holds the part in programming mode, a clock and a bidirectional data
// pin carry 6-bit commands and 16-clock data frames (start bit, 14 data bits
// least significant first, stop bit). The modules differ only in pins by
// package, clock-pulse shape, the wait after a command and the order and
// waits of power-up and power-down: each is one PicLinkRow, and PicLink runs
// any of them.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "engine/bus/pic_icsp.h"
#include "engine/pin_sampler.h"

namespace fennick {

// Set-up kinds of PicLink::Init.
inline constexpr int kPicOpProgram = 1, kPicOpRead = 2, kPicOpErase5V = 5, kPicOpReadId = 20, kPicOpConfig = 21;

// ICSP commands of the classic PICs.
enum PicCmd : int {
    kPicLoadConfig = 0,
    kPicClearCp1 = 1,
    kPicLoadProgram = 2,
    kPicLoadData = 3,
    kPicReadProgram = 4,
    kPicReadData = 5,
    kPicIncrement = 6,
    kPicClearCp2 = 7,
    kPicBeginErasePgm = 8,
    kPicBulkErasePgm = 9,
    kPicEndPgm10 = 10,
    kPicBulkEraseData = 11,
    kPicEndPgm14 = 14,
    kPicEndPgm23 = 23,
    kPicBeginPgmOnly = 24,
    kPicChipErase = 31,
};

// Which pins a package takes. A rule matches on the pin count, and where kind
// is not -1 on the package kind (notKind: every kind but that one); when is
// an extra condition on the current device.
struct PicPinRule {
    int pins;
    int kind = -1;
    int kind2 = -1;  // a second kind the rule also takes
    bool notKind = false;
    bool (*when)() = nullptr;
    std::uint8_t clk = 0, dat = 0;
};

// Clock pulse shapes: A high-low; B high, DelayQ(3), low; C DelayQ(3) around
// and between the edges.
enum class PicPulse { A, B, C };
enum class PicWait { None, Delay, DelayQ };

// One step of a power sequence.
enum class PicStep {
    ClkLow,
    DatLow,
    DatRelease,
    VccOn,
    VppOn,
    SuppliesByFlags,  // VPP first when the device has a flag of arg, else VCC first; 100 units between
    VppOn110,         // VPP at 11.0 V first (two-step rise)
    VppOff,           // off, channel level 0
    VppOffRest,       // off, channel back to 2.0 V
    VccOff,
    GndOff,
    AllPinsLow,  // pins 1..48 low, then 100 ms
    PinsLow,     // pins 1..48 low
    Delay,       // HwFunc.Delay(arg)
    DelayMs,
    Flush,
};
struct PicPowerStep {
    PicStep step;
    std::uint32_t arg = 0;
};

struct PicLinkRow {
    int algo;
    std::span<const PicPinRule> pins;
    PicPulse pulse;
    PicWait cmdWait;
    std::uint32_t cmdWaitN;
    std::span<const PicPowerStep> up, down;
    std::uint16_t blank = 0x3FFF;
    std::uint32_t addrMod = 16;
    int vfyPage = 256;
    bool rowPages = true;           // USB_Func.PgmPage = pg.Page (else 1)
    bool releaseFirst = false;      // pins released before the 100 ms settle
    int (*vccp)(int op) = nullptr;  // the supply of a set-up kind; null: program pg.Vccp, else VCCV
};

// Every module of the classic serial link, by algorithm number; null when the
// algorithm has none.
const PicLinkRow* PicLinkRowOf(int algo);

class PicLink {
public:
    explicit PicLink(const PicLinkRow& row) : row_(row) {}

    // Pins from the package, the batch sizes and the read-back decoder, then
    // programming mode. -1 with "Wrong setting!" and nothing switched when the
    // package has no pins in the row; -1 after a failed transfer.
    int Init(int op);
    // Leaves programming mode (the row's power-down; also flushes on the
    // queued models). Safe to call more than once.
    void PowerOff();
    bool Powered() const { return powered_; }

    void Clock();
    void Cmd(int code);
    void Load(int code, std::uint32_t word);
    // A command and a read frame: the direct models leave the word in
    // read_d; the queued models decode it with the row's read-back decoder.
    void Read(int code);
    // A read frame into the sampler (taken back with Word after Collect).
    void ReadInto(int code, PinSampler& samples);
    static std::uint16_t Word(PinSampler& samples) { return static_cast<std::uint16_t>(samples.NextBits(14)); }
    // A run of read frames of code, each followed by an increment; 1 or -1.
    int ReadRun(int code, int count, std::vector<std::uint16_t>& words);
    // Increments the address pointer n times (to reach ChipStart, or an
    // address inside the configuration area).
    void Skip(std::uint32_t n);

    int clk() const { return clk_; }
    int dat() const { return dat_; }

    // Read frames that drive the data line low for the start clock (then
    // release it) and again before the stop clock, as the two-word parts of
    // the EEPROM module take them.
    void SetLowFramedReads(bool on) { lowFramedReads_ = on; }

private:
    void LowFramedRead(int code, int bits, const std::function<void()>& sample);
    IcspFrame Frame(std::function<void()> sample = [] {});
    void Run(std::span<const PicPowerStep> steps);

    const PicLinkRow& row_;
    int clk_ = 0, dat_ = 0;
    bool powered_ = false;
    bool lowFramedReads_ = false;
};

// The link whose pins the read-back decoder uses.
PicLink*& ActivePicLink();
// 14 queued samples of the data pin as one word, the first as bit 0.
std::uint32_t PicGetWord();

// Absolute buffer-word data step on a configuration or data cell: type 2
// stores the chip's bits under the mask, 0 wants every masked bit set, 3
// compares under the mask; other types pass. 1 or -1.
int PicCellStep(int type, std::uint32_t wordAddress, std::uint16_t value, std::uint16_t mask);

// The same on a data-EEPROM byte held in the low half of a buffer word.
int PicDataStep(int type, std::uint32_t wordAddress, std::uint8_t value);

}  // namespace fennick
