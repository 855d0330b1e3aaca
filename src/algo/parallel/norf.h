// Shared routines of the page-buffer and command-set NOR flash families of
// the USB programmers: bus write cycles, the high-address latch, block reads,
// the end-of-operation wait, the autoselect id read, page writes, status
// polling, chip erase, the sector walk, and the power-up and power-down. Each
// runs over the register logic of models 4 to 7 or, on models 8 and 9, over
// the parallel engine, with the family's parameters from the record norf.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>

namespace fennick {

// The parameters a family set-up writes before NorfInit. Nothing resets the
// record between operations: each set-up writes every field it relies on.
struct CNorFlash {
    std::int32_t PollTime = 0;  // end-of-operation wait; on the bus engine also register 121
    std::int32_t EraTime = 0;   // chip-erase budget; EraTime / 1000 status polls
    std::uint8_t DivClk = 0;    // bus-engine clock divider (register 115)
    // Bus engine: the engine's polling mode (0 DQ7, 1 toggle, 2 DQ7 high, 3
    // data, 4 RY/BY#); register path: 2 waits with PulseC4, others poll DQ7.
    std::uint8_t PollMode = 0;
    std::uint8_t UnlockBypass = 0;  // 1: chip erase in its unlock-bypass form
    std::uint8_t NoAccEra = 0;      // 1: erase without the programming supply
};

extern CNorFlash norf;

// One bus write: the low 16 address bits (the upper ones stay), the high data
// byte on 16-bit parts, then the low byte, which strobes.
void NorfWrite(CNorFlash& f, std::uint32_t address, std::uint32_t data);
void NorfSetAddr32(CNorFlash& f, std::uint32_t address);
// Address bits 16-31 into the high-address latch.
void NorfSetAddrHi(CNorFlash& f, std::uint32_t address);
void NorfWriteHi(CNorFlash& f, std::uint32_t address, std::uint32_t data);
// n words from the current address into CmpBuf (two bytes a word on 16-bit
// parts, the low byte on 8-bit parts) and the read-back buffer; 1 or -1.
int NorfRdWords(CNorFlash& f, int n);
// The wait after a program command; its result shows in the polling status.
int NorfPoll(CNorFlash& f);
// Autoselect identifiers into IdRd and IdRd2; 1, or -1 when the read failed.
int NorfReadId(CNorFlash& f);
// Page words of the buffer to consecutive addresses from CurAddr; Page.
int NorfWrPage();
// Status reads until DQ7 is set: 1 ready, -1 time-out or a failed transfer,
// 3 abort (only with progress). With a cell, each read starts there (a block
// read leaves the address counter past what it read); without, where the
// address registers point.
int NorfWaitDq7(CNorFlash& f, int n, bool progress, std::optional<std::uint32_t> at = std::nullopt);
int NorfEraChip(CNorFlash& f);
// fn(address) for every erase sector of ChipStart..ChipEnd, at each sector's
// start; the last result.
int NorfAddrLoop(CNorFlash& f, const std::function<int(std::uint32_t)>& fn);
// Power-up for an operation (1: program or erase at the programming level);
// 1, or -1 before any supply when the adapter has no pin map.
int NorfInit(CNorFlash& f, int operation);
void NorfPowerDown();

}  // namespace fennick
