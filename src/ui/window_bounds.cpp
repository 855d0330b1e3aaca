#include "ui/window_bounds.h"

#include <algorithm>

#include <QGuiApplication>
#include <QHeaderView>
#include <QRect>
#include <QScreen>
#include <QWidget>

namespace fennick {

bool RestoreWindowBounds(QWidget* window, const WindowBoundsFields& f) {
    int width = f.width.Get();
    int height = f.height.Get();
    if (width <= 0 || height <= 0) return false;
    // A stored size larger than the screen (another monitor, a damaged file) is cut to it.
    if (const QScreen* primary = QGuiApplication::primaryScreen()) {
        width = std::min(width, primary->availableGeometry().width());
        height = std::min(height, primary->availableGeometry().height());
    }
    window->resize(width, height);
    if (f.top && f.left) {
        const QPoint pos(f.left->Get(), f.top->Get());
        const QScreen* screen = QGuiApplication::screenAt(pos);
        if (screen && screen->availableGeometry().contains(pos)) window->move(pos);
    }
    return true;
}

void StoreWindowBounds(const QWidget* window, const WindowBoundsFields& f) {
    if (f.top) f.top->Set(window->y());
    if (f.left) f.left->Set(window->x());
    f.height.Set(window->height());
    f.width.Set(window->width());
}

bool IsOnDesktop(int top, int left) {
    QRect desk;
    for (const QScreen* screen : QGuiApplication::screens()) desk |= screen->geometry();
    return top < desk.bottom() + 1 && left < desk.right() + 1;
}

void RestoreWindowPos(QWidget* window, SvField<std::int32_t> top, SvField<std::int32_t> left) {
    const int t = top.Get(), l = left.Get();
    if ((t != 0 || l != 0) && IsOnDesktop(t, l)) window->move(l, t);
}

void StoreWindowPos(const QWidget* window, SvField<std::int32_t> top, SvField<std::int32_t> left) {
    top.Set(window->y());
    left.Set(window->x());
}

void RestoreColumnWidths(QHeaderView* header, const SvFieldArray<std::int32_t>& widths) {
    for (std::uint32_t c = 0; c < widths.count && static_cast<int>(c) < header->count(); ++c) {
        const int w = widths[c].Get();
        if (w > 0) header->resizeSection(static_cast<int>(c), w);
    }
}

void StoreColumnWidths(const QHeaderView* header, const SvFieldArray<std::int32_t>& widths) {
    for (std::uint32_t c = 0; c < widths.count && static_cast<int>(c) < header->count(); ++c)
        widths[c].Set(header->sectionSize(static_cast<int>(c)));
}

}  // namespace fennick
