#include "core/device_entry.h"

#include "core/sv_record.h"

namespace fennick {
namespace {

// Field offsets of the stored image.
constexpr std::size_t kOffKind = 0, kOffModels = 2, kOffBusEngine = 4, kOffMfg = 8, kOffAlgo = 16,
                      kOffAdt3No = 18, kOffAdtNo = 20, kOffSpare = 22, kOffDownNo = 24, kOffOpFlags = 26,
                      kOffFileType = 28, kOffOption = 30, kOffSubAlgo = 32, kOffSubAlgo1 = 33,
                      kOffPollMode = 34, kOffPinStyle = 36, kOffSize = 40, kOffDataWidth = 44, kOffPage = 46,
                      kOffVccp = 48, kOffVpp = 50, kOffTpwp = 52, kOffTopwp = 56, kOffMfgId = 60,
                      kOffDevId = 62, kOffVccN = 64, kOffVccL = 65, kOffVccH = 66, kOffTestIns = 72,
                      kOffFuseRowLen = 80, kOffUesAddr = 84, kOffUesLen = 88;

}  // namespace

DeviceEntryImage PackDeviceEntry(const DeviceEntry& e) {
    DeviceEntryImage b = e.Raw;
    auto* p = b.data();
    StoreLe(p + kOffKind, e.Kind);
    StoreLe(p + kOffModels, e.Models);
    StoreLe(p + kOffBusEngine, e.NeedsBusEngine);
    p[kOffMfg] = e.Mfg;
    StoreLe(p + kOffAlgo, e.Algo);
    p[kOffAdt3No] = e.Adt3No;
    StoreLe(p + kOffAdtNo, e.AdtNo);
    StoreLe(p + kOffSpare, e.Spare);
    StoreLe(p + kOffDownNo, e.DownNo);
    StoreLe(p + kOffOpFlags, e.OpFlags);
    p[kOffFileType] = e.FileType;
    StoreLe(p + kOffOption, e.Option);
    p[kOffSubAlgo] = e.SubAlgo;
    p[kOffSubAlgo1] = e.SubAlgo1;
    p[kOffPollMode] = e.PollMode;
    StoreLe(p + kOffPinStyle, e.PinStyle);
    StoreLe(p + kOffSize, e.Size);
    p[kOffDataWidth] = e.DataWidth;
    StoreLe(p + kOffPage, e.Page);
    StoreLe(p + kOffVccp, e.Vccp);
    StoreLe(p + kOffVpp, e.Vpp);
    StoreLe(p + kOffTpwp, e.Tpwp);
    StoreLe(p + kOffTopwp, e.Topwp);
    StoreLe(p + kOffMfgId, e.MfgId);
    StoreLe(p + kOffDevId, e.DevId);
    p[kOffVccN] = e.VccN;
    p[kOffVccL] = e.VccL;
    p[kOffVccH] = e.VccH;
    StoreLe(p + kOffTestIns, e.TestInsData);
    StoreLe(p + kOffFuseRowLen, e.FuseRowLen);
    StoreLe(p + kOffUesAddr, e.UesAddr);
    StoreLe(p + kOffUesLen, e.UesLen);
    return b;
}

DeviceEntry UnpackDeviceEntry(std::span<const std::uint8_t, kDeviceEntrySize> image) {
    DeviceEntry e;
    const auto* p = image.data();
    std::copy(image.begin(), image.end(), e.Raw.begin());
    e.Kind = LoadLe<std::int16_t>(p + kOffKind);
    e.Models = LoadLe<std::uint16_t>(p + kOffModels);
    e.NeedsBusEngine = LoadLe<std::int32_t>(p + kOffBusEngine);
    e.Mfg = p[kOffMfg];
    e.Algo = LoadLe<std::uint16_t>(p + kOffAlgo);
    e.Adt3No = p[kOffAdt3No];
    e.AdtNo = LoadLe<std::uint16_t>(p + kOffAdtNo);
    e.Spare = LoadLe<std::uint16_t>(p + kOffSpare);
    e.DownNo = LoadLe<std::uint16_t>(p + kOffDownNo);
    e.OpFlags = LoadLe<std::uint16_t>(p + kOffOpFlags);
    e.FileType = p[kOffFileType];
    e.Option = LoadLe<std::uint16_t>(p + kOffOption);
    e.SubAlgo = p[kOffSubAlgo];
    e.SubAlgo1 = p[kOffSubAlgo1];
    e.PollMode = p[kOffPollMode];
    e.PinStyle = LoadLe<std::int16_t>(p + kOffPinStyle);
    e.Size = LoadLe<std::uint32_t>(p + kOffSize);
    e.DataWidth = p[kOffDataWidth];
    e.Page = LoadLe<std::uint16_t>(p + kOffPage);
    e.Vccp = LoadLe<std::uint16_t>(p + kOffVccp);
    e.Vpp = LoadLe<std::uint16_t>(p + kOffVpp);
    e.Tpwp = LoadLe<std::uint16_t>(p + kOffTpwp);
    e.Topwp = LoadLe<std::uint32_t>(p + kOffTopwp);
    e.MfgId = LoadLe<std::uint16_t>(p + kOffMfgId);
    e.DevId = LoadLe<std::uint16_t>(p + kOffDevId);
    e.VccN = p[kOffVccN];
    e.VccL = p[kOffVccL];
    e.VccH = p[kOffVccH];
    e.TestInsData = LoadLe<std::uint64_t>(p + kOffTestIns);
    e.FuseRowLen = LoadLe<std::int16_t>(p + kOffFuseRowLen);
    e.UesAddr = LoadLe<std::uint32_t>(p + kOffUesAddr);
    e.UesLen = LoadLe<std::int16_t>(p + kOffUesLen);
    return e;
}

}  // namespace fennick
