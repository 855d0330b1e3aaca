#include "hw/service/meter_link.h"

#include <chrono>

namespace fennick {
namespace {

constexpr int kLineMode = 2;
// A meter that keeps talking without ever showing its prompt is cut off
// after this much.
constexpr std::size_t kBabbleLimit = 4096;

// Parity of a nibble, and its complement.
constexpr std::uint8_t kNibbleParity[16] = {0, 1, 1, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0, 1, 1, 0};

int ByteParity(unsigned b) {
    const unsigned high = (b >> 4) & 0xF, low = b & 0xF;
    // The high nibble's parity picks the table for the low one.
    return kNibbleParity[high] ? 1 - kNibbleParity[low] : kNibbleParity[low];
}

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

void CalcBlockMapEcc(std::span<const std::uint32_t, 256> words, std::array<std::uint32_t, 2>& code) {
    unsigned column = 0;
    int total = 0;
    std::array<int, 8> even{};
    for (unsigned i = 0; i < 256; ++i) {
        const unsigned w = words[i] & 0xFFFF;
        column ^= w;
        const int p = ByteParity(w & 0xFF) ^ ByteParity(w >> 8);
        total ^= p;
        for (int k = 0; k < 8; ++k)
            if (!((i >> k) & 1)) even[static_cast<std::size_t>(k)] ^= p;
    }
    unsigned line = 0;
    for (int k = 0; k < 8; ++k) {
        const int e = even[static_cast<std::size_t>(k)];
        line |= static_cast<unsigned>(e) << (2 * k);
        line |= static_cast<unsigned>(e ^ total) << (2 * k + 1);
    }
    unsigned col = 0;
    for (int k = 0; k < 4; ++k) {
        int f = 0, g = 0;
        for (int j = 0; j < 16; ++j) {
            const int bit = (column >> j) & 1;
            if ((j >> k) & 1)
                g ^= bit;
            else
                f ^= bit;
        }
        col |= static_cast<unsigned>(f) << (2 * k);
        col |= static_cast<unsigned>(g) << (2 * k + 1);
    }
    code[0] = ~line & 0xFFFF;
    code[1] = ~col & 0xFF;
}

}  // namespace fennick
