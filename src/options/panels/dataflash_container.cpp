#include "options/panels/dataflash_container.h"

#include <fmt/printf.h>

#include <QComboBox>
#include <QEvent>
#include <QFormLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "algo/serial/dataflash_sectors.h"
#include "core/frontend.h"
#include "core/sv_fields.h"

namespace fennick {
namespace {

constexpr const char* kBadProtect = "Wrong Sector Protection list";
constexpr const char* kBadLockdown = "Wrong Sector Lockdown list";

QString Q(const std::string& s) { return QString::fromStdString(s); }

QLabel* Section(const char* text, QWidget* parent) {
    auto* l = new QLabel(text, parent);
    QFont f = l->font();
    f.setBold(true);
    l->setFont(f);
    return l;
}

}  // namespace

DataFlashContainer::DataFlashContainer(int count, bool pageOption, int page) : count_(count), pageOption_(pageOption) {
    box_ = new QGroupBox(" Option ");
    auto* top = new QVBoxLayout(box_);
    top->addWidget(Section(" Protectiion ", box_));
    auto* lists = new QFormLayout;
    top->addLayout(lists);
    protect_ = new QLineEdit(Q(svPtStr.Get()), box_);
    lockdown_ = new QLineEdit(Q(svS45LockdownText.Get()), box_);
    protect_->setObjectName("LabeledEditProtect");
    lockdown_->setObjectName("LabeledEditLockdown");
    const int last = count - 1;
    lists->addRow(Q(fmt::sprintf("Sector Protection (ex:0,1,5-7,... or \"all\") 0-%d ", last)), protect_);
    lists->addRow(Q(fmt::sprintf("Sector Lockdown (ex:0,1,5-7,... or \"all\") 0-%d ", last)), lockdown_);
    for (QLineEdit* e : {protect_, lockdown_}) e->installEventFilter(this);
    if (pageOption_) {
        top->addWidget(Section(" Configuration Register ", box_));
        auto* cfg = new QFormLayout;
        top->addLayout(cfg);
        pageSize_ = new QComboBox(box_);
        pageSize_->setObjectName("CbPageSize");
        pageSize_->addItem(Q(fmt::sprintf("%d (default)", page)));
        pageSize_->addItem(Q(fmt::sprintf("%d", page & 0xFF00)));
        pageSize_->setCurrentIndex(svS45PageSize.Get() == 1 ? 1 : 0);
        cfg->addRow("Page size (Power  of Two)", pageSize_);
    }
    top->addStretch();
}

DataFlashContainer::~DataFlashContainer() = default;

int DataFlashContainer::Check(QLineEdit* edit, std::uint8_t& valid) {
    const auto normal = NormalDataFlashList(edit->text().toStdString(), count_);
    if (normal) {
        edit->setText(Q(*normal));
        valid = 1;
        return 1;
    }
    Ui().ShowMessage(edit == protect_ ? kBadProtect : kBadLockdown, "", BoxIcon::Warning);
    edit->setFocus();
    valid = 0;
    return 255;
}

void DataFlashContainer::Ok(std::uint8_t& valid) {
    // The protection list first; the lockdown list only when it is good.
    if (Check(protect_, valid) != 1 || Check(lockdown_, valid) != 1) return;
    DataFlashOptions o;
    o.protect = protect_->text().toStdString();
    o.lockdown = lockdown_->text().toStdString();
    o.pageChoice = pageSize_ ? pageSize_->currentIndex() : 0;
    if (StoreDataFlashOptions(o, count_, pageOption_) != DataFlashListCheck::Good) valid = 0;
}

bool DataFlashContainer::eventFilter(QObject* watched, QEvent* event) {
    auto* edit = qobject_cast<QLineEdit*>(watched);
    if (!edit) return QObject::eventFilter(watched, event);
    switch (event->type()) {
        case QEvent::FocusIn:
            // Enter in an edit checks the list; it must not close the dialog.
            for (QPushButton* b : edit->window()->findChildren<QPushButton*>()) {
                if (!b->isDefault()) continue;
                heldDefault_ = b;
                b->setDefault(false);
                b->setAutoDefault(false);
            }
            break;
        case QEvent::FocusOut:
            if (heldDefault_) {
                heldDefault_->setAutoDefault(true);
                heldDefault_->setDefault(true);
                heldDefault_ = nullptr;
            }
            break;
        case QEvent::KeyPress: {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                std::uint8_t valid = 1;
                Check(edit, valid);
                return true;
            }
            break;
        }
        default:
            break;
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace fennick
