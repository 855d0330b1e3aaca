#include "ui/dialogs/program_option_dialog.h"

#include <QApplication>
#include <QEvent>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTextEdit>
#include <QToolButton>
#include <QVBoxLayout>

#include "buffer/device_buffer.h"
#include "catalogue/current_device.h"
#include "core/device_entry.h"
#include "core/log.h"
#include "core/messages.h"
#include "core/program_state.h"
#include "core/services.h"
#include "core/sv_fields.h"
#include "ui/dialogs/dialog_fields.h"
#include "ui/editors/hex_entry.h"
#include "ui/lang_captions.h"
#include "ui/window_bounds.h"

namespace fennick {
namespace {

// The five Enabled/Disabled fields, with the message that labels each.
struct FlagRow {
    const char* name;
    int msg;
    SvField<std::uint8_t> field;
    int group;  // 1 insertion test, 2 command execution
};
constexpr FlagRow kFlags[] = {
    {"LabeledEditInsTestInsertionTest", 107, svInsertTest, 1},
    {"LabeledEditInsTestDeviceIdCheck", 132, svIdCheck, 1},
    {"LabeledEditCmdExeEraseBeforeProgramming", 131, svEraseBeforePgm, 2},
    {"LabeledEditCmdExeBlankCheckBeforeProgramming", 103, svBlankBeforePgm, 2},
    {"LabeledEditCmdExeVerifyAfterProgramming", 105, svVfyAfterPgm, 2},
};
constexpr const char* kStepNames[kPgmOptSteps] = {"All sectors unprotect", "Flash", "Protection register",
                                                  "Selected sector(s) protect", "Protection register lock"};
// The protection-register words sit at 85h..88h; the status lines print
// each register's number as it is written in hex, followed by "h".
constexpr int kOtpFirstRegister = 85;
constexpr int kStatusMinWidth = 200;

QString Hex(std::uint64_t v) { return QString::number(v, 16).toUpper(); }
QString Q(const std::string& s) { return QString::fromStdString(s); }

const WindowBoundsFields kBounds{svPgmOptTop, svPgmOptLeft, svPgmOptHeight, svPgmOptWidth};

}  // namespace

TFormPgmOption::TFormPgmOption(QWidget* parent) : QDialog(parent) {
    setObjectName("FormPgmOption");
    SetLangText(this, "Program options");
    setSizeGripEnabled(true);
    auto* v = new QVBoxLayout(this);
    auto* devInfo = new QLabel(this);
    devInfo->setObjectName("PanelDevInfo");
    devInfo->setFrameShape(QFrame::Panel);
    devInfo->setText(Q(FormatTemp("%s %s", CurMfgName, CurDevName)));
    v->addWidget(devInfo);

    auto* columns = new QHBoxLayout;
    auto* left = new QVBoxLayout;
    auto* head = new QHBoxLayout;
    auto* title = new QLabel(this);
    SetLangText(title, "Device operation options");
    editButton_ = new QToolButton(this);
    editButton_->setObjectName("SpeedButtonDevOperOptEdit");
    SetLangText(editButton_, "Edit");
    connect(editButton_, &QToolButton::clicked, this, [this] { SetEditMode(!editMode_); });
    head->addWidget(title);
    head->addStretch();
    head->addWidget(editButton_);
    left->addLayout(head);

    const char* groupNames[] = {"GroupBoxAddress", "GroupBoxInsertionTest", "GroupBoxCommandExecution",
                                "GroupBoxProgrammingParameters"};
    const char* groupTitles[] = {"Addresses", "Insertion test", "Command execution", "Programming parameters"};
    QFormLayout* forms[3];
    for (int g = 0; g < 4; ++g) {
        groups_[g] = new QGroupBox(this);
        groups_[g]->setObjectName(groupNames[g]);
        SetLangText(groups_[g], groupTitles[g]);
        if (g < 3) forms[g] = new QFormLayout(groups_[g]);
        left->addWidget(groups_[g]);
    }
    auto addressEdit = [&](const char* name, const char* label) {
        auto* e = new QLineEdit(groups_[0]);
        e->setObjectName(name);
        MakeHexEdit(e, 8);
        auto* l = new QLabel(groups_[0]);
        SetLangText(l, label);
        l->setBuddy(e);
        forms[0]->addRow(l, e);
        return e;
    };
    chipStart_ = addressEdit("LabeledEditDeviceStart", "Device start : ");
    chipEnd_ = addressEdit("LabeledEditDeviceEnd", "Device end : ");
    bufStart_ = addressEdit("LabeledEditBufferStart", "Buffer start : ");
    split_ = new QLineEdit(groups_[0]);
    split_->setObjectName("LabeledEditSplit");
    split_->setEnabled(false);
    auto* splitLabel = new QLabel(groups_[0]);
    SetLangText(splitLabel, "Split : ");
    forms[0]->addRow(splitLabel, split_);
    for (int i = 0; i < 5; ++i) {
        QGroupBox* box = groups_[kFlags[i].group];
        flags_[i] = new QLineEdit(box);
        flags_[i]->setObjectName(kFlags[i].name);
        flags_[i]->setReadOnly(true);
        flags_[i]->installEventFilter(this);
        auto* l = new QLabel(box);
        // The message is a menu or check-box caption: its access key means nothing here.
        QString caption = Q(MsgText(kFlags[i].msg));
        caption.remove(QRegularExpression("\\(&.\\)")).remove('&');
        SetLangText(l, FormatTemp("%s :", caption.trimmed().toStdString()));
        forms[kFlags[i].group]->addRow(l, flags_[i]);
    }
    auto* stepsLayout = new QVBoxLayout(groups_[3]);
    for (int i = 0; i < kPgmOptSteps; ++i) {
        steps_[i] = new QLabel(groups_[3]);
        steps_[i]->setObjectName(QString("LabelPgmPara%1").arg(i));
        steps_[i]->installEventFilter(this);
        stepsLayout->addWidget(steps_[i]);
    }
    left->addStretch();
    columns->addLayout(left);

    auto* right = new QVBoxLayout;
    auto* statusHead = new QHBoxLayout;
    auto* statusTitle = new QLabel(this);
    statusTitle->setObjectName("PanelDeviceOption");
    SetLangText(statusTitle, "Protection status");
    auto* statusEdit = new QToolButton(this);
    statusEdit->setObjectName("SpeedButtonOption");
    SetLangText(statusEdit, "Edit");
    connect(statusEdit, &QToolButton::clicked, this, [this] {
        if (Svc().ShowOptSecProt)
            Svc().ShowOptSecProt();
        else
            LogPrintf("-%s", NotAvailableText("Sector protection dialog"));
        Refresh();
    });
    statusHead->addWidget(statusTitle);
    statusHead->addStretch();
    statusHead->addWidget(statusEdit);
    right->addLayout(statusHead);
    status_ = new QTextEdit(this);
    status_->setObjectName("RichEdit1");
    status_->setReadOnly(true);
    status_->setMinimumWidth(kStatusMinWidth);
    right->addWidget(status_);
    columns->addLayout(right, 1);
    v->addLayout(columns, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    ok_ = new QPushButton(this);
    ok_->setObjectName("BitBtnOk");
    SetLangText(ok_, "OK");
    cancel_ = new QPushButton(this);
    cancel_->setObjectName("BitBtnCancel");
    SetLangText(cancel_, "Cancel");
    close_ = new QPushButton(this);
    close_->setObjectName("BitBtnClose");
    SetLangText(close_, "&Close");
    for (QPushButton* b : {ok_, cancel_, close_}) {
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    connect(ok_, &QPushButton::clicked, this, [this] { OkClicked(); });
    connect(cancel_, &QPushButton::clicked, this, [this] {
        SetEditMode(false);
        Refresh();
    });
    connect(close_, &QPushButton::clicked, this, [this] {
        if (OkClicked()) accept();
    });
    v->addLayout(buttons);

    RestoreWindowBounds(this, kBounds);
    SetEditMode(false);
    Refresh();
}

QString TFormPgmOption::StatusText() const { return status_->toPlainText(); }

void TFormPgmOption::Refresh() {
    chipStart_->setText(Hex(ChipStart));
    chipEnd_->setText(Hex(ChipEnd));
    bufStart_->setText(Hex(BufStart));
    split_->setText("None");
    for (int i = 0; i < 5; ++i) flags_[i]->setText(kFlags[i].field.Get() == 0 ? "Disabled" : "Enabled");
    const std::uint8_t bits = svProtOpt507.Get();
    for (int i = 0; i < kPgmOptSteps; ++i) {
        steps_[i]->setText(QString("[%1] %2").arg((bits >> i) & 1 ? 'x' : ' ').arg(kStepNames[i]));
        steps_[i]->show();
    }
    QStringList lines;
    if (CurDev.OpFlags & kOpSecurity) {
        lines << "Protect Sector(s)";
        if (!Svc().BuildSectorTables) {
            lines << Q(NotAvailableText("Sector tables"));
        } else {
            const int count = std::min<int>(Svc().BuildSectorTables(), static_cast<int>(SectorProtByte.size));
            QString marked;
            for (int s = 0; s < count; ++s)
                if (SectorProtByte.Get()[static_cast<std::size_t>(s)] == 1) marked += QString("%1,").arg(s);
            if (marked.isEmpty())
                lines << "None.";
            else
                lines << marked.left(marked.size() - 1) + ".";
        }
    }
    for (std::uint32_t i = 0; i < svOtpBlockAddr.count; ++i)
        lines << Q(FormatTemp("OTP block address [%dh] : %04Xh", kOtpFirstRegister + static_cast<int>(i),
                              svOtpBlockAddr[i].Get()));
    status_->setPlainText(lines.join('\n'));
}

void TFormPgmOption::SetEditMode(bool on) {
    editMode_ = on;
    for (QGroupBox* g : groups_) g->setEnabled(on);
    editButton_->setVisible(!on);
    ok_->setVisible(on);
    cancel_->setVisible(on);
    close_->setVisible(!on);
    const Qt::CursorShape cursor = on ? Qt::PointingHandCursor : Qt::ArrowCursor;
    for (QLineEdit* e : {chipStart_, chipEnd_, bufStart_}) e->setFrame(on);
    for (QLineEdit* f : flags_) {
        f->setFrame(on);
        f->setCursor(cursor);
    }
    for (QLabel* l : steps_) {
        QFont font = l->font();
        font.setBold(true);
        font.setUnderline(on);
        l->setFont(font);
        l->setCursor(cursor);
    }
    if (on) chipStart_->setFocus();
}

bool TFormPgmOption::eventFilter(QObject* watched, QEvent* event) {
    const bool click = event->type() == QEvent::MouseButtonRelease || event->type() == QEvent::MouseButtonDblClick;
    if (click && editMode_) {
        for (QLineEdit* f : flags_)
            if (watched == f) f->setText(f->text() == "Disabled" ? "Enabled" : "Disabled");
        for (QLabel* l : steps_) {
            if (watched != l) continue;
            QString text = l->text();
            text[1] = text[1] == 'x' ? ' ' : 'x';
            l->setText(text);
        }
    }
    return QDialog::eventFilter(watched, event);
}

bool TFormPgmOption::OkClicked() {
    // A range that does not fit the device is refused, not cut to fit; the
    // window stays in edit mode with the typed values.
    const std::uint64_t start = HexTextValue(chipStart_->text()), end = HexTextValue(chipEnd_->text());
    if (const auto fault = DeviceRangeFault(start, end, CurDev.Size)) {
        WarnRefused(*fault);
        return false;
    }
    const std::uint64_t bufStart = HexTextValue(bufStart_->text());
    const std::uint64_t bufEnd = DerivedBufEnd(start, end, bufStart, SplitMode);
    if (bufEnd >= kBufAddressLimit) {
        WarnRefused("The buffer address must lie below 80000000.");
        return false;
    }
    SetEditMode(false);
    ChipStart = static_cast<std::uint32_t>(HexTextValue(chipStart_->text()));
    ChipEnd = static_cast<std::uint32_t>(HexTextValue(chipEnd_->text()));
    BufStart = static_cast<std::uint32_t>(bufStart);
    // The buffer range follows the device range, as the settings dialog keeps it.
    BufEnd = static_cast<std::uint32_t>(bufEnd);
    for (int i = 0; i < 5; ++i) kFlags[i].field.Set(flags_[i]->text().toUpper().startsWith('D') ? 0 : 1);
    std::uint8_t bits = svProtOpt507.Get();
    for (int i = 0; i < kPgmOptSteps; ++i) {
        if (steps_[i]->isHidden()) continue;
        const auto bit = static_cast<std::uint8_t>(1u << i);
        bits = steps_[i]->text().at(1) == 'x' ? (bits | bit) : (bits & ~bit);
    }
    svProtOpt507.Set(bits);
    Refresh();
    if (Svc().ShowDeviceInfo) Svc().ShowDeviceInfo();  // the main window shows the range
    return true;
}

void TFormPgmOption::done(int result) {
    StoreWindowBounds(this, kBounds);
    QDialog::done(result);
}

int ShowPgmOption() {
    TFormPgmOption dialog(QApplication::activeWindow());
    return ShowModalAtOptPos(&dialog);
}

}  // namespace fennick
