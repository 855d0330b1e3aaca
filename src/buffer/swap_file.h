// The swap file behind the device buffer: 64 KB pages at offset page * 65,536,
// read and written with 64-bit offsets. Whole-image work (copy from and to a
// file, fill, random fill, sum) runs here in 64 KB chunks through one block,
// with progress, so that an image of any size costs only that block.
//
// Every transfer except the window's own reads and writes first lets the
// buffer write its window back, and a transfer that writes tells the buffer
// which range changed, so the window and the file always show one image.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace fennick {

enum class SwapMode {
    Create,     // created empty, any old content discarded
    ReadWrite,  // read and write; no other instance may open it for writing
    ReadOnly,   // read only, nothing denied (gang children)
};

class CSwapFile {
public:
    CSwapFile(const std::string& path, SwapMode mode);
    ~CSwapFile();
    CSwapFile(const CSwapFile&) = delete;
    CSwapFile& operator=(const CSwapFile&) = delete;

    // The open file, or -1 when it could not be opened (Stream of the record).
    int Stream = -1;
    std::function<void(int percent)> OnProgress;
    std::uint32_t XferTotal = 0;
    std::uint8_t LastPercent = 0;
    // What went wrong in the last failed call ("<file>: <cause>").
    std::string LastError;
    // True when that failure was a file that could not be opened or created.
    bool OpenFailed = false;

    // Called before a transfer reads or writes the file (write the window
    // back; false when that failed) and after one wrote a range.
    std::function<bool()> BeforeAccess;
    std::function<void(std::uint64_t address, std::uint64_t count)> AfterWrite;

    bool IsOpen() const { return Stream >= 0; }
    void SetProgressFunc(std::function<void(int percent)> callback) { OnProgress = std::move(callback); }

    // 1, or -1 when there is no stream or the transfer failed. A read past the
    // end of the file reads the missing bytes as zero.
    int ReadAt(std::uint8_t* memory, std::uint64_t address, std::uint32_t count);
    int WriteAt(const std::uint8_t* memory, std::uint64_t address, std::uint32_t count);
    // The same without the window hooks: the window's own page moves.
    int RawReadAt(std::uint8_t* memory, std::uint64_t address, std::uint32_t count);
    int RawWriteAt(const std::uint8_t* memory, std::uint64_t address, std::uint32_t count);

    // Reports progress before a chunk; returns the next chunk size.
    std::uint32_t Progress(std::uint64_t remaining, std::uint32_t chunk);

    // Copies the file from fileOffset to its end into the swap file at address;
    // the number of bytes copied (0 when the file cannot be opened; short when
    // a read or write failed, with LastError set).
    std::uint64_t CopyFromFile(std::uint64_t fileOffset, std::uint64_t address, const std::string& fileName);
    // Writes count bytes from address to a new file, beside its target and
    // renamed into place when complete: 1, or -1 (the old file is untouched).
    int CopyToFile(std::uint64_t address, std::uint64_t count, const std::string& fileName);
    int Fill(std::uint64_t address, std::uint64_t count, std::uint8_t value);
    int FillRandom(std::uint64_t address, std::uint64_t count);
    // Byte sum of count bytes from address (32-bit, wrapping).
    std::uint32_t Sum(std::uint64_t address, std::uint64_t count);
    // Result of the last Sum: 1, or -1 when a read failed.
    int SumResult = 1;

    // Size of the file in bytes (0 without a stream).
    std::uint64_t Size() const;

private:
    bool Before();
    void SetIoError(const std::string& what, int err);
    void StartTransfer(std::uint64_t count);

    std::string path_;
    std::vector<std::uint8_t> block_;  // the one 65,537-byte transfer block
};

// The program's swap file (none before AllocBuffers and after FreeBuffers).
extern CSwapFile* SwapFile;
// Its path: SwapFileFolder() joined with "FQSWAP00.$$$".
extern std::string SwapFileName;
inline constexpr const char* kSwapFileBaseName = "FQSWAP00.$$$";

}  // namespace fennick
