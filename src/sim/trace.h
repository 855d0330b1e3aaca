// What the simulated programmer records: every pin, switch, supply and
// register change with its virtual time, and every error (an unknown command,
// a refused write, a short between supplies). Tests read it back.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace fennick::sim {

enum class TraceKind {
    Pin,       // a = pin, b = level (0, 1; 2 floating)
    Switch,    // a = pin, b = on; text names the switch (vcc, vpp, gnd, relay)
    Supply,    // a = channel, b = millivolts
    Register,  // a = command, b = value (commands the board keeps as state)
    Delay,     // a = microseconds waited
    Usb,       // control requests, modes, firmware, logic
    Led,       // a = led (0 fail, 1 pass), b = on
    Error,     // something real hardware would not have done or accepted
    Write,     // a = register, b = value: every register write as it arrived (kept on request)
    Read,      // a = register, b = value returned (kept on request)
};

struct TraceEvent {
    std::uint64_t timeUs = 0;
    TraceKind kind = TraceKind::Usb;
    int a = 0;
    int b = 0;
    std::string text;
};

class Trace {
public:
    void Add(std::uint64_t t, TraceKind kind, int a, int b, std::string text = {}) {
        if (kind == TraceKind::Error) errors_.push_back(text);
        if (events_.size() < kLimit) events_.push_back({t, kind, a, b, std::move(text)});
    }
    const std::vector<TraceEvent>& Events() const { return events_; }
    // Error texts, kept even when the event list is full.
    const std::vector<std::string>& Errors() const { return errors_; }
    void Clear() {
        events_.clear();
        errors_.clear();
    }
    // Every register write and read the programmer receives goes in as well
    // (Write and Read events) while this is on; off by default, since a long
    // run would fill the list with them.
    void KeepRegisterAccess(bool on) { registerAccess_ = on; }
    bool KeepsRegisterAccess() const { return registerAccess_; }

private:
    static constexpr std::size_t kLimit = 2'000'000;
    std::vector<TraceEvent> events_;
    std::vector<std::string> errors_;
    bool registerAccess_ = false;
};

}  // namespace fennick::sim
