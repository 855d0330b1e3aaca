// The byte-serial flash configuration of the parallel-port programmers (285)
// with the part behind it: the logic's byte-transfer register (our own
// definition: register 6 the byte to send, 8 into register 7 one transfer,
// bit 1 of register 7 busy while it runs, register 8 the byte received;
// register 0 = 0 selects the part, 1 releases it) and a 2 MB flash that
// takes command frames, as its protocol goes:
// - 85h, 00h: the identifier bytes follow; 83h, 00h: the status byte,
//   again at each read (bit 0 ready, bit 3 program error, bit 4 erase
//   error, bit 7 busy);
// - 52h and four address bytes (bits 17-23, 9-16, 7-8, 0-6), four dummy
//   bytes: the array from that address on;
// - F2h, the address, then the data: the page is programmed when the part
//   is released (bits only cleared), busy for its program time;
// - F1h and the address bytes of bits 17-23 and 9-16: the 8 KB block is
//   erased when released, busy for its erase time.
// A frame without a supply on the socket, or with the socket empty, is
// ignored (the received bytes read FFh). The part in the socket
// (SERIAL-FLASH-2M, a DIP28 with ground on pin 14 and VCC on 28, which is
// all the contact probes see of it) holds the array, which the socket keeps
// as its chip file; without it the array lives with the simulated
// programmer (a new board starts erased).
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "sim/chip_model.h"
#include "sim/faults.h"
#include "sim/latch_logic.h"

namespace fennick::sim {
namespace {

constexpr int kSelect = 0, kMode = 4, kSend = 6, kXfer = 7, kReceived = 8, kLastReg = 10;
constexpr std::uint32_t kBytes = 0x200000, kBlock = 0x2000;
constexpr std::uint8_t kMaker = 0x1F, kDevice = 0x5B;
constexpr std::uint64_t kProgramUs = 300, kEraseUs = 20000;

struct Part {
    std::vector<std::uint8_t> array = std::vector<std::uint8_t>(kBytes, 0xFF);
    std::uint64_t busyUntil = 0, lastSeen = 0;
};

// The package of the part: its pins carry nothing but the supplies (the
// logic speaks to the part), and it keeps the array.
class SerialFlashPackage : public ChipModel {
public:
    std::vector<std::uint8_t>& Array() override { return array_; }
    ProbePins Probe() const override { return {28, {14}, {28}}; }
    void PinsChanged(SocketPins&) override {}

private:
    std::vector<std::uint8_t> array_ = std::vector<std::uint8_t>(kBytes, 0xFF);
};
const ChipModelRegistrar kPackage("SERIAL-FLASH-2M", [] { return std::make_unique<SerialFlashPackage>(); });

Part& PartOf(Board& board) {
    static std::map<const Board*, Part> parts;
    Part& p = parts[&board];
    // A board at the same place that starts its clock again is a new one.
    if (board.NowUs() < p.lastSeen) p = Part{};
    p.lastSeen = board.NowUs();
    return p;
}
// The cells: those of the part in the socket, else the programmer's own.
std::vector<std::uint8_t>& CellsOf(Board& board) {
    if (auto* chip = dynamic_cast<SerialFlashPackage*>(board.Sock().chip.get()))
        if (chip->Array().size() == kBytes) return chip->Array();
    return PartOf(board).array;
}

class ByteSerialFlash : public LatchLogic {
public:
    bool Write(Board& board, int reg, int value) override {
        switch (reg) {
            case kSelect:
                if (value == 0) {
                    frame_.clear();
                } else if (value == 1) {
                    if (!frame_.empty()) Release(board);
                    frame_.clear();
                } else {
                    board.Error("byte-serial select " + std::to_string(value));
                }
                selected_ = value == 0;
                return true;
            case kMode:
                if (value != 1 && value != 0) board.Error("byte-serial mode " + std::to_string(value));
                return true;
            case kSend:
                send_ = static_cast<std::uint8_t>(value);
                return true;
            case kXfer:
                if (value != 8) board.Error("byte-serial transfer " + std::to_string(value));
                if (selected_) Transfer(board);
                return true;
            default:
                if (reg <= kLastReg) {
                    if (value != 0) board.Error("byte-serial register " + std::to_string(reg));
                    return true;
                }
                return false;
        }
    }

