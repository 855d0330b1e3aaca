#include "options/forms/y3_nand_v2_form.h"

#include <QLineEdit>
#include <array>
#include <string>

#include <fmt/format.h>

#include "algo/nand/nand_families.h"
#include "catalogue/current_device.h"
#include "core/program_state.h"
#include "core/services.h"
#include "core/frontend.h"
#include "core/log.h"
#include "core/sv_fields.h"
#include "engine/nand_geometry.h"
#include "options/panels/hint_pause.h"
#include "options/panels/opt_y3_main.h"
#include "options/panels/option_panels.h"

namespace fennick {
namespace {

constexpr int kBoxWidth = 500, kValueColumn = 290, kFirstTop = 17;
// Hints stay back while the dialog is open, and come after 2 s once it is gone.
constexpr int kHintPauseOpen = 20000, kHintPauseAfter = 2000;
constexpr std::uint16_t kNoTolerance = 0xFFFF;
constexpr int kTolerantPanel = 4;  // index among the register panels when shown

const char* const kBlockManagement[] = {"All Blocks", "Invalid Block Skip", "Reserved Block Area", nullptr};
const char* const kSpareUsage[] = {"Not use", "User data", nullptr};
const char* const kInvalidPage[] = {"First page", "First & Second page", nullptr};
const char* const kOnOff[] = {"0 = Disable", "1 = Enable", nullptr};
const char* const kNorCompatible[] = {"0 = SPI NAND", "1 = SPI NOR like", nullptr};
const char* const kDriveStrength[] = {"00 = normal (25 ohm typical) (defaul)", "01 = underdrive 1 (35 ohm typical)",
                                      "10 = underdrive 2 (85 ohm typical)", "11 = underdrive 2 (85 ohm typical)",
                                      nullptr};

BitFieldDesc Choice(int hi, int lo, const char* text, const char* const* names) {
    BitFieldDesc f;
    f.HiBit = static_cast<std::uint8_t>(hi);
    f.LoBit = static_cast<std::uint8_t>(lo);
    f.Text = text;
    f.ValueNames = names;
    return f;
}

BitFieldDesc Number(const char* text, bool decimal, std::uint32_t min, std::uint32_t max) {
    BitFieldDesc f;
    f.HiBit = 15;
    f.LoBit = 0;
    f.Text = text;
    f.EditMode = decimal ? 1 : 0;
    f.Min = min;
    f.Max = max;
    return f;
}

// One row a settings field.
RegisterDesc Rows(const char* title, int width, std::initializer_list<std::pair<BitFieldDesc, Store>> rows) {
    RegisterDesc r;
    r.title = title;
    r.widthBits = width;
    r.sharedValue = false;
    for (const auto& [field, store] : rows) {
        r.fields.push_back(field);
        r.rowStores.push_back(store);
    }
    return r;
}

RegisterDesc ConfigRegister(const char* title, Store live, std::initializer_list<BitFieldDesc> fields) {
    RegisterDesc r;
    r.title = title;
    r.regName = "bit";
    r.widthBits = 8;
    r.sharedValue = true;
    r.live = std::move(live);
    r.fields.assign(fields);
    return r;
}

ContainerDesc DescribeNandY3V2(bool tolerant) {
    const int page = ndapi.iPage, spare = ndapi.iSpare, blocks = ndapi.iNoBlock;
    const auto last = static_cast<std::uint32_t>(blocks > 0 ? blocks - 1 : 0);
    const std::uint32_t good = CurDev.DataWidth == 8 ? 0xFF : 0xFFFF;
    ContainerDesc d;
    d.title = " Options ";
    d.valueColumn = kValueColumn;
    d.runningTop = kFirstTop;
    d.panels.push_back({Rows("Block management", 8,
                             {{Choice(7, 0, "Invalid block management", kBlockManagement),
                               Store::Settings(svNd_Algorithm)},
                              {Choice(7, 0, "Spare area usage", kSpareUsage), Store::Settings(svNd_UseSpare)}}),
                        {}});
    d.panels.push_back(
        {Rows("User area", 16,
              {{Number("Start block", true, 0, 100), Store::Settings(svNd_BlockStart)},
               {Number("Last block", true, 1000, last), Store::Settings(svNd_BlockLast)},
               {Number("Allowed number of invalid blocks", true, 0, static_cast<std::uint32_t>(blocks / 10)),
                Store::Settings(svNd_IBMaxAllow)}}),
         {}});
    const auto loc = static_cast<std::uint32_t>(page + spare > 0 ? page + spare - 1 : 0);
    d.panels.push_back({Rows("Invalid block indication", 16,
                             {{Number("Good block data", false, 0, good), Store::Settings(svNd_BBIIsGood)},
                              {Number("Page location", true, 0, loc), Store::Settings(svNd_BBILoc)},
                              {Choice(1, 0, "Invalid block page", kInvalidPage), Store::Settings(svNd_BBIPageLoc)}}),
                        {}});
    d.panels.push_back({Rows("Reserved block area", 16,
                             {{Number("Start block", true, 0, 100), Store::Settings(svNd_RsvBlockStart)}}),
                        {}});
    if (tolerant)
        d.panels.push_back(
            {Rows("Tolerant verification", 16,
                  {{Number("ECC frame size", true, 2, static_cast<std::uint32_t>(page)),
                    Store::Settings(svNd_ECCFrameSize)},
                   {Number("Acceptable number of errors", true, 0, 31), Store::Settings(svNd_ECCAccNoErr)}}),
             {}});
    BitFieldDesc randOpt;
    randOpt.HiBit = randOpt.LoBit = 2;
    randOpt.Text = "RANDOPT : Randomizer Option";
    randOpt.Max = 1;
    d.panels.push_back({ConfigRegister("Randomizer Options (Configuration Register 0x10)",
                                       Store::Settings(svNd_CfgReg10),
                                       {randOpt, Choice(1, 1, "RANDEN : Randomizer Enable", kOnOff)}),
                        {}});
    d.panels.push_back(
        {ConfigRegister("Compatibility Options (Configuration Register 0x60)", Store::Settings(svNd_CfgReg60),
                        {Choice(1, 1, "OTPRWSP : Configuration Register solid-protection", kOnOff),
                         Choice(0, 0, "SPI_NOR_EN : SPI NOR Compatible Command", kNorCompatible)}),
         {}});
    d.panels.push_back({ConfigRegister("Drive Strength (Configuration Register 0xE0)", Store::Settings(svNd_CfgRegE0),
                                       {Choice(7, 6, "DS_IO[1:0] : I/O Strength Feature", kDriveStrength)}),
                        {}});
    d.panels.push_back({NoteDesc{"Note", {}}, {}});
    return d;
}

// The panels of the shared kit, with the check of the ECC frame size first.
class NandY3V2Container : public OptionContainer {
public:
    NandY3V2Container() : tolerant_(svNd_ECCAccNoErr.Get() != kNoTolerance), body_(DescribeNandY3V2(tolerant_)) {
        SetHintPause(kHintPauseOpen);
        body_.GbOption()->setObjectName("GbOption");
        body_.GbOption()->setMinimumWidth(kBoxWidth);
    }
    ~NandY3V2Container() override { SetHintPause(kHintPauseAfter); }
    QGroupBox* GbOption() override { return body_.GbOption(); }

