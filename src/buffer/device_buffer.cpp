#include "buffer/device_buffer.h"

#include "buffer/algo_file_traits.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstring>
#include <random>

#include "buffer/buffer_texts.h"
#include "buffer/swap_file.h"
#include "core/frontend.h"
#include "core/log.h"
#include "core/messages.h"
#include "core/program_state.h"
#include "core/progress.h"
#include "core/sv_record.h"
#include "platform/file_io.h"

namespace fennick {

namespace {

// The window and a copy of what the swap file holds under it: a page move
// writes the window back only when the two differ, so selecting the page in
// the window, or leaving one that was only read, costs no I/O.
alignas(8) std::array<std::uint8_t, kBufWindowSize + 8> gWindow;
std::array<std::uint8_t, kBufWindowSize> gStored;

std::unique_ptr<CSwapFile> gSwap;
bool gReadOnly = false;   // gang child: the parent's file, never written
timespec gLoadedStamp{};  // gang child: the file's change time when the window was read
std::mt19937 gRandom;

constexpr std::uint64_t PageOffset(int page) { return static_cast<std::uint64_t>(page) * kBufPageSize; }

void ReportSwapError() {
    std::string cause = gSwap ? gSwap->LastError : std::string();
    LogPrintfRed("%s %s", MsgText(buffer_texts::kMsgCannotCreateSwap), cause);
}

void ShowBox(const std::string& text) { Ui().ShowMessage(text, AppTitle, BoxIcon::Error); }

// A failed transfer of a load or save: a file that cannot be opened or
// created, or the cause (a full disk, say) with the file it concerns.
void ShowTransferError() {
    const std::string& cause = SwapFile->LastError;
    if (SwapFile->OpenFailed)
        ShowBox(fmt::sprintf("%s\n%s", MsgText(buffer_texts::kMsgUnableToOpen), cause));
    else
        ShowBox(cause);
}

void FillWindowBlank() {
    std::fill_n(gWindow.begin(), kBufWindowSize, DefaultBufValue);
    std::copy_n(gWindow.begin(), kBufWindowSize, gStored.begin());
}

timespec FileStamp() {
    struct stat st {};
    if (!gSwap || ::fstat(gSwap->Stream, &st) != 0) return {};
    return st.st_mtim;
}

bool StampChanged() {
    timespec now = FileStamp();
    return now.tv_sec != gLoadedStamp.tv_sec || now.tv_nsec != gLoadedStamp.tv_nsec;
}

// The pages of an image whose swap file has size bytes (at least one).
int PagesIn(std::uint64_t size) {
    return std::max(1, static_cast<int>(std::min<std::uint64_t>(size / kBufPageSize, kBufMaxPages)));
}

// Reads the window of page from the file; bytes the file does not hold read
// as blank (a gang child's view past the parent's pages).
bool LoadWindow(int page) {
    if (!gSwap || !gSwap->IsOpen()) return false;
    std::uint64_t offset = PageOffset(page);
    std::uint64_t size = gSwap->Size();
    std::uint32_t have =
        offset >= size ? 0 : static_cast<std::uint32_t>(std::min<std::uint64_t>(size - offset, kBufWindowSize));
    if (gReadOnly) {
        // A gang child lives across runs: its page count follows the parent's
        // image, so pages the parent added since are read, not shown blank.
        BufPageCnt = PagesIn(size);
        if (page >= BufPageCnt) have = 0;
        gLoadedStamp = FileStamp();
    }
    if (have > 0 && gSwap->RawReadAt(gWindow.data(), offset, have) != 1) {
        // The window keeps what it showed; it equalled the file before the read.
        std::copy_n(gStored.begin(), kBufWindowSize, gWindow.begin());
        return false;
    }
    std::fill(gWindow.begin() + have, gWindow.begin() + kBufWindowSize, DefaultBufValue);
    std::copy_n(gWindow.begin(), kBufWindowSize, gStored.begin());
    BufPage = page;
    return true;
}

bool WindowChanged() { return std::memcmp(gWindow.data(), gStored.data(), kBufWindowSize) != 0; }

bool WriteBack() {
    if (gReadOnly || !WindowChanged()) return true;
    if (!gSwap || gSwap->RawWriteAt(gWindow.data(), PageOffset(BufPage), kBufWindowSize) != 1) return false;
    std::copy_n(gWindow.begin(), kBufWindowSize, gStored.begin());
    return true;
}

// Adds pages until there are count. The file holds the image up to the
// overhang of the last page: the first 16 KB of the first page added may
// already carry data written through that overhang, and are kept; the rest
// of each new page, and its own overhang, are blank.
bool GrowTo(int count) {
    if (gReadOnly || count <= BufPageCnt) return true;
    if (!gSwap) return false;
    std::vector<std::uint8_t> block(kBufPageSize, DefaultBufValue);
    for (int page = BufPageCnt; page < count; ++page) {
        if (gSwap->RawWriteAt(block.data(), PageOffset(page) + kBufOverhang, kBufPageSize) != 1) return false;
        BufPageCnt = page + 1;
    }
    return true;
}

// Whole-image work needs the swap file (start-up opens it).
bool HaveSwap() {
    if (gSwap && gSwap->IsOpen()) return true;
    LogPrintfRed("-%s", MsgText(buffer_texts::kMsgCannotCreateSwap));
    return false;
}

bool AddressOk(std::uint64_t address) {
    if (address < kBufAddressLimit) return true;
    LogPrintfRed("Buffer address %Xh is beyond the 2 GB buffer.", static_cast<unsigned long long>(address));
    return false;
}

// The window's part in the swap file's transfers: written back before, read
// again after a transfer that wrote over it.
bool SyncBeforeAccess() { return WriteBack(); }

void SyncAfterWrite(std::uint64_t address, std::uint64_t count) {
    std::uint64_t start = PageOffset(BufPage);
    if (address < start + kBufWindowSize && address + count > start) LoadWindow(BufPage);
}

// The size of a regular file that can be opened for reading.
std::optional<std::uint64_t> ReadableFileSize(const std::string& path) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    struct stat st {};
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    ::close(fd);
    if (!ok) return std::nullopt;
    return static_cast<std::uint64_t>(st.st_size);
}

std::string Grouped(std::uint64_t n) {
    std::string digits = std::to_string(n);
    std::string out;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
        out += digits[i];
    }
    return out;
}

