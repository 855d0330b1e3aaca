// The register address space of the flash that read any register and write
// any register reach (status, configuration, password, protection, AutoBoot
// and EnduraFlex registers): non-volatile registers at their address, their
// volatile copies 0x800000 above it. A write to a non-volatile register also
// sets its volatile copy; a power-up or reset copies every non-volatile
// register into the volatile one. The one-time registers (password at
// 0x20-0x27, protection at 0x30-0x31, EnduraFlex at 0x50-0x59) only clear
// bits and have no volatile copy of their own. The status register belongs
// to the chip, which keeps its own bits; the space only stores it.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <map>
#include <span>
#include <utility>

namespace fennick::sim {

class AnyRegisterSpace {
public:
    static constexpr std::uint32_t kVolatile = 0x800000;

    // The configuration registers with their factory values; the password,
    // protection, AutoBoot and EnduraFlex registers come with theirs.
    explicit AnyRegisterSpace(std::initializer_list<std::pair<const std::uint32_t, std::uint8_t>> config);

    // A byte by address (volatile copies at kVolatile and above); 0xFF where
    // there is no register.
    std::uint8_t Read(std::uint32_t addr) const;
    // Writes a byte; false when there is no such register (nothing changes).
    bool Write(std::uint32_t addr, std::uint8_t value);
    void PowerOn() { v_ = nv_; }

    static bool IsVolatile(std::uint32_t addr) { return addr >= kVolatile; }
    static bool OneTime(std::uint32_t reg) { return (reg >= 0x20 && reg <= 0x31) || (reg >= 0x50 && reg <= 0x59); }

    // What tests look at and set: the non-volatile byte.
    std::uint8_t Nv(std::uint32_t reg) const;
    void SetNv(std::uint32_t reg, std::uint8_t value) { nv_[reg] = value; }

private:
    std::map<std::uint32_t, std::uint8_t> nv_, v_;
};

// A model that keeps such a space beside its secure silicon region: what the
// test accessors of its family reach.
class RegisterSpaceHolder {
public:
    virtual ~RegisterSpaceHolder() = default;
    virtual AnyRegisterSpace& Space() = 0;
    virtual std::span<std::uint8_t> SecureSilicon() = 0;
};

// The accessors on a holder; for null (not such a model) -1, false and an
// empty span.
int HeldRegister(RegisterSpaceHolder* holder, std::uint32_t addr);
bool SetHeldRegister(RegisterSpaceHolder* holder, std::uint32_t addr, std::uint8_t value);
std::span<std::uint8_t> HeldSecureSilicon(RegisterSpaceHolder* holder);

}  // namespace fennick::sim