    void Ok(std::uint8_t& valid) override {
        if (tolerant_) {
            RegisterPanel* ecc = body_.registers[kTolerantPanel];
            const std::uint32_t frame = ecc->Working(0);
            const int n = BitIndex(static_cast<std::uint32_t>(ndapi.iPage));
            if (frame < 2 || CountBits(frame, n + 1) != 1 || frame >> (n + 1) != 0) {
                Ui().ShowMessage("Incorrect data input(Tolerant Verification:ECC frame size)", "Option",
                                 BoxIcon::Warning);
                if (QLineEdit* e = ecc->Row(0)->Edit()) {
                    e->selectAll();
                    e->setFocus();
                }
                DbgPrintf("%d", frame);
                valid = 0;
                return;
            }
        }
        valid = 1;
        body_.Ok(valid);
        DbgPrintf("svNd_Algorithm:0x%x svNd_UseSpare:%d ", svNd_Algorithm.Get(), svNd_UseSpare.Get());
        DbgPrintf("svNd_BBIIsGood:0x%x svNd_BBILoc:%d svNd_BBIPageLoc:%d", svNd_BBIIsGood.Get(), svNd_BBILoc.Get(),
                  svNd_BBIPageLoc.Get());
        if (tolerant_) DbgPrintf("svNd_ECCFrameSize:%d", svNd_ECCFrameSize.Get());
    }

private:
    bool tolerant_;
    DescribedContainer body_;
};

}  // namespace

std::unique_ptr<OptionContainer> MakeNandY3V2Container() { return std::make_unique<NandY3V2Container>(); }

void RegisterNandY3V2Family(int algo) {
    auto init = [algo](int action) {
        if (const NandOptionInit f = NandOptionInitOf(algo)) {
            f(action);
            return;
        }
        DbgPrintf("%s", NotAvailableText(fmt::format("option initialiser of algorithm {}", algo).c_str()));
        AreaNames.fill("");
        AreaCount = 0;
    };
    RegisterY3Family(algo, Y3Family{Store{}, init, [] { return MakeNandY3V2Container(); }});
}

}  // namespace fennick
