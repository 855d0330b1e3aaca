#include "options/forms/sector_protection.h"

#include <QApplication>
#include <QButtonGroup>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <span>

#include "catalogue/current_device.h"
#include "core/log.h"
#include "core/messages.h"
#include "core/program_state.h"
#include "core/result.h"
#include "core/services.h"
#include "core/sv_fields.h"
#include "options/forms/option_form.h"
#include "options/option_actions.h"
#include "options/with_programmer.h"
#include "ui/lang_fonts.h"

namespace fennick {
namespace {

constexpr int kMsgProtecting = 164;
constexpr int kMsgProtectOk = 165;
constexpr int kMsgProtectError = 166;

// Parallel-port routines by algorithm. Algorithm 52 reads its protection by
// the autoselect bit of each sector: the write sequence would protect and
// unprotect the chip on a mere read.
struct LptPair {
    std::uint32_t algo;
    const char* read;
    const char* write;
};
constexpr LptPair kLptPairs[] = {
    {6, "RdSecProt_6", "PgmSecProt_6"},       {20, "RdSecProt_20", "PgmSecProt_20"},
    {27, "RdSecProt_27", "PgmSecProt_27"},    {42, "RdSecProt_42", "PgmSecProt_42"},
    {46, "RdSecProt_46", "PgmSectorProt_46"}, {52, "RdSectorProt_41", "PgmSectorProt_41"},
    {55, "RdSecProt_55", "PgmSecProt_55"},    {72, "RdSecProt_72", "PgmSecProt_72"},
    {73, "RdSecProt_73", "PgmSecProt_73"},    {74, "RdSecProt_74", "PgmSecProt_74"},
    {78, "RdSecProt_78", "PgmSecProt_78"},    {396, "RdSecProt_396", "PgmSecProt_396"},
};

// USB routines by catalogue algorithm, with and without the bus engine.
struct UsbPair {
    std::uint32_t algo;
    const char *readEngine, *writeEngine, *read, *write;
};
constexpr UsbPair kUsbPairs[] = {
    {6, "RdSecProtY3_72", "PgmSecProtY3_72", "RdSecProtY2_72", "PgmSecProtY2_72"},
    {27, "RdSecProtY3_72", "PgmSecProtY3_72", "RdSecProtY2_72", "PgmSecProtY2_72"},
    {72, "RdSecProtY3_72", "PgmSecProtY3_72", "RdSecProtY2_72", "PgmSecProtY2_72"},
    {37, "RdSecProtY3_37", "PgmSecProtY3_37", "RdSecProtY2_37", "PgmSecProtY2_37"},
    {42, "SectorStatusMX29F16Y2", "PgmSecProtY2_42", "SectorStatusMX29F16Y2", "PgmSecProtY2_42"},
    {46, "RdSecProtY3_46", "SecUnProtect29LVY3", "RdSecProtY2_46", "SectorProtectS29JL_46"},
    {52, "RdSecProtY3_52", "SecProtCbY3", "RdSecProtY2_52", "SectorProtectAlgo52"},
    {55, "RdSecProtY3_55", "PgmSecProtY3_55", "RdSecProtY2_55", "PgmSecProtY2_55"},
    {78, "RdSecProtY3_78", "PgmSecProtY3_78", "RdSecProtY2_78", "PgmSecProtY2_78"},
    {396, "RdSecProtY3_396", "SectorUnProtectPPB", "RdSecProtY2_396", "SectorUnProtectPPB2"},
    {420, "RdSecProtY3_420", "PgmSecProtY3_420", "RdSecProtY2_420", "PgmSecProtY2_420"},
    {504, "RdSecProtY2_504", "PgmSecProtY2_504", "RdSecProtY2_504", "PgmSecProtY2_504"},
    {507, "SectorStatus28Fx00pg1Y2", "SectorLock28Fx00pg1Y2", "SectorStatus28Fx00pg1Y2", "SectorProtect28Fx00pg1Y2"},
};

constexpr std::uint32_t kAlgoBlockLock = 26;
constexpr std::uint32_t kAlgoOtpRegister = 507;
constexpr std::uint32_t kAlgoOtpBootBlock = 78;

bool OneBootSectorRow() {
    switch (SubAlgo) {
        case 27:
        case 28:
        case 95:
        case 96:
        case 97:
        case 98:
            return true;
        default:
            return false;
    }
}

bool IsOtpRegisterDevice() { return !IsParallelModel(HwModel) && CurDevEntry.Algo == kAlgoOtpRegister; }

std::span<std::uint8_t> Marks() { return SectorProtByte.Get(); }

}  // namespace

SecProtRoutines ChooseSecProtRoutines(bool blockLock) {
    SecProtRoutines r;
    const char* wrong = blockLock ? "Wrong setting in OptSecProtM28W()" : "Wrong setting in OptSecProt()";
    bool lpt = IsParallelModel(HwModel);
    bool engine = HasBusEngine(HwModel);
    if (blockLock) {
        if (!lpt && CurDevEntry.Algo == kAlgoBlockLock) {
            if (engine) {
                r.write = "PgmBlockLockM28WY3";  // the bus engine has no lock read
            } else {
                r.read = "RdBlockLockM28W";
                r.write = "PgmBlockLockM28W";
            }
            return r;
        }
        LogLine(wrong);
        return r;
    }
    if (lpt) {
        for (const auto& p : kLptPairs) {
            if (p.algo == CurDev.Algo) {
                r = {p.read, p.write, true};
                return r;
            }
        }
    } else {
        // The USB routines follow the catalogue's algorithm, before the
        // models' renumbering.
        for (const auto& p : kUsbPairs) {
            if (p.algo == CurDevEntry.Algo) {
                r = {engine ? p.readEngine : p.read, engine ? p.writeEngine : p.write, false};
                return r;
            }
        }
    }
    LogLine(wrong);
    return r;
}

SecProtDialog::SecProtDialog(bool blockLock, QWidget* parent) : QDialog(parent), blockLock_(blockLock) {
    setObjectName(blockLock ? "TFormSecProtM28W" : "TFormSecProt");
    setWindowTitle("Data Protection");
    setFont(LangCaptionFont(font()));
    auto* outer = new QVBoxLayout(this);
    auto* body = new QHBoxLayout;
    outer->addLayout(body, 1);
    auto* leftCol = new QVBoxLayout;
    body->addLayout(leftCol, 1);
    list_ = new QTreeWidget(this);
    list_->setObjectName("ListView");
    list_->setColumnCount(3);
    list_->setHeaderLabels({"No.", "Address", "Mode"});
    list_->setRootIsDecorated(false);
    list_->setUniformRowHeights(true);
    list_->setAllColumnsShowFocus(true);
    list_->setSelectionBehavior(QAbstractItemView::SelectRows);
    QFontMetrics fm(list_->font());
    list_->setColumnWidth(0, fm.horizontalAdvance("0000") + 16);
    list_->setColumnWidth(1, fm.horizontalAdvance("000000h-000000h") + 16);
    list_->setColumnWidth(2, fm.horizontalAdvance("Unprotect") + 24);
    list_->setMinimumWidth(list_->columnWidth(0) + list_->columnWidth(1) + list_->columnWidth(2) + 24);
    list_->installEventFilter(this);
    leftCol->addWidget(list_, 1);
    auto* readWrite = new QHBoxLayout;
    auto* write = new QPushButton("&Write to device", this);
    write->setObjectName("ButtonWrite");
    auto* read = new QPushButton("&Read status", this);
    read->setObjectName("ButtonRead");
    readWrite->addWidget(write);
    readWrite->addWidget(read);
    leftCol->addLayout(readWrite);

    auto* buttons = new QVBoxLayout;
    auto add = [&](const char* name, const char* caption) {
        auto* b = new QPushButton(caption, this);
        b->setObjectName(name);
        buttons->addWidget(b);
        return b;
    };
    auto* protectAll = add("ButtonProtectAll", "&Protect All");
    auto* unprotectAll = add("ButtonUnprotectAll", "&Unprotect All");
    auto* toggle = add("ButtonToggle", "&Toggle");
    auto* test = add("ButtonTest", "T&est");
    buttons->addStretch(1);
    auto* close = add("BitBtnClose", "&Close");
    body->addLayout(buttons);
    connect(protectAll, &QPushButton::clicked, this, [this] { MarkAll(1); });
    connect(unprotectAll, &QPushButton::clicked, this, [this] { MarkAll(0); });
    connect(toggle, &QPushButton::clicked, this, [this] { MarkAll(2); });
    connect(test, &QPushButton::clicked, this, [this] { MarkAll(3); });
    connect(read, &QPushButton::clicked, this, &SecProtDialog::ReadStatus);
    connect(write, &QPushButton::clicked, this, &SecProtDialog::WriteToDevice);
    connect(close, &QPushButton::clicked, this, &SecProtDialog::reject);
    connect(list_, &QTreeWidget::itemClicked, this,
            [this](QTreeWidgetItem* item, int) { ToggleRow(list_->indexOfTopLevelItem(item)); });

    if (!blockLock) {
        override_ = new QGroupBox("Protection Override", this);
        override_->setObjectName("RadioGroupProtectOverride");
        auto* lay = new QHBoxLayout(override_);
        auto* group = new QButtonGroup(override_);
        for (int i = 0; i < 2; ++i) {
            auto* rb = new QRadioButton(i == 0 ? "Disable" : "Enable", override_);
            group->addButton(rb, i);
            lay->addWidget(rb);
        }
        if (auto* b = group->button(ProtectOverride == 1 ? 1 : 0)) b->setChecked(true);
        connect(group, &QButtonGroup::idClicked, this, [](int id) { ProtectOverride = id; });
        outer->addWidget(override_);
        bool shown = CurDev.Algo == 55 || (CurDev.Algo == kAlgoOtpBootBlock && SubAlgo1 == 1);
        override_->setVisible(shown);

        register_ = new QGroupBox("Protection register", this);
        register_->setObjectName("GroupBoxProtectionRegister");
        auto* form = new QGridLayout(register_);
        for (int i = 0; i < 4; ++i) {
            auto* e = new QLineEdit(register_);
            e->setMaxLength(4);
            e->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9A-Fa-f]*"), e));
            connect(e, &QLineEdit::textEdited, e, [e](const QString& t) {
                int pos = e->cursorPosition();
                e->setText(t.toUpper());
                e->setCursorPosition(pos);
            });
            auto* label = new QLabel(QString("OTP block address [%1h] : ").arg(0x85 + i, 0, 16), register_);
            label->setBuddy(e);
            form->addWidget(label, i / 2, (i % 2) * 2);
            form->addWidget(e, i / 2, (i % 2) * 2 + 1);
            otp_.push_back(e);
        }
        outer->addWidget(register_);
        register_->hide();
    }

