// SPI flash and SPI EEPROMs of many makers in the classic 25-series command
// set (algorithms 13 and 519, USB programmers). Which variant of the protocol
// a device needs comes from its catalogue fields: sub-algorithms, device
// flags, maker and name. The chip is driven bit by bit through the
// programmer's serial registers (Port25xxx).
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>

#include "algo/serial/flash_port.h"
#include "core/flash_reg_images.h"
#include "hw/hw_func.h"

namespace fennick {

inline constexpr int kAlgo25xxx = 13;
inline constexpr int kAlgo25xxxCfg = 519;

// The variant of the current device, as the set-up finds it.
struct Flags25 {
    bool addr3 = false;         // address bits 23-16 are sent
    bool multiAddr = false;     // without it: 9-bit parts, address bit 8 in the command
    bool statusStream = false;  // one 0x05, then the status read continuously
    bool sst = false;           // auto-increment programming, 0x50 status unlock, 0x60 chip erase
    bool scheme2 = false;
    bool blockErase = false;
    bool scheme3 = false;
    bool statusUnlock = false;
    bool enter4B = false;
    bool read13 = false;
    bool cmd4B = false;
    bool otpAtEnd = false;
    bool twoDies = false;
    bool flagStatus = false;
    bool atmelUnlock = false;
    bool is25AA1024 = false;
    bool isSst25vf064c = false;
    bool isSst25wf = false;
    bool isMx12805 = false;
    bool parallel = false;
    int schNo = 0;
};
Flags25 Decide25xxx();

// The OTP region at the end of the buffer (0 when the device has none).
std::uint32_t OtpBytes25xxx();

// The bit-banged transport of the family: register 1 shifts a bit a write
// (a byte a write in parallel mode), register 3 holds the chip selects, reads
// come back as pin samples.
class Port25xxx final : public FlashPort {
public:
    int Open(int op) override;
    void Close() override;
    int Transfer(const SpiFrame& frame) override;
    int WaitReady(std::uint32_t time, bool progress) override;
    std::uint32_t BlockSize() const override { return block_; }

    // Set by the family before Open.
    int level = 0;  // 0.1 V
    bool parallel = false;
    bool sampleBit7 = false;
    bool statusStream = false;
    int schNo = 0;
    std::uint32_t block = 1024;

private:
    void Byte(std::uint8_t b);
    int ReadInto(std::span<std::uint8_t> in);
    std::uint32_t block_ = 1024;
    bool failed_ = false;
    bool open_ = false;
};

// Status-register routines of the option forms.
int Opt25xxxRdStatusReg();
int Opt25xxxPgmStatusReg();
int Opt25xxxRdConfigReg();

// Entries of both records.
int ReadId_25xxx();
int Read_25xxx(int type);
int Program_25xxx();
int Erase_25xxx();

AlgoRecord Spi25Record(int algo);

// The parallel-port table: record 13 (the same protocol over the serial
// logic's byte shifter) and record 433 (SPI flash with sector protection).
inline constexpr int kAlgo25xxxSector = 433;
AlgoRecord Spi25ClassicRecord();
AlgoRecord Spi25SectorRecord();
// Records 57 (SPI EEPROM) and 441 (SPI flash) driven pin by pin, and the
// status routines of their option forms by name.
inline constexpr int kAlgo25xxxEepromPins = 57;
inline constexpr int kAlgo25xxxFlashPins = 441;
AlgoRecord Spi25EepromPinRecord();
AlgoRecord Spi25FlashPinRecord();
void Register25xxxPinRoutines(std::map<std::string, std::function<int()>>& routines);
// The port the pin-level records drive (tests put a fake here; null: the pins).
void Use25xxxPinPort(FlashPort* port);
// Status-register routines of record 13's option form.
int RdStatus25xxx_13();
int PgmStatus25xxx_13();

// The port the family drives (tests put a fake here; null: Port25xxx).
void Use25xxxPort(FlashPort* port);

// The byte a status-register write composes from the option values, and the
// option values a status read gives (by SubAlgo1 and maker); exposed for the
// option forms and tests.
// The parallel-port record codes fewer layouts: -1 for one it does not know.
int Compose25xxxStatus(int level, int bit);
void Decode25xxxStatus(std::uint8_t status, int& level, int& bit);

}  // namespace fennick
