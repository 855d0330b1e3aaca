#include "ui/part_number_view.h"

#include <QPainter>
#include <QScrollBar>
#include <algorithm>

namespace fennick {
namespace {

constexpr int kMargin = 10;
constexpr int kLabelGap = 15;   // between the segment labels
constexpr int kLinkSpace = 60;  // between the labels and the grid, for the joining lines
constexpr int kStub = 10;
const QColor kHeadColour(0xFF, 0xFF, 0x00);
const QColor kCellColour(0xA6, 0xCA, 0xF0);

QFont BoldOf(QFont font) {
    font.setBold(true);
    return font;
}

QFont LabelFont(QFont font) {
    font.setPointSize(12);
    font.setBold(true);
    return font;
}

QString CellText(const PartNumberGroup& g, int row) {
    if (row == 0) return QString::fromStdString(g.code);
    if (row == 1) return QString::fromStdString(g.title);
    const auto line = static_cast<std::size_t>(row - 2);
    return line < g.lines.size() ? QString::fromStdString(g.lines[line]) : QString();
}

}  // namespace

PartNumberView::PartNumberView(std::vector<PartNumberGroup> groups, QWidget* parent)
    : QWidget(parent), groups_(std::move(groups)) {
    setObjectName("partNumberView");
    const QFontMetrics normal(font()), bold(BoldOf(font())), label(LabelFont(font()));
    std::size_t longest = 0;
    for (const auto& g : groups_) longest = std::max(longest, g.lines.size() + 1);
    rows_ = groups_.empty() ? 0 : static_cast<int>(longest) + 1;
    rowHeight_ = normal.height() + 6;
    for (const auto& g : groups_) {
        int w = 0;
        for (int r = 0; r < rows_; ++r) w = std::max(w, (r < 2 ? bold : normal).horizontalAdvance(CellText(g, r)));
        columnWidths_.push_back(w + 10);
        labelWidths_.push_back(label.horizontalAdvance(QString::fromStdString(g.code)));
    }
    gridWidth_ = 10;
    for (int w : columnWidths_) gridWidth_ += w;
    gridHeight_ = rows_ * rowHeight_ + 20;
    labelHeight_ = label.height();
    labelsWidth_ = 0;
    for (int w : labelWidths_) labelsWidth_ += w;
    if (!labelWidths_.empty()) labelsWidth_ += kLabelGap * static_cast<int>(labelWidths_.size() - 1);
    scroll_ = new QScrollBar(Qt::Horizontal, this);
    scroll_->setObjectName("partNumberScroll");
    connect(scroll_, &QScrollBar::valueChanged, this, qOverload<>(&QWidget::update));
}

void PartNumberView::resizeEvent(QResizeEvent*) {
    const int h = scroll_->sizeHint().height();
    scroll_->setGeometry(0, height() - h, width(), h);
    const int overflow = gridWidth_ + 2 * kMargin - width();
    scroll_->setVisible(overflow > 0);
    scroll_->setRange(0, std::max(0, overflow));
    scroll_->setPageStep(width());
    scroll_->setSingleStep(20);
}

QSize PartNumberView::sizeHint() const {
    return {std::min(std::max(gridWidth_, labelsWidth_) + 2 * kMargin, 900),
            kMargin + labelHeight_ + kLinkSpace + gridHeight_ + 20};
}

void PartNumberView::paintEvent(QPaintEvent*) {
    if (groups_.empty()) return;
    QPainter p(this);
    const int gridLeft =
        (scroll_->isVisible() ? kMargin - scroll_->value() : std::max(kMargin, (width() - gridWidth_) / 2)) + 5;
    const int gridTop = kMargin + labelHeight_ + kLinkSpace;
    const int labelsLeft = std::max(kMargin, (width() - labelsWidth_) / 2);

    // Segment labels and the lines that join each to its column.
    int labelX = labelsLeft;
    int columnX = gridLeft;
    for (std::size_t c = 0; c < groups_.size(); ++c) {
        p.setFont(LabelFont(font()));
        p.setPen(Qt::black);
        p.drawText(QRect(labelX, kMargin, labelWidths_[c], labelHeight_), Qt::AlignCenter,
                   QString::fromStdString(groups_[c].code));
        const int labelBottom = kMargin + labelHeight_ + 2;
        const int labelMid = labelX + labelWidths_[c] / 2;
        const int columnMid = columnX + columnWidths_[c] / 2;
        p.setPen(QPen(Qt::black, 2));
        p.drawLine(labelX, labelBottom, labelX + labelWidths_[c], labelBottom);
        p.drawLine(columnX + 4, gridTop - 2, columnX + columnWidths_[c] - 4, gridTop - 2);
        p.setPen(QPen(Qt::black, 1));
        p.drawLine(labelMid, labelBottom, labelMid, labelBottom + kStub);
        p.drawLine(columnMid, gridTop - 2, columnMid, gridTop - 2 - kStub);
        p.drawLine(labelMid, labelBottom + kStub, columnMid, gridTop - 2 - kStub);
        labelX += labelWidths_[c] + kLabelGap;
        columnX += columnWidths_[c];
    }

    // The grid: code and title rows in bold on yellow, the explanations on light blue.
    columnX = gridLeft;
    for (std::size_t c = 0; c < groups_.size(); ++c) {
        for (int r = 0; r < rows_; ++r) {
            const QRect cell(columnX, gridTop + r * rowHeight_, columnWidths_[c], rowHeight_);
            p.fillRect(cell.adjusted(1, 1, -1, -1), r < 2 ? kHeadColour : kCellColour);
            p.setFont(r < 2 ? BoldOf(font()) : font());
            p.setPen(Qt::black);
            p.drawText(cell, Qt::AlignCenter, CellText(groups_[c], r));
        }
        columnX += columnWidths_[c];
    }
}

}  // namespace fennick
