#include "options/forms/spansion_options.h"

#include <fmt/printf.h>

#include "algo/serial/any_register.h"
#include "algo/serial/s25fl_pk.h"
#include "algo/serial/s25fls.h"
#include "algo/serial/s25hs.h"
#include "algo/serial/s28hs.h"
#include "algo/serial/s25l.h"
#include "algo/serial/s26hs_hb.h"
#include "algo/serial/serial_flash.h"
#include "catalogue/current_device.h"
#include "core/log.h"
#include "core/program_state.h"
#include "core/sv_fields.h"
#include "options/option_actions.h"
#include "options/panels/opt_y3_main.h"

namespace fennick {
namespace {

constexpr int kAlgoSA25L = 528;

const std::vector<std::string> kDisableEnable{"[0] Disable", "[1] Enable"};

// --- S25L ------------------------------------------------------------------------

LockChoiceDesc S25LDesc() {
    const S25LBpRow& row = S25LBpTbl(SubAlgo);
    LockChoiceDesc d;
    d.status = Store::Settings(svS25LStatus);
    d.displayMask = S25LStatusMask(row);
    d.locks.push_back({"Status Register Write Protect[7] SRWD", 7, kDisableEnable});
    if (row.QeBit) d.locks.push_back({"Quad Enable[6] QE", 6, kDisableEnable});
    d.choiceLabel = row.BpBits == 2   ? "Block Protection[3:2] BP[1:0]"
                    : row.BpBits == 3 ? "Block Protection[4:2] BP[2:0]"
                                      : "Block Protection[5:2] BP[3:0]";
    d.choiceField = 0x3C;
    const int sub = SubAlgo;
    d.choices = [sub](std::uint8_t config) {
        const S25LBpRow& r = S25LBpTbl(sub);
        std::vector<ProtectChoice> list;
        for (int v = 0; v < (1 << r.BpBits); ++v)
            list.push_back({S25LChoiceText(sub, v, (config & 0x08) != 0), static_cast<std::uint8_t>(v << 2), 0x3C});
        return list;
    };
    d.unmatched = -1;  // a stored value beyond the list selects nothing
    if (row.CfgTb) {
        d.hasSecond = true;
        d.second = Store::Settings(svS25LConfig);
        d.secondMask = 0x08;
        d.secondRow = {"TB(OTP)", 3, {"[0] Top area Protect (default)", "[1] Bottom area Protect"}};
    }
    return d;
}

// --- SA25L -----------------------------------------------------------------------

// A choice from its text: the bracket's digits are the bits it fixes in the
// field from bit 2 up ("x": left open), `bits` what it writes.
ProtectChoice Pattern(std::string text, std::uint8_t bits) {
    const auto open = text.find('['), close = text.find(']');
    std::uint8_t care = 0;
    const std::string p = text.substr(open + 1, close - open - 1);
    for (std::size_t i = 0; i < p.size(); ++i) {
        const int bit = 2 + static_cast<int>(p.size() - 1 - i);
        if (p[i] != 'x') care = static_cast<std::uint8_t>(care | 1u << bit);
    }
    return {std::move(text), bits, care};
}

void AddSectorChoices(std::vector<ProtectChoice>& list, int s) {
    const int ranges[16][2] = {{2, s - 1},     {4, s - 1},     {6, s - 1},     {8, s - 1},    {0, 1},     {0, 3},
                               {0, 5},         {0, 7},         {0, s - 3},     {0, s - 5},    {0, s - 7}, {0, s - 9},
                               {s - 2, s - 1}, {s - 4, s - 1}, {s - 6, s - 1}, {s - 8, s - 1}};
    for (int k = 0; k < 16; ++k) {
        const int f = 0x10 | k;
        std::string code;
        for (int b = 4; b >= 0; --b) code += ((f >> b) & 1) ? '1' : '0';
        list.push_back(Pattern(fmt::sprintf("[%s] Sector %d-%d", code, ranges[k][0], ranges[k][1]),
                               static_cast<std::uint8_t>(f << 2)));
    }
}

LockChoiceDesc SA25LDesc() {
    const SA25LChoices c = SA25LChoicesOf(SubAlgo);
    LockChoiceDesc d;
    d.status = Store::Settings(svSA25LStatus);
    d.displayMask = c.displayMask;
    d.locks.push_back({"Status Register Write Protect[7] SRWD", 7, kDisableEnable});
    d.choiceLabel = c.label;
    d.choiceField = static_cast<std::uint8_t>(c.displayMask & 0x7F);
    const std::vector<ProtectChoice> list = c.choices;
    d.choices = [list](std::uint8_t) { return list; };
    const int sub = SubAlgo;
    if (sub <= 7) {
        // The smaller parts select by the field's value as it stands.
        d.indexOf = [sub, mask = c.displayMask](std::uint8_t status) {
            const std::uint8_t v = status & mask & 0x7F;
            switch (sub) {
                case 0:
                case 1:
                    return v != 0 ? 1 : 0;
                case 2:
                    return (v & 0x0C) != 0 ? 1 : 0;
                case 3:
                    return (v & 0x0C) == 0 ? 0 : (v & 0x0C) == 0x04 ? 1 : 2;
                case 4:
                    return (v & 0x0C) >> 2;
                default:
                    return (v & 0x1C) >> 2;
            }
        };
    }
    d.unmatched = 0;
    return d;
}

// --- Register panels ---------------------------------------------------------------

const char* const kOff01[] = {"0", "1", nullptr};
const char* const kLc[] = {"00", "01", "10", "11", nullptr};
const char* const kAutoBootEn540[] = {"0 = AutoBoot is not enabled", "1 = AutoBoot is enabled", nullptr};
const char* const kAutoBootEn[] = {"0 = AutoBoot feature disabled (Default)", "1 = AutoBoot feature enabled", nullptr};
const char* const kBlockErase[] = {"0 = 64 KB Erase (Hybrid 4-KB / 64-KB sectors)",
                                   "1 = 256 KB Erase (Uniform sectors)", nullptr};
const char* const kWrap[] = {"0 = Wrap at 256B", "1 = Wrap at 512B", nullptr};
const char* const kIo3[] = {"0 = IO3 alternate function is HOLD#", "1 = IO3 alternate function is RESET#", nullptr};
const char* const kTbProt[] = {"0 = BP starts at top (High address)", "1 = BP starts at bottom (Low address)", nullptr};
const char* const kBpnv[] = {"0 = Nonvolatile", "1 = Volatile", nullptr};
const char* const kTbParm[] = {"0 = 4-KB physical sectors at bottom (Low address)",
                               "1 = 4-KB physical sectors at top, (high address)", nullptr};
const char* const kQuad[] = {"0 = Dual or Serial}", "1 = Quad", nullptr};
const char* const kAdrByt[] = {"0 = Instructions will use 3 Bytes for address",
                               "1 = Instructions will use 4 Bytes for address", nullptr};
const char* const kMemLat[] = {"0000 = 0/8/2 Latency Cycles Selection based on transaction opcodes",
                               "0001 = 1/8/3 Latency Cycles Selection based on transaction opcodes",
                               "0010 = 2/8/4 Latency Cycles Selection based on transaction opcodes",
                               "0011 = 3/8/5 Latency Cycles Selection based on transaction opcodes",
                               "0100 = 4/8/6 Latency Cycles Selection based on transaction opcodes",
                               "0101 = 5/8/7 Latency Cycles Selection based on transaction opcodes",
                               "0110 = 6/8/8 Latency Cycles Selection based on transaction opcodes",
                               "0111 = 7/8/9 Latency Cycles Selection based on transaction opcodes",
                               "1000 = 8/8/10 Latency Cycles Selection based on transaction opcodes",
                               "1001 = 9/8/11 Latency Cycles Selection based on transaction opcodes",
                               "1010 = 10/8/12 Latency Cycles Selection based on transaction opcodes",
                               "1011 = 11/8/13 Latency Cycles Selection based on transaction opcodes",
                               "1100 = 12/8/14 Latency Cycles Selection based on transaction opcodes",
                               "1101 = 13/8/15 Latency Cycles Selection based on transaction opcodes",
                               "1110 = 14/8/16 Latency Cycles Selection based on transaction opcodes",
                               "1111 = 15/8/17 Latency Cycles Selection based on transaction opcodes",
                               nullptr};
const char* const kVrgLat[] = {"00 = 0/0/32 Latency Cycles Selection based on transaction opcodes",
                               "01 = 1/0/32 Latency Cycles Selection based on transaction opcodes",
                               "10 = 1/1/32 Latency Cycles Selection based on transaction opcodes",
                               "11 = 2/2/32 Latency Cycles Selection based on transaction opcodes", nullptr};
const char* const kPgmBuf[] = {"0 = 256 Byte Write Buffer Size", "1 = 512 Byte Write Buffer Size", nullptr};
const char* const kIntfTp[] = {"0 = Legacy (x1) SPI", "1 = HyperBus Interface", nullptr};
const char* const kImpedance[] = {"000 = 45 Ohms", "001 = 120 Ohms", "010 = 90 Ohms",
                                  "011 = 60 Ohms", "100 = 45 Ohms",  "101 = 30 Ohms (Factory Default)",
                                  "110 = 20 Ohms", "111 = 15 Ohms",  nullptr};
const char* const kWrapLen[] = {"00 = 8 Bytes Wrap length", "01 = 16 Bytes Wrap length", "10 = 32 Bytes Wrap length",
                                "11 = 64 Bytes Wrap length", nullptr};

const BitFieldDesc kSr2Fields540[] = {
    {7, 7, 0, "Block Erase Size, D8h_O (OTP)", kBlockErase},
    {6, 6, 0, "Page Buffer Wrap, 02h_O (OTP)", kWrap},
    {5, 5, 0, "IO3 Reset, IO3R_O (OTP)", kIo3},
    {kBitFieldEnd},
};
const BitFieldDesc kCr1Fields540[] = {
    {7, 6, 0, "LC[1:0]", kLc},          {5, 5, 0, "TBPROT (OTP)", kTbProt}, {3, 3, 0, "BPNV (OTP)", kBpnv},
    {2, 2, 0, "TBPARM (OTP)", kTbParm}, {1, 1, 0, "QUAD", kQuad},           {kBitFieldEnd},
};
const BitFieldDesc kAutoBoot540[] = {
    {31, 9, 0, "Starting Address, ABSA", nullptr},
    {8, 1, 0, "Start Delay, ABSD", nullptr},
    {0, 0, 0, "Enable, ABE", kAutoBootEn540},
    {kBitFieldEnd},
};
const BitFieldDesc kCfr1542[] = {
    {6, 6, 0, "SP4KBS", kOff01}, {5, 5, 0, "TBPROT", kOff01}, {4, 4, 0, "PLPROT", kOff01},
    {2, 2, 0, "TB4KBS", kOff01}, {0, 0, 0, "TLPROT", kOff01}, {kBitFieldEnd},
};
const BitFieldDesc kCfr2542[] = {{7, 7, 0, "ADRBYT", kAdrByt}, {3, 0, 0, "MEMLAT", kMemLat}, {kBitFieldEnd}};
const BitFieldDesc kCfr3542[] = {
    {7, 6, 0, "VRGLAT", kVrgLat}, {5, 5, 0, "BLKCHK", kOff01},  {4, 4, 0, "PGMBUF", kPgmBuf},
    {3, 3, 0, "UNHYSA", kOff01},  {1, 1, 0, "INTFTP", kIntfTp}, {kBitFieldEnd},
};
const BitFieldDesc kCfr4542[] = {
    {7, 5, 0, "IOIMPD[2:0]", kImpedance}, {4, 4, 0, "RBSTWP", kOff01},        {3, 3, 0, "ECC12S", kOff01},
    {2, 2, 0, "DPDPOR", kOff01},          {1, 0, 0, "RBSTWL[1:0]", kWrapLen}, {kBitFieldEnd},
};
const BitFieldDesc kAtbn542[] = {
    {31, 9, 0, "Starting Address", nullptr},
    {8, 1, 0, "Read Starting Delay", nullptr},
    {0, 0, 0, "Feature Selection", kAutoBootEn},
    {kBitFieldEnd},
};

BitFieldDesc Hex(std::uint8_t hi, std::uint8_t lo, const char* text) { return {hi, lo, 0, text, nullptr}; }

RegisterDesc Fields(std::string title, const char* regName, int width, Store live, std::uint32_t def,
                    std::span<const BitFieldDesc> fields) {
    RegisterDesc r;
    r.title = std::move(title);
    r.regName = regName;
    r.widthBits = width;
    r.sharedValue = true;
    r.live = std::move(live);
    r.defaultValue = def;
    r.fields.assign(fields.begin(), fields.end());
    return r;
}

// Hexadecimal rows without a register name, each with a store of its own.
RegisterDesc HexRows(std::string title, int width, std::uint32_t def,
                     std::vector<std::pair<BitFieldDesc, Store>> rows) {
    RegisterDesc r;
    r.title = std::move(title);
    r.widthBits = width;
    r.sharedValue = false;
    r.defaultValue = def;
    for (auto& [f, s] : rows) {
        r.fields.push_back(f);
        r.rowStores.push_back(s);
    }
    r.live = r.rowStores.empty() ? Store{} : r.rowStores.front();
    return r;
}

template <typename T>
Value64Desc Password(std::string title, std::string label, SvField<T> field) {
    return Value64Desc{std::move(title), std::move(label), [field] { return static_cast<std::uint64_t>(field.Get()); },
                       [field](std::uint64_t v) { field.Set(static_cast<T>(v)); }, true};
}

StatusRegDesc Grid(std::string title, const BitNames8& names, std::uint8_t def, std::uint8_t mask, Store live) {
    StatusRegDesc s;
    s.title = std::move(title);
    s.names = names;
    s.defaultValue = def;
    s.editMask = mask;
    s.live = std::move(live);
    return s;
}

// A grid under the title line its container gives, and the object names of
// its panel, grid and title.
StatusRegDesc Named(StatusRegDesc sr, const char* labelFormat, const char* panelName, const char* gridName,
                    const char* labelName = nullptr) {
    sr.labelFormat = labelFormat;
    sr.panelName = panelName;
    sr.gridName = gridName;
    if (labelName) sr.labelName = labelName;
    return sr;
}

// A described container that writes the stored registers to the debug trace
// after a good OK.
class TracedContainer : public DescribedContainer {
public:
    TracedContainer(const ContainerDesc& d, std::function<void()> trace)
        : DescribedContainer(d), trace_(std::move(trace)) {}
    void Ok(std::uint8_t& valid) override {
        DescribedContainer::Ok(valid);
        if (valid && trace_) trace_();
    }

private:
    std::function<void()> trace_;
};

std::unique_ptr<OptionContainer> S25FLSContainer() {
    ContainerDesc d;
    d.title = " Option ";
    d.panels.push_back({Grid("Status Register-1", {"SRWD", "P_ERR", "E_ERR", "BP2", "BP1", "BP0", "WEL", "WIP"}, 0x00,
                             0x9C, Store::Settings(svS25FLSStatus1)),
                        nullptr});
    d.panels.push_back({Fields("Status Register-2", "SR2", 8, Store::Settings(svS25FLSStatus2), 0x00, kSr2Fields540),
                        [] { return DevNameHas("S25FL127S"); }});
    d.panels.push_back(
        {Fields("Configuration Register-1", "CR1", 8, Store::Settings(svS25FLSConfig1), 0x00, kCr1Fields540), nullptr});
    d.panels.push_back(
        {Fields("AutoBoot Register", "ABR", 32, Store::Settings(svS25FLSAutoBoot), 0, kAutoBoot540), nullptr});
    d.panels.push_back({HexRows("Advanced Sector Protection (OTP) [Default:FE7Fh]", 16, 0xFFFF,
                                {{Hex(15, 0, "ASPR[15:0]"), Store::Settings(svS25FLSAsp)}}),
                        nullptr});
    d.panels.push_back(
        {Password("Password Register (OTP) [Default:FFFFFFFFFFFFFFFFh]", "PWD[63:0]", svS25FLSPassword), nullptr});
    d.panels.push_back(
        {SectorListDesc{"Persistent Protection Bits (PPBAR)", "", [] { return -1; }, TextStore::Settings(svPtStr)},
         nullptr});
    d.panels.push_back({HexRows("Data Learning Register (OTP) [Default:00h]", 8, 0x00,
                                {{Hex(7, 0, "NVDLP[7:0]"), Store::Settings(svS25FLSDataLearn)}}),
                        nullptr});
    return std::make_unique<DescribedContainer>(d);
}

// --- S25FL-A/D/P and S25FL-K: their registers as bit grids --------------------

// A grid of one register record that the family's set-up filled.
StatusRegDesc GridOf(std::string title, int reg, std::uint8_t def, Store live) {
    const SrDescRec& r = RegDesc[static_cast<std::size_t>(reg)];
    BitNames8 names;
    for (std::size_t i = 0; i < names.size(); ++i) names[i] = r.BitNames[i];
    return Grid(std::move(title), names, def, r.EditMask, std::move(live));
}

std::unique_ptr<OptionContainer> OptY3S25FLxxx_539() {
    // SubAlgo 1 parts have no configuration register; 2 have both; others
    // show both and are traced.
    if (SubAlgo != 1 && SubAlgo != 2) DbgPrintf("Wrong SubAlgo %s", "TFormY3S25FLxxx::FormCreate");
    ContainerDesc d;
    d.title = " Option ";
    d.panels.push_back({Named(GridOf("Status Register", kRegSingle, 0x00, Store::Settings(svS25FL539Status)),
                              " Status Register [%02Xh Default:00h] ", "PanelSR", "SgSR"),
                        nullptr});
    d.panels.push_back({Named(GridOf("Configuration Register", kRegConfig, 0x00, Store::Settings(svS25FL539Config)),
                              " Configuration Register [%02Xh Default:00h] ", "PanelCR", "SgCR"),
                        [] { return SubAlgo != 1; }});
    return std::make_unique<DescribedContainer>(d);
}

std::unique_ptr<OptionContainer> OptY3S25FLxxxK_545() {
    ContainerDesc d;
    d.title = " Option ";
    d.panels.push_back({Named(GridOf("Status Register-1", kRegSr1, 0x00, Store::Settings(svS25FL545Status1)),
                              " Status Register-1 [%02Xh Default:00h] ", "PanelSR1", "SgSR1", "LbSR1"),
                        nullptr});
    // The caption's spelling is the one the users know; the set-up gives the
    // parts with LB0 a default of 04h.
    const std::uint8_t def2 = RegDesc[kRegSr2].Default;
    d.panels.push_back({Named(GridOf("Statis Register-2", kRegSr2, def2, Store::Settings(svS25FL545Status2)),
                              def2 == 0x04 ? " Statis Register-2 [%02Xh Default:04h] "
                                           : " Statis Register-2 [%02Xh Default:00h] ",
                              "PanelSR2", "SgSR2", "LbSR2"),
                        nullptr});
    return std::make_unique<DescribedContainer>(d);
}

// S25FL-L: status and three configuration registers as grids, then the
// one-time registers as hexadecimal edits.
std::unique_ptr<OptionContainer> OptY3S25FLxxxL_546() {
    ContainerDesc d;
    d.title = " Option ";
    d.panels.push_back({Named(GridOf("Status Register-1", kRegSr1, 0x00, Store::Settings(svS25FL546Sr1)),
                              " Status Register-1 [%02Xh Default:00h] ", "PanelSR1", "SgSR1", "LbSR1"),
                        nullptr});
    d.panels.push_back({Named(GridOf("Configuration Register-1", kRegSr2, 0x00, Store::Settings(svS25FL546Cr1)),
                              " Configuration Register-1 [%02Xh Default:00h] ", "PanelCR1", "SgCR1"),
                        nullptr});
    d.panels.push_back({Named(GridOf("Configuration Register-2", kRegSr3, 0x60, Store::Settings(svS25FL546Cr2)),
                              " Configuration Register-2 [%02Xh Default:60h] ", "PanelCR2", "SgCR2"),
                        nullptr});
    d.panels.push_back({Named(GridOf("Configuration Register-3", kRegSr4, 0x78, Store::Settings(svS25FL546Cr3)),
                              " Configuration Register-3 [%02Xh Default:78h] ", "PanelCR3", "SgCR3"),
                        nullptr});
    d.panels.push_back({HexRows("Individual and Region Protection Register (OTP) [Default:FFFFh]", 16, 0xFFFF,
                                {{Hex(15, 0, "IRP[15:0]"), Store::Settings(svS25FL546Irp)}}),
                        nullptr});
    d.panels.push_back(
        {Password("Password Register (OTP) [Default:FFFFFFFFFFFFFFFFh]", "PWD[63:0]", svS25FL546Password), nullptr});
    d.panels.push_back({HexRows("Nonvolatile Data Learning Register (OTP) [Default:00h]", 8, 0x00,
                                {{Hex(7, 0, "NVDLP[7:0]"), Store::Settings(svS25FL546DataLearn)}}),
                        nullptr});
    return std::make_unique<DescribedContainer>(d);
}

std::unique_ptr<OptionContainer> S26HSSpiContainer() {
    ContainerDesc d;
    d.title = " Option ";
    d.panels.push_back(
        {Fields("Configuration Register-1", "CFR1N", 8, Store::Settings(svS26HSCfr1n), 0x00, kCfr1542), nullptr});
    d.panels.push_back(
        {Fields("Configuration Register-2", "CFR2N", 8, Store::Settings(svS26HSCfr2n), 0x08, kCfr2542), nullptr});
    d.panels.push_back(
        {Fields("Configuration Register-3", "CFR3N", 8, Store::Settings(svS26HSCfr3n), 0x08, kCfr3542), nullptr});
    d.panels.push_back(
        {Fields("Configuration Register-4", "CFR4N", 8, Store::Settings(svS26HSCfr4n), 0xA8, kCfr4542), nullptr});
    d.panels.push_back({HexRows("EnduraFlex Architecture Selection Registers (OTP)", 16, 0xFFFF,
                                {{Hex(1, 0, "EFX0O[1:0]"), Store::Settings(svS26HSEfx0)},
                                 {Hex(10, 0, "EFX1O[10:0]"), Store::Settings(svS26HSEfx1)},
                                 {Hex(10, 0, "EFX2O[10:0]"), Store::Settings(svS26HSEfx2)},
                                 {Hex(10, 0, "EFX3O[10:0]"), Store::Settings(svS26HSEfx3)},
                                 {Hex(10, 0, "EFX4O[10:0]"), Store::Settings(svS26HSEfx4)}}),
                        nullptr});
    d.panels.push_back(
        {Fields("AutoBoot Register", "ATBN", 32, Store::Settings(svS26HSAutoBoot), 0, kAtbn542), nullptr});
    d.panels.push_back({HexRows("Advanced Sector Protection Register (OTP) [Default:FFFFh]", 16, 0xFFFF,
                                {{Hex(15, 0, "ASPO[15:0]"), Store::Settings(svS26HSAsp)}}),
                        nullptr});
    d.panels.push_back(
        {Password("Password Register (OTP) [Default:FFFFFFFFFFFFFFFFh]", "PWDO[63:0]", svS26HSPassword), nullptr});
    return std::make_unique<TracedContainer>(d, [] {
        DbgPrintf("CFR1N:%04X", svS26HSCfr1n.Get());
        DbgPrintf("CFR2N:%04X", svS26HSCfr2n.Get());
        DbgPrintf("CFR3N:%04X", svS26HSCfr3n.Get());
        DbgPrintf("CFR4N:%04X", svS26HSCfr4n.Get());
        DbgPrintf("EFX0O:%04X", svS26HSEfx0.Get());
        DbgPrintf("EFX1O:%04X", svS26HSEfx1.Get());
        DbgPrintf("EFX2O:%04X", svS26HSEfx2.Get());
        DbgPrintf("EFX3O:%04X", svS26HSEfx3.Get());
        DbgPrintf("EFX4O:%04X", svS26HSEfx4.Get());
        DbgPrintf(" ATBN:%08X", svS26HSAutoBoot.Get());
        DbgPrintf(" ASPO:%04X", svS26HSAsp.Get());
        DbgPrintf(" PWDO:%s", kPasswordNotShown);
    });
}

const char* const kTb4kbs[] = {"00", "01", "10", "11", nullptr};
const char* const kMemLatHb[] = {"0000 = 5 Latency Cycles",
                                 "0001 = 6 Latency Cycles",
                                 "0010 = 7 Latency Cycles",
                                 "0011 = 8 Latency Cycles",
                                 "0100 = 9 Latency Cycles",
                                 "0101 = 10 Latency Cycles",
                                 "0110 = 11 Latency Cycles",
                                 "0111 = 12 Latency Cycles",
                                 "1000 = 13 Latency Cycles",
                                 "1001 = 14 Latency Cycles",
                                 "1010 = 15 Latency Cycles",
                                 "1011 = 16 Latency Cycles (Factory Default)",
                                 "1100 = 17 Latency Cycles",
                                 "1101 = 18 Latency Cycles",
                                 "1110 = 19 Latency Cycles",
                                 "1111 = 20 Latency Cycles",
                                 nullptr};
const char* const kWrapHb[] = {"00 = Reserved", "01 = 64 Bytes Wrap length", "10 = 16 Bytes Wrap length",
                               "11 = 32 Bytes Wrap length (Factory Default)", nullptr};
const BitFieldDesc kCfr1543[] = {
    {15, 15, 0, "DPDPOR", kOff01},     {14, 12, 0, "IOIMPD[2:0]", kImpedance},
    {11, 11, 0, "TLCFRP", kOff01},     {10, 10, 0, "TLSSRP", kOff01},
    {9, 8, 0, "TB4KBS[1:0]", kTb4kbs}, {7, 4, 0, "MEMLAT[3:0]", kMemLatHb},
    {3, 3, 0, "RESVRD", nullptr},      {2, 2, 0, "DTSTSL", kOff01},
    {1, 0, 0, "RBSTWL[1:0]", kWrapHb}, {kBitFieldEnd},
};
const BitFieldDesc kCfr2543[] = {
    {15, 8, 0, "RESVRD", nullptr}, {7, 7, 0, "PGLTNS", kOff01},
    {6, 6, 0, "ATP12S", kOff01},   {5, 5, 0, "ECC12S", kOff01},
    {4, 4, 0, "HYBSEL", kOff01},   {3, 3, 0, "RESVRD", nullptr},
    {2, 2, 0, "SP4KBS", kOff01},   {1, 1, 0, "RESVRD", nullptr},
    {0, 0, 0, "CK#SEL", kOff01},   {kBitFieldEnd},
};

std::unique_ptr<OptionContainer> S26HSHbContainer() {
    ContainerDesc d;
    d.title = " Option ";
    d.panels.push_back(
        {Fields("Configuration Register - 1", "CFR1N", 16, Store::Settings(svS26HBCfr1n), 0xDEBF, kCfr1543), nullptr});
    d.panels.push_back(
        {Fields("Configuration Register - 2", "CFR2N", 16, Store::Settings(svS26HBCfr2n), 0xFFDF, kCfr2543), nullptr});
    d.panels.push_back({HexRows("EnduraFlex Architecture Selection Registers (OTP)", 16, 0xFFFF,
                                {{Hex(1, 0, "EFX0O[1:0]"), Store::Settings(svS26HBEfx[0])},
                                 {Hex(10, 0, "EFX1O[10:0]"), Store::Settings(svS26HBEfx[1])},
                                 {Hex(10, 0, "EFX2O[10:0]"), Store::Settings(svS26HBEfx[2])},
                                 {Hex(10, 0, "EFX3O[10:0]"), Store::Settings(svS26HBEfx[3])},
                                 {Hex(10, 0, "EFX4O[10:0]"), Store::Settings(svS26HBEfx[4])}}),
                        nullptr});
    d.panels.push_back(
        {HexRows("POR Timer [Default:FFFFh]", 16, 0xFFFF, {{Hex(15, 0, "POR[15:0]"), Store::Settings(svS26HBPor)}}),
         nullptr});
    d.panels.push_back(
        {Fields("AutoBoot Register", "ATBN", 32, Store::Settings(svS26HBAutoBoot), 0, kAtbn542), nullptr});
    d.panels.push_back({HexRows("Advanced Sector Protection Register [Default:FFFFh]", 16, 0xFFFF,
                                {{Hex(15, 0, "ASPO[15:0]"), Store::Settings(svS26HBAsp)}}),
                        nullptr});
    d.panels.push_back(
        {Password("Password Register (OTP) [Default:FFFFFFFFFFFFFFFFh]", "PWDO[63:0]", svS26HBPassword), nullptr});
    return std::make_unique<TracedContainer>(d, [] {
        DbgPrintf("CFR1N:%04X", svS26HBCfr1n.Get());
        DbgPrintf("CFR2N:%04X", svS26HBCfr2n.Get());
        for (std::uint32_t k = 0; k < 5; ++k) DbgPrintf("EFX%uO:%04X", k, svS26HBEfx[k].Get());
        DbgPrintf(" PORO:%04X", svS26HBPor.Get());
        DbgPrintf(" ATBN:%08X", svS26HBAutoBoot.Get());
        DbgPrintf(" ASPO:%04X", svS26HBAsp.Get());
        DbgPrintf(" PWDO:%s", kPasswordNotShown);
    });
}

// --- S25HS -----------------------------------------------------------------------------

std::unique_ptr<OptionContainer> OptY3S25HSxxx_541() {
    ContainerDesc d;
    d.title = " Option ";
    d.panels.push_back(
        {Named(Grid("Status Register1", {"STCFWR", "PRGERR", "ERSERR", "LBPROT2", "LBPROT1", "LBPROT0", "WRPGEN", "RDYBSY"},
                    0x00, 0x9C, Store::Settings(svS25HSStr1n)),
               " Status Register1 [%02Xh Default:00h] ", "PanelSTR", "SgStatusReg1"),
         nullptr});
    d.panels.push_back(
        {Named(Grid("Configuration Register 1", {"-R-", "SP4KBS", "TBPROT", "PLPROT", "-R-", "TB4KBS", "QUADIT", "TLPROT"},
                    0x00, 0x75, Store::Settings(svS25HSCfr1n)),
               "Configuration Register 1 [%02Xh Default:00h]", "", "SgConfigReg1", "LabelConfig1"),
         nullptr});
    d.panels.push_back({Named(Grid("Configuration Register 2",
                                   {"ADRBYT", "QPI-IT", "DQ3RST", "-R-", "MEMLAT3", "MEMLAT2", "MEMLAT1", "MEMLAT0"},
                                   0x08, 0xBF, Store::Settings(svS25HSCfr2n)),
                              "Configuration Register 2 [%02Xh Default:08h]", "", "SgConfigReg2", "LabelConfig2"),
                        nullptr});
    d.panels.push_back({Named(Grid("Configuration Register 3",
                                   {"VRGLAT1", "VRGLAT0", "BLKCHK", "PGMBUF", "UNHYSA", "CLSRSM", "-R-", "LSFRST"},
                                   0x00, 0xFF, Store::Settings(svS25HSCfr3n)),
                              "Configuration Register 3 [%02Xh Default:00h]", "", "SgConfigReg3", "LabelConfig3"),
                        nullptr});
    d.panels.push_back({Named(Grid("Configuration Register 4",
                                   {"IOIMPD2", "IOIMPD1", "IOIMPD0", "RBSTWP", "ECC12S", "DPDPOR", "RBSTWL1", "RBSTWL0"},
                                   0x08, 0xFF, Store::Settings(svS25HSCfr4n)),
                              "Configuration Register 4 [%02Xh Default:08h]", "", "SgConfigReg4", "LabelConfig4"),
                        nullptr});
    d.panels.push_back({HexRows("EnduraFlex Architecture Selection Registers (OTP)", 16, 0x7FF,
                                {{Hex(1, 0, "EFX0O[1:0] [Default:3h] "), Store::Settings(svS25HSEfx0)},
                                 {Hex(10, 0, "EFX1O[10:0] [Default:7FFh] "), Store::Settings(svS25HSEfx1)},
                                 {Hex(10, 0, "EFX2O[10:0] [Default:7FFh] "), Store::Settings(svS25HSEfx2)},
                                 {Hex(10, 0, "EFX3O[10:0] [Default:7FFh] "), Store::Settings(svS25HSEfx3)},
                                 {Hex(10, 0, "EFX4O[10:0] [Default:7FFh] "), Store::Settings(svS25HSEfx4)}}),
                        nullptr});
    static const char* const kEnable[] = {"(0) Disabled", "(1) Enabled", nullptr};
    // Each field's caption names its bits itself.
    static const BitFieldDesc kAtbn[] = {
        {31, 9, 0, "Starting Address ATBN[31:9] ", nullptr},
        {8, 1, 0, "Read Starting Delay ATBN[8:1] ", nullptr},
        {0, 0, 0, "Feature Selection ATBN[0]", kEnable},
        {kBitFieldEnd},
    };
    RegisterDesc atbn = Fields("AutoBoot Register", nullptr, 32, Store::Settings(svS25HSAutoBoot), 0, kAtbn);
    atbn.valueTitle = true;
    d.panels.push_back({atbn, nullptr});
    d.panels.push_back({HexRows("Data Learning Register [Default:00h]", 8, 0,
                                {{Hex(7, 0, "DLPN[7:0] "), Store::Settings(svS25HSDataLearn)}}),
                        nullptr});
    d.panels.push_back({HexRows("Advanced Sector Protection Register (OTP) [Default:FFFFh]", 16, 0xFFFF,
                                {{Hex(15, 0, "ASPO[15:0] "), Store::Settings(svS25HSAsp)}}),
                        nullptr});
    d.panels.push_back(
        {Password("Password Register (OTP) [Default:FFFFFFFFFFFFFFFFh]", " PWDO[63:0] ", svS25HSPassword), nullptr});
    return std::make_unique<DescribedContainer>(d);
}

// --- S28HS -----------------------------------------------------------------------------

const char* const kTlProt[] = {"000 = Protection is disabled (default)",
                               "001 = 1/64 of the array is protected",
                               "010 = 1/32 of the array is protected",
                               "011 = 1/16 of the array is protected",
                               "100 = 1/8 of the array is protected",
                               "101 = 1/4 of the array is protected",
                               "110 = 1/2 of the array is protected",
                               "111 = All sectors are protected",
                               nullptr};
const BitFieldDesc kStr1544[] = {{4, 2, 0, "TLPROT[2:0]", kTlProt}, {kBitFieldEnd}};
const BitFieldDesc kCfr1544[] = {
    {6, 6, 0, "SP4KBS", kOff01},      {5, 5, 0, "TBPROT", kOff01},            {4, 4, 0, "PLPROT(OTP)", kOff01},
    {2, 2, 0, "TB4KBS", kOff01},      {0, 0, 0, "TLPROT(Read only)", kOff01}, {kBitFieldEnd},
};
const BitFieldDesc kCfr2544[] = {{7, 7, 0, "ADRBYT", kOff01}, {3, 0, 0, "MEMLAT[3:0]", kMemLat}, {kBitFieldEnd}};
const BitFieldDesc kCfr3544[] = {
    {7, 6, 0, "VRGLAT[1:0]", kVrgLat}, {5, 5, 0, "BLKCHK", kOff01}, {4, 4, 0, "PGMBUF", kOff01},
    {3, 3, 0, "UNHYSA", kOff01},       {kBitFieldEnd},
};
const BitFieldDesc kCfr4544[] = {
    {7, 5, 0, "IOIMPD[2:0]", kImpedance}, {4, 4, 0, "RBSTWP", kOff01},        {3, 3, 0, "ECC12S", kOff01},
    {2, 2, 0, "DPDPOR", kOff01},          {1, 0, 0, "RBSTWL[1:0]", kWrapLen}, {kBitFieldEnd},
};
const char* const kSdrDdr[] = {"0 = SDR enabled", "1 = DDR enabled", nullptr};
const char* const kOpiIt[] = {"0 = Data Width set to 1 bit wide (1x) - Legacy Single SPI Protocol",
                              "1 = Data Width set to 8 wide (8x) - Octal Protocol", nullptr};
const BitFieldDesc kCfr5544[] = {{1, 1, 0, "SDRDDR", kSdrDdr}, {0, 0, 0, "OPI-IT", kOpiIt}, {kBitFieldEnd}};
const char* const kAspRdp[] = {"0 = Read Password Protection Mode enabled",
                               "1 = Read Password Protection Mode disabled", nullptr};
const char* const kAspDyb[] = {"0 = Dynamic Protection Bits locked at power-up",
                               "1 = Dynamic Protection Bits unlocked at power-up", nullptr};
const char* const kAspPpb[] = {"0 = PPB bits are one-time programmable",
                               "1 = PPB bits can be erased and programmed as desired", nullptr};
const char* const kAspPwd[] = {"0 = Password Protection Mode enabled", "1 = Password Protection Mode disabled",
                               nullptr};
const char* const kAspPer[] = {"0 = Persistent Protection Mode enabled", "1 = Persistent Protection Mode disabled",
                               nullptr};
const char* const kAspPrm[] = {"0 = Permanent Protection enabled", "1 = Permanent Protection disabled", nullptr};
const BitFieldDesc kAspo544[] = {
    {5, 5, 0, "ASPRDP", kAspRdp}, {4, 4, 0, "ASPDYB", kAspDyb}, {3, 3, 0, "ASPPPB", kAspPpb},
    {2, 2, 0, "ASPPWD", kAspPwd}, {1, 1, 0, "ASPPER", kAspPer}, {0, 0, 0, "ASPPRM", kAspPrm},
    {kBitFieldEnd},
};
const BitFieldDesc kAtbn544[] = {
    {31, 9, 0, "Starting Address[22:0]", nullptr},
    {8, 1, 0, "Read Starting Delay[7:0]", nullptr},
    {0, 0, 0, "Feature Selection", kAutoBootEn},
    {kBitFieldEnd},
};
const char* const kGblSel[] = {"0 = Long Retention Sectors", "1 = High Endurance Sectors", nullptr};
const char* const kWrlVen[] = {"0 = Pointer Address Enabled", "1 = Pointer Address Disabled", nullptr};
const BitFieldDesc kEfx0544[] = {{1, 1, 0, "GBLSEL", kGblSel}, {0, 0, 0, "WRLVEN", kWrlVen}, {kBitFieldEnd}};
// clang-format off
const BitFieldDesc kEfx544[4][4] = {
    {{10, 2, 0, "EPTAD1[8:0]", nullptr}, {1, 1, 0, "ERGBT1", kGblSel}, {0, 0, 0, "EPTEB1", kWrlVen}, {kBitFieldEnd}},
    {{10, 2, 0, "EPTAD2[8:0]", nullptr}, {1, 1, 0, "ERGBT2", kGblSel}, {0, 0, 0, "EPTEB2", kWrlVen}, {kBitFieldEnd}},
    {{10, 2, 0, "EPTAD3[8:0]", nullptr}, {1, 1, 0, "ERGBT3", kGblSel}, {0, 0, 0, "EPTEB3", kWrlVen}, {kBitFieldEnd}},
    {{10, 2, 0, "EPTAD4[8:0]", nullptr}, {1, 1, 0, "ERGBT4", kGblSel}, {0, 0, 0, "EPTEB4", kWrlVen}, {kBitFieldEnd}},
};
// clang-format on

std::unique_ptr<OptionContainer> S28HSContainer() {
    ContainerDesc d;
    d.title = " Option ";
    d.panels.push_back(
        {Fields("Status Register-1", "STR1N", 8, Store::Settings(svS28HSStr1n), 0x00, kStr1544), nullptr});
    d.panels.push_back(
        {Fields("Configuration Register-1", "CFR1N", 8, Store::Settings(svS28HSCfr1n), 0x00, kCfr1544), nullptr});
    d.panels.push_back(
        {Fields("Configuration Register-2", "CFR2N", 8, Store::Settings(svS28HSCfr2n), 0x08, kCfr2544), nullptr});
    d.panels.push_back(
        {Fields("Configuration Register-3", "CFR3N", 8, Store::Settings(svS28HSCfr3n), 0x00, kCfr3544), nullptr});
    d.panels.push_back(
        {Fields("Configuration Register-4", "CFR4N", 8, Store::Settings(svS28HSCfr4n), 0xA8, kCfr4544), nullptr});
    d.panels.push_back(
        {Fields("Configuration Register-5", "CFR5N", 8, Store::Settings(svS28HSCfr5n), 0x40, kCfr5544), nullptr});
    // One working value for all its rows: rows of their own would each store
    // the whole register and the last one would undo the others' changes.
    d.panels.push_back({Fields("Advanced Sector Protection Register (OTP) [Default:FFFFh]", "ASPO", 16,
                               Store::Settings(svS28HSAsp), 0xFFFF, kAspo544),
                        nullptr});
    // The walk's sector count follows the layout the configuration options select.
    d.panels.push_back({SectorListDesc{"Persistent Protection Bit (PPB)",
                                       "Sector(s) to protect (ex:1,3-5,... or \"all\")",
                                       [] { return S28HSProtectionSectors(svS28HSCfr1n.Get(), svS28HSCfr3n.Get()); },
                                       TextStore::Settings(svPtStr)},
                        nullptr});
    d.panels.push_back(
        {Password("Password Register (OTP) [Default:FFFFFFFFFFFFFFFFh]", "PWDO[63:0]", svS28HSPassword), nullptr});
    d.panels.push_back(
        {Fields("AutoBoot Register", "ATBN", 32, Store::Settings(svS28HSAutoBoot), 0, kAtbn544), nullptr});
    d.panels.push_back({Fields("EnduraFlex Architecture Selection Registers (Pointer-0) (OTP)", "EFX0", 8,
                               Store::Settings(svS28HSEfx0), 0x03, kEfx0544),
                        nullptr});
    const SvField<std::uint16_t> efx[] = {svS28HSEfx1, svS28HSEfx2, svS28HSEfx3, svS28HSEfx4};
    static const char* const kEfxNames[] = {"EFX1", "EFX2", "EFX3", "EFX4"};
    for (std::size_t i = 0; i < 4; ++i)
        d.panels.push_back(
            {Fields(fmt::format("EnduraFlex Architecture Selection Registers (Pointer-{}) (OTP)", i + 1), kEfxNames[i],
                    16, Store::Settings(efx[i]), 0x7FF, kEfx544[i]),
             nullptr});
    return std::make_unique<TracedContainer>(d, [] {
        DbgPrintf("STR1N:%04X", svS28HSStr1n.Get());
        DbgPrintf("CFR1N:%04X", svS28HSCfr1n.Get());
        DbgPrintf("CFR2N:%04X", svS28HSCfr2n.Get());
        DbgPrintf("CFR3N:%04X", svS28HSCfr3n.Get());
        DbgPrintf("CFR4N:%04X", svS28HSCfr4n.Get());
        DbgPrintf("CFR5N:%04X", svS28HSCfr5n.Get());
        DbgPrintf(" ASPO:%04X", svS28HSAsp.Get());
        DbgPrintf(" PWDO:%s", kPasswordNotShown);
        DbgPrintf(" ATBN:%08X", svS28HSAutoBoot.Get());
        DbgPrintf("EFX0O:%04X", svS28HSEfx0.Get());
        DbgPrintf("EFX1O:%04X", svS28HSEfx1.Get());
        DbgPrintf("EFX2O:%04X", svS28HSEfx2.Get());
        DbgPrintf("EFX3O:%04X", svS28HSEfx3.Get());
        DbgPrintf("EFX4O:%04X", svS28HSEfx4.Get());
    });
}

}  // namespace

std::string S25LChoiceText(int subAlgo, int value, bool bottomByConfig) {
    const S25LBpRow& row = S25LBpTbl(subAlgo);
    std::string text = "[";
    for (int b = row.BpBits - 1; b >= 0; --b) text += ((value >> b) & 1) ? '1' : '0';
    text += "]";
    const int n = row.BpBlocks[static_cast<std::size_t>(value & 15)], total = row.Blocks;
    if (n == 0) return text + " None";
    if (n == total) return text + " All";
    const bool bottom = row.CfgTb ? bottomByConfig : value >= (1 << row.BpBits) / 2;
    if (bottom) return text + (n == 1 ? std::string(" 1 Block(0)") : fmt::sprintf(" %d Blocks(0-%d)", n, n - 1));
    return text + (n == 1 ? fmt::sprintf(" 1 Block(%d)", total - 1)
                          : fmt::sprintf(" %d Blocks(%d-%d)", n, total - n, total - 1));
}

SA25LChoices SA25LChoicesOf(int sub) {
    const std::string bp3 = "Block Protection[4:2] BP[2:0]";
    const std::string sec = "Block Protection[6:2] SEC,TB,BP[2:0]";
    auto list = [](std::initializer_list<std::pair<const char*, std::uint8_t>> items) {
        std::vector<ProtectChoice> v;
        for (const auto& [t, b] : items) v.push_back(Pattern(t, b));
        return v;
    };
    switch (sub) {
        case 0:
            return {"Block Protection[3:2] BP[1:0]", 0x8C, list({{"[00] None", 0x00}, {"[11] ALL", 0x0C}})};
        case 1:
            return {bp3, 0x9C, list({{"[000] None", 0x00}, {"[111] All", 0x1C}})};
        case 2:
            return {bp3, 0x9C, list({{"[x00] None", 0x00}, {"[xx1] All", 0x1C}})};
        case 3:
            return {bp3, 0x9C, list({{"[x00] None", 0x00}, {"[x01] 1/2", 0x04}, {"[x1x] All", 0x1C}})};
        case 4:
            return {bp3, 0x9C,
                    list({{"[x00] None", 0x00}, {"[x01] 1/4", 0x04}, {"[x10] 1/2", 0x08}, {"[x11] All", 0x0C}})};
        case 5:
        case 6:
        case 7: {
            static const char* const kTexts[3][8] = {{"[000] None", "[001] 1/8", "[010] 1/4", "[011] 1/2", "[100] All",
                                                      "[101] All", "[110] All", "[111] All"},
                                                     {"[000] None", "[001] 1/16", "[010] 1/8", "[011] 1/4", "[100] 1/2",
                                                      "[101] All", "[110] All", "[111] All"},
                                                     {"[000] None", "[001] 1/32", "[010] 1/16", "[011] 1/8",
                                                      "[100] 1/4", "[101] 1/2", "[110] All", "[111] All"}};
            std::vector<ProtectChoice> v;
            for (int i = 0; i < 8; ++i) v.push_back(Pattern(kTexts[sub - 5][i], static_cast<std::uint8_t>(i << 2)));
            return {bp3, 0x9C, v};
        }
        case 8: {
            auto v = list({{"[0xx00] None", 0x00}, {"[0xxx1] All", 0x3C}});
            AddSectorChoices(v, 16);
            return {sec, 0xFC, v};
        }
        case 9: {
            auto v = list({{"[0xx00] None", 0x00},
                           {"[00x01] Block 1", 0x04},
                           {"[01x01] Block 0", 0x24},
                           {"[0xx1x] All Blocks", 0x3C}});
            AddSectorChoices(v, 32);
            return {sec, 0xFC, v};
        }
        case 10: {
            auto v = list({{"[0xx00] None", 0x00},
                           {"[00x01] Block 3", 0x04},
                           {"[00x10] Block 2-3", 0x08},
                           {"[01x01] Block 0", 0x24},
                           {"[01x10] Block 0-1", 0x28},
                           {"[0xx11] All Blocks", 0x3C}});
            AddSectorChoices(v, 64);
            return {sec, 0xFC, v};
        }
        case 11: {
            auto v = list({{"[0x000] None", 0x00},
                           {"[00001] Block 7", 0x04},
                           {"[00010] Block 6-7", 0x08},
                           {"[00011] Block 4-7", 0x0C},
                           {"[01001] Block 0", 0x24},
                           {"[01010] Block 0-1", 0x28},
                           {"[01011] Block 0-3", 0x2C},
                           {"[0x1xx] All Blocks", 0x3C}});
            AddSectorChoices(v, 128);
            return {sec, 0xFC, v};
        }
        default:
            return {bp3, 0x9C, {}};
    }
}

std::unique_ptr<OptionContainer> S25LContainer() { return std::make_unique<LockChoiceContainer>(S25LDesc()); }
std::unique_ptr<OptionContainer> SA25LContainer() { return std::make_unique<LockChoiceContainer>(SA25LDesc()); }

void RegisterSpansionOptions() {
    // The dispatcher names the S25L status area after the part's configuration register.
    OptActions().routines["S25LBpTbl.CfgTb"] = [] { return S25LBpTbl(SubAlgo).CfgTb ? 1 : 0; };
    RegisterY3Family(kAlgoS25L, Y3Family{{}, {}, S25LContainer});
    RegisterY3Family(kAlgoSA25L, Y3Family{{}, {}, SA25LContainer});
    RegisterY3Family(kAlgoS25HS, Y3Family{Store::Settings(svAreaMask541), Init_S25HSxxxY2_541, OptY3S25HSxxx_541});
    RegisterY3Family(kAlgoS26HSSpi, Y3Family{Store::Settings(svAreaMask542), Init_S26HSxxxY2_542, S26HSSpiContainer});
    RegisterY3Family(kAlgoS26HSHb, Y3Family{Store::Settings(svAreaMask543), Init_S26HS_HBY2_543, S26HSHbContainer});
    RegisterY3Family(kAlgoS25FLS, Y3Family{Store::Settings(svAreaMask540), Init_S25FLxxxY2_540, S25FLSContainer});
    RegisterY3Family(kAlgoS28HS, Y3Family{Store::Settings(svAreaMask544), Init_S28HSxxxY2_544, S28HSContainer});
    RegisterY3Family(kAlgoS25FLP, Y3Family{Store::Settings(svAreaMask539), Init_S25FLxxxY2_539, OptY3S25FLxxx_539});
    RegisterY3Family(kAlgoS25FLK, Y3Family{Store::Settings(svAreaMask545), Init_S25FLxxxKY2_545, OptY3S25FLxxxK_545});
    RegisterY3Family(kAlgoS25FLL, Y3Family{Store::Settings(svAreaMask546), Init_S25FLxxxLY2_546, OptY3S25FLxxxL_546});
}

}  // namespace fennick
