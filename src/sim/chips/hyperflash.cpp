// HyperBus NOR flash (S26HS 1.8 V and S26HL 3 V kinds): 16-bit words at word
// addresses, the JEDEC unlock command set (0xAA at 0x555, 0x55 at 0x2AA, the
// command at 0x555), and reads that start with the latency words. It answers
// while powered through its adapter and RESET# is high:
//
// - 0xF0 anywhere: back to reading the array (not while busy);
// - 0x90: identifier words from word 0x800 of the sector on (maker, two
//   device bytes);
// - 0x70 at 0x555: the next read gives the status word (bit 7 ready, bit 4
//   program error, bit 5 erase error);
// - 0xA0: the next write programs one word; 0x25 at a sector address, the
//   word count - 1, the words, 0x29: the write buffer programs them;
//   programming only clears bits, and a buffer that leaves its 256-word page
//   is refused with the program error;
// - 0x80, unlock, 0x30 at a sector address: sector erase (0x20000 words);
//   0x80, unlock, 0x10 at 0x555: chip erase.
// Programs and erases take virtual time; the status shows busy meanwhile.
#include <array>
#include <map>

#include "sim/chip_model.h"
#include "sim/wide_bus_chip.h"

namespace fennick::sim {
namespace {

constexpr std::array<int, 19> kSignals{31, 24, 25, 17, 30, 29, 28, 27, 32, 21, 23, 19, 18, 45, 26, 44, 20, 5, 22};
constexpr int kResetPin = 19;
constexpr int kLatency = 15;
constexpr std::uint32_t kUnlock1 = 0x555, kUnlock2 = 0x2AA;
constexpr std::uint32_t kSectorWords = 0x20000;
constexpr std::uint32_t kBufferWords = 256;
constexpr std::uint32_t kIdOffset = 0x800;
constexpr std::uint16_t kReady = 0x80, kProgramError = 0x10, kEraseError = 0x20;
constexpr std::uint64_t kWordProgramUs = 60, kBufferProgramUs = 400, kSectorEraseUs = 900000;
constexpr std::uint64_t kChipEraseUs = 30000000;

struct HyperRow {
    std::uint32_t words;
    std::uint8_t maker, dev1, dev2;
    int minMv, maxMv;
};

class HyperFlash : public ChipModel, public WideBusChip {
public:
    explicit HyperFlash(const HyperRow& row) : row_(row), array_(static_cast<std::size_t>(row.words) * 2, 0xFF) {}

    std::vector<std::uint8_t>& Array() override { return array_; }
    ProbePins Probe() const override { return {}; }

    void PinsChanged(SocketPins& s) override {
        const bool powered = Powered(s);
        if (!powered || s.DrivenLevel(kResetPin) == 0) {
            state_ = State::Read;
            readStatus_ = false;
            if (!powered) busyUntil_ = 0;
        }
    }

    int HyperLatency() const override { return kLatency; }
    std::uint64_t BusyUntilUs() const override { return busyUntil_; }

    void HyperWrite(SocketPins& s, std::uint32_t a, std::uint16_t w) override {
        if (!Live(s)) return;
        const bool busy = Busy(s);
        readStatus_ = false;
        switch (state_) {
            case State::Read:
            case State::Id:
                if (w == 0xF0) {
                    if (!busy) state_ = State::Read;
                } else if (a == kUnlock1 && w == 0x70) {
                    readStatus_ = true;
                } else if (a == kUnlock1 && w == 0xAA) {
                    back_ = state_;
                    state_ = State::Unlock1;
                }
                return;
            case State::Unlock1:
                state_ = a == kUnlock2 && w == 0x55 ? State::Unlock2 : back_;
                return;
            case State::Unlock2:
                Command(s, a, w, busy);
                return;
            case State::WordProgram:
                state_ = State::Read;
                Program(s, a, {w}, kWordProgramUs);
                return;
            case State::BufferCount:
                bufferLeft_ = static_cast<std::uint32_t>(w) + 1;
                buffer_.clear();
                state_ = bufferLeft_ > kBufferWords ? State::Read : State::BufferData;
                if (state_ == State::Read) status_ |= kProgramError;
                return;
            case State::BufferData:
                if (bufferLeft_ > 0) {
                    buffer_[a] = w;
                    --bufferLeft_;
                } else if (w == 0x29) {
                    ProgramBuffer(s);
                    state_ = State::Read;
                } else {
                    state_ = State::Read;  // aborted write buffer
                    status_ |= kProgramError;
                }
                return;
            case State::EraseSetup:
                state_ = a == kUnlock1 && w == 0xAA ? State::EraseUnlock1 : State::Read;
                return;
            case State::EraseUnlock1:
                state_ = a == kUnlock2 && w == 0x55 ? State::EraseUnlock2 : State::Read;
                return;
            case State::EraseUnlock2:
                state_ = State::Read;
                if (w == 0x30) Erase(s, a / kSectorWords * kSectorWords, kSectorWords, kSectorEraseUs);
                if (w == 0x10 && a == kUnlock1) Erase(s, 0, row_.words, kChipEraseUs);
                return;
        }
    }

