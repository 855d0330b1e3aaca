// Named fields of the settings record. Each field of the record is declared
// here once, with its offset and width; the file is grouped by region.
#pragma once

#include "core/sv_record.h"

namespace fennick {

// --- Header and mirrored program-wide values --------------------------------
inline constexpr SvText svHeaderText{0, 128};
inline constexpr SvField<std::uint8_t> svMirrorSplitMode{128};
inline constexpr SvField<std::uint8_t> svMirrorDefaultBufValue{129};
inline constexpr SvField<std::uint8_t> svMirrorLptPortIdx{130};
inline constexpr SvField<std::uint16_t> svMirrorLptBase{131};
inline constexpr SvField<std::uint8_t> svMirrorGangIdx{133};
inline constexpr SvField<std::uint8_t> svMirrorDevType{134};
inline constexpr SvField<std::uint8_t> svMirrorReserved{135};
inline constexpr SvField<std::uint8_t> svMirrorHwModel{136};
inline constexpr SvBytes svOldOptionBlock{137, 12};

// --- Model blocks: one per programmer model code 0..10 ----------------------
inline constexpr int kModelCount = 11;
inline constexpr std::uint32_t ModelBlockOffset(int model) { return 256u * static_cast<std::uint32_t>(model + 1); }
inline constexpr std::uint32_t kModelBlockPortIdx = 0;
inline constexpr std::uint32_t kModelBlockPortBase = 1;
inline constexpr std::uint32_t kModelBlockDevice = 50;       // 96-byte DeviceEntry image
inline constexpr std::uint32_t kModelBlockDeviceName = 200;  // zero-terminated name, 56 bytes
inline constexpr std::uint32_t kModelBlockDeviceNameSize = 56;

// --- Paths and project texts -------------------------------------------------
inline constexpr SvText svLibraryPath{4096, 200};
inline constexpr SvBytes svCurFileName{4296, 200};  // byte 198 holds the reader kind
inline constexpr SvField<std::uint8_t> svCurFileKind{4494};
inline constexpr SvText svSavedFileName{4496, 200};
inline constexpr SvText svAuthorText{5120, 100};
inline constexpr SvText svDescText{5220, 400};

// --- Device-selection history -----------------------------------------------
inline constexpr std::uint32_t kHistoryOffset = 8192;
inline constexpr std::uint32_t kHistorySlotSize = 200;

// --- Window positions and flags (32-bit) ------------------------------------
inline constexpr SvField<std::int32_t> svMainTop{12288};
inline constexpr SvField<std::int32_t> svMainLeft{12292};
inline constexpr SvField<std::int32_t> svMainHeight{12296};
inline constexpr SvField<std::int32_t> svMainWidth{12300};
inline constexpr SvField<std::int32_t> svMainMaximized{12304};
inline constexpr SvField<std::uint32_t> svWindowFlags{12332};  // bit 0 test window; bits 8..15 engineering marker
// Engineering test window: place when it closed, client size.
inline constexpr SvField<std::int32_t> svTestWinTop{12336};
inline constexpr SvField<std::int32_t> svTestWinLeft{12340};
inline constexpr SvField<std::int32_t> svTestWinHeight{12532};
inline constexpr SvField<std::int32_t> svTestWinWidth{12536};
// Repeat-run window: the chosen function (item index) and the run count.
inline constexpr SvField<std::uint16_t> svRepeatFunc{24856};
inline constexpr SvField<std::uint16_t> svRepeatMax{24858};
inline constexpr SvField<std::int32_t> svGangTop{12352};
inline constexpr SvField<std::int32_t> svGangLeft{12356};
inline constexpr SvField<std::int32_t> svGangHeight{12368};
inline constexpr SvField<std::int32_t> svGangWidth{12372};
inline constexpr SvField<std::int32_t> svGangMaximized{12376};

// --- Options (bytes) ---------------------------------------------------------
inline constexpr SvField<std::uint8_t> svChecksum32{16779};
inline constexpr SvField<std::uint8_t> svStartButton{16780};
inline constexpr SvField<std::uint8_t> svAutoInc{17130};
inline constexpr SvField<std::uint8_t> svGoodLedOff{17271};
inline constexpr SvField<std::uint8_t> svSound{17272};
inline constexpr SvField<std::uint8_t> svVectorX{17274};
inline constexpr SvField<std::uint8_t> svVectorZ{17275};
inline constexpr SvField<std::uint8_t> svVectorVcc{17276};
inline constexpr SvField<std::uint8_t> svVectorVccIO{17333};
inline constexpr SvField<std::uint8_t> svVectorPull{17334};
inline constexpr SvField<std::uint8_t> svEraseBeforePgm{17335};
inline constexpr SvField<std::uint8_t> svIdCheck{17336};
inline constexpr SvField<std::uint8_t> svBufClearBeforeLoad{17337};
inline constexpr SvField<std::uint8_t> svBlankBeforePgm{17338};
inline constexpr SvField<std::uint8_t> svVfyAfterRd{17339};
inline constexpr SvField<std::uint8_t> svVfyAfterPgm{17340};
inline constexpr SvField<std::uint8_t> svByteSwap{17341};
inline constexpr SvField<std::uint8_t> svInsertTest{17342};
inline constexpr SvField<std::uint8_t> svLayoutMark{17343};
inline constexpr SvField<std::uint8_t> svGangSetPgm{17345};
inline constexpr SvField<std::uint8_t> svProductionMode{17382};
inline constexpr SvBytes svPassword{17383, 21};
// Bytes kept across a project load: production mode and password.
inline constexpr SvBytes svProductionAndPassword{17382, 22};

// --- 16-bit fields -----------------------------------------------------------
inline constexpr SvField<std::uint16_t> svAutoIncStart{24576};
inline constexpr SvField<std::uint16_t> svAutoIncEnd{24578};
inline constexpr SvField<std::uint16_t> svAutoIncValue{24580};
inline constexpr SvField<std::uint16_t> svLoadFilterIdx{24676};
inline constexpr SvField<std::uint16_t> svSaveFilterIdx{24678};
inline constexpr SvField<std::uint16_t> svPortAddr{24680};
inline constexpr SvField<std::uint16_t> svGangStepWord{24684};
inline constexpr SvFieldArray<std::uint16_t> svGangPass{24686, 16};
inline constexpr SvFieldArray<std::uint16_t> svGangFail{24718, 16};
inline constexpr SvField<std::uint16_t> svGangPassTotal{24754};
inline constexpr SvField<std::uint16_t> svGangFailTotal{24756};
inline constexpr SvField<std::uint16_t> svGangSocketMask{24758};
inline constexpr SvField<std::uint16_t> svMasterSocket{24760};
inline constexpr SvField<std::uint16_t> svStartAll{24762};
inline constexpr SvField<std::uint16_t> svVectorDelay{24834};

// Auto-step mask word of each programmer model (AutoMask points at one).
inline constexpr std::uint32_t AutoMaskOffset(int model) {
    switch (model) {
        case 0:
            return 24660;
        case 1:
            return 24662;
        case 2:
            return 24664;
        case 3:
            return 24666;
        case 4:
            return 24668;
        case 5:
            return 24672;
        case 6:
            return 24670;
        case 7:
            return 24674;
        default:
            return 24854;  // models 8 to 10
    }
}

// --- 32-bit fields -----------------------------------------------------------
inline constexpr SvField<std::uint32_t> svLangMenu{28736};
inline constexpr SvField<std::uint32_t> svLangId{28764};
inline constexpr SvField<std::uint32_t> svPortSpeed{28788};
inline constexpr SvField<std::uint32_t> svVectorCount{28796};
inline constexpr SvFieldArray<std::uint32_t> svGangSetStart{28804, 8, 4};

// --- Device-selection windows --------------------------------------------------
// History slot k (0 = oldest): the 96-byte entry image at +0, the name at +150.
inline constexpr int kHistorySlots = 19;
inline constexpr std::uint32_t kHistoryNameOffset = 150;
inline constexpr std::uint32_t kHistoryNameSize = 50;  // 49 characters and the terminator
inline constexpr SvBytes HistorySlot(int k) {
    return SvBytes{kHistoryOffset + kHistorySlotSize * static_cast<std::uint32_t>(k), kHistorySlotSize};
}
inline constexpr SvField<std::uint8_t> svSelDevByHistoryMax{17129};
inline constexpr SvText svSelDevFindText{17026, 100};
inline constexpr SvField<std::uint8_t> svSelDevType{17126};
inline constexpr SvField<std::uint8_t> svSelDevSortCol{17127};
inline constexpr SvField<std::int8_t> svSelDevSortDir{17128};
inline constexpr SvField<std::int16_t> svSelDevMfgIdx{24786};
inline constexpr SvField<std::int16_t> svSelDevDevIdx{24788};
inline constexpr SvField<std::int32_t> svSelDevTop{12380};
inline constexpr SvField<std::int32_t> svSelDevLeft{12384};
inline constexpr SvField<std::int32_t> svSelDevHeight{12388};
inline constexpr SvField<std::int32_t> svSelDevWidth{12392};
inline constexpr SvFieldArray<std::int32_t> svSelDevColWidth{12396, 3};
inline constexpr SvField<std::int32_t> svDevInfoTop{12408};
inline constexpr SvField<std::int32_t> svDevInfoLeft{12412};
inline constexpr SvField<std::int32_t> svDevInfoHeight{12416};
inline constexpr SvField<std::int32_t> svDevInfoWidth{12420};
inline constexpr SvField<std::int32_t> svHistoryTop{12424};
inline constexpr SvField<std::int32_t> svHistoryLeft{12428};
inline constexpr SvField<std::int32_t> svHistoryHeight{12432};
inline constexpr SvField<std::int32_t> svHistoryWidth{12436};
inline constexpr SvFieldArray<std::int32_t> svHistoryColWidth{12440, 4};
inline constexpr SvField<std::int32_t> svAutoSelHeight{12508};
inline constexpr SvField<std::int32_t> svAutoSelWidth{12512};
inline constexpr SvFieldArray<std::int32_t> svAutoSelColWidth{12516, 4};
// Gang "Set program": set number of each socket (its buffer start is svGangSetStart).
inline constexpr SvFieldArray<std::uint8_t> svGangSetNo{17346, 8};

// --- Start-up: factory values of a first run ---------------------------------
inline constexpr SvField<std::uint16_t> svSelfTestItems{24682};  // every item, stop on failure

// Written over a zeroed record when no valid settings file was found. Most rows
// are device option values whose dialogs read them as they stand.
struct SvFactoryValue {
    std::uint32_t offset;
    std::uint8_t width;  // 1, 2 or 4 bytes, little-endian
    std::uint32_t value;
};
inline constexpr SvFactoryValue kFactoryValues[] = {
    {svSelfTestItems.offset, 2, 0xFFFF},
    {svVectorVcc.offset, 1, 50},  // 5.0 V
    {svAutoIncStart.offset, 2, 0},
    {svAutoIncEnd.offset, 2, 0},
    {svAutoIncValue.offset, 2, 0},
    {svStartButton.offset, 1, 0},
    {svGoodLedOff.offset, 1, 0},
    {svSound.offset, 1, 1},
    {svBufClearBeforeLoad.offset, 1, 1},
    {svBlankBeforePgm.offset, 1, 1},
    {svVfyAfterRd.offset, 1, 0},
    {svVfyAfterPgm.offset, 1, 1},
    {svByteSwap.offset, 1, 0},
    {svInsertTest.offset, 1, 1},
    {svIdCheck.offset, 1, 1},
    {svGangSocketMask.offset, 2, 0xFFFF},
    {24776, 2, 0xFFFF},
    {24778, 2, 0xFFFF},
    {24780, 2, 0xFFFF},
    {24782, 2, 0xFFFF},
    {24784, 2, 0xFFFC},
    {28756, 4, 0xFFFFFFFF},
    {28760, 4, 0xFFFFFFE0},
    {16923, 1, 0xFC},
    {16924, 1, 0xEF},  // ST7 option bytes
    {16927, 1, 0xFF},
    {16929, 1, 0xFF},
    {16932, 1, 0xFF},
    {16783, 1, 0xFF},
    {16784, 1, 0xFC},
    {16785, 1, 0xFF},
    {16905, 1, 0xFF},
    {16906, 1, 0xFC},
    {16907, 1, 0xFF},
    {17378, 1, 0xFF},
    {17379, 1, 0xFC},
    {17380, 1, 0xFF},
    {17381, 1, 0xFF},
    {16936, 1, 0xFF},
    {16937, 1, 0xFF},
    {24836, 2, 0},
    {24838, 2, 0},
    {24840, 2, 0},
    {24842, 2, 0},
    {24844, 2, 0},
};
// Six 8-byte option groups of one serial-memory family, cleared at a first run.
inline constexpr std::uint32_t kFactoryZeroGroups[] = {17278, 17287, 17296, 17305, 17314, 17323};
inline constexpr std::uint32_t kFactoryZeroGroupSize = 8;

// --- Recent data files -------------------------------------------------------
inline constexpr int kRecentFileCount = 6;
inline constexpr SvText RecentFile(int i) { return SvText{32768u + 200u * static_cast<std::uint32_t>(i), 200}; }

// --- Settings and data files: path slots ------------------------------------
// A data-file slot (CurFileName, the recent files) holds a zero-terminated
// path of at most 197 characters and, in its byte 198, the reader kind.
inline constexpr std::uint32_t kPathSlotSize = 200;
inline constexpr std::uint32_t kPathSlotKind = 198;
inline constexpr std::uint32_t kPathSlotMaxLength = 197;
inline constexpr SvBytes RecentFileSlot(int i) { return SvBytes{RecentFile(i).offset, kPathSlotSize}; }
// --- Checksums ---------------------------------------------------------------
inline constexpr SvField<std::uint8_t> svCrcMask{17141};               // 0x01 display, 0x02..0x20 the CRCs
inline constexpr SvField<std::uint8_t> svChecksumDevAfterAuto{17404};  // "Device checksum" after program etc.
inline constexpr SvField<std::uint8_t> svChecksumSelect{17405};        // 0 byte sum, 1 word sum
// Fuse configuration byte and hardware security byte that the serial-mode
// 8051 parts with FCB and HSB take at Security (and a read of type 2 fills).
inline constexpr SvField<std::uint8_t> svRe2Fcb{17406};
inline constexpr SvField<std::uint8_t> svRe2Hsb{17407};

// --- Editors -----------------------------------------------------------------
// Buffer editor.
inline constexpr SvField<std::int32_t> svEditTop{12308};
inline constexpr SvField<std::int32_t> svEditLeft{12312};
inline constexpr SvField<std::uint8_t> svEditViewMode{17131};    // 0 by data width, 1..4
inline constexpr SvField<std::uint8_t> svEditActiveGrid{17132};  // 0 address, 1 hex, 2 characters
inline constexpr SvField<std::uint16_t> svEditCol{24790};
inline constexpr SvField<std::uint16_t> svEditRow{24792};
inline constexpr SvField<std::uint16_t> svEditEditMode{24794};  // 0 view, 1 edit
inline constexpr SvField<std::uint32_t> svEditJumpAddr{28672};  // cell number
inline constexpr SvField<std::uint32_t> svEditTopIdx{28768};
// Find, fill and copy dialog.
inline constexpr SvField<std::int32_t> svEditExtTop{12464};
inline constexpr SvField<std::int32_t> svEditExtLeft{12468};
inline constexpr SvField<std::uint8_t> svFillByte{16384};
inline constexpr SvText svFindAsc{16385, 17};
inline constexpr SvText svFindHex{16403, 33};
inline constexpr SvField<std::uint8_t> svFindDir{16437};  // 0 down, 1 up
inline constexpr SvField<std::uint32_t> svCopyStart{28680};
inline constexpr SvField<std::uint32_t> svCopyEnd{28684};
inline constexpr SvField<std::uint32_t> svCopyDest{28688};
inline constexpr SvField<std::uint32_t> svFillStart{28692};
inline constexpr SvField<std::uint32_t> svFillEnd{28696};
// Print dump.
inline constexpr SvField<std::int32_t> svPrintTop{12472};
inline constexpr SvField<std::int32_t> svPrintLeft{12476};
inline constexpr SvField<std::uint8_t> svPrintUseDefault{17133};  // bit 0
inline constexpr SvField<std::uint8_t> svPrintMode{17134};        // 0 binary .. 3 32-bit
inline constexpr SvField<std::uint32_t> svPrintStart{28772};
inline constexpr SvField<std::uint32_t> svPrintEnd{28776};
inline constexpr SvText svPrintEditorPath{35768, 260};
// Fuse-map editor.
inline constexpr SvField<std::int32_t> svFuseTop{12480};
inline constexpr SvField<std::int32_t> svFuseLeft{12484};
inline constexpr SvField<std::int32_t> svFuseWidth{12488};
inline constexpr SvField<std::int32_t> svFuseHeight{12492};
inline constexpr SvField<std::int32_t> svFuseState{12496};  // 0 normal, 1 minimised, 2 maximised
inline constexpr SvField<std::uint8_t> svFuseHexRadix{17135};
inline constexpr SvField<std::uint8_t> svFuseDashMode{17136};
inline constexpr SvField<std::uint16_t> svFuseCol{24798};
inline constexpr SvField<std::uint16_t> svFuseRow{24800};
inline constexpr SvField<std::uint16_t> svFuseFirstCol{24802};
inline constexpr SvField<std::uint16_t> svFuseFirstRow{24804};
inline constexpr SvField<std::uint16_t> svFuseEditMode{24806};
inline constexpr SvField<std::uint32_t> svFuseJump{28780};
// Vector editor (the test options are above).
inline constexpr SvField<std::int32_t> svVectorTop{12360};
inline constexpr SvField<std::int32_t> svVectorLeft{12364};
inline constexpr SvField<std::int32_t> svVectorWidth{12540};
inline constexpr SvField<std::int32_t> svVectorHeight{12544};
inline constexpr SvField<std::int32_t> svVectorMaximized{12548};
inline constexpr SvField<std::uint8_t> svVectorEditMode{17277};
inline constexpr SvField<std::uint32_t> svVectorJump{28792};  // 1-based line
// Encryption table.
inline constexpr SvField<std::uint8_t> svEncMode{16912};  // 0 disable, 1 enable
// --- Device option dialogs ---------------------------------------------------
// Remembered place of the option dialogs; 0 = not yet placed.
inline constexpr SvField<std::int32_t> svOptFormTop{12344};
inline constexpr SvField<std::int32_t> svOptFormLeft{12348};
// The catch-all option dialog.
inline constexpr SvField<std::uint8_t> svP87C51Mx2Eam{17372};
inline constexpr SvField<std::uint8_t> svUpd78F92xxWrProt{17373};
inline constexpr SvField<std::uint8_t> svUpd78F92xxChipEraProt{17374};
inline constexpr SvField<std::uint8_t> svUpd78F92xxBlkEraProt{17375};
inline constexpr SvField<std::uint16_t> svLockBits149{24650};
inline constexpr SvField<std::uint16_t> svLockBits334{24652};
// Per-sector protect marks (0 unprotect, 1 protect), one byte a sector; the
// slot ends where the DataFlash protection texts begin.
inline constexpr SvBytes SectorProtByte{20480, 1000};
// OTP block addresses of the protection register [85h]..[88h].
inline constexpr SvFieldArray<std::uint16_t> svOtpBlockAddr{24846, 4};
// The sector or block selection list of the current device.
inline constexpr SvText svPtStr{22480, 100};
// Area masks and register bytes of the serial-flash families whose options the
// dispatcher keeps itself.
inline constexpr SvField<std::uint16_t> svS25LMask{17414};
inline constexpr SvField<std::uint8_t> svS25LStatus{17416};
inline constexpr SvField<std::uint16_t> svS25WFMask{17424};
inline constexpr SvField<std::uint8_t> svS25WFStatus{17426};
inline constexpr SvField<std::uint16_t> svS25LCMask{17429};
inline constexpr SvField<std::uint8_t> svS25LCStatus{17431};
inline constexpr SvField<std::uint16_t> svSA25LMask{17434};
inline constexpr SvField<std::uint8_t> svSA25LStatus{17436};
inline constexpr SvField<std::uint16_t> svSA25LQMask{17439};
inline constexpr SvField<std::uint8_t> svSA25LQStatus1{17441};
inline constexpr SvField<std::uint8_t> svSA25LQStatus2{17442};
inline constexpr SvField<std::uint16_t> svSM25PMask{17454};
inline constexpr SvField<std::uint8_t> svSM25PStatus{17456};
inline constexpr SvField<std::uint16_t> svSX25Mask{17469};
inline constexpr SvField<std::uint8_t> svSX25Status{17471};
// Area masks of the families with option containers (PrcStr.Mask between
// program runs), by algorithm; 482 and 483 share one field.
inline constexpr SvField<std::uint16_t> svAreaMask43{17489};
// The USB DataFlash family's page-size choice (1: power-of-two pages) and its
// sector lockdown list; the protection list is svPtStr.
inline constexpr SvField<std::uint8_t> svS45PageSize{17491};
inline constexpr SvText svS45LockdownText{22580, 100};
inline constexpr SvField<std::uint16_t> svAreaMask388{17654};
inline constexpr SvField<std::uint16_t> svAreaMask399{18286};
inline constexpr SvField<std::uint8_t> svAreaMask411{18384};
inline constexpr SvField<std::uint16_t> svAreaMask433{17754};
inline constexpr SvField<std::uint16_t> svAreaMask434{17879};
inline constexpr SvField<std::uint16_t> svAreaMask480{18284};
inline constexpr SvField<std::uint16_t> svAreaMask481{18288};
inline constexpr SvField<std::uint16_t> svAreaMask482_483{18290};
inline constexpr SvField<std::uint16_t> svAreaMask484{18294};
inline constexpr SvField<std::uint16_t> svAreaMask485{18296};
inline constexpr SvField<std::uint16_t> svAreaMask486{18298};
inline constexpr SvField<std::uint16_t> svAreaMask487{18300};
inline constexpr SvField<std::uint16_t> svAreaMask530{17444};
// W25Q serial flash: the three status registers the user chose.
inline constexpr SvField<std::uint8_t> svW25QStatus1{17446};
inline constexpr SvField<std::uint8_t> svW25QStatus2{17447};
inline constexpr SvField<std::uint8_t> svW25QStatus3{17448};
// 25-series serial flash: protection level (block-protect bits), the status
// write-protect bit or the configuration value, and the OTP areas switch.
inline constexpr SvField<std::uint8_t> sv25xxxProtLevel{16781};
inline constexpr SvField<std::uint8_t> sv25xxxProtBit{16782};
inline constexpr SvField<std::uint8_t> sv25xxxOtpAreas{17408};

// DataFlash page-size and sector dialog: the page-size item (0 the DataFlash
// page, 1 the power-of-two page) and the sector lists to protect and to lock
// down, canonical texts of at most 19 characters.
inline constexpr SvField<std::uint8_t> svAt45PageSize{17367};
inline constexpr SvText svAt45ProtectText{21480, 20};
inline constexpr SvText svAt45LockdownText{21500, 20};
inline constexpr SvField<std::uint16_t> svAreaMask532{17459};
inline constexpr SvField<std::uint16_t> svAreaMask533{17464};
inline constexpr SvField<std::uint16_t> svAreaMask535{17474};
inline constexpr SvField<std::uint8_t> svAreaMask536{17499};
inline constexpr SvField<std::uint8_t> svAreaMask537{17514};
inline constexpr SvField<std::uint8_t> svAreaMask538{17519};
inline constexpr SvField<std::uint16_t> svAreaMask539{17544};
inline constexpr SvField<std::uint16_t> svAreaMask540{17554};
inline constexpr SvField<std::uint16_t> svAreaMask541{17574};
inline constexpr SvField<std::uint16_t> svAreaMask542{17674};
inline constexpr SvField<std::uint16_t> svAreaMask543{17714};
inline constexpr SvField<std::uint16_t> svAreaMask544{17844};
inline constexpr SvField<std::uint16_t> svAreaMask545{17614};
inline constexpr SvField<std::uint16_t> svAreaMask546{17624};
inline constexpr SvField<std::uint16_t> svAreaMask551{17984};
inline constexpr SvField<std::uint16_t> svAreaMask559{18074};
inline constexpr SvField<std::uint16_t> svAreaMask560{17764};
inline constexpr SvField<std::uint16_t> svAreaMask561{17784};
inline constexpr SvField<std::uint16_t> svAreaMask562{17794};
inline constexpr SvField<std::uint16_t> svAreaMask563{17804};
inline constexpr SvField<std::uint16_t> svAreaMask564{17834};
inline constexpr SvField<std::uint16_t> svAreaMask565{18004};
inline constexpr SvField<std::uint16_t> svAreaMask566{18064};
inline constexpr SvField<std::uint16_t> svAreaMask567{17894};
inline constexpr SvField<std::uint16_t> svAreaMask568{17944};
inline constexpr SvField<std::uint16_t> svAreaMask569{17954};
inline constexpr SvField<std::uint16_t> svAreaMask577{17924};
inline constexpr SvField<std::uint16_t> svAreaMask581{18094};
inline constexpr SvField<std::uint16_t> svAreaMask583{18104};
// Small serial flash families: the register bytes the user chose.
inline constexpr SvField<std::uint8_t> svPm25Status{17515};
inline constexpr SvField<std::uint8_t> svS26VF0x0Config{17836};
inline constexpr SvField<std::uint8_t> svSST26Config{17881};
inline constexpr SvField<std::uint16_t> svSST26LockBits{17882};
inline constexpr SvField<std::uint8_t> svAT25DFStatus{17756};
inline constexpr SvField<std::uint8_t> svN25QStatus{17476};
inline constexpr SvField<std::uint16_t> svN25QNvcr{17477};
inline constexpr SvField<std::uint8_t> svEN25Status{17466};
inline constexpr SvField<std::uint8_t> svEN25StatusOtp{17467};
inline constexpr SvField<std::uint8_t> svEN25Status4{17468};
inline constexpr SvField<std::uint8_t> svSC25CStatus{17461};

// --- NAND flash options ------------------------------------------------------
// Bad-block policy: 0 all data (blocks taken as they are), 1 skip bad blocks,
// 2 replace them from the replace area.
inline constexpr SvField<std::uint8_t> svNd_Algorithm{18006};
inline constexpr SvField<std::uint8_t> svNd_UseSpare{18007};  // 1: pages include the spare area
inline constexpr SvField<std::uint16_t> svNd_BlockStart{18009};
inline constexpr SvField<std::uint16_t> svNd_BlockLast{18013};
inline constexpr SvField<std::uint16_t> svNd_IBMaxAllow{18015};    // most bad blocks accepted
inline constexpr SvField<std::uint16_t> svNd_Default18017{18017};  // written with its default only
inline constexpr SvField<std::uint16_t> svNd_Default18019{18019};  // written with its default only
inline constexpr SvField<std::uint16_t> svNd_BBIValue{18025};      // low byte: the good-block mark
inline constexpr SvField<std::uint16_t> svNd_BBIColumn{18027};     // byte of the mark within a page
inline constexpr SvField<std::uint16_t> svNd_BBIPageLoc{18029};    // 0: first page; else first and second
inline constexpr SvField<std::uint16_t> svNd_ReplaceStart{18031};
inline constexpr SvField<std::uint16_t> svNd_ECCFrameSize{18036};
inline constexpr SvField<std::uint16_t> svNd_ECCAccNoErr{18038};  // bit errors a frame; 0xFFFF: no counting
// Images of the serial NAND's configuration registers.
inline constexpr SvFieldArray<std::uint8_t> svNd_CfgImage{18044, 6};
// The three of them that the option dialog edits: 10h (randomizer), 60h
// (compatibility) and E0h (drive strength).
inline constexpr SvField<std::uint8_t> svNd_CfgReg10 = svNd_CfgImage[0];
inline constexpr SvField<std::uint8_t> svNd_CfgReg60 = svNd_CfgImage[1];
inline constexpr SvField<std::uint8_t> svNd_CfgRegE0 = svNd_CfgImage[5];

// Parallel NAND of the USB models (the operation-area mask is svAreaMask411):
// bad-block method 0 skip, 1 reservoir, 2 physical read; spare usage 0 data
// only, 1 data and spare; mark page 0 first, 1 first and second.
inline constexpr SvField<std::uint8_t> svNandAlgorithm{18385};
inline constexpr SvField<std::uint8_t> svNandSpareUsage{18386};
inline constexpr SvField<std::uint8_t> svNandUserRange{18387};
inline constexpr SvField<std::uint8_t> svNandBadBlockPage{18390};
// Block numbers; the SPI NAND dialog calls the same fields its reservoir start,
// maximum bad-block count, start block and total write blocks.
inline constexpr SvField<std::int32_t> svNandReservoirStart{28740};
inline constexpr SvField<std::int32_t> svNandMaxBadBlock{28744};
inline constexpr SvField<std::int32_t> svNandBlockStart{28748};
inline constexpr SvField<std::int32_t> svNandBlockEnd{28752};
inline constexpr SvField<std::int32_t> svNandUserMarkPage{28868};
inline constexpr SvField<std::int32_t> svNandUserMarkSpare{28872};
// Columns (within page plus spare) tested for the bad-block mark; -1 ends the list.
inline constexpr SvFieldArray<std::int32_t> svNandMarkOffset{28880, 5};
// Read modes of the classic NAND option dialog, by family.
inline constexpr SvField<std::uint8_t> svNandReadMode359{16739};
inline constexpr SvField<std::uint8_t> svNandReadMode362{16740};
inline constexpr SvField<std::uint8_t> svNandReadMode366{16741};
inline constexpr SvField<std::uint8_t> svNandReadMode367{16742};
// P89LPC9xx configuration the option dialog chooses: UCFG1, UCFG2, the boot
// vector and the boot status byte, the security byte of each sector, and the
// sector choice (0 whole device; 1 only the sectors of the mask, bit i
// sector i).
inline constexpr SvField<std::uint8_t> svLpc9Ucfg1{16743};
inline constexpr SvField<std::uint8_t> svLpc9Ucfg2{16744};
inline constexpr SvField<std::uint8_t> svLpc9BootVector{16745};
inline constexpr SvField<std::uint8_t> svLpc9StatusByte{16746};
inline constexpr SvFieldArray<std::uint8_t> svLpc9Sec{16747, 8};
inline constexpr SvField<std::uint8_t> svLpc9SectorSel{16755};
inline constexpr SvField<std::uint8_t> svLpc9SectorMask{16756};

// --- Settings dialogs ----------------------------------------------------------
// Settings dialog: its position and last active tab.
inline constexpr SvField<std::int32_t> svCfgTop{12324};
inline constexpr SvField<std::int32_t> svCfgLeft{12328};
inline constexpr SvField<std::uint8_t> svCfgTab{17269};
// Encryption and lock-bit option dialog.
inline constexpr SvField<std::uint8_t> svSixClock{16887};
inline constexpr SvField<std::uint8_t> svConfigByte0{16888};
inline constexpr SvField<std::uint8_t> svConfigByte1{16889};
inline constexpr SvField<std::uint8_t> svWatchdogPor{16910};
inline constexpr SvField<std::uint8_t> svSecMode{16911};
// Lock bits of the 99C58 parts with lock bits: 0 lock bit 1 only, any other
// value lock bits 1 and 2 (svSecMode169 is the encryption dialog's name).
inline constexpr SvField<std::uint16_t> sv99C58LockMode{24634};
inline constexpr SvField<std::uint16_t> svSecMode169 = sv99C58LockMode;
// Sector security of the 99C5x flash 8051: 0 none, 1..6 the security byte
// 1 << (mode + 1).
inline constexpr SvField<std::uint16_t> sv99C5xSecMode{24632};
// AT89C5x flash 8051: protect level (0 lock bit 1, 1 bits 1 and 2, 2 bits
// 1 to 3, 3 none) and the serial-programming fuse (0 enable, 1 disable).
inline constexpr SvField<std::uint16_t> svAT89Protect{24598};
inline constexpr SvField<std::uint16_t> svAT89SerialProg{24600};
// MX10 flash 8051: protect level (0 lock bit 1, 1 bits 1 and 2, 2 bits 1 to
// 3, 3 none).
inline constexpr SvField<std::uint16_t> svMX10Protect{24614};
// 89C51Rx flash 8051 option form: lock level (0 lock bit 1, 1 bits 1 and 2,
// 2 bits 1 to 3, 3 none), status byte, boot vector byte and clock choice
// (index 0 is the first name the form lists).
inline constexpr SvField<std::uint16_t> svRxSecMode{24582};
inline constexpr SvField<std::uint16_t> svRxStatusByte{24584};
inline constexpr SvField<std::uint16_t> svRxBootVector{24586};
inline constexpr SvField<std::uint16_t> svRxClock{24588};
// 89C51XA flash parts: lock level (as svRxSecMode), status byte, BPC and BPSW words.
inline constexpr SvField<std::uint16_t> svXaSecMode{24590};
inline constexpr SvField<std::uint16_t> svXaStatusByte{24592};
inline constexpr SvField<std::uint16_t> svXaBpc{24594};
inline constexpr SvField<std::uint16_t> svXaBpsw{24596};
// IS89C5x: lock level (0 lock bit 1, 1 bits 1 and 2, 2 bits 1 to 3, 3 none).
inline constexpr SvField<std::uint16_t> svProtect126{24610};
// SST89 parts: the lock byte choice (0 hard lock, 1 block 1 lock, 2 soft
// lock), the SFST[7:5] item and the RB[1:0] item.
inline constexpr SvField<std::uint16_t> svSstProtect{24626};
inline constexpr SvField<std::uint16_t> svSstSfst{24628};
inline constexpr SvField<std::uint16_t> svSstRb{24630};
// P89V51RD2 and SST89 parts with a boot block: SC bits to program (bit 0
// SC0, bit 1 SC1), the SFST item (0..7: "000", "100", "011", "101", "010",
// "110", "001", "111"), clock double (bit 0) and whether program, read and
// erase take in the boot block.
inline constexpr SvField<std::uint16_t> svP89V51SC{24618};
inline constexpr SvField<std::uint16_t> svP89V51SFST{24620};
inline constexpr SvField<std::uint16_t> svP89V51ClockDouble{24622};
inline constexpr SvField<std::uint16_t> svP89V51BootBlock{24624};
// P89V66x-group parts: security mode (0 lock bit 1, 1 bits 1 and 2, 2 bits
// 1 to 3, 3 none), status bit, boot vector byte and clock bit (1 programs it).
inline constexpr SvField<std::uint8_t> svP89V66xLockBitKey{17368};
inline constexpr SvField<std::uint8_t> svP89V66xStatusBit{17369};
inline constexpr SvField<std::uint8_t> svP89V66xBootVector{17370};
inline constexpr SvField<std::uint8_t> svP89V66xClock{17371};
// 20-pin AT89Cx051 parts: protect level (0 lock bit 1, 1 bits 1 and 2, 2 none).
inline constexpr SvField<std::uint16_t> svAT89Protect2{24604};
// 87C51XA EPROM parts: protect level (0 lock bit 1, 1 bits 1 and 2, 2 bits 1
// to 3, 3 none).
inline constexpr SvField<std::uint16_t> svProtect193{24612};
// AT89LP single-cycle 8051 parts. Serial parts of the USB models: fuse
// selection bits 0..9 (bit n chooses fuse byte 0nh) and the lock mode 0..3.
inline constexpr SvField<std::uint16_t> svAT89LP5x_581_Fuses{18096};
inline constexpr SvField<std::uint8_t> svAT89LP5x_581_LockBits{18098};
// Byte-wide 20-pin parts: the lock selection (0 lock bit 1, 1 bits 1 and 2,
// 2 and above none) and the fuse bits (bit 0 ISP enable, 1 crystal bypass,
// 2 user row programming, 3 system clock out; each 1 = disabled).
inline constexpr SvField<std::uint8_t> svAT89LPx05xFuses{16914};
// W78E-type flash 8051: the option byte (bit 0 lock, 1 MOV execute, 2
// encryption, 3 6T/12T, 4 P2 reboot, 5 P4 reboot, 6 NVM write protection, 7
// oscillator control) and the two encryption seeds of the W78E5x.
inline constexpr SvField<std::uint8_t> svW78E5xOptionBits{16777};
inline constexpr SvField<std::uint8_t> svW78E5xSeed0{16919};
inline constexpr SvField<std::uint8_t> svW78E5xSeed1{16920};
// MPC89x51 flash 8051: the two option registers as the part holds them
// (byte 0: bit 0 LOCK, 1 SB, 2 MOVCL, bits 5..4 ISP size; byte 1: bit 0
// EN6T, 1 HWBS, 4 OSCDN, 7 FZWDTCR). A read of type 2 fills them, Security
// writes them.
inline constexpr SvFieldArray<std::uint8_t> svMPC89x51Opt{16936, 2};
// 8051 EPROM parts with a latched high address byte: the protect choice (0
// lock bit 1, 1 bits 1 and 2, 2 bits 1 to 3, 3 none) of each algorithm.
inline constexpr SvField<std::uint16_t> svProtect187{24606};
inline constexpr SvField<std::uint16_t> svProtect197{24608};
// 8051 option dialogs: lock, fuse, security and boot bytes the dialogs set
// and the 8051 records read.
// AT89LP single-cycle parts: lock choice (0 lock bit 1, 1 bits 1 and 2, 2
// none) and fuse bits of the 20-pin parts (bit 0 ISP enable, 1 oscillator
// bypass, 2 user row programming, 3 clock out; 1 = unprogrammed); fuse and
// lock byte of the AT89Sx051 kind (bits 7..4 oscillator bypass, user row, X2,
// serial programming; bits 1..0 lock: 11 none, 10 lock bit 1, 00 bits 1, 2).
inline constexpr SvField<std::uint8_t> svLockBitsLPx05x{16913};
inline constexpr SvField<std::uint8_t> svAT89Sx051Fuses{16915};
inline constexpr SvField<std::uint8_t> svAT89LPx05xFuses1 = svAT89Sx051Fuses;
// T89C51RD2 and CC01 (lock level 0..3, hardware security byte, SSB, SBV,
// BSB) and the CC01's data and boot areas (0 disabled, 1 enabled).
inline constexpr SvField<std::uint8_t> svT89C51RD2HSB{16904};
inline constexpr SvField<std::uint8_t> svT89C51RD2SSB{16905};
inline constexpr SvField<std::uint8_t> svT89C51RD2SBV{16906};
inline constexpr SvField<std::uint8_t> svT89C51RD2BSB{16907};
inline constexpr SvField<std::uint8_t> svT89C51RD2HSBLockBits{16909};
inline constexpr SvField<std::uint8_t> svT89C51CC0xDataEn{16890};
inline constexpr SvField<std::uint8_t> svT89C51CC0xBootEn{16903};
// T89C51RB2/RC2/RI2: lock level, hardware security byte, SSB, SBV, BSB, EDB.
inline constexpr SvField<std::uint8_t> svT89C51RBC2HSBLockBits{17376};
inline constexpr SvField<std::uint8_t> svT89C51RBC2HSB{17377};
inline constexpr SvField<std::uint8_t> svT89C51RBC2SSB{17378};
inline constexpr SvField<std::uint8_t> svT89C51RBC2SBV{17379};
inline constexpr SvField<std::uint8_t> svT89C51RBC2BSB{17380};
inline constexpr SvField<std::uint8_t> svT89C51RBC2EDB{17381};
// AT89C51xD2: requested hardware security byte (bits 2..0 lock level 111,
// 110, 10x, 0xx; bit 3 XRAM, 5 OSC, 6 BLJB, 7 X2), EEPROM enabled (1), SSB,
// SBV, BSB and EDB.
inline constexpr SvField<std::uint8_t> svAT89C51xD2Hsb{16758};
inline constexpr SvField<std::uint8_t> svAT89C51xD2EepromEn{16759};
inline constexpr SvField<std::uint8_t> svAT89C51xD2SSB{16783};
inline constexpr SvField<std::uint8_t> svAT89C51xD2SBV{16784};
inline constexpr SvField<std::uint8_t> svAT89C51xD2BSB{16785};
inline constexpr SvField<std::uint8_t> svAT89C51xD2EDB{16932};
// AT89C51RC2 on the USB models: the HSB (lock bits LB2..LB0 in bits 2..0),
// SSB, SBV and BSB; the area mask is svAreaMask388.
inline constexpr SvField<std::uint8_t> svAT89C51RC2_388HSB{17656};
inline constexpr SvField<std::uint8_t> svAT89C51RC2_388SSB{17657};
inline constexpr SvField<std::uint8_t> svAT89C51RC2_388SBV{17658};
inline constexpr SvField<std::uint8_t> svAT89C51RC2_388BSB{17659};
// Protect choices (0 lock bit 1, 1 bits 1 and 2, 2 bits 1 to 3, 3 none) of
// the P89C5xX2 parts (with their clock selection: 0 12-clock, 1 6-clock; the
// MX10 parts' choice is declared above) and the AT89S8253 (with its fuse byte: bit 0 serial programming,
// 1 X2 clock, 2 user-row programming, 3 clock source; 0 enable).
inline constexpr SvField<std::uint16_t> svProtect340{24616};
inline constexpr SvField<std::uint16_t> svClockSel340{24602};
inline constexpr SvField<std::uint8_t> svAT89S8253Fuses{16772};
inline constexpr SvField<std::uint8_t> svAT89S8253Protect{16773};
// P89C669: security mode, status byte, I2C slave address, boot vectors 0
// and 1 and the configuration bit are svSecModeOpts[6] and [1]..[5].
// The P89V66x, P89V51RD2/SST89 and MPC89x51 fields are declared with their
// families above.
// SM59xx flash 8051: the lock-bit value 0..8 that every Program writes and a
// Read into the buffer takes from the chip.
inline constexpr SvField<std::uint8_t> svSM59xxLockBit{17332};
// The W78E-type option byte under its dialog's name.
inline constexpr SvField<std::uint8_t> svW7xE5xx = svW78E5xOptionBits;
// Program-option dialog of the block-locking flash: step bits (bit 7 marks the
// byte as set) and the window; the protection-register block addresses are
// svOtpBlockAddr.
inline constexpr SvField<std::uint8_t> svProtOpt507{17344};
// Family defaults that device selection supplies once per settings record.
inline constexpr SvFieldArray<std::uint32_t> svNandFamilyCfg{28700, 3};  // three NAND family settings
inline constexpr SvField<std::uint8_t> svT87C5111Cfg{16757};             // configuration byte of the T87C5111
// 8051 families with security modes and status bytes: +16760 marks the set
// as filled (1), +16761..+16766 are the options.
inline constexpr SvFieldArray<std::uint8_t> svSecModeOpts{16760, 7};
inline constexpr SvField<std::uint8_t> svOptFlags17365{17365};  // bit 7: defaults applied
inline constexpr SvField<std::int32_t> svPgmOptTop{12552};
inline constexpr SvField<std::int32_t> svPgmOptLeft{12556};
inline constexpr SvField<std::int32_t> svPgmOptHeight{12560};
inline constexpr SvField<std::int32_t> svPgmOptWidth{12564};
// S25FL-S, S25HS, S26HS, S28HS and the S25FL P/K/L generations, and the S25L
// configuration byte: the register values the user chose (little-endian).
inline constexpr SvField<std::uint8_t> svS25LConfig{17417};
inline constexpr SvField<std::uint8_t> svS25FLSStatus1{17556};
inline constexpr SvField<std::uint8_t> svS25FLSStatus2{17557};
inline constexpr SvField<std::uint8_t> svS25FLSConfig1{17558};
inline constexpr SvField<std::uint32_t> svS25FLSAutoBoot{17559};
inline constexpr SvField<std::uint16_t> svS25FLSAsp{17563};
inline constexpr SvField<std::uint64_t> svS25FLSPassword{17565};
inline constexpr SvField<std::uint8_t> svS25FLSDataLearn{17573};
inline constexpr SvField<std::uint8_t> svS25HSStr1n{17576};
inline constexpr SvField<std::uint8_t> svS25HSCfr1n{17577};
inline constexpr SvField<std::uint8_t> svS25HSCfr2n{17578};
inline constexpr SvField<std::uint8_t> svS25HSCfr3n{17579};
inline constexpr SvField<std::uint8_t> svS25HSCfr4n{17580};
inline constexpr SvField<std::uint8_t> svS25HSEfx0{17581};
inline constexpr SvField<std::uint16_t> svS25HSEfx1{17582};
inline constexpr SvField<std::uint16_t> svS25HSEfx2{17584};
inline constexpr SvField<std::uint16_t> svS25HSEfx3{17586};
inline constexpr SvField<std::uint16_t> svS25HSEfx4{17588};
inline constexpr SvField<std::uint32_t> svS25HSAutoBoot{17590};
inline constexpr SvField<std::uint8_t> svS25HSDataLearn{17594};
inline constexpr SvField<std::uint16_t> svS25HSAsp{17595};
inline constexpr SvField<std::uint64_t> svS25HSPassword{17597};
inline constexpr SvField<std::uint8_t> svS26HSCfr1n{17677};
inline constexpr SvField<std::uint8_t> svS26HSCfr2n{17678};
inline constexpr SvField<std::uint8_t> svS26HSCfr3n{17679};
inline constexpr SvField<std::uint8_t> svS26HSCfr4n{17680};
inline constexpr SvField<std::uint8_t> svS26HSEfx0{17681};
inline constexpr SvField<std::uint16_t> svS26HSEfx1{17682};
inline constexpr SvField<std::uint16_t> svS26HSEfx2{17684};
inline constexpr SvField<std::uint16_t> svS26HSEfx3{17686};
inline constexpr SvField<std::uint16_t> svS26HSEfx4{17688};
inline constexpr SvField<std::uint32_t> svS26HSAutoBoot{17690};
inline constexpr SvField<std::uint16_t> svS26HSAsp{17695};
inline constexpr SvField<std::uint64_t> svS26HSPassword{17697};
inline constexpr SvField<std::uint16_t> svS26HBCfr1n{17716};
inline constexpr SvField<std::uint16_t> svS26HBCfr2n{17718};
inline constexpr SvFieldArray<std::uint16_t> svS26HBEfx{17720, 5};
inline constexpr SvField<std::uint16_t> svS26HBPor{17730};
inline constexpr SvField<std::uint32_t> svS26HBAutoBoot{17732};
inline constexpr SvField<std::uint16_t> svS26HBAsp{17736};
inline constexpr SvField<std::uint64_t> svS26HBPassword{17738};
inline constexpr SvField<std::uint8_t> svS28HSStr1n{17846};
inline constexpr SvField<std::uint8_t> svS28HSCfr1n{17847};
inline constexpr SvField<std::uint8_t> svS28HSCfr2n{17848};
inline constexpr SvField<std::uint8_t> svS28HSCfr3n{17849};
inline constexpr SvField<std::uint8_t> svS28HSCfr4n{17850};
inline constexpr SvField<std::uint8_t> svS28HSCfr5n{17851};
inline constexpr SvField<std::uint16_t> svS28HSAsp{17852};
inline constexpr SvField<std::uint64_t> svS28HSPassword{17854};
inline constexpr SvField<std::uint32_t> svS28HSAutoBoot{17862};
inline constexpr SvField<std::uint16_t> svS28HSEfx4{17866};
inline constexpr SvField<std::uint16_t> svS28HSEfx3{17868};
inline constexpr SvField<std::uint16_t> svS28HSEfx2{17870};
inline constexpr SvField<std::uint16_t> svS28HSEfx1{17872};
inline constexpr SvField<std::uint8_t> svS28HSEfx0{17874};
inline constexpr SvField<std::uint8_t> svS25FL539Status{17546};
inline constexpr SvField<std::uint8_t> svS25FL539Config{17547};
inline constexpr SvField<std::uint8_t> svS25FL545Status1{17616};
inline constexpr SvField<std::uint8_t> svS25FL545Status2{17617};
inline constexpr SvField<std::uint8_t> svS25FL546Sr1{17626};
inline constexpr SvField<std::uint8_t> svS25FL546Cr1{17627};
inline constexpr SvField<std::uint8_t> svS25FL546Cr2{17628};
inline constexpr SvField<std::uint8_t> svS25FL546Cr3{17629};
inline constexpr SvField<std::uint16_t> svS25FL546Irp{17630};
inline constexpr SvField<std::uint64_t> svS25FL546Password{17632};
inline constexpr SvField<std::uint8_t> svS25FL546DataLearn{17640};
inline constexpr SvField<std::uint32_t> svS25FL546Extra{17641};
// The engineering marker: the byte value in bits 8..15 of svWindowFlags that
// the engineering test window writes when it is unlocked and clears again.
inline constexpr std::uint8_t kEngMarker = 0xA7;
// --- Configuration PROMs, 1-Wire EEPROMs, secure serial memories ------------
// JTAG in-system configuration PROMs: configuration byte and user code.
inline constexpr SvField<std::uint8_t> svIspPromConfig{16767};
inline constexpr SvBytes svIspPromUserCode{16768, 4};
// Serial configuration PROMs: reset polarity and option bits.
inline constexpr SvField<std::uint8_t> svAt17ResetPolarity{16916};  // 0 active low, 1 active high
inline constexpr SvField<std::uint8_t> svAt17Oscillator{16917};     // 0 enable, 1 disable
// PIC12C5xx: 1 = Program keeps the chip's calibration word at the option-area address.
inline constexpr SvField<std::uint8_t> svPic12CalWord{16918};
inline constexpr SvField<std::uint8_t> svXc17ResetBit{17362};       // non-zero: reset active low
inline constexpr SvField<std::uint8_t> svXc17ExpressMode{17363};
inline constexpr SvField<std::uint8_t> svXc17BusyPullDown{17364};
inline constexpr SvField<std::uint8_t> svXc17ResetBit34{17270};
// JTAG platform flash: register values.
inline constexpr SvField<std::uint16_t> svPfRdpt{24778};
inline constexpr SvField<std::uint16_t> svPfWrpt{24780};
inline constexpr SvField<std::uint16_t> svPfCcb{24782};
inline constexpr SvField<std::uint16_t> svPfSucr{24784};
inline constexpr SvField<std::uint32_t> svPfUserCode{28756};
inline constexpr SvField<std::uint32_t> svPfBtc{28760};

// --- dsPIC30F ----------------------------------------------------------------
// Bit 0: the data EEPROM, bit 1: the unit-ID area take part in Read and Program.
inline constexpr SvField<std::uint8_t> svDsPic30Areas{17273};

// --- ST62 and ST7 microcontrollers --------------------------------------------
// The ST62 option word of each option layout (SubAlgo1 0 to 4): low byte the
// first option byte, high byte the second.
inline constexpr SvFieldArray<std::uint16_t> svST62xxOption{24820, 5};
// The two ST7 option bytes, which the ST72 loader writes and reads back.
inline constexpr SvField<std::uint8_t> svSt7Option0{16923};
inline constexpr SvField<std::uint8_t> svSt7Option1{16924};

// --- AVR microcontrollers ------------------------------------------------------
// Lock bits of the parallel ATmega/ATtiny algorithms and their fuse dialog
// (bits 5-0: BLB12, BLB11, BLB02, BLB01, LB2, LB1).
inline constexpr SvField<std::uint16_t> svAvrLockBits{24638};
// Fuse values, one per group of parts: low byte bits 0-7, high 8-15,
// extended 16-23. The two oldest groups keep one byte in a 16-bit field.
inline constexpr SvField<std::uint16_t> svAvrFuse161{24640};
inline constexpr SvField<std::uint16_t> svAvrFuse163{24642};
inline constexpr SvField<std::uint32_t> svAvrFuse28712{28712};
inline constexpr SvField<std::uint32_t> svAvrFuse28716{28716};
inline constexpr SvField<std::uint32_t> svAvrFuse28720{28720};
inline constexpr SvField<std::uint32_t> svAvrFuse28724{28724};
inline constexpr SvField<std::uint32_t> svAvrFuse28728{28728};
inline constexpr SvField<std::uint32_t> svAvrFuse28732{28732};
inline constexpr SvField<std::uint32_t> svAvrFuse28784{28784};
inline constexpr SvField<std::uint32_t> svAvrFuse28876{28876};
// The ATmega8/48/88/168/328P block of the common option dialog (the area mask
// is svAreaMask577): value and factory value of each fuse byte (a factory
// value of 0 means the part lacks the byte), and the lock byte (0xFF: none).
inline constexpr SvField<std::uint8_t> svMega577High{17926};
inline constexpr SvField<std::uint8_t> svMega577HighFactory{17927};
inline constexpr SvField<std::uint8_t> svMega577Low{17928};
inline constexpr SvField<std::uint8_t> svMega577LowFactory{17929};
inline constexpr SvField<std::uint8_t> svMega577Ext{17930};
inline constexpr SvField<std::uint8_t> svMega577ExtFactory{17931};
inline constexpr SvField<std::uint8_t> svMega577Lock{17932};
inline constexpr SvField<std::uint8_t> svMega577Spare{17933};  // written with the defaults only

// --- AT91SAM7S ARM microcontrollers ---------------------------------------------
// Lock bits (bit i: lock region i + 1 locked), general-purpose NVM bits, and
// the version and security bit the last read found (security not 0: secured).
inline constexpr SvField<std::uint16_t> svAt91LockBits{24830};
inline constexpr SvField<std::uint8_t> svAt91Version{16933};
inline constexpr SvField<std::uint8_t> svAt91NvmBits{16934};
inline constexpr SvField<std::uint8_t> svAt91Security{16935};
}  // namespace fennick
