#include "options/forms/config_prom_dialogs.h"

#include <fmt/format.h>

#include <QButtonGroup>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

#include "algo/serial/platform_flash.h"
#include "catalogue/current_device.h"
#include "core/sv_fields.h"
#include "hw/hw_func.h"
#include "options/forms/option_form.h"
#include "options/option_actions.h"

namespace fennick {
namespace {

constexpr std::uint8_t kSerialMode = 0x02;  // configuration bit 1: 0 parallel, 1 serial
constexpr std::uint8_t kNoCfPin = 0x20;     // configuration bit 5: 0 CF on D4, 1 none
constexpr int kUserCodeChars = 4;

QGroupBox* RadioBox(QWidget* parent, const char* title, std::initializer_list<const char*> items, QButtonGroup*& group) {
    auto* box = new QGroupBox(QObject::tr(title), parent);
    auto* layout = new QVBoxLayout(box);
    group = new QButtonGroup(box);
    int id = 0;
    for (const char* text : items) {
        auto* b = new QRadioButton(QObject::tr(text), box);
        group->addButton(b, id++);
        layout->addWidget(b);
    }
    return box;
}

QDialogButtonBox* OkCancel(QDialog* d) {
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, d);
    QObject::connect(buttons, &QDialogButtonBox::accepted, d, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, d, &QDialog::reject);
    return buttons;
}

}  // namespace

IspPromOptionDialog::IspPromOptionDialog(QWidget* parent) : QDialog(parent) {
    setObjectName("TFormOptXC18V00");
    setWindowTitle(tr("Option"));
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    userCode_ = new QLineEdit(this);
    userCode_->setMaxLength(kUserCodeChars);
    auto* label = new QLabel(tr("&USERCODE"), this);
    label->setBuddy(userCode_);
    form->addRow(label, userCode_);
    layout->addLayout(form);
    modeBox_ = RadioBox(this, "&Configuration Mode", {"PARALLEL", "SERIAL"}, mode_);
    cfBox_ = RadioBox(this, "C&F Assignment", {"Assign CF to D4 pin (No express mode)", "None"}, cf_);
    layout->addWidget(modeBox_);
    layout->addWidget(cfBox_);
    layout->addWidget(OkCancel(this));

    // The field holds up to four characters and no terminating zero.
    const auto code = svIspPromUserCode.Get();
    std::string text;
    for (std::uint8_t c : code) {
        if (c == 0) break;
        text += static_cast<char>(c);
    }
    userCode_->setText(QString::fromLatin1(text.data(), static_cast<int>(text.size())));
    const std::uint8_t config = svIspPromConfig.Get();
    mode_->button(config & kSerialMode ? 1 : 0)->setChecked(true);
    cf_->button(config & kNoCfPin ? 1 : 0)->setChecked(true);
    modeBox_->setEnabled(SubAlgo == 0 || SubAlgo == 1);
    cfBox_->setEnabled(SubAlgo == 1);
}

void IspPromOptionDialog::accept() {
    const QByteArray text = userCode_->text().toLatin1().left(kUserCodeChars);
    auto code = svIspPromUserCode.Get();
    for (int i = 0; i < kUserCodeChars; ++i) code[static_cast<std::size_t>(i)] = i < text.size() ? static_cast<std::uint8_t>(text[i]) : 0;
    std::uint8_t config = svIspPromConfig.Get();
    if (SubAlgo == 0) {
        config = static_cast<std::uint8_t>(config & ~kSerialMode);
        if (mode_->checkedId() == 1) config |= kSerialMode;
    } else if (SubAlgo == 1) {
        config = static_cast<std::uint8_t>(config & ~(kSerialMode | kNoCfPin));
        if (mode_->checkedId() == 1) config |= kSerialMode;
        if (cf_->checkedId() == 1) config |= kNoCfPin;
    }
    svIspPromConfig.Set(config);
    QDialog::accept();
}

