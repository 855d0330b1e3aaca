// The command queue of the USB models. A register write is appended as two
// bytes (value, then command) and goes out in one bulk transfer when the queue
// is full, when it is flushed, or when read-back data are asked for. The
// programmer runs the commands in order, its own timed waits included, and
// collects the values that read commands ask for; UsbExecute fetches them.
//
// A transfer that fails or comes back short marks the link as failed. The mark
// holds until the next connection or until the running step has ended
// (ClearLinkFailure): meanwhile nothing more is sent and every flush and
// execute answers -1, so that lost commands cannot pass as done.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "hw/hw_func.h"
#include "hw/link_state.h"

namespace fennick {

inline constexpr int kQueueFlushAt = 32768;  // bytes queued before a new pair flushes first
inline constexpr int kQueueWaitPinLimit = 32756;
inline constexpr int kRbWarnAt = 0x40000;
inline constexpr int kRomReadLimit = 0x90000;
inline constexpr int kBulkPiece = 61440;

// Commands this module sends.
inline constexpr int kCmdWaitPin = 7;
inline constexpr int kCmdClearError = 21;
inline constexpr int kCmdTimeBase = 25;
inline constexpr int kCmdWaitHigh = 26;
inline constexpr int kCmdWaitLow = 27;
inline constexpr int kCmdStrobe = 28;
inline constexpr int kCmdReadWindow = 29;
inline constexpr int kCmdStatus = 56;
inline constexpr int kCmdEndBatch = 60;
inline constexpr int kCmdRomRead = 63;
inline constexpr int kCmdEepromLock = 100;
inline constexpr int kReadBit = 0x80;
inline constexpr int kTimeBase1us = 47;
inline constexpr int kTimeBase5us = 235;

extern std::vector<std::uint8_t> UsbQueue;
extern int UsbQueueLen;
extern std::vector<std::uint8_t> UsbRbBuf;  // grows to what a read needs
extern std::size_t UsbRbPtr;                // offset of the last execute's data in UsbRbBuf
extern int UsbRbLen;
extern int UsbRbIdx;

// Queue and read-back back to empty (connection, tests).
void ResetUsbQueue();

void UsbWrReg(int reg, int value);
int UsbRdReg(int reg);
void UsbStrobe();
void UsbSetTimeBase(int value);
int UsbFlush();
int UsbExecute();
int UsbCmdRead(int reg);
int UsbWaitDone();
int UsbReadStatus(std::uint8_t* status);
int UsbWaitReady(std::uint8_t mask, int tries);
int USB_RdRom(int n);
void USB_RdRomArm();
int USB_RdRomNext(int n);
int UsbPokeXdata(int address, int value);
int USB_PollingErrCheck();
// The programmer's START key (status bit 0): 1 pressed, 0 not, -1 no answer.
int UsbStartKeyPressed();
void UsbQueueWaitPin(int pin, int level, std::uint32_t us);
// Sends the boot-EEPROM lock at once, past a failure mark and an unsent queue.
int UsbSendLockNow();

// The data of the last execute, from UsbRbPtr on.
std::span<const std::uint8_t> UsbRbData();
// Read-back word i (16-bit little-endian) of the last execute; 0 past the end.
std::uint16_t UsbRbWord(int i);

// Timed waits on the programmer's timer.
void UsbDelayGen2(std::uint32_t count);  // models 4 to 7
void UsbDelayGen3(std::uint32_t count);  // models 8 to 10
void UsbDelayMs(std::uint32_t ms);
void UsbDelayUs(std::uint32_t us);
void UsbDelaySec(std::uint32_t s);

// What the batch data steps need of the running operation.
struct UsbDataStepLink {
    std::function<std::uint32_t()> CurAddr;
    std::function<std::uint32_t()> AddrMod;
    std::function<void(std::uint32_t)> SetReadD;
    std::function<void(std::int32_t)> SetCur;
    std::function<std::int32_t(int)> SparsePos;  // entry i of the sparse position list
    std::function<int(int)> Step8, Step16;       // the data steps of one value
};
UsbDataStepLink& UsbDataSteps();

int UsbBlkRdVfy8(int mode);
int UsbBlkRdVfy16(int mode);
int UsbRdVfySparse(int mode);
// Decodes the cells queued since the last batch end: the loops call it after
// their last cell, so that a partial last batch is checked too.
int UsbBatchFinish(int mode, bool sixteenBit);
// Cells queued since the last batch end.
int UsbBatchPending();

int RdPinSamples(int pin, int start, int last, std::span<std::uint8_t> out);

// The queue routines of the binding (delays, registers, data steps).
HwFuncTable UsbQueueRoutines(int model);

}  // namespace fennick
