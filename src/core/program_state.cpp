#include "core/program_state.h"

#include "core/sv_fields.h"

namespace fennick {

std::string AppTitle = "Fennick";
std::string LibraryPath;
std::string UserFolder;
std::string SwapFolder;
int HwModel = 8;
int DemoMode = 0;
int HwConnected = 0;
int AutoMode = 0;
int RunNo = 0;
int UsbNo = 0;
int CfgLoaded = 0;
std::atomic<int> CurOp{-1};
int SplitMode = 0;
std::uint8_t DefaultBufValue = 0xFF;
int LptPortIdx = 0;
std::uint16_t LptBase = 0x378;
int GangIdx = 0;
int DataProtectMode = 1;
int DevType = 0;
std::atomic<int> Busy{0};
int OpType = -1;
std::atomic<std::uint8_t> SerialRemote{0};
std::uint16_t LptPortTable[5] = {0x378, 0x378, 0x3BC, 0x278, 0};
std::string CurFileName;
int CurFileKind = 0;
std::string SavedFileName;
std::string AuthorText;
std::string DescText;
OpCounters Counters;
std::array<std::string, kAreaMax> AreaNames;
int AreaCount = 0;
PrcStruct PrcStr;
int ProtectOverride = 0;
std::string CfgFileName = "fq.cfg";
std::array<std::string, kModelSlotCount> ModelNames;
std::string ModelName;
std::string AutoTitle;
std::atomic<int> LastResult{-2};
SvField<std::uint16_t> AutoMask{AutoMaskOffset(8)};
std::uint8_t OptionRegValue = 0xFF;
int EncOptResult = 1;

std::string PerUserFolder() { return UserFolder.empty() ? LibraryPath : UserFolder; }
std::string SwapFileFolder() { return SwapFolder.empty() ? LibraryPath : SwapFolder; }

void ResetProgramState() {
    AppTitle = "Fennick";
    LibraryPath.clear();
    UserFolder.clear();
    SwapFolder.clear();
    HwModel = 8;
    DemoMode = HwConnected = AutoMode = RunNo = UsbNo = CfgLoaded = 0;
    CurOp = -1;
    SplitMode = 0;
    DefaultBufValue = 0xFF;
    LptPortIdx = 0;
    LptBase = 0x378;
    GangIdx = 0;
    DataProtectMode = 1;
    DevType = 0;
    Busy = 0;
    OpType = -1;
    SerialRemote = 0;
    LptPortTable[4] = 0;
    CurFileName.clear();
    CurFileKind = 0;
    SavedFileName.clear();
    AuthorText.clear();
    DescText.clear();
    Counters = OpCounters{};
    for (auto& name : AreaNames) name.clear();
    AreaCount = 0;
    PrcStr = PrcStruct{};
    ProtectOverride = 0;
    CfgFileName = "fq.cfg";
    ModelNames = {};
    ModelName.clear();
    AutoTitle.clear();
    LastResult = -2;
    AutoMask = SvField<std::uint16_t>{AutoMaskOffset(8)};
    OptionRegValue = 0xFF;
    EncOptResult = 1;
}

}  // namespace fennick
