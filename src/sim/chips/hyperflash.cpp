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
// - 0x33 at a sector (evaluate erase status): the status's erase bit (bit 5)
//   then shows whether the sector holds a programmed word;
// - register reads that give their word on the next read: 0xC6 and 0xCA the
//   non-volatile configuration registers 1 and 2, 0xC7 and 0xC9 the volatile
//   ones, 0x3C the power-on-reset timer; 0x38 and 0x3A load the volatile
//   ones with the next word written,
//   0x39 and 0x3B program the non-volatile ones (only clearing bits), 0xC8
//   erases both; 0x34 programs the power-on-reset timer;
// - register spaces read at word 0 up until a reset (0xF0): 0x16 EnduraFlex
//   (five words), 0x14 AutoBoot (two words, rewritten whole), 0x40
//   advanced sector protection, 0x60 password (four words), 0x15 the security
//   value, 0x88 the 512-word secure silicon region (its first 16 words set at
//   the factory); in them 0xA0 then a word programs it, only clearing bits.
// Programs and erases take virtual time; the status shows busy meanwhile.
// The read latency is the part's.
#include "sim/chips/hyperflash.h"

#include <algorithm>
#include <array>
#include <map>
#include <optional>

#include "sim/chip_model.h"
#include "sim/wide_bus_chip.h"

namespace fennick::sim {
namespace {

constexpr std::array<int, 19> kSignals{31, 24, 25, 17, 30, 29, 28, 27, 32, 21, 23, 19, 18, 45, 26, 44, 20, 5, 22};
constexpr int kResetPin = 19;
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
    int latency = 15;  // words before the data of a read
};

constexpr std::uint32_t kSecureWords = 512, kSecureFactory = 16;
constexpr std::uint64_t kRegisterUs = 2000, kCfrEraseUs = 100000;

// The register spaces that replace the array for reads until a reset.
enum class Space { None, Efx, Atb, Asp, Pwd, Sec, Secure };

class HyperFlash : public ChipModel, public WideBusChip {
public:
    explicit HyperFlash(const HyperRow& row) : row_(row), array_(static_cast<std::size_t>(row.words) * 2, 0xFF) {
        for (std::uint32_t i = 0; i < kSecureFactory; ++i) secure_[i] = static_cast<std::uint16_t>(0xA500 + i);
    }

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

    int HyperLatency() const override { return row_.latency; }
    std::uint64_t BusyUntilUs() const override { return busyUntil_; }

    void HyperWrite(SocketPins& s, std::uint32_t a, std::uint16_t w) override {
        if (!Live(s)) return;
        const bool busy = Busy(s);
        readStatus_ = false;
        switch (state_) {
            case State::Space:
                if (w == 0xF0) {
                    if (!busy) {
                        state_ = State::Read;
                        space_ = Space::None;
                    }
                } else if (w == 0xA0) {
                    state_ = State::SpaceProgram;
                } else if (a == kUnlock1 && w == 0x70) {
                    readStatus_ = true;
                } else if (a == kUnlock1 && w == 0xAA) {
                    back_ = state_;
                    state_ = State::Unlock1;
                }
                return;
            case State::SpaceProgram:
                state_ = State::Space;
                if (!busy && space_ != Space::Sec && !(space_ == Space::Secure && a % kSecureWords < kSecureFactory)) {
                    // The AutoBoot register is rewritten as a whole; the others are one-time bits.
                    if (space_ == Space::Atb)
                        SpaceWord(a) = w;
                    else
                        SpaceWord(a) &= w;
                    busyUntil_ = s.NowUs() + kRegisterUs;
                }
                return;
            case State::NextWord:
                state_ = State::Read;
                if (!busy) NextWord(s, w);
                return;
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
        const auto latency = static_cast<std::size_t>(row_.latency);
        for (std::size_t i = latency; i < words; ++i) {
            const std::uint32_t at = a + static_cast<std::uint32_t>(i - latency);
            if (readStatus_ || Busy(s))
                out[i] = Status(s);
            else if (oneShot_)
                out[i] = *oneShot_;
            else if (state_ == State::Space || state_ == State::SpaceProgram)
                out[i] = SpaceWord(at);
            else if (state_ == State::Id)
                out[i] = IdWord(s, at);
            else
                out[i] = ArrayWord(s, at);
        }
        readStatus_ = false;
        oneShot_.reset();
        return out;
    }

    // What tests look at.
    std::uint16_t Register(int which) const {
        switch (which) {
            case 0:
                return cfr1n_;
            case 1:
                return cfr2n_;
            case 2:
                return por_;
            case 3:
                return asp_;
            default:
                return which >= 10 && which < 15 ? efx_[static_cast<std::size_t>(which - 10)] : 0;
        }
    }
    std::uint16_t* SecureRegion() { return secure_.data(); }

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
        EraseUnlock2,
        Space,
        SpaceProgram,
        NextWord
    };

