// Sequential output of a data file. A regular file is written beside its
// target and renamed into place only once complete, so a failed save leaves
// the old file as it was; a device or pipe is written directly. Every write
// error is kept and reported by Finish.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace fennick {

class TextFileOut {
public:
    TextFileOut() = default;
    ~TextFileOut();
    TextFileOut(const TextFileOut&) = delete;
    TextFileOut& operator=(const TextFileOut&) = delete;

    // False when the file cannot be created.
    bool Open(const std::string& path);
    void Write(std::string_view text) { Write(text.data(), text.size()); }
    void Write(const char* p, std::size_t n) {
        if (n > buffer_.capacity() - buffer_.size()) Flush();
        if (n > buffer_.capacity()) return WriteThrough(p, n);
        buffer_.insert(buffer_.end(), p, p + n);
    }
    // Writes out what is buffered, flushes it to disk, closes and puts the
    // file in place; false after any error (the partial file is removed).
    bool Finish();
    // Drops an unfinished file.
    void Abandon();

    bool Failed() const { return failed_; }
    // The cause of the first error, e.g. "x.hex: No space left on device".
    const std::string& ErrorText() const { return error_; }

private:
    void Flush();
    void WriteThrough(const char* p, std::size_t n);
    void Fail(int err);

    int fd_ = -1;
    bool failed_ = false;
    std::string path_, tempPath_, error_;
    std::vector<char> buffer_;
};

}  // namespace fennick
