#include "ui/dialogs/gang_set_program_dialog.h"

#include <fmt/printf.h>

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QScreen>
#include <QTableWidget>
#include <QVBoxLayout>

#include "buffer/device_buffer.h"
#include "catalogue/current_device.h"
#include "core/sv_fields.h"
#include "engine/dev_names.h"
#include "ui/dialogs/dialog_fields.h"

namespace fennick {
namespace {

constexpr int kSetColumn = 1;
constexpr int kAddressColumn = 2;
constexpr int kHeaderPadding = 6;

QString AddressText(std::uint64_t address) { return QString::fromStdString(fmt::sprintf("%X", address)); }

}  // namespace

TFormGangSetProgram::TFormGangSetProgram(QWidget* parent) : QDialog(parent) {
    setObjectName("FormGangSetProgram");
    setWindowTitle("Set program option");
    auto* v = new QVBoxLayout(this);

    auto* form = new QFormLayout;
    mode_ = new QComboBox(this);
    mode_->setObjectName("ComboBoxSetPgmMode");
    mode_->addItems({"Disable", "Enable"});
    mode_->setCurrentIndex(svGangSetPgm.Get() == 1 ? 1 : 0);
    form->addRow("Set program", mode_);
    v->addLayout(form);

    grid_ = new QTableWidget(kMaxSockets, 3, this);
    grid_->setObjectName("StringGrid1");
    grid_->setFocusPolicy(Qt::NoFocus);
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid_->setSelectionMode(QAbstractItemView::NoSelection);
    grid_->verticalHeader()->hide();
    grid_->setHorizontalHeaderLabels({"Gang No.", "Set No.", "Buffer start address"});
    const QFontMetrics fm = grid_->horizontalHeader()->fontMetrics();
    for (int c = 0; c < 3; ++c)
        grid_->setColumnWidth(c, fm.horizontalAdvance(grid_->horizontalHeaderItem(c)->text()) + kHeaderPadding +
                                     (c == kSetColumn ? 40 : 12));
    for (int i = 0; i < kMaxSockets; ++i) {
        grid_->setItem(i, 0, new QTableWidgetItem(QString::number(i + 1)));
        const int set = std::min<int>(svGangSetNo[static_cast<std::uint32_t>(i)].Get(), kMaxSockets - 1);
        auto* box = new QComboBox(grid_);
        box->setObjectName(QString("ComboBoxSet%1").arg(i));
        for (int s = 0; s < kMaxSockets; ++s) box->addItem(QString::fromStdString(fmt::sprintf("Set #%d", s)));
        box->setCurrentIndex(set);
        grid_->setCellWidget(i, kSetColumn, box);
        grid_->setItem(i, kSetColumn, new QTableWidgetItem(box->currentText()));
        grid_->setItem(i, kAddressColumn,
                       new QTableWidgetItem(AddressText(svGangSetStart[static_cast<std::uint32_t>(i)].Get())));
        connect(box, &QComboBox::currentIndexChanged, this, [this, i] { SetChanged(i); });
        sets_[static_cast<std::size_t>(i)] = box;
    }
    grid_->resizeRowsToContents();
    int width = grid_->frameWidth() * 2, height = grid_->frameWidth() * 2 + grid_->horizontalHeader()->height();
    for (int c = 0; c < 3; ++c) width += grid_->columnWidth(c);
    for (int r = 0; r < kMaxSockets; ++r) height += grid_->rowHeight(r);
    grid_->setMinimumSize(width, height);
    v->addWidget(grid_);

    auto* buttons = new QDialogButtonBox(this);
    auto* ok = buttons->addButton(QDialogButtonBox::Ok);
    ok->setObjectName("BitBtnOk");
    auto* cancel = buttons->addButton(QDialogButtonBox::Cancel);
    cancel->setObjectName("BitBtnCancel");
    connect(ok, &QPushButton::clicked, this, [this] {
        if (BitBtnOkClick()) accept();
    });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    v->addWidget(buttons);
}

void TFormGangSetProgram::SetChanged(int socket) {
    const int set = sets_[static_cast<std::size_t>(socket)]->currentIndex();
    grid_->item(socket, kSetColumn)->setText(sets_[static_cast<std::size_t>(socket)]->currentText());
    const std::uint64_t start = static_cast<std::uint64_t>(set) * CurDev.Size;
    grid_->item(socket, kAddressColumn)->setText(AddressText(start));
}

bool TFormGangSetProgram::BitBtnOkClick() {
    // A set that ends past the buffer would make its socket program another set's data.
    for (int i = 0; i < kMaxSockets; ++i) {
        const std::uint64_t start = HexStrToU64(grid_->item(i, kAddressColumn)->text().toStdString(), 16);
        if (start + CurDev.Size > kBufAddressLimit) {
            WarnRefused(fmt::sprintf("The set of gang socket %d does not fit in the buffer.", i + 1));
            return false;
        }
    }
    svGangSetPgm.Set(static_cast<std::uint8_t>(mode_->currentIndex() == 1 ? 1 : 0));
    for (int i = 0; i < kMaxSockets; ++i) {
        const auto s = static_cast<std::uint32_t>(i);
        svGangSetNo[s].Set(static_cast<std::uint8_t>(std::max(0, sets_[s]->currentIndex())));
        // What the row shows is stored, even when the device changed since.
        svGangSetStart[s].Set(HexStrToInt(grid_->item(i, kAddressColumn)->text().toStdString()));
    }
    return true;
}

bool ShowFormGangSetProgram(QWidget* parent) {
    TFormGangSetProgram dialog(parent);
    dialog.adjustSize();
    if (QScreen* screen = dialog.screen()) {
        QRect r = dialog.frameGeometry();
        r.moveCenter(screen->availableGeometry().center());
        dialog.move(r.topLeft());
    }
    return dialog.exec() == QDialog::Accepted;
}

}  // namespace fennick
