#include "ui/device_info_dialog.h"

#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTextBrowser>
#include <QVBoxLayout>

#include "catalogue/area_notes.h"
#include "catalogue/current_device.h"
#include "catalogue/device_text.h"
#include "catalogue/part_number_tables.h"
#include "core/data_file.h"
#include "core/log.h"
#include "core/messages.h"
#include "core/sv_fields.h"
#include "ui/jpeg_image.h"
#include "ui/part_number_view.h"
#include "ui/selection_hooks.h"
#include "ui/window_bounds.h"

namespace fennick {
namespace {

constexpr WindowBoundsFields kBounds{svDevInfoTop, svDevInfoLeft, svDevInfoHeight, svDevInfoWidth};
constexpr std::uint64_t kMaxPictureBytes = 16u << 20;
constexpr int kDsPicAlgo = 450;

// The programmer models a device's "Supported by" lines name, in order.
struct SupportLine {
    int model;
    std::uint16_t bit;
};
constexpr SupportLine kSupportLines[] = {{8, 0x01}, {9, 0x01}, {4, 0x01}, {7, 0x02}, {6, 0x04}};

QString Msg(int n) { return QString::fromStdString(MsgText(n)); }

QTextCharFormat Plain(const QWidget* w) {
    QTextCharFormat f;
    f.setFont(w->font());
    f.setForeground(w->palette().color(QPalette::Text));
    return f;
}

}  // namespace

TFormSelDevInfo::TFormSelDevInfo(const DeviceEntry& entry, QWidget* parent) : QDialog(parent), entry_(entry) {
    setObjectName("TFormSelDevInfo");
    setWindowTitle(Msg(211));
    setSizeGripEnabled(true);
    ApplyLanguageFont(this);
    resize(640, 520);

    pages_ = new QTabWidget(this);
    pages_->setObjectName("pages");
    pages_->addTab(BuildCommonPage(), Msg(212));
    if (QWidget* page = BuildPackagePage()) pages_->addTab(page, Msg(213));
    if (QWidget* page = BuildPartNumberPage()) pages_->addTab(page, Msg(214));

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    buttons->setCenterButtons(true);
    buttons->button(QDialogButtonBox::Close)->setObjectName("closeButton");
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(pages_, 1);
    layout->addWidget(buttons);

    RestoreWindowBounds(this, kBounds);
    pages_->setCurrentIndex(0);
}

QWidget* TFormSelDevInfo::BuildCommonPage() {
    auto* page = new QWidget(this);
    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(12);
    const std::string values[] = {MfgNameText(entry_.Mfg),
                                  entry_.Name,
                                  OrganisationText(entry_),
                                  MethodName(entry_.PollMode),
                                  PackageTextSpaced(entry_.PinStyle),
                                  AdapterTextOrNone(entry_.AdtNo)};
    for (int i = 0; i < 6; ++i) {
        auto* caption = new QLabel(QString::fromStdString(fmt::sprintf("%s :", MsgText(215 + i))), page);
        auto* value = new QLabel(QString::fromStdString(values[i]), page);
        value->setObjectName(QString("value%1").arg(i));
        value->setTextInteractionFlags(Qt::TextSelectableByMouse);
        QFont bold = value->font();
        bold.setBold(true);
        value->setFont(bold);
        grid->addWidget(caption, i, 0, Qt::AlignRight);
        grid->addWidget(value, i, 1);
    }
    grid->setColumnStretch(1, 1);
    info_ = new QTextBrowser(page);
    info_->setObjectName("infoText");
    auto* layout = new QVBoxLayout(page);
    layout->addLayout(grid);
    layout->addWidget(info_, 1);
    FillInfoText();
    return page;
}

void TFormSelDevInfo::FillInfoText() {
    info_->clear();
    QTextCursor cursor(info_->document());
    const QTextCharFormat plain = Plain(this);
    QTextCharFormat bold = plain;
    bold.setFontWeight(QFont::Bold);
    QTextCharFormat red = plain;
    red.setForeground(Qt::red);
    QTextCharFormat courier = plain;
    courier.setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    QTextCharFormat body = plain;  // becomes fixed-pitch where tables begin, and stays so

    auto write = [&](const std::string& text, const QTextCharFormat& format) {
        cursor.insertText(QString::fromStdString(text), format);
    };

    write(MsgText(289) + "\n", bold);
    // Each model is judged for itself, not by the programmer now connected.
    for (const SupportLine& line : kSupportLines) {
        const std::string name = SelModelName(line.model);
        if (name.empty() || (entry_.Models & line.bit) == 0 || !IsDevSupportedOn(entry_, line.model)) continue;
        write(" o ", red);
        write(name + "\n", plain);
    }

    if (const auto note = DevAreaNote(entry_, 0)) {
        write(" \n", plain);
        write(MsgText(290) + "\n", bold);
        write(*note + "\n", body);
        if (entry_.Algo == kDsPicAlgo) {
            for (int type = 1; type <= 5; ++type) {
                if (type == 2 || type == 4) body = courier;
                if (const auto table = DevAreaNote(entry_, type)) write("\n" + *table + "\n", body);
            }
        }
    }

    write("\n", plain);
    write("General Information\n", bold);
    if (SelHooks().GeneralInfo) {
        for (const std::string& line : SelHooks().GeneralInfo(entry_.Name, entry_.Algo)) {
            if (!line.empty() && line.front() == '`') {
                body = courier;
                write(line.substr(1) + "\n", body);
            } else {
                write(line + "\n", body);
            }
        }
    }
    info_->moveCursor(QTextCursor::Start);
}

QWidget* TFormSelDevInfo::BuildPackagePage() {
    const PinInfoRow* row = PackageRow(entry_.PinStyle);
    if (!row || row->PicItem < 0) return nullptr;
    auto* page = new QWidget(this);
    picture_ = new QLabel(page);
    picture_->setObjectName("picture");
    picture_->setAlignment(Qt::AlignCenter);
    picture_->setMinimumSize(200, 150);
    pictureNote_ = new QLabel(page);
    pictureNote_->setObjectName("pictureNote");
    pictureNote_->setAlignment(Qt::AlignCenter);
    pictureNote_->setWordWrap(true);
    auto* name = new QLabel(QString::fromStdString(PackageTextSpaced(entry_.PinStyle)), page);
    name->setObjectName("packageName");
    name->setAlignment(Qt::AlignCenter);
    name->setFrameShape(QFrame::StyledPanel);
    QFont bold = name->font();
    bold.setBold(true);
    name->setFont(bold);

    const PackagePicture pic = LoadPackagePicture(row->PicItem);
    if (!pic.image.isNull()) {
        picture_->setPixmap(QPixmap::fromImage(pic.image));
        pictureNote_->hide();
    } else {
        picture_->hide();
        pictureNote_->setText(pic.note);
    }
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(picture_, 1);
    layout->addWidget(pictureNote_, 1);
    layout->addWidget(name);
    return page;
}

QWidget* TFormSelDevInfo::BuildPartNumberPage() {
    // A device without a table has no page; a table without groups shows an empty grid.
    const PartNumberTable table = PartNumberTableFor(entry_);
    if (table.empty()) return nullptr;
    auto* view = new PartNumberView(ParsePartNumberTable(table), this);
    QPalette pal = view->palette();
    pal.setColor(QPalette::Window, Qt::white);
    view->setPalette(pal);
    view->setAutoFillBackground(true);
    return view;
}

PackagePicture LoadPackagePicture(int item) { return DecodePackagePicture(item, ReadDatItem(item)); }

PackagePicture DecodePackagePicture(int item, const std::vector<std::uint8_t>& bytes) {
    std::string problem;
    if (bytes.empty()) {
        problem = fmt::sprintf("item %d is missing from the data file", item);
    } else if (bytes.size() > kMaxPictureBytes) {
        problem = fmt::sprintf("item %d is too large", item);
    } else {
        std::string why;
        if (auto image = DecodeJpeg(bytes, &why)) return {*image, {}};
        problem = fmt::sprintf("item %d does not decode (%s)", item, why);
    }
    return {QImage(), QString::fromStdString("No package picture: " + problem + ".")};
}

QString TFormSelDevInfo::InfoText() const { return info_->toPlainText(); }

QString TFormSelDevInfo::PictureNote() const { return pictureNote_ ? pictureNote_->text() : QString(); }

void TFormSelDevInfo::done(int result) {
    StoreWindowBounds(this, kBounds);
    QDialog::done(result);
}

void ShowSelDevInfo(const DeviceEntry& entry, QWidget* parent) {
    TFormSelDevInfo dialog(entry, parent);
    dialog.exec();
}

}  // namespace fennick
