#include "sim/lpt_programmer.h"

#include <algorithm>

#include "platform/stand_in.h"

namespace fennick::sim {
namespace {

constexpr int kEepromReg = 13;
constexpr int kTimerCountReg = 17;
constexpr int kGangSelectReg = 14;  // model 3, active low: 0 all sockets, 0xFF none
constexpr int kGangModeReg = 20, kGangPairMode = 2;
constexpr std::uint64_t kPortAccessUs = 1;  // what one port access costs on the bus

// Model 1: socket pins on the outputs of its switch latches, by position
// 1..16 in each list (99: no switch there).
constexpr int kNone = 99;
constexpr int kM1Vpp[16] = {5, 11, 34, 35, 15, 14, 38, 9, 16, 17, 39, 30, 27, 19, 32, 33};
constexpr int kM1Vcc[16] = {40, 12, 15, 44, 36, 34, 30, 38, 99, 99, 29, 28, 99, 99, 99, 25};
constexpr int kM1Gnd[16] = {16, 14, 20, 33, 25, 29, 35, 18, 99, 99, 99, 99, 24, 15, 34, 99};

// Models 0 and 3: per socket pin the VCC and ground latch outputs (bank set)
// and the ground and VCC relays (latch -1: none).
struct M0Out {
    int latch, index;
};
struct M0Row {
    M0Out vcc, gnd, gndRelay, vccRelay;
};
constexpr M0Row kM0[48] = {
    {{16, 4}, {22, 6}, {-1, 0}, {-1, 0}}, {{17, 3}, {22, 0}, {-1, 0}, {-1, 0}}, {{16, 5}, {22, 2}, {-1, 0}, {-1, 0}},
    {{17, 2}, {22, 4}, {-1, 0}, {-1, 0}}, {{16, 7}, {23, 6}, {-1, 0}, {-1, 0}}, {{17, 0}, {23, 0}, {-1, 0}, {-1, 0}},
    {{16, 6}, {23, 2}, {-1, 0}, {-1, 0}}, {{17, 1}, {23, 4}, {-1, 0}, {-1, 0}}, {{16, 1}, {24, 6}, {-1, 0}, {-1, 0}},
    {{17, 6}, {24, 0}, {-1, 0}, {-1, 0}}, {{16, 0}, {24, 2}, {-1, 0}, {-1, 0}}, {{17, 7}, {24, 4}, {-1, 0}, {-1, 0}},
    {{16, 2}, {25, 6}, {-1, 0}, {-1, 0}}, {{17, 5}, {25, 0}, {-1, 0}, {-1, 0}}, {{16, 3}, {25, 2}, {29, 5}, {-1, 0}},
    {{17, 4}, {25, 4}, {-1, 0}, {-1, 0}}, {{20, 3}, {26, 6}, {-1, 0}, {-1, 0}}, {{19, 3}, {26, 0}, {-1, 0}, {-1, 0}},
    {{20, 2}, {26, 2}, {-1, 0}, {-1, 0}}, {{19, 2}, {26, 4}, {-1, 0}, {-1, 0}}, {{20, 0}, {27, 6}, {-1, 0}, {-1, 0}},
    {{19, 0}, {27, 0}, {-1, 0}, {-1, 0}}, {{20, 1}, {27, 2}, {-1, 0}, {-1, 0}}, {{19, 1}, {27, 4}, {29, 2}, {-1, 0}},
    {{20, 6}, {27, 5}, {-1, 0}, {28, 4}}, {{19, 6}, {27, 3}, {-1, 0}, {-1, 0}}, {{20, 7}, {27, 1}, {-1, 0}, {-1, 0}},
    {{19, 7}, {27, 7}, {-1, 0}, {28, 7}}, {{20, 5}, {26, 5}, {-1, 0}, {-1, 0}}, {{19, 5}, {26, 3}, {-1, 0}, {-1, 0}},
    {{20, 4}, {26, 1}, {-1, 0}, {-1, 0}}, {{19, 4}, {26, 7}, {-1, 0}, {-1, 0}}, {{18, 3}, {25, 5}, {-1, 0}, {-1, 0}},
    {{21, 3}, {25, 3}, {29, 6}, {28, 5}}, {{18, 2}, {25, 1}, {-1, 0}, {-1, 0}}, {{21, 2}, {25, 7}, {-1, 0}, {28, 6}},
    {{18, 0}, {24, 5}, {-1, 0}, {-1, 0}}, {{21, 0}, {24, 3}, {-1, 0}, {28, 3}}, {{18, 1}, {24, 1}, {-1, 0}, {-1, 0}},
    {{21, 1}, {24, 7}, {-1, 0}, {28, 0}}, {{18, 6}, {23, 5}, {-1, 0}, {-1, 0}}, {{21, 6}, {23, 3}, {-1, 0}, {-1, 0}},
    {{18, 7}, {23, 1}, {-1, 0}, {-1, 0}}, {{21, 7}, {23, 7}, {-1, 0}, {28, 2}}, {{18, 5}, {22, 5}, {-1, 0}, {-1, 0}},
    {{21, 5}, {22, 3}, {-1, 0}, {-1, 0}}, {{18, 4}, {22, 1}, {-1, 0}, {-1, 0}}, {{21, 4}, {22, 7}, {-1, 0}, {28, 1}},
};

struct Lines {
    std::uint8_t di, cs, sk;
};
Lines LinesOf(int model) { return model == 1 ? Lines{0x01, 0x02, 0x04} : Lines{0x10, 0x20, 0x40}; }

}  // namespace

LptProgrammer::LptProgrammer(const LptProgrammerSetup& setup, std::shared_ptr<VirtualClock> clock)
    : setup_(setup), clock_(std::move(clock)), board_(*clock_, trace_, faults_) {
    DefaultEeprom();
    board_.SetPull(kNoPull);
    // Model 0's VCC relays take channel 4 through a path that adds about a volt:
    // 0.9 V to settings below 2.5 V (the 3.3 V parts' levels and under), 1.1 V
    // from there on, which is what the supply sequences take off the level.
    // So do model 3's socket supplies.
    if (setup_.model == 0 || setup_.model == 3) board_.SetRelaySource(4, 900, 1100, 2500);
    if (setup_.model == 3) board_.SetSocketCount(kGangSockets);
}

void LptProgrammer::DefaultEeprom() {
    eeprom_.assign(std::size_t{1} << setup_.eepromAddressBits, 0xFFFF);
    std::array<std::uint8_t, 128> rec{};
    auto put = [&rec](std::size_t at, const std::string& s, std::size_t n) {
        for (std::size_t i = 0; i < n; ++i) rec[at + i] = static_cast<std::uint8_t>(i < s.size() ? s[i] : ' ');
    };
    put(0, setup_.makerTag, 4);
    put(4, setup_.serial, 7);
    put(11, setup_.hwRev, 3);
    // Calibration. Model 1: the code for V volts is 10 V on both supplies.
    // Models 0 and 3: 10 V + 8 on each of the four channels, which the eight
    // bits of the DAC hold up to 24 V (25 V would need code 258).
    for (int v = 1; v <= 25; ++v) {
        if (setup_.model == 1) {
            rec[static_cast<std::size_t>(27 + v)] = static_cast<std::uint8_t>(10 * v);
            rec[static_cast<std::size_t>(52 + v)] = static_cast<std::uint8_t>(10 * v);
        } else {
            for (int c = 0; c < 4; ++c)
                rec[static_cast<std::size_t>(27 + 25 * c + v)] = static_cast<std::uint8_t>(std::min(10 * v + 8, 0xFF));
        }
    }
    unsigned sum = 0;
    for (std::size_t i = 0; i < rec.size(); ++i)
        if (i < 24 || i > 27) sum += rec[i];
    const char* hex = "0123456789abcdef";
    for (int i = 0; i < 4; ++i)
        rec[static_cast<std::size_t>(24 + i)] = static_cast<std::uint8_t>(hex[(sum >> (12 - 4 * i)) & 0xF]);
    for (std::size_t w = 0; w < 64; ++w) eeprom_[w] = static_cast<std::uint16_t>((rec[2 * w + 1] << 8) | rec[2 * w]);
}

bool LptProgrammer::Gate() {
    std::lock_guard hold(board_.Lock());
    return GateHeld();
}

bool LptProgrammer::GatedWriteData(std::uint8_t v) {
    std::lock_guard hold(board_.Lock());
    if (!GateHeld()) return false;
    WriteDataHeld(v);
    return true;
}

bool LptProgrammer::GatedWriteControl(std::uint8_t v) {
    std::lock_guard hold(board_.Lock());
    if (!GateHeld()) return false;
    WriteControlHeld(v);
    return true;
}

bool LptProgrammer::GatedReadStatus(std::uint8_t& value) {
    std::lock_guard hold(board_.Lock());
    if (!GateHeld()) return false;
    value = ReadStatusHeld();
    return true;
}

bool LptProgrammer::GateHeld() {
    // A run over a 128 MB part makes billions of port accesses: the count
    // wraps (well defined through unsigned), and a wrapped count that comes
    // round to 0 is still no fault.
    transfers_ = static_cast<int>(static_cast<unsigned>(transfers_) + 1u);
    if (faults_.failTransferAt == 0 || faults_.failTransferAt != transfers_) return true;
    trace_.Add(clock_->NowUs(), TraceKind::Usb, transfers_, 0, "port access fails");
    return false;
}

void LptProgrammer::WriteData(std::uint8_t v) {
    std::lock_guard hold(board_.Lock());
    WriteDataHeld(v);
}

void LptProgrammer::WriteDataHeld(std::uint8_t v) {
    clock_->Advance(kPortAccessUs);
    const std::uint8_t prev = data_;
    data_ = v;
    if (!powered_) return;
    if (downloading_) {
        if (v & 0x70) {
            board_.Error("logic download cut short after " + std::to_string(bits_) + " bits");
            downloading_ = false;
        } else {
            if ((prev & 0x80) && !(v & 0x80)) {
                if (v & 1) image_[static_cast<std::size_t>(bits_ / 8)] |= static_cast<std::uint8_t>(1u << (bits_ % 8));
                if (++bits_ == LogicBits()) EndLogicDownload();
            }
            return;
        }
    }
    if (v & 0x40) {
        reg_ = v & 0x1F;
        phase_ = Phase::Address;
    } else if ((v & 0x70) == 0x30 && phase_ == Phase::Address) {
        readValue_ = RegisterRead(reg_);
        statusNibble_ = (readValue_ >> 4) & 0x0F;
        phase_ = Phase::ReadHigh;
    } else if ((v & 0x70) == 0x10 && phase_ == Phase::ReadHigh) {
        statusNibble_ = readValue_ & 0x0F;
        phase_ = Phase::ReadLow;
    } else if ((v & 0x70) == 0x20 && phase_ == Phase::Address) {
        high_ = v & 0x0F;
        phase_ = Phase::High;
    } else if ((v & 0x70) == 0 && phase_ == Phase::High) {
        phase_ = Phase::Idle;
        RegisterWrite(reg_, (high_ << 4) | (v & 0x0F));
    } else if ((v & 0x7F) == 0) {
        phase_ = Phase::Idle;  // the line at rest (around a logic download)
    } else {
        board_.Error("port byte out of protocol");
        phase_ = Phase::Idle;
    }
}

void LptProgrammer::WriteControl(std::uint8_t v) {
    std::lock_guard hold(board_.Lock());
    WriteControlHeld(v);
}

void LptProgrammer::WriteControlHeld(std::uint8_t v) {
    clock_->Advance(kPortAccessUs);
    const std::uint8_t prev = control_;
    control_ = v;
    if (!powered_ || !(prev & 1) || (v & 1)) return;
    // The falling edge of the start line: a download when the data line
    // carries its clock at rest, otherwise a restart of the logic.
    if (data_ == 0x80) {
        downloading_ = true;
        image_.assign(static_cast<std::size_t>((LogicBits() + 7) / 8), 0);
        bits_ = 0;
        logic_ = -1;
        latch_.reset();
        trace_.Add(clock_->NowUs(), TraceKind::Usb, 0, 0, "logic download started");
    } else {
        trace_.Add(clock_->NowUs(), TraceKind::Usb, 0, 0, "logic restarted");
    }
}

std::uint8_t LptProgrammer::ReadStatus() {
    std::lock_guard hold(board_.Lock());
    return ReadStatusHeld();
}

std::uint8_t LptProgrammer::ReadStatusHeld() {
    clock_->Advance(kPortAccessUs);
    if (!powered_) return 0x00;
    bool done = !faults_.neverReady;
    if (done && clock_->NowUs() < timerEnd_) {
        clock_->Advance(timerEnd_ - clock_->NowUs());
        board_.TimePassed();  // chips that finish a write in the meantime say so
    }
    return static_cast<std::uint8_t>((done ? 0x80 : 0) | (statusNibble_ << 3));
}

void LptProgrammer::EndLogicDownload() {
    downloading_ = false;
    auto mark = ReadStandInMark(image_);
    if (!mark) {
        board_.Error("logic image not known");
        return;
    }
    const int base = setup_.model == 1 ? 2000 : setup_.model == 3 ? 1000 : 0;
    logic_ = mark->item - base;
    latch_ = MakeLatchLogic(logic_);
    // Model 1's pin drivers pull as the loaded configuration says, none by default.
    if (setup_.model == 1) board_.SetPull(kNoPull);
    if (latch_) latch_->Loaded(board_, setup_.model);
    trace_.Add(clock_->NowUs(), TraceKind::Usb, logic_, 0, "logic configuration loaded");
}

void LptProgrammer::StartTimer(int count) {
    const int prescaler = regs_[static_cast<std::size_t>(PrescalerReg())];
    // The prescaler takes 8 x a - 1 for a time base of a; anything else
    // would run the timer at a rate nobody asked for.
    if ((prescaler + 1) % 8 != 0) board_.Error("timer prescaler " + std::to_string(prescaler));
    const int a = (prescaler + 1) / 8;
    const int b = regs_[16];
    const std::uint64_t us =
        static_cast<std::uint64_t>(count) * static_cast<std::uint64_t>(a) * static_cast<std::uint64_t>(b);
    timerEnd_ = clock_->NowUs() + us;
    board_.Note(TraceKind::Delay, static_cast<int>(us), count);
}

void LptProgrammer::RegisterWrite(int reg, int value) {
    if (trace_.KeepsRegisterAccess()) trace_.Add(clock_->NowUs(), TraceKind::Write, reg, value);
    // With the bank bit set, registers 16 to 31 are switch and LED latches;
    // the programming-supply latches 26 to 31 take only writes without it.
    // A latch write leaves the register of the same number (the timer's
    // prescaler and divider among them) as it was.
    const bool banked = BankSet() && reg >= 16;
    if (!banked) regs_[static_cast<std::size_t>(reg)] = static_cast<std::uint8_t>(value);
    if (reg == kTimerCountReg && !banked) return StartTimer(value);
    if (latch_ && !banked && latch_->Write(board_, reg, value)) return;
    if (reg == kEepromReg) {
        EepromLines(static_cast<std::uint8_t>(value));
        // Bits 2-3 of models 0 and 3 set the pull of the pin drivers.
        if (setup_.model != 1) {
            const int pull = value & 0x0C;
            board_.SetPull(pull == 0x04 ? kPullUp : pull == 0x0C ? kPullDown : kNoPull);
        }
    }
    // Pin latches: register 2k floats, 2k + 1 levels, eight socket pins a pair.
    if (reg <= 11) {
        const int first = 8 * (reg / 2) + (setup_.model == 1 ? 5 : 1);
        for (int bit = 0; bit < 8; ++bit) {
            const int pin = first + bit;
            if (pin < 1 || pin > kPins) continue;
            if (reg % 2 == 0)
                board_.SetDriver(pin, !((value >> bit) & 1));
            else
                board_.SetLevel(pin, (value >> bit) & 1);
        }
        return;
    }
    // With register 20 at 2 the same register takes the socket-pair value
    // of the 20-pin flash parts' adapter instead of the select.
    if (setup_.model == 3 && reg == kGangSelectReg && regs_[static_cast<std::size_t>(kGangModeReg)] == kGangPairMode)
        return board_.Note(TraceKind::Register, reg, value, "socket pair");
    if (setup_.model == 3 && reg == kGangSelectReg) {
        board_.SelectSockets(~static_cast<unsigned>(value) & 0xFFu);
        return board_.Note(TraceKind::Register, reg, value, "socket select");
    }
    if (setup_.model == 1 && Model1Register(reg, value)) return;
    if (setup_.model != 1 && Model0Register(reg, value, banked)) return;
    board_.Note(TraceKind::Register, reg, value, banked ? "switch latch" : "register");
}

bool LptProgrammer::Model0Register(int reg, int value, bool banked) {
    if (banked) {
        const int index = value & 7;
        const bool on = (value >> 3) & 1;
        auto is = [&](const M0Out& o) { return o.latch == reg && o.index == index; };
        for (int p = 1; p <= kPins; ++p) {
            const M0Row& r = kM0[p - 1];
            if (is(r.vcc)) return board_.SetSwitch(p, SwitchKind::Vcc, on), true;
            if (is(r.gnd)) return board_.SetSwitch(p, SwitchKind::Gnd, on), true;
            if (is(r.gndRelay)) return board_.SetSwitch(p, SwitchKind::GndRelay, on), true;
            if (setup_.model == 0 && is(r.vccRelay)) return board_.SetSwitch(p, SwitchKind::VccRelay, on), true;
        }
        if (reg == 29 && index == 7) return board_.SetLed(1, on), true;
        // Outputs 0 and 1: the PIC programming-voltage circuit on pins 19 and 38.
        if (reg == 29 && index <= 1) return board_.SetSwitch(index == 0 ? 19 : 38, SwitchKind::PicVpp, on), true;
        if (setup_.model == 3 && reg == 31) {
            // The eight sockets' pass LEDs, one bit a socket.
            socketLeds_ = static_cast<unsigned>(value) & 0xFFu;
            return board_.Note(TraceKind::Led, reg, value, "socket pass leds"), true;
        }
        if (setup_.model == 0 && reg == 30) {
            // The gang adapter's pass LEDs, one latch output a socket.
            socketLeds_ = on ? socketLeds_ | (1u << index) : socketLeds_ & ~(1u << index);
            return board_.Note(TraceKind::Led, reg, value, "socket pass led " + std::to_string(index)), true;
        }
        if (setup_.model == 3 && reg == 28 && index <= 3) {
            // The gang sockets' own supplies: outputs 0 and 3 VCC, 1 and 2 ground.
            board_.Note(TraceKind::Switch, 0, on ? 1 : 0,
                        std::string(index == 0 || index == 3 ? "socket vcc " : "socket gnd ") + std::to_string(index));
            socketSupply_ = on ? socketSupply_ | (1u << index) : socketSupply_ & ~(1u << index);
            board_.SetSocketVcc((socketSupply_ & 0x9u) != 0);
            board_.SetSocketGnd((socketSupply_ & 0x6u) != 0);
            return true;
        }
        board_.Note(TraceKind::Register, reg, value, "latch output");
        return true;
    }
    if (reg == 18) {
        // The DAC of the channel selected in register 13; 0.1 V a count above 8.
        const int channel = (regs_[13] & 3) + 1;
        board_.SetSupply(channel, std::max(0, (value - 8) * 100));
        return true;
    }
    if (reg >= 26 && reg <= 31) {
        for (int p = 1; p <= kPins; ++p) {
            const int latch = 26 + 2 * ((p - 1) / 16) + ((p - 1) % 2);
            const int mask = 0x80 >> (((p - 1) % 16) / 2);
            if (latch == reg) board_.SetSwitch(p, SwitchKind::Vpp, (value & mask) != 0);
        }
        return true;
    }
    return false;
}

bool LptProgrammer::Model1Register(int reg, int value) {
    switch (reg) {
        case 19: {
            // The DAC takes the code in register 20 when its select is written:
            // 1 the programming supply, 0 VCC; one count is 0.1 V.
            const int mv = 100 * regs_[20];
            if (value == 1) {
                board_.SetSupply(1, mv);
                board_.SetSupply(2, mv);
            } else if (value == 0) {
                board_.SetSupply(3, mv);
                board_.SetSupply(4, mv);
            } else {
                board_.Error("DAC select " + std::to_string(value));
            }
            return true;
        }
        case 27:
        case 28:
            for (int bit = 0; bit < 8; ++bit) {
                const int pin = kM1Vpp[(reg - 27) * 8 + bit];
                board_.SetSwitch(pin, SwitchKind::Vpp, (value >> bit) & 1);
            }
            return true;
        case 29:
        case 30:
        case 31: {
            const int index = value & 7;
            const bool on = (value >> 3) & 1;
            const int* list = reg == 30 ? kM1Vcc : kM1Gnd;
            const SwitchKind kind = reg == 30 ? SwitchKind::Vcc : SwitchKind::Gnd;
            if (reg == 31) {
                // Shared latch: VCC at positions 9..16 and ground at 9..16.
                if (kM1Vcc[8 + index] != kNone)
                    board_.SetSwitch(kM1Vcc[8 + index], SwitchKind::Vcc, on);
                else if (kM1Gnd[8 + index] != kNone)
                    board_.SetSwitch(kM1Gnd[8 + index], SwitchKind::Gnd, on);
                else
                    board_.Note(TraceKind::Register, reg, value, index == 1 ? "pull switch" : "latch output");
                return true;
            }
            if (list[index] != kNone) board_.SetSwitch(list[index], kind, on);
            return true;
        }
        default:
            return false;
    }
}

int LptProgrammer::RegisterRead(int reg) {
    int v = RegisterValue(reg);
    if (reg == faults_.stuckRegister) v |= faults_.stuckRegisterBits;
    if (trace_.KeepsRegisterAccess()) trace_.Add(clock_->NowUs(), TraceKind::Read, reg, v);
    return v;
}

int LptProgrammer::RegisterValue(int reg) {
    if (int v = 0; latch_ && latch_->Read(board_, reg, &v)) return v;
    if (reg == kEepromReg) return (regs_[kEepromReg] & 0xFE) | dataOut_;
    if (reg <= 5) {
        const int first = 8 * reg + (setup_.model == 1 ? 5 : 1);
        int v = 0;
        for (int bit = 0; bit < 8; ++bit)
            if (first + bit <= kPins && board_.ReadLevel(first + bit)) v |= 1 << bit;
        return v;
    }
    return regs_[static_cast<std::size_t>(reg)];
}

void LptProgrammer::EepromLines(std::uint8_t value) {
    const Lines l = LinesOf(setup_.model);
    const std::uint8_t prev = lines_;
    lines_ = value;
    const bool cs = value & l.cs, wasCs = prev & l.cs;
    const int addrBits = setup_.eepromAddressBits;
    if (cs && !wasCs) {
        shiftCount_ = 0;
        shift_ = 0;
        opcode_ = -1;
        readBit_ = -1;
        dataOut_ = 1;
        return;
    }
    if (!cs && wasCs) {
        // A write with all its data bits programs the word now.
        if (opcode_ == 1 && shiftCount_ == 3 + addrBits + 16) {
            if (writeEnabled_)
                eeprom_[static_cast<std::size_t>(address_)] = static_cast<std::uint16_t>(shift_);
            else
                board_.Error("identity EEPROM written while write-protected");
        } else if (opcode_ == 3 && writeEnabled_) {
            eeprom_[static_cast<std::size_t>(address_)] = 0xFFFF;
        }
        opcode_ = -1;
        return;
    }
    if (!cs || !(value & l.sk) || (prev & l.sk)) return;
    // A rising clock with the chip selected.
    if (readBit_ >= 0) {
        dataOut_ = (eeprom_[static_cast<std::size_t>(address_)] >> readBit_) & 1;
        --readBit_;
        if (readBit_ < 0) readBit_ = -2;
        return;
    }
    if (readBit_ == -2) return;
    const int di = (value & l.di) ? 1 : 0;
    if (shiftCount_ == 0 && di == 0) return;  // waiting for the start bit
    if (opcode_ == 1 && shiftCount_ >= 3 + addrBits + 16) return;
    shift_ = (shift_ << 1) | static_cast<std::uint32_t>(di);
    ++shiftCount_;
    if (shiftCount_ == 3 + addrBits) {
        opcode_ = static_cast<int>((shift_ >> addrBits) & 3);
        address_ = static_cast<int>(shift_ & ((1u << addrBits) - 1));
        if (opcode_ == 2) {
            dataOut_ = 0;  // the dummy bit before the data
            readBit_ = 15;
        } else if (opcode_ == 0) {
            const int sub = address_ >> (addrBits - 2);
            if (sub == 3) writeEnabled_ = true;
            if (sub == 0) writeEnabled_ = false;
        }
        if (opcode_ == 1) shift_ = 0;
    }
}

}  // namespace fennick::sim
