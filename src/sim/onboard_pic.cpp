#include "sim/onboard_pic.h"

namespace fennick::sim {
namespace {

constexpr int kLoadConfig = 0, kLoadData = 2, kReadData = 4, kIncrement = 6, kBulkErase = 9, kEraseData = 11,
              kBeginProgramming = 24, kEndProgramming = 10;
constexpr int kProgrammingMv = 8500, kMaxProgrammingMv = 13500;
constexpr std::uint64_t kWriteUs = 2500;  // a shorter cycle leaves the row as it was
constexpr std::uint16_t kBlank = 0x3FFF;

}  // namespace

OnboardPic::OnboardPic() {
    // The firmware it left the factory with: any non-blank words.
    for (std::size_t i = 0; i < program_.size(); ++i)
        program_[i] = static_cast<std::uint16_t>((0x2800 + i * 7) & kBlank);
    config_.fill(kBlank);
    config_[6] = kDeviceId;
    config_[7] = 0x3F62;
    config_[8] = 0x3480;
    data_.fill(0xFF);
    latches_.fill(kBlank);
}

void OnboardPic::SetVppSwitch(const Board& board, bool on) {
    vppSwitch_ = on;
    CheckVpp(board);
}

void OnboardPic::CheckVpp(const Board& board) {
    const int mv = board.SupplyMillivolts(1);
    if (vppSwitch_ && mv > kMaxProgrammingMv) overVoltage_ = true;
    const bool on = vppSwitch_ && mv >= kProgrammingMv && mv <= kMaxProgrammingMv;
    if (on == programming_) return;
    programming_ = on;
    // Entering programming mode starts at address 0 with a fresh command.
    pc_ = 0;
    frame_ = Frame::Command;
    bits_ = 0;
    shift_ = 0;
    out_ = 1;
    cycle_ = false;
}

int OnboardPic::DataLine() const {
    if (port_ & 4) return (port_ >> 1) & 1;
    return out_;
}

void OnboardPic::Port(const Board& board, int image) {
    CheckVpp(board);
    const int prev = port_;
    port_ = image;
    if (!programming_) return;
    if (!(prev & 1) && (image & 1)) ClockRise(board);
}

void OnboardPic::ClockRise(const Board& board) {
    const int bit = (port_ >> 1) & 1;
    switch (frame_) {
        case Frame::Command:
            shift_ |= static_cast<std::uint32_t>(bit) << bits_;
            if (++bits_ == 6) {
                const int c = static_cast<int>(shift_ & 0x3F);
                bits_ = 0;
                shift_ = 0;
                Execute(board, c);
            }
            return;
        case Frame::LoadIn:
            shift_ |= static_cast<std::uint32_t>(bit) << bits_;
            if (++bits_ == 16) {
                const auto word = static_cast<std::uint16_t>((shift_ >> 1) & kBlank);
                // Load configuration only moves to 0x2000 here.
                if (command_ != kLoadConfig) latches_[static_cast<std::size_t>(pc_ & 3)] = word;
                frame_ = Frame::Command;
                bits_ = 0;
                shift_ = 0;
            }
            return;
        case Frame::ReadOut:
            // Clock 0 is the start bit, 1..14 the data, 15 the stop bit.
            out_ = bits_ >= 1 && bits_ <= 14 ? (outWord_ >> (bits_ - 1)) & 1 : 0;
            if (++bits_ == 16) {
                frame_ = Frame::Command;
                bits_ = 0;
                out_ = 1;
            }
            return;
    }
}

std::uint16_t* OnboardPic::Cell() {
    if (pc_ < 0x2000) return &program_[static_cast<std::size_t>(pc_ % kProgramWords)];
    if (pc_ < 0x2010) return &config_[static_cast<std::size_t>(pc_ - 0x2000)];
    return nullptr;
}

void OnboardPic::Increment() { pc_ = pc_ < 0x2000 ? (pc_ + 1) & 0x1FFF : (pc_ + 1) & 0x3FFF; }

void OnboardPic::Execute(const Board& board, int command) {
    command_ = command;
    switch (command) {
        case kLoadConfig:
            pc_ = 0x2000;
            frame_ = Frame::LoadIn;
            return;
        case kLoadData:
            frame_ = Frame::LoadIn;
            return;
        case kReadData: {
            const std::uint16_t* c = Cell();
            outWord_ = c ? *c : kBlank;
            frame_ = Frame::ReadOut;
            return;
        }
        case kIncrement:
            Increment();
            return;
        case kBulkErase:
            program_.fill(kBlank);
            if (pc_ >= 0x2000) {
                config_[7] = kBlank;
                for (int i = 0; i < 4; ++i) config_[static_cast<std::size_t>(i)] = kBlank;
            }
            return;
        case kEraseData:
            data_.fill(0xFF);
            return;
        case kBeginProgramming:
            cycle_ = true;
            cycleStartUs_ = board.NowUs();
            return;
        case kEndProgramming: {
            if (!cycle_) return;
            cycle_ = false;
            if (board.NowUs() - cycleStartUs_ < kWriteUs) {
                ++shortCycles_;
                latches_.fill(kBlank);
                return;
            }
            // Programming only clears bits: an unerased row keeps its ones cleared.
            if (pc_ < 0x2000) {
                const int row = pc_ & ~3;
                for (int i = 0; i < 4; ++i) {
                    auto& cell = program_[static_cast<std::size_t>((row + i) % kProgramWords)];
                    cell = static_cast<std::uint16_t>(cell & latches_[static_cast<std::size_t>(i)]);
                }
            } else if (std::uint16_t* c = Cell()) {
                *c = static_cast<std::uint16_t>(*c & latches_[static_cast<std::size_t>(pc_ & 3)]);
            }
            latches_.fill(kBlank);
            return;
        }
        default:
            return;
    }
}

}  // namespace fennick::sim