PlatformFlashOptionDialog::PlatformFlashOptionDialog(QWidget* parent) : QDialog(parent) {
    setObjectName("TFormOptXCF00P");
    setWindowTitle(tr("XCFxxP Option"));
    struct Row {
        Edit e;
        const char* label;
        const char* hint;
        int digits;
    };
    const Row rows[] = {{kUc, "&USERCODE", "Usercode", 8},
                        {kBtc, "&BTC", "Block Table, Compression", 8},
                        {kCcb, "&CCB", "Customer Controlled Bits", 4},
                        {kSucr, "&SUCR", "Special User Controlled Bits", 4},
                        {kRdpt, "&RDPT", "Read Protection Register", 4},
                        {kWrpt, "&WRPT", "Write Protection Register", 4}};
    auto* layout = new QVBoxLayout(this);
    auto* top = new QFormLayout;
    auto* protection = new QGroupBox(tr("&Protection"), this);
    auto* bottom = new QFormLayout(protection);
    for (const Row& r : rows) {
        auto* edit = new QLineEdit(this);
        edit->setMaxLength(r.digits);
        edit->setToolTip(tr(r.hint));
        edit->setValidator(new QRegularExpressionValidator(
            QRegularExpression(QString("[0-9A-Fa-f]{0,%1}").arg(r.digits)), edit));
        auto* label = new QLabel(tr(r.label), this);
        label->setBuddy(edit);
        (r.e == kRdpt || r.e == kWrpt ? bottom : top)->addRow(label, edit);
        edits_[r.e] = edit;
    }
    layout->addLayout(top);
    layout->addWidget(protection);
    auto* row = new QHBoxLayout;
    defaults_ = new QPushButton(tr("&Load Default"), this);
    connect(defaults_, &QPushButton::clicked, this, &PlatformFlashOptionDialog::LoadDefaults);
    row->addWidget(defaults_);
    row->addWidget(OkCancel(this));
    layout->addLayout(row);

    SetDefaultsXCF00P_427();
    auto show = [this](Edit e, std::uint32_t v, int digits) {
        edits_[e]->setText(QString::fromStdString(fmt::format("{:0{}X}", v, digits)));
    };
    show(kUc, svPfUserCode.Get(), 8);
    show(kBtc, svPfBtc.Get(), 8);
    show(kRdpt, svPfRdpt.Get(), 4);
    show(kWrpt, svPfWrpt.Get(), 4);
    show(kCcb, svPfCcb.Get(), 4);
    show(kSucr, svPfSucr.Get(), 4);
}

void PlatformFlashOptionDialog::LoadDefaults() {
    static const char* const kBtcDefaults[] = {"FFFFFFE0", "FFFFFFE4", "FFFFFFEC"};
    if (SubAlgo < 3) edits_[kBtc]->setText(kBtcDefaults[SubAlgo]);
    edits_[kCcb]->setText("FFFF");
    edits_[kSucr]->setText("FFFC");
}

void PlatformFlashOptionDialog::accept() {
    // An empty edit counts as 0, as its digits would.
    auto value = [this](Edit e) { return edits_[e]->text().isEmpty() ? 0u : edits_[e]->text().toUInt(nullptr, 16); };
    svPfUserCode.Set(value(kUc));
    svPfBtc.Set(value(kBtc));
    svPfRdpt.Set(static_cast<std::uint16_t>(value(kRdpt)));
    svPfWrpt.Set(static_cast<std::uint16_t>(value(kWrpt)));
    svPfCcb.Set(static_cast<std::uint16_t>(value(kCcb)));
    svPfSucr.Set(static_cast<std::uint16_t>(value(kSucr)));
    SetDefaultsXCF00P_427();
    QDialog::accept();
}

