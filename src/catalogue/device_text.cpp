#include "catalogue/device_text.h"

#include "core/messages.h"
#include "core/log.h"

namespace fennick {
namespace {

constexpr const char* kMethodNames[] = {
    "Specialized", "Flash",     "Quick",         "Snap",      "Fast",  "Slow",        "Single",
    "Polling",     "Seeq",      "PRESTO F",      "PRESTO II", "SMART", "Intelligent", "PRESTO III",
    "Rapid",       "QUICKRITE", "Multiple Word", "Toggle",    "ICSP",
};

std::string Row(std::span<const char* const> table, long index) {
    if (index < 0 || static_cast<std::size_t>(index) >= table.size() || table[index] == nullptr) return {};
    return table[index];
}

}  // namespace

std::string MfgNameText(int mfg) { return std::string(MfgName(mfg)); }
std::string PkgKindText(int pkgKind) { return std::string(PkgKindName(pkgKind)); }

const PinInfoRow* PackageRow(int pinStyle) {
    if (pinStyle < 0 || pinStyle >= kPinInfoRows || PinInfoData[pinStyle].PinCount == 0) return nullptr;
    return &PinInfoData[pinStyle];
}

std::string PackageText(int pinStyle) { return PackageName(pinStyle); }
std::string PackageTextSpaced(int pinStyle) { return PackageNameSpaced(pinStyle); }

std::string Adapter3Text(std::uint8_t adt3No) { return Adapter3Name(adt3No); }

std::string ListAdapterText(const DeviceEntry& entry, int model) {
    return model == 3 ? Adapter3Text(entry.Adt3No) : AdapterName(entry.AdtNo);
}

std::string AdapterTextOrNone(std::uint16_t adtNo) { return adtNo == 0 ? "None" : AdapterName(adtNo); }

std::string MethodName(int pollMode) { return Row(kMethodNames, pollMode); }

std::string FormatVolt(int value) {
    if (value == 0) return "None";
    return fmt::sprintf("%d.%02dV", value / 100, value % 100);
}

std::string FormatPulse(int microseconds) {
    if (microseconds == 0) return "None";
    auto us = static_cast<unsigned>(microseconds);
    return us < 1000 ? fmt::sprintf("%uus", us) : fmt::sprintf("%ums", us / 1000);
}

std::string OrganisationText(const DeviceEntry& entry) {
    if (entry.Kind == kKindFuseMap) return fmt::sprintf("%d bit", entry.Size);
    return fmt::sprintf("%Xh x %d bit", entry.Size, entry.DataWidth);
}

DeviceRowText DeviceRow(const DeviceEntry& entry, int model) {
    return {MfgNameText(entry.Mfg), entry.Name, PackageText(entry.PinStyle), ListAdapterText(entry, model)};
}

std::string DeviceDescription(const DeviceEntry& e) {
    const PinInfoRow* pkg = PackageRow(e.PinStyle);
    const std::string vccPins = pkg ? std::string(pkg->VccPins) : std::string();
    const std::string gndPins = pkg ? std::string(pkg->GndPins) : std::string();
    std::string text = fmt::sprintf("%s:%s, ", MsgText(215), MfgNameText(e.Mfg));
    text += fmt::sprintf("%s:%s\n", MsgText(216), e.Name);
    text += fmt::sprintf("%s:%s%d, ", MsgText(219), pkg ? PkgKindText(pkg->PkgKind) : "", pkg ? pkg->PinCount : 0);
    if (e.Kind == kKindFuseMap)
        text += fmt::sprintf("%s:%s, ", MsgText(295), e.Size ? fmt::sprintf("%ld", long(e.Size)) : "Unknown");
    else
        text += fmt::sprintf("%s:%s, ", MsgText(217), OrganisationText(e));
    text += fmt::sprintf("%s:%s, ", MsgText(220), AdapterTextOrNone(e.AdtNo));
    if (e.Kind == kKindFuseMap) {
        text += e.FuseRowLen ? fmt::sprintf("Product term:%d, ", e.FuseRowLen) : "Product term:Unknown, ";
        text += fmt::sprintf("Vcc pin:%s, Gnd pin:%s", vccPins, gndPins);
        return text;
    }
    text += e.MfgId ? fmt::sprintf("Manufacturer ID.:%04X, ", e.MfgId) : "Manufacturer ID.:None, ";
    text += e.DevId ? fmt::sprintf("Device ID.:%04X, ", e.DevId) : "Device ID.:None, ";
    text += fmt::sprintf("%s:%s, ", MsgText(218), MethodName(e.PollMode));
    text += fmt::sprintf("Vcc pin(s):%s, Gnd pin(s):%s, ", vccPins, gndPins);
    const int vppPin = pkg ? pkg->VppPin : 0;
    text += vppPin ? fmt::sprintf("Vpp pin:%d, ", vppPin) : "Vpp pin:None, ";
    text += fmt::sprintf("Vccp:%s, Vpp:%s, Tpwp:%s", FormatVolt(e.Vccp), FormatVolt(e.Vpp), FormatPulse(e.Tpwp));
    return text;
}

}  // namespace fennick
