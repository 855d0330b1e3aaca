#include "options/forms/opt_at45db.h"

#include <QApplication>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

#include "catalogue/at45_sectors.h"
#include "catalogue/current_device.h"
#include "core/log.h"
#include "core/messages.h"
#include "core/sv_fields.h"
#include "options/forms/option_form.h"
#include "core/frontend.h"

namespace fennick {

OptAt45dbDialog::OptAt45dbDialog(QWidget* parent) : QDialog(parent) {
    setObjectName("TFormOptAT45DBxxxD");
    setWindowTitle("Edit device setting");
    auto* top = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    top->addLayout(form);
    pageSize_ = new QComboBox(this);
    pageSize_->addItems({"264 Byte", "256 Byte"});
    pageSize_->setCurrentIndex(svAt45PageSize.Get() == 1 ? 1 : 0);
    form->addRow("Page size (Power of 2) :", pageSize_);
    // Only digits, '-', ',' and the letters of "all", "0a" and "0b".
    auto* keys = new QRegularExpressionValidator(QRegularExpression("[0-9,aAlLbB-]*"), this);
    protect_ = new QLineEdit(QString::fromStdString(svAt45ProtectText.Get()), this);
    lockdown_ = new QLineEdit(QString::fromStdString(svAt45LockdownText.Get()), this);
    protect_->setValidator(keys);
    lockdown_->setValidator(keys);
    form->addRow("Sector(s) to protect (ex:0,1,5-7,... or \"all\") 0-7(max) :", protect_);
    form->addRow("Sector(s) to lockdown (ex:0,1,5-7,... or \"all\") 0-7(max) :", lockdown_);
    auto* buttons = new QHBoxLayout;
    top->addLayout(buttons);
    auto* ok = new QPushButton("OK", this);
    auto* cancel = new QPushButton("Cancel", this);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    connect(ok, &QPushButton::clicked, this, [this] {
        if (Accept()) accept();
    });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

bool OptAt45dbDialog::Accept() {
    const int count = At45SectorCount(CurDev.Size);
    const At45Flags keepProtect = At45ProtectFlags, keepLockdown = At45LockdownFlags;
    int r = OptAT45DBParseList(protect_->text().toStdString(), At45ProtectFlags, count);
    if (r == 0) r = OptAT45DBParseList(lockdown_->text().toStdString(), At45LockdownFlags, count);
    std::string p, l;
    if (r == 0) {
        p = OptAT45DBFormatList(At45ProtectFlags, count);
        l = OptAT45DBFormatList(At45LockdownFlags, count);
        // A canonical list longer than its field is refused, never cut.
        if (p.size() > kAt45TextMax || l.size() > kAt45TextMax) r = kAt45BadList;
    }
    if (r != 0) {
        At45ProtectFlags = keepProtect;
        At45LockdownFlags = keepLockdown;
        Ui().ShowMessage(MsgText(r), windowTitle().toStdString(), BoxIcon::Warning);
        return false;
    }
    svAt45ProtectText.Set(p);
    svAt45LockdownText.Set(l);
    svAt45PageSize.Set(static_cast<std::uint8_t>(pageSize_->currentIndex()));
    DbgPrintf("-------------");
    for (int i = 0; i < 10; ++i) DbgPrintf("%02d %02X", i, At45ProtectFlags[static_cast<std::size_t>(i)]);
    DbgPrintf("-------------");
    for (int i = 0; i < 10; ++i) DbgPrintf("%02d %02X", i, At45LockdownFlags[static_cast<std::size_t>(i)]);
    return true;
}

int ShowOptAT45DB() {
    OptAt45dbDialog d(QApplication::activeWindow());
    d.exec();
    return 1;
}

}  // namespace fennick
