#include "catalogue/device_registration.h"

#include <array>

#include "catalogue/device_setup.h"

namespace fennick {
namespace {

// clang-format off
std::array<RegistrationSlot, kRegistrationCount> slots = {{
    {"RegDevMC9S08GT", nullptr},    {"RegDevP12F635", nullptr},     {"RegDevNand389", nullptr},
    {"RegDevSAT25DFxxx", nullptr},  {"RegDevP16F170x", nullptr},    {"RegDevP12F6xx", nullptr},
    {"RegDevP16F183xx", nullptr},   {"RegDevP16F188xx", nullptr},   {"RegDevP12F157x", nullptr},
    {"RegDevP18F2xK20", nullptr},   {"RegDevP12F1840", nullptr},    {"RegDevS26VFx", nullptr},
    {"RegDevSW25Qxxx", nullptr},    {"RegDevSC25Cxx", nullptr},     {"RegDevSEN25xxx", nullptr},
    {"RegDevSEN25xx2", nullptr},    {"RegDevSN25Qxxx", nullptr},    {"RegDevSIS25xxx", nullptr},
    {"RegDevSPm25xxx", nullptr},    {"RegDevSMX25xxx", nullptr},    {"RegDevS25FLxxx539", nullptr},
    {"RegDevS25FLxxx", nullptr},    {"RegDevS25HSxxx", nullptr},    {"RegDevS25Lxxx", nullptr},
    {"RegDevS26HSxxx", nullptr},    {"RegDevS28HSxxx", nullptr},    {"RegDevS25FLxxxK", nullptr},
    {"RegDevS25FLxxxL", nullptr},   {"RegDevSMX25xx3", nullptr},    {"RegDevSMX25xx2", nullptr},
    {"RegDevSM95xxx", nullptr},     {"RegDevSMB85xx", nullptr},     {"RegDevSMX25UM", nullptr},
    {"RegDevS26VF0x0", nullptr},    {"RegDevSMX35xx", nullptr},     {"RegDevSMX30xx", nullptr},
    {"RegDevSIS25x512", nullptr},   {"RegDevSGD25xx", nullptr},     {"RegDevSGD25Lx256E", nullptr},
    {"RegDevS25VFx", nullptr},      {"RegDev24xxI2c", nullptr},     {"RegDev28C16", nullptr},
    {"RegDev93427", nullptr},       {"RegDevTBP28L22", nullptr},    {"RegDevFM1808", nullptr},
    {"RegDevATmega328", nullptr},   {"RegDevDS1286", nullptr},      {"RegDevPsoc579", nullptr},
    {"RegDevCY7C638xx", nullptr},   {"RegDevAT89LP5x", nullptr},    {"RegDevS45xx", nullptr},
    {"RegDevDS1746", nullptr},      {"RegDevDS2431", nullptr},      {"RegDevM48Z02", nullptr},
    {"RegDevHM7648", nullptr},      {"RegDevProm586", nullptr},     {"RegDevST62xx", nullptr},
    {"RegDevAM27S12", nullptr},     {"RegDevWS57C43", nullptr},     {"RegDevProm590", nullptr},
    {"RegDevNM93C06", nullptr},     {"RegDevNvSram593", nullptr},   {"RegDev24LC04", nullptr},
    {"RegDevP16F152xx", nullptr},
}};
// clang-format on

}  // namespace

std::span<const RegistrationSlot> RegistrationTable() { return slots; }

bool SetRegistration(std::string_view name, RegisterFn fn) {
    for (auto& s : slots) {
        if (s.Name == name) {
            s.Fn = fn;
            return true;
        }
    }
    return false;
}

void ClearRegistrations() {
    for (auto& s : slots) s.Fn = nullptr;
}

void RegisterDevices() {
    for (const auto& s : slots)
        if (s.Fn) s.Fn(SelDevSetup);
}

void BuildCatalogue() {
    SelDevSetup.LoadDevList();
    RegisterDevices();
}

}  // namespace fennick
