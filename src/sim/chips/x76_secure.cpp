// Password-protected secure serial memories in 8-pin packages: the X76F100
// (112 bytes in 8-byte sectors, a read and a write password), the X76F640
// (an 8 KB array and a 32-byte array, each with its read and write
// password, and a reset password) and the X76F041 (512 bytes in four
// 128-byte blocks, read, write and configuration passwords and five
// configuration registers).
//
// The bus is two-wire with chip select (active low) and a reset line: with
// RST high a rising SCL arms the reset, and after RST falls the part clocks
// out its four-byte answer to reset, least significant bit of each byte
// first, one bit a falling SCL. Otherwise bits are taken on the rising edge
// of SCL and the part's output changes while SCL is low; a start is SDA
// falling while SCL is high, a stop SDA rising while SCL is high. Chip select
// high ends any command.
//
// Every access carries an eight-byte password. The X76F100 kind answers its
// poll byte only after a right password, and stays silent during a write
// cycle; the X76F041 answers its check byte (0xC0) or the repeated address
// only after a right password. Wrong passwords count: the X76F100 clears its
// array and passwords after eight in a row; the X76F640 refuses its array
// passwords after eight until it is reset with its reset password; the
// X76F041 counts them in its retry counter while the control register's RCE
// bit is set and refuses its array passwords once the counter reaches the
// retry register. The X76F041 asks for a block's password only where the
// block's access bits say so.
//
// Passwords start as eight zero bytes. The three erase commands of the
// X76F041 (0x80 then 0x30, 0x40 or 0x70, with the configuration password)
// return the configuration registers, the read and write passwords, and the
// configuration password to that state.
#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "sim/chip_model.h"

namespace fennick::sim {
namespace {

constexpr int kPins = 8;
constexpr int kGnd = 4, kVcc = 8;
constexpr int kVccMinMv = 2700, kVccMaxMv = 7000;
constexpr int kVccRunMaxMv = 5500;  // top of the operating range: above it the part does not answer
constexpr std::uint64_t kWriteCycleUs = 5000;
constexpr int kRetryLimit = 8;

using Password = std::array<std::uint8_t, 8>;

struct BusPins {
    int cs, sda, scl, rst;  // package pins
};

// The bus: conditions, bytes in and out, acknowledges and the answer to
// reset. A kind says what it does with each byte.
class X76Bus : public ChipModel {
public:
    X76Bus(BusPins p, std::array<std::uint8_t, 4> answer, std::size_t size)
        : array_(size, 0xFF), p_(p), answer_(answer) {}

    std::vector<std::uint8_t>& Array() override { return array_; }
    ProbePins Probe() const override { return {kPins, {kGnd}, {kVcc}}; }

    void PinsChanged(SocketPins& s) override {
        socket_ = &s;
        const int vcc = s.Millivolts(Sock(kVcc));
        if (vcc > kVccMaxMv && !damaged_) {
            damaged_ = true;
            s.Damage("secure memory: VCC above 7 V");
        }
        const bool powered = s.Millivolts(Sock(kGnd)) == 0 && vcc >= kVccMinMv && vcc <= kVccRunMaxMv;
        if (!powered) {
            if (wasPowered_) PowerLost();
            wasPowered_ = false;
            Release();
            lastScl_ = lastSda_ = 1;
            lastRst_ = 0;
            return;
        }
        wasPowered_ = true;
        const int cs = Line(p_.cs), scl = Line(p_.scl), sda = Line(p_.sda), rst = Line(p_.rst);
        if (cs == 1) {
            if (!deselected_) Deselect();
            deselected_ = true;
        } else {
            deselected_ = false;
            if (rst == 1 && scl == 1 && lastScl_ == 0) resetArmed_ = true;
            if (rst == 0 && lastRst_ == 1 && resetArmed_) BeginAnswer();
            if (answerBit_ >= 0) {
                if (scl == 0 && lastScl_ == 1) NextAnswerBit();
            } else if (rst == 0) {
                Clocked(scl, sda);
            }
        }
        lastScl_ = scl;
        lastSda_ = sda;
        lastRst_ = rst;
    }

protected:
    // What a kind does with the bus.
    virtual void OnStart() = 0;
    virtual void OnStop() = 0;
    // A byte received; true to acknowledge it. A kind that starts to send
    // sets sending_ and gives its bytes through NextOut.
    virtual bool OnByte(std::uint8_t b) = 0;
    virtual std::uint8_t NextOut() = 0;
    virtual void Reset() = 0;  // chip select high, answer to reset, power lost
    virtual void PowerLost() { Reset(); }

