// The JEDEC (AMD-type) command set of parallel NOR flash, apart from the bus
// that carries it: two unlock cycles at an address pair, then a command at
// the first address. A family chooses its address pair, its cycle form and
// whether data is doubled into both bytes (two byte-wide dies side by side),
// and writes its flow with these calls over whichever transport it runs on.
#pragma once

#include <array>
#include <cstdint>
#include <span>

namespace fennick {

// How one bus write is put on the bus: a 16-bit address (the higher address
// bits stay as they are) or the full 32-bit address, and byte or word data.
enum class JedecForm { Addr16Byte, Addr16Word, Addr32Byte, Addr32Word };

// The bus cycles that the JEDEC commands and the protection methods need. A
// transport gives them; addresses are cell addresses (words on a 16-bit part).
class JedecBus {
public:
    virtual ~JedecBus() = default;
    virtual void Write(std::uint32_t address, std::uint32_t data, JedecForm form) = 0;
    // All address lines to the address (the next read starts there).
    virtual void SetAddress(std::uint32_t address) = 0;
    // Only address bits 0-7 (the others stay).
    virtual void SetAddressLow(std::uint8_t low) = 0;
    // Words read at the address set: 1, or -1 when the transport failed.
    virtual int Read(std::span<std::uint16_t> words) = 0;
    // A socket pin driven low (0) or high (1), away from the bus.
    virtual void Pin(int pin, int level) = 0;
    // The programming supply onto a socket pin, or off it.
    virtual void HighVoltage(int pin, bool on) = 0;
    // A direct control latch of the programmer (the write-pulse and pin
    // latches some protection methods pulse by hand).
    virtual void Latch(int latch, int value) = 0;
    // Supply channel level, 0.1 V.
    virtual void Level(int channel, int level) = 0;
    virtual void DelayUs(std::uint32_t us) = 0;
    virtual void DelayMs(std::uint32_t ms) = 0;

    int ReadWord(std::uint16_t& word) { return Read(std::span(&word, 1)); }
};

// Command bytes.
inline constexpr std::uint8_t kJedecUnlockData1 = 0xAA;
inline constexpr std::uint8_t kJedecUnlockData2 = 0x55;
inline constexpr std::uint8_t kJedecAutoselect = 0x90;
inline constexpr std::uint8_t kJedecProgram = 0xA0;
inline constexpr std::uint8_t kJedecBypass = 0x20;
inline constexpr std::uint8_t kJedecBypassReset = 0x00;
inline constexpr std::uint8_t kJedecEraseSetup = 0x80;
inline constexpr std::uint8_t kJedecChipErase = 0x10;
inline constexpr std::uint8_t kJedecSectorErase = 0x30;
inline constexpr std::uint8_t kJedecReset = 0xF0;
inline constexpr std::uint8_t kJedecWriteBuffer = 0x25;
inline constexpr std::uint8_t kJedecBufferConfirm = 0x29;
inline constexpr std::uint8_t kJedecPpbEntry = 0xC0;
inline constexpr std::uint8_t kJedecDpbEntry = 0xE0;
inline constexpr std::uint8_t kJedecSetExit = 0x90;  // leaves a command set (then 0x00)
inline constexpr std::uint8_t kJedecProtectSetup = 0x60;
inline constexpr std::uint8_t kJedecProtectVerify = 0x40;
inline constexpr std::uint8_t kJedecLockdown = 0x40;

// A family's command cycles.
struct JedecCommandSet {
    std::uint32_t unlock1 = 0x5555;
    std::uint32_t unlock2 = 0x2AAA;
    JedecForm form = JedecForm::Addr16Byte;
    bool doubled = false;  // data in both bytes: 0xAAAA, 0x5555, 0x8080 ...
};

inline constexpr JedecCommandSet kJedecByteCommands{};
inline constexpr JedecCommandSet kJedecWordCommands{0x5555, 0x2AAA, JedecForm::Addr16Word, false};
// Commands in the short form of the data sheets (555h/2AAh).
inline constexpr JedecCommandSet kJedecShortByteCommands{0x555, 0x2AA, JedecForm::Addr16Byte, false};

class JedecCommands {
public:
    JedecCommands(JedecBus& bus, const JedecCommandSet& set) : bus_(bus), set_(set) {}

    // The two unlock cycles.
    void Unlock();
    // Unlock, then the command at the first unlock address.
    void Command(std::uint8_t command);
    // One cycle of the set's form at any address (data doubled when the set says so).
    void Cycle(std::uint32_t address, std::uint8_t data);

    void Autoselect() { Command(kJedecAutoselect); }
    // Back to reading the array (at address 0).
    void Reset() { Cycle(0, kJedecReset); }
    void ProgramWord(std::uint32_t address, std::uint16_t data);
    void EnterBypass() { Command(kJedecBypass); }
    void BypassProgram(std::uint32_t address, std::uint16_t data);
    void ExitBypass();
    void ChipErase();
    // Unlock and erase set-up (five cycles); then the sector address gets 30h.
    void EraseSetup();
    void SectorErase(std::uint32_t sector);
    // The erase set-up, then A0h at the first unlock address: the
    // single-pulse program mode (every following write programs its cell).
    void ProgramModeEntry();
    // The erase set-up, then 40h at the sector: the sector is locked down.
    void SectorLockdown(std::uint32_t sector);
    // Write-buffer programming of words within one sector.
    void WriteBuffer(std::uint32_t sector, std::uint32_t address, std::span<const std::uint16_t> words);
    // The persistent (PPB) and dynamic (DPB) protection command sets.
    void EnterPpb() { Command(kJedecPpbEntry); }
    void EnterDpb() { Command(kJedecDpbEntry); }
    void ProgramPpb(std::uint32_t sector);
    void EraseAllPpb();
    void SetDpb(std::uint32_t sector, bool protect);
    void ExitCommandSet();

    // The engine's program prefix (address << 16 | data, a zero ending the
    // list) that precedes every data write of a prefixed program cycle.
    std::array<std::uint32_t, 4> ProgramPrefix() const;

private:
    std::uint32_t Data(std::uint8_t byte) const { return set_.doubled ? byte * 0x0101u : byte; }

    JedecBus& bus_;
    JedecCommandSet set_;
};

// The prefix that follows unlock bypass: the program command alone.
inline constexpr std::array<std::uint32_t, 4> kJedecBypassPrefix{0x0000A0A0, 0, 0, 0};

}  // namespace fennick
