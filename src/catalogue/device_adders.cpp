// The adders through which the chip families append their device rows. Each
// fills the fields a family does not give and derives the logic configuration,
// the operations offered and the insertion-test mask from the algorithm and
// the package.
#include <fmt/format.h>

#include "catalogue/adapters.h"
#include "catalogue/device_list.h"
#include "catalogue/device_setup.h"
#include "catalogue/packages.h"
#include "core/log.h"

namespace fennick {

// Variant bit -> (adapter, package), in the order the entries are appended.
// clang-format off
const std::vector<PackageVariant> kSpiVariants = {
    {0, 0, 0},      {1, 532, 190},  {2, 88, 925},   {14, 532, 935}, {20, 532, 941}, {15, 88, 936},
    {4, 88, 930},   {17, 88, 938},  {3, 93, 926},   {5, 536, 933},  {6, 533, 929},  {7, 537, 934},
    {19, 537, 940}, {8, 68, 927},   {9, 327, 928},  {10, 35, 853},  {16, 35, 937},  {11, 534, 931},
    {12, 535, 932}, {37, 541, 953}, {13, 320, 712}, {18, 538, 939}, {21, 539, 942}, {22, 540, 943},
    {23, 93, 944},  {24, 68, 945},  {25, 327, 946}, {26, 535, 947}, {28, 536, 933}, {29, 444, 787},
    {30, 222, 790}, {31, 445, 788}, {32, 68, 949},  {34, 68, 950},  {35, 68, 951},  {36, 327, 952},
};
// clang-format on

// clang-format off
const std::vector<PackageVariant> kPicVariants = {
    {0, 0, 110},    {1, 0, 125},    {2, 0, 717},    {3, 532, 973},  {4, 93, 483},  {5, 262, 718},
    {6, 146, 484},  {7, 314, 719},  {12, 68, 972},  {14, 222, 974}, {15, 0, 91},   {16, 262, 467},
    {17, 314, 815}, {19, 0, 22},    {21, 500, 346}, {18, 65, 532},  {24, 0, 3},    {25, 262, 386},
};
// clang-format on

namespace {

// Fixed values of the serial-memory entries.
constexpr std::uint16_t kSpiModels = 0x8F;
constexpr std::uint8_t kSpiFileType = 31;
constexpr std::uint16_t kSpiOption = 263;
constexpr std::uint8_t kPollPolling = 7;
constexpr std::uint64_t kNoInsertTest = 0xFFFFFFFFFFFFull;

// Logic configurations.
constexpr std::uint16_t kLogicTest = 47;
constexpr std::uint16_t kLogicSerial8 = 221;
constexpr std::uint16_t kLogicSerial16 = 225;

// Operation flag sets.
constexpr std::uint16_t kOpsSpiPlain = 0x43F;    // blank .. erase, auto
constexpr std::uint16_t kOpsSpiOption = 0x53F;   // also option
constexpr std::uint16_t kOpsSpiNoBlank = 0x51E;  // program .. erase, option, auto
constexpr std::uint16_t kOpsPic = 0x57F;

bool Has(std::string_view name, std::string_view part) { return name.find(part) != std::string_view::npos; }

std::uint64_t SpiInsertMask(std::string_view name, int pins, std::int16_t package, std::uint8_t mfg,
                            std::uint16_t algo) {
    std::uint64_t mask = 0;
    switch (pins) {
        case 8:
            if (Has(name, "EN25E40(2A)") || Has(name, "MX25V1606F") || Has(name, "MX25V20066") ||
                Has(name, "MX25V40066") || Has(name, "MX25V80066") || Has(name, "MX25V16066"))
                mask = 0x0FD00000;
            else if (Has(name, "CAT24WC256"))
                mask = 0x0DF00000;
            else
                mask = 0x0FF00000;
            break;
        case 14:
            mask = 0x63C60000;
            break;
        case 20:
            mask = 0x1CC738000;
            break;
        case 16:
        case 24:
            if (package == 947) {
                if (mfg == 9)
                    mask = algo == 544 ? 0x800E7FF0018 : 0x800FFFF0018;
                else if (mfg == 30)
                    mask = 0x800E7FF0018;
                else
                    DbgPrintf("%s Wrong TestInsData", "cSelDevSetup::AddDevSpi");
            } else {
                mask = 0xC3C30000;
            }
            break;
        default:
            mask = kNoInsertTest;
            DbgPrintf("Wrong setting(SelDevSetup AddSpi())");
            break;
    }
    if (Has(name, "BR24C04")) mask = 0x07F00000;
    return mask;
}

std::uint64_t PicInsertMask(std::string_view name, const PinInfoRow& pkg) {
    constexpr int kQfn = 22;
    switch (pkg.PinCount) {
        case 8:
            return 0x0FF00000;
        case 14:
            return 0x7FFE0000;
        case 16:
            return pkg.PkgKind == kQfn ? 0x7FFE0000 : 0xFFFF0000;
        case 18:
            return 0x1FFFF8000;
        case 20:
            return 0x3FFFFC000;
        case 24:
            return 0xFFFFFF000;
        case 28:
            return 0x3FFFFFFC00;
        case 40:
            return 0xFFFFFFFFFF0;
        case 44:
            return Has(name, "F18877") ? 0x3FFFE7FFFF3C : 0x3FFFFFFFFFFC;
        default:
            return kNoInsertTest;
    }
}

void SetReadLevels(DeviceEntry& e, std::uint16_t vcc10mV) {
    e.VccN = e.VccL = e.VccH = static_cast<std::uint8_t>(vcc10mV / 10);
}

}  // namespace

void cSelDevSetup::AddDevSpi(const SpiRow& row, std::string name, std::uint16_t adapter, std::int16_t package) {
    const auto algo = static_cast<std::uint16_t>(row.AlgoWord & 0xFFFF);
    const auto sub = static_cast<std::uint8_t>((row.AlgoWord >> 16) & 0xFF);
    const int pins = PinInfo(package).PinCount;

    DeviceEntry e;
    e.Kind = kKindMemory;
    e.Models = kSpiModels;
    e.NeedsBusEngine = static_cast<std::int32_t>(row.BusEngine & 0xFF);
    e.Mfg = static_cast<std::uint8_t>(row.Mfg & 0xFF);
    e.Algo = algo;
    e.Adt3No = kNoAdapter3;
    e.AdtNo = adapter;
    e.FileType = kSpiFileType;
    e.Option = kSpiOption;
    e.SubAlgo = sub;
    e.PollMode = kPollPolling;
    e.PinStyle = package;
    e.Size = row.Size;
    e.DataWidth = algo == 543 ? 16 : 8;
    e.Page = static_cast<std::uint16_t>(row.PageMfgId & 0xFFFF);
    e.MfgId = static_cast<std::uint16_t>(row.PageMfgId >> 16);
    e.DevId = static_cast<std::uint16_t>(row.DevIdVcc & 0xFFFF);
    e.Vccp = static_cast<std::uint16_t>(row.DevIdVcc >> 16);
    SetReadLevels(e, e.Vccp);
    e.Tpwp = static_cast<std::uint16_t>(row.Tpwp);
    e.FuseRowLen = static_cast<std::int16_t>(row.FuseRowLen);
    e.UesAddr = row.UesAddr;
    e.UesLen = static_cast<std::int16_t>(row.UesLen);
    e.Note = std::string(row.Note);

    // Logic configuration and operations.
    const std::uint16_t byRule = (algo == 532 || algo == 561 || algo == 562) ? kOpsSpiNoBlank
                                 : sub != 0                                  ? kOpsSpiOption
                                                                             : kOpsSpiPlain;
    switch (algo) {
        case 571:
            e.DownNo = kLogicTest;
            e.OpFlags = 0x41E;
            break;
        case 543:
            e.DownNo = 530;
            e.OpFlags = kOpsSpiOption;
            break;
        case 544:
        case 563:
            e.DownNo = 531;
            e.OpFlags = kOpsSpiOption;
            break;
        case 540:
            e.DownNo = kLogicSerial16;
            e.OpFlags = byRule;
            break;
        default:
            e.DownNo = (pins == 16 || pins == 24) ? kLogicSerial16 : kLogicSerial8;
            e.OpFlags = byRule;
            break;
    }
    if (algo == 433 && sub == 0) e.OpFlags = Has(name, "AT26DF041") ? 0x41F : kOpsSpiPlain;

    e.TestInsData = SpiInsertMask(name, pins, package, e.Mfg, algo);
    e.Name = std::move(name);
    Append(std::move(e));
}

void cSelDevSetup::AddSpi(const SpiRow& row) {
    for (const PackageVariant& v : kSpiVariants)
        if (row.Variants & (1ull << v.Bit)) AddDevSpi(row, std::string(row.Name), v.Adapter, v.Package);
}

void cSelDevSetup::AddSpiNamed(const SpiRow& row, std::string_view suffix) {
    const std::string name = fmt::format("{}{}", row.Name, suffix);
    for (const PackageVariant& v : kSpiVariants)
        if (row.Variants & (1ull << v.Bit)) AddDevSpi(row, name, v.Adapter, v.Package);
}

namespace {

// Fields that AddDev and AddDevB share.
DeviceEntry DevEntry(std::uint8_t mfg, std::string_view name, std::uint8_t sub, std::uint32_t size,
                     std::string_view note, std::uint64_t ins, std::int16_t pkg, std::uint16_t adt,
                     std::int32_t busEngine, std::int16_t kind, std::uint16_t algo, std::uint16_t spare,
                     std::uint16_t downNo, std::uint16_t opFlags, std::uint8_t fileType, std::uint8_t pollMode,
                     std::uint8_t dataWidth) {
    DeviceEntry e;
    e.Kind = kind;
    e.NeedsBusEngine = busEngine;
    e.Mfg = mfg;
    e.Name = std::string(name);
    e.Algo = algo;
    e.Adt3No = kNoAdapter3;
    e.AdtNo = adt;
    e.Spare = spare;
    e.DownNo = downNo;
    e.OpFlags = opFlags;
    e.FileType = fileType;
    e.SubAlgo = sub;
    e.PollMode = pollMode;
    e.PinStyle = pkg;
    e.Size = size;
    e.DataWidth = dataWidth;
    e.TestInsData = ins;
    e.Note = std::string(note);
    return e;
}

}  // namespace

void cSelDevSetup::AddDev(const DevRow& row, std::int32_t busEngine, std::int16_t kind, std::uint16_t algo,
                          std::uint16_t spare, std::uint16_t downNo, std::uint16_t opFlags, std::uint8_t fileType,
                          std::uint8_t pollMode, std::uint8_t dataWidth, std::uint16_t page, std::uint16_t vpp,
                          std::uint16_t tpwp) {
    DeviceEntry e = DevEntry(row.Mfg, row.Name, row.SubAlgo, row.Size, row.Note, row.TestInsData, row.PinStyle,
                             row.AdtNo, busEngine, kind, algo, spare, downNo, opFlags, fileType, pollMode, dataWidth);
    // The bipolar PROM families run on models 0, 4, 8, 9 and 10 only.
    const bool narrow = algo == 574 || algo == 585 || algo == 586 || algo == 588 || algo == 590;
    // The large-page NAND rows have their record on the USB models only: on
    // model 0 the same number is the generic NAND of the parallel-port
    // models, which has no geometry for them.
    const bool usbNand = algo == 411;
    e.Models = narrow ? 0x09 : usbNand ? 0x07 : 0x0F;
    e.Page = page;
    e.Vccp = row.Vccp;
    SetReadLevels(e, row.Vccp);
    e.Vpp = vpp;
    e.Tpwp = tpwp;
    e.MfgId = row.MfgId;
    e.DevId = row.DevId;
    Append(std::move(e));
}

void cSelDevSetup::AddDevB(const DevRowB& row, std::int32_t busEngine, std::int16_t kind, std::uint16_t algo,
                           std::uint16_t spare, std::uint16_t downNo, std::uint16_t opFlags, std::uint8_t fileType,
                           std::uint8_t pollMode, std::uint8_t dataWidth) {
    DeviceEntry e = DevEntry(row.Mfg, row.Name, row.SubAlgo, row.Size, row.Note, row.TestInsData, row.PinStyle,
                             row.AdtNo, busEngine, kind, algo, spare, downNo, opFlags, fileType, pollMode, dataWidth);
    e.Models = 0x0F;
    e.Page = row.Page;
    e.Vccp = row.Vccp;
    SetReadLevels(e, row.ReadVcc);
    e.Vpp = row.Vpp;
    e.Tpwp = row.Tpwp;
    e.MfgId = row.MfgId;
    e.DevId = row.DevId;
    Append(std::move(e));
}

void cSelDevSetup::AddDevPkg(const PicRow& row, std::uint16_t algo, std::uint16_t adapter, std::int16_t package,
                             std::uint16_t vpp, std::uint16_t tpwp, std::uint8_t dataWidth, std::uint16_t page) {
    constexpr std::uint8_t kMicrochip = 32;
    constexpr std::uint8_t kFilePrgHex = 128;
    DeviceEntry e = DevEntry(kMicrochip, row.Name, row.SubAlgo, row.Size, row.Note, 0, package, adapter, 0, kKindMcu,
                             algo, 0, kLogicTest, kOpsPic, kFilePrgHex, 0, dataWidth);
    e.Models = 0x0F;
    e.Page = page;
    e.Vccp = row.Vccp;
    SetReadLevels(e, row.Vccp);
    e.Vpp = vpp;
    e.Tpwp = tpwp;
    e.DevId = row.DevId;
    e.TestInsData = PicInsertMask(row.Name, PinInfo(package));
    Append(std::move(e));
}

void cSelDevSetup::AddPic(const PicRow& row, std::uint16_t algo, std::uint16_t vpp, std::uint16_t tpwp,
                          std::uint16_t page) {
    const std::uint8_t width = algo == 485 ? 16 : 14;
    for (const PackageVariant& v : kPicVariants)
        if (row.Variants & (1ull << v.Bit)) AddDevPkg(row, algo, v.Adapter, v.Package, vpp, tpwp, width, page);
}

}  // namespace fennick
