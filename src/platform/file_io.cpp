#include "platform/file_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

namespace fennick {
namespace {

void SetError(IoError* error, const std::string& path, int err) {
    if (error) error->text = path + ": " + std::strerror(err);
}

class Fd {
public:
    explicit Fd(int fd) : fd_(fd) {}
    ~Fd() {
        if (fd_ >= 0) ::close(fd_);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }
    int release() {
        int f = fd_;
        fd_ = -1;
        return f;
    }

private:
    int fd_;
};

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

}  // namespace

std::optional<std::vector<std::uint8_t>> ReadWholeFile(const std::string& path, std::uint64_t maxSize,
                                                       IoError* error) {
    Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0) {
        SetError(error, path, errno);
        return std::nullopt;
    }
    struct stat st{};
    if (::fstat(fd.get(), &st) != 0) {
        SetError(error, path, errno);
        return std::nullopt;
    }
    if (!S_ISREG(st.st_mode)) {
        SetError(error, path, EISDIR);
        return std::nullopt;
    }
    if (static_cast<std::uint64_t>(st.st_size) > maxSize) {
        SetError(error, path, EFBIG);
        return std::nullopt;
    }
    std::vector<std::uint8_t> data(static_cast<std::size_t>(st.st_size));
    std::size_t got = 0;
    if (!ReadAll(fd.get(), data.data(), data.size(), &got)) {
        SetError(error, path, errno);
        return std::nullopt;
    }
    data.resize(got);
    return data;
}

std::optional<std::vector<std::uint8_t>> ReadFilePrefix(const std::string& path, std::uint64_t count,
                                                        IoError* error) {
    Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0) {
        SetError(error, path, errno);
        return std::nullopt;
    }
    std::vector<std::uint8_t> data(static_cast<std::size_t>(count));
    std::size_t got = 0;
    if (!ReadAll(fd.get(), data.data(), data.size(), &got)) {
        SetError(error, path, errno);
        return std::nullopt;
    }
    data.resize(got);
    return data;
}

bool WriteFileAtomic(const std::string& path, std::span<const std::uint8_t> data, IoError* error) {
    std::string tmp = path + ".new~";
    Fd fd(::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
    if (fd.get() < 0) {
        SetError(error, path, errno);
        return false;
    }
    std::size_t done = 0;
    while (done < data.size()) {
        ssize_t w = ::write(fd.get(), data.data() + done, data.size() - done);
        if (w < 0) {
            if (errno == EINTR) continue;
            int err = errno;
            ::unlink(tmp.c_str());
            SetError(error, path, err);
            return false;
        }
        done += static_cast<std::size_t>(w);
    }
    if (::fsync(fd.get()) != 0 || ::close(fd.release()) != 0) {
        int err = errno;
        ::unlink(tmp.c_str());
        SetError(error, path, err);
        return false;
    }
    if (::rename(tmp.c_str(), path.c_str()) != 0) {
        int err = errno;
        ::unlink(tmp.c_str());
        SetError(error, path, err);
        return false;
    }
    return true;
}

std::optional<std::uint64_t> FileSize(const std::string& path) {
    struct stat st{};
    if (::stat(path.c_str(), &st) != 0) return std::nullopt;
    return static_cast<std::uint64_t>(st.st_size);
}

bool FileExists(const std::string& path) { return ::access(path.c_str(), F_OK) == 0; }

bool RemoveFile(const std::string& path) { return ::unlink(path.c_str()) == 0; }

std::string JoinPath(const std::string& folder, const std::string& name) {
    if (folder.empty()) return name;
    if (folder.back() == '/') return folder + name;
    return folder + "/" + name;
}

std::string ExecutableFolder() {
    std::error_code ec;
    auto p = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) return ".";
    return p.parent_path().string();
}

std::string ExecutableName() {
    std::error_code ec;
    auto p = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) return "fennick";
    return p.filename().string();
}

std::optional<std::uint64_t> FreeDiskBytes(const std::string& path) {
    struct statvfs s{};
    if (::statvfs(path.c_str(), &s) != 0) return std::nullopt;
    return static_cast<std::uint64_t>(s.f_bavail) * s.f_frsize;
}

}  // namespace fennick