// Areas that some algorithms keep after the main array, saved with it.
std::uint32_t SaveTail() {
    return BufHooks().CurrentDevice ? BinarySaveLength(BufHooks().CurrentDevice()) : 0;
}

}  // namespace

std::uint8_t* Buffer8 = gWindow.data();
std::uint16_t* Buffer16 = reinterpret_cast<std::uint16_t*>(gWindow.data());
std::uint32_t* Buffer32 = reinterpret_cast<std::uint32_t*>(gWindow.data());

std::vector<std::uint8_t> CmpBuf(kCmpBufSize);

int BufPage = 0;
int BufPageCnt = 1;
std::uint32_t BufLastAddr = 0;

std::uint32_t ChipStart = 0, ChipEnd = 0, BufStart = 0, BufEnd = 0;
std::uint32_t LoadFileOffset = 0, LoadBufStart = 0, SaveBufStart = 0, SaveBufEnd = 0;

alignas(4) std::uint8_t OptBuf8[4097];
std::uint16_t* OptBuf16 = reinterpret_cast<std::uint16_t*>(OptBuf8);
std::uint8_t EncTable[128];

BufferHooks& BufHooks() {
    static BufferHooks hooks;
    return hooks;
}

int AllocBuffers() {
    BufPage = 0;
    BufPageCnt = 1;
    BufLastAddr = 0;
    FillWindowBlank();
    std::fill(std::begin(OptBuf8), std::end(OptBuf8), std::uint8_t{0});
    std::fill(std::begin(EncTable), std::end(EncTable), std::uint8_t{0xFF});
    SvRecord.Clear();

    SwapFileName = JoinPath(SwapFileFolder(), kSwapFileBaseName);
    gSwap.reset();  // a second call: the old file's lock goes first
    SwapFile = nullptr;
    gReadOnly = AutoMode != 0;
    bool ok = false;
    if (gReadOnly) {
        gSwap = std::make_unique<CSwapFile>(SwapFileName, SwapMode::ReadOnly);
        if (gSwap->IsOpen()) ok = LoadWindow(0);
    } else {
        if (!FileExists(SwapFileName)) CSwapFile(SwapFileName, SwapMode::Create);
        gSwap = std::make_unique<CSwapFile>(SwapFileName, SwapMode::ReadWrite);
        if (gSwap->IsOpen()) {
            gSwap->SetProgressFunc(ShowProgress);
            // Page 0 and the first 16 KB of page 1: the image starts blank.
            // What an old file held past them goes, so that a gang child
            // counts the pages of this image only.
            ok = gSwap->RawWriteAt(gWindow.data(), 0, kBufWindowSize) == 1 &&
                 ::ftruncate(gSwap->Stream, kBufWindowSize) == 0;
        }
    }
    SwapFile = gSwap.get();
    if (!ok) {
        Ui().ShowMessage("Can not create SWAP FILE!\nThis operation must be run in administration mode.",
                         fmt::sprintf("%s Error", AppTitle), BoxIcon::Information);
        return -1;
    }
    gSwap->BeforeAccess = SyncBeforeAccess;
    gSwap->AfterWrite = SyncAfterWrite;
    return 1;
}

