#include "options/forms/opt25xxx_dialog.h"

#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <algorithm>
#include <initializer_list>

#include "catalogue/current_device.h"
#include "core/flash_reg_images.h"
#include "core/log.h"
#include "core/program_state.h"
#include "core/result.h"
#include "core/services.h"
#include "core/sv_fields.h"
#include "options/forms/opt25xxx_lists.h"
#include "options/forms/opt_at45db.h"
#include "options/forms/option_form.h"
#include "options/option_actions.h"

namespace fennick {
namespace {

bool In(int v, std::initializer_list<int> set) { return std::find(set.begin(), set.end(), v) != set.end(); }
void Reset() {
    if (Svc().HwReset) Svc().HwReset();
}

QComboBox* MakeCombo(QWidget* parent, std::initializer_list<const char*> items, const char* name = nullptr) {
    auto* c = new QComboBox(parent);
    for (const char* i : items) c->addItem(QString::fromLatin1(i));
    if (name) c->setObjectName(name);
    return c;
}
int Index(const QComboBox* c) { return std::max(c->currentIndex(), 0); }
void SetIndex(QComboBox* c, int i) { c->setCurrentIndex(std::clamp(i, 0, c->count() - 1)); }

// A radio group of the items; the group's buttons have ids 0..n-1.
QButtonGroup* Radios(QGroupBox* box, const std::vector<std::string>& items) {
    auto* group = new QButtonGroup(box);
    auto* lay = new QVBoxLayout(box);
    for (std::size_t i = 0; i < items.size(); ++i) {
        auto* b = new QRadioButton(QString::fromStdString(items[i]), box);
        b->setStyleSheet("font-family: monospace");
        group->addButton(b, static_cast<int>(i));
        lay->addWidget(b);
    }
    return group;
}
int Checked(const QButtonGroup* g) { return std::max(g->checkedId(), 0); }
// A stored index beyond the list selects its last item.
void Check(QButtonGroup* g, int i) {
    const int n = static_cast<int>(g->buttons().size());
    if (n == 0) return;
    if (auto* b = g->button(std::clamp(i, 0, n - 1))) b->setChecked(true);
}

QPushButton* Button(QWidget* parent, const char* text, QLayout* into) {
    auto* b = new QPushButton(QString::fromLatin1(text), parent);
    b->setAutoDefault(false);
    into->addWidget(b);
    return b;
}

// --- Block Protect --------------------------------------------------------------

// The lists with a top/bottom choice, and those with a WPEN choice.
bool TbList() { return In(SubAlgo1, {21, 22, 23, 24, 26, 27, 40}); }
bool WpenList() {
    const int s = SubAlgo1;
    return In(s, {1, 3, 20, 41, 42, 100, 101}) || (s == 4 && In(CurMfgNo, {30, 100})) ||
           (s == 25 && CurMfgNo == 30);
}
bool OtpPart() {
    const std::string n = CurDevName.substr(0, 12);
    return n == "W25Q32FVZPIG" || n == "MX25L3206EZN" || n == "W25Q32JVZPIQ" ||
           CurDevName.substr(0, 16) == "S25FL032P0XMFI00";
}

}  // namespace

Opt25xxxDialog::Opt25xxxDialog(QWidget* parent) : QDialog(parent) {
    setObjectName("TFormOpt25xxx");
    setWindowTitle("Block Protect");
    if (CurDev.Algo == 441) {
        read_ = "RdStatus25xxx_441";
        program_ = "PgmStatus25xxx_441";
    } else if (IsParallelModel(HwModel)) {
        read_ = "RdStatus25xxx_13";
        program_ = "PgmStatus25xxx_13";
    } else {
        read_ = "Opt25xxxRdStatusReg";
        program_ = "Opt25xxxPgmStatusReg";
    }
    registerLayout_ = SubAlgo1 == 43;
    part64_ = registerLayout_ && CurDevName.substr(0, 8) == "N25Q064A";
    tbList_ = TbList();
    otpPart_ = OtpPart();

    auto* top = new QVBoxLayout(this);
    auto* body = new QHBoxLayout;
    top->addLayout(body);
    if (!registerLayout_) {
        auto* left = new QVBoxLayout;
        body->addLayout(left);
        protect_ = new QGroupBox("Protect &option", this);
        const int list = Opt25xxxListNumber(SubAlgo1, CurDev.Size, CurMfgNo, CurDevName);
        choices_ = Radios(protect_, Opt25xxxProtectItems(list));
        left->addWidget(protect_);
        auto* row = new QHBoxLayout;
        left->addLayout(row);
        auto pair = [&](QLabel*& label, QComboBox*& combo, const char* text, std::initializer_list<const char*> items,
                        bool shown) {
            label = new QLabel(QString::fromLatin1(text), this);
            combo = MakeCombo(this, items);
            label->setBuddy(combo);
            row->addWidget(label);
            row->addWidget(combo);
            label->setVisible(shown);
            combo->setVisible(shown);
        };
        pair(wpenLabel_, wpen_, "&WPEN", {"Low", "Hi"}, WpenList());
        pair(tbLabel_, tb_, "&TB", {"Upper", "Lower"}, tbList_);
        pair(otpLabel_, otp_, "&TB", {"Disable", "Enable"}, otpPart_);
    } else {
        auto* grid = new QGridLayout;
        body->addLayout(grid);
        const struct {
            const char* label;
            std::vector<std::string> items;
        } rows[] = {
            {"SRWD", {"0=Enabled", "1=Disabled"}},
            {"BP", {}},
            {"Dummy Clock", {}},
            {"XIP Mode",
             {"000=FastRead", "001=DOFR", "010=DIOFR", "011=QOFR", "100=QIOFR", "101=Reserved", "110=Reserved",
              "111=Disabled"}},
            {"Output Driver Strength",
             {"000=Reserved", "001=90", "010=60", "011=45", "100=Reserved", "101=20", "110=15", "111=30"}},
            {"Reset/Hold", {"0=Disabled", "1=Enabled"}},
            {"Quad I/O", {"0=Enabled", "1=Disabled"}},
            {"Dual I/O", {"0=Enabled", "1=Disabled"}},
            {"128Mb Segment", {"0=Upper 128Mb", "1=Lower 128Mb"}},
            {"Address Bytes", {"0=Enable 4B", "1=Enable 3B"}},
        };
        for (int n = 1; n <= 10; ++n) {
            const auto& r = rows[n - 1];
            regLabel_[static_cast<std::size_t>(n)] = new QLabel(r.label, this);
            auto* c = new QComboBox(this);
            for (const auto& i : r.items) c->addItem(QString::fromStdString(i));
            reg_[static_cast<std::size_t>(n)] = c;
            grid->addWidget(regLabel_[static_cast<std::size_t>(n)], n, 0);
            grid->addWidget(c, n, 1);
        }
        // The protected area: upper and lower fractions of 1/512 to 1/2.
        reg_[2]->addItem("None");
        for (const char* side : {"Upper", "Lower"})
            for (int d = 512; d >= 2; d /= 2) reg_[2]->addItem(QString("%1 1/%2").arg(side).arg(d));
        reg_[2]->addItem("ALL");
        for (int v = 0; v < 16; ++v) reg_[3]->addItem(QString("%1").arg(v, 4, 2, QChar('0')));
        reg_[11] = MakeCombo(this, {"None", "Upper 128th", "Upper 64th", "Upper 32nd", "Upper 16th", "Upper 8th",
                                "Upper quarter", "Upper half", "Lower 128th", "Lower 64th", "Lower 32nd", "Lower 16th",
                                "Lower 8th", "Lower quarter", "Lower half", "ALL"});
        grid->addWidget(reg_[11], 2, 1);
        // The 64 Mbit part edits its area in the shorter list and has no
        // segment or address-byte choice.
        reg_[11]->setVisible(part64_);
        reg_[2]->setVisible(!part64_);
        for (int n : {9, 10}) {
            regLabel_[static_cast<std::size_t>(n)]->setVisible(!part64_);
            reg_[static_cast<std::size_t>(n)]->setVisible(!part64_);
        }
    }
    auto* buttons = new QHBoxLayout;
    top->addLayout(buttons);
    connect(Button(this, "&Read Status Register", buttons), &QPushButton::clicked, this, [this] { Read(); });
    connect(Button(this, "&Program Status Register", buttons), &QPushButton::clicked, this, [this] { Program(); });
    connect(Button(this, "&Close", buttons), &QPushButton::clicked, this, [this] { CloseStoring(); });
    Load();
    resize(400, sizeHint().height());
}

int Opt25xxxDialog::ProtectCount() const { return choices_ ? static_cast<int>(choices_->buttons().size()) : 0; }
int Opt25xxxDialog::ProtectIndex() const { return choices_ ? Checked(choices_) : 0; }
void Opt25xxxDialog::SetProtectIndex(int i) {
    if (choices_) Check(choices_, i);
}
std::string Opt25xxxDialog::ProtectText(int i) const {
    auto* b = choices_ ? choices_->button(i) : nullptr;
    return b ? b->text().toStdString() : std::string();
}

void Opt25xxxDialog::Load() {
    if (registerLayout_) {
        const std::uint8_t st = static_cast<std::uint8_t>(StatusRegImage);
        const std::uint16_t cfg = ConfigRegImage;
        SetIndex(reg_[1], st >> 7);
        const int code = N25QProtectCode(st);
        SetIndex(part64_ ? reg_[11] : reg_[2], N25QItemOfCode(code, part64_));
        SetIndex(reg_[3], cfg >> 12 & 0xF);
        SetIndex(reg_[4], cfg >> 9 & 7);
        SetIndex(reg_[5], cfg >> 6 & 7);
        SetIndex(reg_[6], cfg >> 4 & 1);
        SetIndex(reg_[7], cfg >> 3 & 1);
        SetIndex(reg_[8], cfg >> 2 & 1);
        if (!part64_) {
            SetIndex(reg_[9], cfg >> 1 & 1);
            SetIndex(reg_[10], cfg & 1);
        }
        return;
    }
    Check(choices_, sv25xxxProtLevel.Get());
    SetIndex(tbList_ ? tb_ : wpen_, sv25xxxProtBit.Get());
    if (otpPart_) SetIndex(otp_, sv25xxxOtpAreas.Get());
}

void Opt25xxxDialog::Store() {
    if (registerLayout_) {
        const int code = N25QCodeOfItem(part64_ ? reg_[11]->currentIndex() : reg_[2]->currentIndex(), part64_);
        StatusRegImage = static_cast<std::uint16_t>(Index(reg_[1]) << 7 | N25QStatusOfCode(code));
        int cfg = Index(reg_[3]) << 12 | Index(reg_[4]) << 9 | Index(reg_[5]) << 6 | 0x20 | Index(reg_[6]) << 4 |
                  Index(reg_[7]) << 3 | Index(reg_[8]) << 2;
        cfg |= part64_ ? 3 : Index(reg_[9]) << 1 | Index(reg_[10]);
        ConfigRegImage = static_cast<std::uint16_t>(cfg);
        DbgPrintf("\n Config Reg = %x ", cfg);
        return;
    }
    sv25xxxProtLevel.Set(static_cast<std::uint8_t>(Checked(choices_)));
    sv25xxxProtBit.Set(static_cast<std::uint8_t>(Index(tbList_ ? tb_ : wpen_)));
    if (otpPart_) sv25xxxOtpAreas.Set(static_cast<std::uint8_t>(Index(otp_)));
}

void Opt25xxxDialog::Read() {
    RunOptRoutine(read_);
    Reset();
    Load();
}

void Opt25xxxDialog::Program() {
    Store();
    const int r = RunOptRoutine(program_);
    Reset();
    LogPrintf(r == kSuccess ? " Status Register Program ok!" : " Status Register Program error!");
}

void Opt25xxxDialog::keyPressEvent(QKeyEvent* e) {
    // Esc is the Close button; the window's close box stores nothing.
    if (e->key() == Qt::Key_Escape) {
        CloseStoring();
        return;
    }
    QDialog::keyPressEvent(e);
}

void Opt25xxxDialog::CloseStoring() {
    Store();
    accept();
}

// --- Register Option (status and 8-bit configuration register) ---------------------

namespace {

constexpr std::uint32_t k4M = 0x400000;
const char* const kCfgFracs[] = {"1/64", "1/32", "1/16", "1/8 ", "1/4 ", "1/2 ", "All "};
// The 4 MB part's ranges, top and bottom.
const char* const kTopRanges[] = {"3F0000h-3FFFFFh", "3E0000h-3FFFFFh", "3C0000h-3FFFFFh", "380000h-3FFFFFh",
                                  "300000h-3FFFFFh", "200000h-3FFFFFh", "000000h-3FFFFFh"};
const char* const kBottomRanges[] = {"000000h-00FFFFh", "000000h-01FFFFh", "000000h-03FFFFh", "000000h-07FFFFh",
                                     "000000h-0FFFFFh", "000000h-1FFFFFh", "000000h-3FFFFFh"};
bool LcPart() { return CurDev.Algo == 519 && pg.MfgId == 1 && pg.DevId == 0x219; }

}  // namespace

Opt25xxxCfgDialog::Opt25xxxCfgDialog(QWidget* parent) : QDialog(parent) {
    setObjectName("TFormOPT25xxxCfg");
    setWindowTitle("Register Option");
    if (IsParallelModel(HwModel)) {
        readStatus_ = "RdStatus25xxx_13";
        program_ = "PgmStatus25xxx_13";
    } else {
        readStatus_ = "Opt25xxxRdStatusReg";
        program_ = "Opt25xxxPgmStatusReg";
        readConfig_ = "Opt25xxxRdConfigReg";
    }
    auto* top = new QVBoxLayout(this);
    auto* cols = new QHBoxLayout;
    top->addLayout(cols);
    auto* left = new QVBoxLayout;
    auto* right = new QGridLayout;
    cols->addLayout(left);
    cols->addLayout(right);
    left->addWidget(new QLabel("------------Status Register Setting--------------", this));
    protect_ = new QGroupBox("RadioGroupProtectOption", this);
    new QVBoxLayout(protect_);
    choices_ = new QButtonGroup(protect_);
    left->addWidget(protect_);
    auto* srwd = new QHBoxLayout;
    left->addLayout(srwd);
    srwd->addWidget(new QLabel("SRWD", this));
    srwd->addWidget(MakeCombo(this, {"Low", "Hi"}, "ComboBoxWpen"));
    right->addWidget(new QLabel("--------Configration Register Setting----------", this), 0, 0, 1, 2);
    const struct {
        const char* label;
        const char* name;
        std::initializer_list<const char*> items;
    } rows[] = {
        {"TBPROT", "ComboBoxTBPROT", {"0 = TopArray(HighAddr)", "1 = BottomArray(LowAddr) "}},
        {"BPNV", "ComboBoxBPNV", {"0 = NonVolatile", "1 = Volatile"}},
        {"TBPARM", "ComboBoxTBPARM", {"0 = BottomArray(LowAddr)", "1 = TopArray(HighAddr)"}},
        {"QUAD", "ComboBoxQUAD", {"0 = DualOrSerial I/O", "1 = Quad I/O"}},
        {"LC1", "ComboBoxLC1", {"0", "1"}},
        {"LC0", "ComboBoxLC0", {"0", "1"}},
    };
    int r = 1;
    for (const auto& row : rows) {
        auto* label = new QLabel(row.label, this);
        label->setObjectName(QString("Label") + row.label);
        right->addWidget(label, r, 0);
        right->addWidget(MakeCombo(this, row.items, row.name), r++, 1);
    }
    for (const char* n : {"Note : TBPROT '0 'or '1' as well as the menu changes every time you ",
                          "change RadioGroupProtectOption.",
                          "Note : TBPROT,BPNV,TBPARM bit is set to a '1', It cannot be changed ", "to '0' ."})
        right->addWidget(new QLabel(n, this), r++, 0, 1, 2);
    auto* buttons = new QHBoxLayout;
    top->addLayout(buttons);
    connect(Button(this, "Read Status Register", buttons), &QPushButton::clicked, this, [this] { ReadStatus(); });
    connect(Button(this, "Read Configration Register", buttons), &QPushButton::clicked, this,
            [this] { ReadConfig(); });
    connect(Button(this, "Program Status And Configration Register", buttons), &QPushButton::clicked, this,
            [this] { Program(); });
    connect(Button(this, "&Close", buttons), &QPushButton::clicked, this, [this] { CloseStoring(); });
    connect(Combo("ComboBoxTBPROT"), &QComboBox::activated, this, [this] { TbprotChanged(); });

    // Hidden unless the part has a latency code.
    for (const char* n : {"LC1", "LC0"}) {
        findChild<QLabel*>(QString("Label") + n)->setVisible(false);
        Combo((std::string("ComboBox") + n).c_str())->setVisible(false);
    }
    FillList(false);
    // The dialog opens with every choice at 0, to be filled by the read buttons.
    sv25xxxProtLevel.Set(0);
    sv25xxxProtBit.Set(0);
    if (CurDev.Algo == 519 && pg.MfgId == 1 && (pg.DevId == 0x215 || pg.DevId == 0x219)) {
        if (pg.DevId == 0x219) {
            lcShown_ = true;
            for (const char* n : {"LC1", "LC0"}) {
                findChild<QLabel*>(QString("Label") + n)->setVisible(true);
                Combo((std::string("ComboBox") + n).c_str())->setVisible(true);
            }
        }
        LoadConfig();
    }
    LoadStatus();
}

QComboBox* Opt25xxxCfgDialog::Combo(const char* name) const { return findChild<QComboBox*>(name); }

void Opt25xxxCfgDialog::FillList(bool bottom) {
    for (auto* b : choices_->buttons()) {
        choices_->removeButton(b);
        delete b;
    }
    std::vector<std::string> items{"None"};
    for (int i = 0; i < 7; ++i) {
        std::string t = std::string(kCfgFracs[i]) + " Protect";
        if (CurDev.Size == k4M) t += std::string(" ") + (bottom ? kBottomRanges[i] : kTopRanges[i]);
        items.push_back(t);
    }
    for (std::size_t i = 0; i < items.size(); ++i) {
        auto* b = new QRadioButton(QString::fromStdString(items[i]), protect_);
        choices_->addButton(b, static_cast<int>(i));
        protect_->layout()->addWidget(b);
    }
}

void Opt25xxxCfgDialog::LoadStatus() {
    const int st = sv25xxxProtLevel.Get();
    Check(choices_, st >> 2 & 0xF);
    SetIndex(Combo("ComboBoxWpen"), st >> 7 & 1);
}

void Opt25xxxCfgDialog::LoadConfig() {
    const int c = sv25xxxProtBit.Get();
    SetIndex(Combo("ComboBoxTBPROT"), c >> 5 & 1);
    SetIndex(Combo("ComboBoxBPNV"), c >> 3 & 1);
    SetIndex(Combo("ComboBoxTBPARM"), c >> 2 & 1);
    SetIndex(Combo("ComboBoxQUAD"), c >> 1 & 1);
    if (lcShown_) {
        SetIndex(Combo("ComboBoxLC1"), c >> 7 & 1);
        SetIndex(Combo("ComboBoxLC0"), c >> 6 & 1);
    }
}

void Opt25xxxCfgDialog::Store() {
    sv25xxxProtLevel.Set(static_cast<std::uint8_t>(Checked(choices_) * 4 | Index(Combo("ComboBoxWpen")) << 7));
    int c = Index(Combo("ComboBoxTBPROT")) << 5 | Index(Combo("ComboBoxBPNV")) << 3 |
            Index(Combo("ComboBoxTBPARM")) << 2 | Index(Combo("ComboBoxQUAD")) << 1;
    if (LcPart()) c |= Index(Combo("ComboBoxLC1")) << 7 | Index(Combo("ComboBoxLC0")) << 6;
    sv25xxxProtBit.Set(static_cast<std::uint8_t>(c));
}

void Opt25xxxCfgDialog::ReadStatus() {
    const int r = RunOptRoutine(readStatus_);
    (void)r;
    LogPrintf(" Status Register : %02x", sv25xxxProtLevel.Get());
    Reset();
    LoadStatus();
}

void Opt25xxxCfgDialog::ReadConfig() {
    if (readConfig_.empty()) return;
    RunOptRoutine(readConfig_);
    Reset();
    LoadConfig();
}

void Opt25xxxCfgDialog::Program() {
    Store();
    const int r = RunOptRoutine(program_);
    Reset();
    LogPrintf(r == kSuccess ? " Status And Configration Register Program ok!"
                            : " Status And Configration Register Program error!");
}

void Opt25xxxCfgDialog::TbprotChanged() {
    const int level = Checked(choices_), srwd = Index(Combo("ComboBoxWpen"));
    FillList(Index(Combo("ComboBoxTBPROT")) == 1);
    sv25xxxProtLevel.Set(static_cast<std::uint8_t>(level * 4 | srwd << 7));
    LoadStatus();
}

void Opt25xxxCfgDialog::CloseStoring() {
    Store();
    accept();
}

// --- Data protect (SPI EEPROM with watchdog) -----------------------------------------

namespace {
int Last57Program = 0;
}

Opt25xxx1Dialog::Opt25xxx1Dialog(QWidget* parent) : QDialog(parent) {
    setObjectName("TOpt25xxx1_");
    setWindowTitle("Data protect");
    auto* top = new QVBoxLayout(this);
    auto* cols = new QHBoxLayout;
    top->addLayout(cols);
    const char* const ranges[4][3] = {
        {"Protect 0180h-01FFh", "Protect 0100h-01FFh", "Protect 0000h-01FFh"},
        {"Protect 0600h-07FFh", "Protect 0400h-07FFh", "Protect 0000h-07FFh"},
        {"Protect 0C00h-0FFFh", "Protect 0800h-0FFFh", "Protect 0000h-0FFFh"},
        {"Protect 1800h-1FFFh", "Protect 1000h-1FFFh", "Protect 0000h-1FFFh"},
    };
    const int shown = SubAlgo1 <= 3 ? SubAlgo1 : -1;
    for (int g = 0; g < 4; ++g) {
        auto* box = new QGroupBox("Block Protect", this);
        levels_[static_cast<std::size_t>(g)] = Radios(box, {"None", ranges[g][0], ranges[g][1], ranges[g][2]});
        levelBox_[static_cast<std::size_t>(g)] = box;
        box->setVisible(g == shown);
        cols->addWidget(box);
    }
    auto* wd = new QGroupBox("Watchdog Timer", this);
    watchdog_ = Radios(wd, {"1.4 Seconds", "600 Milliseconds", "200 Milliseconds", "Disabled"});
    cols->addWidget(wd);
    auto* row = new QHBoxLayout;
    top->addLayout(row);
    row->addWidget(new QLabel("WPEN :", this));
    wpen_ = MakeCombo(this, {"Low", "Hi"});
    wpen_->setEnabled(SubAlgo1 != 0);
    row->addWidget(wpen_);
    auto* buttons = new QHBoxLayout;
    top->addLayout(buttons);
    connect(Button(this, "Read Status Register", buttons), &QPushButton::clicked, this, [this] { Read(); });
    connect(Button(this, "Program Status Register", buttons), &QPushButton::clicked, this, [this] { Program(); });
    connect(Button(this, "&Close", buttons), &QPushButton::clicked, this, [this] { reject(); });
    for (auto* g : levels_)
        connect(g, &QButtonGroup::idClicked, this, [this] { Take(); });
    connect(watchdog_, &QButtonGroup::idClicked, this, [this] { Take(); });
    connect(wpen_, &QComboBox::activated, this, [this] { Take(); });
    Load();
}

void Opt25xxx1Dialog::Take() {
    const int g = std::clamp<int>(SubAlgo1, 0, 3);
    Sfr57Level = Checked(levels_[static_cast<std::size_t>(g)]);
    Sfr57Watchdog = Checked(watchdog_);
    Sfr57Wpen = Index(wpen_);
}

void Opt25xxx1Dialog::Load() {
    for (auto* g : levels_) Check(g, Sfr57Level);
    Check(watchdog_, Sfr57Watchdog);
    SetIndex(wpen_, Sfr57Wpen);
}

void Opt25xxx1Dialog::Read() {
    const int r = RunOptRoutine("RdStatus25xxx_57");
    Load();
    LogPrintf(r == kSuccess ? "Read ok!" : "Read error!");
}

void Opt25xxx1Dialog::Program() {
    Take();
    Last57Program = RunOptRoutine("PgmStatus25xxx_57");
    LogPrintf(Last57Program == kSuccess ? "Program ok!" : "Program error!");
}

void RegisterOpt25xxxDialogs() {
    RegisterOptionDialog("ShowOpt25xxx",
                         [] { return std::make_unique<Opt25xxxDialog>(QApplication::activeWindow()); });
    RegisterOptionDialog("ShowOpt25xxxCfg",
                         [] { return std::make_unique<Opt25xxxCfgDialog>(QApplication::activeWindow()); });
    RegisterOptionDialog("ShowOptAT45DB",
                         [] { return std::make_unique<OptAt45dbDialog>(QApplication::activeWindow()); });
    RegisterOptionDialog("ShowOpt25xxx1",
                         [] { return std::make_unique<Opt25xxx1Dialog>(QApplication::activeWindow()); });
}

}  // namespace fennick
