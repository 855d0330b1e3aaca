#include "algo/nand/nand_engine_family.h"

#include <algorithm>
#include <array>

#include "algo/nand/nand_engine.h"
#include "algo/nand/nand_families.h"
#include "buffer/device_buffer.h"
#include "catalogue/current_device.h"
#include "catalogue/device_registration.h"
#include "core/log.h"
#include "core/program_state.h"
#include "core/sv_fields.h"
#include "engine/algo_registry.h"
#include "engine/nand_geometry.h"
#include "engine/op_state.h"
#include "engine/operations.h"
#include "hw/hw_func.h"
#include "hw/usb/usb_queue.h"

namespace fennick {
namespace {

constexpr int kAlgo = 566;
constexpr int kOpIdOnly = 20;
constexpr int kFlashArea30xx = 1;
constexpr int kTolerantBit = 0x40;  // parts that accept 4 bit errors a 512-byte frame
constexpr int kGeomMask = 0x3F;
constexpr std::uint16_t kEccFrame = 512, kEccErrors = 4, kNoTolerance = 0xFFFF;
constexpr int kTimeRead = 500, kTimeErase = 40000;
constexpr int kMarkBytes = 8;

struct Geom30xx {
    int page, spare, pages, blocks;
    std::uint8_t rowBytes, columnBytes;
};
// By SubAlgo & 3Fh; rows 0 and 4 are empty.
constexpr std::array<Geom30xx, 6> Geom30xxTbl{{
    {0, 0, 0, 0, 0, 0},
    {2048, 64, 64, 1024, 2, 2},
    {2048, 64, 64, 2048, 3, 2},
    {4096, 64, 64, 4096, 3, 2},
    {0, 0, 0, 0, 0, 0},
    {8192, 436, 128, 2076, 3, 2},
}};

// The row of the current device; null for an empty or unknown one.
const Geom30xx* GeomRow() {
    const auto i = static_cast<std::size_t>(SubAlgo & kGeomMask);
    if (i >= Geom30xxTbl.size() || Geom30xxTbl[i].page == 0) return nullptr;
    return &Geom30xxTbl[i];
}

bool SetGeometry30xx() {
    nand2.TimeRead = kTimeRead;
    nand2.TimePgm = pg.Tpwp * 10;
    nand2.TimeErase = kTimeErase;
    const Geom30xx* g = GeomRow();
    if (!g) {
        ndapi.SetGeometry(0, 0, 0, 0);
        nand2.RAddrSize = nand2.CAddrSize = 0;
        return false;
    }
    ndapi.SetGeometry(g->page, g->spare, g->pages, g->blocks);
    nand2.RAddrSize = g->rowBytes;
    nand2.CAddrSize = g->columnBytes;
    return true;
}

std::array<std::uint8_t, 2 * kMarkBytes> marks30xx{};

const std::uint8_t* RdMark30xx(int block, int column, int length) {
    if (nand2.RdPages(block, 0, 2, column, length, true) != 1) return nullptr;
    const auto data = UsbRbData();
    if (data.size() < static_cast<std::size_t>(2 * length)) return nullptr;
    marks30xx.fill(0xFF);
    std::copy_n(data.begin(), std::min<std::size_t>(data.size(), marks30xx.size()), marks30xx.begin());
    return marks30xx.data();
}

int RdBlock30xx(int block) { return nand2.RdBlock(block); }
int PgmBlock30xx(int block) { return nand2.PgmBlock(block); }
int EraBlock30xx(int block) { return nand2.EraseBlock(block) ? 1 : -1; }

// Set-up of one operation (20 identifier, 2 read, 1 program, 5 erase): -2
// refused before any supply, -1 failed after power-up, 1 ready.
constexpr int kRefused = -2;
int Setup30xx(int type) {
    DbgPrintf("__SMX30xxY2_566.cpp");
    if (!SetGeometry30xx()) {
        LogPrintf("-No geometry for this device (SubAlgo 0x%02x).", SubAlgo);
        return kRefused;
    }
    if (svNd_BBIColumn.Get() >= ndapi.iPageSpare) {
        LogPrintf("-The bad-block mark column %d lies past the page (%d bytes).", svNd_BBIColumn.Get(),
                  ndapi.iPageSpare);
        return kRefused;
    }
    cNand2::VccOffset = 0;
    DbgPrintf("*nd2.VlimitOffset:%d", cNand2::VccOffset);
    ndapi.InitPageSize();
    if (!nand2.Init(type)) return kRefused;  // no pin map: nothing was powered
    DbgPrintf("status:0x%02x", nand2.RdStatus());
    if (type == kOpIdOnly) return 1;
    DbgPrintf("Scanning invalid block...");
    std::fill(ndapi.BadTbl.begin(), ndapi.BadTbl.end(), 0);
    const int r = ndapi.ReadBB(RdMark30xx, type);
    DbgPrintf("Scanning invalid block done.");
    return r;
}

// Holds the chip's power for one operation: every exit powers it down.
class Session30xx {
public:
    explicit Session30xx(int type) : result_(Setup30xx(type)) {}
    ~Session30xx() {
        if (result_ != kRefused) nand2.PowerDown();
    }
    Session30xx(const Session30xx&) = delete;
    Session30xx& operator=(const Session30xx&) = delete;
    int Result() const { return result_ == 1 ? 1 : -1; }

private:
    int result_;
};

bool FlashSelected() { return (PrcStr.Mask & kFlashArea30xx) != 0; }

int Id30xx() {
    Session30xx s(kOpIdOnly);
    if (s.Result() != 1) return -1;
    return nand2.ReadId();
}

std::uint64_t BufPos30xx() {
    return static_cast<std::uint64_t>(BufPage) * kBufPageSize + static_cast<std::uint64_t>(OpState.Cur);
}

// The skip policy steps over bad blocks without taking buffer room for them,
// so the image's last blocks find no block of the range: a program or verify
// that leaves non-blank data behind fails.
int Rd30xx(int type) {
    Session30xx s(kCmdRead);
    if (s.Result() != 1) return -1;
    if (!FlashSelected()) return 1;
    const std::uint64_t start = BufPos30xx();
    int r = ndapi.BlockLoop(RdBlock30xx, type);
    if (r == 1 && (type == kRdVerify || type == kRdCompare)) r = ndapi.CheckSkippedTail(start, "verified");
    return r;
}

int Pgm30xx() {
    Session30xx s(kCmdProgram);
    if (s.Result() != 1) return -1;
    if (!FlashSelected()) return 1;
    const std::uint64_t start = BufPos30xx();
    int r = ndapi.BlockLoop(PgmBlock30xx, kCmdProgram);
    if (r == 1) r = ndapi.CheckSkippedTail(start, "programmed");
    return r;
}

int Era30xx() {
    Session30xx s(kCmdErase);
    if (s.Result() != 1) return -1;
    if (!FlashSelected()) return 1;
    return ndapi.GoodBlockLoop(EraBlock30xx);
}

void RegDevSMX30xx(cSelDevSetup&) {}  // the devices come from the device list

}  // namespace

void Init_SMX30xxY2_566(int action) {
    SetGeometry30xx();
    if (action == 1) {
        PrcStr.Mask = 1;
        svAreaMask566.Set(1);
        ndapi.SetDefaultOption();
        svNd_ECCFrameSize.Set(kEccFrame);
        svNd_ECCAccNoErr.Set((SubAlgo & kTolerantBit) ? kEccErrors : kNoTolerance);
    } else if (action == 2) {
        PrcStr.Mask = svAreaMask566.Get();
    } else if (action == 3) {
        svAreaMask566.Set(PrcStr.Mask);
    }
    AreaNames.fill("");
    AreaNames[0] = "Flash";
    AreaCount = 1;
}

void RegisterNandEngineFamily() {
    AlgoRecord r;
    r.ReadId = Id30xx;
    r.Read = Rd30xx;
    r.Program = Pgm30xx;
    r.Erase = Era30xx;
    r.Option = DevOptionRoutine(kAlgo);
    AddAlgoRecord(AlgoTableId::Usb, kAlgo, r);
    SetRegistration("RegDevSMX30xx", RegDevSMX30xx);
    SetNandOptionInit(kAlgo, Init_SMX30xxY2_566);
}

}  // namespace fennick
