#include "hw/service/meter_link.h"

#include <chrono>

namespace fennick {
namespace {

constexpr int kLineMode = 2;
// A meter that keeps talking without ever showing its prompt is cut off
// after this much.
constexpr std::size_t kBabbleLimit = 4096;

}  // namespace

bool CComm1::Open(int port, int baud, int parity, int mode) {
    mode_ = mode;
    if (parity < 0 || parity > 4) parity = 0;
    return port_.Open(SerialPortPath(port), baud, static_cast<SerialParity>(parity));
}

bool CComm1::Close() { return port_.Close(); }

bool CComm1::Write(std::span<const std::uint8_t> bytes) {
    return port_.Write(bytes, 100 + perByteMs * static_cast<int>(bytes.size()));
}

int CComm1::Read(std::span<std::uint8_t> buffer) {
    const int n = port_.Read(buffer, 0);
    return n > 0 ? n : 0;
}

bool CComm1::Transact(const std::string& text, std::string& answer) {
    if (!port_.IsOpen()) return false;
    port_.Purge();  // what an earlier exchange left must not pass as this answer
    if (!port_.Write(text, 100 + perByteMs * static_cast<int>(text.size()))) return false;
    using Clock = std::chrono::steady_clock;
    const auto end = Clock::now() + std::chrono::milliseconds(answerTimeoutMs + perByteMs * kMeterAnswerMax);
    std::string got;
    std::uint8_t buf[64];
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
        if (left <= 0 || got.size() > kBabbleLimit) return false;
        const int n = port_.Read(buf, static_cast<int>(left));
        if (n < 0) return false;
        if (n == 0) continue;
        got.append(reinterpret_cast<const char*>(buf), static_cast<std::size_t>(n));
        // In character mode any byte completes the answer; in line mode the prompt does.
        if (mode_ != kLineMode || got.find(kMeterPrompt) != std::string::npos) break;
    }
    answer = got.substr(0, kMeterAnswerMax);
    return true;
}

}  // namespace fennick