    bool Busy() const { return socket_ && socket_->NowUs() < busyUntil_; }
    void StartWriteCycle() { busyUntil_ = socket_->NowUs() + kWriteCycleUs; }
    // The cell as the part sends it (a stuck bit of the faults shows here).
    std::uint8_t Cell(std::uint32_t a) const {
        std::uint8_t v = array_[a % array_.size()];
        const Faults& f = socket_->SocketFaults();
        if (f.stuckBitMask && a == f.stuckBitAddr % array_.size()) v |= f.stuckBitMask;
        return v;
    }

    bool sending_ = false;
    std::vector<std::uint8_t> array_;

private:
    static int Sock(int pin) { return SocketPinOf(pin, kPins); }
    int Line(int pin) const {
        const int l = socket_->DrivenLevel(Sock(pin));
        return l < 0 ? 1 : l;
    }
    void Drive(int level) { socket_->Drive(Sock(p_.sda), level); }
    void Release() {
        if (socket_) Drive(-1);
        bits_ = 0;
        ackSlot_ = false;
        sending_ = false;
        answerBit_ = -1;
        resetArmed_ = false;
    }
    void Deselect() {
        Release();
        Reset();
    }

    void BeginAnswer() {
        resetArmed_ = false;
        Release();
        Reset();
        answerBit_ = 0;
        DriveAnswerBit();
    }
    void DriveAnswerBit() {
        const int byte = answerBit_ / 8, bit = answerBit_ % 8;
        Drive(((answer_[static_cast<std::size_t>(byte)] >> bit) & 1) ? -1 : 0);
    }
    void NextAnswerBit() {
        if (++answerBit_ >= 32) {
            answerBit_ = -1;
            Drive(-1);
            return;
        }
        DriveAnswerBit();
    }

    void Clocked(int scl, int sda) {
        if (scl == 1 && lastScl_ == 1 && sda != lastSda_) {
            Release();
            if (sda == 0)
                OnStart();
            else
                OnStop();
            return;
        }
        if (scl == 1 && lastScl_ == 0) {
            if (ackSlot_) {
                if (sending_) masterAck_ = sda == 0;
                return;
            }
            if (sending_) return;
            shift_ = static_cast<std::uint8_t>((shift_ << 1) | sda);
            ++bits_;
            return;
        }
        if (!(scl == 0 && lastScl_ == 1)) return;
        if (ackSlot_) {
            ackSlot_ = false;
            Drive(-1);
            if (!sending_) return;
            if (!masterAck_ && !firstOut_) {
                sending_ = false;
                return;
            }
            firstOut_ = false;
            out_ = NextOut();
            bits_ = 0;
            DriveOutBit();
            return;
        }
        if (sending_) {
            if (++bits_ < 8) return DriveOutBit();
            Drive(-1);
            ackSlot_ = true;
            masterAck_ = false;
            return;
        }
        if (bits_ < 8) return;
        bits_ = 0;
        const bool wasSending = sending_;
        const bool ack = OnByte(shift_);
        if (ack) Drive(0);
        ackSlot_ = true;
        if (sending_ && !wasSending) firstOut_ = true;
    }
    void DriveOutBit() { Drive(((out_ >> (7 - bits_)) & 1) ? -1 : 0); }