    bool Powered(SocketPins& s) {
        return BusChipPower(s, kSignals, row_.minMv, row_.maxMv, "HyperBus flash", damaged_);
    }
    bool Live(SocketPins& s) { return Powered(s) && s.DrivenLevel(kResetPin) != 0; }
    bool Busy(SocketPins& s) const { return s.SocketFaults().chipNeverReady || s.NowUs() < busyUntil_; }

    std::uint16_t Status(SocketPins& s) const { return static_cast<std::uint16_t>((Busy(s) ? 0 : kReady) | status_); }

    void Command(SocketPins& s, std::uint32_t a, std::uint16_t w, bool busy) {
        if (back_ == State::Space) {  // a word program inside a register space
            state_ = !busy && w == 0xA0 ? State::SpaceProgram : State::Space;
            return;
        }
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
        } else if (w == 0x33) {
            EvaluateErase(a / kSectorWords);
        } else if (a == kUnlock1 && (w == 0xC6 || w == 0xCA || w == 0xC7 || w == 0xC9 || w == 0x3C)) {
            oneShot_ = w == 0xC6 ? cfr1n_ : w == 0xCA ? cfr2n_ : w == 0xC7 ? cfr1v_ : w == 0xC9 ? cfr2v_ : por_;
        } else if (a == kUnlock1 && (w == 0x38 || w == 0x3A || w == 0x39 || w == 0x3B || w == 0x34)) {
            next_ = w;
            state_ = State::NextWord;
        } else if (a == kUnlock1 && w == 0xC8) {
            cfr1n_ = cfr2n_ = 0xFFFF;
            busyUntil_ = s.NowUs() + kCfrEraseUs;
        } else if (a == kUnlock1 && SpaceOf(w) != Space::None) {
            space_ = SpaceOf(w);
            state_ = State::Space;
        }
    }

    static Space SpaceOf(std::uint16_t w) {
        switch (w) {
            case 0x16:
                return Space::Efx;
            case 0x14:
                return Space::Atb;
            case 0x40:
                return Space::Asp;
            case 0x60:
                return Space::Pwd;
            case 0x15:
                return Space::Sec;
            case 0x88:
                return Space::Secure;
            default:
                return Space::None;
        }
    }

    std::uint16_t& SpaceWord(std::uint32_t a) {
        static std::uint16_t none;
        none = space_ == Space::Sec ? 0x0000 : 0xFFFF;
        switch (space_) {
            case Space::Efx:
                return a < 5 ? efx_[a] : none;
            case Space::Atb:
                return a < 2 ? atb_[a] : none;
            case Space::Asp:
                return a == 0 ? asp_ : none;
            case Space::Pwd:
                return a < 4 ? pwd_[a] : none;
            case Space::Secure:
                return secure_[a % kSecureWords];
            default:
                return none;
        }
    }

    void NextWord(SocketPins& s, std::uint16_t w) {
        switch (next_) {
            case 0x38:
                cfr1v_ = w;
                return;
            case 0x3A:
                cfr2v_ = w;
                return;
            case 0x39:
                cfr1n_ &= w;
                break;
            case 0x3B:
                cfr2n_ &= w;
                break;
            case 0x34:
                por_ &= w;
                break;
            default:
                return;
        }
        busyUntil_ = s.NowUs() + kRegisterUs;
    }

    void EvaluateErase(std::uint32_t sector) {
        const std::size_t from = static_cast<std::size_t>(sector % (row_.words / kSectorWords)) * kSectorWords * 2;
        const bool programmed = std::any_of(array_.begin() + static_cast<std::ptrdiff_t>(from),
                                            array_.begin() + static_cast<std::ptrdiff_t>(from + kSectorWords * 2),
                                            [](std::uint8_t b) { return b != 0xFF; });
        status_ = static_cast<std::uint16_t>(programmed ? (status_ | kEraseError) : (status_ & ~kEraseError));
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
    // Registers: non-volatile (n) and volatile (v) configuration, the
    // one-time spaces and the secure silicon region.
    std::uint16_t cfr1n_ = 0xDEBF, cfr2n_ = 0xFFDF, cfr1v_ = 0xDEBF, cfr2v_ = 0xFFDF, por_ = 0xFFFF, asp_ = 0xFFFF;
    std::array<std::uint16_t, 5> efx_{0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF};
    std::array<std::uint16_t, 2> atb_{0, 0};
    std::array<std::uint16_t, 4> pwd_{0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF};
    std::array<std::uint16_t, kSecureWords> secure_ = [] {
        std::array<std::uint16_t, kSecureWords> a{};
        a.fill(0xFFFF);
        return a;
    }();
    Space space_ = Space::None;
    std::uint16_t next_ = 0;
    std::optional<std::uint16_t> oneShot_;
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

int HyperFlashRegister(ChipModel& chip, int which) {
    auto* f = dynamic_cast<HyperFlash*>(&chip);
    return f ? f->Register(which) : -1;
}

std::uint16_t* HyperFlashSecureRegion(ChipModel& chip) {
    auto* f = dynamic_cast<HyperFlash*>(&chip);
    return f ? f->SecureRegion() : nullptr;
}

}  // namespace fennick::sim
