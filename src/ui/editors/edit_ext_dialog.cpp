#include "ui/editors/edit_ext_dialog.h"

#include <fmt/printf.h>

#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "buffer/block_ops.h"
#include "buffer/device_buffer.h"
#include "core/sv_fields.h"
#include "ui/editors/buffer_editor.h"
#include "ui/editors/hex_entry.h"
#include "ui/selection_hooks.h"
#include "ui/window_bounds.h"

namespace fennick {

namespace {

QString Hex(std::uint32_t v) { return QString::fromStdString(fmt::sprintf("%X", v)); }

class TFormEditExt : public QDialog {
public:
    TFormEditExt(int mode, QWidget* parent) : QDialog(parent), mode_(mode) {
        setObjectName(QStringLiteral("FormEditExt"));
        setWindowFlag(Qt::WindowContextHelpButtonHint, false);
        auto* v = new QVBoxLayout(this);

        auto* find = new QGroupBox(this);
        find->setObjectName(QStringLiteral("PanelFind"));
        auto* ff = new QFormLayout(find);
        asc_ = Edit("EditFindAsc", 16);
        hex_ = Edit("EditFindHex", 32);
        MakeHexEdit(hex_, 32);
        ff->addRow(QStringLiteral("Asc"), asc_);
        ff->addRow(QStringLiteral("Hex"), hex_);
        auto* dir = new QGroupBox(QStringLiteral("Direction"), find);
        auto* dl = new QHBoxLayout(dir);
        up_ = new QRadioButton(QStringLiteral("Up"), dir);
        down_ = new QRadioButton(QStringLiteral("Down"), dir);
        up_->setObjectName(QStringLiteral("RadioUp"));
        down_->setObjectName(QStringLiteral("RadioDown"));
        dl->addWidget(up_);
        dl->addWidget(down_);
        ff->addRow(dir);
        connect(asc_, &QLineEdit::textEdited, this, [this](const QString& t) {
            QString h;
            for (QChar c : t) h += QString::fromStdString(fmt::sprintf("%02X", c.unicode() & 0xFF));
            hex_->setText(h.left(32));
        });
        connect(hex_, &QLineEdit::textEdited, this, [this](const QString& t) {
            QString a;
            for (int i = 0; i + 1 < t.size(); i += 2) {
                const int b = t.mid(i, 2).toInt(nullptr, 16);
                a += (b >= 0x20 && b < 0x7F) ? QChar(b) : QChar(QLatin1Char('.'));
            }
            asc_->setText(a);
        });

        auto* fill = new QGroupBox(this);
        fill->setObjectName(QStringLiteral("PanelFill"));
        auto* fl = new QFormLayout(fill);
        fillStart_ = Edit("EditFillBufferStart", 8, true);
        fillEnd_ = Edit("EditFillBufferEnd", 8, true);
        fillData_ = Edit("EditFillData", 2, true);
        fl->addRow(QStringLiteral("Buffer Start"), fillStart_);
        fl->addRow(QStringLiteral("Buffer End"), fillEnd_);
        fl->addRow(QStringLiteral("Fill Data"), fillData_);

        auto* copy = new QGroupBox(this);
        copy->setObjectName(QStringLiteral("PanelCopy"));
        auto* cl = new QFormLayout(copy);
        copyStart_ = Edit("EditCopyBufferStart", 8, true);
        copyEnd_ = Edit("EditCopyBufferEnd", 8, true);
        copyDest_ = Edit("EditCopyDestionation", 8, true);
        cl->addRow(QStringLiteral("Buffer Start"), copyStart_);
        cl->addRow(QStringLiteral("Buffer End"), copyEnd_);
        cl->addRow(QStringLiteral("Destionation"), copyDest_);

        auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
        buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("ButtonOk"));
        connect(buttons, &QDialogButtonBox::accepted, this, &TFormEditExt::Ok);
        connect(buttons, &QDialogButtonBox::rejected, this, [this] { done(2); });
        v->addWidget(find);
        v->addWidget(fill);
        v->addWidget(copy);
        v->addWidget(buttons);
        v->setSizeConstraint(QLayout::SetFixedSize);

