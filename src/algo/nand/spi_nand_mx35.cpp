// Serial (SPI) NAND of the MX35LF kind on the bus-engine programmers. Every
// set-up powers the part, reads its feature registers, turns on quad
// transfers when the device row asks for them, unprotects every block before
// a program or an erase, and scans all blocks for bad-block marks, so that a
// read, program or erase never works from another chip's table. Read and
// program walk the block range through the NAND management; erase visits
// every good block. A bad block skipped by the walk pushes the image's tail
// past the range: program and verify then fail unless that tail is blank.
#include "algo/nand/spi_nand_mx35.h"

#include <fmt/printf.h>

#include <algorithm>
#include <string>

#include "buffer/device_buffer.h"
#include "algo/nand/nand_families.h"
#include "catalogue/current_device.h"
#include "catalogue/device_registration.h"
#include "core/services.h"
#include "core/log.h"
#include "core/messages.h"
#include "core/program_state.h"
#include "core/sv_fields.h"
#include "engine/algo_registry.h"
#include "engine/bus/spi2.h"
#include "engine/bus/spi_nand.h"
#include "engine/nand_geometry.h"
#include "engine/op_state.h"
#include "engine/operations.h"
#include "hw/hw_func.h"

namespace fennick {
namespace {

constexpr int kAlgo = 565;
constexpr int kOpId = 20;
constexpr int kRefused = -2;
constexpr int kMsgWrongSetting = 186;

// Feature registers.
constexpr int kFtBlockProtect = 0xA0, kFtConfig = 0xB0, kFtStatus = 0xC0, kFtConfigE0 = 0xE0;
constexpr int kQuadEnable24A = 0x01;  // B0h of the "24A" parts: quad enable
constexpr int kQuadEccEnable = 0x11;  // B0h of the others: quad and ECC enable
constexpr int kE0Quad24A = 0x80;
constexpr int kOtpAccess = 0x40;  // B0h bit 6: the OTP area in place of the array
constexpr int kFeatures24A[] = {0x10, 0x60, 0x70, 0xA0, 0xB0, 0xC0, 0xE0};
constexpr int kFeaturesOther[] = {0xA0, 0xB0, 0xC0};
constexpr const char* kFeatureNames[] = {"  r10Configuration", "  r60Configuration", "        r70Special",
                                         "rA0BlockProtection", "  rB0Configuration", "         rC0Status",
                                         "  rE0Configuration"};

constexpr int kAreaFlash = 1, kAreaOtp = 2;
constexpr std::uint32_t kOtpSizes[] = {0, 2048};  // by size code

// Defaults of the configuration images 18044..18049.
constexpr std::uint8_t kCfgImageDefaults[] = {0, 0, 0, 0x38, 0, 0};

// Geometry rows: page, spare, pages a block, blocks.
constexpr std::array<std::array<int, 4>, 6> Geom35xxTbl{{
    {0, 0, 0, 0},
    {2048, 128, 64, 1024},
    {2048, 128, 64, 2048},
    {4096, 256, 64, 2048},
    {2048, 64, 64, 1024},
    {2048, 64, 64, 2048},
}};

// The bus modes a serial NAND takes (the command phase always single).
constexpr std::uint16_t kNandModes[] = {kMode111, kMode112, kMode122, kMode114, kMode144};

std::uint8_t FeatureCopy[7];
int OtpArea35xx = 0, FlashArea35xx = kAreaFlash;

bool Is24A() { return DevNameHas("24A"); }

int GeomRowNo() { return CurDev.UesLen & 0xFF; }

bool ModeOk(std::uint16_t mode) { return std::find(std::begin(kNandModes), std::end(kNandModes), mode) != std::end(kNandModes); }

// Geometry and times of the device row; false when the row is empty.
bool ApplyDeviceRow() {
    spi2.Tpwp = static_cast<std::uint32_t>(std::max(pg.Tpwp, 0)) * 10;
    spi2.TeraBlock = static_cast<std::uint32_t>(std::max(CurDev.FuseRowLen, 0)) * 10;
    const auto g = Geom35xxRow(GeomRowNo());
    ndapi.SetGeometry(g);
    return g[0] > 0 && g[1] >= 0 && g[2] > 0 && g[3] > 0;
}

std::uint32_t OtpSize() {
    if (((CurDev.UesAddr >> 8) & 0xFF) < 16) return 0;
    const std::uint32_t code = (CurDev.UesAddr >> 12) & 0xF;
    return code < std::size(kOtpSizes) ? kOtpSizes[code] : 0;
}

void RdFeatures35xx() {
    const bool all = Is24A();
    int k = 0;
    for (int f : kFeatures24A) {
        const bool read = all || std::find(std::begin(kFeaturesOther), std::end(kFeaturesOther), f) !=
                                     std::end(kFeaturesOther);
        if (read) FeatureCopy[k] = static_cast<std::uint8_t>(spinand.GetFeature(f));
        ++k;
    }
}

void LogFeatures35xx() {
    const bool all = Is24A();
    for (int k = 0; k < 7; ++k) {
        const int f = kFeatures24A[k];
        if (!all && std::find(std::begin(kFeaturesOther), std::end(kFeaturesOther), f) == std::end(kFeaturesOther))
            continue;
        DbgPrintf("%s:0x%02x", kFeatureNames[k], FeatureCopy[k]);
    }
}

// Marks of the first two pages of a block: 8 bytes each from the column.
const std::uint8_t* RdMark35xx(int block, int column, int length) {
    static std::array<std::uint8_t, 16> marks;
    if (spinand.RdPages(block, 0, 2, column, length, true) != 1) return nullptr;
    const auto pages = SpiNandPages();
    marks.fill(0xFF);
    std::copy_n(pages.begin(), std::min<std::size_t>(pages.size(), marks.size()), marks.begin());
    return marks.data();
}

int EraBlock35xx(int block) { return spinand.EraseBlock(block); }

// Power-up for an operation: kRefused before any supply is on, -1 or 3
// after it, 1 ready.
int Setup35xx(int type) {
    DbgPrintf("__SMX35xxY2_565.cpp");
    if (!ApplyDeviceRow()) {
        LogMsgNo(kMsgWrongSetting);
        DbgPrintf("Setup35xx() geometry row %d is empty", GeomRowNo());
        return kRefused;
    }
    spi2.SetModeRdWr(SubAlgo);
    if (!ModeOk(spi2.iModeRd) || !ModeOk(spi2.iModeWr)) {
        LogMsgNo(kMsgWrongSetting);
        DbgPrintf("Setup35xx() bus mode 0x%x/0x%x is not one of a serial NAND", spi2.iModeRd, spi2.iModeWr);
        return kRefused;
    }
    spi2.VlimitPullUpDown = 1;
    spi2.DoubleVcc = 0;
    spi2.VlimitOffset = DevNameHas("35LF1G24AD") ? -2 : 0;
    DbgPrintf("*spi2.VlimitOffset:%d", spi2.VlimitOffset);
    ndapi.InitPageSize();
    if (spi2.Init(type) != 1) return kRefused;  // no pin layout: nothing was switched on
    RdFeatures35xx();
    if ((spi2.iModeRd & 0xF) != 1 || (spi2.iModeWr & 0xF) != 1) {
        spinand.SetFeature(kFtConfig, Is24A() ? kQuadEnable24A : kQuadEccEnable);
        DbgPrintf("rB0Configuration:0x%02x", spinand.GetFeature(kFtConfig));
        if (Is24A()) {
            spinand.SetFeature(kFtConfigE0, kE0Quad24A);
            DbgPrintf("rE0Configuration:0x%02x", spinand.GetFeature(kFtConfigE0));
        }
    }
    if (type == kCmdProgram || type == kCmdErase) {
        spinand.SetFeature(kFtBlockProtect, 0x00);
        DbgPrintf("rA0BlockProtection:0x%02x", spinand.GetFeature(kFtBlockProtect));
    }
    // The marks are read for every operation: a program or erase must never
    // use the table of another chip, nor erase a factory mark.
    DbgPrintf("Scanning bad block...");
    spinand.SetRdCmd();
    const int r = ndapi.ReadBB(RdMark35xx, type);
    DbgPrintf("Scanning bad block done.");
    return r;
}

// One operation's power: Setup35xx and, on every way out, the power-down.
class Session35xx {
public:
    explicit Session35xx(int type) : result_(Setup35xx(type)) {}
    ~Session35xx() {
        if (result_ != kRefused) spi2.PowerDown();
    }
    Session35xx(const Session35xx&) = delete;
    Session35xx& operator=(const Session35xx&) = delete;
    int Result() const { return result_ == kRefused ? -1 : result_; }

private:
    int result_;
};

bool Selected(int area) { return (PrcStr.Mask & area) != 0; }

std::uint64_t BufPos() { return static_cast<std::uint64_t>(BufPage) * kBufPageSize + static_cast<std::uint64_t>(OpState.Cur); }

int OtpRd35xx() {
    // The Security ID area would be read with B0h bit 6 set; reading it is
    // not provided, so the part's configuration is only restored.
    const int config = spinand.GetFeature(kFtConfig);
    if (config >= 0) {
        spinand.SetFeature(kFtConfig, config | kOtpAccess);
        spinand.SetFeature(kFtConfig, config);
    }
    LogLine(NotAvailableText("Security ID (OTP) read"));
    return -1;
}

int Id35xx() {
    Session35xx s(kOpId);
    if (s.Result() != 1) return s.Result();
    const int r = spinand.ReadId();
    LogFeatures35xx();
    return r;
}

int Rd35xx(int type) {
    Session35xx s(kCmdRead);
    if (s.Result() != 1) return s.Result();
    int r = 1;
    if (Selected(FlashArea35xx)) {
        const std::uint64_t start = BufPos();
        r = spinand.RunBlockLoop(type);
        if (r == 1 && (type == kRdVerify || type == kRdCompare)) r = ndapi.CheckSkippedTail(start, "verified");
    }
    if (r == 1 && OtpArea35xx && Selected(OtpArea35xx)) r = OtpRd35xx();
    return r;
}

int Pgm35xx() {
    Session35xx s(kCmdProgram);
    if (s.Result() != 1) return s.Result();
    if (!Selected(FlashArea35xx)) return 1;
    const std::uint64_t start = BufPos();
    int r = spinand.RunBlockLoop(kCmdProgram);
    if (r == 1) r = ndapi.CheckSkippedTail(start, "programmed");
    return r;
}

int Era35xx() {
    Session35xx s(kCmdErase);
    if (s.Result() != 1) return s.Result();
    if (!Selected(FlashArea35xx)) return 1;
    OpState.CurAddr = 0;
    return ndapi.GoodBlockLoop(EraBlock35xx);
}

// The devices come from the device list.
void RegDevSMX35xx(cSelDevSetup&) {}

}  // namespace

std::array<int, 4> Geom35xxRow(int row) {
    if (row < 0 || row >= static_cast<int>(Geom35xxTbl.size())) return {0, 0, 0, 0};
    return Geom35xxTbl[static_cast<std::size_t>(row)];
}

int Init_SMX35xxY2_565(int action) {
    ApplyDeviceRow();
    if (action == 1) {
        PrcStr.Mask = 1;
        svAreaMask565.Set(1);
        ndapi.SetDefaultOption();
        svNd_ECCFrameSize.Set(512);
        svNd_ECCAccNoErr.Set(8);
        for (std::uint32_t i = 0; i < svNd_CfgImage.count; ++i) svNd_CfgImage[i].Set(kCfgImageDefaults[i]);
    } else if (action == 2) {
        PrcStr.Mask = svAreaMask565.Get();
    } else if (action == 3) {
        svAreaMask565.Set(PrcStr.Mask);
    }
    OtpArea35xx = 0;
    FlashArea35xx = kAreaFlash;
    AreaNames.fill("");
    AreaNames[0] = "Flash";
    spi2.ExtSize = 0;
    int areas = 1;
    if (((CurDev.UesAddr >> 8) & 0xFF) >= 16) {
        const std::uint32_t code = (CurDev.UesAddr >> 12) & 0xF;
        if (code == 0) {
            DbgPrintf("No SecuredOTP");
        } else if (code == 1) {
            spi2.ExtSize = static_cast<std::uint16_t>(OtpSize());
        } else {
            DbgPrintf("Init_SMX35xxY2_565() Wrong setting");
        }
        OtpArea35xx = kAreaOtp;
        const std::uint32_t size = spi2.ExtSize;
        AreaNames[1] = fmt::sprintf("Security ID (OTP) (Size:0x%X, 0x%X-0x%X)", size, CurDev.Size,
                                    CurDev.Size + size - 1);
        areas = 2;
    }
    AreaCount = areas;
    return areas;
}

void RegisterSpiNandMx35() {
    AlgoRecord r;
    r.Group = 5;
    r.ReadId = Id35xx;
    r.Read = Rd35xx;
    r.Program = Pgm35xx;
    r.Erase = Era35xx;
    r.Option = DevOptionRoutine(kAlgo);
    AddAlgoRecord(AlgoTableId::Usb, kAlgo, r);
    SetRegistration("RegDevSMX35xx", RegDevSMX35xx);
    SetNandOptionInit(kAlgo, Init_SMX35xxY2_565);
}

}  // namespace fennick
