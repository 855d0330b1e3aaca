#include "buffer/file_out.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

namespace fennick {
namespace {
constexpr std::size_t kBufferSize = 1 << 20;
}

TextFileOut::~TextFileOut() { Abandon(); }

bool TextFileOut::Open(const std::string& path) {
    Abandon();
    failed_ = false;
    error_.clear();
    path_ = path;
    tempPath_.clear();
    std::string target = path;
    struct stat st {};
    bool exists = ::stat(path.c_str(), &st) == 0;
    if (exists && !S_ISREG(st.st_mode)) {
        // A device or pipe: there is nothing to put in place.
        fd_ = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
    } else {
        std::error_code ec;
        if (exists) {
            auto real = std::filesystem::canonical(path, ec);
            if (!ec) target = real.string();
        }
        path_ = target;
        tempPath_ = target + ".new~";
        fd_ = ::open(tempPath_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (fd_ < 0) tempPath_.clear();
    }
    if (fd_ < 0) {
        Fail(errno);
        return false;
    }
    buffer_.clear();
    buffer_.reserve(kBufferSize);
    return true;
}

void TextFileOut::Fail(int err) {
    if (!failed_) error_ = path_ + ": " + std::strerror(err);
    failed_ = true;
}

void TextFileOut::WriteThrough(const char* p, std::size_t n) {
    while (n > 0 && !failed_) {
        ssize_t w = ::write(fd_, p, n);
        if (w < 0) {
            if (errno == EINTR) continue;
            Fail(errno);
            return;
        }
        p += w;
        n -= static_cast<std::size_t>(w);
    }
}

void TextFileOut::Flush() {
    if (fd_ >= 0 && !buffer_.empty()) WriteThrough(buffer_.data(), buffer_.size());
    buffer_.clear();
}

bool TextFileOut::Finish() {
    if (fd_ < 0) return false;
    Flush();
    // The new content is on disk before it replaces the old file: a crash
    // after the rename must not find the name holding an empty file.
    if (!tempPath_.empty() && !failed_ && ::fsync(fd_) != 0) Fail(errno);
    if (::close(fd_) != 0) Fail(errno);
    fd_ = -1;
    if (!tempPath_.empty()) {
        if (!failed_ && ::rename(tempPath_.c_str(), path_.c_str()) != 0) Fail(errno);
        if (failed_) ::unlink(tempPath_.c_str());
        tempPath_.clear();
    }
    return !failed_;
}

void TextFileOut::Abandon() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    if (!tempPath_.empty()) ::unlink(tempPath_.c_str());
    tempPath_.clear();
    buffer_.clear();
}

}  // namespace fennick
