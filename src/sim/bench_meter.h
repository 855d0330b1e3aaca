// A simulated bench DC voltmeter on a serial line, and the calibration
// fixture that connects it to the socket. The meter takes command lines
// ending in CR LF and answers each with its prompt "=>" CR LF; "VAL1?" is
// first answered with the last triggered reading in volts, two decimals and
// an exponent ("+12.34E+0"). It can be told to stay silent or to babble.
//
// The fixture: the pin that the calibration drives high energises the relay
// that puts the meter on one socket pin (4 -> 11, 3 -> 12, 1 -> 34, 8 -> 11,
// 7 -> 12), against ground on pin 24.
#pragma once

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "sim/board.h"
#include "sim/pty_line.h"

namespace fennick::sim {

// The voltage the fixture's meter sees on the board, in mV; 0 when no relay
// is energised or the pin carries nothing.
int CalibrationFixtureMillivolts(const Board& board);
// The same as the meter's probe: it looks under the board's lock, since the
// meter runs on its own thread while the programmer changes the board.
std::function<int()> CalibrationFixtureProbe(const Board& board);

class BenchMeter {
public:
    enum class Behaviour { Normal, Silent, Babble };

    // probe: the voltage at the meter's input in mV.
    explicit BenchMeter(std::function<int()> probe);
    ~BenchMeter();  // stops the meter's thread
    BenchMeter(const BenchMeter&) = delete;
    BenchMeter& operator=(const BenchMeter&) = delete;

    // The device the program opens as its serial port.
    const std::string& Path() const { return line_.SlavePath(); }
    bool Ok() const { return line_.Ok(); }
    void SetBehaviour(Behaviour b) { behaviour_ = b; }
    // Every command line received, in order.
    std::vector<std::string> Commands() const;
    int Readings() const { return readings_; }

private:
    void Run();
    void Handle(const std::string& command);

    PtyLine line_;
    std::function<int()> probe_;
    std::atomic<Behaviour> behaviour_{Behaviour::Normal};
    std::atomic<bool> stop_{false};
    std::atomic<int> readings_{0};
    mutable std::mutex mutex_;
    std::vector<std::string> commands_;
    int triggered_ = 0;  // mV of the last trigger
    std::thread thread_;
};

}  // namespace fennick::sim