    BusPins p_;
    std::array<std::uint8_t, 4> answer_;
    SocketPins* socket_ = nullptr;
    int lastScl_ = 1, lastSda_ = 1, lastRst_ = 0;
    bool wasPowered_ = false, deselected_ = true;
    bool resetArmed_ = false;
    int answerBit_ = -1;
    int bits_ = 0;
    std::uint8_t shift_ = 0, out_ = 0xFF;
    bool ackSlot_ = false, masterAck_ = false, firstOut_ = false;
    std::uint64_t busyUntil_ = 0;
    bool damaged_ = false;
};

// ---------------------------------------------------------------- X76F100, X76F640

// What a command of the X76F100 kind does once its password was right.
enum class Act { Read, Write, ChangePassword, ResetDevice, ResetPassword };

struct Command45 {
    Act act;
    int password;        // the password checked (index into passwords_)
    int target = -1;     // ChangePassword: the password replaced
    std::uint32_t base;  // first array byte of the command's zone
    std::uint32_t size;  // bytes of the zone
    std::uint32_t page;  // write page
};

class X76F100Kind : public X76Bus {
public:
    // pollByte: what the part answers after a right password; addressed: an
    // address follows the poll (X76F640); copies: how often a new password
    // is sent.
    X76F100Kind(std::array<std::uint8_t, 4> answer, std::size_t size, std::uint8_t pollByte, bool addressed,
                int passwords, int copies)
        : X76Bus({2, 3, 6, 7}, answer, size),
          passwords_(static_cast<std::size_t>(passwords), Password{}),
          poll_(pollByte),
          addressed_(addressed),
          copies_(copies) {}

protected:
    virtual std::optional<Command45> Decode(std::uint8_t b) const = 0;
    // Eight wrong passwords in a row.
    virtual void TooManyWrong() = 0;
    virtual bool Locked(const Command45&) const { return false; }

    void Reset() override {
        phase_ = Phase::Idle;
        data_.clear();
    }

    void OnStart() override {
        data_.clear();
        phase_ = phase_ == Phase::PasswordIn ? Phase::Poll : Phase::Command;
    }

    void OnStop() override {
        if (phase_ == Phase::Data && !data_.empty()) {
            for (const auto& [a, v] : data_) array_[a] = v;
            StartWriteCycle();
        } else if (phase_ == Phase::NewPassword && data_.size() == 8 * static_cast<std::size_t>(copies_)) {
            Password next{};
            bool same = true;
            // Each copy arrives last byte first.
            for (std::size_t i = 0; i < data_.size(); ++i) {
                const std::size_t slot = 7 - i % 8;
                if (i < 8)
                    next[slot] = data_[i].second;
                else if (next[slot] != data_[i].second)
                    same = false;
            }
            if (same) {
                passwords_[static_cast<std::size_t>(cmd_.target)] = next;
                StartWriteCycle();
            }
        }
        data_.clear();
        phase_ = Phase::Idle;
    }

    bool OnByte(std::uint8_t b) override {
        switch (phase_) {
            case Phase::Command: {
                if (Busy()) return false;
                const auto c = Decode(b);
                if (!c) {
                    phase_ = Phase::Idle;
                    return false;
                }
                cmd_ = *c;
                entered_ = 0;
                phase_ = Phase::Password;
                return true;
            }
            case Phase::Password:
                // Sent last byte first: the first byte that arrives is byte 7.
                typed_[static_cast<std::size_t>(7 - entered_)] = b;
                if (++entered_ == 8) {
                    phase_ = Phase::PasswordIn;
                    Check();
                }
                return true;
            case Phase::Poll:
                if (b != poll_ || !passwordOk_) return false;
                return AfterPoll();
            case Phase::Address:
                address_ = (address_ << 8) | b;
                if (++entered_ < 2) return true;
                if (address_ < cmd_.base || address_ >= cmd_.base + cmd_.size) {
                    phase_ = Phase::Idle;
                    return false;
                }
                return BeginData();
            case Phase::Data: {
                // The page buffer: the low address bits wrap inside the page.
                const std::uint32_t page = address_ & ~(cmd_.page - 1);
                const std::uint32_t at =
                    page | ((address_ + static_cast<std::uint32_t>(data_.size())) & (cmd_.page - 1));
                data_.emplace_back(at, b);
                return true;
            }
            case Phase::NewPassword:
                if (data_.size() >= 8 * static_cast<std::size_t>(copies_)) return false;
                data_.emplace_back(0, b);
                return true;
            default:
                return false;
        }
    }

    std::uint8_t NextOut() override {
        const std::uint8_t v = Cell(address_);
        address_ = address_ + 1 >= cmd_.base + cmd_.size ? cmd_.base : address_ + 1;
        return v;
    }

