// The graphic decoding of a part number: the segments of the number in a row,
// each joined by a line to its column of explanations below.
#pragma once

#include <QWidget>
#include <vector>

#include "catalogue/part_number_tables.h"

class QScrollBar;

namespace fennick {

// The segment labels stay centred over the page; a grid wider than the page
// scrolls beneath them with the scroll bar at the bottom.
class PartNumberView : public QWidget {
    Q_OBJECT

public:
    explicit PartNumberView(std::vector<PartNumberGroup> groups, QWidget* parent = nullptr);

    int ColumnCount() const { return static_cast<int>(groups_.size()); }
    int RowCount() const { return rows_; }
    QSize GridSize() const { return {gridWidth_, gridHeight_}; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return {200, sizeHint().height()}; }

    QScrollBar* ScrollBar() const { return scroll_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    std::vector<PartNumberGroup> groups_;
    std::vector<int> columnWidths_;
    std::vector<int> labelWidths_;
    int rows_ = 0;
    int rowHeight_ = 0;
    int gridWidth_ = 0, gridHeight_ = 0;
    int labelsWidth_ = 0, labelHeight_ = 0;
    QScrollBar* scroll_;
};

}  // namespace fennick
