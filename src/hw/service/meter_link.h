// The serial link to the calibration window's DC voltmeter: one command line
// out, one short answer back, the answer complete when the meter's prompt
// ('>') arrives.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "platform/serial_port.h"

namespace fennick {

inline constexpr int kMeterAnswerMax = 20;  // bytes of an answer that count
inline constexpr char kMeterPrompt = '>';

class CComm1 {
public:
    // Opens numbered port 1-4 with the baud (9600, 57600; others keep the
    // line's rate), parity index 0-4 (none, odd, even, mark, space) and mode
    // (2: answers end at the prompt and take at most 1 s + 10 ms a byte).
    bool Open(int port, int baud, int parity, int mode);
    bool Close();
    bool IsOpen() const { return port_.IsOpen(); }
    bool Write(std::span<const std::uint8_t> bytes);
    // What is queued now, at most buffer.size() bytes; 0 when nothing.
    int Read(std::span<std::uint8_t> buffer);
    // Sends the text and takes the answer up to the prompt, at most 20 bytes
    // kept. False, with the answer left as it was, when nothing came, the
    // prompt never arrived within the time limit (a silent or babbling
    // meter), or the line failed.
    bool Transact(const std::string& text, std::string& answer);
    int LastError() const { return port_.LastError(); }

    // Time limits of an exchange (tests shorten them).
    int answerTimeoutMs = 1000;
    int perByteMs = 10;

private:
    SerialPort port_;
    int mode_ = 0;
};

}  // namespace fennick