    std::vector<Password> passwords_;

private:
    enum class Phase { Idle, Command, Password, PasswordIn, Poll, Address, Data, NewPassword };

    void Check() {
        passwordOk_ = !Locked(cmd_) && typed_ == passwords_[static_cast<std::size_t>(cmd_.password)];
        if (passwordOk_) {
            wrong_ = 0;
        } else if (++wrong_ >= kRetryLimit) {
            wrong_ = 0;
            TooManyWrong();
        }
    }

    bool AfterPoll() {
        entered_ = 0;
        address_ = cmd_.base;
        switch (cmd_.act) {
            case Act::Read:
            case Act::Write:
                if (addressed_) {
                    address_ = 0;
                    phase_ = Phase::Address;
                    return true;
                }
                return BeginData();
            case Act::ChangePassword:
                phase_ = Phase::NewPassword;
                return true;
            case Act::ResetDevice:
            case Act::ResetPassword:
                ResetCommand(cmd_.act);
                phase_ = Phase::Idle;
                return true;
        }
        return false;
    }

    bool BeginData() {
        if (cmd_.act == Act::Read) {
            phase_ = Phase::Idle;
            sending_ = true;
        } else {
            phase_ = Phase::Data;
        }
        return true;
    }

protected:
    virtual void ResetCommand(Act) {}
    int wrong_ = 0;

private:
    std::uint8_t poll_;
    bool addressed_;
    int copies_;
    Phase phase_ = Phase::Idle;
    Command45 cmd_{};
    int entered_ = 0;
    Password typed_{};
    bool passwordOk_ = false;
    std::uint32_t address_ = 0;
    std::vector<std::pair<std::uint32_t, std::uint8_t>> data_;
};

// X76F100: 14 sectors of 8 bytes; passwords 0 read, 1 write.
class X76F100 final : public X76F100Kind {
public:
    X76F100() : X76F100Kind({0x19, 0x00, 0xAA, 0x55}, 112, 0x55, false, 2, 1) {}

protected:
    std::optional<Command45> Decode(std::uint8_t b) const override {
        constexpr int kRead = 0, kWrite = 1;
        if (b == 0x81) return Command45{Act::Read, kRead, -1, 0, 112, 8};
        if (b == 0xFE) return Command45{Act::ChangePassword, kWrite, kRead, 0, 112, 8};
        if (b == 0xFC) return Command45{Act::ChangePassword, kWrite, kWrite, 0, 112, 8};
        // 1000 sss0: a sector write; the sector is bits 4-1.
        if ((b & 0xE1) == 0x80) {
            const std::uint32_t sector = (b >> 1) & 0x0F;
            if (sector < 14) return Command45{Act::Write, kWrite, -1, sector * 8, 8, 8};
        }
        return std::nullopt;
    }
    void TooManyWrong() override {
        std::fill(array_.begin(), array_.end(), 0x00);
        for (auto& p : passwords_) p = Password{};
    }
};

// X76F640: zone 0 0-1FFFh, zone 1 2000h-201Fh; passwords 0 read 0, 1 read 1,
// 2 write 0, 3 write 1, 4 reset.
class X76F640 final : public X76F100Kind {
public:
    X76F640() : X76F100Kind({0x19, 0x54, 0x45, 0x4B}, 0x2020, 0xF0, true, 5, 2) {}

protected:
    std::optional<Command45> Decode(std::uint8_t b) const override {
        constexpr std::uint32_t z1 = 0x2000, s0 = 0x2000, s1 = 0x20, page = 32;
        switch (b) {
            case 0x80:
                return Command45{Act::Read, 0, -1, 0, s0, page};
            case 0x88:
                return Command45{Act::Read, 1, -1, z1, s1, page};
            case 0x90:
                return Command45{Act::Write, 2, -1, 0, s0, page};
            case 0x98:
                return Command45{Act::Write, 3, -1, z1, s1, page};
            case 0xA0:
                return Command45{Act::ChangePassword, 0, 0, 0, s0, page};
            case 0xA8:
                return Command45{Act::ChangePassword, 1, 1, 0, s0, page};
            case 0xB0:
                return Command45{Act::ChangePassword, 2, 2, 0, s0, page};
            case 0xB8:
                return Command45{Act::ChangePassword, 3, 3, 0, s0, page};
            case 0xC0:
                return Command45{Act::ChangePassword, 4, 4, 0, s0, page};
            case 0xE8:
                return Command45{Act::ResetDevice, 4, -1, 0, s0, page};
            case 0xE0:
                return Command45{Act::ResetPassword, 4, -1, 0, s0, page};
            default:
                return std::nullopt;
        }
    }
    void TooManyWrong() override { locked_ = true; }
    bool Locked(const Command45& c) const override { return locked_ && c.password != 4; }
    void ResetCommand(Act a) override {
        if (a == Act::ResetDevice) {
            locked_ = false;
            wrong_ = 0;
            return;
        }
        // Reset password: the array passwords return to zero, and so does
        // every byte they guarded.
        std::fill(array_.begin(), array_.end(), 0x00);
        for (int i = 0; i < 4; ++i) passwords_[static_cast<std::size_t>(i)] = Password{};
        StartWriteCycle();
    }

private:
    bool locked_ = false;
};

// ---------------------------------------------------------------- X76F041

class X76F041 final : public X76Bus {
public:
    X76F041() : X76Bus({7, 6, 3, 2}, {0x19, 0x55, 0xAA, 0x55}, 512) {}

private:
    enum class Phase { Idle, Command, AddrLow, ConfigSub, Password, PasswordIn, Check, Data, ConfigData, NewPassword };
    enum Pw { kRead = 0, kWrite = 1, kConfig = 2 };
    enum Reg { kAcr1 = 0, kAcr2 = 1, kCr = 2, kRr = 3, kRc = 4 };
    static constexpr std::uint32_t kPage = 8, kBlock = 128;