    // The sectors of the device.
    if (blockLock) {
        bool listed = SubAlgo == 10 || SubAlgo == 11 || SubAlgo == 24;
        if (listed && OptActions().BlockAddrTblM28W)
            bounds_ = OptActions().BlockAddrTblM28W(SubAlgo);
        else if (listed)
            LogLine(NotAvailableText("BlockAddrTblM28W"));
    } else if (OptActions().BuildSectorTables) {
        bounds_ = OptActions().BuildSectorTables();
    } else {
        LogLine(NotAvailableText("BuildSectorTables"));
    }
    int sectors = bounds_.size() > 1 ? static_cast<int>(bounds_.size()) - 1 : 0;
    count_ = std::min<int>(sectors, static_cast<int>(SectorProtByte.size));
    if (!blockLock && OneBootSectorRow()) count_ = 1;
    routines_ = ChooseSecProtRoutines(blockLock);
    for (int i = 0; i < count_; ++i) list_->addTopLevelItem(new QTreeWidgetItem(list_));
    MarkAll(4);
    resize(sizeHint().width(), std::max(sizeHint().height(), 360));
}

QPushButton* SecProtDialog::Button(const char* name) const { return findChild<QPushButton*>(name); }

void SecProtDialog::ShowRow(int i) {
    QTreeWidgetItem* item = list_->topLevelItem(i);
    if (!item) return;
    auto marks = Marks();
    std::string no;
    std::string range;
    if (!blockLock_ && OneBootSectorRow()) {
        no = "1";
        range = "Boot Sector";
    } else {
        no = std::to_string(i);
        std::uint32_t start = bounds_[static_cast<std::size_t>(i)];
        std::uint32_t end = 0;
        if (blockLock_) {
            start *= 4096;
            end = bounds_[static_cast<std::size_t>(i) + 1] * 4096 - 1;
        } else {
            switch (SubAlgo) {
                case 150:
                case 151:
                case 153:
                    end = start + 0xFFFF;
                    break;
                case 158:
                    end = start + 0x7FFF;
                    break;
                case 155:
                    start = 0x0FC000;
                    end = 0x0FFFFF;
                    break;
                case 157:
                    start = 0x07E000;
                    end = 0x07FFFF;
                    break;
                default:
                    end = bounds_[static_cast<std::size_t>(i) + 1] - 1;
                    break;
            }
        }
        range = FormatTemp("%06lXh-%06lXh", static_cast<unsigned long>(start), static_cast<unsigned long>(end));
    }
    item->setText(0, QString::fromStdString(no));
    item->setText(1, QString::fromStdString(range));
    item->setText(2, marks[static_cast<std::size_t>(i)] ? "Protect  " : "Unprotect");
}

