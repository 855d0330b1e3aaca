#include "options/forms/avr_fuse_checks.h"

#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "algo/mcu/avr_tiny_hvsp.h"
#include "catalogue/current_device.h"
#include "core/log.h"
#include "core/sv_fields.h"
#include "core/sv_fields_avr.h"
#include "options/option_actions.h"
#include "options/with_programmer.h"

namespace fennick {
namespace {

const std::vector<std::string> kSecurityItems = {"None", "Lock Bit 1", "Lock Bits 1,2"};

// ---- AT90S parts ----

constexpr int kAlgo117 = 117, kAlgo119 = 119, kAlgo125 = 125;

struct FuseBox {
    const char* caption;  // "[0 Bn] name": the second character shows the bit
    int bit;
};
// By algorithm and part group.
constexpr std::array<FuseBox, 6> k90S2333 = {{{"[0 B5] &SPIEN", 5},
                                              {"[0 B4] &BODLEVEL", 4},
                                              {"[0 B3] B&ODEN", 3},
                                              {"[0 B2] CKSEL&2", 2},
                                              {"[0 B1] CKSEL&1", 1},
                                              {"[0 B0] CKSEL&0", 0}}};
constexpr std::array<FuseBox, 5> kTiny28 = {{{"[0 B4] &INTCAP", 4},
                                             {"[0 B3] CKSEL&3", 3},
                                             {"[0 B2] CKSEL&2", 2},
                                             {"[0 B1] CKSEL&1", 1},
                                             {"[0 B0] CKSEL&0", 0}}};
constexpr std::array<FuseBox, 2> k90S1200 = {{{"[0 B5] &SPEN", 5}, {"[0 B0] &FSTR", 0}}};
constexpr std::array<FuseBox, 2> k90S1200Sub1 = {{{"[0 B5] &SPIEN", 5}, {"[0 B0] &RCEN", 0}}};

bool Is1200Kind() { return CurDev.Algo == kAlgo117 || CurDev.Algo == kAlgo119; }

// The group box of the part group's fuses.
const char* At90sGroupName() {
    if (CurDev.Algo == kAlgo125) return SubAlgo == 0 ? "GroupBox90S2333" : "GroupBoxTiny28";
    return "GroupBox90S1200";
}

std::vector<FuseBox> At90sBoxes() {
    if (CurDev.Algo == kAlgo125) {
        if (SubAlgo == 0) return {k90S2333.begin(), k90S2333.end()};
        if (SubAlgo == 1) return {kTiny28.begin(), kTiny28.end()};
        return {};
    }
    if (Is1200Kind()) {
        const auto& boxes = SubAlgo == 1 ? k90S1200Sub1 : k90S1200;
        return {boxes.begin(), boxes.end()};
    }
    return {};
}

// Each fuse box shows its bit's value in the second character of its
// caption, as it is ticked or not.
void ShowBitValues(OptionForm& form, std::size_t first, std::size_t count) {
    for (std::size_t i = first; i < first + count; ++i) {
        auto* box = qobject_cast<QCheckBox*>(form.FieldWidgetAt(static_cast<int>(i)));
        if (!box) continue;
        QString text = box->text();
        if (text.size() > 1) text[1] = box->isChecked() ? QChar('1') : QChar('0');
        box->setText(text);
    }
}

// ---- ATtiny1x parts ----

struct TinyBox {
    const char* caption;
    std::uint8_t mask;
};
constexpr std::array<const char*, 4> kTinyGroupNames = {"GroupBoxTiny10", "GroupBoxTiny12", "GroupBoxTiny15",
                                                       "GroupBoxTiny22"};
const std::array<std::vector<TinyBox>, 4> kTinyGroups = {{
    {{"CKSEL&0", 0x01}, {"CKSEL&1", 0x02}, {"CKSEL&2", 0x04}, {"&RSTDISBL", 0x08}, {"&FSTRT", 0x10}},
    {{"CKSEL&0", 0x01},
     {"CKSEL&1", 0x02},
     {"CKSEL&2", 0x04},
     {"CKSEL&3", 0x08},
     {"&RSTDISBL", 0x10},
     {"&SPIEN", 0x20},
     {"&BODEN", 0x40},
     {"B&ODLEVEL", 0x80}},
    {{"CKSEL&0", 0x01}, {"CKSEL&1", 0x02}, {"&RSTDISBL", 0x10}, {"&SPIEN", 0x20}, {"&BODEN", 0x40}, {"B&ODLEVEL", 0x80}},
    {{"&RCEN", 0x01}, {"&SPIEN", 0x20}},
}};

// The calibration box enables the buffer address and its label.
void CheckBoxCalByteClick(OptionForm& form, int calIndex) {
    auto* box = qobject_cast<QCheckBox*>(form.FieldWidgetAt(calIndex));
    QWidget* edit = form.FieldWidgetAt(calIndex + 1);
    if (!box || !edit) return;
    edit->setEnabled(box->isChecked());
    for (QLabel* label : form.findChildren<QLabel*>())
        if (label->buddy() == edit) label->setEnabled(box->isChecked());
}

// The buffer address takes hexadecimal digits; keys without a character
// (backspace, the cursor keys, Tab) pass.
bool EditBufferAddrKeyPress(const QKeyEvent& key) {
    const QString text = key.text();
    if (text.isEmpty() || !text.at(0).isPrint()) return true;
    return IsHexKey(text.at(0).toLatin1());
}

class BufferAddrKeys : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::KeyPress && !EditBufferAddrKeyPress(*static_cast<QKeyEvent*>(event))) return true;
        return QObject::eventFilter(watched, event);
    }
};