    void Reset() override {
        phase_ = Phase::Idle;
        data_.clear();
        pending_ = 0;
    }

    void OnStart() override {
        data_.clear();
        phase_ = phase_ == Phase::PasswordIn ? Phase::Check : Phase::Command;
    }

    void OnStop() override {
        if (phase_ == Phase::Data && !data_.empty()) {
            for (const auto& [a, v] : data_) array_[a] = v;
            StartWriteCycle();
        } else if (phase_ == Phase::ConfigData && data_.size() == regs_.size()) {
            for (std::size_t i = 0; i < regs_.size(); ++i) regs_[i] = data_[i].second;
            StartWriteCycle();
        } else if (phase_ == Phase::NewPassword && data_.size() == 16) {
            Password next{};
            bool same = true;
            for (std::size_t i = 0; i < 16; ++i) {
                if (i < 8)
                    next[7 - i] = data_[i].second;
                else if (next[7 - (i - 8)] != data_[i].second)
                    same = false;
            }
            if (same) {
                passwords_[static_cast<std::size_t>(sub_ >> 4)] = next;
                StartWriteCycle();
            }
        } else if (phase_ == Phase::Idle && pending_ != 0) {
            Erase(pending_);
            StartWriteCycle();
        }
        pending_ = 0;
        data_.clear();
        phase_ = Phase::Idle;
    }

    bool OnByte(std::uint8_t b) override {
        switch (phase_) {
            case Phase::Command:
                if (Busy()) return false;
                if ((b & 0xFE) == 0x20 || (b & 0xFE) == 0x00) {
                    read_ = (b & 0xFE) == 0x20;
                    config_ = false;
                    address_ = static_cast<std::uint32_t>(b & 1) << 8;
                    phase_ = Phase::AddrLow;
                    return true;
                }
                if (b == 0x80) {
                    config_ = true;
                    read_ = false;
                    phase_ = Phase::ConfigSub;
                    return true;
                }
                phase_ = Phase::Idle;
                return false;
            case Phase::AddrLow:
                address_ |= b;
                return EnterPassword();
            case Phase::ConfigSub:
                if ((b & 0x0F) != 0 || b > 0x70) {
                    phase_ = Phase::Idle;
                    return false;
                }
                sub_ = b;
                return EnterPassword();
            case Phase::Password:
                typed_[static_cast<std::size_t>(7 - entered_)] = b;
                if (++entered_ < 8) return true;
                Check();
                // A write goes on with its data; a read and a configuration
                // command wait for the repeated start.
                phase_ = !config_ && !read_ ? Phase::Data : Phase::PasswordIn;
                return true;
            case Phase::Check:
                if (!passwordOk_) {
                    phase_ = Phase::Idle;
                    return false;
                }
                if (!config_) {
                    phase_ = Phase::Idle;
                    sending_ = true;
                    return true;
                }
                if (b != 0xC0) {
                    phase_ = Phase::Idle;
                    return false;
                }
                return AfterCheck();
            case Phase::Data: {
                if (!passwordOk_) return false;
                const std::uint32_t page = address_ & ~(kPage - 1);
                const std::uint32_t at = page | ((address_ + static_cast<std::uint32_t>(data_.size())) & (kPage - 1));
                data_.emplace_back(at, b);
                return true;
            }
            case Phase::ConfigData:
                if (data_.size() >= regs_.size()) return false;
                data_.emplace_back(0, b);
                return true;
            case Phase::NewPassword:
                if (data_.size() >= 16) return false;
                data_.emplace_back(0, b);
                return true;
            default:
                return false;
        }
    }

