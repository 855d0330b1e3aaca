#include "ui/tool_icons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace fennick {
namespace {

// Drawn on a 32 x 32 grid and rendered at 1x and 2x.
constexpr int kGrid = 32;

const QColor kInk(0x30, 0x36, 0x40);
const QColor kChip(0x3a, 0x44, 0x52);
const QColor kBlue(0x1f, 0x6f, 0xc5);
const QColor kGreen(0x2e, 0x9e, 0x4f);
const QColor kRed(0xd0, 0x3b, 0x3b);
const QColor kAmber(0xe8, 0xa3, 0x17);
const QColor kPaper(0xfb, 0xfb, 0xf7);
const QColor kFolder(0xf0, 0xc0, 0x4a);

QPen Pen(const QColor& c, double w) { return QPen(c, w, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin); }

// A DIP chip body with pins left and right, at the given rectangle.
void Chip(QPainter& p, QRectF r, const QColor& body = kChip) {
    p.setPen(Pen(kInk, 1.2));
    for (double y = r.top() + 3; y < r.bottom() - 1; y += 4) {
        p.drawLine(QPointF(r.left() - 3, y), QPointF(r.left(), y));
        p.drawLine(QPointF(r.right(), y), QPointF(r.right() + 3, y));
    }
    p.setPen(Qt::NoPen);
    p.setBrush(body);
    p.drawRoundedRect(r, 1.5, 1.5);
    p.setBrush(QColor(255, 255, 255, 90));
    p.drawEllipse(QPointF(r.center().x(), r.top() + 2.5), 1.6, 1.6);
}

void Arrow(QPainter& p, QPointF from, QPointF to, const QColor& c) {
    p.setPen(Pen(c, 3.0));
    p.drawLine(from, to);
    QLineF line(to, from);
    QLineF a = line;
    a.setLength(6);
    a.setAngle(line.angle() + 35);
    QLineF b = line;
    b.setLength(6);
    b.setAngle(line.angle() - 35);
    p.drawLine(a);
    p.drawLine(b);
}

void Page(QPainter& p, QRectF r) {
    p.setPen(Pen(kInk, 1.2));
    p.setBrush(kPaper);
    p.drawRect(r);
}

void Folder(QPainter& p) {
    p.setPen(Pen(QColor(0xa0, 0x78, 0x18), 1.2));
    p.setBrush(kFolder.darker(115));
    QPainterPath back;
    back.moveTo(3, 9);
    back.lineTo(11, 9);
    back.lineTo(13, 11);
    back.lineTo(26, 11);
    back.lineTo(26, 26);
    back.lineTo(3, 26);
    back.closeSubpath();
    p.drawPath(back);
    p.setBrush(kFolder);
    QPainterPath front;
    front.moveTo(3, 26);
    front.lineTo(7, 15);
    front.lineTo(30, 15);
    front.lineTo(26, 26);
    front.closeSubpath();
    p.drawPath(front);
}

void Disk(QPainter& p) {
    p.setPen(Pen(QColor(0x15, 0x3e, 0x70), 1.2));
    p.setBrush(kBlue);
    p.drawRoundedRect(QRectF(4, 4, 24, 24), 2, 2);
    p.setBrush(kPaper);
    p.drawRect(QRectF(9, 4, 14, 9));
    p.setBrush(QColor(0x15, 0x3e, 0x70));
    p.drawRect(QRectF(18, 6, 3, 5));
    p.setBrush(QColor(0xdd, 0xe6, 0xf0));
    p.drawRect(QRectF(8, 17, 16, 11));
}

void Badge(QPainter& p, const QString& text, const QColor& c) {
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    p.drawEllipse(QRectF(17, 17, 14, 14));
    QFont f = p.font();
    f.setBold(true);
    f.setPixelSize(10);
    p.setFont(f);
    p.setPen(Qt::white);
    p.drawText(QRectF(17, 17, 14, 14), Qt::AlignCenter, text);
}

void Draw(QPainter& p, ToolIcon which) {
    switch (which) {
        case ToolIcon::SelectByHistory: {
            p.setPen(Pen(kInk, 1.6));
            p.setBrush(kPaper);
            p.drawEllipse(QRectF(4, 4, 24, 24));
            p.setPen(Pen(kBlue, 2.4));
            p.drawLine(QPointF(16, 16), QPointF(16, 8));
            p.drawLine(QPointF(16, 16), QPointF(22, 19));
            p.setPen(Pen(kInk, 1.6));
            for (int i = 0; i < 12; ++i) {
                QLineF tick(QPointF(16, 16), QPointF(16, 5));
                tick.setAngle(90 - 30 * i);
                QLineF outer(tick.pointAt(0.85), tick.p2());
                p.drawLine(outer);
            }
            break;
        }
        case ToolIcon::Select:
            Chip(p, QRectF(6, 5, 13, 20));
            p.setPen(Pen(kBlue, 3));
            p.setBrush(Qt::NoBrush);
            p.drawEllipse(QRectF(15, 14, 10, 10));
            p.drawLine(QPointF(24, 23), QPointF(29, 28));
            break;
        case ToolIcon::DeviceInfo: {
            p.setPen(Qt::NoPen);
            p.setBrush(kBlue);
            p.drawEllipse(QRectF(4, 4, 24, 24));
            p.setBrush(Qt::white);
            p.drawEllipse(QRectF(14.2, 8.5, 3.6, 3.6));
            p.drawRoundedRect(QRectF(14.3, 13.5, 3.4, 10.5), 1, 1);
            break;
        }
        case ToolIcon::Edit:
            Page(p, QRectF(4, 4, 20, 24));
            p.setPen(Pen(QColor(0x90, 0x98, 0xa4), 1.0));
            for (int y = 9; y <= 24; y += 4) p.drawLine(QPointF(7, y), QPointF(21, y));
            p.setPen(Pen(kAmber.darker(130), 1.2));
            p.setBrush(kAmber);
            {
                QPainterPath pencil;
                pencil.moveTo(27, 9);
                pencil.lineTo(30, 12);
                pencil.lineTo(17, 25);
                pencil.lineTo(13, 26);
                pencil.lineTo(14, 22);
                pencil.closeSubpath();
                p.drawPath(pencil);
            }
            break;
        case ToolIcon::BlankCheck:
            Chip(p, QRectF(9, 4, 14, 24), QColor(0xe4, 0xe8, 0xee));
            p.setPen(QPen(kInk, 1.2, Qt::DashLine));
            p.setBrush(Qt::NoBrush);
            p.drawRect(QRectF(12, 9, 8, 14));
            break;
        case ToolIcon::Program:
            Chip(p, QRectF(9, 13, 14, 16));
            Arrow(p, QPointF(16, 2), QPointF(16, 14), kRed);
            break;
        case ToolIcon::Read:
            Chip(p, QRectF(9, 13, 14, 16));
            Arrow(p, QPointF(16, 14), QPointF(16, 2), kGreen);
            break;
        case ToolIcon::Verify:
            Chip(p, QRectF(5, 7, 13, 20));
            p.setPen(Pen(kGreen, 3.6));
            p.drawLine(QPointF(14, 19), QPointF(19, 25));
            p.drawLine(QPointF(19, 25), QPointF(29, 9));
            break;
        case ToolIcon::Erase:
            Chip(p, QRectF(5, 7, 13, 20));
            p.setPen(Pen(kRed, 3.4));
            p.drawLine(QPointF(16, 14), QPointF(28, 26));
            p.drawLine(QPointF(28, 14), QPointF(16, 26));
            break;
        case ToolIcon::Security:
            p.setPen(Pen(kInk, 3));
            p.setBrush(Qt::NoBrush);
            p.drawArc(QRectF(9, 3, 14, 16), 0, 180 * 16);
            p.drawLine(QPointF(9, 11), QPointF(9, 14));
            p.drawLine(QPointF(23, 11), QPointF(23, 14));
            p.setPen(Pen(kAmber.darker(140), 1.2));
            p.setBrush(kAmber);
            p.drawRoundedRect(QRectF(6, 14, 20, 15), 2, 2);
            p.setPen(Qt::NoPen);
            p.setBrush(kInk);
            p.drawEllipse(QRectF(14, 18, 4, 4));
            p.drawRect(QRectF(15, 21, 2, 5));
            break;
        case ToolIcon::Option: {
            p.setPen(Pen(kInk, 2));
            for (int i = 0; i < 3; ++i) {
                double y = 7 + 9 * i;
                p.drawLine(QPointF(4, y), QPointF(28, y));
            }
            p.setPen(Pen(kInk, 1.2));
            p.setBrush(kBlue);
            const double knob[3] = {20, 10, 17};
            for (int i = 0; i < 3; ++i) p.drawRoundedRect(QRectF(knob[i] - 3, 3 + 9 * i, 6, 8), 1.5, 1.5);
            break;
        }
        case ToolIcon::Auto: {
            p.setPen(Pen(kAmber.darker(150), 1.2));
            p.setBrush(kAmber);
            QPainterPath bolt;
            bolt.moveTo(19, 2);
            bolt.lineTo(7, 18);
            bolt.lineTo(15, 18);
            bolt.lineTo(12, 30);
            bolt.lineTo(25, 13);
            bolt.lineTo(17, 13);
            bolt.closeSubpath();
            p.drawPath(bolt);
            break;
        }
        case ToolIcon::Load:
            Folder(p);
            break;
        case ToolIcon::Save:
            Disk(p);
            break;
        case ToolIcon::LoadProject:
            Folder(p);
            Badge(p, QStringLiteral("P"), kBlue);
            break;
        case ToolIcon::SaveProject:
            Disk(p);
            Badge(p, QStringLiteral("P"), kAmber.darker(120));
            break;
        case ToolIcon::VectorTest: {
            p.setPen(Pen(kInk, 1.2));
            p.setBrush(kPaper);
            p.drawRect(QRectF(3, 5, 26, 22));
            p.setPen(Pen(kGreen, 2.2));
            QPainterPath wave;
            wave.moveTo(5, 21);
            wave.lineTo(9, 21);
            wave.lineTo(9, 11);
            wave.lineTo(15, 11);
            wave.lineTo(15, 21);
            wave.lineTo(20, 21);
            wave.lineTo(20, 11);
            wave.lineTo(27, 11);
            p.setBrush(Qt::NoBrush);
            p.drawPath(wave);
            break;
        }
        case ToolIcon::TtlTest: {
            Chip(p, QRectF(6, 6, 20, 20));
            QFont f = p.font();
            f.setBold(true);
            f.setPixelSize(9);
            p.setFont(f);
            p.setPen(Qt::white);
            p.drawText(QRectF(6, 6, 20, 20), Qt::AlignCenter, QStringLiteral("IC"));
            break;
        }
        case ToolIcon::RamTest: {
            p.setPen(Pen(QColor(0x1d, 0x5a, 0x2e), 1.2));
            p.setBrush(kGreen);
            p.drawRect(QRectF(2, 9, 28, 13));
            p.setBrush(kChip);
            for (int i = 0; i < 4; ++i) p.drawRect(QRectF(4 + 6.5 * i, 11, 5, 7));
            p.setPen(Pen(kAmber, 1.4));
            for (int x = 4; x < 30; x += 3) p.drawLine(QPointF(x, 22), QPointF(x, 25));
            break;
        }
        case ToolIcon::ConcurrentMode:
            Chip(p, QRectF(5, 3, 8, 11));
            Chip(p, QRectF(19, 3, 8, 11));
            Chip(p, QRectF(5, 18, 8, 11));
            Chip(p, QRectF(19, 18, 8, 11));
            break;
        case ToolIcon::ResetCounter: {
            p.setPen(Pen(kBlue, 2.6));
            p.setBrush(Qt::NoBrush);
            p.drawArc(QRectF(6, 6, 20, 20), 60 * 16, 280 * 16);
            Arrow(p, QPointF(22, 4), QPointF(26, 9), kBlue);
            break;
        }
    }
}

QPixmap Render(ToolIcon which, int scale) {
    QPixmap pm(kGrid * scale, kGrid * scale);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.scale(scale, scale);
    Draw(p, which);
    p.end();
    pm.setDevicePixelRatio(scale);
    return pm;
}

}  // namespace

QIcon MakeToolIcon(ToolIcon which) {
    QIcon icon;
    icon.addPixmap(Render(which, 1));
    icon.addPixmap(Render(which, 2));
    return icon;
}

}  // namespace fennick
