#include "sim/usb_programmer.h"

#include <algorithm>

#include "platform/stand_in.h"
#include "sim/onboard_pic.h"
#include "sim/pin_wait.h"

namespace fennick::sim {
namespace {

// Requests the controller and its firmware answer.
constexpr std::uint8_t kReqFirmware = 0xA0;
constexpr std::uint16_t kCpuControl = 0xE600;
constexpr std::uint8_t kReqMode = 0xB5;
constexpr std::uint8_t kEpCommands = 0x02;
constexpr std::uint8_t kEpEeprom = 0x04;
constexpr std::uint8_t kEpReadBack = 0x86;
constexpr std::uint8_t kEpStatus = 0x88;
constexpr std::uint64_t kAnswerRoundTripUs = 1000;  // a request and its answer, host scheduling included
constexpr int kPullOutput = 0;
constexpr int kFailLed = 6;
constexpr int kPassLed = 7;

struct ModelRow {
    int model;
    const char* name;
    std::uint16_t product;
    std::uint16_t release;
    const char* tag;
    int firmwareItems[2];  // the controller firmware items this model runs
};

constexpr ModelRow kModels[] = {
    {4, "Yorvane-II", 0x0021, 1, "", {3030, 3000}},   {5, "Ombrel", 0x0022, 1, "", {3031, -1}},
    {6, "Halvek4G", 0x0023, 1, "", {3033, -1}},       {7, "Dunmere2", 0x0024, 1, "", {3032, -1}},
    {8, "Yorvane-III", 0x0024, 2, "YV3", {3034, -1}}, {9, "Halvek-II", 0x0024, 3, "HK2", {3035, -1}},
};

const ModelRow& RowOf(int model) {
    for (const auto& r : kModels)
        if (r.model == model) return r;
    return kModels[4];
}

std::string Padded(const std::string& s, std::size_t n) {
    std::string f = s.substr(0, n);
    f.resize(n, ' ');
    return f;
}

}  // namespace

const char* ModelNameOf(int model) {
    switch (model) {
        case 0:
            return "Yorvane";
        case 1:
            return "Dunmere";
        case 3:
            return "Yorvane-8Gang";
        case 10:
            return "Dunmere-3";
        default:
            break;
    }
    for (const auto& r : kModels)
        if (r.model == model) return r.name;
    return "?";
}

UsbProgrammer::UsbProgrammer(const UsbProgrammerSetup& setup, std::shared_ptr<VirtualClock> clock, std::string location)
    : setup_(setup),
      clock_(std::move(clock)),
      location_(std::move(location)),
      gen_(setup.model >= 8 ? Generation3() : Generation2()),
      board_(*clock_, trace_, faults_) {
    dacPending_.fill(-1);
    DefaultEeprom();
    // Models 5 to 9 boot their controller firmware from the EEPROM; model 4
    // waits for the host to load it.
    running_ = setup_.model != 4;
    ramValid_ = running_;
    if (setup_.model == 8 || setup_.model == 9) controller_ = std::make_unique<OnboardPic>();
}

UsbDeviceInfo UsbProgrammer::Info() const {
    const ModelRow& r = RowOf(setup_.model);
    return {setup_.vendor, r.product, r.release, location_};
}

std::vector<UsbEndpoint> UsbProgrammer::Endpoints() const {
    const auto p = static_cast<std::uint16_t>(setup_.maxPacket);
    return {{kEpCommands, p}, {kEpEeprom, p}, {kEpReadBack, p}, {kEpStatus, p}};
}

void UsbProgrammer::DefaultEeprom() {
    eeprom_.fill(0xFF);
    eeprom_[0] = 0xC2;  // boot image follows
    // Calibration: the DAC steps 25 mV, so the level 2k (tenths of a volt) is code 8k.
    for (int ch = 1; ch <= 5; ++ch)
        for (int k = 0; k < 128; ++k) {
            const std::size_t at = 5888 + 256 * static_cast<std::size_t>(ch) + 2 * static_cast<std::size_t>(k);
            eeprom_[at] = static_cast<std::uint8_t>((8 * k) & 0xFF);
            eeprom_[at + 1] = static_cast<std::uint8_t>((8 * k) >> 8);
        }
    const std::string text = Padded(setup_.makerTag, 4) + Padded(RowOf(setup_.model).tag, 12) + Padded("HWREV", 8) +
                             Padded(setup_.hwRev, 8) + Padded("SERAIL", 8) + Padded(setup_.serial, 8) +
                             "USBREV  1.0A    ";
    std::copy(text.begin(), text.end(), eeprom_.begin() + 7952);
}

UsbStatus UsbProgrammer::Gate(int epoch, bool* shortOne) {
    ++transfers_;
    *shortOne = false;
    if (!plugged_) return UsbStatus::Gone;
    if (faults_.pullCableAt && transfers_ >= faults_.pullCableAt) {
        // The programmer takes its power from the bus: with the cable gone
        // every supply and driver drops and the loaded logic is lost.
        plugged_ = false;
        running_ = false;
        logic_.reset();
        latches_.fill(0);
        board_.AllOff();
        trace_.Add(clock_->NowUs(), TraceKind::Usb, transfers_, 0, "cable pulled");
        return UsbStatus::Gone;
    }
    if (epoch != epoch_) return UsbStatus::Gone;
    if (faults_.failTransferAt == transfers_) {
        trace_.Add(clock_->NowUs(), TraceKind::Usb, transfers_, 0, "transfer fails");
        return UsbStatus::Timeout;
    }
    *shortOne = faults_.shortTransferAt == transfers_;
    return UsbStatus::Ok;
}

void UsbProgrammer::Renumerate() {
    ++epoch_;
    mode_ = Mode::Command;
    window_ = false;
    inData_.clear();
    inEndless_ = false;
    pendingOut_.clear();
    readBack_.clear();
    trace_.Add(clock_->NowUs(), TraceKind::Usb, epoch_, 0, "re-enumerated");
}

void UsbProgrammer::Replug() {
    plugged_ = true;
    faults_.pullCableAt = 0;
    running_ = setup_.model != 4;
    ramValid_ = running_;
    ram_.fill(0);
    Renumerate();
}

void UsbProgrammer::PowerCycle() {
    Replug();
    logic_.reset();
    latches_.fill(0);
    board_.AllOff();
}

UsbTransfer UsbProgrammer::Control(int epoch, std::uint8_t requestType, std::uint8_t request, std::uint16_t value,
                                   std::uint16_t index, std::span<std::uint8_t> data) {
    std::lock_guard hold(board_.Lock());
    bool shortOne = false;
    const UsbStatus gate = Gate(epoch, &shortOne);
    if (gate != UsbStatus::Ok) return {gate, 0};
    if (shortOne) return {UsbStatus::Error, 0};
    const bool vendorOut = requestType == 0x40;
    const bool classOut = requestType == 0x20;

    if (vendorOut && request == kReqFirmware && value == kCpuControl) {
        if (data.size() != 1) {
            board_.Error("CPU control written with " + std::to_string(data.size()) + " bytes");
            return {UsbStatus::Stall, 0};
        }
        if (data[0] == 1) {
            cpuHeld_ = true;
            running_ = false;
            trace_.Add(clock_->NowUs(), TraceKind::Usb, 1, 0, "controller held in reset");
        } else if (data[0] == 0 && cpuHeld_) {
            cpuHeld_ = false;
            auto mark = ReadStandInMark(ram_);
            const ModelRow& row = RowOf(setup_.model);
            const bool ours = mark && (mark->item == row.firmwareItems[0] || mark->item == row.firmwareItems[1]);
            // A restart without a download runs the firmware the RAM holds.
            running_ = ramWritten_ ? ours : ramValid_;
            ramValid_ = running_;
            if (ramWritten_ && !ours)
                board_.Error(mark ? "controller firmware item " + std::to_string(mark->item) + " does not belong to " +
                                        ModelNameOf(setup_.model)
                                  : std::string("controller firmware not known"));
            ramWritten_ = false;
            trace_.Add(clock_->NowUs(), TraceKind::Usb, 0, running_ ? 1 : 0, "controller released");
            if (running_) Renumerate();
        } else if (data[0] != 0) {
            board_.Error("CPU control value " + std::to_string(data[0]));
        }
        return {UsbStatus::Ok, data.size()};
    }
    if (vendorOut && request == kReqFirmware) {
        if (!cpuHeld_) {
            board_.Error("firmware written while the controller runs");
            return {UsbStatus::Stall, 0};
        }
        if (value + data.size() > ram_.size()) {
            board_.Error("firmware block beyond the controller's RAM");
            return {UsbStatus::Stall, 0};
        }
        std::copy(data.begin(), data.end(), ram_.begin() + value);
        ramWritten_ = true;
        return {UsbStatus::Ok, data.size()};
    }
    if (classOut && request == kReqMode && data.empty()) {
        if (!running_) return {UsbStatus::Timeout, 0};
        if (mode_ == Mode::LogicLoad) FinishLogicLoad();
        if (value == 0) {
            mode_ = Mode::Command;
        } else if (value == 1) {
            mode_ = Mode::LogicLoad;
            logic_.reset();
            logicStream_.clear();
            trace_.Add(clock_->NowUs(), TraceKind::Usb, 1, 0, "logic-load mode");
        } else if (value == 5) {
            mode_ = Mode::Status;
        } else if (value == 0x4003) {
            mode_ = Mode::EepromRead;
            eepromReadAt_ = index;
            eepromDiscard_ = 2 * static_cast<std::size_t>(setup_.maxPacket);
        } else if ((value & 0xFF) == 4) {
            trace_.Add(clock_->NowUs(), TraceKind::Usb, index, value >> 8, "controller register written");
        } else {
            board_.Error("unknown mode request " + std::to_string(value));
            return {UsbStatus::Stall, 0};
        }
        return {UsbStatus::Ok, 0};
    }
    board_.Error("unknown control request " + std::to_string(request));
    return {UsbStatus::Stall, 0};
}

UsbTransfer UsbProgrammer::BulkOut(int epoch, std::uint8_t endpoint, std::span<const std::uint8_t> data) {
    std::lock_guard hold(board_.Lock());
    bool shortOne = false;
    const UsbStatus gate = Gate(epoch, &shortOne);
    if (gate != UsbStatus::Ok) return {gate, 0};
    if (!running_) return {UsbStatus::Timeout, 0};
    // A transfer that comes back short has delivered whole packets only:
    // those of its first half.
    const auto pkt = static_cast<std::size_t>(setup_.maxPacket);
    const std::size_t n = shortOne ? data.size() / 2 / pkt * pkt : data.size();
    const auto taken = data.first(n);
    if (endpoint == kEpCommands && mode_ == Mode::LogicLoad) {
        logicStream_.insert(logicStream_.end(), taken.begin(), taken.end());
    } else if (endpoint == kEpCommands && mode_ == Mode::Command) {
        if (taken.size() % 2) board_.Error("command stream of odd length");
        pendingOut_.insert(pendingOut_.end(), taken.begin(), taken.end());
        std::size_t i = 0, runEnd = 0;
        while (i + 1 < pendingOut_.size()) {
            const std::size_t took = DecodeRun(i, runEnd);
            if (took) {
                i += 2 * took;
                continue;
            }
            Decode(pendingOut_[i + 1], pendingOut_[i]);
            i += 2;
        }
        pendingOut_.erase(pendingOut_.begin(), pendingOut_.begin() + static_cast<std::ptrdiff_t>(i));
    } else if (endpoint == kEpEeprom) {
        EepromPacket(taken);
    } else {
        board_.Error("bulk write on endpoint " + std::to_string(endpoint) + " in this mode");
        return {UsbStatus::Stall, 0};
    }
    return {UsbStatus::Ok, n};
}

UsbTransfer UsbProgrammer::BulkIn(int epoch, std::uint8_t endpoint, std::span<std::uint8_t> data) {
    std::lock_guard hold(board_.Lock());
    bool shortOne = false;
    const UsbStatus gate = Gate(epoch, &shortOne);
    if (gate != UsbStatus::Ok) return {gate, 0};
    if (!running_) return {UsbStatus::Timeout, 0};
    const std::size_t want = shortOne ? data.size() / 2 : data.size();
    const auto pkt = static_cast<std::size_t>(setup_.maxPacket);
    if (endpoint == kEpStatus && mode_ == Mode::Status) {
        std::fill(data.begin(), data.end(), 0);
        if (2 * pkt < want) data[2 * pkt] = StatusByte();
        mode_ = Mode::Command;
        return {UsbStatus::Ok, want};
    }
    if (endpoint == kEpStatus && mode_ == Mode::EepromRead) {
        for (std::size_t i = 0; i < want; ++i) {
            if (eepromDiscard_) {
                --eepromDiscard_;
                data[i] = 0;
            } else {
                data[i] = eepromReadAt_ < eeprom_.size() ? eeprom_[eepromReadAt_] : 0xFF;
                ++eepromReadAt_;
            }
        }
        return {UsbStatus::Ok, want};
    }
    if (endpoint == kEpReadBack && (inAt_ < inData_.size() || inEndless_)) {
        if (inEndless_ && logic_ && inAt_ + want > inData_.size()) {
            // A configuration that samples the chip while the stream is read
            // delivers the bytes now.
            auto host = Host();
            logic_->StreamMore(host, inAt_ + want - inData_.size(), inData_);
        }
        // What the stream holds, then zeros while it is endless.
        const std::size_t held = inAt_ < inData_.size() ? std::min(want, inData_.size() - inAt_) : 0;
        std::copy_n(inData_.begin() + static_cast<std::ptrdiff_t>(inAt_), held, data.begin());
        inAt_ += held;
        std::size_t n = held;
        if (inEndless_) {
            std::fill(data.begin() + static_cast<std::ptrdiff_t>(held),
                      data.begin() + static_cast<std::ptrdiff_t>(want), 0);
            n = want;
        }
        // An answer costs the host a round trip on the link: its request
        // goes out, the programmer runs it, the data comes back.
        clock_->Advance(kAnswerRoundTripUs);
        board_.TimePassed();
        return {UsbStatus::Ok, n};
    }
    return {UsbStatus::Timeout, 0};
}

LogicHost UsbProgrammer::Host() {
    return LogicHost{board_, setup_.model, readBack_, romStream_, errorLatch_, controller_.get()};
}

void UsbProgrammer::FinishLogicLoad() {
    mode_ = Mode::Command;
    std::vector<std::uint8_t> image;
    if (gen_.generation == 2) {
        if (logicStream_.size() % 16) board_.Error("logic stream not a whole number of bytes");
        image.resize(logicStream_.size() / 16);
        for (std::size_t i = 0; i < image.size(); ++i)
            for (int j = 0; j < 8; ++j) {
                const std::uint8_t bit = logicStream_[16 * i + 2 * static_cast<std::size_t>(j)];
                if (bit > 1) {
                    board_.Error("logic stream bit byte of value " + std::to_string(bit));
                    logicStream_.clear();
                    return;
                }
                image[i] = static_cast<std::uint8_t>(image[i] | (bit << j));
            }
    } else {
        image = logicStream_;
        for (std::size_t i = 0; i + 1 < image.size(); i += 2) {
            const unsigned w = image[i] | (image[i + 1] << 8);
            unsigned r = 0;
            for (int k = 0; k < 16; ++k)
                if (w & (1u << k)) r |= 1u << (15 - k);
            image[i] = static_cast<std::uint8_t>(r);
            image[i + 1] = static_cast<std::uint8_t>(r >> 8);
        }
    }
    logicStream_.clear();
    auto mark = ReadStandInMark(image);
    const int base = gen_.generation == 2 ? 3000 : 4000;
    if (!mark) {
        board_.Error("logic image not known");
        return;
    }
    const int number = mark->item - base;
    logic_ = MakeLogic(gen_.generation, number);
    if (!logic_) {
        board_.Error("no simulated logic configuration for item " + std::to_string(mark->item));
        return;
    }
    trace_.Add(clock_->NowUs(), TraceKind::Usb, number, 0, "logic configuration loaded");
}

std::uint8_t UsbProgrammer::StatusByte() const {
    return static_cast<std::uint8_t>((faults_.neverReady ? 0 : gen_.readyMask) | (logic_ ? gen_.cfgMask : 0));
}

std::size_t UsbProgrammer::DecodeRun(std::size_t at, std::size_t& runEnd) {
    // Commands above the board's own go to the logic configuration; a run of
    // one of them may go in one call. runEnd keeps where the run that `at`
    // lies in ends, so that it is looked for once.
    constexpr int kFirstLogicOnly = 101;
    const int command = pendingOut_[at + 1];
    if (!logic_ || command < kFirstLogicOnly || (command & 0x80)) return 0;
    if (at >= runEnd) {
        runEnd = at + 2;
        while (runEnd + 1 < pendingOut_.size() && pendingOut_[runEnd + 1] == command) runEnd += 2;
    }
    const std::size_t end = runEnd;
    if (end - at < 4) return 0;
    auto host = Host();
    return logic_->CommandRun(host, command, std::span<const std::uint8_t>(pendingOut_).subspan(at, end - at));
}

void UsbProgrammer::Decode(int command, int value) {
    if (command & 0x80) {
        const int reg = command & 0x7F;
        std::uint16_t word = 0;
        auto host = Host();
        if (!logic_ || !logic_->Read(host, reg, &word))
            board_.Error(logic_ ? "read of unknown register " + std::to_string(reg)
                                : std::string("register read without a logic configuration"));
        if (reg == faults_.stuckRegister) word = static_cast<std::uint16_t>(word | faults_.stuckRegisterBits);
        if (trace_.KeepsRegisterAccess()) trace_.Add(clock_->NowUs(), TraceKind::Read, reg, word);
        // The word keeps its place whether or not it means anything.
        readBack_.push_back(static_cast<std::uint8_t>(word));
        readBack_.push_back(static_cast<std::uint8_t>(word >> 8));
        return;
    }
    if (trace_.KeepsRegisterAccess()) trace_.Add(clock_->NowUs(), TraceKind::Write, command, value);
    if (BoardCommand(command, value)) return;
    if (logic_) {
        auto host = Host();
        if (!logic_->Command(host, command, value))
            board_.Error("command " + std::to_string(command) + " unknown to logic configuration " +
                         std::to_string(logic_->Number()));
        return;
    }
    if (command <= 15) {
        // An unconfigured FPGA ignores its registers.
        trace_.Add(clock_->NowUs(), TraceKind::Register, command, value, "no logic configuration");
        return;
    }
    board_.Error("unknown command " + std::to_string(command));
}

bool UsbProgrammer::BoardCommand(int command, int value) {
    const bool g3 = gen_.generation == 3;
    switch (command) {
        case 16:
            DacPort(value);
            return true;
        case 19:
            if (g3) return false;
            board_.Note(TraceKind::Register, command, value, "pull enable");
            return true;
        case 20:
            if (value > 2)
                board_.Error("pull mode " + std::to_string(value));
            else
                pullMode_ = value;
            board_.Note(TraceKind::Register, command, value, "pull mode");
            ApplyPull();
            return true;
        case 21:
            if (value == 1) errorLatch_ = false;
            return true;
        case 25:
            timeBase_ = value;
            board_.Note(TraceKind::Register, command, value, "time base");
            return true;
        case 26:
            waitHigh_ = value;
            return true;
        case 27:
            TimedWait(static_cast<std::uint32_t>((waitHigh_ << 8) | value));
            return true;
        case 28:
            board_.Note(TraceKind::Register, command, value, "strobe");
            return true;
        case 29:
            window_ = value == 1;
            if (!window_) {
                inData_.clear();
                inAt_ = 0;
                inEndless_ = false;
            }
            return true;
        case 56:
        case 58:
            CommandRead(command);
            return true;
        case 60:
            EndOfBatch();
            return true;
        case 63:
            StartRomRead();
            return true;
        case 100:
            if (!g3) return false;
            if (value == setup_.eepromUnlock)
                eepromUnlocked_ = true;
            else if (value == 0)
                eepromUnlocked_ = false;
            if (logic_ && (value == 0 || value == 1)) {
                auto host = Host();
                logic_->Command(host, command, value);
            }
            return true;
        default:
            break;
    }
    if (command >= 32 && command <= 37) return IndexLatch(command, value), true;
    if (command == 38 && g3) return IndexLatch(command, value), true;
    if (command >= 38 && command <= 43 && !g3) return MaskLatch(command, value), true;
    if (command >= 44 && command <= 49 && !g3) return IndexLatch(command, value), true;
    if (command >= 50 && command <= 52) return IndexLatch(command, value), true;
    if (((command >= 72 && command <= 77) || (command >= 80 && command <= 85)) && g3)
        return MaskLatch(command, value), true;
    return false;
}

int UsbProgrammer::PicVppPin(int latch, int index) const {
    if (gen_.generation == 2 && latch == 52) return index == 2 ? 19 : index == 1 ? 38 : 0;
    if (gen_.generation == 3 && latch == 38) return index == 4 ? 19 : index == 5 ? 38 : 0;
    return 0;
}

void UsbProgrammer::IndexLatch(int latch, int value) {
    const int index = value & 7;
    const bool on = (value >> 3) & 1;
    auto& shadow = latches_[static_cast<std::size_t>(latch)];
    shadow = static_cast<std::uint8_t>(on ? shadow | (1u << index) : shadow & ~(1u << index));
    for (int p = 1; p <= kPins; ++p) {
        const auto& g = gen_.gnd[static_cast<std::size_t>(p - 1)];
        if (g.latch == latch && g.index == index) return board_.SetSwitch(p, SwitchKind::Gnd, on);
        if (!gen_.vccIsMask) {
            const auto& v = gen_.vccOutput[static_cast<std::size_t>(p - 1)];
            if (v.latch == latch && v.index == index) return board_.SetSwitch(p, SwitchKind::Vcc, on);
        }
    }
    if ((latch == 50 || latch == 51) && setup_.model == 4) {
        if (auto p = Model4GroundRelayPin({latch, index})) return board_.SetSwitch(*p, SwitchKind::GndRelay, on);
        if (auto p = Model4VccRelayPin({latch, index})) return board_.SetSwitch(*p, SwitchKind::VccRelay, on);
    }
    if (latch == 52 && index == kPullOutput) {
        pullOn_ = on;
        return ApplyPull();
    }
    // The PIC programming-voltage circuit: latch 52 outputs 2 (pin 19) and 1
    // (pin 38) on the second generation, latch 38 outputs 4 and 5 on the third.
    if (const int pic = PicVppPin(latch, index)) return board_.SetSwitch(pic, SwitchKind::PicVpp, on);
    // Latch 38 output 7: the programming voltage of the on-board controller.
    if (controller_ && latch == 38 && index == 7) return controller_->SetVppSwitch(board_, on);
    if (latch == 52 && index == kFailLed) return board_.SetLed(0, on);
    if (latch == 52 && index == kPassLed) return board_.SetLed(1, on);
    board_.Note(TraceKind::Register, latch, value, "latch output");
}

// The pull resistors act while output 0 of latch 52 is on: register 20 then
// pulls undriven pins down (0) or up (1); otherwise an open input reads high.
void UsbProgrammer::ApplyPull() { board_.SetPull(pullOn_ && pullMode_ != 2 ? pullMode_ : kNoPull); }

void UsbProgrammer::MaskLatch(int latch, int value) {
    latches_[static_cast<std::size_t>(latch)] = static_cast<std::uint8_t>(value);
    for (int p = 1; p <= kPins; ++p) {
        const auto& b = gen_.vpp[static_cast<std::size_t>(p - 1)];
        if (b.latch == latch) board_.SetSwitch(p, SwitchKind::Vpp, (value & b.mask) != 0);
        if (gen_.vccIsMask) {
            const auto& v = gen_.vccBit[static_cast<std::size_t>(p - 1)];
            if (v.latch == latch) board_.SetSwitch(p, SwitchKind::Vcc, (value & v.mask) != 0);
        }
    }
}

void UsbProgrammer::DacPort(int value) {
    const int prev = dacShadow_;
    dacShadow_ = value;
    if (!(prev & 8) && (value & 8)) {
        dacBits_ = 0;
        dacCount_ = 0;
    }
    if ((value & 8) && !(prev & 1) && (value & 1)) {
        // The DACs take bits only while enabled.
        if (!(value & 4)) board_.Error("DAC bit clocked without enable");
        dacBits_ = (dacBits_ << 1) | static_cast<std::uint32_t>((value >> 1) & 1);
        ++dacCount_;
    }
    if ((prev & 8) && !(value & 8)) {
        if (dacCount_ == 16)
            DacWord(static_cast<std::uint16_t>(dacBits_));
        else
            board_.Error("DAC word of " + std::to_string(dacCount_) + " bits");
    }
}

void UsbProgrammer::DacWord(std::uint16_t word) {
    const int code = (word >> 2) & 0x3FF;
    const int select = (word >> 12) & 7;
    if (gen_.generation == 2) {
        if (word & 0x8000) {
            // Update word: a bit per DAC output.
            const int mask = word & 0x1F;
            const int channels[5][2] = {{0, -1}, {2, -1}, {1, -1}, {3, -1}, {4, 5}};
            for (int bit = 0; bit < 5; ++bit)
                if (mask & (1 << bit))
                    for (int ch : channels[bit])
                        if (ch >= 0 && dacPending_[static_cast<std::size_t>(ch)] >= 0) {
                            ApplyDac(ch, dacPending_[static_cast<std::size_t>(ch)]);
                            dacPending_[static_cast<std::size_t>(ch)] = -1;
                        }
            return;
        }
        int chs[2] = {-1, -1};
        switch (select) {
            case 0:
                chs[0] = 0;
                break;
            case 2:
                chs[0] = 1;
                break;
            case 1:
                chs[0] = 2;
                break;
            case 3:
                chs[0] = 3;
                break;
            case 4:
                chs[0] = 4;
                chs[1] = 5;
                break;
            default:
                board_.Error("DAC word 0x" + std::to_string(word));
                return;
        }
        // Revision B boards, and the 6.0A boards that count as such, latch a
        // word at once; the others wait for an update word.
        const bool immediate =
            (setup_.hwRev.size() >= 4 && setup_.hwRev[3] == 'B') || setup_.hwRev.find("6.0A") != std::string::npos;
        for (int ch : chs) {
            if (ch < 0) continue;
            if (immediate)
                ApplyDac(ch, code);
            else
                dacPending_[static_cast<std::size_t>(ch)] = code;
        }
        return;
    }
    if (word & 0x8000) {
        board_.Note(TraceKind::Register, 16, word, "DAC control word");
        return;
    }
    switch (select) {
        case 4:
            ApplyDac(0, code);
            break;
        case 0:
            ApplyDac(1, code);
            break;
        case 1:
            ApplyDac(2, code);
            break;
        case 2:
            ApplyDac(3, code);
            break;
        case 3:
            ApplyDac(4, code);
            ApplyDac(5, code);
            break;
        default:
            board_.Error("DAC word 0x" + std::to_string(word));
    }
}

void UsbProgrammer::ApplyDac(int channel, int code) {
    int mv;
    if (channel == 0)
        mv = gen_.generation == 2 ? 900 + 25 * code : 10 * code;
    else
        mv = 25 * code;
    board_.SetSupply(channel, mv);
}

void UsbProgrammer::TimedWait(std::uint32_t queued) {
    std::uint64_t counts;
    if (gen_.generation == 2)
        counts = queued >= 3 ? queued - 2 : queued;
    else
        counts = static_cast<std::uint64_t>(queued) + 1;
    std::uint64_t us;
    if (timeBase_ == 47)
        us = counts;
    else if (timeBase_ == 235)
        us = 5 * counts;
    else {
        // Fine time bases: what a wait leaves below a microsecond is carried
        // into the next, so a run of short waits takes its true time.
        const std::uint64_t ticks = counts * static_cast<std::uint64_t>(timeBase_ + 1) + fineTicks_;
        us = ticks / 48;
        fineTicks_ = ticks % 48;
    }
    if (logic_) {
        // Inside a pin wait the counter runs only until the pin shows the
        // level, as the programmer's wait does.
        const auto* pins = dynamic_cast<const PinWaitLogic*>(logic_.get());
        if (pins && pins->PinWaitState() != PinWaitLogic::State::None) {
            auto host = Host();
            std::uint64_t spent = 0;
            while (pins->PinWaitState() == PinWaitLogic::State::Waiting && spent < us) {
                clock_->Advance(1);
                ++spent;
                board_.TimePassed();
                logic_->Waited(host, 1);
            }
            board_.Note(TraceKind::Delay, static_cast<int>(spent), timeBase_);
            return;
        }
    }
    clock_->Advance(us);
    board_.Note(TraceKind::Delay, static_cast<int>(us), timeBase_);
    board_.TimePassed();
    if (logic_) {
        auto host = Host();
        logic_->Waited(host, us);
    }
}

void UsbProgrammer::EndOfBatch() {
    if (!window_) {
        board_.Error("end of batch outside the read-back window");
        return;
    }
    const auto pkt = static_cast<std::size_t>(setup_.maxPacket);
    const std::size_t count = (readBack_.size() / pkt + 1) * pkt + 2 * pkt;
    inData_.assign(count, 0);
    std::copy(readBack_.begin(), readBack_.end(), inData_.begin() + static_cast<std::ptrdiff_t>(2 * pkt + 2));
    readBack_.clear();
    inAt_ = 0;
    inEndless_ = false;
}

void UsbProgrammer::StartRomRead() {
    if (!window_) {
        // A continued device-memory read leaves (63, 0) and (29, 0) to lead
        // the next transfer: with the window closed the stream is dropped.
        board_.Note(TraceKind::Usb, 63, 0, "device-memory read with the window closed");
        romStream_.clear();
        return;
    }
    const auto pkt = static_cast<std::size_t>(setup_.maxPacket);
    inData_.assign(2 * pkt + 2, 0);
    inData_.insert(inData_.end(), romStream_.begin(), romStream_.end());
    romStream_.clear();
    inAt_ = 0;
    inEndless_ = true;
}

void UsbProgrammer::CommandRead(int reg) {
    const auto pkt = static_cast<std::size_t>(setup_.maxPacket);
    std::uint16_t word = 0;
    if (reg == 56) {
        word = static_cast<std::uint16_t>((board_.TakeStartKey() ? 1 : 0) | (errorLatch_ ? 4 : 0));
    } else {
        auto host = Host();
        if (!logic_ || !logic_->CommandRead(host, reg, &word)) board_.Error("command read " + std::to_string(reg));
    }
    inData_.assign(4 * pkt, 0);
    inData_[3 * pkt + 2] = static_cast<std::uint8_t>(word);
    inData_[3 * pkt + 3] = static_cast<std::uint8_t>(word >> 8);
    inAt_ = 0;
    inEndless_ = false;
}

void UsbProgrammer::EepromPacket(std::span<const std::uint8_t> p) {
    while (!p.empty()) {
        if (p.size() < 5 || p[0] != 0x88 || p[3] == 0 || p[3] > 60 || p.size() < 5u + p[3] || p[4u + p[3]] != 0xFF) {
            board_.Error("malformed EEPROM write packet");
            return;
        }
        const std::size_t address = (static_cast<std::size_t>(p[1]) << 8) | p[2];
        const std::size_t n = p[3];
        if (gen_.generation == 3 && !eepromUnlocked_) {
            board_.Error("EEPROM write while locked");
        } else if (address + n > eeprom_.size()) {
            board_.Error("EEPROM write beyond its end");
        } else {
            std::copy_n(p.begin() + 4, n, eeprom_.begin() + static_cast<std::ptrdiff_t>(address));
            trace_.Add(clock_->NowUs(), TraceKind::Usb, static_cast<int>(address), static_cast<int>(n),
                       "EEPROM written");
        }
        p = p.subspan(5 + n);
    }
}

}  // namespace fennick::sim
