// The two-wire in-circuit programming link of the 80C51 parts of algorithm
// 464: a clock driven by the programmer, one data line both ways, and the
// reset line that takes the chip into programming mode. These are the link's
// primitives (bytes least significant bit first, command frames, status
// polls, the 32-bit result read, the page-program callbacks); the
// operations of the algorithm are built on them.
//
// Calling order: IcpInit_464(action); on 1 any of the transfers; in every
// case IcpPowerOff_464() at the end. On the USB models pin reads are queued:
// IcpRdByte_464 then returns no chip data, IcpRdByteQ_464 and IcpRd32_464
// run the queue and decode.
#pragma once

#include <cstdint>

namespace fennick {

inline constexpr int kAlgoIcp464 = 464;

// Socket pins of the entry (reset), clock and data lines; the area count
// (the device's SubAlgo after set-up). Each set-up assigns them again.
extern int IcpPinRst_464, IcpPinClk_464, IcpPinData_464;
extern int IcpCount_464;

void IcpClock_464();
void IcpSendByte_464(std::uint8_t byte);
void IcpSendCmd_464(std::uint8_t command, std::uint32_t operand);
int IcpRdByte_464(std::uint8_t command);
int IcpDecodeByte_464();
int IcpRdByteQ_464(std::uint8_t command);
std::uint32_t IcpRd32_464();
// Up to count status reads, delay units apart: 1 once bit 7 (busy) reads
// clear, -1 after count busy answers (or at once when count <= 0).
int IcpPollReady_464(int delay, int count);
// Set-up, power-up, entry and synchronisation; action 1 the programming
// supply, any other the read supply. -1 before any supply for a package
// without a pin assignment, -1 ("SYNC Fail.") when the chip never answers.
int IcpInit_464(int action);
void IcpPowerOff_464();
// Page callbacks for PgmLoop8Page: the code pages, and the pages of the
// extra area (device addresses FF00h..FFBFh).
int IcpPgmPage_464();
int IcpPgmExtPage_464();

}  // namespace fennick
