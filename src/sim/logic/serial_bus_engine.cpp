// The byte-wide serial bus engine of the third-generation models: every socket
// pin gets a signal function (112/113), bytes go out with or without the end
// of the transfer (119/118), reads of a given length land in the device-memory
// stream (116/117), and the engine polls the status itself after a program
// command (121/122), latching an error when the chip stays busy past the
// limit. Two register dialects share it: the single/quad one of the serial
// flash and EEPROM configurations (114: 0 single, 1 quad) and the multi-line
// one (114: the number of data lines, 123/124 for a read phase with dummy
// bytes). The multi-line dialect also has the page reader of serial NAND:
// seven parameter bytes (125: read command, mode low byte, (dummy - 1) * 16 +
// mode high byte, column, length - 1) and 126 with the pages - 1, which reads
// the pages one after the other from the chip's cache (0x31, status poll,
// cache read) into the device-memory stream.
#include <array>
#include <cstdint>

#include "sim/logic/serial_bus.h"

namespace fennick::sim {
namespace {

constexpr int kRegPinSelect = 112, kRegPinFunc = 113, kRegMode = 114, kRegDivider = 115, kRegReadLen = 116,
              kRegReadStart = 117, kRegOutLast = 118, kRegOutMore = 119, kRegPollLimit = 121, kRegPollStart = 122,
              kRegReadPhase = 123, kRegDummy = 124, kRegPollType = 125, kRegEngineOn = 100, kRegNandPages = 126;
constexpr int kRegAddr24 = 7, kRegAddr0 = 8, kRegAddr8 = 9, kRegAddr16 = 10;
constexpr int kNandParams = 7;
constexpr int kFnLow = 0, kFnHigh = 1, kFnSpare = 2, kFnClock = 3, kFnDevOut = 4, kFnDevIn = 5, kFnCs = 6, kFnIo0 = 7,
              kFnIo7 = 14;
constexpr int kDataInputBase = 48, kDataInputs = 16;
// One status read of the engine's polling costs this much virtual time.
constexpr std::uint64_t kPollStepUs = 10;
// Bus clock at divider 0, in kHz.
constexpr std::uint64_t kBusClockKHz = 24000;

enum class Dialect { SingleQuad, Lines };

class SerialBusEngine : public LogicConfig {
public:
    SerialBusEngine(int number, Dialect dialect) : number_(number), dialect_(dialect) {
        func_.fill(-1);
        input_.fill(0);
    }
    int Number() const override { return number_; }

    bool Command(LogicHost& host, int command, int value) override {
        Board& b = host.board;
        const bool resetRun = resetRun_.Take(b, command, value);
        if (command != lastCmd_) multi_ = 0;
        lastCmd_ = command;
        switch (command) {
            case kRegEngineOn:
                b.Note(TraceKind::Register, command, value, "bus engine");
                return true;
            case kRegAddr24:
            case kRegAddr0:
            case kRegAddr8:
            case kRegAddr16:
                // The word address of the engine's wide-bus modes; the page
                // loops set it for every chip, a serial chip does not use it.
                b.Note(TraceKind::Register, command, value, "bus address");
                return true;
            case kRegPinSelect:
                select_ = value;
                return true;
            case kRegPinFunc:
                AssignPin(b, value);
                return true;
            case kRegMode:
                mode_ = value;
                b.Note(TraceKind::Register, command, value, "bus mode");
                return true;
            case kRegDivider:
                divider_ = value;
                return true;
            case kRegReadLen:
                if (multi_ == 0) readLen_ = 0;
                if (multi_ < 3) readLen_ |= static_cast<std::uint32_t>(value & 0xFF) << (8 * multi_);
                if (++multi_ > 3) b.Error("read length written more than three times");
                return true;
            case kRegReadStart:
                Read(host, readLen_ + 1);
                return true;
            case kRegOutMore:
                Out(host, value, false);
                return true;
            case kRegOutLast:
                Out(host, value, true);
                return true;
            case kRegPollLimit:
                if (multi_ == 0) pollLimit_ = 0;
                if (multi_ < 4) pollLimit_ |= static_cast<std::uint32_t>(value & 0xFF) << (8 * multi_);
                if (++multi_ > 4) b.Error("polling limit written more than four times");
                return true;
            case kRegPollStart:
                Poll(host);
                return true;
            case kRegReadPhase:
                if (dialect_ != Dialect::Lines) return false;
                return true;
            case kRegDummy:
                if (dialect_ != Dialect::Lines) return false;
                dummy_ = value + 1;
                return true;
            case kRegPollType:
                if (dialect_ == Dialect::Lines) {
                    nandParams_[static_cast<std::size_t>(multi_ % kNandParams)] = value & 0xFF;
                    if (++multi_ > kNandParams) b.Error("page reader parameters written more than seven times");
                    return true;
                }
                pollType_ = value;
                return true;
            case kRegNandPages:
                if (dialect_ != Dialect::Lines) {
                    // The DataFlash power-up sets it to 1; the single/quad
                    // engine keeps it without changing its bus behaviour.
                    b.Note(TraceKind::Register, command, value, "kept, no effect on the bus");
                    return true;
                }
                ReadPages(host, (value & 0xFF) + 1);
                return true;
            default:
                // Registers 0 to 15 other than the address mean nothing to
                // this engine; the programmer's reset clears them all.
                if (resetRun) {
                    b.Note(TraceKind::Register, command, value, "cleared by the reset");
                    return true;
                }
                return false;
        }
    }

