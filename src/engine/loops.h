// The range walker under every read, verify, blank-check and program loop.
// A family says how to reach one cell (or one page of cells); the walker
// steps the device address from first to last, keeps the buffer position Cur
// in step (split lane, buffer start, buffer pages switched exactly when the
// next cell needs the next page, byte swap for 16-bit cells), runs the data
// step, shows progress, stops on an abort, and after a program or erase loop
// asks the programmer's polling status once more. On the queued models reads
// are issued in batches and decoded afterwards, exactly the cells issued.
//
// Results are those of an operation step: 1 done, -1 failed (OpState.CurAddr
// and Cur on the failing cell), 3 stopped by the user.
#pragma once

#include <cstdint>
#include <functional>
#include <span>

namespace fennick {

class PinSampler;

// Device addresses, both ends included.
struct AddrRange {
    std::uint32_t first = 0;
    std::uint32_t last = 0;
};
// ChipStart..ChipEnd.
AddrRange DeviceRange();

// Reading one cell. Issue drives the chip for the cell at the address (it may
// be called several times before the values come back on the queued models);
// Value gives the value of the next issued cell, in issue order. When Value
// is empty the value is OpState.read_d as Issue left it (direct models) or
// USB_Func.ReadFunc (queued models). When a sampler is given it is collected
// at the end of every batch instead of running the queue directly.
struct CellReader {
    int width = 8;                                   // 8, 16 or 32 bits a cell
    std::uint32_t addrStep = 1;                      // device addresses between cells
    // Called before the first cell and before every cell whose address is a
    // multiple of addrBlock (0: the first cell only), so that a range that
    // starts inside a bank still sets the whole address.
    std::function<void(std::uint32_t addr)> SetAddress;
    std::uint32_t addrBlock = 0;
    std::function<int(std::uint32_t addr)> Issue;    // 1, or -1 to fail the cell
    std::function<std::uint32_t()> Value;
    PinSampler* samples = nullptr;
    int batch = 0;                                   // queued cells a batch; 0: USB_Func.VfyPage
};

// Blank check (0), read (2), verify (3), compare (4) or the check after
// security (6) of every cell of the range.
int WalkRead(AddrRange range, const CellReader& reader, int type);

// Programming one cell (pageCells 1) or the cells of one device page. Cell
// gets the device address with OpState.pgm_d set to the buffer value (16-bit
// cells byte-swapped when the byte-swap option is on); Page gets the first
// address and the buffer values of the page's cells inside the range. Pages
// are split at multiples of pageCells, so no cell outside the range is sent.
// A failing Page may point CurAddr and Cur at the failing cell; otherwise
// they name the page's first cell.
struct CellWriter {
    int width = 8;
    int pageCells = 1;
    std::uint32_t addrStep = 1;
    std::function<void(std::uint32_t addr)> SetAddress;  // as CellReader
    std::uint32_t addrBlock = 0;
    std::function<int(std::uint32_t addr)> Cell;
    std::function<int(std::uint32_t addr, std::span<const std::uint32_t> values)> Page;
    bool skipBlank = false;  // cells equal to the blank value are not sent (Cell form)
};
int WalkProgram(AddrRange range, const CellWriter& writer);

// A walk that touches no buffer (erase by sector, address-only work): the
// routine for every step addresses from first, then the closing polling check.
int WalkAddresses(AddrRange range, std::uint32_t step, const std::function<int(std::uint32_t addr)>& routine);

// The progress, abort and polling step of the page loops at one address: 1
// between multiples of AddrMod (a 0 counts as 1); at a multiple the progress,
// 3 on a confirmed abort, and while programming or erasing a device with
// polling mode 7 or 17 the programmer's polling status (-1 on an error).
int AddrModCheck(std::uint32_t addr);
// The polling status once more after the last page of a program or erase
// loop, while programming or erasing; also sends what is still queued.
// 1, or -1 with "Polling Error!" in the debug trace.
int FinalPollingCheck(std::uint32_t lastAddr);
// A pending ESC asks "Abort?" (3 on Yes); otherwise the percentage, capped at
// 95, and 1.
int ProgressAbort95(int percent);

// Cells of the running page step: a page routine of the named page loops
// programs or reads this many from CurAddr (the last page of a range may be
// short, and a range that starts inside a page begins with a short one).
// Outside the page loops: the page size OpState.Page (pg.Page when 0).
int CurPageCells();

// Makes room for at least n bytes in the compare buffer of block reads
// (CmpBuf, buffer/device_buffer.h: bytes as read back from the chip).
void ReserveCmpBuf(std::size_t n);

// ---- Loops by name, on top of the walker ----

// Per-cell read loops: read(addr-less) leaves the value in read_d on the direct
// models and queues the read on the queued ones (USB_Func.ReadFunc decodes).
int RdLoop8(std::uint32_t start, std::uint32_t end, const std::function<int()>& read, int type);
int RdLoop8Ofs(std::uint32_t start, std::uint32_t end, const std::function<int()>& read, int type,
               std::uint32_t progressOffset);
int RdLoop16(std::uint32_t start, std::uint32_t end, const std::function<int()>& read, int type);
// Block reads: block fills CmpBuf with the bytes of VfyPage addresses from
// CurAddr (at most the range's end).
int RdLoop8Blk(std::uint32_t start, std::uint32_t end, const std::function<int()>& block, int type);
// Only cells that select accepts are read and checked; after runs after each
// address when given.
int RdLoop8Skip(std::uint32_t start, std::uint32_t end, const std::function<int()>& read,
                const std::function<int()>& after, const std::function<int(std::uint32_t)>& select, int type);

// Per-cell program loops: cell programs OpState.pgm_d at OpState.CurAddr.
int PgmLoop8(std::uint32_t start, std::uint32_t end, const std::function<int()>& cell);
int PgmLoop16(std::uint32_t start, std::uint32_t end, const std::function<int()>& cell);
// Page program loops: page programs USB_Func.PgmPage cells from CurAddr, the
// buffer values from Cur (stepping BuffInc).
int PgmLoop8Page(std::uint32_t start, std::uint32_t end, const std::function<int()>& page);
int PgmLoop16Page(std::uint32_t start, std::uint32_t end, const std::function<int()>& page);

// Page loops of the register engine over ChipStart..ChipEnd, OpState Page
// cells a step (pg.Page; 0 counts as 1).
int RdLoopChunk8(const std::function<int()>& page, int type);
int RdLoopChunk16(const std::function<int()>& page, int type);
int RdLoopRom8(int type);
int RdLoopRom16(int type, std::uint32_t start, std::uint32_t end);
int RdLoopRom16Hi(int type, std::uint32_t start, std::uint32_t end);
int RdLoopRom16All(int type);
int RdLoopRom16Fn(int type, const std::function<void(std::uint32_t addr)>& setup);
// The same over start..end only.
int RdLoopRom16Fn(int type, std::uint32_t start, std::uint32_t end, const std::function<void(std::uint32_t addr)>& setup);
int PgmLoopRetry8(const std::function<int()>& page, int type, int tries);
// A failing step routine may point OpState.CurAddr and Cur at an earlier cell
// of the range that it found failing (a periodic check of the programmer's
// status); otherwise the failure names the step's own cell.
int PgmLoopByte(const std::function<int()>& cell);
int PgmLoopChunk(const std::function<int()>& page);
int PgmLoopChunkBs(const std::function<int()>& page);
int PgmLoopWord(const std::function<int()>& cell, std::uint32_t start, std::uint32_t end);
int PgmLoopWordAll(const std::function<int()>& cell);
int PgmLoopChunk16(const std::function<int()>& page);
int PgmLoopChunk16Hi(const std::function<int()>& page);
int AddrLoopChunk(const std::function<int()>& routine);
// The same two loops stepping by the device's blocks: cells gives the cells of
// the block that holds an address (each block on a multiple of its size), so
// that every step ends at a block's end.
using BlockCells = std::function<std::uint32_t(std::uint32_t addr)>;
int PgmLoopChunk16(const BlockCells& cells, const std::function<int()>& page);
int AddrLoopChunk(const BlockCells& cells, const std::function<int()>& routine);

// Compares the cells of the page step in CmpBuf with the buffer from Cur;
// 1 or -1. Cur stays on the page's first cell either way (the loop moves it
// past the page), so that a retry sends the same data.
int ChkRdChunk8(int type);
// True when the Page buffer cells from Cur (stepping BuffInc) are all blank;
// pgm_d holds the last one looked at.
bool IsBufBlankChunk8();
// The buffer value of the page step's cell k (16-bit cells after the
// byte-swap option).
std::uint32_t PageCell(int width, int k);
bool IsBufBlankChunk16();

// Sectors of (size in KB, count) pairs, ended by a count of 0; n 0 walks them
// all. routine gets each sector's start address.
struct SectorPair {
    std::uint32_t sizeKb = 0;
    std::uint32_t count = 0;
};
int ForEachSector(std::span<const SectorPair> pairs, int n, const std::function<int(std::uint32_t addr)>& routine,
                  bool progress);

// Fuse loops of row-and-column devices (end bounds exclusive). cell: row,
// column, value, mode, running index; check: row, column, value, mode.
using FuseCell = std::function<int(int row, int col, int value, int mode, int index)>;
using FuseCheck = std::function<int(int row, int col, int value, int mode)>;
using FuseCell1 = std::function<int(int row, int col, int user)>;
int PldRowColLoopPgm(int row0, int rowEnd, int col0, int colEnd, const FuseCell& cell, const FuseCheck& check,
                     int value, int mode, int verify);
int PldRowLoopPgm(int row0, int rowEnd, int fixedCol, const FuseCell& cell, const FuseCheck& check, int value,
                  int mode, int verify);
int PldRowColLoop(int row0, int rowEnd, int col0, int colEnd, const FuseCell& cell, const FuseCheck& check,
                  int value, int user);
int PldRowLoop(int row0, int rowEnd, int col, const FuseCell& cell, const FuseCheck& check, int value, int user);
int PldColLoop(int row, int col0, int colEnd, const FuseCell& cell, const FuseCheck& check, int value, int user);
int PldRowColLoop1(int row0, int rowEnd, int col0, int colEnd, const FuseCell1& cell, int user);
int PldRowLoop1(int row0, int rowEnd, int col, const FuseCell1& cell, int user);
int PldColLoop1(int row, int col0, int colEnd, const FuseCell1& cell, int user);
int PldProgress(int n);

// Read-back helpers of families that queue their own reads: on the queued
// models run the queue and take one value into read_d (or len bytes into
// CmpBuf); on the direct models 1 at once.
int UsbRdData(const std::function<std::uint32_t()>& read);
int UsbRdBlock(const std::function<std::uint32_t()>& read, int len);

}  // namespace fennick
