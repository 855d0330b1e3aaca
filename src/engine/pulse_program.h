// Pulse, verify, over-program: the programming flow of the EPROM-type
// families as data. A row gives the pulse budget and the over-program factor;
// one routine runs it cell by cell on the direct models and page by page on
// the queued ones (a page pulses every pending cell, reads them all back in
// one exchange, and pulses again only those that did not verify).
#pragma once

#include <cstdint>
#include <functional>

namespace fennick {

class PinSampler;

struct PulseRow {
    int count = 25;           // tries: at most count - 1 pulses a cell
    std::uint32_t unit = 0;   // over-program time unit (pg.Topwp)
    int overFactor = 1;       // over-program time = factor x pulses used x unit; 0: none
    int width = 8;            // bits a cell (16: words, blank 0xFFFF words are not sent)
    // A cell read back with a bit that programming can no longer change ends
    // the run at once; false gives it all its pulses like any other.
    bool overPgmEnds = true;
    // Asked when a cell has failed all its pulses: true passes it over (a gang
    // run's tolerance of failing sockets); empty fails the cell.
    std::function<bool()> passFailed;
};

// The row of the current algorithm (its try count, or pg.Retry; pg.Topwp).
PulseRow PulseRowOf(int algo);
// The try count of an algorithm (pg.Retry when it has none of its own).
int PulseRetryCount(int algo);

// The steps of one cell, any of which may be empty.
struct PulseSteps {
    std::function<void(std::uint32_t addr)> BatchSetup;  // at 256-address blocks (direct) or pages (queued)
    std::function<void(std::uint32_t addr)> CellSetup;   // address and data of the cell
    std::function<int()> Pulse;                           // one programming pulse (-1 fails)
    std::function<void()> AfterPulse;                     // the read of the cell (direct: into read_d)
    std::function<void()> CellEnd;
    std::function<void(std::uint32_t time)> OverPgm;      // the over-program pulse of that length
    // The value of the read AfterPulse made: on the queued models the next
    // one in order (default USB_Func.ReadFunc), on the direct models the one
    // just taken (default: AfterPulse leaves it in read_d). A sampler is
    // collected with the queue.
    std::function<std::uint32_t()> ReadBack;
    PinSampler* samples = nullptr;
};

// True when the cell read back has a bit the programming can no longer
// change: with blank 255 a 0 where the buffer has a 1, else the reverse.
bool IsOverPgm(std::uint32_t readD, std::uint32_t pgmD, int blank);

// Pulse-verify-overprogram over the range; 1, -1 (the failing cell in
// OpState.CurAddr and Cur, "Bit over program error!" in the debug trace for a
// cell beyond repair) or 3.
int PulseProgram(std::uint32_t start, std::uint32_t end, const PulseRow& row, const PulseSteps& steps);
// Program and verify once a cell (no retries, no over-program).
int ProgramVerify(std::uint32_t start, std::uint32_t end, const PulseSteps& steps);

// The same by their old names, with the current algorithm's row.
int PgmLoop8Pulse(std::uint32_t start, std::uint32_t end, const PulseSteps& steps);
int PgmLoop8Vfy(std::uint32_t start, std::uint32_t end, const PulseSteps& steps);
// One byte at CurAddr with pg.Retry tries, both kinds of model (a cell routine
// for PgmLoop8).
int PgmByteRetry(const PulseSteps& steps);

}  // namespace fennick
