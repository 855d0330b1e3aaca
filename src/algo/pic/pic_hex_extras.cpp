// The areas beside program memory in a PIC hex file: ID words,
// configuration words or bytes, data EEPROM and unit IDs, at the addresses
// of the chip maker's hex convention (byte address = 2 x word address). They
// follow the data records of an Intel hex file.
#include "algo/pic/pic_hex_extras.h"

#include <fmt/format.h>

#include <span>
#include <string>

#include "algo/pic/dspic30f.h"
#include "algo/pic/dspic33f_pic24ka.h"
#include "algo/pic/pic18fx.h"
#include "algo/pic/pic_tables.h"
#include "buffer/algo_file_traits.h"
#include "buffer/device_buffer.h"
#include "buffer/file_out.h"
#include "buffer/hex_records.h"
#include "catalogue/current_device.h"
#include "core/log.h"

namespace fennick {

void SaveHexExtAddr(TextFileOut& out, std::uint32_t address) {
    out.Write(AddHexLineSum(fmt::format(":02000004{:04X}", address >> 16), 1));
}

void SaveHexData(TextFileOut& out, std::uint32_t offset, std::span<const std::uint8_t> bytes) {
    std::string line = fmt::format(":{:02X}{:04X}00", bytes.size(), offset & 0xFFFF);
    for (std::uint8_t b : bytes) line += fmt::format("{:02X}", b);
    out.Write(AddHexLineSum(line, 1));
}

namespace {

// n buffer bytes from a byte address.
std::vector<std::uint8_t> Bytes(std::uint32_t byteAddress, std::uint32_t n) {
    std::vector<std::uint8_t> v;
    for (std::uint32_t i = 0; i < n; ++i) v.push_back(GetBufByte(byteAddress + i));
    return v;
}

void Record(TextFileOut& out, std::uint32_t byteAddress, std::uint32_t n) {
    SaveHexData(out, byteAddress, Bytes(byteAddress, n));
}

// Records of 16 bytes over a run of buffer bytes.
void Records(TextFileOut& out, std::uint32_t byteAddress, std::uint32_t n) {
    for (std::uint32_t done = 0; done < n; done += 16) Record(out, byteAddress + done, std::min(16u, n - done));
}

bool Finish(TextFileOut& out) {
    SetBufPage(0);
    return !out.Failed();
}

}  // namespace

bool SaveHexPIC16C5x_110(TextFileOut& out) {
    Record(out, 2 * ChipEnd + 2, 8);
    Record(out, 0x1FFE, 2);
    return Finish(out);
}

bool SaveHexPIC12C5xx_114(TextFileOut& out) {
    const auto row = Pic12C5xxRowOf(SubAlgo);
    if (!row) return false;
    Record(out, 2u * row->idAddr, 8);
    Record(out, 2u * row->cfgAddr, 2);
    return Finish(out);
}

// The assembler keeps a baseline part's configuration word at FFFh; rows with
// another place take it from there when a file is loaded. The ID words lie at
// the row's address in both.
std::vector<HexLoadPlace> HexLoadPlacesPIC12C5xx_114(const FileDevice& dev) {
    constexpr std::uint32_t kMakersCfgAddr = 0xFFF;
    if (dev.subAlgo >= Pic12C5xxTbl.size()) return {};
    const Pic12C5xxRow& row = Pic12C5xxTbl[dev.subAlgo];
    if (row.cfgAddr == kMakersCfgAddr) return {};
    return {HexLoadPlace{2 * kMakersCfgAddr, 2u * row.cfgAddr, 2}};
}

bool SaveHexPIC16_2000(TextFileOut& out) {
    Record(out, 0x4000, 8);
    Record(out, 0x400E, 2);
    // Configuration word 2, where the part has one (the PIC16F8x kind: where
    // its layout row names it).
    const auto row = CurDev.Algo == 403 ? PicCfgLayoutRow(SubAlgo1) : std::nullopt;
    if (CurDev.Algo == 395 || CurDev.Algo == 460 || CurDev.Algo == 463 || (row && row->addr2 == 0x2008))
        Record(out, 0x4010, 2);
    return Finish(out);
}

bool SaveHexPIC17_113(TextFileOut& out) {
    out.Write(AddHexLineSum(":020000021000", 1));
    const auto b = Bytes(0x1FC00, 2);
    SaveHexData(out, 0xFC00, b);
    return Finish(out);
}

bool SaveHexPIC18C_335(TextFileOut& out) {
    out.Write(AddHexLineSum(":020000040030", 1));
    SaveHexData(out, 0, Bytes(0x300000, 7));
    return Finish(out);
}

bool SaveHexPIC18F_350(TextFileOut& out) {
    SaveHexExtAddr(out, 0x200000);
    SaveHexData(out, 0, Bytes(0x200000, 8));
    SaveHexExtAddr(out, 0x300000);
    SaveHexData(out, 0, Bytes(0x300000, 14));
    SaveHexExtAddr(out, 0xF00000);
    const int nibble = SubAlgo1 & 0xF;
    const std::uint32_t n = nibble == 0 ? 256 : nibble == 1 ? 1024 : 0;
    Records(out, 0xF00000, n);
    return Finish(out);
}

bool SaveHexPIC18FxxJ_451(TextFileOut& out) {
    const std::uint32_t p = SubAlgo1 == 1 ? 32760 : 16376;
    SaveHexExtAddr(out, p);
    Record(out, p, 8);
    return Finish(out);
}

bool SaveHexPIC16F193x_470(TextFileOut& out) {
    SaveHexExtAddr(out, 0x10000);
    SaveHexData(out, 0, Bytes(0x10000, 18));
    SaveHexExtAddr(out, 0x1E000);
    if (SubAlgo == 0) Records(out, 0x1E000, 512);
    return Finish(out);
}

// Data EEPROM and unit IDs are saved whether or not the device operations
// include them; a part without data EEPROM keeps only its address record.
bool SaveHexDsPIC30F_450(TextFileOut& out) {
    if (const auto ee = DsPic30FEeprom(SubAlgo)) {
        const std::uint32_t at = 2 * ee->base;
        SetBufPage(at);
        SaveHexExtAddr(out, at);
        Records(out, at, 2 * ee->bytes);
    }
    SetBufPage(kPic30FUnitIdBuf);
    SaveHexExtAddr(out, kPic30FUnitIdBuf);
    Records(out, kPic30FUnitIdBuf, kPic30FUnitIdBytes);
    SetBufPage(kPic30FCfgBuf);
    SaveHexExtAddr(out, kPic30FCfgBuf);
    Record(out, kPic30FCfgBuf, 16);
    Record(out, kPic30FCfgBuf + 16, 12);
    return Finish(out);
}

// The data EEPROM (1 KB of buffer, two bytes a word of it unused) and the
// nine configuration registers, 4 bytes each.
bool SaveHexPIC24FxxKA_471(TextFileOut& out) {
    SetBufPage(kPic24KaEepromBuf);
    SaveHexExtAddr(out, kPic24KaEepromBuf);
    Records(out, kPic24KaEepromBuf, 4 * kPic24KaEepromWords);
    SetBufPage(kPic24KaCfgBuf);
    SaveHexExtAddr(out, kPic24KaCfgBuf);
    Records(out, kPic24KaCfgBuf, 36);
    return Finish(out);
}

void InstallPicHexExtras() {
    auto hook = [](bool (*w)(TextFileOut&)) { return [w](TextFileOut& out, const FileDevice&) { return w(out); }; };
    FileTraitsSlot(110).hexHook = hook(SaveHexPIC16C5x_110);
    FileTraitsSlot(404).hexHook = hook(SaveHexPIC16C5x_110);
    FileTraitsSlot(114).hexHook = hook(SaveHexPIC12C5xx_114);
    FileTraitsSlot(114).hexLoadPlaces = HexLoadPlacesPIC12C5xx_114;
    for (std::uint32_t a : {111u, 112u, 121u, 336u, 395u, 403u, 460u, 463u})
        FileTraitsSlot(a).hexHook = hook(SaveHexPIC16_2000);
    FileTraitsSlot(113).hexHook = hook(SaveHexPIC17_113);
    FileTraitsSlot(335).hexHook = hook(SaveHexPIC18C_335);
    FileTraitsSlot(350).hexHook = hook(SaveHexPIC18F_350);
    FileTraitsSlot(451).hexHook = hook(SaveHexPIC18FxxJ_451);
    FileTraitsSlot(470).hexHook = hook(SaveHexPIC16F193x_470);
    FileTraitsSlot(450).hexHook = hook(SaveHexDsPIC30F_450);
    FileTraitsSlot(471).hexHook = hook(SaveHexPIC24FxxKA_471);
    FileTraitsSlot(485).hexHook = hook(SaveIntelHexPic18Fx);
}

}  // namespace fennick