    std::vector<std::uint16_t> HyperRead(SocketPins& s, std::uint32_t a, std::size_t words) override {
        std::vector<std::uint16_t> out(words, 0xFFFF);
        if (!Live(s)) return out;
        for (std::size_t i = kLatency; i < words; ++i) {
            const std::uint32_t at = a + static_cast<std::uint32_t>(i - kLatency);
            if (readStatus_ || Busy(s))
                out[i] = Status(s);
            else if (state_ == State::Id)
                out[i] = IdWord(s, at);
            else
                out[i] = ArrayWord(s, at);
        }
        readStatus_ = false;
        return out;
    }

private:
    enum class State {
        Read,
        Id,
        Unlock1,
        Unlock2,
        WordProgram,
        BufferCount,
        BufferData,
        EraseSetup,
        EraseUnlock1,
        EraseUnlock2
    };

    bool Powered(SocketPins& s) {
        return BusChipPower(s, kSignals, row_.minMv, row_.maxMv, "HyperBus flash", damaged_);
    }
    bool Live(SocketPins& s) { return Powered(s) && s.DrivenLevel(kResetPin) != 0; }
    bool Busy(SocketPins& s) const { return s.SocketFaults().chipNeverReady || s.NowUs() < busyUntil_; }

    std::uint16_t Status(SocketPins& s) const { return static_cast<std::uint16_t>((Busy(s) ? 0 : kReady) | status_); }

    void Command(SocketPins& s, std::uint32_t a, std::uint16_t w, bool busy) {
        state_ = back_ == State::Id ? State::Id : State::Read;
        if (busy) return;
        if (a == kUnlock1 && w == 0x90) {
            state_ = State::Id;
        } else if (a == kUnlock1 && w == 0xA0) {
            state_ = State::WordProgram;
        } else if (w == 0x25) {
            bufferSector_ = a / kSectorWords;
            state_ = State::BufferCount;
        } else if (a == kUnlock1 && w == 0x80) {
            state_ = State::EraseSetup;
        } else if (a == kUnlock1 && w == 0x71) {
            status_ = 0;
        }
        (void)s;
    }

    std::uint16_t IdWord(SocketPins& s, std::uint32_t a) const {
        const std::uint32_t k = (a % kSectorWords) - kIdOffset;
        std::uint8_t dev2 = row_.dev2;
        if (s.SocketFaults().wrongId) dev2 = static_cast<std::uint8_t>(dev2 ^ 0xFF);
        if ((a % kSectorWords) < kIdOffset) return ArrayWord(s, a);
        switch (k) {
            case 0:
                return row_.maker;
            case 1:
                return row_.dev1;
            case 2:
                return dev2;
            default:
                return 0;
        }
    }

    std::uint16_t ArrayWord(SocketPins& s, std::uint32_t a) const {
        const std::size_t at = static_cast<std::size_t>(a % row_.words) * 2;
        std::uint8_t lo = array_[at], hi = array_[at + 1];
        const auto& f = s.SocketFaults();
        if (f.stuckBitMask && f.stuckBitAddr == at) lo = static_cast<std::uint8_t>(lo | f.stuckBitMask);
        if (f.stuckBitMask && f.stuckBitAddr == at + 1) hi = static_cast<std::uint8_t>(hi | f.stuckBitMask);
        return static_cast<std::uint16_t>(lo | (hi << 8));
    }

