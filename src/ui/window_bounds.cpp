#include "ui/window_bounds.h"

#include <QGuiApplication>
#include <QHeaderView>
#include <QRect>
#include <QScreen>
#include <QWidget>
#include <algorithm>

namespace fennick {

// Remembered positions are those of the window's inside, below its title bar.
// Before a window is first shown its frame is unknown: a frame position given
// to it lands as the inside's position, so a window stored by its frame came
// back one title bar higher each time it opened. Once the native window
// exists, move() takes the frame position that Qt derives from the frame it
// knows (none yet for a window never shown), and the inside lands at pos.
void MoveWindowInside(QWidget* window, QPoint pos) {
    if (window->isWindow()) (void)window->winId();
    window->move(pos - (window->geometry().topLeft() - window->pos()));
}

QPoint WindowInsidePos(const QWidget* window) {
    return window->isWindow() ? window->geometry().topLeft() : window->pos();
}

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
        if (screen && screen->availableGeometry().contains(pos)) MoveWindowInside(window, pos);
    }
    return true;
}

void StoreWindowBounds(const QWidget* window, const WindowBoundsFields& f) {
    const QPoint pos = WindowInsidePos(window);
    if (f.top) f.top->Set(pos.y());
    if (f.left) f.left->Set(pos.x());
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
    if ((t != 0 || l != 0) && IsOnDesktop(t, l)) MoveWindowInside(window, QPoint(l, t));
}

void StoreWindowPos(const QWidget* window, SvField<std::int32_t> top, SvField<std::int32_t> left) {
    const QPoint pos = WindowInsidePos(window);
    top.Set(pos.y());
    left.Set(pos.x());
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