    bool Read(Board& board, int reg, int* value) override {
        if (reg == kXfer) return *value = 0, true;
        if (reg == kReceived) return *value = received_, true;
        (void)board;
        return false;
    }

private:
    bool Ready(const Board& board, const Part& p) const {
        return !board.SocketFaults().chipNeverReady && board.NowUs() >= p.busyUntil;
    }

    std::uint32_t FrameAddress() const {
        return ((frame_[1] & 0x7Fu) << 17) | (frame_[2] << 9) | ((frame_[3] & 3u) << 7) | (frame_[4] & 0x7Fu);
    }

    // One byte each way: the byte sent joins the frame, the byte received is
    // what the frame gives at that place.
    static bool Present(const Board& board) { return board.AnySupplyOn() && !board.SocketFaults().emptySocket; }

    void Transfer(Board& board) {
        if (!Present(board)) {
            received_ = 0xFF;
            return;
        }
        Part& p = PartOf(board);
        const std::size_t at = frame_.size();
        received_ = 0xFF;
        if (!frame_.empty()) {
            switch (frame_[0]) {
                case 0x85:
                    if (at == 2) received_ = kMaker;
                    if (at == 3) received_ = kDevice;
                    break;
                case 0x83:
                    if (at >= 2) received_ = Ready(board, p) ? (error_ | 0x01) : 0x80;
                    break;
                case 0x52:
                    if (at >= 9) {
                        const std::uint32_t a = (FrameAddress() + static_cast<std::uint32_t>(at - 9)) % kBytes;
                        received_ = CellsOf(board)[a];
                        const auto& f = board.SocketFaults();
                        if (f.stuckBitMask && a == f.stuckBitAddr) received_ |= f.stuckBitMask;
                    }
                    break;
                default:
                    break;
            }
        }
        frame_.push_back(send_);
    }

    void Release(Board& board) {
        Part& p = PartOf(board);
        if (!Present(board) || !Ready(board, p)) return;
        const std::uint8_t command = frame_[0];
        if (command == 0xF2 && frame_.size() > 5) {
            error_ = 0;
            const auto& f = board.SocketFaults();
            const std::uint32_t first = FrameAddress();
            for (std::size_t i = 5; i < frame_.size(); ++i) {
                const std::uint32_t a = (first + static_cast<std::uint32_t>(i - 5)) % kBytes;
                std::uint8_t v = CellsOf(board)[a] & frame_[i];
                if (f.stuckBitMask && a == f.stuckBitAddr) v |= f.stuckBitMask;
                if (v != frame_[i]) error_ = 0x08;
                CellsOf(board)[a] = v;
            }
            p.busyUntil = board.NowUs() + kProgramUs;
        } else if (command == 0xF1 && frame_.size() == 3) {
            error_ = 0;
            const std::uint32_t a = (((frame_[1] & 0x7Fu) << 17) | (frame_[2] << 9)) % kBytes;
            const std::uint32_t start = a / kBlock * kBlock;
            auto& cells = CellsOf(board);
            for (std::uint32_t i = start; i < start + kBlock; ++i) cells[i] = 0xFF;
            p.busyUntil = board.NowUs() + kEraseUs;
        }
    }

    std::vector<std::uint8_t> frame_;
    std::uint8_t send_ = 0, received_ = 0xFF, error_ = 0;
    bool selected_ = false;
};

const LatchLogicRegistrar kRegistrar({285}, [](int) { return std::make_unique<ByteSerialFlash>(); });

}  // namespace
}  // namespace fennick::sim
