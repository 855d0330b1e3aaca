// HyperBus flash on the programmer's byte-wide bus engine: 16-bit words on
// eight data lines, word addresses, and the JEDEC unlock command set. The
// HyperBus family sets the fields, calls Init with the operation code (1
// program, 5 erase, 20 identifier read, any other a read), issues commands and
// ends with PowerDown (HbPowerScope does that on every exit).
//
// Results: 1 success, -1 failure (a time-out, or a transfer that failed: a
// failed transfer stays failed for the rest of the step), 3 an abort confirmed
// by the user during a polled wait. The program commands leave the outcome to
// the engine's own status polling, which the page loops ask at their progress
// points and once more after their last page.
#pragma once

#include <array>
#include <cstdint>
#include <span>

namespace fennick {

class CSpiHb {
public:
    CSpiHb();

    // ---- Fields the family sets ----
    // Socket pins of SetPinMap, in table order; 255 where a slot is unused.
    std::array<std::uint8_t, 19> Pins{};
    std::uint8_t DivClk = 0;             // bus clock divider (0 fastest)
    const std::uint8_t* Data = nullptr;  // words of the last read, after the latency words
    std::uint32_t Tpwp = 10000;          // program time, us (the engine's polling limit)
    std::uint32_t Tera = 1000000;        // erase time of the waits
    std::uint32_t TeraSec = 0;           // sector-erase time
    std::uint32_t TeraAux = 0;
    std::uint16_t ExtMemory = 0;  // words of the extra memory area
    std::uint8_t VlimitPullUpDown = 0;
    std::int8_t VlimitOffset = 0;   // 0.1 V added to the supply for the pull set-up
    std::uint8_t DoubleVcc = 0;     // 1: the second supply (channels 1 and 2, pin 18)
    std::uint16_t VccOverride = 0;  // 0.1 V; 0: the operation's level
    std::uint16_t Latency = 0;      // words the device sends before read data
    std::uint32_t SecSize = 0;
    std::uint32_t SecCount = 0;

    // ---- Bus ----
    void SetPinFunc(int pin, int code);
    void SetPinMap();
    void SetAddr32(std::uint32_t wordAddr);
    void WrWord(std::uint32_t wordAddr, std::uint16_t word);
    // A word at the address already set.
    void WrData16(std::uint16_t word);
    void CmdUnlock(std::uint32_t wordAddr, int cmd);
    void Cmd(int cmd);
    // n words after the latency into the read-back; Data points at them. 1 or -1.
    int RdWords(int n);
    // Word k of the last read.
    std::uint16_t Word(int k) const;
    std::span<const std::uint8_t> Bytes(int words) const;
    // The data of the read, or null when it failed.
    const std::uint8_t* RdAt(std::uint32_t wordAddr, int n);
    const std::uint8_t* CmdRd(int cmd, std::uint32_t wordAddr, int n);
    const std::uint8_t* CmdRd1(int cmd) { return CmdRd(cmd, 0, 1); }

    // ---- Commands ----
    int CmdWrWords(int cmd, std::uint32_t wordAddr, std::span<const std::uint16_t> words);
    int CmdWrWord(int cmd, std::uint32_t wordAddr, std::uint16_t word);
    int WrWord2Wait(int cmd, std::uint32_t wordAddr, std::uint16_t word);
    void Reset();
    void ResetWait(std::uint32_t ms);
    // Identifier words; at word address 2048 also IdRd and IdRd2. 1 or -1.
    int ReadId(std::uint32_t wordAddr, int n);
    // The status word, -1 when the read failed.
    int ReadStatus();
    // time / 2 + 1 status reads 1800 delay units apart until bit 7 (ready).
    int WaitReady(std::uint32_t time, int progress, int log);
    bool PgmWord(std::uint32_t wordAddr, std::uint16_t word);
    // The page loop's step at CurAddr (CurPageCells words) from the buffer by the
    // write buffer; a blank page sends nothing.
    bool PgmBuffer();
    void CmdC8();
    // The limit of the engine's own status polling, us.
    void SetPollTime(std::uint32_t us);
    int EraseSector(std::uint32_t wordAddr, std::uint32_t time);
    void DoubleVccOnOff(int on, int level);

    // ---- Power ----
    // false when a supply was refused or the link failed: nothing is left on.
    bool Init(int op);
    void PowerDown();
};

extern CSpiHb hb;

// Powers the HyperBus device down however the scope is left.
class HbPowerScope {
public:
    HbPowerScope() = default;
    ~HbPowerScope() { hb.PowerDown(); }
    HbPowerScope(const HbPowerScope&) = delete;
    HbPowerScope& operator=(const HbPowerScope&) = delete;
};

}  // namespace fennick
