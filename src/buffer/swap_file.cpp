#include "buffer/swap_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "buffer/device_buffer.h"

namespace fennick {

CSwapFile* SwapFile = nullptr;
std::string SwapFileName;

namespace {

constexpr std::uint32_t kChunk = 65536;
constexpr std::uint32_t kWriteBehind = 8u << 20;  // a multiple of kChunk

// Full reads and writes at an offset; short only at the end of the file.
bool PreadAll(int fd, std::uint8_t* p, std::size_t n, std::uint64_t offset, std::size_t* got) {
    *got = 0;
    while (*got < n) {
        ssize_t r = ::pread(fd, p + *got, n - *got, static_cast<off_t>(offset + *got));
        if (r < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (r == 0) break;
        *got += static_cast<std::size_t>(r);
    }
    return true;
}

bool PwriteAll(int fd, const std::uint8_t* p, std::size_t n, std::uint64_t offset) {
    std::size_t done = 0;
    while (done < n) {
        ssize_t w = ::pwrite(fd, p + done, n - done, static_cast<off_t>(offset + done));
        if (w < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (w == 0) {
            errno = ENOSPC;
            return false;
        }
        done += static_cast<std::size_t>(w);
    }
    return true;
}

bool ReadAll(int fd, std::uint8_t* p, std::size_t n, std::size_t* got) {
    *got = 0;
    while (*got < n) {
        ssize_t r = ::read(fd, p + *got, n - *got);
        if (r < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (r == 0) break;
        *got += static_cast<std::size_t>(r);
    }
    return true;
}

bool WriteAll(int fd, const std::uint8_t* p, std::size_t n) {
    std::size_t done = 0;
    while (done < n) {
        ssize_t w = ::write(fd, p + done, n - done);
        if (w < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (w == 0) {
            errno = ENOSPC;
            return false;
        }
        done += static_cast<std::size_t>(w);
    }
    return true;
}

// The byte sum of a block, eight bytes at a time: the bytes of a word are
// added pairwise into four 16-bit lanes, which hold 128 words without
// overflowing (128 * 2 * 255 < 65,536).
std::uint64_t ByteSum(const std::uint8_t* p, std::size_t n) {
    constexpr std::uint64_t kLowBytes = 0x00FF00FF00FF00FFull;
    constexpr std::uint64_t kLowHalves = 0x0000FFFF0000FFFFull;
    std::uint64_t total = 0;
    std::size_t i = 0;
    while (n - i >= 8) {
        const std::size_t words = std::min<std::size_t>((n - i) / 8, 128);
        std::uint64_t lanes = 0;
        for (std::size_t k = 0; k < words; ++k, i += 8) {
            std::uint64_t w;
            std::memcpy(&w, p + i, sizeof w);
            lanes += (w & kLowBytes) + ((w >> 8) & kLowBytes);
        }
        lanes = (lanes & kLowHalves) + ((lanes >> 16) & kLowHalves);
        total += (lanes & 0xFFFFFFFFu) + (lanes >> 32);
    }
    for (; i < n; ++i) total += p[i];
    return total;
}

}  // namespace

CSwapFile::CSwapFile(const std::string& path, SwapMode mode) : path_(path), block_(kChunk + 1) {
    int flags = O_CLOEXEC;
    switch (mode) {
        case SwapMode::Create:
            flags |= O_RDWR | O_CREAT | O_TRUNC;
            break;
        case SwapMode::ReadWrite:
            flags |= O_RDWR;
            break;
        case SwapMode::ReadOnly:
            flags |= O_RDONLY;
            break;
    }
    Stream = ::open(path.c_str(), flags, 0644);
    if (Stream < 0) {
        SetIoError(path, errno);
        return;
    }
    // Read/write keeps other writers out; readers (gang children) take no lock.
    if (mode == SwapMode::ReadWrite && ::flock(Stream, LOCK_EX | LOCK_NB) != 0) {
        SetIoError(path, errno);
        ::close(Stream);
        Stream = -1;
    }
}

CSwapFile::~CSwapFile() {
    if (Stream >= 0) ::close(Stream);
}

void CSwapFile::SetIoError(const std::string& what, int err) {
    LastError = what + ": " + std::strerror(err);
    OpenFailed = false;
}

bool CSwapFile::Before() {
    if (Stream < 0) {
        SetIoError(path_, EBADF);
        return false;
    }
    if (BeforeAccess && !BeforeAccess()) {
        if (LastError.empty()) LastError = path_ + ": the buffer window could not be written back";
        return false;
    }
    return true;
}

int CSwapFile::RawReadAt(std::uint8_t* memory, std::uint64_t address, std::uint32_t count) {
    if (Stream < 0) return -1;
    std::size_t got = 0;
    if (!PreadAll(Stream, memory, count, address, &got)) {
        SetIoError(path_, errno);
        return -1;
    }
    std::fill(memory + got, memory + count, std::uint8_t{0});
    return 1;
}

int CSwapFile::RawWriteAt(const std::uint8_t* memory, std::uint64_t address, std::uint32_t count) {
    if (Stream < 0) return -1;
    if (!PwriteAll(Stream, memory, count, address)) {
        SetIoError(path_, errno);
        return -1;
    }
    return 1;
}

int CSwapFile::ReadAt(std::uint8_t* memory, std::uint64_t address, std::uint32_t count) {
    if (!Before()) return -1;
    return RawReadAt(memory, address, count);
}

int CSwapFile::WriteAt(const std::uint8_t* memory, std::uint64_t address, std::uint32_t count) {
    if (!Before()) return -1;
    int r = RawWriteAt(memory, address, count);
    if (AfterWrite) AfterWrite(address, count);
    return r;
}

// LastPercent carries over from the transfer before: a new transfer shows its
// 0 % when the last one ended higher.
void CSwapFile::StartTransfer(std::uint64_t count) { XferTotal = static_cast<std::uint32_t>(count); }

std::uint32_t CSwapFile::Progress(std::uint64_t remaining, std::uint32_t chunk) {
    if (OnProgress && XferTotal / 100 != 0) {
        auto percent = static_cast<std::uint8_t>((XferTotal - remaining) / (XferTotal / 100));
        if (percent != LastPercent) {
            OnProgress(percent);
            LastPercent = percent;
        }
    }
    return static_cast<std::uint32_t>(std::min<std::uint64_t>(remaining, chunk));
}

std::uint64_t CSwapFile::CopyFromFile(std::uint64_t fileOffset, std::uint64_t address, const std::string& fileName) {
    int src = ::open(fileName.c_str(), O_RDONLY | O_CLOEXEC);
    if (src < 0) {
        SetIoError(fileName, errno);
        OpenFailed = true;
        return 0;
    }
    struct stat st {};
    std::uint64_t size = ::fstat(src, &st) == 0 ? static_cast<std::uint64_t>(st.st_size) : 0;
    if (size <= fileOffset || !Before() || ::lseek(src, static_cast<off_t>(fileOffset), SEEK_SET) < 0) {
        ::close(src);
        return 0;
    }
    std::uint64_t remaining = size - fileOffset;
    StartTransfer(remaining);
    std::uint64_t copied = 0;
    while (remaining > 0) {
        std::uint32_t n = Progress(remaining, kChunk);
        std::size_t got = 0;
        if (!ReadAll(src, block_.data(), n, &got)) {
            SetIoError(fileName, errno);
            break;
        }
        if (got == 0) break;  // the file shrank while we read it
        if (RawWriteAt(block_.data(), address + copied, static_cast<std::uint32_t>(got)) != 1) break;
        copied += got;
        remaining -= got;
    }
    ::close(src);
    if (AfterWrite && copied > 0) AfterWrite(address, copied);
    return copied;
}

int CSwapFile::CopyToFile(std::uint64_t address, std::uint64_t count, const std::string& fileName) {
    if (!Before()) return -1;
    // The new content goes into a file beside the target and replaces it only
    // once it is complete on disk, so a failed save keeps the old file.
    std::string tmp = fileName + ".new~";
    int dst = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (dst < 0) {
        SetIoError(fileName, errno);
        OpenFailed = true;
        return -1;
    }
    StartTransfer(count);
    std::uint64_t remaining = count;
    std::uint64_t done = 0;
    bool ok = true;
    while (ok && remaining > 0) {
        std::uint32_t n = Progress(remaining, kChunk);
        if (RawReadAt(block_.data(), address + done, n) != 1) {
            ok = false;
        } else if (!WriteAll(dst, block_.data(), n)) {
            SetIoError(fileName, errno);
            ok = false;
        }
        done += n;
        remaining -= n;
        // Each finished stretch starts on its way to the disk while the next
        // is written, so that the sync below waits for the last one only and
        // a large save does not pile up unwritten pages.
        if (ok && done % kWriteBehind == 0)
            ::sync_file_range(dst, static_cast<off_t>(done - kWriteBehind), kWriteBehind, SYNC_FILE_RANGE_WRITE);
    }
    if (ok && ::fsync(dst) != 0) {
        SetIoError(fileName, errno);
        ok = false;
    }
    if (::close(dst) != 0 && ok) {
        SetIoError(fileName, errno);
        ok = false;
    }
    if (ok && ::rename(tmp.c_str(), fileName.c_str()) != 0) {
        SetIoError(fileName, errno);
        ok = false;
    }
    if (!ok) {
        ::unlink(tmp.c_str());
        return -1;
    }
    return 1;
}

int CSwapFile::Fill(std::uint64_t address, std::uint64_t count, std::uint8_t value) {
    if (!Before()) return -1;
    StartTransfer(count);
    std::fill(block_.begin(), block_.end(), value);
    std::uint64_t remaining = count;
    std::uint64_t done = 0;
    int result = 1;
    while (remaining > 0) {
        std::uint32_t n = Progress(remaining, kChunk);
        if (RawWriteAt(block_.data(), address + done, n) != 1) {
            result = -1;
            break;
        }
        done += n;
        remaining -= n;
    }
    if (AfterWrite) AfterWrite(address, count);
    return result;
}

int CSwapFile::FillRandom(std::uint64_t address, std::uint64_t count) {
    if (!Before()) return -1;
    StartTransfer(count);
    std::uint64_t remaining = count;
    std::uint64_t done = 0;
    int result = 1;
    while (remaining > 0) {
        std::uint32_t n = Progress(remaining, kChunk);
        for (std::uint32_t i = 0; i < n; i += 2) {
            auto word = RandomBelow(65536);
            block_[i] = static_cast<std::uint8_t>(word);
            block_[i + 1] = static_cast<std::uint8_t>(word >> 8);
        }
        if (RawWriteAt(block_.data(), address + done, n) != 1) {
            result = -1;
            break;
        }
        done += n;
        remaining -= n;
    }
    if (AfterWrite) AfterWrite(address, count);
    return result;
}

std::uint32_t CSwapFile::Sum(std::uint64_t address, std::uint64_t count) {
    SumResult = -1;
    if (!Before()) return 0;
    StartTransfer(count);
    std::uint64_t remaining = count;
    std::uint64_t done = 0;
    std::uint32_t sum = 0;
    while (remaining > 0) {
        std::uint32_t n = Progress(remaining, kChunk);
        if (RawReadAt(block_.data(), address + done, n) != 1) return sum;
        sum += ByteSum(block_.data(), n);
        done += n;
        remaining -= n;
    }
    SumResult = 1;
    return sum;
}

std::uint64_t CSwapFile::Size() const {
    struct stat st {};
    if (Stream < 0 || ::fstat(Stream, &st) != 0) return 0;
    return static_cast<std::uint64_t>(st.st_size);
}

}  // namespace fennick
