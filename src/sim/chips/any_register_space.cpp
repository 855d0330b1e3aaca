#include "sim/chips/any_register_space.h"

namespace fennick::sim {

AnyRegisterSpace::AnyRegisterSpace(std::initializer_list<std::pair<const std::uint32_t, std::uint8_t>> config)
    : nv_(config) {
    for (std::uint32_t a = 0x20; a <= 0x27; ++a) nv_[a] = 0xFF;  // password
    nv_[0x30] = nv_[0x31] = 0xFF;                                 // advanced sector protection
    for (std::uint32_t a = 0x42; a <= 0x45; ++a) nv_[a] = 0x00;   // AutoBoot
    for (std::uint32_t a = 0x50; a <= 0x59; ++a) nv_[a] = 0xFF;   // EnduraFlex
    v_ = nv_;
}

std::uint8_t AnyRegisterSpace::Read(std::uint32_t addr) const {
    const auto& bank = IsVolatile(addr) ? v_ : nv_;
    const auto it = bank.find(addr & ~kVolatile);
    return it == bank.end() ? 0xFF : it->second;
}

std::uint8_t AnyRegisterSpace::Nv(std::uint32_t reg) const {
    const auto it = nv_.find(reg);
    return it == nv_.end() ? 0xFF : it->second;
}

bool AnyRegisterSpace::Write(std::uint32_t addr, std::uint8_t value) {
    const std::uint32_t reg = addr & ~kVolatile;
    if (!nv_.count(reg)) return false;
    if (OneTime(reg)) {
        if (!IsVolatile(addr)) v_[reg] = nv_[reg] = static_cast<std::uint8_t>(nv_[reg] & value);
        return true;
    }
    if (!IsVolatile(addr)) nv_[reg] = value;
    v_[reg] = value;
    return true;
}

int HeldRegister(RegisterSpaceHolder* holder, std::uint32_t addr) {
    return holder ? holder->Space().Nv(addr) : -1;
}

bool SetHeldRegister(RegisterSpaceHolder* holder, std::uint32_t addr, std::uint8_t value) {
    if (holder) holder->Space().SetNv(addr, value);
    return holder != nullptr;
}

std::span<std::uint8_t> HeldSecureSilicon(RegisterSpaceHolder* holder) {
    return holder ? holder->SecureSilicon() : std::span<std::uint8_t>();
}

}  // namespace fennick::sim