std::unique_ptr<QDialog> MakeOptTiny1x() {
    auto OptTiny1x_ = std::make_unique<OptionForm>(DescribeOptTiny1x(), QApplication::activeWindow());
    if (auto* edit = OptTiny1x_->findChild<QLineEdit*>("EditBufferAddr"))
        edit->installEventFilter(new BufferAddrKeys(edit));
    return OptTiny1x_;
}

}  // namespace

OptionFormDesc DescribeOptAt90Sxx() {
    OptionFormDesc d;
    d.caption = "Option";
    d.name = "TOptAt90Sxx1";
    const bool known = CurDev.Algo == kAlgo125 || Is1200Kind();
    const std::vector<FuseBox> boxes = At90sBoxes();
    if (!boxes.empty()) d.groupNames = {{"&Option Fuses", At90sGroupName()}};
    for (const FuseBox& b : boxes) {
        FieldDesc f;
        f.label = b.caption;
        f.store = Store::Settings(svAt90sFuse);
        f.mask = 1u << b.bit;
        f.widget = FieldWidget::Check;
        f.group = "&Option Fuses";
        d.fields.push_back(f);
    }
    FieldDesc sec;
    sec.label = "S&ecurity Mode";
    sec.store = Store::Settings(CurDev.Algo == kAlgo125 ? svAt90sLock125 : svAt90sLock117);
    sec.widget = FieldWidget::Radio;
    sec.items = kSecurityItems;
    sec.visible = [known] { return known; };
    d.fields.push_back(sec);
    const std::size_t count = boxes.size();
    d.onChange = [count](OptionForm& form) { ShowBitValues(form, 0, count); };
    return d;
}

int Tiny1xSecurityIndexShown() {
    const int stored = svTiny1xSecurity.Get();
    if (SubAlgo > 1) return stored;
    switch (svTiny1xLockRead.Get() & 0x06) {
        case 0x06: return 0;
        case 0x04: return 1;
        case 0x00: return 2;
        default: return stored;
    }
}

OptionFormDesc DescribeOptTiny1x() {
    OptionFormDesc d;
    d.caption = "Option";
    d.name = "TOptTiny1x_";
    FieldDesc sec;
    sec.label = "&Security Mode";
    // The radio group opens on what the chip's lock bits say; OK stores the
    // index chosen.
    sec.store = Store{[] { return static_cast<std::uint32_t>(Tiny1xSecurityIndexShown()); },
                      [](std::uint32_t v) { svTiny1xSecurity.Set(static_cast<std::uint8_t>(v)); }, 8};
    sec.widget = FieldWidget::Radio;
    sec.items = kSecurityItems;
    d.fields.push_back(sec);
    if (SubAlgo < kTinyGroups.size()) d.groupNames = {{"&Options Fuses", kTinyGroupNames[SubAlgo]}};
    if (SubAlgo < kTinyGroups.size())
        for (const TinyBox& b : kTinyGroups[SubAlgo]) {
            FieldDesc f;
            f.label = b.caption;
            f.store = Store::Settings(svTiny1xFuse);
            f.mask = b.mask;
            f.widget = FieldWidget::Check;
            f.inverted = true;  // ticked: the fuse is programmed (0)
            f.group = "&Options Fuses";
            d.fields.push_back(f);
        }
    FieldDesc cal;
    cal.label = "Calibration Byte Program";
    cal.store = Store::Settings(svTiny1xCalInFlash);
    cal.mask = 0x01;
    cal.widget = FieldWidget::Check;
    const int calIndex = static_cast<int>(d.fields.size());
    d.fields.push_back(cal);
    FieldDesc addr;
    addr.label = "Buffer Address";
    addr.name = "EditBufferAddr";
    addr.store = Store::Settings(svTiny1xCalAddress);
    addr.widget = FieldWidget::HexEdit;
    addr.max = 0xFFFF;
    d.fields.push_back(addr);
    // The address edit follows the calibration box.
    d.onChange = [calIndex](OptionForm& form) { CheckBoxCalByteClick(form, calIndex); };
    return d;
}

void RegisterAvrFuseCheckOptions() {
    // The buttons of the ATtiny13 fuse dialog and of the ATtiny2x one.
    OptActions().routines["RdFuseAtMega_152"] = [] {
        const int r = WithProgrammer(RdFuseAtMega_152);
        LogLine(r == 1 ? "Fuse bits read ok!" : "Fuse bits read error!");
        return r;
    };
    OptActions().routines["RdFuseTiny2x_454"] = [] { return WithProgrammer(RdFuseTiny2x_454) < 0 ? -1 : 1; };
    OptActions().routines["PgmFuseTiny2x_454"] = [] { return WithProgrammer(PgmFuseTiny2x_454); };
    RegisterOptionForm("ShowOptAT90Sxx", DescribeOptAt90Sxx);
    RegisterOptionDialog("ShowOptTiny1x", MakeOptTiny1x);
}

}  // namespace fennick