    // Data bytes of a frame (119) go to the chip at once where it takes them
    // so, with the bus time of each byte.
    std::size_t CommandRun(LogicHost& host, int command, std::span<const std::uint8_t> pairs) override {
        if (command != kRegOutMore) return 0;
        if (command != lastCmd_) multi_ = 0;
        lastCmd_ = command;
        Board& b = host.board;
        resetRun_.Break(b);
        bool sampled = false;
        const SerialWiring& w = Wiring(&sampled);
        Begin(b, w);
        const int lines = std::min(Lines(), 4);
        const std::size_t done = bus_.ClockIn(b, lines, pairs, 2);
        for (std::size_t k = 0; k < done; ++k) Spend(b, 8 / lines);
        return done;
    }

private:
    void AssignPin(Board& b, int code) {
        ++pinsVersion_;
        if (select_ >= kDataInputBase && select_ < kDataInputBase + kDataInputs) {
            // A data input takes the level of a socket pin; 254 is no pin.
            input_[static_cast<std::size_t>(select_ - kDataInputBase)] = code < kPins ? code + 1 : 0;
            return;
        }
        if (select_ < 0 || select_ >= kPins) {
            b.Error("pin function for pin value " + std::to_string(select_));
            return;
        }
        const int pin = select_ + 1;
        func_[static_cast<std::size_t>(select_)] = code;
        switch (code) {
            case kFnLow:
            case kFnClock:
            case kFnDevIn:
                b.SetLevel(pin, 0);
                b.SetDriver(pin, true);
                break;
            case kFnHigh:
            case kFnCs:
                b.SetLevel(pin, 1);
                b.SetDriver(pin, true);
                break;
            case kFnSpare:
                break;
            case kFnDevOut:
                b.SetDriver(pin, false);
                break;
            default:
                if (code >= kFnIo0 && code <= kFnIo7) {
                    b.SetDriver(pin, false);
                    break;
                }
                b.Error("pin function code " + std::to_string(code));
        }
    }

    int PinWith(int code) const {
        for (int i = 0; i < kPins; ++i)
            if (func_[static_cast<std::size_t>(i)] == code) return i + 1;
        return 0;
    }

    int Lines() const {
        if (dialect_ == Dialect::SingleQuad) return mode_ == 1 ? 4 : 1;
        return mode_ == 2 || mode_ == 4 || mode_ == 8 ? mode_ : 1;
    }

    // Which pins carry the bus now, and whether the engine samples the
    // chip's output where the chip drives it. Kept until a pin function,
    // a data input or the mode changes.
    const SerialWiring& Wiring(bool* sampled) {
        if (!wiringValid_ || wiringVersion_ != pinsVersion_ || wiringMode_ != mode_) {
            wiring_ = FindWiring(&wiringSampled_);
            wiringVersion_ = pinsVersion_;
            wiringMode_ = mode_;
            wiringValid_ = true;
        }
        *sampled = wiringSampled_;
        return wiring_;
    }

