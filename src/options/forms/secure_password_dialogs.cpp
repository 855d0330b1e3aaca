#include "options/forms/secure_password_dialogs.h"

#include <fmt/format.h>

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>
#include <algorithm>

#include "algo/serial/classic/secure_memory.h"
#include "catalogue/current_device.h"
#include "core/frontend.h"
#include "core/messages.h"
#include "core/services.h"
#include "engine/dev_names.h"
#include "options/forms/option_form.h"
#include "options/option_actions.h"
#include "ui/lang_fonts.h"

namespace fennick {
namespace {

constexpr int kMsgChanged = 299, kMsgChangeError = 300;
constexpr int kDigits = 16;
constexpr const char* kCaption = "Password Option";

QString Q(const char* s) { return QObject::tr(s); }

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

std::string X76PwToText(std::span<const std::uint8_t> pw) {
    std::string out;
    for (std::uint8_t b : pw) out += fmt::format("{:02x}", b);
    return out;
}

std::optional<std::array<std::uint8_t, 8>> X76TextToPw(std::string_view text) {
    if (text.size() != kDigits) return std::nullopt;
    std::array<std::uint8_t, 8> pw{};
    for (std::size_t i = 0; i < pw.size(); ++i) {
        const int hi = HexValue(text[2 * i]), lo = HexValue(text[2 * i + 1]);
        if (hi < 0 || lo < 0) return std::nullopt;
        pw[i] = static_cast<std::uint8_t>(hi << 4 | lo);
    }
    return pw;
}

std::optional<std::uint8_t> HexEntryByte(std::string_view text) {
    if (text.empty()) return std::nullopt;
    unsigned v = 0;
    for (char c : text) {
        const int d = HexValue(c);
        if (d < 0) return std::nullopt;
        v = (v << 4 | static_cast<unsigned>(d)) & 0xFFFF;
    }
    return static_cast<std::uint8_t>(v & 0xFF);
}

PasswordEdit::PasswordEdit(QWidget* parent) : QLineEdit(parent) {
    setMaxLength(kDigits);
    setEchoMode(QLineEdit::Password);
    setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9A-Fa-f]*"), this));
    // Digits a-f are shown and stored upper-cased as they are typed.
    connect(this, &QLineEdit::textEdited, this, [this](const QString& t) {
        const QString up = t.toUpper();
        if (up == t) return;
        const int at = cursorPosition();
        setText(up);
        setCursorPosition(at);
    });
    setMinimumWidth(fontMetrics().horizontalAdvance(QString(kDigits + 2, QChar(0x25CF))));
}

PasswordDialogBase::PasswordDialogBase(QWidget* parent) : QDialog(parent) {
    setWindowTitle(Q(kCaption));
    setFont(LangCaptionFont(font()));
    change_ = new QPushButton(Q("&Change password"), this);
    ok_ = new QPushButton(Q("OK"), this);
    cancel_ = new QPushButton(Q("Cancel"), this);
    ok_->setDefault(true);
    connect(ok_, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
}

PasswordEdit* PasswordDialogBase::EditOf(SvBytes slot) const {
    for (const auto& r : rows_)
        if (r.slot.offset == slot.offset) return r.edit;
    return nullptr;
}

QGroupBox* PasswordDialogBase::PasswordGroup(const char* title, std::vector<PasswordRow> rows) {
    auto* box = new QGroupBox(Q(title), this);
    auto* form = new QFormLayout(box);
    for (auto& r : rows) {
        r.edit = new PasswordEdit(box);
        r.caption = new QLabel(Q(r.label), box);
        r.caption->setBuddy(r.edit);
        form->addRow(r.caption, r.edit);
        rows_.push_back(r);
    }
    return box;
}

void PasswordDialogBase::LoadPasswords() {
    for (const auto& r : rows_) r.edit->setText(QString::fromStdString(X76PwToText(r.slot.Get())));
}

bool PasswordDialogBase::StorePasswords() {
    std::vector<std::array<std::uint8_t, 8>> values;
    for (const auto& r : rows_) {
        const auto pw = X76TextToPw(r.edit->text().toStdString());
        if (!pw) {
            Ui().ShowMessage(fmt::format("{}: a password has 16 hexadecimal digits.", r.label), kCaption,
                             BoxIcon::Warning);
            r.edit->setFocus();
            return false;
        }
        values.push_back(*pw);
    }
    for (std::size_t i = 0; i < rows_.size(); ++i) std::ranges::copy(values[i], rows_[i].slot.Get().begin());
    return true;
}

void PasswordDialogBase::ChangePasswords(const char* routine, const std::function<bool()>& store) {
    if (!store()) return;
    const int r = RunOptRoutine(routine);
    if (Svc().HwReset) Svc().HwReset();
    // Whatever the chip took is in the settings now: the edits show it.
    LoadPasswords();
    LogMsgNo(r == 1 ? kMsgChanged : kMsgChangeError);
    if (Svc().BeepResult) Svc().BeepResult(r);
    QDialog::accept();
}

// ---------------------------------------------------------------- X76F100, X76F640

X76F100PasswordDialog::X76F100PasswordDialog(QWidget* parent) : PasswordDialogBase(parent) {
    setObjectName("TFormOptX76F100");
    x640_ = SubAlgo == 1;
    auto* grid = new QGridLayout(this);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok_);
    buttons->addWidget(cancel_);
    if (!x640_) {
        QGroupBox* g = PasswordGroup("Password", {{"Read password", svX76F100ReadPw},
                                                  {"Write password", svX76F100WritePw},
                                                  {"New read password", svX76F100NewReadPw},
                                                  {"New write password", svX76F100NewWritePw}});
        g->setObjectName("GroupBoxX76F100Password");
        grid->addWidget(g, 0, 0, 1, 2);
        grid->addWidget(change_, 1, 0);
        grid->addLayout(buttons, 1, 1);
    } else {
        QGroupBox* z0 = PasswordGroup("Password (0-1FFFh)", {{"Read password", svX76F640ReadPw0},
                                                             {"Write password", svX76F640WritePw0},
                                                             {"New read password", svX76F640NewReadPw0},
                                                             {"New write password", svX76F640NewWritePw0}});
        QGroupBox* z1 = PasswordGroup("Password (2000h-201Fh)", {{"Read password", svX76F640ReadPw1},
                                                                 {"Write password", svX76F640WritePw1},
                                                                 {"New read password", svX76F640NewReadPw1},
                                                                 {"New write password", svX76F640NewWritePw1}});
        QGroupBox* reset = PasswordGroup(
            "Reset password", {{"Reset password", svX76F640ResetPw}, {"New reset password", svX76F640NewResetPw}});
        z0->setObjectName("GroupBoxX76F640Password0");
        z1->setObjectName("GroupBoxX76F640Password1");
        reset->setObjectName("GroupBoxX76F640ResetPassword");
        auto* option = new QGroupBox(Q("Reset option"), this);
        option->setObjectName("GroupBoxX76F640ResetOption");
        auto* ol = new QVBoxLayout(option);
        resetPassword_ = new QCheckBox(Q("Reset password"), option);
        resetDevice_ = new QCheckBox(Q("Reset device"), option);
        ol->addWidget(resetPassword_);
        ol->addWidget(resetDevice_);
        grid->addWidget(z0, 0, 0);
        grid->addWidget(z1, 1, 0);
        grid->addWidget(reset, 2, 0, 2, 1);
        auto* side = new QVBoxLayout;
        side->addWidget(option);
        side->addWidget(change_);
        side->addStretch();
        grid->addLayout(side, 0, 1, 3, 1);
        grid->addLayout(buttons, 3, 1, Qt::AlignBottom);
        const std::uint8_t opt = svX76F640ResetOption.Get();
        resetPassword_->setChecked(opt & kX76ResetPassword);
        resetDevice_->setChecked(opt & kX76ResetDevice);
        connect(resetPassword_, &QCheckBox::toggled, this, [this] { ApplyResetRule(); });
    }
    // Outside engineering mode the Security operation changes the passwords.
    change_->setVisible(IsEngMode());
    connect(change_, &QPushButton::clicked, this,
            [this] { ChangePasswords("PgmPasswordX76F100_45", [this] { return Store(); }); });
    LoadPasswords();
    ApplyResetRule();
}

// While "Reset password" is ticked no other password of the part is sent:
// the edits are greyed.
void X76F100PasswordDialog::ApplyResetRule() {
    if (!x640_) return;
    const bool on = !resetPassword_->isChecked();
    for (auto& r : rows_) {
        if (r.slot.offset == svX76F640ResetPw.offset || r.slot.offset == svX76F640NewResetPw.offset) continue;
        r.edit->setEnabled(on);
        r.caption->setEnabled(on);
    }
}

bool X76F100PasswordDialog::Store() {
    if (!StorePasswords()) return false;
    if (x640_) {
        std::uint8_t opt = 0;
        if (resetPassword_->isChecked()) opt |= kX76ResetPassword;
        if (resetDevice_->isChecked()) opt |= kX76ResetDevice;
        svX76F640ResetOption.Set(opt);
    }
    return true;
}

void X76F100PasswordDialog::accept() {
    if (Store()) QDialog::accept();
}

// ---------------------------------------------------------------- X76F041

namespace {

const QStringList kAccessItems = {
    "[Read pswd Not Required] [Write pswd Not Required]", "[Read pswd Required] [Write pswd Not Required]",
    "[Read pswd Not Required] [Write pswd Required]", "[Read pswd Required] [Write pswd Required]"};
const QStringList kFunctionalItems = {"Read and write unlimited", "Program & read only, erase unlimited",
                                      "Read only, write unlimited", "No read or write, fully unlimited"};

// Block b's two access bits and two functional bits in ACR1 (blocks 0, 1)
// or ACR2 (blocks 2, 3).
int AcrShift(int block) { return (block & 1) ? 4 : 0; }
const SvField<std::uint16_t>& AcrOf(int block) { return svX76F041Regs[block < 2 ? 0 : 1]; }
constexpr int kCr = 2, kRr = 3, kRc = 4;
constexpr int kUaShift = 6, kRcrBit = 3, kRceBit = 2;

QComboBox* Combo(QWidget* parent, const QStringList& items) {
    auto* c = new QComboBox(parent);
    c->addItems(items);
    return c;
}

}  // namespace

X76F041PasswordDialog::X76F041PasswordDialog(QWidget* parent) : PasswordDialogBase(parent) {
    setObjectName("TFormOptX76F041");
    auto* grid = new QGridLayout(this);
    QGroupBox* pw = PasswordGroup("Password", {{"Read password", svX76F041ReadPw},
                                               {"New read password", svX76F041NewReadPw},
                                               {"Write password", svX76F041WritePw},
                                               {"New write password", svX76F041NewWritePw},
                                               {"Config password", svX76F041ConfigPw},
                                               {"New Config password", svX76F041NewConfigPw}});
    pw->setObjectName("GroupBoxX76F041Password");
    grid->addWidget(pw, 0, 0, 2, 1, Qt::AlignTop);

    auto* acr = new QGroupBox(Q("Array Control Register"), this);
    acr->setObjectName("GroupBoxArrayControlReg");
    auto* af = new QFormLayout(acr);
    for (int b = 0; b < 4; ++b) {
        access_[static_cast<std::size_t>(b)] = Combo(acr, kAccessItems);
        functional_[static_cast<std::size_t>(b)] = Combo(acr, kFunctionalItems);
        af->addRow(Q(fmt::format("Access Bits (Block{})", b).c_str()), access_[static_cast<std::size_t>(b)]);
        af->addRow(Q(fmt::format("Functional Bits (Block{})", b).c_str()), functional_[static_cast<std::size_t>(b)]);
    }
    grid->addWidget(acr, 0, 1);

    auto* lower = new QHBoxLayout;
    auto* cr = new QGroupBox(Q("Control Register"), this);
    cr->setObjectName("GroupBoxControlReg");
    auto* cf = new QFormLayout(cr);
    ua_ = Combo(cr, {"00", "01", "10", "11"});
    rcr_ = Combo(cr, {"0", "1"});
    rce_ = Combo(cr, {"0", "1"});
    cf->addRow(Q("UA1, UA2"), ua_);
    cf->addRow(Q("RCR"), rcr_);
    cf->addRow(Q("RCE"), rce_);
    lower->addWidget(cr);
    auto* retry = new QGroupBox(Q("  Retry Register/Retry Counter  "), this);
    auto* rf = new QFormLayout(retry);
    auto hexEdit = [retry] {
        auto* e = new QLineEdit(retry);
        e->setMaxLength(4);
        e->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9A-Fa-f]*"), e));
        return e;
    };
    rr_ = hexEdit();
    rc_ = hexEdit();
    rf->addRow(Q("Retry Register (0x00 - 0xFF)"), rr_);
    rf->addRow(Q("Retry Counter (0x00 - 0xFF)"), rc_);
    lower->addWidget(retry);
    grid->addLayout(lower, 1, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(change_);
    buttons->addStretch();
    buttons->addWidget(ok_);
    buttons->addWidget(cancel_);
    grid->addLayout(buttons, 2, 0, 1, 2);

    connect(change_, &QPushButton::clicked, this,
            [this] { ChangePasswords("PgmPasswordX76F041_453", [this] { return StorePasswords(); }); });
    LoadRegisters();
    LoadPasswords();
}

void X76F041PasswordDialog::LoadRegisters() {
    for (int b = 0; b < 4; ++b) {
        const int v = (AcrOf(b).Get() >> AcrShift(b)) & 0x0F;
        functional_[static_cast<std::size_t>(b)]->setCurrentIndex(v & 3);
        access_[static_cast<std::size_t>(b)]->setCurrentIndex((v >> 2) & 3);
    }
    const int crv = svX76F041Regs[kCr].Get();
    ua_->setCurrentIndex((crv >> kUaShift) & 3);
    rcr_->setCurrentIndex((crv >> kRcrBit) & 1);
    rce_->setCurrentIndex((crv >> kRceBit) & 1);
    rr_->setText(QString::fromStdString(fmt::format("{:02X}", svX76F041Regs[kRr].Get() & 0xFF)));
    rc_->setText(QString::fromStdString(fmt::format("{:02X}", svX76F041Regs[kRc].Get() & 0xFF)));
}

void X76F041PasswordDialog::accept() {
    const auto rr = HexEntryByte(rr_->text().toStdString());
    const auto rc = HexEntryByte(rc_->text().toStdString());
    if (!rr || !rc) {
        Ui().ShowMessage(fmt::format("{}: enter a hexadecimal value.", !rr ? "Retry Register" : "Retry Counter"),
                         kCaption, BoxIcon::Warning);
        (!rr ? rr_ : rc_)->setFocus();
        return;
    }
    if (!StorePasswords()) return;
    std::array<std::uint16_t, 2> acr{};
    for (int b = 0; b < 4; ++b) {
        const int v = (access_[static_cast<std::size_t>(b)]->currentIndex() << 2) |
                      functional_[static_cast<std::size_t>(b)]->currentIndex();
        acr[b < 2 ? 0 : 1] = static_cast<std::uint16_t>(acr[b < 2 ? 0 : 1] | (v << AcrShift(b)));
    }
    svX76F041Regs[0].Set(acr[0]);
    svX76F041Regs[1].Set(acr[1]);
    svX76F041Regs[kCr].Set(static_cast<std::uint16_t>(
        ua_->currentIndex() << kUaShift | rcr_->currentIndex() << kRcrBit | rce_->currentIndex() << kRceBit));
    svX76F041Regs[kRr].Set(*rr);
    svX76F041Regs[kRc].Set(*rc);
    QDialog::accept();
}

void RegisterSecurePasswordDialogs() {
    RegisterOptionDialog("ShowOptX76F100", [] { return std::make_unique<X76F100PasswordDialog>(); });
    RegisterOptionDialog("ShowOptX76F041", [] { return std::make_unique<X76F041PasswordDialog>(); });
}

}  // namespace fennick
