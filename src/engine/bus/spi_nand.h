// The command layer of serial (SPI) NAND flash over the multi-line transport
// `spi2`: feature registers, page read into the device's cache and out of it,
// program load and execute, block erase, and the block loop that hands every
// block of the range to the NAND management (ndapi). Page reads use the bus
// engine's page reader, so the layer runs on the byte-wide bus engine only.
//
// Geometry comes from ndapi: a row address is block * pages a block + page.
// Results: 1 success, -1 failure (a time-out, or a failed transfer, which
// stays failed for the rest of the step), 3 an abort during a polled wait.
#pragma once

#include <cstdint>
#include <span>

namespace fennick {

class cSpiNand {
public:
    // Set by SetRdCmd from the bus mode of spi2.
    std::uint8_t RdCmd = 0x03;    // read from cache
    std::uint8_t Dummy = 1;       // dummy bytes after the column
    std::uint8_t LoadCmd = 0x02;  // program load

    void WrCmd(int cmd, int last);
    void WrAddrW(int lines, std::uint32_t address, int last);
    void WrRowAddr(std::uint32_t row, int last);
    void WrColAddr(std::uint32_t column, int last);
    // The feature byte, -1 when the read failed.
    int GetFeature(int feature);
    void SetFeature(int feature, int value);
    void StartHwPoll();
    int WaitReady(std::uint32_t time, int progress);
    int ReadId();
    void SetHwRdParams(int readCmd, int dummy, int mode, int column, int length);
    void RdCache(int column, int length);
    // count pages from first of a block, length bytes each from column on
    // (SpiNandPages); hardware: the engine's page reader. 1 or -1.
    int RdPages(int block, int firstPage, int count, int column, int length, bool hardware);
    // The pages of a block into CmpBuf, iPageSize bytes each. 1 or -1.
    int RdBlock(int block);
    int PgmPage(int block, int page, std::span<const std::uint8_t> data);
    int PgmBlock(int block);
    int EraseBlock(int block);
    void SetRdCmd();
    int SetMode(int mode, int divider);
    int RunBlockLoop(int op);
};

extern cSpiNand spinand;

// The pages the last RdPages read (count * length bytes); empty when it failed.
std::span<const std::uint8_t> SpiNandPages();

int SpiNandPgmBlockCb(int block);
int SpiNandRdBlockCb(int block);
// True when every byte equals the blank value of the operation.
bool IsBlankData(std::span<const std::uint8_t> data);

}  // namespace fennick
