#include "ui/about_box.h"

#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

#include "core/log.h"
#include "core/program_state.h"

namespace fennick {
namespace {

constexpr AboutVariant kOwnEdition{"Copyright (C) The Fennick developers.", "All rights reserved.",
                                   "https://fennick.example/"};
constexpr AboutVariant kPartnerEdition{"Distributed under licence by our partner firm.",
                                       "Portions copyright (C) The Fennick developers.", "https://partner.example/"};

// The product picture: a programmer with its 48-pin socket and the two LEDs.
QPixmap ProductPicture() {
    constexpr int kW = 96, kH = 96, kScale = 2;
    QPixmap pm(kW * kScale, kH * kScale);
    pm.fill(Qt::transparent);
    pm.setDevicePixelRatio(kScale);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0x24, 0x2a, 0x33), 1.5));
    p.setBrush(QColor(0x3d, 0x5a, 0x80));
    p.drawRoundedRect(QRectF(8, 20, 80, 64), 8, 8);
    p.setBrush(QColor(0xe9, 0xe4, 0xd8));
    p.drawRoundedRect(QRectF(24, 26, 48, 40), 3, 3);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x55, 0x55, 0x55));
    for (int i = 0; i < 12; ++i) {
        p.drawRect(QRectF(29, 29 + 3 * i, 4, 1.6));
        p.drawRect(QRectF(63, 29 + 3 * i, 4, 1.6));
    }
    p.setPen(QPen(QColor(0x88, 0x88, 0x88), 2.5, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(40, 20), QPointF(40, 8));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x2e, 0xc0, 0x5a));
    p.drawEllipse(QRectF(20, 72, 7, 7));
    p.setBrush(QColor(0xe0, 0x3c, 0x3c));
    p.drawEllipse(QRectF(32, 72, 7, 7));
    p.setBrush(QColor(0xf2, 0xb1, 0x2b));
    p.drawRoundedRect(QRectF(62, 71, 18, 9), 3, 3);
    return pm;
}

}  // namespace

const AboutVariant& AboutVariantFor(const std::string& appTitle) {
    return appTitle == "Fennick" ? kOwnEdition : kPartnerEdition;
}

TAboutYv::TAboutYv(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("AboutYv"));
    setWindowTitle(QStringLiteral("About"));
    auto* layout = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    auto* image = new QLabel(this);
    image->setObjectName(QStringLiteral("Image1"));
    image->setPixmap(ProductPicture());
    top->addWidget(image, 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    auto label = [this, texts](const char* name) {
        auto* l = new QLabel(this);
        l->setObjectName(QString::fromUtf8(name));
        texts->addWidget(l);
        return l;
    };
    LabelTitle = label("LabelTitle");
    QFont f = LabelTitle->font();
    f.setBold(true);
    f.setPointSizeF(f.pointSizeF() * 1.5);
    LabelTitle->setFont(f);
    LabelRev = label("LabelRev");
    LabelRights1 = label("LabelRights1");
    LabelRights2 = label("LabelRights2");
    texts->addStretch(1);
    top->addLayout(texts, 1);
    layout->addLayout(top);
    auto* bevel = new QFrame(this);
    bevel->setObjectName(QStringLiteral("Bevel1"));
    bevel->setFrameShape(QFrame::HLine);
    bevel->setFrameShadow(QFrame::Sunken);
    layout->addWidget(bevel);
    auto* web = new QHBoxLayout;
    LabelWebCp = new QLabel(QStringLiteral("Web :"), this);
    LabelWebCp->setObjectName(QStringLiteral("LabelWebCp"));
    LabelWeb = new QLabel(this);
    LabelWeb->setObjectName(QStringLiteral("LabelWeb"));
    LabelWeb->setCursor(Qt::PointingHandCursor);
    LabelWeb->setTextFormat(Qt::RichText);
    connect(LabelWeb, &QLabel::linkActivated, this, [this](const QString&) { LabelWebClick(); });
    web->addWidget(LabelWebCp);
    web->addWidget(LabelWeb, 1);
    layout->addLayout(web);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("BitBtn1"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    layout->addWidget(buttons);
    LabelWebCp->setVisible(false);
    LabelWeb->setVisible(false);
}

void TAboutYv::showEvent(QShowEvent* e) {
    const AboutVariant& v = AboutVariantFor(AppTitle);
    LabelTitle->setText(QString::fromStdString(fmt::sprintf("%s For Windows", AppTitle)));
    LabelRev->setText(QString::fromStdString(fmt::sprintf("Rev %s", kVersionText)));
    LabelWebCp->setVisible(true);
    LabelWeb->setVisible(true);
    LabelRights1->setText(QString::fromUtf8(v.rights1));
    LabelRights2->setText(QString::fromUtf8(v.rights2));
    LabelWeb->setText(QStringLiteral("<a href=\"%1\">%1</a>").arg(QString::fromUtf8(v.web)));
    QDialog::showEvent(e);
}

void TAboutYv::LabelWebClick() { QDesktopServices::openUrl(QUrl(QString::fromUtf8(AboutVariantFor(AppTitle).web))); }

void ShowAboutYv(QWidget* owner) {
    TAboutYv box(owner);
    box.exec();
}

}  // namespace fennick
