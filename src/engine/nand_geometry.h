// NAND management shared by the serial and the parallel NAND families: page
// and block geometry, the bad-block table read from the chip's marks, what
// to do with a bad block (take it, skip it, or replace it from a reserved
// area), the loop over the selected blocks, and a verify that tolerates a
// number of bit errors per ECC frame. The user's choices are the NAND fields
// of the settings record (svNd_*).
//
// A family sets the geometry, calls InitPageSize, reads the marks with
// ReadBB when its policy needs them, then runs BlockLoop. Results: 1 done, -1
// failed (logged), 3 stopped by the user.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

namespace fennick {

// Bad-block policies of svNd_Algorithm.
inline constexpr int kNdAlgoAllData = 0;
inline constexpr int kNdAlgoSkip = 1;
inline constexpr int kNdAlgoReplace = 2;

class cNandApi {
public:
    // One byte per block: 1 bad (marked invalid), 0 good. Sized by SetGeometry.
    std::vector<std::uint8_t> BadTbl;
    int iPage = 0;       // data bytes a page
    int iSpare = 0;      // spare bytes a page
    int iBlock = 0;      // pages a block
    int iNoBlock = 0;    // blocks a device
    int iPageSpare = 0;  // iPage + iSpare
    int iPageSize = 0;   // bytes moved a page: iPageSpare with the spare area, else iPage
    int BadCount = 0;
    int ErrBitTotal = 0;
    std::uint32_t ReplaceCount = 0;

    void SetGeometry(int page, int spare, int pagesPerBlock, int blocks);
    // A device row: data bytes a page, spare bytes a page, pages a block, blocks.
    void SetGeometry(const std::array<int, 4>& row) { SetGeometry(row[0], row[1], row[2], row[3]); }
    void SetDefaultOption();
    // Sets iPageSize and logs the geometry; with the spare area the bad-block
    // marks in the buffer are checked (fix: set to 0xFF, so that programming
    // never writes a mark taken from a data file).
    void InitPageSize(int fix = 1);
    int TestCheckFileBB(int fix);
    // The marks of one block: byte 0 from the first page, byte 8 from the second.
    bool IsBadMark(std::span<const std::uint8_t> marks) const;

    // Reads 16 mark bytes of a block (first page at 0, second at 8) from the
    // given column; null when the read failed.
    using MarkReader = std::function<const std::uint8_t*(int block, int column, int count)>;
    int ReadBB(const MarkReader& reader, int op);

    int GoodBlockLoop(const std::function<int(int block)>& routine);
    // First good block at or after from, -1 when the search reaches end
    // (end itself is never returned).
    int NextGoodBlock(int from, int end) const;
    // The block to use for a block, -1 to skip it, -2 when no replacement is left.
    int CheckAlgorithm(int block, int op);

    // The bytes of one page of CmpBuf through the data step, with the bit
    // tolerance of the ECC frames.
    int VfyPageEcc(int page, int op);
    // reader(block) reads the block's pages into CmpBuf.
    int VfyBlock(const std::function<int(int block)>& reader, int block, int op);
    // Program (op 1): callback(block) programs a block from the buffer; other
    // ops: callback reads a block and every page is verified. The caller sets
    // CurAddr and Cur to the first block of the range.
    int BlockLoop(const std::function<int(int block)>& callback, int op);

    std::uint32_t BlockBytes() const;
    // Blocks of the settings' block range that the skip policy steps over
    // (0 under the other policies).
    int SkippedInRange() const;
    // After a block loop of the settings' range that began at buffer address
    // start: the data meant for the blocks that the skipped ones pushed past
    // the range were neither written nor compared, so they must be blank.
    // 1, or -1 (logged with what: "programmed", "verified").
    int CheckSkippedTail(std::uint64_t start, const char* what) const;
    // Back to the state after start-up (tests).
    void Clear();

private:
    std::uint8_t GoodMark() const;
    int lastReplacement_ = -1;  // block handed out last in the running loop
};

extern cNandApi ndapi;

// ---- The block walker of the parallel NAND families ---------------------------
// Bad-block methods: skip a bad block (its data take no room in the buffer),
// replace it by the next good block of a reservoir, or take every block as it
// is (physical read).
enum class NandPolicy { Skip, Reservoir, Physical };

struct NandWalk {
    int first = 0, last = -1;  // block range, both included
    NandPolicy policy = NandPolicy::Skip;
    int reservoirNext = 0;       // first candidate of the reservoir
    std::uint32_t addrStep = 0;  // CurAddr step a block (progress and reports)
    std::function<bool(int block)> isBad;
    std::function<int(int from)> nextGood;  // -1 when no good block is left
    // The family's texts: a skipped block (with the block), a replacement
    // (block, replacement), both to the debug trace.
    std::function<void(int block)> onSkip;
    const char* replaceText = "Replace Block #%d to #%d.";
};

// Runs work(block) on each block of the range under the method; returns the
// first result that is not 1 (3: abort at the progress point), -1 when the
// reservoir has no good block left, else 1. Counts the skipped blocks.
int WalkNandBlocks(NandWalk& walk, const std::function<int(int block)>& work, int* skipped = nullptr);

// Skipped bad blocks push the tail of an image past the block range. The
// first buffer address in [from, to) that is not blank (0xFF), or -1: data
// there were never written to the chip nor compared with it.
std::int64_t NandDroppedData(std::uint64_t from, std::uint64_t to);

// The bad-block list in the main log: one line a bad block (block, address of
// its first byte), then the count line.
struct NandBadListTexts {
    const char* line = " Bad block found! Block No.:%d Address:%X";
    const char* count = " Bad block count :%d";
};
void LogNandBadBlocks(std::span<const std::uint8_t> badTbl, std::uint32_t blockBytes, int count,
                      const NandBadListTexts& texts = {});

// Set bits among bits 0 .. n - 1.
int CountBits(std::uint32_t value, int n);
// Index of the highest set bit (0 for 0 and 1).
int BitIndex(std::uint32_t value);

}  // namespace fennick