    SerialWiring FindWiring(bool* sampled) const {
        SerialWiring w;
        w.cs = PinWith(kFnCs);
        w.sck = PinWith(kFnClock);
        const int lines = Lines();
        bool ok = true;
        if (dialect_ == Dialect::SingleQuad && lines == 1) {
            w.io[0] = PinWith(kFnDevIn);
            w.io[1] = PinWith(kFnDevOut);
            ok = w.io[1] != 0 && input_[0] == w.io[1];
        } else {
            for (int k = 0; k < 4; ++k) w.io[static_cast<std::size_t>(k)] = PinWith(kFnIo0 + k);
            if (lines == 1) {
                ok = w.io[1] != 0 && input_[1] == w.io[1];
            } else {
                for (int k = 0; k < std::min(lines, 4); ++k)
                    ok = ok && w.io[static_cast<std::size_t>(k)] != 0 &&
                         input_[static_cast<std::size_t>(k)] == w.io[static_cast<std::size_t>(k)];
            }
        }
        if (sampled) *sampled = ok;
        return w;
    }

    void Spend(Board& b, int clocks) {
        // Nanoseconds of the bus clock, gathered into whole microseconds.
        if (clocks != spendClocks_ || divider_ != spendDivider_) {
            spendClocks_ = clocks;
            spendDivider_ = divider_;
            spendNs_ =
                static_cast<std::uint64_t>(clocks) * 1000000 * static_cast<std::uint64_t>(divider_ + 1) / kBusClockKHz;
        }
        ns_ += spendNs_;
        if (ns_ >= 1000) {
            b.Clock().Advance(ns_ / 1000);
            ns_ %= 1000;
        }
    }

    std::uint8_t Transfer(LogicHost& host, std::uint8_t out) {
        Board& b = host.board;
        bool sampled = false;
        const SerialWiring& w = Wiring(&sampled);
        Begin(b, w);
        const int lines = std::min(Lines(), 4);
        Spend(b, 8 / lines);
        const std::uint8_t in = bus_.Clock(b, out, lines);
        return sampled ? in : 0xFF;
    }

    // A byte of a frame already selected whose bus time is spent.
    std::uint8_t Exchange(LogicHost& host, std::uint8_t out) {
        bool sampled = false;
        Wiring(&sampled);
        const std::uint8_t in = bus_.Clock(host.board, out, std::min(Lines(), 4));
        return sampled ? in : 0xFF;
    }

    // The frame starts on the wiring, or goes on over it when the pins or
    // the mode changed inside it.
    void Begin(Board& b, const SerialWiring& w) {
        if (!frame_) {
            bus_.Select(b, w);
            frame_ = true;
        } else if (w.cs != frameWiring_.cs || w.sck != frameWiring_.sck || w.io != frameWiring_.io) {
            bus_.Rewire(b, w);
        }
        frameWiring_ = w;
    }

    void EndFrame(LogicHost& host) {
        if (frame_) bus_.Deselect(host.board);
        frame_ = false;
    }

    void Out(LogicHost& host, int value, bool last) {
        Transfer(host, static_cast<std::uint8_t>(value));
        if (last) EndFrame(host);
    }

    void Read(LogicHost& host, std::uint32_t n) {
        for (int i = 0; i < dummy_; ++i) Transfer(host, 0xFF);
        dummy_ = 0;
        std::uint32_t i = n ? ReadAtOnce(host, n) : 0;
        for (; i < n; ++i) host.romStream.push_back(Transfer(host, 0xFF));
        EndFrame(host);
    }

    // The bytes of a read that the chip hands over at once, with the bus
    // time of each byte; the same bytes and time as one Transfer each.
    std::uint32_t ReadAtOnce(LogicHost& host, std::uint32_t n) {
        Board& b = host.board;
        bool sampled = false;
        const SerialWiring& w = Wiring(&sampled);
        if (!sampled) return 0;
        Begin(b, w);
        const int lines = std::min(Lines(), 4);
        const std::size_t done = bus_.ClockOut(b, lines, n, host.romStream);
        for (std::size_t k = 0; k < done; ++k) Spend(b, 8 / lines);
        return static_cast<std::uint32_t>(done);
    }