    void Program(SocketPins& s, std::uint32_t a, std::initializer_list<std::uint16_t> words, std::uint64_t us) {
        std::uint32_t at = a;
        for (std::uint16_t w : words) {
            const std::size_t i = static_cast<std::size_t>(at++ % row_.words) * 2;
            array_[i] &= static_cast<std::uint8_t>(w);
            array_[i + 1] &= static_cast<std::uint8_t>(w >> 8);
        }
        busyUntil_ = s.NowUs() + us;
    }

    void ProgramBuffer(SocketPins& s) {
        if (buffer_.empty()) return;
        const std::uint32_t page = buffer_.begin()->first / kBufferWords;
        for (const auto& [a, w] : buffer_) {
            if (a / kBufferWords != page || a / kSectorWords != bufferSector_) {
                status_ |= kProgramError;
                return;
            }
        }
        for (const auto& [a, w] : buffer_) {
            const std::size_t i = static_cast<std::size_t>(a % row_.words) * 2;
            array_[i] &= static_cast<std::uint8_t>(w);
            array_[i + 1] &= static_cast<std::uint8_t>(w >> 8);
        }
        busyUntil_ = s.NowUs() + kBufferProgramUs;
    }

    void Erase(SocketPins& s, std::uint32_t first, std::uint32_t words, std::uint64_t us) {
        const std::size_t from = static_cast<std::size_t>(first) * 2;
        const std::size_t to = std::min(array_.size(), from + static_cast<std::size_t>(words) * 2);
        std::fill(array_.begin() + static_cast<std::ptrdiff_t>(from), array_.begin() + static_cast<std::ptrdiff_t>(to),
                  0xFF);
        busyUntil_ = s.NowUs() + us;
    }

    HyperRow row_;
    std::vector<std::uint8_t> array_;
    State state_ = State::Read, back_ = State::Read;
    bool readStatus_ = false;
    std::uint16_t status_ = 0;
    std::uint64_t busyUntil_ = 0;
    std::map<std::uint32_t, std::uint16_t> buffer_;
    std::uint32_t bufferLeft_ = 0, bufferSector_ = 0;
    bool damaged_ = false;
};

// Identifier words from the makers' data sheets; sizes in 16-bit words.
constexpr int kHsMin = 1700, kHsMax = 2000, kHlMin = 2700, kHlMax = 3600;
constexpr HyperRow kS26HS256{0x1000000, 0x34, 0x7B, 0x19, kHsMin, kHsMax};
constexpr HyperRow kS26HS512{0x2000000, 0x34, 0x7B, 0x1A, kHsMin, kHsMax};
constexpr HyperRow kS26HS01G{0x4000000, 0x34, 0x7B, 0x1B, kHsMin, kHsMax};
constexpr HyperRow kS26HL256{0x1000000, 0x34, 0x6A, 0x19, kHlMin, kHlMax};
constexpr HyperRow kS26HL512{0x2000000, 0x34, 0x6A, 0x1A, kHlMin, kHlMax};
constexpr HyperRow kS26HL01G{0x4000000, 0x34, 0x6A, 0x1B, kHlMin, kHlMax};

ChipModelFactory Make(const HyperRow& row) {
    return [row] { return std::make_unique<HyperFlash>(row); };
}
const ChipModelRegistrar k1("S26HS256T", Make(kS26HS256));
const ChipModelRegistrar k2("S26HS512T", Make(kS26HS512));
const ChipModelRegistrar k3("S26HS01GT", Make(kS26HS01G));
const ChipModelRegistrar k4("S26HL256T", Make(kS26HL256));
const ChipModelRegistrar k5("S26HL512T", Make(kS26HL512));
const ChipModelRegistrar k6("S26HL01GT", Make(kS26HL01G));

}  // namespace
}  // namespace fennick::sim
