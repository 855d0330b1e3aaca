#include "catalogue/current_file_device.h"

#include "catalogue/current_device.h"
#include "catalogue/packages.h"
#include "core/program_state.h"

namespace fennick {

namespace {
constexpr int kDevTypeFuseMap = 1;
}

FileDevice CurFileDevice() {
    FileDevice d;
    d.algo = CurDev.Algo;
    d.subAlgo = SubAlgo;
    d.subAlgo1 = SubAlgo1;
    d.option = CurDev.Option;
    d.size = CurDev.Size;
    d.fuseRowLen = CurDev.FuseRowLen;
    d.uesAddr = CurDev.UesAddr;
    d.uesLen = CurDev.UesLen;
    d.pinCount = PinInfo(CurDev.PinStyle).PinCount;
    d.fuseMap = DevType == kDevTypeFuseMap;
    d.mfgName = CurMfgName;
    d.devName = CurDevName;
    return d;
}

}  // namespace fennick