    // The page reader: for each page the next one into the cache, the status
    // until the chip is ready, and the cache read of the parameters.
    void ReadPages(LogicHost& host, int count) {
        Board& b = host.board;
        const auto& p = nandParams_;
        const int mode = p[1] | ((p[2] & 0x0F) << 8);
        const int dummy = (p[2] >> 4) + 1;
        const int column = p[3] | (p[4] << 8);
        const int length = (p[5] | (p[6] << 8)) + 1;
        const int saved = mode_;
        for (int page = 0; page < count; ++page) {
            mode_ = 1;
            Out(host, 0x31, true);
            for (std::uint64_t waited = 0;; waited += kPollStepUs) {
                Out(host, 0x0F, false);
                Out(host, 0xC0, false);
                const std::uint8_t status = Transfer(host, 0xFF);
                EndFrame(host);
                if (!(status & 0x01)) break;
                if (waited >= pollLimit_) {
                    b.Note(TraceKind::Register, kRegNandPages, status, "page reader: chip stays busy");
                    host.errorLatch = true;
                    break;
                }
                b.Clock().Advance(kPollStepUs);
            }
            mode_ = (mode >> 8) & 0xF;
            Out(host, p[0], false);
            mode_ = (mode >> 4) & 0xF;
            Out(host, (column >> 8) & 0xFF, false);
            Out(host, column & 0xFF, false);
            mode_ = mode & 0xF;
            for (int i = 0; i < dummy; ++i) Transfer(host, 0xFF);
            for (int i = 0; i < length; ++i) host.romStream.push_back(Transfer(host, 0xFF));
            EndFrame(host);
        }
        mode_ = saved;
        multi_ = 0;
    }

    void Poll(LogicHost& host) {
        Board& b = host.board;
        const std::uint8_t busy = pollType_ == 2 ? 0x80 : 0x01;
        // Type 1 polls a flag status register: ready when its bit 7 is set.
        const bool readyHigh = pollType_ == 1;
        std::uint64_t waited = 0;
        // While the chip promises the same status byte, the reads cost their
        // bus time and give that byte without clocking the chip.
        std::uint64_t steadyUntil = 0, repeats = 0;
        std::uint8_t last = 0xFF;
        for (;;) {
            std::uint8_t status;
            if (steadyUntil != 0) {
                Spend(b, 8 / std::min(Lines(), 4));
                if (b.Clock().NowUs() < steadyUntil) {
                    status = last;
                    ++repeats;
                } else {
                    bus_.Repeated(b, repeats);
                    repeats = 0;
                    steadyUntil = 0;
                    status = last = Exchange(host, 0xFF);
                }
            } else {
                status = last = Transfer(host, 0xFF);
                if (status & busy) steadyUntil = bus_.SteadyUntil(b);
            }
            if (readyHigh ? (status & 0x80) != 0 : !(status & busy)) break;
            if (waited >= pollLimit_) {
                b.Note(TraceKind::Register, kRegPollStart, status, "status polling timed out");
                host.errorLatch = true;
                break;
            }
            b.Clock().Advance(kPollStepUs);
            waited += kPollStepUs;
        }
        bus_.Repeated(b, repeats);
        EndFrame(host);
    }

    int number_;
    ResetClearRun resetRun_;
    Dialect dialect_;
    std::array<int, kPins> func_{};
    std::array<int, kDataInputs> input_{};
    int select_ = 0;
    int mode_ = 0;
    int divider_ = 0;
    int lastCmd_ = -1, multi_ = 0;
    std::uint32_t readLen_ = 0;
    std::uint32_t pollLimit_ = 0;
    int pollType_ = 0;
    std::array<int, kNandParams> nandParams_{};
    int dummy_ = 0;
    bool frame_ = false;
    SerialWiring frameWiring_;
    std::uint64_t ns_ = 0;
    int spendClocks_ = -1, spendDivider_ = -1;
    std::uint64_t spendNs_ = 0;
    SerialBus bus_;
    std::uint64_t pinsVersion_ = 0, wiringVersion_ = 0;
    int wiringMode_ = 0;
    bool wiringValid_ = false, wiringSampled_ = false;
    SerialWiring wiring_;
};

const LogicRegistrar kSingleQuad(3, {221, 224, 225},
                                 [](int n) { return std::make_unique<SerialBusEngine>(n, Dialect::SingleQuad); });
// 532 is the serial NAND configuration: the multi-line dialect with its page reader.
const LogicRegistrar kLines(3, {533, 532},
                            [](int n) { return std::make_unique<SerialBusEngine>(n, Dialect::Lines); });

}  // namespace
}  // namespace fennick::sim
