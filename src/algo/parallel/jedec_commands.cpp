#include "algo/parallel/jedec_commands.h"

namespace fennick {

void JedecCommands::Cycle(std::uint32_t address, std::uint8_t data) { bus_.Write(address, Data(data), set_.form); }

void JedecCommands::Unlock() {
    Cycle(set_.unlock1, kJedecUnlockData1);
    Cycle(set_.unlock2, kJedecUnlockData2);
}

void JedecCommands::Command(std::uint8_t command) {
    Unlock();
    Cycle(set_.unlock1, command);
}

void JedecCommands::ProgramWord(std::uint32_t address, std::uint16_t data) {
    Command(kJedecProgram);
    bus_.Write(address, data, JedecForm::Addr32Word);
}

void JedecCommands::BypassProgram(std::uint32_t address, std::uint16_t data) {
    Cycle(0, kJedecProgram);
    bus_.Write(address, data, JedecForm::Addr32Word);
}

void JedecCommands::ExitBypass() {
    Cycle(0, kJedecSetExit);
    Cycle(0, kJedecBypassReset);
}

void JedecCommands::EraseSetup() {
    Command(kJedecEraseSetup);
    Unlock();
}

void JedecCommands::ChipErase() {
    EraseSetup();
    Cycle(set_.unlock1, kJedecChipErase);
}

void JedecCommands::ProgramModeEntry() {
    EraseSetup();
    Cycle(set_.unlock1, kJedecProgram);
}

void JedecCommands::SectorLockdown(std::uint32_t sector) {
    EraseSetup();
    bus_.Write(sector, Data(kJedecLockdown), JedecForm::Addr32Byte);
}

void JedecCommands::SectorErase(std::uint32_t sector) {
    EraseSetup();
    bus_.Write(sector, Data(kJedecSectorErase), JedecForm::Addr32Word);
}

void JedecCommands::WriteBuffer(std::uint32_t sector, std::uint32_t address, std::span<const std::uint16_t> words) {
    if (words.empty()) return;
    Unlock();
    bus_.Write(sector, Data(kJedecWriteBuffer), JedecForm::Addr32Word);
    bus_.Write(sector, static_cast<std::uint32_t>(words.size() - 1), JedecForm::Addr32Word);
    for (std::size_t i = 0; i < words.size(); ++i)
        bus_.Write(address + static_cast<std::uint32_t>(i), words[i], JedecForm::Addr32Word);
    bus_.Write(sector, Data(kJedecBufferConfirm), JedecForm::Addr32Word);
}

void JedecCommands::ProgramPpb(std::uint32_t sector) {
    Cycle(0, kJedecProgram);
    bus_.Write(sector, 0x00, JedecForm::Addr32Word);
}

void JedecCommands::EraseAllPpb() {
    Cycle(0, kJedecEraseSetup);
    Cycle(0, kJedecSectorErase);
}

void JedecCommands::SetDpb(std::uint32_t sector, bool protect) {
    Cycle(0, kJedecProgram);
    bus_.Write(sector, protect ? 0x00 : 0x01, JedecForm::Addr32Word);
}

void JedecCommands::ExitCommandSet() {
    Cycle(0, kJedecSetExit);
    Cycle(0, 0x00);
}

std::array<std::uint32_t, 4> JedecCommands::ProgramPrefix() const {
    // The engine writes its prefix as words: the command byte goes into both
    // halves, which a byte-wide part ignores above DQ7.
    auto step = [this](std::uint32_t address, std::uint8_t data) { return (address & 0xFFFF) << 16 | data * 0x0101u; };
    return {step(set_.unlock1, kJedecUnlockData1), step(set_.unlock2, kJedecUnlockData2),
            step(set_.unlock1, kJedecProgram), 0};
}

}  // namespace fennick