SerialPromBitsDialog::SerialPromBitsDialog(QWidget* parent) : QDialog(parent) {
    setObjectName("TOptXc17xxx");
    setWindowTitle(tr("Reset Polarity"));
    auto* layout = new QVBoxLayout(this);
    auto* box = new QGroupBox(tr("User bits"), this);
    auto* bits = new QVBoxLayout(box);
    reset_ = new QCheckBox(tr("Reset bit"), box);
    reset_->setToolTip(tr("Check makes the polarity reset pin active low."));
    express_ = new QCheckBox(tr("Express mode"), box);
    express_->setToolTip(tr("Check makes the express mode activated. (eight outputs)"));
    busy_ = new QCheckBox(tr("Busy pull-down"), box);
    busy_->setToolTip(tr("Check makes the busy pull-down is enabled."));
    for (QCheckBox* c : {reset_, express_, busy_}) bits->addWidget(c);
    layout->addWidget(box);
    auto* close = new QPushButton(tr("&Close"), this);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    layout->addWidget(close, 0, Qt::AlignRight);

    const bool alg34 = CurDev.Algo == 34;
    reset_->setChecked((alg34 ? svXc17ResetBit34 : svXc17ResetBit).Get() != 0);
    express_->setChecked(svXc17ExpressMode.Get() != 0);
    busy_->setChecked(svXc17BusyPullDown.Get() != 0);
    // Express mode and busy pull-down exist only on the flagged parts of
    // algorithm 30.
    const bool extra = CurDev.Algo == 30 && (CurDev.DevFlags & 0x100);
    express_->setVisible(extra);
    busy_->setVisible(extra);
}

void SerialPromBitsDialog::done(int r) {
    // Every way out stores, hidden boxes included.
    (CurDev.Algo == 34 ? svXc17ResetBit34 : svXc17ResetBit).Set(reset_->isChecked() ? 1 : 0);
    svXc17ExpressMode.Set(express_->isChecked() ? 1 : 0);
    svXc17BusyPullDown.Set(busy_->isChecked() ? 1 : 0);
    QDialog::done(r);
}

OptionFormDesc DescribeAt17Options() {
    OptionFormDesc d;
    d.caption = "Option";
    d.name = "TOptAt17Cxxx";
    FieldDesc oe;
    oe.label = "RESET/&OE";
    oe.store = Store::Settings(svAt17ResetPolarity);
    oe.widget = FieldWidget::Radio;
    oe.items = {"Active Low RESET", "Active High RESET"};
    d.fields.push_back(oe);
    FieldDesc osc;
    osc.label = "&Internal oscillator";
    osc.store = Store::Settings(svAt17Oscillator);
    osc.widget = FieldWidget::Radio;
    osc.items = {"Enable internal oscillator", "Disable internal oscillator"};
    // Only the parts with the oscillator setting offer it; its value stays.
    osc.visible = [] { return SubAlgo1 != 0; };
    d.fields.push_back(osc);
    d.actions = {{"&Program Option Fuses", "At17PgmOptionFuses", true, false},
                 {"&Read Option Fuses", "At17RdOptionFuses", false, true}};
    return d;
}

namespace {

// The option-fuse routines of the current algorithm and programmer kind.
struct At17Routines {
    const char* read;
    const char* program;
};
At17Routines At17RoutinesFor() {
    const bool direct = LptDirect != 0;
    if (CurDev.Algo == 355)
        return direct ? At17Routines{"RdPolarity_355", "PgmPolarity_355"}
                      : At17Routines{"RdPolarityAT17Fxx", "PgmPolarityAT17Fxx"};
    return direct ? At17Routines{"RdPolarity_31", "PgmPolarity_31"}
                  : At17Routines{"RdPolarityAT17Cxx", "PgmPolarityAT17Cxx"};
}

}  // namespace

void RegisterConfigPromOptions() {
    // The families fill the routines by name; an empty one reports itself
    // "not available" and the button sounds the failure.
    OptActions().routines["At17RdOptionFuses"] = [] { return RunOptRoutine(At17RoutinesFor().read); };
    OptActions().routines["At17PgmOptionFuses"] = [] { return RunOptRoutine(At17RoutinesFor().program); };
    RegisterOptionForm("ShowOptAT17Cxx", DescribeAt17Options);
    RegisterOptionDialog("ShowOptXC17xx", [] { return std::make_unique<SerialPromBitsDialog>(); });
    RegisterOptionDialog("ShowOptXC18V00", [] { return std::make_unique<IspPromOptionDialog>(); });
    RegisterOptionDialog("ShowOptXCF00P", [] { return std::make_unique<PlatformFlashOptionDialog>(); });
}

}  // namespace fennick