    std::uint8_t NextOut() override {
        if (config_) {
            const std::uint8_t v = regs_[outReg_ % regs_.size()];
            ++outReg_;
            return v;
        }
        const std::uint8_t v = Cell(address_);
        address_ = (address_ + 1) % static_cast<std::uint32_t>(array_.size());
        return v;
    }

    bool EnterPassword() {
        entered_ = 0;
        phase_ = Phase::Password;
        return true;
    }

    // The block's access bits: bit 0 read password required, bit 1 write.
    int AccessBits(std::uint32_t a) const {
        const std::uint32_t block = (a / kBlock) & 3;
        const std::uint8_t acr = regs_[block < 2 ? kAcr1 : kAcr2];
        return (acr >> ((block & 1) ? 6 : 2)) & 3;
    }
    bool CounterLocked() const { return regs_[kRr] != 0 && regs_[kRc] >= regs_[kRr]; }

    void Check() {
        // A password change is authorised by the password it replaces.
        const int which = !config_ ? (read_ ? kRead : kWrite) : sub_ <= 0x20 ? sub_ >> 4 : kConfig;
        const bool required = config_ || (AccessBits(address_) & (read_ ? 1 : 2)) != 0;
        const bool right = typed_ == passwords_[static_cast<std::size_t>(which)];
        passwordOk_ = !required || (right && (config_ || !CounterLocked()));
        if (!right && required && (regs_[kCr] & 0x04) && regs_[kRc] < 0xFF) ++regs_[kRc];
    }

    bool AfterCheck() {
        switch (sub_) {
            case 0x60:
                outReg_ = 0;
                phase_ = Phase::Idle;
                sending_ = true;
                return true;
            case 0x50:
                phase_ = Phase::ConfigData;
                return true;
            case 0x00:
            case 0x10:
            case 0x20:
                phase_ = Phase::NewPassword;
                return true;
            default:
                pending_ = sub_;
                phase_ = Phase::Idle;
                return true;
        }
    }

    void Erase(std::uint8_t command) {
        if (command == 0x30) regs_ = {};
        if (command == 0x40) passwords_[kRead] = passwords_[kWrite] = Password{};
        if (command == 0x70) passwords_[kConfig] = Password{};
    }

    Phase phase_ = Phase::Idle;
    bool read_ = false, config_ = false;
    std::uint8_t sub_ = 0, pending_ = 0;
    std::uint32_t address_ = 0;
    int entered_ = 0;
    Password typed_{};
    bool passwordOk_ = false;
    std::array<Password, 3> passwords_{};
    std::array<std::uint8_t, 5> regs_{};
    std::size_t outReg_ = 0;
    std::vector<std::pair<std::uint32_t, std::uint8_t>> data_;
};

const ChipModelRegistrar kX76F100("X76F100", [] { return std::make_unique<X76F100>(); });
const ChipModelRegistrar kX76F640("X76F640", [] { return std::make_unique<X76F640>(); });
const ChipModelRegistrar kX76F041("X76F041", [] { return std::make_unique<X76F041>(); });

}  // namespace
}  // namespace fennick::sim