void FreeBuffers() {
    FreeLngFile();
    gSwap.reset();
    SwapFile = nullptr;
    if (!AutoMode && !SwapFileName.empty() && FileExists(SwapFileName)) RemoveFile(SwapFileName);
    gReadOnly = false;
    BufPage = 0;
    BufPageCnt = 1;
    FillWindowBlank();
}

int SetBufPage(std::uint32_t address) {
    if (!AddressOk(address)) return -1;
    int page = static_cast<int>(address >> 16);
    if (!WriteBack()) {
        ReportSwapError();
        return -1;
    }
    if (page == BufPage) {
        // A gang child sees what the parent wrote back since the window was read.
        if (gReadOnly && StampChanged() && !LoadWindow(page)) {
            ReportSwapError();
            return -1;
        }
        return 1;
    }
    if (!GrowTo(page + 1) || !LoadWindow(page)) {
        ReportSwapError();
        return -1;
    }
    return 1;
}

int SetBufPageNoSave(std::uint32_t address) { return SetBufPage(address); }

int FlushBufWindow() {
    if (WriteBack()) return 1;
    ReportSwapError();
    return -1;
}

int ReloadBufWindow() {
    if (LoadWindow(BufPage)) return 1;
    ReportSwapError();
    return -1;
}

std::uint8_t ReadBufByte(std::uint32_t address) {
    // The window's page, not the last address read, decides: another caller
    // may have moved the window since.
    if (static_cast<int>(address >> 16) != BufPage && SetBufPage(address) != 1) return DefaultBufValue;
    BufLastAddr = address;
    return Buffer8[address & 0xFFFF];
}

int FillBuf(std::uint32_t start, std::uint32_t end, std::uint8_t value) {
    LogMsgNo(buffer_texts::kMsgFillingBuffer);
    if (!HaveSwap() || !AddressOk(end)) return -1;
    // The window's edits go to the file first, also for an empty range, since
    // the window is then read from page 0; a failure leaves them in the window
    // (what the fill wrote has already been read into it). The pages up to end
    // become present before the fill, so that a page added later does not
    // blank it again.
    if (!WriteBack() || (start <= end && (!GrowTo(static_cast<int>(end >> 16) + 1) ||
                                          SwapFile->Fill(start, std::uint64_t{end} - start + 1, value) != 1))) {
        ReportSwapError();
        return -1;
    }
    if (!LoadWindow(0)) {
        ReportSwapError();
        return -1;
    }
    LogMsgNo(buffer_texts::kMsgDone);
    return 1;
}

