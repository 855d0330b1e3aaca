#include "sim/bench_meter.h"

#include <cstdio>
#include <cstdlib>

namespace fennick::sim {
namespace {

struct Route {
    int drivenPin, measuredPin;
};
constexpr Route kFixture[] = {{4, 11}, {3, 12}, {1, 34}, {8, 11}, {7, 12}};
constexpr int kGroundPin = 24;

}  // namespace

int CalibrationFixtureMillivolts(const Board& board) {
    if (!board.Pin(kGroundPin).gnd) return 0;
    for (const Route& r : kFixture) {
        const PinState& s = board.Pin(r.drivenPin);
        if (s.driven && s.level == 1 && !s.vcc && !s.vpp) {
            const int mv = board.Millivolts(r.measuredPin);
            return mv > 0 ? mv : 0;
        }
    }
    return 0;
}

std::function<int()> CalibrationFixtureProbe(const Board& board) {
    return [&board] {
        std::lock_guard hold(board.Lock());
        return CalibrationFixtureMillivolts(board);
    };
}

BenchMeter::BenchMeter(std::function<int()> probe) : probe_(std::move(probe)) {
    if (line_.Ok()) thread_ = std::thread([this] { Run(); });
}

BenchMeter::~BenchMeter() {
    stop_ = true;
    line_.Wake();
    if (thread_.joinable()) thread_.join();
}

std::vector<std::string> BenchMeter::Commands() const {
    std::lock_guard lock(mutex_);
    return commands_;
}

void BenchMeter::Run() {
    std::string pending;
    while (!stop_) {
        if (behaviour_ == Behaviour::Babble) {
            // Endless chatter without a prompt.
            line_.TryWrite("#######################\r\n");
            line_.Read(5);
            continue;
        }
        const std::string got = line_.Read(100);
        for (char c : got) {
            if (c == '\n') {
                if (!pending.empty() && pending.back() == '\r') pending.pop_back();
                if (!pending.empty()) Handle(pending);
                pending.clear();
            } else {
                pending += c;
            }
        }
    }
}

void BenchMeter::Handle(const std::string& command) {
    {
        std::lock_guard lock(mutex_);
        commands_.push_back(command);
    }
    if (behaviour_ != Behaviour::Normal) return;
    const bool trigger = command.find("TRG") != std::string::npos;
    if (trigger) triggered_ = probe_ ? probe_() : 0;
    std::string answer;
    if (command.find("VAL1?") != std::string::npos) {
        char text[32];
        std::snprintf(text, sizeof text, "%+.2fE+0\r\n", triggered_ / 1000.0);
        answer = text;
        ++readings_;
    }
    line_.Write(answer + "=>\r\n");
}

}  // namespace fennick::sim
