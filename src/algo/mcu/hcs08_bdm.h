// Background debug byte access of the HCS08 parts: the command set (write
// and read a byte, with or without status, the stack pointer and program
// counter, GO) over a bit layer that the algorithms choose: BKGD toggled pin
// by pin with timed waits, or the programmer's debug bit generator. The
// register map and flash command values of the parts are here too.
#pragma once

#include <cstdint>
#include <vector>

namespace fennick {

namespace bdm {
inline constexpr std::uint8_t kWriteByte = 0xC0, kWriteByteWs = 0xC1, kReadByte = 0xE0, kReadByteWs = 0xE1;
inline constexpr std::uint8_t kWriteSp = 0x4F, kReadSp = 0x6F, kWritePc = 0x4B, kReadPc = 0x6B, kGo = 0x08;
}  // namespace bdm

namespace hcs08 {
inline constexpr std::uint16_t kSopt = 0x1802, kSdidH = 0x1806, kSdidL = 0x1807;
inline constexpr std::uint16_t kFcdiv = 0x1820, kFopt = 0x1821, kFprot = 0x1824, kFstat = 0x1825, kFcmd = 0x1826;
inline constexpr std::uint16_t kNvprot = 0xFFBD, kNvicgtrm = 0xFFBE, kNvopt = 0xFFBF;
inline constexpr std::uint8_t kCmdByteProgram = 0x20, kCmdMassErase = 0x41, kCmdBlankCheck = 0x05;
inline constexpr std::uint8_t kLaunch = 0x80;
inline constexpr std::uint8_t kWatchdogOff = 0x13, kFcdivValue = 0x13;
inline constexpr std::uint8_t kUnsecured = 0xC2;
}  // namespace hcs08

// How bits reach BKGD.
class BdmBitLayer {
public:
    virtual ~BdmBitLayer() = default;
    // One byte, most significant bit first.
    virtual void Tx(std::uint8_t byte) = 0;
    // count bytes from the target, most significant bit first; -1 when the
    // transfer failed (then out is not valid).
    virtual int Rx(int count, std::vector<std::uint8_t>& out) = 0;
    // What ends a write command: sending the queue, or running it.
    virtual void EndWrite() = 0;
};

// The end of a receive whose slots each queued a read of the pin: runs the
// queue and packs the count * 8 levels into bytes, most significant bit
// first. -1 when the transfer failed (then out is not valid), otherwise 1.
int CollectSampledBits(int pin, int count, std::vector<std::uint8_t>& out);

class BdmLink {
public:
    explicit BdmLink(BdmBitLayer& bits) : bits_(bits) {}
    void WriteByte(std::uint8_t command, std::uint16_t address, std::uint8_t data);
    // The data byte (the last one received for a command with status), or
    // -1 after a failed transfer.
    int ReadByte(std::uint8_t command, std::uint16_t address);
    void Write16(std::uint8_t command, std::uint16_t value);
    int Read16(std::uint8_t command);
    void Go();

private:
    BdmBitLayer& bits_;
};

}  // namespace fennick