void FillBufRandom() {
    SeedRandom();
    if (!SwapFile || SwapFile->FillRandom(0, PageOffset(BufPageCnt)) != 1) {
        // The window keeps what it held: edits that could not be written back
        // stay, and what the fill wrote has already been read into it.
        ReportSwapError();
        return;
    }
    LoadWindow(0);
    if (SwapFile->OnProgress) SwapFile->OnProgress(100);
}

int SumBuf(std::uint32_t start, std::uint32_t count) {
    if (count == 0 || !SwapFile) return 0;
    std::uint64_t last = std::uint64_t{start} + count - 1;
    if (!AddressOk(last) || SetBufPage(static_cast<std::uint32_t>(last)) != 1) {
        SwapFile->SumResult = -1;
        return 0;
    }
    std::uint32_t sum = SwapFile->Sum(start, count);
    if (SwapFile->SumResult != 1) ReportSwapError();
    return static_cast<int>(sum);
}

long long FindBufPattern(std::uint32_t address, int backward, const std::string& hexText) {
    constexpr std::size_t kMaxPattern = 19;
    BufLastAddr = 0xFFFFFFF;
    std::array<std::uint8_t, kMaxPattern> pattern{};
    std::size_t count = std::min(hexText.size() / 2, kMaxPattern);
    auto nibble = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    for (std::size_t i = 0; i < count; ++i) {
        int hi = nibble(hexText[2 * i]), lo = nibble(hexText[2 * i + 1]);
        if (hi < 0 || lo < 0) return -1;
        pattern[i] = static_cast<std::uint8_t>(hi << 4 | lo);
    }
    if (count == 0) return -1;
    const long long size = static_cast<long long>(PageOffset(BufPageCnt));
    long long pos = std::clamp<long long>(address, 0, size - 1);
    const long long n = static_cast<long long>(count);
    if (!backward) {
        // A match must lie wholly inside the image: reading past the end would add pages.
        for (; pos + n <= size; ++pos) {
            if (ReadBufByte(static_cast<std::uint32_t>(pos)) != pattern[0]) continue;
            long long i = 1;
            while (i < n && ReadBufByte(static_cast<std::uint32_t>(pos + i)) == pattern[i]) ++i;
            if (i == n) return pos;
        }
    } else {
        for (; pos - n + 1 >= 0; --pos) {
            if (ReadBufByte(static_cast<std::uint32_t>(pos)) != pattern[n - 1]) continue;
            long long i = 1;
            while (i < n && ReadBufByte(static_cast<std::uint32_t>(pos - i)) == pattern[n - 1 - i]) ++i;
            if (i == n) return pos - n + 1;
        }
    }
    return -1;
}