void SecProtDialog::MarkAll(int mode) {
    // On the parallel-port models the block-lock twin has no routines, and
    // its marks do not change.
    bool frozen = blockLock_ && IsParallelModel(HwModel);
    auto marks = Marks();
    for (int i = 0; i < count_; ++i) {
        auto& m = marks[static_cast<std::size_t>(i)];
        if (!frozen) {
            switch (mode) {
                case 0:
                    m = 0;
                    break;
                case 1:
                    m = 1;
                    break;
                case 2:
                    m = (m & 1u) ? 0 : 1;
                    break;
                case 3:
                    m = (i & 1) ? 1 : 0;
                    break;
                default:
                    break;
            }
        }
        ShowRow(i);
    }
    if (!blockLock_ && mode == 4 && IsOtpRegisterDevice()) {
        register_->show();
        for (std::uint32_t k = 0; k < 4; ++k)
            otp_[k]->setText(QString::fromStdString(FormatTemp("%04X", svOtpBlockAddr[k].Get())));
    }
}

void SecProtDialog::ToggleRow(int row) {
    if (row < 0 || row >= count_) return;
    if (blockLock_ && IsParallelModel(HwModel)) return;
    auto& m = Marks()[static_cast<std::size_t>(row)];
    m = (m & 1u) ? 0 : 1;
    ShowRow(row);
}