        // Every edit shows its remembered value, whatever the mode.
        asc_->setText(QString::fromLatin1(svFindAsc.Get()));
        hex_->setText(QString::fromLatin1(svFindHex.Get()));
        (svFindDir.Get() == 1 ? up_ : down_)->setChecked(true);
        fillStart_->setText(Hex(svFillStart.Get()));
        fillEnd_->setText(Hex(svFillEnd.Get()));
        fillData_->setText(QString::fromStdString(fmt::sprintf("%02X", svFillByte.Get())));
        copyStart_->setText(Hex(svCopyStart.Get()));
        copyEnd_->setText(Hex(svCopyEnd.Get()));
        copyDest_->setText(Hex(svCopyDest.Get()));

        find->setVisible(mode == kEditExtFind);
        fill->setVisible(mode == kEditExtFill);
        copy->setVisible(mode == kEditExtCopy);
        setWindowTitle(mode == kEditExtFind   ? QStringLiteral("Find data")
                       : mode == kEditExtFill ? QStringLiteral("Fill buffer")
                                              : QStringLiteral("Copy buffer"));
        (mode == kEditExtFind ? asc_ : mode == kEditExtFill ? fillStart_ : copyStart_)->setFocus();
        ApplyLanguageFont(this);
        RestoreWindowPos(this, svEditExtTop, svEditExtLeft);
    }

    void reject() override { done(2); }
    void done(int r) override {
        StoreWindowPos(this, svEditExtTop, svEditExtLeft);
        QDialog::done(r);
    }

private:
    QLineEdit* Edit(const char* name, int max, bool hex = false) {
        auto* e = new QLineEdit(this);
        e->setObjectName(QLatin1String(name));
        e->setMaxLength(max);
        if (hex) MakeHexEdit(e, max);
        return e;
    }

    void Refuse(const QString& text) {
        QMessageBox::information(this, QStringLiteral("Error"), text);
        done(3);
    }

    void Ok() {
        svCopyStart.Set(HexTextValue(copyStart_->text()));
        svCopyEnd.Set(HexTextValue(copyEnd_->text()));
        svCopyDest.Set(HexTextValue(copyDest_->text()));
        svFillStart.Set(HexTextValue(fillStart_->text()));
        svFillEnd.Set(HexTextValue(fillEnd_->text()));
        svFillByte.Set(static_cast<std::uint8_t>(HexTextValue(fillData_->text())));
        svFindDir.Set(up_->isChecked() ? 1 : 0);
        svFindAsc.Set(asc_->text().toLatin1().toStdString());
        svFindHex.Set(hex_->text().toStdString());
        FindPattern = hex_->text().toStdString();

        if (mode_ == kEditExtCopy || mode_ == kEditExtFill) {
            QLineEdit* s = mode_ == kEditExtCopy ? copyStart_ : fillStart_;
            QLineEdit* e = mode_ == kEditExtCopy ? copyEnd_ : fillEnd_;
            const std::uint32_t start = HexTextValue(s->text()), end = HexTextValue(e->text());
            if (end < start) return Refuse(QStringLiteral("Buffer End must begger than Buffer Start."));
            // Every address of the range must lie inside the 2 GB buffer.
            std::uint64_t last = end;
            if (mode_ == kEditExtCopy)
                last = std::max<std::uint64_t>(last, std::uint64_t{HexTextValue(copyDest_->text())} + (end - start));
            if (last >= kBufAddressLimit)
                return Refuse(QString::fromStdString(
                    fmt::sprintf("Address %Xh is beyond the 2 GB buffer.", static_cast<unsigned long long>(last))));
            const int r = mode_ == kEditExtCopy ? CopyBufBlock(start, end, HexTextValue(copyDest_->text()))
                                                : FillBuf(start, end, svFillByte.Get());
            if (r != 1) return done(3);
        }
        done(1);
    }

    int mode_;
    QLineEdit *asc_, *hex_, *fillStart_, *fillEnd_, *fillData_, *copyStart_, *copyEnd_, *copyDest_;
    QRadioButton *up_, *down_;
};

}  // namespace

int ShowFormEditExt(int mode, QWidget* parent) {
    TFormEditExt dialog(mode, parent);
    return dialog.exec();
}

}  // namespace fennick