int LoadBinFile(const std::string& fileName, std::uint64_t fileOffset, std::uint32_t bufAddress) {
    if (!HaveSwap()) return -1;
    std::optional<std::uint64_t> size = ReadableFileSize(fileName);
    if (!size) {
        ShowBox(fmt::sprintf("%s\n%s", MsgText(buffer_texts::kMsgUnableToOpen), fileName));
        return -1;
    }
    if (*size == 0) {
        ShowBox(MsgText(buffer_texts::kMsgFileNotFound));
        CurFileName.clear();
        return -1;
    }
    if (fileOffset >= *size) {
        ShowBox("Error! File offset is begger then file size.");
        return -1;
    }
    std::uint64_t count = *size - fileOffset;
    std::uint64_t end = std::uint64_t{bufAddress} + count;
    if (end > kBufAddressLimit) {
        ShowBox(fmt::sprintf("%s\nThe data does not fit the 2 GB buffer.", fileName));
        return -1;
    }
    // The page after the last byte becomes present, as the load has always
    // done; at the very top of the buffer the last byte's page.
    if (SetBufPage(static_cast<std::uint32_t>(std::min(end, kBufAddressLimit - 1))) != 1) {
        ShowBox(fmt::sprintf("%s\n%s", MsgText(buffer_texts::kMsgCannotCreateSwap), SwapFile->LastError));
        return -1;
    }
    std::uint64_t copied = SwapFile->CopyFromFile(fileOffset, bufAddress, fileName);
    if (copied != count) {
        ShowTransferError();
        LoadWindow(0);
        return -1;
    }
    LogPrintf("-%s (0x%X) Bytes loaded.", Grouped(copied), static_cast<unsigned long long>(copied));
    if (!LoadWindow(0)) {
        ReportSwapError();
        return -1;
    }
    return 1;
}

int SaveBinFile(const std::string& fileName, std::uint32_t start, std::uint32_t end) {
    if (!HaveSwap()) return -1;
    std::uint64_t last = std::uint64_t{end} + SaveTail();
    if (start > last) {
        ShowBox("Error! Buffer start is begger then buffer end.");
        return -1;
    }
    if (!AddressOk(last)) return -1;
    // Pages up to the end are present (blank where nothing was loaded) and
    // the window is written back, so the file gets the image as shown.
    if (!WriteBack() || !GrowTo(static_cast<int>(last >> 16) + 1)) {
        ReportSwapError();
        ShowBox(fmt::sprintf("%s\n%s", MsgText(buffer_texts::kMsgCannotCreateSwap), SwapFile->LastError));
        return -1;
    }
    if (SwapFile->CopyToFile(start, last - start + 1, fileName) != 1) {
        ShowTransferError();
        return -1;
    }
    return 1;
}

std::uint8_t GetBufByte(std::uint32_t address) {
    if (static_cast<int>(address >> 16) != BufPage && SetBufPage(address) != 1) return DefaultBufValue;
    return Buffer8[address & 0xFFFF];
}

void SetBufByte(std::uint32_t address, std::uint8_t value) {
    if (static_cast<int>(address >> 16) != BufPage && SetBufPage(address) != 1) return;
    Buffer8[address & 0xFFFF] = value;
}

// The fuse map is the window itself and never moves it: loops that mix fuse
// access with Buffer8 indexes keep one view. A fuse past the window reads 0
// and is not stored.
int GetBufBit(std::uint32_t bit) {
    if (bit >= kBufWindowFuses) return 0;
    return (Buffer8[bit >> 3] >> (bit & 7)) & 1;
}

void SetBufBit(std::uint32_t bit, int value) {
    if (bit >= kBufWindowFuses) return;
    auto mask = static_cast<std::uint8_t>(1u << (bit & 7));
    std::uint8_t& b = Buffer8[bit >> 3];
    b = (value & 1) ? static_cast<std::uint8_t>(b | mask) : static_cast<std::uint8_t>(b & ~mask);
}

int NextBufPage() {
    if (SetBufPage(static_cast<std::uint32_t>(PageOffset(BufPage + 1))) != 1) {
        LogMsgNo(buffer_texts::kMsgCannotCreateSwap);
        return -1;
    }
    if (BufHooks().OnNextBufPage) BufHooks().OnNextBufPage();
    return 1;
}

int NextBufPageIf(int flag) { return flag ? NextBufPage() : 1; }

void SeedRandom() {
    gRandom.seed(static_cast<std::uint32_t>(std::chrono::system_clock::now().time_since_epoch().count()));
}

std::uint32_t RandomBelow(std::uint32_t n) {
    if (n == 0) return 0;
    return std::uniform_int_distribution<std::uint32_t>(0, n - 1)(gRandom);
}

}  // namespace fennick
