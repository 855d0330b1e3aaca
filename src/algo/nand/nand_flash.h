// The command and block layer of parallel NAND flash on the USB programmers:
// geometry, command/address/data cycles through the programmer's registers,
// block reads through the device-memory stream, page programming, block
// erase, the identifier and the bad-block scan. With the bus engine (models
// 8 and 9) pins get engine functions and the engine reads pages and polls
// R/B# by itself; without it the logic addresses the socket through a fixed
// socket scheme (register 14) and reads whole blocks with its block reader.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace fennick {

// One geometry row: page bytes, spare bytes, pages a block, blocks, and the
// address cycles (low byte) with the mask of the last row cycle (second byte).
struct NandGeomRow {
    int page = 0, spare = 0, pages = 0, blocks = 0, cycles = 0;
    int AddrSize() const { return cycles & 0xFF; }
    int AddrMask() const { return (cycles >> 8) & 0xFF; }
    bool Valid() const { return page > 0 && pages > 0 && blocks > 0; }
};

inline constexpr int kNandGeomRows = 82;
// The row of a sub-algorithm; an all-zero row for one past the table.
NandGeomRow NandGeomOf(int subAlgo);

// Slots of the pin map.
enum NandLine : int {
    kNdIo0 = 0,
    kNdCe = 16,
    kNdRe,
    kNdWe,
    kNdAle,
    kNdCle,
    kNdWp,
    kNdRb,
    kNdVcc,
    kNdVss,
    kNdExtra,
    kNdDiscard,
    kNdSlots
};
inline constexpr std::uint8_t kNdNoPin = 255;

class cNandFlash {
public:
    std::array<std::uint8_t, kNdSlots> PinMap{};
    int TimeRead = 0, TimePgm = 0, TimeErase = 0;
    int Page = 0, Spare = 0, Block = 0, NoBlock = 0;
    int AddrSize = 0, AddrMask = 0;
    int SoBlock = 0, PageSpare = 0, PageLen = 0;
    int BigPage = 0, BlkAddrShift = 0, SchAddrBit = 0, SchMfgBit = 0;
    std::vector<std::uint8_t> BadTbl;
    int BadCnt = 0;
    std::vector<std::uint16_t> BlockBuf;  // one block as read, a unit an entry
    std::vector<std::uint16_t> PageBuf;   // one page and its spare

    // Copies the row and derives the sizes; allocates the buffers and a clear
    // bad-block table. False for a row without a geometry (nothing allocated).
    bool SetGeometry(const NandGeomRow& row, bool dataOnly);
    // Pin map of the package or adapter; -1 ("Wrong pin info") when there is
    // none. Called before any supply is switched.
    int SetPinMap();
    // Power-up and reset for an operation type; -1 before any supply when
    // the socket has no pin map (bus engine) or no scheme (scheme path).
    int Init(int opType);
    void PowerDown();
    // IdRd, IdRd2; -1 when the read-back failed.
    int ReadId();
    int ScanBadBlocks(int limit, bool verbose);
    int CheckBadBlock(int block) const;
    int NextGoodBlock(int first) const;
    int VfyBlock(int block, int opType);
    int PgmBlock(int block);
    int PgmPage(int block, int page, int units);
    int EraseBlock(int block);
    bool IsBad(int block) const { return block >= 0 && block < NoBlock && BadTbl[static_cast<std::size_t>(block)]; }
    bool Wide() const;
    // Bytes one block takes in the buffer.
    std::uint32_t BlockBufBytes() const;
    void Clear();

    // Cycles (public for the tests of the address layout).
    void WrCmd(int command);
    // The address cycles of a byte address as computed by AddressOf; mode 5
    // sends the row cycles only.
    std::vector<std::uint8_t> AddressCycles(std::uint64_t a, int mode) const;
    std::uint64_t AddressOf(int block, int page) const;

private:
    void SetCtrl(int value);
    void WrAddr(std::uint64_t a, int mode);
    void WrData(std::uint16_t unit);
    void WaitReady();
    void SetPinFunc(int pin, int function);
    int RdData(int words, std::span<std::uint16_t> out);
    int RdBlockEngine(int block);
    int RdBlockScheme(int block);
    int RdMarkPages(int firstBlock, int count, int pagesPerBlock);
    bool IsBadMark(std::span<const std::uint16_t> page) const;
    bool FileMarkOk(std::span<const std::uint16_t> page) const;
    bool engine_ = false;
    std::vector<std::uint16_t> marks_;
};

extern cNandFlash nandf;

}  // namespace fennick