bool SecProtDialog::eventFilter(QObject* obj, QEvent* ev) {
    if (obj == list_ && ev->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(ev);
        if (key->key() == Qt::Key_Space || key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            ToggleRow(list_->indexOfTopLevelItem(list_->currentItem()));
            return true;
        }
    }
    return QDialog::eventFilter(obj, ev);
}

namespace {

int RunSecProt(const std::string& name, bool lpt, int count) {
    if (name.empty()) return kNotAvailable;
    if (!lpt) return RunOptRoutine(name);
    // The parallel-port routines take the sector table of the sub-algorithm.
    std::vector<std::uint32_t> table;
    if (OptActions().SectorAddrTbl) table = OptActions().SectorAddrTbl(SubAlgo);
    int n = table.size() > 1 ? static_cast<int>(table.size()) - 1 : count;
    return RunLptSecProt(name, SectorProtByte.Get(), std::min<int>(n, static_cast<int>(SectorProtByte.size)), table);
}

}  // namespace

void SecProtDialog::ReadStatus() {
    if (SecProtRdFunc().empty() && !SecProtWrFunc().empty())
        LogLine("Reading the protection is not available for this device.");
    int r = RunSecProt(SecProtRdFunc(), routines_.lpt, count_);
    // The port is opened for the reset when the routine has closed it again.
    if (Svc().HwReset)
        WithProgrammer([] {
            Svc().HwReset();
            return 1;
        });
    if (Svc().BeepResult) Svc().BeepResult(r);
    MarkAll(4);
}

void SecProtDialog::WriteToDevice() {
    if (!blockLock_ && CurDev.Algo == kAlgoOtpBootBlock && SubAlgo1 == 1) {
        if (!Ui().AskYesNo("This Boot Block Lockout feature is One-time Programmable.\nContinue ?", "Warning")) return;
    }
    LogLine(MsgText(kMsgProtecting));
    int r = RunSecProt(SecProtWrFunc(), routines_.lpt, count_);
    // The port is opened for the reset when the routine has closed it again.
    if (Svc().HwReset)
        WithProgrammer([] {
            Svc().HwReset();
            return 1;
        });
    if (Svc().BeepResult) Svc().BeepResult(r);
    LogReplaceLine(MsgText(r == kSuccess ? kMsgProtectOk : kMsgProtectError));
    QDialog::reject();
}

void SecProtDialog::reject() {
    if (!blockLock_ && IsOtpRegisterDevice()) {
        for (std::uint32_t k = 0; k < 4; ++k) {
            QString t = otp_[k]->text();
            svOtpBlockAddr[k].Set(static_cast<std::uint16_t>(t.isEmpty() ? 0 : t.toUInt(nullptr, 16)));
        }
    }
    QDialog::reject();
}

int ShowOptSecProt() {
    SecProtDialog dialog(false, QApplication::activeWindow());
    ShowModalAtOptPos(&dialog);
    return kSuccess;
}

int ShowOptSecProtM28W() {
    SecProtDialog dialog(true, QApplication::activeWindow());
    ShowModalAtOptPos(&dialog);
    return kSuccess;
}

}  // namespace fennick
