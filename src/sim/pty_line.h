// The far end of a serial line for the simulated instruments: a
// pseudo-terminal whose other end (SlavePath) the program opens as its serial
// port. Reads take a time limit.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace fennick::sim {

class PtyLine {
public:
    PtyLine();  // opens the master; Ok() says whether it worked
    ~PtyLine();
    PtyLine(const PtyLine&) = delete;
    PtyLine& operator=(const PtyLine&) = delete;

    bool Ok() const { return fd_ >= 0; }
    const std::string& SlavePath() const { return slave_; }

    bool Write(const std::string& bytes);
    // Writes what fits now, without waiting for the other end to read.
    void TryWrite(const std::string& bytes);
    // What arrives within timeoutMs (at most max bytes); empty on time-out.
    std::string Read(int timeoutMs, std::size_t max = 4096);
    // Everything that arrives until nothing more comes for quietMs.
    std::string ReadUntilQuiet(int quietMs);
    // Wakes a Read blocked in another thread.
    void Wake();

private:
    int fd_ = -1;
    int wakeRead_ = -1, wakeWrite_ = -1;
    std::string slave_;
};

}  // namespace fennick::sim
